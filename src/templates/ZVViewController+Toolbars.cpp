// Toolbars and popovers of a screen: the screen adopts the content model's toolbar pages while it
// is shown, hands them its page's context, opens the popovers pages ask for and keeps the section
// menu and the toolbars beside each other after a rotation.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "engagement/ZVAdsController.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/PrintInteractionController.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVScreenServices+Popovers.h"

#include <cstdlib>

namespace {

constexpr double kContextDelaySeconds = 0.2;
// Counted from the moment the context has been read, so the analytics are saved about 0.7 seconds
// after updateToolbarContent was called.
constexpr double kContextAnalyticsDelaySeconds = 0.5;
constexpr double kPopoverFadeSeconds = 0.3;
constexpr int kCustomPopoverTag = 7789;
// The smallest size a toolbar page keeps, so that it stays a view of the navigation controller.
constexpr double kCollapsedToolbarSide = 0.1;

// One text for the whole program, made at first use. Screens share it, so an article screen
// compares its context with what another screen last gave the bottom toolbar.
std::string& bottomBarContextStore() {
    static std::string context;
    return context;
}

// Adds a toolbar page of the content model to the navigation controller's view; answers the page
// when this screen adopted it.
std::shared_ptr<ZVCustomWebPage> adoptToolbarPage(const std::shared_ptr<ZVCustomWebPage>& page,
                                                  platform::NavigationController* nav) {
    platform::View* view = zvscreens::viewOfWebPage(page.get());
    if (!view) return nullptr;
    platform::Rect frame = view->frame();
    // A page of 768 x 0 becomes a hidden view of 0.1 x 0.1. This is done before the checks below,
    // so it applies even when the page is not adopted.
    if (frame.size.width == 0 || frame.size.height == 0) {
        frame.size = {kCollapsedToolbarSide, kCollapsedToolbarSide};
        view->setFrame(frame);
        view->setHidden(true);
    }
    // A page already in the navigation controller's view is not adopted again: the caller gets
    // null and leaves the delegate and its own page pointer alone. For another screen to take the
    // page over, its view must first be removed from there.
    if (!zvscreens::toolbarPagesMayBeAdded() || !nav || view->superview() == &nav->view()) return nullptr;
    return page;
}

// A toolbar page this screen adopted goes back to the content model as its delegate, so that no
// page keeps calling a screen that has left (or is gone).
void handBackToolbarPage(const std::shared_ptr<ZVCustomWebPage>& page, const platform::WebViewDelegate* screen) {
    // Only the screen that is still the delegate may hand the page back. If another screen has
    // taken the page over in the meantime, its delegate stays in place.
    platform::WebView* web = zvscreens::webViewOfWebPage(page.get());
    if (web && web->delegate() == screen) web->setDelegate(&toolbarPagesDelegate());
}

// Missing text and text without leading digits both give 0, and "12px" gives 12. Callers therefore
// can't tell a missing number from a real 0.
int integerOf(const std::optional<std::string>& text) { return text ? std::atoi(text->c_str()) : 0; }

}  // namespace

std::string ZVViewController::bottomBarContext() { return bottomBarContextStore(); }

// ---- adopting the toolbar pages -------------------------------------------------------------------

void ZVViewController::addToolBarToTheNavigationController() {
    auto nav = appNavigationController();
    // Null here means that nothing may change. When a page comes back, its view is known to exist,
    // which is why the view is used below without a check.
    auto page = adoptToolbarPage(ZVDataSourceManager::sharedInstance().getToolBarPage(), nav.get());
    if (!page) return;
    if (platform::WebView* web = zvscreens::webViewOfWebPage(page.get())) web->setDelegate(this);
    // Marks the toolbar as adopted by this screen. updateToolbarContentAfterDelay sends a context
    // to the top toolbar only when this is set.
    toolBarWebView = page;
    platform::View* view = zvscreens::viewOfWebPage(page.get());
    nav->view().addSubview(view->shared_from_this());
    nav->view().bringSubviewToFront(view);
    // Comes after the toolbar has been brought to the front; the other way round the toolbar would
    // cover the progress view.
    ZVUtilities::getAppDelegate().bringProgressViewToFront();
}

