/*
 * Runs the section menu: a web view filled from a template and the category data, the commands its
 * page sends, and the neighbour screens a swipe can move to. A load starts in
 * loadSectionMenuForURL and ends when the page sends "finished"; pageDidFinish then reads the
 * swipe pages out of the page's context, builds the neighbours and opens the menu if that was
 * waiting. Commands come in through shouldStartLoad, which answers some itself and hands the rest
 * to the template screen on top of the navigation stack. The page list, the category and the open
 * and loading flags are shared by these paths, so a new load must finish before the neighbours
 * match its page.
 */
#include "screens/ZVSectionViewController.h"

#include "networking/ZVFailureWords.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "screens/ZVScreensShellSeam.h"
#include "screens/ZVSectionsViewController.h"
#include "screens/ZVTemplatePageFormat.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZLRequestHandler.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenKind.h"
#include "templates/ZVViewController.h"
#include "core/ZVPageKeyValueStore.h"
#include "templates/ZVLinkRule.h"

#include <algorithm>

namespace {

using platform::Json;

// Seconds between giving a neighbour screen its new frame after a rotation and asking its page to
// realign its content.
constexpr double kRealignDelay = 0.3;
constexpr const char* kBooksAndCustomContentIssue = "Books, custom content, section menu and search index";

bool sectionTextContains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A missing or null entry reads as empty text, so callers can compare with "true" or "false"
// without checking that the key exists.
std::string layoutText(const Json& layout, const char* key) {
    const Json* value = platform::objectForKey(layout, key);
    return value && !value->is_null() ? platform::textOf(*value) : std::string();
}

// The style in which the menu slides in over the content instead of lying under it.
constexpr int kSlideOverStyle = 2;

// A missing entry reads as 0. A layout with no "style" therefore counts as a menu lying under the
// content, not as the slide-over one.
double layoutNumber(const Json& layout, const char* key) {
    const Json* value = platform::objectForKey(layout, key);
    return value ? platform::doubleValue(*value) : 0.0;
}

// The `category` entry of a URL's parameters, or nullopt.
std::optional<std::string> categoryOfParams(const Json& attributes) {
    const Json* params = platform::objectForKey(attributes, "params");
    if (!params || !params->is_object()) return std::nullopt;
    const Json* category = platform::objectForKey(*params, "category");
    if (!category || category->is_null()) return std::nullopt;
    return platform::textOf(*category);
}

// Null both when there is no navigation controller and when the screen on top is not a template
// screen, so callers need a single check.
std::shared_ptr<ZVViewController> topScreen() {
    auto nav = ZVScreensShellSeam::navController();
    return nav ? std::dynamic_pointer_cast<ZVViewController>(nav->topViewControllerShared()) : nullptr;
}

// A screen without a request gives empty text.
std::string requestURLOf(const ZVViewController& screen) {
    const auto request = screen.webRequest();
    return request ? request->url.absoluteString() : std::string();
}

// Whether two page URLs name one page: the same text, or equal as page URLs of the server.
bool samePage(const std::string& page, const std::string& url) { return page == url || ZVUtilities::isURL(page, url); }

// The index of the first page equal to `url` as a page URL; the position of its first textual
// occurrence, so a URL listed twice counts from its first place.
std::optional<size_t> indexInPages(const std::vector<std::string>& pages, const std::string& url) {
    // The match is made by page equality, the position by text. With the pages A, B, A a search
    // for A gives 0 whichever A is on screen, so its next page is B and it has no previous one.
    for (const std::string& page : pages) {
        if (!samePage(page, url)) continue;
        return static_cast<size_t>(std::find(pages.begin(), pages.end(), page) - pages.begin());
    }
    return std::nullopt;
}

}  // namespace

// The notification centre, the web view and the mail composer were all given this object as a
// plain pointer, so each has to drop it before the memory goes.
ZVSectionViewController::~ZVSectionViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (webView) webView->setDelegate(nullptr);
    platform::MailComposer::forgetDelegate(this);
}

// ---- view ---------------------------------------------------------------------------------------

