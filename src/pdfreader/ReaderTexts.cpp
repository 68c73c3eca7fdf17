/*
 * Looks up the reader's localized texts, fills in the page counter, derives names from stored file
 * names and measures text with a temporary label. The functions keep no state; the display title
 * builds on the document name, so the marker is cut off before the extension.
 */
#include "pdfreader/ReaderTexts.h"

#include <cmath>
#include <string_view>

#include "platform/Bundle.h"
#include "platform/ui/Label.h"

std::string ReaderLocalizedString(const std::string& key) {
    return platform::Bundle::main().localizedStringForKey(key);
}

std::string ReaderPageOfPagesText(long page, long pageCount) {
    // The format comes from the strings table: only the two "%i" take numbers, in order; any
    // other "%" sequence is kept as text, so a translation cannot ask for more arguments.
    const std::string format = ReaderLocalizedString("%i of %i");
    std::string out;
    const long values[2] = {page, pageCount};
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // For page 3 of 120 the first placeholder takes values[0] and the next values[1]. Once
        // used is 2, a further "%i" falls to the last branch and stays as text, which keeps the
        // index inside the array.
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'i' || format[i + 1] == 'd') && used < 2) {
            out += std::to_string(values[used++]);
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string ReaderDocumentNameForFileName(const std::string& fileName) {
    static constexpr std::string_view kMarker = "_@$#_";
    const size_t at = fileName.find(kMarker);
    return at == std::string::npos ? fileName : fileName.substr(at + kMarker.size());
}

std::string ReaderDisplayTitleForFileName(const std::string& fileName) {
    std::string name = ReaderDocumentNameForFileName(fileName);
    // Just the last extension goes: "a.b.pdf" gives "a.b". A leading dot starts no extension, so
    // ".pdf" stays whole.
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

double ReaderTextWidth(const std::string& text, double pointSize) {
    platform::Label label;
    label.setFont(platform::Font::systemFont(pointSize));
    label.setText(text);
    return std::ceil(label.sizeThatFits({1e6, 1e6}).width);
}
