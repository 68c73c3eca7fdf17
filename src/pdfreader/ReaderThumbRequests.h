#pragma once
// How the reader's bars and screens ask for a page's thumbnail: one request through the
// thumbnail pipeline for a view, with the picture shown at once when the cache has it.

#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderThumbView.h"

// Asks for `page` of `document` at `size` points for `view`; answers whether a picture was
// shown at once (otherwise it arrives later, or never for a page that does not draw).
bool ReaderRequestThumb(ReaderThumbView& view, ReaderDocument& document, int page, platform::Size size,
                        bool priority);
