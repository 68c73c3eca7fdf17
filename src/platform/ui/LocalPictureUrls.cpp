#include "platform/ui/LocalPictureUrls.h"

#include "platform/Paths.h"
#include "platform/Url.h"

namespace platform {

const std::string kLocalPictureBase = "http://zv-cache-pictures.invalid/";

std::string withLocalPictureUrls(const std::string& text) {
    if (text.find("file://") == std::string::npos) return text;
    const std::string folder = Paths::cachesDirectory() + "/ZVCache";
    const std::string plain = Url::fileUrlWithPath(folder).absoluteString() + "/";  // file:///…/ZVCache/
    const std::string withHost = "file://localhost" + plain.substr(std::string("file://").size());
    std::string result = text;
    for (const std::string& prefix : {plain, withHost}) {
        for (size_t at = result.find(prefix); at != std::string::npos; at = result.find(prefix, at + kLocalPictureBase.size()))
            result.replace(at, prefix.size(), kLocalPictureBase);
    }
    return result;
}

}  // namespace platform
