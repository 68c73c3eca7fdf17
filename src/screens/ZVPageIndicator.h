#pragma once
// The page indicator of the paged screens: the dot control or the page counter, placed from the
// page-controller app settings ("countType" 1 dots, else a counter at "xOffset", "yOffset",
// "width", "height"), and the reading of whether the page shown scrolls or pages.
//
// Main thread only.

#include <memory>

#include "platform/Values.h"
#include "platform/ui/View.h"

class ZVNewsArticleView;
class ZVPageController;
class ZVPageControllerDelegate;
class ZVPageCountView;

struct ZVPageIndicator {
    std::shared_ptr<ZVPageController>& dots;
    std::shared_ptr<ZVPageCountView>& counter;
};

// Makes the dots (at `dotsY`, centred in `width`) or the counter for `count` pages with `selected`
// chosen and adds it to `container`; one already made is only brought to the front.
void ZVPlacePageIndicator(ZVPageIndicator indicator, const platform::Json& info, long count, long selected,
                          double dotsY, double width, platform::View* container, ZVPageControllerDelegate* delegate);

// The integer of `key` in `dict` (0 when absent).
int ZVIntEntry(const platform::Json& dict, const char* key);

// Whether `page` scrolls: yes unless its template attributes (the random articles' for template
// type 3) say "paging" "true"; yes without a page.
bool ZVIsScrollTemplatePage(const ZVNewsArticleView* page);
