#pragma once
// What a screen showing a downloaded PDF tells the template screens: the page data it was opened
// with ("item_id", "category_id", "item_title", "shareParams", "backIndex", "pdfUrl"). The
// favourites and share events ask the visible screen for it, so that an event sent while the
// reader is on top names the reader's article.

#include "platform/Values.h"

class ZVPDFReaderScreen {
public:
    virtual ~ZVPDFReaderScreen() = default;
    virtual platform::Json pdfInfoDict() const = 0;
};