void ZVSectionViewController::loadView() {
    // Size, transparency and later the data choice come from the same layout dictionary. The frame
    // set here starts at the top edge; setSectionFrame moves it below the status bar and stretches
    // it where needed.
    const Json layout = ZVUtilities::sectionAttributeDictionary();
    const platform::Rect frame{0, 0, layoutNumber(layout, "width"), layoutNumber(layout, "height")};
    auto root = std::make_shared<platform::View>(frame);
    setView(root);
    webView = platform::WebView::create(frame);
    webView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    webView->setDelegate(this);
    if (layoutText(layout, "transparent") == "true") {
        webView->setOpaque(false);
        webView->setBackgroundColor(platform::Color::clearColor());
    }
    // The menu page does not scroll natively.
    webView->scrollView().setBounces(false);
    webView->scrollView().setScrollEnabled(false);
    root->addSubview(webView);
    // A newly made web view shows no category yet, so the note of the loaded one must not survive
    // from an earlier view.
    loadedCatID.clear();
}

void ZVSectionViewController::setSectionTime() { mStartSectionTime = ZVUtilities::getCurrentTimeString(); }

// Gives an empty list when the page has named none, so the lookups need no check. The static
// vector keeps the returned reference valid.
const std::vector<std::string>& ZVSectionViewController::pages() const {
    static const std::vector<std::string> none;
    return mPages ? *mPages : none;
}

void ZVSectionViewController::setCurrentViewController(std::shared_ptr<platform::ViewController> controller) {
    mCurrentViewController = std::move(controller);
}

void ZVSectionViewController::setPrevViewController(std::shared_ptr<platform::ViewController> controller) {
    mPrevViewController = std::move(controller);
}

void ZVSectionViewController::setNextViewController(std::shared_ptr<platform::ViewController> controller) {
    mNextViewController = std::move(controller);
}

// On a 1024 point high screen with a 20 point status bar and a layout height of 748, a menu under
// the content gets max(748, 1024 - 20) = 1004 points. The slide-over style keeps 748.
void ZVSectionViewController::setSectionFrame() {
    const Json layout = ZVUtilities::sectionAttributeDictionary();
    const bool belowStatusBar = ZVAppSettingsManager::sharedInstance().getStatusBarInfo() && Zelvo_IPadAppDelegate::isIOS7();
    const double top = belowStatusBar ? 20.0 : 0.0;
    double height = layoutNumber(layout, "height");
    // In every style but the slide-over one the menu lies under the content, which slides aside and
    // uncovers that side of the window down to its bottom edge: the menu reaches down that far, so
    // that nothing of the window behind it shows under its rows.
    if (static_cast<int>(layoutNumber(layout, "style")) != kSlideOverStyle)
        height = std::max(height, ZVUtilities::screenSize().height - top);
    view().setFrame({0, top, layoutNumber(layout, "width"), height});
}

// ---- building the page ------------------------------------------------------------------------------

void ZVSectionViewController::loadSectionMenuForURL(const std::string& url) {
    // Asking for the view makes it load, which creates the web view used at the end of this
    // method.
    view();
    sectionURL = url;
    // Kept so that the early return below can restore the flag to what it was before this call.
    const bool wasLoading = isSectionLoading;
    isSectionLoading = true;
    const Json attributes = ZVUtilities::getURLAttributes(url).value_or(Json::object());
    // A URL of type "sections" carries its category as "categoryID"; any other carries it as the
    // "category" parameter, or has none, and then the whole list is shown.
    if (platform::textForKey(attributes, "type") == "sections") {
        const Json* id = platform::objectForKey(attributes, "categoryID");
        categoryID = id ? std::optional<std::string>(platform::textOf(*id)) : std::nullopt;
        loadedCatID = categoryID.value_or("");
    } else {
        categoryID = categoryOfParams(attributes);
    }

    auto& model = ZVDataSourceManager::sharedInstance();
    const Json layout = ZVUtilities::sectionAttributeDictionary();
    const auto html = ZVUtilities::getTemplateStringForTemplateName(
        ZVUtilities::getTemplateStringForType(static_cast<ZVTemplateType>(6)));
    // The layout decides whether the page gets the full data source or just the skeleton.
    Json data = layoutText(layout, "fetchData") == "true" ? model.dataSource() : model.jsonSkeleton();
    const std::string ignore = layoutText(layout, "ignoreCategory");
    // Narrows the data to the one category unless the layout asks to ignore it. The loop does not
    // stop at a match, so of two entries with the same "cid" the later one is used. No match
    // leaves null, which ends the load below.
    if (categoryID && (ignore.empty() || ignore == "false")) {
        std::optional<Json> found;
        if (data.is_array())
            for (const Json& category : data)
                if (category.is_object() && platform::textForKey(category, "cid") == *categoryID) found = category;
        data = found.value_or(Json());
    }
    if (!html || html->empty() || data.is_null()) {
        // Nothing is loaded, so no page will report it has rendered: the earlier state stays, or
        // the menu could never be opened by a gesture again.
        isSectionLoading = wasLoading;
        ZVLog("[TEMPLATE_STATE] section menu: no %s for %s; the page shown stays",
              !html || html->empty() ? "sections template" : "data", categoryID ? "its category" : "the list");
        return;
    }
    // The data goes into the template as a literal and the menu's own script statements go in
    // before the end of the head, so both are in the page before its body is read.
    zvpage::PageFills fills;
    fills.adStr = "[]";
    fills.jsonStr = zvpage::literal(data);
    fills.beforeHeadEnd = {ZVSectionsViewController::sectionsScriptStatements()};
    webView->loadHTMLString(zvpage::fillPlaces(*html, fills), platform::Url());
}

