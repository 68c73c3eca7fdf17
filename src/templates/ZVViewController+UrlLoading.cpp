// Page loading by URL kind: the readers that take ids out of content URLs, the loaders that build
// the screen a URL asks for (off screen, pushed once its page has rendered), the loading box of an
// article-list fetch, the category fetch of a screen and the "shown again" call of a page.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+UIDevice_Hardware.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+BackupPages.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVLocalizedString.h"
#include "core/ZVUtilities.h"
#include "core/ZVCache.h"
#include "media/ESHorizontalBrowserView.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/GestureRecognizer.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVLinkRule.h"

#include <algorithm>

namespace {

using Request = std::optional<platform::UrlRequest>;

bool loadedUrlContains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A missing request reads as empty text, so the searches below answer false for it without a check
// of their own.
std::string urlText(const Request& request) { return request ? request->url.absoluteString() : std::string(); }

// Empty pieces are kept: "a//b" gives "a", "" and "b", and empty text gives one empty piece. The
// result is never empty, which is why the readers below may call back() unchecked.
std::vector<std::string> splitLoadedUrl(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pieces;
}

// The integer value of a text as the platform reads numbers (leading digits, else 0).
int64_t loadedUrlIntegerOf(const std::string& text) { return platform::intValue(platform::Json(text)); }

// Compares whole names, so "subcategory" does not count as "category".
bool hasName(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

long long statusBarOrientation() { return static_cast<long long>(platform::Application::shared().statusBarOrientation()); }

// Touches back and the wheel away: what every loader does when it opens nothing after all.
void giveUpOpening(ZVViewController& screen) {
    screen.stillLoading = false;
    ZVUtilities::getAppDelegate().removeActivityView(screen.view());
    screen.view().setUserInteractionEnabled(true);
}

// The article screen, configured by its creator, with its list, loading off screen under the
// wheel; the opener watches the opening.
void openPreparedArticleScreen(ZVViewController& opener, const std::shared_ptr<ZVViewController>& screen,
                               const platform::Json& list) {
    // The list and the settings go in before view() is called, because that call starts the
    // loading, and the page needs them from the start.
    screen->setArticlesDataSource(list);
    screen->isDelayLoadingEnabled = true;
    screen->currentOrientation = statusBarOrientation();
    // Keeps the screen alive while it is off screen. With article backup on, a set
    // articleController also makes loadArticlePageForRequestHavingArticleAndArticlesId ignore
    // further requests.
    opener.articleController = screen;
    opener.view().setUserInteractionEnabled(false);
    ZVUtilities::getAppDelegate().setActivityViewForView(opener.view());
    // The watch begins before the loading does, so a page that renders at once still finds a watch
    // to end in articlePageDidRender.
    opener.watchOpening(screen);
    screen->view();
}

void openArticleScreen(ZVViewController& opener, const platform::UrlRequest& request, const platform::Json& list) {
    // Null means that no article screen can be made; the wheel and the touch lock are then undone
    // rather than left on.
    auto screen = opener.createNewArticleViewControllerForRequest(request);
    if (!screen) {
        giveUpOpening(opener);
        return;
    }
    openPreparedArticleScreen(opener, screen, list);
}

}  // namespace

// ---- URL readers ----------------------------------------------------------------------------------

std::optional<std::string> ZVViewController::getArticleIdForRequest(const Request& request) {
    if (!request) return std::nullopt;
    const std::string text = urlText(request);
    // The query is cut off before the split, so slashes in it don't matter: "articles/12/345?x=1"
    // gives "345". A path that ends in a slash gives an empty id, not a missing one.
    return splitLoadedUrl(text.substr(0, text.find('?')), '/').back();
}

// The list id is the piece before the last: "articles/12/345" gives "12". Two pieces or fewer have
// no such place and give no id.
std::optional<std::string> ZVViewController::getArticlesIDFromRequest(const Request& request) {
    if (!request) return std::nullopt;
    const std::vector<std::string> pieces = splitLoadedUrl(urlText(request), '/');
    if (pieces.size() <= 2) return std::nullopt;
    return pieces[pieces.size() - 2];
}

// Reads the same place as getArticlesIDFromRequest, but as a number. -1 means no request or too
// few pieces; text without leading digits gives 0.
int64_t ZVViewController::getCategoryIndexForRequest(const Request& request) {
    if (!request) return -1;
    const std::vector<std::string> pieces = splitLoadedUrl(urlText(request), '/');
    if (pieces.size() < 3) return -1;
    return loadedUrlIntegerOf(pieces[pieces.size() - 2]);
}

int64_t ZVViewController::getArticleIndexForRequest(const Request& request) {
    if (!request) return -1;
    // No need to cut the query, as reading stops after the leading digits: "345?x=1" gives 345.
    // Only a missing request gives -1.
    return loadedUrlIntegerOf(splitLoadedUrl(urlText(request), '/').back());
}

bool ZVViewController::isArticleParentRequest(const Request& request) const {
    if (screenKind() != ZVScreenKind::Article) return false;
    const auto id = getArticlesIDFromRequest(request);
    // True only on an article screen whose list id equals the one in the request; a request
    // without a list id is no match.
    return id && *id == articlesID();
}

// The same parameter marks both kinds: NO is a video and YES a picture. A URL without it is
// neither, so a false answer here does not mean a picture.
bool ZVViewController::isVideoURLForRequest(const Request& request) { return loadedUrlContains(urlText(request), "imageURL=NO"); }

bool ZVViewController::isImageORPhotoURL(const Request& request) { return loadedUrlContains(urlText(request), "imageURL=YES"); }

std::optional<std::string> ZVViewController::getVideoAttributeForRequest(const Request& request) {
    if (!isVideoURLForRequest(request)) return std::nullopt;
    // Splits at "&" alone, so the first piece holds the path and can't match:
    // "clip.mp4&articleid=7&imageURL=NO" gives "7". With the name given twice, the first one wins.
    for (const std::string& piece : splitLoadedUrl(urlText(request), '&')) {
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) continue;
        if (piece.substr(0, equals) == "articleid") return piece.substr(equals + 1);
    }
    return std::nullopt;
}