// Works like the top toolbar's adoption, with two differences: the view is not explicitly brought
// to the front, and the page is set to follow the keyboard.
void ZVViewController::addBottomToolBarToTheNavigationController() {
    auto nav = appNavigationController();
    auto page = adoptToolbarPage(ZVDataSourceManager::sharedInstance().getBottomToolBarPage(), nav.get());
    if (!page) return;
    if (platform::WebView* web = zvscreens::webViewOfWebPage(page.get())) web->setDelegate(this);
    bottomToolBarWebView = page;
    nav->view().addSubview(zvscreens::viewOfWebPage(page.get())->shared_from_this());
    ZVUtilities::getAppDelegate().bringProgressViewToFront();
    zvscreens::followKeyboard(*page);
}

// The view is removed only when it sits in this navigation controller's view, but the delegate is
// handed back in either case, even without a navigation controller. The screen keeps its
// toolBarWebView pointer.
void ZVViewController::removeToolBarWebViewFromNavController() {
    auto nav = appNavigationController();
    const auto page = ZVDataSourceManager::sharedInstance().getToolBarPage();
    platform::View* view = zvscreens::viewOfWebPage(page.get());
    if (nav && view && view->superview() == &nav->view()) view->removeFromSuperview();
    handBackToolbarPage(page, this);
}

// The bottom counterpart, with the same rule: taking out the view depends on where it sits,
// handing back the delegate does not.
void ZVViewController::removeBottomToolBarWebViewFromNavController() {
    auto nav = appNavigationController();
    const auto page = ZVDataSourceManager::sharedInstance().getBottomToolBarPage();
    platform::View* view = zvscreens::viewOfWebPage(page.get());
    if (nav && view && view->superview() == &nav->view()) view->removeFromSuperview();
    handBackToolbarPage(page, this);
}

// Works from the pages this screen adopted, not from the ones the content model holds now, so a
// page the model has since replaced is handed back too. The views stay where they are.
void ZVViewController::handBackToolbarPages() {
    handBackToolbarPage(toolBarWebView, this);
    handBackToolbarPage(bottomToolBarWebView, this);
}

// ---- the page context -------------------------------------------------------------------------------

void ZVViewController::updateToolbarContent() {
    // The weak pointer lets the screen go during the delay; the call then does nothing.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::MainLoop::main().postAfter(kContextDelaySeconds, [weakSelf] {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock()))
            self->updateToolbarContentAfterDelay();
    });
}