// Reloads the menu when the top screen is a category page of another category than the menu shows.
// The neighbours are rebuilt either way, since the top screen may have changed within one
// category.
void ZVSectionViewController::updateSectionMenu() {
    auto top = topScreen();
    if (!top) return;
    const std::string url = requestURLOf(*top);
    const Json attributes = ZVUtilities::getURLAttributes(url).value_or(Json::object());
    if (platform::textForKey(attributes, "type") == "categories" && categoryOfParams(attributes) != categoryID)
        loadSectionMenuForURL(url);
    prepareViewControllers();
}

void ZVSectionViewController::updateSectionMenuforSectionsURL(const std::string& url) {
    const Json attributes = ZVUtilities::getURLAttributes(url).value_or(Json::object());
    if (const Json* id = platform::objectForKey(attributes, "categoryID")) {
        // Both sides are compared as optionals, so a menu that has no category yet counts as
        // different and is loaded.
        if (std::optional<std::string>(platform::textOf(*id)) != categoryID) {
            loadSectionMenuForURL(url);
            return;
        }
    }
    if (!webView) return;
    // The page already shows this category, so it is told that it is shown again instead of being
    // reloaded. Empty parameters are passed on as none.
    const Json* params = platform::objectForKey(attributes, "params");
    const bool hasParams = params && params->is_object() && !params->empty();
    ZVBridgeAnswer::send(*webView, ZVBridgeAnswer::pageShownAgainScript(hasParams ? std::optional<Json>(*params) : std::nullopt));
}

// ---- swipe neighbours ---------------------------------------------------------------------------------

void ZVSectionViewController::observeAllTemplatesDownloaded() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // This runs at each rebuild of the neighbours, so the earlier observer is removed first;
    // otherwise one notification would rebuild them several times. Once the defaults hold the
    // flag, no observer is needed.
    center.removeObserver(this, ZVAllTemplatesDownloaded);
    if (platform::UserDefaults::standardUserDefaults().boolForKey(ZVAllTemplatesDownloaded)) return;
    // The notification may come after the screen is gone, so the handler holds it weakly. It also
    // moves to the main thread, where screens may be touched.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    center.addObserver(this, ZVAllTemplatesDownloaded, nullptr, [weak](const platform::Notification&) {
        platform::runOnMain([weak] {
            if (auto self = std::dynamic_pointer_cast<ZVSectionViewController>(weak.lock())) self->prepareViewControllers();
        });
    });
}