std::optional<std::string> ZVViewController::getVideoLinkStringFromRequest(const Request& request) {
    const std::string text = urlText(request);
    // The link is all that stands before the marker: "clip.mp4&imageURL=NO" gives "clip.mp4", and
    // parameters after the marker are dropped with it. Without the marker there is no link.
    const size_t end = text.find("&imageURL");
    if (end == std::string::npos) return std::nullopt;
    return text.substr(0, end);
}

// Returns the names only, not the values: "page?tmpl=a&category=3" gives "tmpl" and "category".
// The result is either missing or holds at least one name, so callers need no check for an empty
// list.
std::optional<std::vector<std::string>> ZVViewController::getQueryStringParametersFromString(
    const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    const size_t question = url->find('?');
    if (question == std::string::npos) return std::nullopt;
    std::vector<std::string> names;
    for (const std::string& piece : splitLoadedUrl(url->substr(question + 1), '&')) {
        // A piece without "=" counts as a name as a whole, because substr with npos takes the rest
        // of the text. Pieces with an empty name are skipped.
        const std::string name = piece.substr(0, piece.find('='));
        if (!name.empty()) names.push_back(name);
    }
    if (names.empty()) return std::nullopt;
    return names;
}

bool ZVViewController::isCategoryURLRequest(const Request& request) {
    return loadedUrlContains(urlText(request), "php_json/categories/");
}

std::optional<std::string> ZVViewController::getCategoryIdFromTheQueryStringURLRequest(const Request& request) {
    // Page requests are made from their full text and carry no base URL.
    if (!request || !request->url.baseUrl()) return std::nullopt;
    // Takes the last piece of the base URL, not of the request's own text.
    return splitLoadedUrl(request->url.baseUrl()->absoluteString(), '/').back();
}

// A URL that passes here also passes the two tests below, so code that tells the three apart has
// to ask this one first.
bool ZVViewController::isSubCategoryAndCustomTemplateURLRequest(const Request& request) {
    if (!request) return false;
    const auto names = getQueryStringParametersFromString(urlText(request));
    return names && names->size() >= 2 && hasName(*names, "tmpl") && hasName(*names, "category");
}

bool ZVViewController::isCustomCategoryTemplateURLRequest(const Request& request) {
    if (!request) return false;
    const auto names = getQueryStringParametersFromString(urlText(request));
    return names && hasName(*names, "tmpl");
}

bool ZVViewController::isSubCategoryURLRequest(const Request& request) {
    if (!request) return false;
    const auto names = getQueryStringParametersFromString(urlText(request));
    return names && hasName(*names, "category");
}

// ---- category pages -------------------------------------------------------------------------------

