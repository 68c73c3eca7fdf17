/*
 * Runs the floating panel: it builds the web view and close button, loads popOverURL and sorts
 * what the page asks for. For a sections URL the panel borrows the web view of the kept sections
 * screen and stands in as its delegate. Requests from the page then pass through shouldStartLoad,
 * which lets the panel's own page load, answers commands, opens articles, pops to a screen already
 * on the stack or hands the link to the opener. An article screen is prepared out of sight and
 * pushed once its page reports that it has loaded.
 */
#include "screens/ZVCustomPopover.h"
#include "templates/ZVLinkRule.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVDataSourceManager+Sections.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVPageKeyValueStore.h"
#include "core/ZVUtilities.h"
#include "platform/ui/Application.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebView.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVSectionsViewController.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZLRequestHandler.h"

namespace {

std::shared_ptr<ZVSectionsViewController> keptSectionsScreen() {
    return ZVDataSourceManager::sharedInstance().sectionViewController();
}

}  // namespace

// The web view may belong to the sections screen, so its delegate is cleared only while it is
// still this panel; a screen that has since taken the page over keeps its callbacks.
ZVCustomPopover::~ZVCustomPopover() {
    if (popOverWebView) {
        popOverWebView->stopLoading();
        // A borrowed sections page goes back to its own screen's care.
        if (popOverWebView->delegate() == this) popOverWebView->setDelegate(nullptr);
    }
    popOverWebView.reset();
    popOverCloseButton.reset();
    mDelegate.reset();
}

std::shared_ptr<ZVCustomPopover> ZVCustomPopover::initWithFrame(const platform::Rect& frame) {
    auto panel = std::make_shared<ZVCustomPopover>(ZVUtilities::getNibNameForKey("ZVCustomPopover"));
    panel->view().setFrame(frame);
    return panel;
}

// Gives null once the opener is gone. The result is a raw pointer that does not keep the opener
// alive, so callers fetch it anew for each use instead of storing it.
ZVViewController* ZVCustomPopover::delegate() const { return dynamic_cast<ZVViewController*>(mDelegate.lock().get()); }

void ZVCustomPopover::setDelegate(ZVViewController* delegate) {
    mDelegate = delegate ? delegate->weak_from_this() : std::weak_ptr<platform::ViewController>();
}

// ---- life --------------------------------------------------------------------------------------------

void ZVCustomPopover::viewDidLoad() {
    ZVViewController::viewDidLoad();
    if (!popOverWebView) {
        popOverWebView = platform::WebView::create(view().bounds());
        popOverWebView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                            platform::ViewAutoresizingFlexibleHeight);
        view().addSubview(popOverWebView);
    }
    // loadRequest comes last because it may swap the web view for the borrowed one and then has to
    // lift the close button made here above it. Both popOverURL and autoclose are read in these
    // steps, so the opener must set them before the view loads.
    stopBouncing();
    showCloseButton();
    loadRequest();
}

void ZVCustomPopover::viewDidUnload() {
    ZVViewController::viewDidUnload();
    // viewDidLoad makes a web view only when this pointer is null, so letting go here is what
    // gives a reloaded view a fresh one.
    popOverWebView.reset();
    popOverCloseButton.reset();
}

void ZVCustomPopover::stopBouncing() {
    if (!popOverWebView) return;
    for (const auto& sub : popOverWebView->subviews()) {
        if (auto* scroll = dynamic_cast<platform::ScrollView*>(sub.get())) {
            scroll->setBounces(false);
            scroll->setScrollEnabled(false);
        }
    }
}

void ZVCustomPopover::showCloseButton() {
    if (autoclose) return;
    auto image = platform::Image::named("InfoClose.png");
    // Without the image the button still gets a 30 by 30 frame. In a panel 320 wide that puts it
    // at x = 290, and the flexible left and bottom margins hold it in the top right corner when
    // the panel is resized.
    const platform::Size size = image ? image->size() : platform::Size(30, 30);
    popOverCloseButton = std::make_shared<platform::Button>(
        platform::Rect(view().bounds().size.width - size.width, 0, size.width, size.height));
    popOverCloseButton->setImage(image);
    popOverCloseButton->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin |
                                            platform::ViewAutoresizingFlexibleBottomMargin);
    // The panel owns the button and the button owns this action, so a strong capture would keep
    // both alive for good.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    popOverCloseButton->addAction(
        [weakSelf](platform::Control&) {
            if (auto self = std::dynamic_pointer_cast<ZVCustomPopover>(weakSelf.lock())) self->closePopOver();
        },
        platform::ControlEventTouchUpInside);
    view().addSubview(popOverCloseButton);
}