// Rebuilds both neighbours around the current page. Without a page list or a template screen on
// top there is nothing to move between, and both are dropped.
void ZVSectionViewController::prepareViewControllers() {
    observeAllTemplatesDownloaded();
    auto top = topScreen();
    if (!mPages || !top) {
        mNextViewController = nullptr;
        mPrevViewController = nullptr;
        return;
    }
    // The current screen that was set is the reference if it is a template screen; otherwise the
    // one on top of the stack stands in for it.
    auto reference = std::dynamic_pointer_cast<ZVViewController>(mCurrentViewController);
    if (!reference) reference = top;
    const std::string current = requestURLOf(*reference);
    auto& model = ZVDataSourceManager::sharedInstance();

    if (const auto previous = getPrevURL(current)) {
        // A screen already on the navigation stack is used again before a new one is loaded. The
        // flag follows the page list: it says that a previous page exists there.
        auto screen = dequeueViewControllerForURL(*previous);
        mPrevViewController = screen ? screen : loadViewControllerForRequest(model, *previous);
        shouldNavigateBack = true;
    } else {
        mPrevViewController = nullptr;
        shouldNavigateBack = false;
    }
    if (const auto next = getNextURL(current)) {
        auto screen = dequeueViewControllerForURL(*next);
        // A screen that still belongs to a parent is in use where it is and cannot also be the
        // next one, so a new screen is loaded for that page.
        if (screen && screen->parentViewController()) screen = nullptr;
        mNextViewController = screen ? screen : loadViewControllerForRequest(model, *next);
        shouldNavigateForward = true;
    } else {
        mNextViewController = nullptr;
        shouldNavigateForward = false;
    }
}

bool ZVSectionViewController::isURLPresentInSwapNavURLList(const std::string& url) const {
    return std::any_of(pages().begin(), pages().end(), [&](const std::string& page) { return samePage(page, url); });
}

std::optional<std::string> ZVSectionViewController::getPrevURL(const std::string& url) const {
    const auto at = indexInPages(pages(), url);
    // The index is unsigned, so the test for 0 must come before the subtraction. With the pages A,
    // B, C the page before B is A, while A and an unlisted page have none.
    if (!at || *at == 0) return std::nullopt;
    return pages()[*at - 1];
}

std::optional<std::string> ZVSectionViewController::getNextURL(const std::string& url) const {
    const auto at = indexInPages(pages(), url);
    // With three pages the last index is 2, and 2 + 1 >= 3 ends the list: there is no wrap to the
    // first page.
    if (!at || *at + 1 >= pages().size()) return std::nullopt;
    return pages()[*at + 1];
}

// Looks a screen up by the exact text of its request URL and leaves it on the stack.
std::shared_ptr<ZVViewController> ZVSectionViewController::dequeueViewControllerForURL(const std::string& url) const {
    auto nav = ZVScreensShellSeam::navController();
    if (!nav) return nullptr;
    std::shared_ptr<ZVViewController> found;
    const auto& stack = nav->viewControllers();
    // The walk goes from the top down and keeps overwriting the match, so of several screens with
    // the same URL the lowest one is returned.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        auto screen = std::dynamic_pointer_cast<ZVViewController>(*it);
        if (screen && requestURLOf(*screen) == url) found = screen;
    }
    return found;
}

std::string ZVSectionViewController::getNextAndPrevCatID(const std::string& categoryId, const std::string& url) const {
    // Just the network's own id is replaced, by the category named in the URL if there is one. Any
    // other category id is returned as it came.
    if (categoryId != ZVUtilities::getNetId().value_or("")) return categoryId;
    const Json attributes = ZVUtilities::getURLAttributes(url).value_or(Json::object());
    return categoryOfParams(attributes).value_or(categoryId);
}

// ---- the router -------------------------------------------------------------------------------------------

bool ZVSectionViewController::shouldLoadNewRequest(const platform::UrlRequest& request) {
    // A link to the page already on top loads nothing; an open menu is closed so that the page can
    // be seen. Any other request resets the click count, so this check has a side effect and
    // should run once per request.
    auto top = topScreen();
    if (top && ZVUtilities::isURL(requestURLOf(*top), request.url.absoluteString())) {
        if (mIsOpen) ZVScreensShellSeam::closeSectionMenuAnimated(true);
        return false;
    }
    ZVDataSourceManager::sharedInstance().resetClickCount();
    return true;
}

void ZVSectionViewController::didRefuseUnreadableCommand(platform::WebView& webView, const std::string& text) {
    ZVBridgeAnswer::answerUnreadableCommand(webView, text);
}