namespace {

// The home screen of a category page, loading off screen; nil when no home screen can be made.
std::shared_ptr<ZVViewController> openCategoryScreen(ZVViewController& opener, const std::optional<std::string>& templateName,
                                                     bool subCategoryPage, const std::optional<std::string>& categoryId,
                                                     const platform::UrlRequest& request) {
    // Only the off-screen part of opening a category: nothing is pushed here. The new screen
    // reports back to the opener, which is its delegate.
    auto screen = makeScreenOfKind(ZVScreenKind::Home);
    if (!screen) {
        giveUpOpening(opener);
        return nullptr;
    }
    // Delay flag, request, category and delegate are all set before the view() call further down,
    // since that call starts the page.
    screen->isDelayLoadingEnabled = true;
    screen->setWebRequest(request);
    screen->setOpenedCategory(templateName, subCategoryPage, categoryId);
    screen->setParameterForWebRequest(request);
    screen->setDelegate(&opener);
    // The opener's pointer owns the screen while it loads, so the loaders below can ignore the
    // returned one.
    opener.homeController = screen;
    opener.stillLoading = true;
    // Touches stay off while the page loads, so a second tap can't open another screen.
    opener.view().setUserInteractionEnabled(false);
    screen->view();
    return screen;
}

}  // namespace

void ZVViewController::loadSubCategoryPageWithTemplateName(const std::optional<std::string>& templateName,
                                                           const std::string& subCategoryId,
                                                           const platform::UrlRequest& request) {
    openCategoryScreen(*this, templateName, true, subCategoryId, request);
}

void ZVViewController::loadCategoryPageWithTemplateName(const std::optional<std::string>& templateName,
                                                        const std::optional<std::string>& categoryId,
                                                        const platform::UrlRequest& request) {
    // Differs from the subcategory loader only in the flag, and here the category id may be
    // missing.
    openCategoryScreen(*this, templateName, false, categoryId, request);
}

void ZVViewController::loadSubCategoryPageWithID(const std::string& subCategoryId, const platform::UrlRequest& request) {
    // No template name: the screen is left to open the subcategory without a named template.
    openCategoryScreen(*this, std::nullopt, true, subCategoryId, request);
}

// ---- article lists --------------------------------------------------------------------------------

void ZVViewController::loadArticlesPageWithTemplateName(const std::optional<std::string>& templateName,
                                                        const std::string& articlesId, const Request& request) {
    Zelvo_IPadAppDelegate& app = ZVUtilities::getAppDelegate();
    stillLoading = true;
    // At most one wheel: the screen's own appears only if the sections wheel was not shown and no
    // next page is being loaded in the background.
    if (!showSectionsOpeningWheel() && !mIsLazyLoadingTheNextPage) app.setActivityViewForView(view());
    if (!isArticlesTemplateAvailable()) {
        // Nothing opens: the wheel goes and the page takes touches again.
        giveUpOpening(*this);
        // A sections screen also has the root controller's touches to give back, which
        // giveUpOpening does not do.
        if (screenKind() == ZVScreenKind::Sections) zvscreens::setRootViewControllerUserInteraction(true);
        platform::AlertView::create("", ZVLocalizedString("Articles_template_downloadingMsg"), nullptr,
                                    ZVLocalizedString("OK"))
            ->show();
        return;
    }
    auto screen = makeScreenOfKind(ZVScreenKind::Articles);
    if (!screen) {
        giveUpOpening(*this);
        return;
    }
    if (request) screen->setWebRequest(*request);
    screen->setDelegate(this);
    std::optional<platform::Json> settings;
    // Template settings are looked up only for a named template; otherwise the screen gets neither
    // name nor settings.
    if (templateName) settings = ZVDataSourceManager::sharedInstance().getTemplateSettingsForType(2, *templateName);
    screen->setFirstPageTemplate(templateName, settings);
    screen->setListedCategory(articlesId, request ? urlText(request) : std::string());
    if (request) screen->setParameterForWebRequest(request);
    // Must come before view(), so that the list page finds its articles when it starts.
    screen->setArticlesDataSource(getDataSourceForId(articlesId));
    screen->currentOrientation = statusBarOrientation();
    screen->isDelayLoadingEnabled = true;
    articlesController = screen;
    // During a lazy load the reader goes on using the current page, so touches stay on.
    if (!mIsLazyLoadingTheNextPage) view().setUserInteractionEnabled(false);
    screen->view();
    // Comes after the screen has taken its list and started to load, so the backup is prepared
    // behind the page that was asked for.
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage())
        prepareBackupPageForType(ZVDataSourceManager::sharedInstance(), 3);
}

void ZVViewController::loadBooksPage(const platform::UrlRequest& request) {
    auto screen = makeScreenOfKind(ZVScreenKind::Book);
    if (!screen) {
        giveUpOpening(*this);
        return;
    }
    screen->setWebRequest(request);
    screen->setDelegate(this);
    screen->setListedCategory(getCategoryIdForRequest(request).value_or(""), urlText(request));
    screen->setParameterForWebRequest(request);
    screen->currentOrientation = statusBarOrientation();
    screen->isDelayLoadingEnabled = true;
    // The book screen shares this member with article lists, so opening one lets go of the other
    // if it was held only here.
    articlesController = screen;
    view().setUserInteractionEnabled(false);
    ZVUtilities::getAppDelegate().setActivityViewForView(view());
    // As with articles, the watch starts before the call that begins the loading.
    watchOpening(screen);
    screen->view();
}

