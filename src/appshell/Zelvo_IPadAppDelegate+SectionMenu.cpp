// Opening and closing the section menu, and its view event.
//
// The menu lies in the window's root container beside the navigation stack. In style 2 it slides
// in over the content from one edge and hides once it has left; in every other style it stays
// under the content, which slides aside by the menu's width.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAnalyticsFactory.h"
#include "networking/ZVDataSource.h"
#include "platform/Bundle.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "screens/ZVSectionViewController.h"

#include <cmath>

namespace {

constexpr int kSlideOverStyle = 2;
constexpr double kSlideOverDuration = 0.5;
constexpr double kSlideAsideDuration = 0.2;

// Built fresh for each opening and each closing, so a change of settings between the two gives the
// closing a different layout from the one the menu opened with.
struct SectionLayout {
    int style = 0;
    int edge = 0;  // 0 left, 1 right, 2 top, 3 bottom; anything else moves along no edge
    double width = 0;
};

SectionLayout sectionLayout() {
    const platform::Json settings = ZVUtilities::sectionAttributeDictionary();
    // A missing key reads as 0. With no settings at all the style, edge and width are all 0, so
    // the content "slides" to x 0 and stays where it is.
    auto number = [&](const char* key) {
        const platform::Json* value = platform::objectForKey(settings, key);
        return value ? platform::doubleValue(*value) : 0.0;
    };
    // Fractions are dropped: a width of 300.6 becomes 300.
    return {static_cast<int>(number("style")), static_cast<int>(number("animationType")), std::trunc(number("width"))};
}

// A missing key leaves the menu enabled. Only opening asks this; closing works regardless.
bool sectionsDisabled() {
    const platform::Json* value = platform::Bundle::main().objectForInfoDictionaryKey("disableSection");
    return value && platform::boolValue(*value);
}

// The status bar's height above the menu in the slide-over style.
double statusBarOffset() { return Zelvo_IPadAppDelegate::isIOS7() ? 20 : 0; }

// The view is captured by reference and must outlive the animation block; the frame is copied.
// Without animation the completion runs before this returns, with true as for a finished slide.
void moveTo(platform::View& view, const platform::Rect& frame, double duration, bool animated,
            std::function<void(bool)> completion = nullptr) {
    if (!animated) {
        view.setFrame(frame);
        if (completion) completion(true);
        return;
    }
    platform::View::animate(duration, [&view, frame] { view.setFrame(frame); }, std::move(completion));
}

}  // namespace

// Does nothing if the menu is already open, which also keeps the start time of the first opening
// for the event sent on closing.
void Zelvo_IPadAppDelegate::openSectionMenuAnimated(bool animated) {
    auto menu = sectionViewController();
    auto nav = navController();
    if (!menu || !nav || menu->isOpen() || sectionsDisabled()) return;
    menu->setSectionTime();
    const SectionLayout layout = sectionLayout();
    platform::View& content = nav->view();
    platform::Rect contentFrame = content.frame();
    // Set before anything moves: the completion of a closing slide still under way reads this flag
    // and then leaves the menu visible.
    menu->setIsOpen(true);
    platform::View& menuView = menu->view();

    if (layout.style == kSlideOverStyle) {
        menuView.setHidden(false);
        const platform::Size size = menuView.frame().size;
        const double top = statusBarOffset();
        platform::Point start{0, top};
        // The start lies one menu or content size away along the chosen edge. A menu 300 wide
        // starts at x -300 for edge 0; with content 1024 wide, edge 1 starts it at x 1024. Any
        // other edge starts at the final place, so nothing is seen to move.
        switch (layout.edge) {
            case 0: start = {-size.width, top}; break;
            case 1: start = {contentFrame.size.width, top}; break;
            case 2: start = {0, -size.height}; break;
            case 3: start = {0, size.height}; break;
            default: break;
        }
        // Placed without animation first, or the slide would begin wherever the last closing left
        // the menu.
        menuView.setFrame({start, size});
        if (platform::View* parent = menuView.superview()) parent->bringSubviewToFront(&menuView);
        // This style always slides: the flag is not read here.
        moveTo(menuView, {{0, top}, size}, kSlideOverDuration, true);
        return;
    }

    double offset = layout.width;
    // For the right edge, a screen 1024 wide and a width of 300 put the menu at x 724 and the
    // content at x -300. Every other edge moves the content to x 300 and leaves the menu's frame
    // alone.
    if (layout.edge == 1) {
        platform::Rect frame = menuView.frame();
        frame.origin.x = ZVUtilities::screenSize().width - layout.width;
        frame.size.width = layout.width;
        menuView.setFrame(frame);
        offset = -frame.size.width;
    }
    contentFrame.origin.x = offset;
    moveTo(content, contentFrame, kSlideAsideDuration, animated);
}