// Returning true lets the menu's web view load the request itself. Nearly all paths return false,
// because the command was carried out here or passed on. The order of the tests matters: the first
// one that fits takes the request.
bool ZVSectionViewController::shouldStartLoad(platform::WebView& page, const platform::UrlRequest& original,
                                              platform::NavigationType type) {
    // A command may close the menu or change the screens while this method still runs; the extra
    // reference keeps the object alive until it returns.
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    platform::UrlRequest request = original;
    {
        const std::string& text = request.url.absoluteString();
        // Placeholders are filled in before anything else looks at the URL, so all later tests and
        // handlers see the final text.
        if (sectionTextContains(text, "{{") && sectionTextContains(text, "}}")) request = ZVUtilities::substitueURLParamsInRequest(request);
    }
    const std::string url = request.url.absoluteString();
    // The menu's own HTML string loads.
    if (url == "about:blank" || url.empty()) return true;
    if (!shouldLoadNewRequest(request)) return false;
    // The menu's commands are told from the parsed command only.
    const auto command = ZVBridgeCommandUrl::sentBy(page, request);
    auto isCommand = [&](std::string_view word) { return command && command->names(word); };
    // A false answer ends the handling here, before the menu's own commands are tried.
    if (command && !ZLRequestHandler::appContextRequest(*command, page)) return false;

    auto top = topScreen();
    if (isCommand("books/") || isCommand("customContent/")) {
        // The books and custom-content commands answer the menu's page, through the top screen's
        // handlers as a page of that screen would reach them.
        const bool books = isCommand("books/");
        std::optional<ZVBridgeHandled> handled;
        if (top) {
            ZVRouteContext context(*top, page, request, type);
            handled = ZVBridgeRouteTable::perform(
                books ? ZVBridgeCommand::processBooksRequest : ZVBridgeCommand::processCustomContentRequest, context);
        }
        // Reached with no template screen on top as well as with no handler for the command.
        if (!handled) zvrouter::pending(books ? "processBooksRequest" : "processCustomContentRequest", kBooksAndCustomContentIssue);
        // The load goes ahead just when a handler ran and declined. An empty result does not equal
        // NotTaken, so a command nobody handled is not loaded into the menu.
        return handled == ZVBridgeHandled::NotTaken;
    }
    if (ZVLinkRule::isOurPage(request.url, "/article/")) {
        // The top screen opens the article. Without one the link does nothing, and the menu's page
        // still stays where it is.
        if (top) top->loadArticlePageForRequestHavingArticleAndArticlesId(request, false);
        return false;
    }
    if (isCommand("fav/tags")) {
        listofTagsForRequest(request, page);
        return false;
    }
    if (isCommand("finished")) {
        pageDidFinish(page);
        return false;
    }
    if (ZVLinkRule::isBlankPage(request.url)) return true;
    if (isCommand(kGetHashKey)) {
        // Only values pages stored themselves, never the app's own defaults.
        const auto value = ZVPageKeyValueStore::valueForKey(ZLRequestHandler::getHashKeyFromRequest(request));
        // A key that was never stored is answered with empty text, so the page gets a reply in
        // either case.
        ZVBridgeAnswer::send(page, ZVBridgeAnswer::setHashScript(value.value_or("")));
        return false;
    }
    if (ZVLinkRule::kindOf(request.url) == ZVLinkKind::Mail) {
        if (auto composer = zvrouter::composerForMailtoURL(url, this)) {
            // Held here while the message is being written; mailComposeControllerDidFinish lets it
            // go.
            mailComposer = composer;
            composer->present();
        }
        return false;
    }
    if (isCommand(kCloseURL)) {
        ZVScreensShellSeam::closeSectionMenuAnimated(true);
        return false;
    }
    if (isCommand("home")) {
        goHome(request);
        return false;
    }
    // Whatever is left is meant for the content, so it never replaces the menu's own page.
    handToTopScreen(request, type);
    return false;
}