void ZVViewController::loadFavoritesPage(const platform::UrlRequest& request) {
    ZVUtilities::getAppDelegate().setActivityViewForView(view());
    ZVUtilities::getAppDelegate().isInstantNavigationRequired("favorite");
    auto screen = makeScreenOfKind(ZVScreenKind::Favorites);
    if (!screen) {
        giveUpOpening(*this);
        return;
    }
    screen->setWebRequest(request);
    screen->setDelegate(this);
    // Takes the app delegate's device orientation, while the other loaders take the status bar's.
    screen->currentOrientation = ZVUtilities::getAppDelegate().deviceOrientaion();
    // Holds the screen until favoritesPageDidFinishLoadWithController moves to it and lets go of
    // this pointer.
    favController = screen;
    screen->view();
}

void ZVViewController::favoritesPageDidFinishLoadWithController(ZVViewController* screen) {
    // The argument only tells whether the load worked; the screen that opens is the one kept in
    // favController. With null nothing opens, but touches, wheel and pointer are still cleared
    // below.
    if (screen && favController) navigateTo(favController, appNavigationController().get());
    view().setUserInteractionEnabled(true);
    ZVUtilities::getAppDelegate().removeActivityView(view());
    favController.reset();
}

void ZVViewController::showFavoritesDownloadError() {
    // Wheel and touch lock go before the alert comes up, so the page is usable again whichever
    // answer is given.
    ZVUtilities::getAppDelegate().removeActivityView(view());
    view().setUserInteractionEnabled(true);
    ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kOfflineRetryAlertTag, this, std::string("cancel"), std::string("TryAgain"));
}

// ---- articles -------------------------------------------------------------------------------------

std::shared_ptr<ZVViewController> ZVViewController::createNewArticleViewControllerForRequest(const platform::UrlRequest& request) {
    // Returns a configured screen that has not started loading. openArticleScreen adds the list
    // and starts it; null means that no article screen can be made.
    auto screen = makeScreenOfKind(ZVScreenKind::Article);
    if (!screen) return nullptr;
    screen->setWebRequest(request);
    screen->setOpenedArticle(getArticleIdForRequest(request), getArticlesIDFromRequest(request).value_or(""));
    screen->setParameterForWebRequest(request);
    screen->setDelegate(this);
    return screen;
}

void ZVViewController::loadArticlePageForRequest(const std::optional<platform::UrlRequest>&) {
    // Opens nothing. Articles are opened through
    // loadArticlePageForRequestHavingArticleAndArticlesId.
    ZVLog("loadArticlePageForRequest not implemented..came to wrong place");
}

void ZVViewController::loadArticlePageForRequestHavingArticleAndArticlesId(const platform::UrlRequest& request) {
    // Counts the request as one from the main page, so the list source registered in
    // categoryIdInfo applies.
    loadArticlePageForRequestHavingArticleAndArticlesId(request, true);
}

void ZVViewController::loadArticlePageFromNonMainWebView(const platform::UrlRequest& request) {
    // A request from another web view must not use categoryIdInfo, which belongs to the main
    // page's context.
    loadArticlePageForRequestHavingArticleAndArticlesId(request, false);
}