// The panel does not take itself down: the opener does it, so that its own record of the shown
// panel stays right. With no opener nothing happens.
void ZVCustomPopover::closePopOver() {
    ZVLog("Need to close popover");
    if (auto* opener = delegate()) opener->removeCustomPopOverWithAnimated(true);
}

// Compares the web view objects themselves, so it holds just while the panel is showing the
// borrowed one.
bool ZVCustomPopover::showsSectionsPage() const {
    auto sections = keptSectionsScreen();
    return sections && popOverWebView && sections->webView == popOverWebView;
}

void ZVCustomPopover::loadRequest() {
    // An empty popOverURL that is no sections URL loads nothing, yet the transparency setting at
    // the end is still applied.
    auto& app = ZVUtilities::getAppDelegate();
    ZVLog("PAGEPERF Section Controller request started : %s", app.getCurrentTime().c_str());
    if (!popOverWebView) return;
    const platform::UrlRequest request{platform::Url(popOverURL)};
    // Turns scrolling back on for the page's main scroll view after stopBouncing has switched it
    // off.
    popOverWebView->scrollView().setScrollEnabled(true);
    popOverWebView->setDelegate(this);

    if (ZVUtilities::isSectionsURL(request)) {
        auto sections = keptSectionsScreen();
        if (!sections) {
            // The manager may still have no sections screen after this call, which is why it is
            // asked a second time.
            createAndLoadSectionPage(ZVDataSourceManager::sharedInstance());
            sections = keptSectionsScreen();
        }
        if (sections) {
            // Called for its side effect: the screen loads its view when first asked for it, and
            // its web view is looked at only afterwards.
            sections->view();
            if (sections->webView) {
                // As delegate the panel receives the commands of the borrowed page, which would
                // otherwise go to the sections screen.
                sections->webView->setDelegate(this);
                // The panel's own web view must leave the view tree before the pointer is
                // overwritten; afterwards there is no handle left to remove it by.
                popOverWebView->removeFromSuperview();
                popOverWebView = sections->webView;
                popOverWebView->setFrame(view().bounds());
                view().addSubview(popOverWebView);
                // The page was just added as the topmost subview and would cover the button.
                if (popOverCloseButton) view().bringSubviewToFront(popOverCloseButton.get());
                const auto own = sections->webRequest();
                // If the sections screen already stands for this request, its loaded page is kept:
                // it gets the new parameters and is drawn again through script, without a reload.
                if (own && ZVUtilities::isRequest(*own, request)) {
                    sections->setParameterForWebRequest(request);
                    sections->rederContextThroughJS();
                } else {
                    // The old page goes before the sections screen builds its page again.
                    popOverWebView->loadRequest(platform::UrlRequest(platform::Url("about:blank")));
                    sections->loadWebRequest();
                }
            }
        } else {
            ZVLog("[APP_STATE] no sections page for the panel: it stays empty");
        }
    } else if (!popOverURL.empty()) {
        popOverWebView->loadRequest(request);
    }

    // The web view and the panel's view both need a clear background, as either one alone would
    // still hide the screen underneath.
    if (platform::textForKey(ZVUtilities::sectionAttributeDictionary(), "transparent") == "true") {
        popOverWebView->setOpaque(false);
        popOverWebView->setBackgroundColor(platform::Color::clearColor());
        view().setBackgroundColor(platform::Color::clearColor());
    }
}

// ---- the panel's router -------------------------------------------------------------------------------