// Reads the context from the page of the top screen and gives it to the toolbars this screen
// adopted; the two may be different screens. The top toolbar comes first, then
// updateBottomToolbarContent handles the bottom one with its own comparison.
void ZVViewController::updateToolbarContentAfterDelay() {
    auto& settings = ZVAppSettingsManager::sharedInstance();
    if (settings.isAdMobMobBannerAdPresent()) ZVAdsController::sharedInstance().loadAdmobBannerAdWithSection("", "");
    // Galleries, players, previews and the PDF reader show no page whose context could be read.
    auto top = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getTopViewController());
    // Ends the whole update, the bottom toolbar's included, when the top controller is not one of
    // these screens.
    if (!top) return;
    auto& app = ZVUtilities::getAppDelegate();
    // Hides the toolbar once a redirect has finished and its controller exists. The update goes
    // on, so the hidden toolbar still gets its context.
    if (app.isAppsUrlFinishRedirect() && app.redirectController() && toolBarWebView) {
        if (platform::View* view = zvscreens::viewOfWebPage(toolBarWebView.get())) view->setHidden(true);
    }
    // With this setting off neither toolbar gets a context, and categoryIdInfo keeps its former
    // value.
    if (!settings.shouldUpdateToolBarsOnNavigation()) return;
    if (toolBarWebView) {
        std::optional<std::string> context = zvscreens::contextOfPageView(top->currentArticleView());
        std::optional<platform::Json> parsed;
        if (context && !context->empty()) parsed = ZVUtilities::objectFromString(*context);
        // categoryIdInfo later decides where loadArticlePageForRequestHavingArticleAndArticlesId
        // takes its list from. "categoryIDInfo" wins over "customArticleListCallback", and a
        // context with neither clears it. A context that can't be read as an object leaves the old
        // value.
        if (parsed && parsed->is_object()) {
            if (const platform::Json* info = platform::objectForKey(*parsed, "categoryIDInfo"); info && !info->is_null())
                categoryIdInfo = *info;
            else if (const platform::Json* custom = platform::objectForKey(*parsed, "customArticleListCallback");
                     custom && !custom->is_null())
                categoryIdInfo = *custom;
            else
                categoryIdInfo = nullptr;
        }
        if (top->screenKind() == ZVScreenKind::Article) {
            // The context with the article's place in its list is what the toolbar was last given,
            // so that is what an unchanged page is compared with.
            if (context) {
                // For the fifth of 20 articles the context gains "_position" "5" and
                // "_total_records" "20", both as text; the index counts from 0, hence the + 1.
                // List and index are this screen's own. A context that is no object is replaced by
                // one holding just these two fields.
                platform::Json withPosition = parsed && parsed->is_object() ? *parsed : platform::Json::object();
                const platform::Json articles = articlesDataSource();
                withPosition["_total_records"] = std::to_string(articles.is_array() ? articles.size() : 0);
                withPosition["_position"] = std::to_string(currentArticleIndex() + 1);
                context = ZVUtilities::getStringFromObject(withPosition).value_or(*context);
            }
            // The position is part of the compared text, so moving to another article in the list
            // counts as a change even if the pages' own contexts are equal.
            if (context && *context != toolBarContext) {
                toolBarContext = *context;
                zvscreens::runScriptInWebPage(*toolBarWebView, ZVBridgeAnswer::setContextScript(*context));
                zvscreens::handContextToSectionMenu(*context);
            }
        } else if (context) {
            // Screens other than articles send their context at each update; toolBarContext is
            // neither compared nor changed here.
            zvscreens::runScriptInWebPage(*toolBarWebView, ZVBridgeAnswer::setContextScript(*context));
            zvscreens::handContextToSectionMenu(*context);
        }
        if (context) {
            // The delayed call holds its own copy of the text and no screen, so the analytics are
            // saved even if this screen has gone by then.
            const std::string kept = *context;
            platform::MainLoop::main().postAfter(kContextAnalyticsDelaySeconds, [kept] { saveContextAnalytics(kept); });
        }
    }
    // Runs outside the block above, so a screen that adopted only the bottom toolbar still updates
    // it.
    updateBottomToolbarContent();
}

void ZVViewController::updateBottomToolbarContent() {
    if (!bottomToolBarWebView) return;
    platform::WebView* page = currentPageWebView();
    // Asks the current page by script. No page and no answer both count as an empty context, which
    // is sent on like another.
    const std::string context = page ? ZVBridgeAnswer::run(*page, ZVBridgeAnswer::getContextScript()).value_or("") : "";
    auto top = std::dynamic_pointer_cast<ZVViewController>(zvscreens::getTopViewController());
    const bool article = top && top->screenKind() == ZVScreenKind::Article;
    // Only articles are compared with the last context. An unchanged article leaves the toolbar
    // alone, so its page does not run the script again.
    if (article && context == bottomBarContextStore()) return;
    if (article) bottomBarContextStore() = context;
    else bottomBarContextStore().clear();
    // Reached by an article with a new context and by each update of another kind of screen. The
    // latter has emptied the store, so an article that follows with a context of its own is sent
    // again, even if it is the same as before.
    zvscreens::runScriptInWebPage(*bottomToolBarWebView, ZVBridgeAnswer::setContextScript(context));
}

// Hands the context's analytics to the shared data source, where other code such as event building
// can find them. Text that does not parse to an object changes nothing, so the values of the page
// before stay.
void ZVViewController::saveContextAnalytics(const std::string& context) {
    const auto parsed = ZVUtilities::objectFromString(context);
    if (!parsed || !parsed->is_object()) return;
    const platform::Json* analytics = platform::dictionaryForKey(*parsed, "analytics");
    platform::Json keys = platform::Json::array();
    platform::Json values = platform::Json::array();
    // The arrays run in parallel: {"a": 1, "b": 2} gives keys ["a", "b"] and values [1, 2].
    // Without analytics both become empty and valuesDict null, so nothing of an earlier page is
    // left.
    if (analytics) {
        for (const auto& item : analytics->items()) {
            keys.push_back(item.key());
            values.push_back(item.value());
        }
    }
    auto& facade = ZVDataSource::sharedInstance();
    facade.keysArray = keys;
    facade.valuesArray = values;
    facade.valuesDict = analytics ? *analytics : platform::Json(nullptr);
    const platform::Json* type = platform::objectForKey(*parsed, "type");
    facade.templateTypeAnalytics = type ? *type : platform::Json(nullptr);
}