// Sorts the request in a fixed order: article list, video, article by index or with subcategories,
// then a plain article. For the last it finds the list, checks that the article is in it, and if
// not has the list fetched once before trying again.
void ZVViewController::loadArticlePageForRequestHavingArticleAndArticlesId(const platform::UrlRequest& request,
                                                                          bool fromMainWebView) {
    const std::string text = request.url.absoluteString();
    const bool articleURL = ZVLinkRule::isOurPage(request.url, KArticleComparingString);
    if (!articleURL && !isVideoURLForRequest(request)) {
        // Not an article: the request opens an article list.
        loadArticlesPageWithTemplateName(std::nullopt, getCategoryIdForRequest(request).value_or(""), request);
        return;
    }
    if (isVideoURLForRequest(request)) {
        loadVideoInMoviePlayer(request);
        return;
    }
    // With backup on, an article screen that already exists blocks another; the request is dropped
    // without a message.
    if (ZVAppSettingsManager::sharedInstance().shouldBackupArticlePage() && articleController) return;
    if (valueForKey(request, "index") || valueForKey(request, "includeSubCats") == "true") {
        loadArticlePageWithIndexOrSubCats(request);
        return;
    }
    // The article's list: the page's own function, the parameters it registered, this screen's
    // list or the model's.
    std::optional<platform::Json> list;
    // categoryIdInfo, set from the page context, comes first: text means the page's own function,
    // an object means parameters. If neither yields a list, the method ends and does not fall back
    // to the other sources.
    if (!categoryIdInfo.is_null() && fromMainWebView) {
        if (categoryIdInfo.is_string()) list = getJSONFromTemplate();
        else if (categoryIdInfo.is_object()) list = articleDataSourceForParameters(categoryIdInfo);
        if (!list) return;
    } else {
        const auto own = webRequest();
        const std::string ownText = own ? own->url.absoluteString() : std::string();
        // Compared without the query: "12/345?a=1" and "12/345?b=2" are the same page, so this
        // screen's own list is used. Otherwise the model is asked by the list id in the URL.
        if (own && ownText.substr(0, ownText.find('?')) == text.substr(0, text.find('?'))) list = articlesDataSource();
        else list = getDataSourceForId(getArticlesIDFromRequest(request).value_or(""));
    }
    // From here on the list is an array, perhaps empty, so the search and the size below need no
    // type checks.
    if (!list || !list->is_array()) list = platform::Json::array();
    const std::string itemId = getArticleIdForRequest(request).value_or("");
    const bool held = std::any_of(list->begin(), list->end(), [&](const platform::Json& item) {
        return platform::textForKey(item, "item_id") == itemId;
    });
    if (held) {
        // The article was found, so the mark goes; a later missing article gets its own single
        // fetch.
        mRetriedMissingArticle = false;
        openArticleScreen(*this, request, *list);
        return;
    }
    // An empty list is not fetched from here. The page is told through its callback and can start
    // the download itself.
    if (list->empty()) {
        runScriptInCurrentPage(*ZVBridgeAnswer::callbackScriptWithoutValue("issueDownloadNotif"));
        return;
    }
    if (mRetriedMissingArticle) {
        // The list was fetched again and still lacks the article: nothing opens.
        mRetriedMissingArticle = false;
        ZVLog("Article %s is not in its list after the list was fetched again; nothing opens", itemId.c_str());
        giveUpOpening(*this);
        return;
    }
    // The whole list of the article's category is fetched again; the article opens once more
    // when it has arrived.
    redirectionUrlRequest = request;
    // Allows one more try. When the fetch succeeds, removeLoadingViewOnSuccess calls this method
    // again; without the mark an article the server lacks would be fetched over and over.
    mRetriedMissingArticle = true;
    // The fetch names the list by its last path component: the article's own id is cut off.
    const std::string path = text.substr(0, text.find('?'));
    // With 20 articles held, "list/12/345?x=1" becomes "list/12?x=1&cnt=20&fetchAll=true", and
    // without a query "list/12?cnt=20&fetchAll=true". The added "?" or "&" keeps the new
    // parameters apart from the old.
    std::string fetch = path.substr(0, path.rfind('/'));
    const size_t question = text.find('?');
    fetch += question == std::string::npos ? std::string("?") : "?" + text.substr(question + 1) + "&";
    fetch += "cnt=" + std::to_string(list->size()) + "&fetchAll=true";
    // More than decoration: removeLoadingViewOnSuccess returns at once when there is no box, so
    // without it the article would not be opened after the fetch.
    addLoadingViewWithMessage(ZVLocalizedString("Loading"), "");
    fetchArticlesForUrl(platform::UrlRequest::withString(fetch));
}

void ZVViewController::loadArticlePageWithIndexOrSubCats(const platform::UrlRequest& request) {
    const std::string listId = getArticlesIDFromRequest(request).value_or("");
    // With includeSubCats the list spans the whole category tree as the model gathers it;
    // otherwise it is the plain list of that id.
    const platform::Json list = valueForKey(request, "includeSubCats") == "true"
                                    ? ZVDataSourceManager::sharedInstance().getAllArticlesForCategoryID(listId)
                                    : getDataSourceForId(listId);
    std::optional<std::string> itemId;
    if (const auto index = valueForKey(request, "index")) {
        // The index counts from 0, so index=0 is the first article. The sign is tested before the
        // cast to size_t, which would turn -1 into a huge number. Text without digits reads as 0.
        const int64_t i = loadedUrlIntegerOf(*index);
        // An index outside the list names no article: nothing opens.
        if (!list.is_array() || i < 0 || static_cast<size_t>(i) >= list.size()) {
            ZVLog("Article index %lld is outside the list of %s; nothing opens", static_cast<long long>(i), listId.c_str());
            return;
        }
        itemId = platform::textForKey(list[static_cast<size_t>(i)], "item_id");
    } else {
        itemId = getArticleIdForRequest(request);
    }
    openArticleScreen(*this, request, list);
}