void ZVSectionViewController::goHome(const platform::UrlRequest& request) {
    auto nav = ZVScreensShellSeam::navController();
    if (!nav) return;
    // The stack is cut down first, so the root screen is the one showing when its page is called
    // at the end.
    nav->popToRootViewControllerAnimated(true);
    if (mIsOpen) ZVScreensShellSeam::closeSectionMenuAnimated(true);
    auto root = nav->viewControllers().empty() ? nullptr
                                               : std::dynamic_pointer_cast<ZVViewController>(nav->viewControllers().front());
    if (!root) return;
    const Json attributes = ZVUtilities::getAnyURLAttributes(request.url.absoluteString()).value_or(Json::object());
    const Json* params = platform::objectForKey(attributes, "params");
    if (params && params->is_object() && !params->empty()) {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        // The parameters must be stored before the root page is called below, so that they are
        // already in the defaults by then. A request without parameters leaves the stored ones as
        // they are.
        defaults.setObject(*params, "callbackParams");
        defaults.synchronize();
    }
    root->callJSForWebViewContentAlignMent();
}

void ZVSectionViewController::handToTopScreen(const platform::UrlRequest& request, platform::NavigationType type) {
    // Ends text entry in the menu, so its keyboard does not stay up over the screen that takes the
    // command.
    if (webView) platform::endEditing(*webView, true);
    auto nav = ZVScreensShellSeam::navController();
    auto top = topScreen();
    if (!nav || !top) {
        // No template screen on top to take the command: it is dropped, and said so.
        ZVLog("[SECTION] no template screen on top for %s", ZVBridgeRouteTable::commandWordOf(request.url).c_str());
        return;
    }
    if (ZVUtilities::hasBaseURL(request)) {
        const ZVScreenKind kind = top->screenKind();
        // A search or favourites screen gives way to the page being opened, unless the request is
        // itself a search or a favourites login, which that screen can handle.
        if ((kind == ZVScreenKind::Search && !ZVUtilities::isSearchURL(request)) ||
            (kind == ZVScreenKind::Favorites && !ZVUtilities::isFavoriteLoginURL(request))) {
            nav->popViewControllerAnimated(true);
            // The pop changes the stack, so the screen that takes the request has to be looked up
            // again.
            top = topScreen();
            if (!top) return;
        }
    }
    // A prompt's answer belongs to the page that asked: the menu's. Everything else runs as if
    // the top screen's current page had sent it.
    const auto command = webView ? ZVBridgeCommandUrl::sentBy(*webView, request) : std::nullopt;
    const bool prompt = command && command->names("prompt?msg=");
    platform::WebView* target = prompt ? webView.get() : top->currentPageWebView();
    // A top screen without a current page falls back to the menu's web view, as its handler needs
    // some page to work on.
    if (!target) target = webView.get();
    if (!target) return;
    auto& app = ZVUtilities::getAppDelegate();
    // The flag marks the request as coming from the menu for the length of this one call. Clearing
    // it right afterwards keeps later requests of the top screen from being taken for the menu's.
    app.setIsOriginatedFromSection(true);
    top->shouldStartLoad(*target, request, type);
    app.setIsOriginatedFromSection(false);
}

// The page has rendered. Its context is read before the neighbours are built, because they depend
// on the page list, and the menu opens last.
void ZVSectionViewController::pageDidFinish(platform::WebView& page) {
    isSectionLoading = false;
    auto& app = ZVUtilities::getAppDelegate();
    // The menu's page hears how the app was launched too, but the launch stays the home page's to
    // take: its callback sends the launch or install event, which would be lost if the menu, when it
    // finishes first, took it.
    ZVBridgeAnswer::send(page, ZVBridgeAnswer::launchCallbackScript(app.quitToLanchString()));

    std::optional<std::vector<std::string>> pages;
    const auto context = ZVBridgeAnswer::run(page, ZVBridgeAnswer::getContextScript());
    if (context && !context->empty()) {
        const auto parsed = platform::parseJson(*context);
        const Json* list = parsed && parsed->is_object() ? platform::objectForKey(*parsed, "swipe_nav") : nullptr;
        if (list && list->is_array()) {
            // Created even for an empty array, so a page that names no pages differs from one
            // without the entry. Entries that are not text are skipped: ["a", 5, "b"] gives a and
            // b.
            pages.emplace();
            for (const Json& entry : *list)
                if (entry.is_string()) pages->push_back(entry.get<std::string>());
        } else if (!parsed) {
            ZVLog("[SECTION] the menu page's context is no JSON; no swipe pages");
        }
    }
    // Replaced even when nothing could be read, so the pages of the menu shown before do not stay
    // in use.
    mPages = std::move(pages);
    prepareViewControllers();
    if (openWhenDoneLoading) {
        // Cleared before opening. The load timer tests the same flag, so whichever comes first
        // opens the menu and the other does nothing.
        openWhenDoneLoading = false;
        ZVScreensShellSeam::openSectionMenuAnimated(true);
    }
}