// ---- the custom popover -------------------------------------------------------------------------------

void ZVViewController::loadPopOverForRequest(const platform::UrlRequest& request) {
    auto& app = ZVUtilities::getAppDelegate();
    ZVLog("section popover request : %s", app.getCurrentTime().c_str());
    const std::string url = unEscapedValueForKey(request, "url").value_or("");
    // Stored before the connection check, so the URL is still on record when the offline alert
    // ends this call.
    app.setCustomPopOver_Url(url);
    // Section pages open without a connection; other popovers need one. The alert has this screen
    // as its delegate, which therefore gets the answer.
    if (!ZVUtilities::isSectionsURL(platform::UrlRequest{platform::Url(url)}) && !ZVUtilities::isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kPopoverOfflineAlertTag, this, "cancel", "TryAgain");
        return;
    }
    auto nav = appNavigationController();
    const platform::Size bounds = nav ? nav->view().bounds().size : ZVUtilities::screenSize();
    int w = integerOf(valueForKey(request, "w"));
    int h = integerOf(valueForKey(request, "h"));
    // A missing or zero width or height means the full size of the navigation view, or of the
    // screen without one. With w=300 and no h in a view of 1024 x 768 the popover is 300 x 768. A
    // missing x or y is 0.
    const platform::Rect frame(integerOf(valueForKey(request, "x")), integerOf(valueForKey(request, "y")),
                               w == 0 ? bounds.width : w, h == 0 ? bounds.height : h);
    ZVLog("PopOv Req = %s", ZVBridgeRouteTable::commandWordOf(request.url).c_str());
    // Checked before the old popover is removed, so a request without a URL leaves the open one in
    // place.
    if (url.empty()) return;
    // Must not be animated: the end of a fade releases whatever customPopOverController holds at
    // that time, which would by then be the new popover.
    removeCustomPopOverWithAnimated(false);
    mPoPOverRect = frame;
    const bool autoclose = valueForKey(request, "autoclose") == "true";
    auto popover = zvscreens::openScreenPopover(url, autoclose, frame, *this);
    customPopOverController = popover;
    showCustomPopOver(popover, true);
}

// Puts the popover's view into the navigation controller's view. Without a navigation controller
// or a view it returns before anything is shown.
void ZVViewController::showCustomPopOver(const std::shared_ptr<ZVCustomPopover>& popover, bool animated) {
    auto nav = appNavigationController();
    platform::View* view = popover ? zvscreens::viewOfScreenPopover(*popover) : nullptr;
    if (!nav || !view) return;
    customPopOverController = popover;
    view->setTag(kCustomPopoverTag);
    nav->view().addSubview(view->shared_from_this());
    if (!animated) return;
    // The view starts out transparent so that the animation to 1.0 has something to fade. Without
    // animation the method has already returned, and finishedPopOverPresentAnimation is not
    // called.
    view->setAlpha(0.0);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::View::animate(
        kPopoverFadeSeconds, [view] { view->setAlpha(1.0); },
        [weakSelf](bool) {
            if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock()))
                self->finishedPopOverPresentAnimation();
        });
}

void ZVViewController::finishedPopOverPresentAnimation() {
    ZVLog("Finish animation");
    auto nav = appNavigationController();
    platform::View* view = customPopOverController ? zvscreens::viewOfScreenPopover(*customPopOverController) : nullptr;
    // The popover may have been removed or replaced during the fade, so its place in the view tree
    // is checked again before it is raised.
    if (nav && view && view->superview() == &nav->view()) nav->view().bringSubviewToFront(view);
}

// Without animation the popover is gone when this returns. With animation customPopOverController
// stays set until the fade has ended, and code that runs in between still finds it.
void ZVViewController::removeCustomPopOverWithAnimated(bool animated) {
    if (!customPopOverController) return;
    if (!animated) {
        finishedPopOverRemoveAnimation();
        return;
    }
    platform::View* view = zvscreens::viewOfScreenPopover(*customPopOverController);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::View::animate(
        kPopoverFadeSeconds, [view] { view->setAlpha(0.0); },
        [weakSelf](bool) {
            if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock()))
                self->finishedPopOverRemoveAnimation();
        });
}