// There is no request to read ids from, so the screen is configured here with the first category
// and its first article, instead of by createNewArticleViewControllerForRequest.
void ZVViewController::loadFirstArticlePage() {
    const std::string categoryId = getFirstCategoryID().value_or("");
    const auto itemId = getFirstArticleIdOfCategory(categoryId);
    if (!itemId) {
        ZVLog("Category %s holds no article; nothing opens", categoryId.c_str());
        return;
    }
    auto screen = makeScreenOfKind(ZVScreenKind::Article);
    if (!screen) return;
    screen->setOpenedArticle(itemId, categoryId);
    screen->setDelegate(this);
    // The list comes from the same category as the article id, so the opened article can be found
    // in it.
    openPreparedArticleScreen(*this, screen, getDataSourceForId(categoryId));
}

void ZVViewController::articlePageDidRender(ZVViewController* screen) {
    // Ends the watch that openPreparedArticleScreen or loadBooksPage began; the page has rendered,
    // so the opening is no longer pending.
    endOpeningWatch();
    // The push waits until now so that the reader never sees an unfinished page. With a null
    // screen nothing is pushed, but wheel and touch lock still go.
    if (screen)
        if (auto nav = appNavigationController()) nav->pushViewController(screen->sharedScreen(), true);
    stillLoading = false;
    ZVUtilities::getAppDelegate().removeActivityView(view());
    view().setUserInteractionEnabled(true);
}

// ---- other screens and page calls -----------------------------------------------------------------

void ZVViewController::displaySearchPageWithRequest(const platform::UrlRequest& request) {
    displaySearchPageWithRequest(request, "");
}

void ZVViewController::push(const std::shared_ptr<ZVViewController>& screen) {
    // Replaces the whole stack rather than adding to it, so there is no screen left to go back to.
    if (auto nav = appNavigationController(); nav && screen) nav->setViewControllers({screen}, true);
}

void ZVViewController::setAppVersion() {
    runScriptInCurrentPage(ZVBridgeAnswer::setVersionScript(ZVUtilities::bundleVersionString().value_or("")));
}

void ZVViewController::setDeviceType() { runScriptInCurrentPage(ZVBridgeAnswer::setDeviceTypeScript(UIDevice::platformString())); }

void ZVViewController::addAnimationView(platform::View& target) {
    // This one net id gets no wheel. removeAnimationView does not repeat the test and asks for the
    // wheel's removal in either case.
    if (ZVUtilities::getNetId().value_or("") == "40168") return;
    ZVUtilities::getAppDelegate().setActivityViewForView(target);
}

void ZVViewController::removeAnimationView(platform::View& target) { ZVUtilities::getAppDelegate().removeActivityView(target); }

// ---- the loading box ------------------------------------------------------------------------------

void ZVViewController::addLoadingViewWithMessage(const std::string& message, const std::string& description) {
    // A box still showing is taken away first, since the member can keep track of only one.
    if (loadingView) loadingView->removeFromSuperview();
    const platform::Rect frame = view().frame();
    auto box = std::make_shared<platform::View>(frame);
    box->setBackgroundColor(platform::Color::clearColor());
    box->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    // The dim layer is a sibling of the panel, not its parent. Transparency passes down to
    // subviews, so inside it the panel would be half transparent as well.
    auto dim = std::make_shared<platform::View>(frame);
    dim->setBackgroundColor(platform::Color::blackColor());
    dim->setAlpha(0.5);
    dim->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin |
                             platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    // A tap on the dim area cancels the fetch; the panel lies beside it in the tree, so taps there
    // don't. The weak pointer avoids a cycle, as the screen owns the box and the box this handler.
    dim->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<ZVViewController>(weakSelf.lock())) self->cancelCategoryLoadingOperation();
    }));
    box->addSubview(dim);
    // Centred in the screen's frame: at 768 x 1024 the 240 x 80 panel starts at x = 264, y = 472.
    auto panel = std::make_shared<platform::View>(
        platform::Rect((frame.size.width - 240) / 2, (frame.size.height - 80) / 2, 240, 80));
    panel->setBackgroundColor(platform::Color::whiteColor());
    panel->setCornerRadius(5);
    box->addSubview(panel);
    const platform::Font bold{"", 16, true};
    platform::Label measure;
    measure.setFont(bold);
    measure.setText(message);
    // The title is as wide as its text but no wider than 190, which leaves room for the spinner
    // within the panel's 240.
    const double w = std::min(190.0, measure.sizeThatFits({190, 20}).width);
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    // Moves left as the title grows, so that both stay roughly centred together: a title of 100
    // puts the spinner's centre at x = 60, one of 190 at x = 15.
    spinner->setCenter(platform::Point((220 - w) / 2, 30));
    spinner->startAnimating();
    panel->addSubview(spinner);
    auto title = std::make_shared<platform::Label>(
        platform::Rect(spinner->frame().origin.x + spinner->frame().size.width + 10, 20, w, 20));
    title->setFont(bold);
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setText(message);
    panel->addSubview(title);
    auto detail = std::make_shared<platform::Label>(platform::Rect(10, 42, 220, 40));
    detail->setFont(platform::Font{"", 12, false});
    detail->setTextAlignment(platform::TextAlignment::Center);
    detail->setNumberOfLines(2);
    detail->setText(description);
    panel->addSubview(detail);
    loadingView = box;
    // In the navigation controller's view the box also lies over bars and toolbars there; the
    // screen's own view is the fallback.
    if (auto nav = appNavigationController()) nav->view().addSubview(box);
    else view().addSubview(box);
}

