/*
 * Describes an Error in words: without details, code -999 reads "NSURLErrorDomain -999".
 */
#include "platform/Error.h"

namespace platform {

std::string Error::localizedDescription() const {
    if (auto text = stringForKey(userInfo, "NSLocalizedDescription")) return *text;
    return domain + " " + std::to_string(code);
}

}  // namespace platform