bool ZVCustomPopover::shouldLoadNewRequest(const platform::UrlRequest& request) {
    // When the link leads to the page of the screen on top, that page is already under the panel,
    // so the load is refused and a presented panel is removed without animation. A top screen with
    // no request of its own cannot match.
    auto nav = appNavigationController();
    auto* top = nav ? dynamic_cast<ZVViewController*>(nav->topViewController()) : nullptr;
    const auto topRequest = top ? top->webRequest() : std::nullopt;
    if (top && topRequest && ZVUtilities::isURL(topRequest->url.absoluteString(), request.url.absoluteString())) {
        if (isPopOverPresented) top->removeCustomPopOverWithAnimated(false);
        return false;
    }
    // Runs for each request that passes the test above, including those that shouldStartLoad turns
    // down later.
    ZVDataSourceManager::sharedInstance().resetClickCount();
    return true;
}

bool ZVCustomPopover::shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                                      platform::NavigationType navigationType) {
    if (!shouldLoadNewRequest(request)) return false;
    // Navigation of other types, such as a form or a reload, is left to the base class.
    if (navigationType != platform::NavigationType::LinkClicked && navigationType != platform::NavigationType::Other)
        return ZVViewController::shouldStartLoad(webView, request, navigationType);
    const std::string url = request.url.absoluteString();
    // Lets through the blank page that loadRequest puts in before the sections screen builds its
    // page again.
    if (ZVLinkRule::isBlankPage(request.url)) return true;
    // The panel's own load arrives here too and must pass. The comparison is exact, so the same
    // page with another query goes on to the tests below.
    if (url == popOverURL) return true;

    if (isArticleURL(request)) {
        ZVLog("--->>> req from popover: %s", platform::WebView::commandWordOf(request.url).c_str());
        std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
        // The call waits, so the article screen has been set up before the panel is taken down
        // below.
        platform::runOnMainAndWait([weakSelf, request] {
            if (auto self = std::dynamic_pointer_cast<ZVCustomPopover>(weakSelf.lock()))
                self->loadArticlePageForRequestHavingArticleAndArticlesId(request);
        });
        // The panel goes the normal way, so that the window stops treating it as shown.
        if (auto* opener = delegate(); opener && opener->customPopOverController.get() == this) {
            opener->removeCustomPopOverWithAnimated(false);
        } else {
            // Reached when the opener is gone or holds another panel: nobody else would remove
            // this view or clear the flag.
            if (isViewLoaded()) view().removeFromSuperview();
            isPopOverPresented = false;
        }
        return false;
    }

    // The popover page's commands, told from the command made for the page (none for a page that
    // may not send it).
    const auto command = ZVBridgeCommandUrl::sentBy(webView, request);
    auto isCommand = [&](std::string_view word) { return command && command->names(word); };
    if (command && command->rest() == "finished") {
        ZVLog("PAGEPERF Section Controller appsurl finished called : %s",
              ZVUtilities::getAppDelegate().getCurrentTime().c_str());
        // With the panel as delegate, the sections screen does not hear that its page has
        // finished, so the drawing it would do is started from here. Any other page's "finished"
        // is just swallowed.
        if (auto sections = keptSectionsScreen(); sections && showsSectionsPage()) {
            sections->rederContextThroughJS();
            sections->needToLoadSection = false;
        }
        return false;
    }

    if (isCommand("gethash")) {
        const std::string key = ZLRequestHandler::getHashKeyFromRequest(request);
        // A key with no stored value gets no answer at all; the page's script is not called.
        if (const auto value = ZVPageKeyValueStore::valueForKey(key)) {
            const std::string answer =
                ZVBridgeAnswer::run(*popOverWebView, ZVBridgeAnswer::setHashScript(*value)).value_or("");
            ZVLog("str = %s", answer.c_str());
        }
        return false;
    }
    if (isCommand("prompt?msg=")) {
        const std::string message = unEscapedValueForKey(request, "msg").value_or("");
        auto alert = platform::AlertView::create("", message, this, ZVLocalizedString("Cancel"),
                                                 {ZVLocalizedString("Ok")});
        alert->setTag(zvalert::kPromptAlertTag);
        // The user's answer comes later through the alert's delegate, so the web view and the name
        // in "cb" must be kept with the alert before it is shown. The tag tells this alert from
        // others.
        keepPromptAnswerTarget(*alert, webView, valueForKey(request, "cb").value_or(""));
        alert->show();
        return false;
    }
    if (isCommand(kDeviceInfoRequest)) {
        const auto text = ZVUtilities::getDeviceInfo();
        // Text that does not parse as JSON is passed on as a JSON string, and missing text becomes
        // null, so the callback gets a value in each case.
        const platform::Json info = text ? platform::parseJson(*text).value_or(platform::Json(*text)) : platform::Json();
        ZVBridgeAnswer::send(*popOverWebView, ZVBridgeAnswer::plainCallbackScript(info));
        return false;
    }
    if (isCommand(kCloseURL)) {
        closePopOver();
        return false;
    }

    if (auto nav = appNavigationController()) {
        for (const auto& screen : nav->viewControllers()) {
            auto* page = dynamic_cast<ZVViewController*>(screen.get());
            const auto own = page ? page->webRequest() : std::nullopt;
            // The first screen with a matching URL wins. The loop is left right after the pop,
            // because popping changes the stack being walked.
            if (!own || !ZVUtilities::isURL(own->url.absoluteString(), url)) continue;
            ZVUtilities::getAppDelegate().setPopControllerAnimation(true);
            nav->popToViewController(page, true);
            page->callJSForWebViewContentAlignMent();
            ZVLog("--->> poptoviewcontroller...");
            return false;
        }
    }

    // The panel does not follow such a link itself: the load is refused whether or not an opener
    // is there to take it.
    if (auto* opener = delegate()) opener->tappedURL_InPopOver(request);
    return false;
}

