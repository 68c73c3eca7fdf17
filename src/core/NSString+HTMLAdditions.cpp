#include "core/NSString+HTMLAdditions.h"

#include <algorithm>

#include "platform/Url.h"

std::string urlencode(const std::string& text) {
    // Blanks are let through the escaping and then turned into "+".
    static const platform::CharacterSet kKept = platform::CharacterSet::alphanumerics().adding("-._~ ");
    std::string encoded = platform::addingPercentEncoding(text, kKept);
    std::replace(encoded.begin(), encoded.end(), ' ', '+');
    return encoded;
}

std::string stringByStrippingHTML(const std::string& text) {
    // "<[^>]+>" matches at a "<" exactly when the first ">" after it is not the next character; the
    // match ends at that ">". Only ASCII is involved, so bytes of UTF-8 can be scanned directly.
    // Removing the leftmost match cannot create a match further left (every "<" before it is
    // followed at once by ">"), so the scan goes on from where the match began instead of
    // starting over.
    std::string result = text;
    size_t from = 0;
    while (true) {
        size_t open = result.find('<', from);
        if (open == std::string::npos) break;
        size_t close = result.find('>', open + 1);
        if (close == std::string::npos) break;
        if (close == open + 1) {
            from = open + 1;
            continue;
        }
        result.erase(open, close - open + 1);
        from = open;
    }
    return result;
}