void ZVSectionViewController::listofTagsForRequest(const platform::UrlRequest& request, platform::WebView& page) {
    const auto callback = ZVUtilities::getValueForKey("callback", request);
    // Without a callback name there is nowhere to send the tags.
    if (!callback) return;
    const auto tags = ZVViewController::fetchAllTags(ZVUtilities::getValueForKey("item_id", request));
    const auto parsed = tags ? platform::parseJson(*tags) : std::nullopt;
    // Missing or unreadable tags are answered as an empty array, so the page's callback still
    // runs.
    ZVBridgeAnswer::answer(page, *callback, parsed.value_or(Json::array()));
}

void ZVSectionViewController::mailComposeControllerDidFinish(platform::MailComposer& composer,
                                                             platform::MailComposeResult /*result*/,
                                                             const std::optional<platform::Error>& error) {
    // The user sees an alert just for errors that have words for a failed hand-over; any other
    // error goes to the log.
    if (const auto notHandedOver = ZVFailureWords::wordsForMailHandOver(error))
        ZVFailureWords::showAlert(*notHandedOver, nullptr, 0, std::string("Ok"));
    else if (error)
        ZVLog("[SECTION] the message could not be kept: %s", error->localizedDescription().c_str());
    // A newer composer may have taken the place of the one that reports here, and that one must
    // not be released.
    if (mailComposer.get() == &composer) mailComposer.reset();
}

// ---- rotation and timers ----------------------------------------------------------------------------------

void ZVSectionViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                               double duration) {
    platform::ViewController::willRotateToInterfaceOrientation(orientation, duration);
    // An open menu is closed before the turn, so its frame can be set anew afterwards while it is
    // out of sight.
    if (mIsOpen) ZVScreensShellSeam::closeSectionMenuAnimated(true);
}

void ZVSectionViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) {
    platform::ViewController::didRotateFromInterfaceOrientation(fromOrientation);
    const auto orientation = platform::Application::shared().statusBarOrientation();
    const bool landscape = orientation == platform::InterfaceOrientation::LandscapeLeft ||
                           orientation == platform::InterfaceOrientation::LandscapeRight;
    const int supported = ZVAppSettingsManager::sharedInstance().getSupportedOrientation();
    // With 3 a turn to portrait changes nothing here, and with 2 a turn to landscape changes
    // nothing. Any other value lets both through.
    if ((supported == 3 && !landscape) || (supported == 2 && landscape)) return;
    setSectionFrame();
    ZVUtilities::setInterfaceOrientaion(static_cast<int>(orientation));
    const platform::Rect frame = ZVUtilities::getMainViewFrame();
    // The neighbours are resized here so that they already fit the new orientation when a swipe
    // brings one in.
    for (const auto& neighbour : {mNextViewController, mPrevViewController}) {
        auto screen = std::dynamic_pointer_cast<ZVViewController>(neighbour);
        if (!screen) continue;
        screen->view().setFrame(frame);
        // The neighbours can be replaced before the delay is over; the weak reference lets a
        // dropped one go, and the call is then skipped.
        std::weak_ptr<platform::ViewController> weak = screen;
        platform::MainLoop::main().postAfter(kRealignDelay, [weak] {
            if (auto later = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) later->callJSForWebViewContentAlignMent();
        });
    }
}

bool ZVSectionViewController::needToCreateLoadTimerForWebView(platform::WebView& /*webView*/) const {
    // A timeout of 0 or less means that no load timer is made.
    return ZVAppSettingsManager::sharedInstance().getAppurlFinishTimeoutInSec() > 0;
}

void ZVSectionViewController::loadTimeExpiredForPage() {
    ZVLog("Load timer expired for section");
    // A page that is slow to finish does not hold back a menu the user asked for: it opens now,
    // and clearing the flag keeps a late "finished" from opening it a second time. With no opening
    // waiting, the expiry is just logged.
    if (!openWhenDoneLoading) return;
    openWhenDoneLoading = false;
    ZVScreensShellSeam::openSectionMenuAnimated(true);
}