void ZVCustomPopover::webViewDidStartLoad(platform::WebView&) {
    ZVLog("Start");
    // isViewLoaded is asked first because view() would load the view of a panel that has none.
    // webViewDidFinishLoad removes the indicator under the same test.
    if (isViewLoaded()) ZVUtilities::getAppDelegate().setActivityViewForView(view());
}

void ZVCustomPopover::webViewDidFinishLoad(platform::WebView& webView) {
    ZVLog("Finish");
    if (isViewLoaded()) ZVUtilities::getAppDelegate().removeActivityView(view());
    ZVViewController::webViewDidFinishLoad(webView);
}

// ---- an article opened from the panel -------------------------------------------------------------------

void ZVCustomPopover::loadArticlePageForRequestHavingArticleAndArticlesId(const platform::UrlRequest& request) {
    if (!isArticleURL(request)) return;
    auto screen = makeScreenOfKind(ZVScreenKind::Article);
    if (!screen) return;
    const std::string listId = getArticlesIDFromRequest(request).value_or("");
    // Everything the article needs is set before view() is called at the end, since loading the
    // view is what starts its work.
    screen->setWebRequest(request);
    screen->setParameterForWebRequest(request);
    screen->setOpenedArticle(getArticleIdForRequest(request), listId);
    platform::Json list = getDataSourceForId(listId);
    // An unknown list id gives no array, and the screen then gets an empty one.
    screen->setArticlesDataSource(list.is_array() ? list : platform::Json::array());
    if (auto* article = dynamic_cast<ZVArticleViewController*>(screen.get())) article->mAllDataFetched = true;
    screen->isDelayLoadingEnabled = true;
    screen->currentOrientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    screen->setDelegate(this);
    // Keeps the new screen alive until it is pushed. A second article link before that replaces
    // it, and a late report from the first is then ignored.
    popoverArticleController = screen;
    if (isViewLoaded()) ZVUtilities::getAppDelegate().setActivityViewForView(view());
    screen->view();
}

void ZVCustomPopover::webpageDidFinishLoadWithController(ZVViewController* screen) {
    if (isViewLoaded()) ZVUtilities::getAppDelegate().removeActivityView(view());
    // Only the screen now waiting may be pushed; reports from any other are dropped.
    if (!screen || screen != popoverArticleController.get()) return;
    // The local copy holds the screen while the field is cleared, which also keeps a repeated
    // report from pushing it twice.
    auto shown = popoverArticleController;
    popoverArticleController.reset();
    auto nav = appNavigationController();
    if (!nav) return;
    // The article replaces an article on top, never another kind of screen.
    auto* top = dynamic_cast<ZVViewController*>(nav->topViewController());
    if (top && top->screenKind() == ZVScreenKind::Article) {
        // Popped without animation, so that the user sees one transition, the push below.
        nav->popViewControllerAnimated(false);
        ZVLog("--->> article controller removed...");
    }
    nav->pushViewController(shown, true);
}