void ZVViewController::finishedPopOverRemoveAnimation() {
    ZVLog("---> finished pop ovr remove animation....");
    // Two removals can overlap, for example a direct one during a fade. The second finds no
    // popover here and does nothing.
    if (!customPopOverController) return;
    zvscreens::removeScreenPopover(*customPopOverController, true);
    customPopOverController.reset();
}

void ZVViewController::tappedURL_InPopOver(const platform::UrlRequest& request) {
    // The tap runs as the screen's page had sent it.
    platform::WebView* page = currentPageWebView();
    if (customPopOverController) {
        const std::string own = zvscreens::urlOfScreenPopover(*customPopOverController);
        // A popover showing a section page stays open after a tap; others close before the tap's
        // request is run.
        if (!ZVUtilities::isSectionsURL(platform::UrlRequest{platform::Url(own)})) {
            // A popover that opens the next popover goes at once, so the two never overlap.
            const auto command = page ? ZVBridgeCommandUrl::sentBy(*page, request) : std::nullopt;
            // The animation is skipped for a popover command, since the fade's end would otherwise
            // remove the popover that the command is about to open.
            removeCustomPopOverWithAnimated(!(command && command->names("popover/?")));
        }
    }
    // The popover closes even if there is no current page; the tap itself is then dropped.
    if (page) shouldStartLoad(*page, request, platform::NavigationType::LinkClicked);
}

// ---- the native popover ------------------------------------------------------------------------------

void ZVViewController::loadPageWithPopoverForRequest(const platform::UrlRequest& request) {
    const auto url = valueForKey(request, "url");
    if (!url || url->empty()) return;
    // Unlike the custom popover, a missing width or height stays 0 here and is not filled up to
    // the full size.
    const platform::Rect rect(integerOf(valueForKey(request, "x")), integerOf(valueForKey(request, "y")),
                              integerOf(valueForKey(request, "w")), integerOf(valueForKey(request, "h")));
    // A text that can't be decoded is used as it came, so a stray percent sign does not stop the
    // popover.
    const std::string target = platform::removingPercentEncoding(*url).value_or(*url);
    showControllerPopoverInRect(rect, 4, platform::UrlRequest{platform::Url(target)});
}

// Builds and configures the screen but does not show it. settingsPageDidFinishLoadWithController
// presents the popover once the page has loaded, using the rectangle and arrow direction kept
// here.
void ZVViewController::showControllerPopoverInRect(const platform::Rect& rect, int32_t arrowDirection,
                                                   const platform::UrlRequest& request) {
    mPoPOverRect = rect;
    mArrowDirection = arrowDirection;
    const std::string url = request.url.absoluteString();
    ZVScreenKind kind = ZVScreenKind::General;
    // The first match in the whole URL wins, query included, so the order matters. "articles" must
    // come before "article", which it contains. A URL like "articles/12?category=3" opens a list
    // and not a category; with no match the kind stays General.
    if (url.find("settings") != std::string::npos) kind = ZVScreenKind::Settings;
    else if (url.find("articles") != std::string::npos) kind = ZVScreenKind::Articles;
    else if (url.find("category") != std::string::npos) kind = ZVScreenKind::Home;
    else if (url.find("article") != std::string::npos) kind = ZVScreenKind::Article;
    if (!canMakeScreenOfKind(kind)) {
        ZVLog("[APP_STATE] no %s screen for the popover", screenKindName(kind));
        return;
    }
    auto screen = makeScreenOfKind(kind);
    if (!screen) return;
    screen->setWebRequest(request);
    screen->setDelegate(this);
    screen->setParameterForWebRequest(request);
    // These flags and the data set below must be in place before the screen's view is first used,
    // as that is what starts its loading.
    screen->iSNeedToDisplayAsPoPover = true;
    screen->isDelayLoadingEnabled = true;
    if (kind == ZVScreenKind::Articles) {
        const std::string listId = getCategoryIdForRequest(request).value_or("");
        screen->setListedCategory(listId, url);
        screen->setArticlesDataSource(getDataSourceForId(listId));
    } else if (kind == ZVScreenKind::Home) {
        const auto query = ZVUtilities::getQueryStringParametersForURL(request.url);
        // textForKey's empty answer is turned into "no value", so the screen can tell that neither
        // a template nor a category was named.
        const std::string tmpl = platform::textForKey(query, "tmpl");
        const std::string category = platform::textForKey(query, "category");
        screen->setOpenedCategory(tmpl.empty() ? std::nullopt : std::optional<std::string>(tmpl), true,
                                  category.empty() ? std::nullopt : std::optional<std::string>(category));
    } else if (kind == ZVScreenKind::Article) {
        screen->setOpenedArticle(getArticleIdForRequest(request), getArticlesIDFromRequest(request).value_or(""));
    }
    // Also serves as the identity check when a page reports that it has loaded: only this screen
    // may be presented.
    popoverScreen = screen;
    popOverController = zvscreens::makeWindowPopover(screen, rect.size, arrowDirection);
    // Stays true, with the wheel over this screen, until settingsPageDidFinishLoadWithController
    // takes both away.
    stillLoading = true;
    screen->view().setFrame(platform::Rect(0, 0, rect.size.width, rect.size.height));
    if (isViewLoaded()) ZVUtilities::getAppDelegate().setActivityViewForView(view());
}

