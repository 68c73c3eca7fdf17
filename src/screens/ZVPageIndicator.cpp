/*
 * Places the page indicator of a paged screen and reads whether a page scrolls.
 * ZVPlacePageIndicator picks dots or counter by "countType" and stores what it makes through the
 * references in ZVPageIndicator, that is, in the caller's own pointers; a later call finds the
 * pointer set and makes nothing new.
 */
#include "screens/ZVPageIndicator.h"

#include "core/ZVDataSourceManager.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVPageController.h"
#include "screens/ZVPageCountView.h"

int ZVIntEntry(const platform::Json& dict, const char* key) {
    const platform::Json* value = platform::objectForKey(dict, key);
    return value ? static_cast<int>(platform::intValue(*value)) : 0;
}

void ZVPlacePageIndicator(ZVPageIndicator indicator, const platform::Json& info, long count, long selected,
                          double dotsY, double width, platform::View* container, ZVPageControllerDelegate* delegate) {
    if (ZVIntEntry(info, "countType") == 1) {
        if (indicator.dots) {
            // The count and selected passed in are not applied to dots that already exist.
            if (container) container->bringSubviewToFront(&indicator.dots->view());
            return;
        }
        auto dots = std::make_shared<ZVPageController>();
        dots->delegate = delegate;
        dots->prepareControllerWithNoOfControls(static_cast<int32_t>(count), static_cast<int32_t>(selected));
        platform::View& dotView = dots->view();
        const platform::Rect own = dotView.frame();
        // Read after the dots are prepared, because that sizes the view: three dots are 47 wide,
        // so in a width of 320 they start at 136.5.
        dotView.setFrame(platform::Rect((width - own.size.width) * 0.5, dotsY, own.size.width, own.size.height));
        dotView.setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin);
        if (container) {
            container->addSubview(dots->viewShared());
            container->bringSubviewToFront(&dotView);
        }
        // The container holds only the view. Without this the controller would end with the
        // function and taps on the dots would reach no one.
        indicator.dots = dots;
        return;
    }
    if (indicator.counter) {
        if (container) container->bringSubviewToFront(indicator.counter.get());
        return;
    }
    auto counter = std::make_shared<ZVPageCountView>(platform::Rect(ZVIntEntry(info, "xOffset"), ZVIntEntry(info, "yOffset"),
                                                                     ZVIntEntry(info, "width"), ZVIntEntry(info, "height")));
    counter->updatePageCount(selected, count);
    if (container) {
        container->addSubview(counter);
        container->bringSubviewToFront(counter.get());
    }
    indicator.counter = counter;
}

bool ZVIsScrollTemplatePage(const ZVNewsArticleView* page) {
    if (!page) return true;
    auto& model = ZVDataSourceManager::sharedInstance();
    const int type = page->templateType();
    const auto attributes = type == 3 ? model.getRandomArticlesAttributes()
                                      : model.getTemplateArrtibutesForType(type, page->templateName());
    // Only the exact text "true" means paging; attributes that are not found count as scrolling.
    return !(attributes && platform::textForKey(*attributes, "paging") == "true");
}