// May be called on a closed menu: the frames are set to their closed places again, but no event is
// sent.
void Zelvo_IPadAppDelegate::closeSectionMenuAnimated(bool animated) {
    auto menu = sectionViewController();
    auto nav = navController();
    if (!menu) return;
    platform::View& menuView = menu->view();
    platform::endEditing(menuView, true);
    // Must come before the flag is cleared, so that each opening is reported once.
    if (menu->isOpen()) sendSectionAnalytics();
    menu->setIsOpen(false);
    if (!nav) return;
    platform::View& content = nav->view();
    platform::Rect contentFrame = content.frame();
    const SectionLayout layout = sectionLayout();

    if (layout.style == kSlideOverStyle) {
        platform::Rect target = menuView.frame();
        // Only the coordinate along the edge changes. For edge 3 a menu 700 high ends at y 720. An
        // unknown edge keeps the frame, and the menu just hides when the animation ends.
        switch (layout.edge) {
            case 0: target.origin.x = -target.size.width; break;
            case 1: target.origin.x = contentFrame.size.width; break;
            case 2: target.origin.y = -target.size.height; break;
            case 3: target.origin.y = target.size.height + 20; break;
            default: break;
        }
        // Held weakly so the pending completion doesn't keep the menu alive; if it has gone by
        // then, nothing is hidden.
        std::weak_ptr<ZVSectionViewController> weakMenu = menu;
        moveTo(menuView, target, kSlideOverDuration, true, [weakMenu](bool) {
            // A menu opened again while it was leaving stays shown.
            if (auto m = weakMenu.lock(); m && !m->isOpen()) m->view().setHidden(true);
        });
        return;
    }
    // Zero undoes the shift for either edge, whether the content stood at x 300 or -300.
    contentFrame.origin.x = 0;
    moveTo(content, contentFrame, kSlideAsideDuration, animated);
}

void Zelvo_IPadAppDelegate::sendSectionAnalytics() {
    // The parameters read the menu, so they are gathered here on the main thread; only the
    // sending goes to the high-priority queue.
    if (!ZVAnalyticsFactory::sharedInstance().getAnalyticSender()) return;
    // Complete before it is handed over and not changed afterwards, so the queue can read it
    // without a lock. The sender is asked for again there, and the event is dropped if there is
    // none by then.
    auto params = std::make_shared<platform::Json>(createSectionEventDict());
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High).async([params] {
        if (AnalyticDelegate* sender = ZVAnalyticsFactory::sharedInstance().getAnalyticSender())
            sender->sendCategoryMenuViewEvent(*params);
    });
}

// Starts from the shared analytics data and sets the menu's own keys over it, replacing entries of
// the same name.
platform::Json Zelvo_IPadAppDelegate::createSectionEventDict() {
    auto menu = sectionViewController();
    const std::string categoryId = menu ? menu->loadedCatID : std::string();
    std::string title;
    if (!categoryId.empty()) {
        if (auto category = ZVDataSourceManager::sharedInstance().getCategoryJsonWithID(categoryId)) {
            const platform::Json* value = platform::objectForKey(*category, "category_title");
            if (value && value->is_string()) title = value->get<std::string>();
        }
    }
    platform::Json params = ZVDataSource::getAnalyticsDataDict();
    // Anything but an object, such as an array, could not take the string keys set below.
    if (!params.is_object()) params = platform::Json::object();
    std::string start;
    if (menu) {
        // A menu with no start time is stamped now, so its time spent counts from this moment.
        if (menu->startSectionTime().empty()) menu->setSectionTime();
        start = menu->startSectionTime();
    } else {
        start = ZVUtilities::getCurrentTimeString();
    }
    params[kStartTime] = start;
    params[kTimeSpent] = ZVUtilities::timeSpentOnEvent(start);
    // An empty id also skips the title lookup, so both go out as "-"; a known id whose title is
    // missing or not a string sends "-" for the title alone.
    params["ZelvoEventCategoryId"] = categoryId.empty() ? "-" : categoryId;
    params["ZelvoEventCategoryTitle"] = title.empty() ? "-" : title;
    params["ZelvoEventTemplateName"] = ZVUtilities::getTemplateStringForType(6).value_or("");
    return params;
}