void ZVViewController::removeLoadingViewOnSuccess(bool success) {
    // A missing box means that the fetch was already ended or cancelled. A result that arrives
    // afterwards stops here and opens nothing.
    if (!loadingView) return;
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
    loadingView->removeFromSuperview();
    loadingView.reset();
    if (!success) {
        // The article waits no longer: nothing opens and the page takes touches again.
        redirectionUrlRequest.reset();
        // Cleared on failure, so the next request for the article may fetch again. On success the
        // mark stays, and the second try below can tell that the fetch has been done.
        mRetriedMissingArticle = false;
        giveUpOpening(*this);
        return;
    }
    if (auto request = redirectionUrlRequest) {
        // Emptied before the article is tried again: the copy in hand is enough, and a leftover
        // would be opened by the next loading box that ends well.
        redirectionUrlRequest.reset();
        loadArticlePageForRequestHavingArticleAndArticlesId(*request);
    }
}

void ZVViewController::cancelCategoryLoadingOperation() {
    // The download is stopped first, then the screen is cleaned up just as after a failed fetch.
    zvscreens::cancelJsonDownload();
    removeLoadingViewOnSuccess(false);
}

// ---- category fetch -------------------------------------------------------------------------------

void ZVViewController::fetchCategoryIncrementallyForRequest(const Request& request, const platform::Json& categoryIds) {
    if (!request) return;
    // Kept for later steps: each download is started with it, and categoryDownloadsEnded reads the
    // category from it.
    categoryURL = request;
    // The server's content call takes one category: each id of the list gets its own download
    // (the request's own id when no list is given), and the page hears once all have ended.
    std::vector<std::string> ids;
    if (categoryIds.is_array())
        for (const platform::Json& id : categoryIds) ids.push_back(platform::textOf(id));
    // Covers a missing list and an empty one. At least one download is requested, with an empty id
    // if the request names none.
    if (ids.empty()) ids.push_back(getCategoryIdForRequest(request).value_or(""));
    for (const std::string& id : ids) requestCategoryDataForId(id);
}

void ZVViewController::requestCategoryDataForId(const std::string& categoryId) {
    auto manager = zvscreens::startCategoryDownload(*this, categoryId, categoryURL);
    // A download that could not start is not recorded, so categoryDownloadsEnded does not wait for
    // it.
    if (!manager) return;
    auto managers = catDownloadManagerArray();
    managers.push_back(manager);
    setCatDownloadManagerArray(std::move(managers));
}

void ZVViewController::categoryDataDownloadDidFinish(const std::shared_ptr<ZVCategoryDownloadManager>& manager) {
    auto managers = catDownloadManagerArray();
    // Removes the manager from a copy of the list, which is then set back. An unknown manager
    // changes nothing, but the check for the end still runs.
    managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
    setCatDownloadManagerArray(std::move(managers));
    categoryDownloadsEnded();
}

void ZVViewController::categoryDownloadsEnded() {
    // With three downloads the first two to end stop here, and the third updates the page, so the
    // page is refreshed once.
    if (!catDownloadManagerArray().empty()) return;
    mIsIncrementalFetching = false;
    // Either the page's request or the screen's own flag can ask for preloaded pictures.
    const bool preload = valueForKey(webRequest(), "preloadImages") == "true" || preloadImages;
    if (!preload) {
        updateWebPage(std::nullopt);
        return;
    }
    // Pictures can be loaded ahead only with a connection. Offline the page is updated at once, so
    // that it does not wait for them.
    if (ZVUtilities::getAppDelegate().isInternetAvailable()) {
        updateWebPageOncePicturesArePreloaded(getCategoryIdForRequest(categoryURL).value_or(""));
    } else {
        updateWebPage(std::nullopt);
    }
}

