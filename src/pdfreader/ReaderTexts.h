#pragma once
// The reader's texts ("Done", "%i of %i") from the application bundle's localized strings, the
// key itself when there is no translation; and the title a stored file name gives.

#include <string>

// The localized text of `key`, or the key itself.
std::string ReaderLocalizedString(const std::string& key);
// "3 of 120": the localized "%i of %i" filled with the page and the page count.
std::string ReaderPageOfPagesText(long page, long pageCount);
// The document's own name for its stored file name: the part after the first "_@$#_" marker
// (the whole name without one).
std::string ReaderDocumentNameForFileName(const std::string& fileName);
// The name a document shows for its stored file name: its own name without its extension.
std::string ReaderDisplayTitleForFileName(const std::string& fileName);
// Width of `text` in the system font of `pointSize`, as buttons size themselves to their title.
double ReaderTextWidth(const std::string& text, double pointSize);