void ZVViewController::settingsPageDidFinishLoadWithController(ZVViewController* screen) {
    stillLoading = false;
    if (isViewLoaded()) ZVUtilities::getAppDelegate().removeActivityView(view());
    zvscreens::setRootViewControllerUserInteraction(true);
    // Touches and wheel have been restored for whichever screen reported. A late report from a
    // screen that a newer popover has replaced ends here and presents nothing.
    if (!screen || screen != popoverScreen.get()) return;
    // With custom popover settings the window popover made earlier is shown at the requested
    // rectangle; without them a standard popover controller is made now.
    if (ZVAppSettingsManager::sharedInstance().getCustomPopoverInfo()) {
        if (popOverController) zvscreens::presentWindowPopover(*popOverController, mPoPOverRect, mArrowDirection);
        return;
    }
    auto nav = appNavigationController();
    if (!nav) return;
    sectionsPopover = std::make_shared<platform::PopoverController>(popoverScreen);
    sectionsPopover->setPopoverContentSize(mPoPOverRect.size);
    // The anchor is a 20 x 20 square at the section menu's portrait position. Of the requested
    // rectangle only the size is used, set just above.
    const platform::Rect anchor(zvscreens::sectionAttribute("xPortrait"), zvscreens::sectionAttribute("yPortrait"), 20,
                                20);
    sectionsPopover->presentPopoverFromRect(anchor, &nav->view(), platform::PopoverArrowDirectionUp, true);
}

// ---- rotation -------------------------------------------------------------------------------------------

void ZVViewController::orientaionDidChange() {
    if (!zvscreens::isSectionMenuOpen() || !isViewLoaded()) return;
    const double width = zvscreens::sectionAttribute("width");
    zvscreens::resizeSectionMenu(width, view().frame().size.height);
    auto& model = ZVDataSourceManager::sharedInstance();
    for (const auto& page : {model.getToolBarPage(), model.getBottomToolBarPage()}) {
        platform::View* view = zvscreens::viewOfWebPage(page.get());
        if (!view) continue;
        platform::Rect frame = view->frame();
        // The toolbars start where the menu ends: a menu 200 wide puts them at x = 200. Their
        // width, height and y stay as they are.
        frame.origin.x = width;
        view->setFrame(frame);
    }
}

bool ZVViewController::dismissSharePopoverIfVisible() {
    if (!iPadSharePopOver || !iPadSharePopOver->isPopoverVisible()) return false;
    // The member is emptied before the popover closes, so code that runs during the closing no
    // longer finds it. The local pointer keeps the popover alive until then. The result tells
    // callers whether there was a sheet to open again.
    auto closing = std::move(iPadSharePopOver);
    closing->dismissPopoverAnimated(true);
    return true;
}

void ZVViewController::resetNativePopoverIfVisible() {
    if (!ZVUtilities::isIpadApp()) return;
    // Only a sheet that was really showing is opened again, so a hidden or missing one does not
    // pop up by itself.
    if (!dismissSharePopoverIfVisible()) return;
    displayActivityView();
}

void ZVViewController::resetPDFPopoverIfVisible() {
    if (!ZVUtilities::isIpadApp()) return;
    // The print panel is closed for good; only the share sheet below is opened again.
    if (printInteraction && printInteraction->isPresented()) printInteraction->dismissAnimated(true);
    if (!dismissSharePopoverIfVisible()) return;
    displayPDFActivityView();
}