void ZVViewController::categoryDataDidFail(const std::shared_ptr<ZVCategoryDownloadManager>& manager) {
    view().setUserInteractionEnabled(true);
    // A category of a running download that failed ends it like the others, but the page hears
    // of the failure.
    if (manager && manager->failure()) mIssueDownloadFailure = manager->failure();
    // During an incremental fetch a failed category must still count as ended, or the page would
    // wait for it without end. Outside one the manager is only dropped below, and no page update
    // follows.
    if (mIsIncrementalFetching) {
        mIssueDownloadFailed = true;
        categoryDataDownloadDidFinish(manager);
        return;
    }
    auto managers = catDownloadManagerArray();
    managers.erase(std::remove(managers.begin(), managers.end(), manager), managers.end());
    setCatDownloadManagerArray(std::move(managers));
}

// ---- page shown again -----------------------------------------------------------------------------

void ZVViewController::willDismissController() {
    // Only a screen with a pager has something to lock; other screens do nothing here.
    if (mHorizontalBrowserView) mHorizontalBrowserView->scrollingLocked = true;
}

void ZVViewController::didDismissController() {
    if (ZVAppSettingsManager::sharedInstance().shouldEnableBackCallback()) {
        if (auto nav = appNavigationController()) view().setFrame(nav->view().bounds());
        // The neighbours are told as well as the visible page, since the reader can swipe to them
        // without another call. Slots without a page have no web view and are skipped.
        for (ZVNewsArticleView* page : {currentArticleView(), nextArticleView(), previousArticleView()}) {
            if (platform::WebView* web = zvscreens::webViewOfPageView(page))
                ZVBridgeAnswer::send(*web, ZVBridgeAnswer::pageShownAgainScript(std::nullopt));
        }
    }
    // Runs with the callback setting on or off: the device may have been turned while the other
    // screen was up, so the stored orientation and the banner are brought up to date.
    const long long orientation = statusBarOrientation();
    ZVUtilities::setInterfaceOrientaion(static_cast<int>(orientation));
    adjustBannerViewPosition(orientation);
}

void ZVViewController::callJSForWebViewContentAlignMent() {
    // Shown again: the pager re-lays its slots for the screen's frame and, with the back
    // callback on, tells all its pages.
    if (mHorizontalBrowserView) {
        // The slots are laid out again even when the callback is off; only the calls to the pages
        // depend on that setting.
        mHorizontalBrowserView->resetFrame(view().frame());
        if (ZVAppSettingsManager::sharedInstance().shouldEnableBackCallback()) mHorizontalBrowserView->callJSForWebViewContentAlignMent();
    }
    if (!ZVAppSettingsManager::sharedInstance().shouldEnableBackCallback()) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    std::optional<platform::Json> parameters;
    if (auto kept = defaults.objectForKey("callbackParams")) {
        parameters = *kept;
        // Stored parameters are for one showing. Removed once read, they are not given to the page
        // again the next time it appears.
        defaults.removeObjectForKey("callbackParams");
        defaults.synchronize();
    }
    const platform::NavigationController* nav = navigationController();
    // Deep link parameters go only to the root screen, the single one on the stack, and replace
    // those read above. On a deeper stack they stay stored until the root is shown again.
    if (nav && nav->viewControllers().size() == 1) {
        if (auto deepLink = defaults.objectForKey("deeplinkCallbackParams")) {
            parameters = *deepLink;
            defaults.removeObjectForKey("deeplinkCallbackParams");
            defaults.synchronize();
        }
    }
    // Called with or without parameters, so the page learns that it is visible again even when
    // nothing was stored for it.
    if (platform::WebView* page = currentPageWebView()) ZVBridgeAnswer::send(*page, ZVBridgeAnswer::pageShownAgainScript(parameters));
}

void ZVViewController::postPreviousPageRenderedNotification() {
    // Observers run on the main thread, whichever thread the rendering was reported on, and the
    // caller waits until the post has returned.
    platform::runOnMainAndWait(
        [] { platform::NotificationCenter::defaultCenter().postNotificationName(KPreviousPageDidCompleteRendering); });
}

// Lets go of the player only after it has been dismissed; until then this pointer keeps it alive.
void ZVViewController::didDismissYouTubePlayer() { youTubeController.reset(); }
