// The navigation commands of the router: opening, closing and returning to screens for the
// bridge's commands and for the content URLs of pages.

#include "templates/ZVRouterBridgeHandlers.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVAlertTags.h"
#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

#include <memory>

namespace {

using namespace zvrouter;
namespace Cmd = ZVBridgeCommand;
using Handled = ZVBridgeHandled;


// pageURLArticle compares the asking web view's tag with this value: a match loads the article the
// main-page way, and any other tag goes to loadArticlePageFromNonMainWebView.
constexpr int kMainPageWebViewTag = 32;
constexpr double kStackSlideSeconds = 0.2;

// The user-defaults key that keepCallbackParams writes. Each later link with "params" overwrites
// the value under it.
const std::string kCallbackParams = "callbackParams";

// Keeps the "params" of a page URL for the page shown again (nothing when the URL has none).
void keepCallbackParams(const std::optional<platform::Json>& attributes) {
    // Without attributes, or with attributes that are no JSON object, the value stored by an
    // earlier link stays as it was.
    if (!attributes || !attributes->is_object()) return;
    const auto params = attributes->find("params");
    if (params == attributes->end()) return;
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(*params, kCallbackParams);
    defaults.synchronize();
}

// Runs a screen operation on a later turn of the main loop, after the router has answered.
template <typename Operation>
void later(ZVViewController& screen, Operation operation) {
    // The queued operation holds the screen weakly, so waiting for its turn does not keep a closed
    // screen alive. If the screen is gone by then, the operation is dropped without a word.
    std::weak_ptr<platform::ViewController> weak = screen.weak_from_this();
    // The operation is copied into the closure and runs after the handler has returned. What is
    // passed to it must therefore capture by value: a reference to the route context would dangle
    // by then.
    platform::runOnMain([weak, operation] {
        if (auto alive = std::dynamic_pointer_cast<ZVViewController>(weak.lock())) operation(*alive);
    });
}

// The wheel covers the whole view of the screen. In these handlers it is taken down by
// refuseArticleScreen and by the preloading branch of loadSubCategoryWithTemplate; otherwise it is
// still up when the handler returns.
void showActivityWheel(ZVViewController& screen) {
    ZVUtilities::getAppDelegate().setActivityViewForView(screen.view());
}

// A screen the screen factory does not make: the tap is refused in the log and the page takes
// touches again.
void refuseArticleScreen(ZVViewController& screen, const char* why) {
    ZVLog("[BRIDGE] %s: the screen factory makes no article screen; the tap is refused", why);
    // Only a view that already exists can carry a wheel or have its touches switched off, so a
    // screen without one is left alone.
    if (screen.isViewLoaded()) {
        screen.view().setUserInteractionEnabled(true);
        ZVUtilities::getAppDelegate().removeActivityView(screen.view());
    }
}

// ---- target=articles, home ------------------------------------------------------------------------

// Not taken for a link to our own content: the page-URL rows open it.
Handled targetArticles(ZVRouteContext& c) {
    // The answer is false in one case: an address under the content domain that is not an articles
    // list. An offline device or a screen that could not be made still counts as taken.
    return openURLScreen(c.screen, c.request) ? Handled::Taken : Handled::NotTaken;
}

// Pops to the root screen, closes an open section menu and then has the root realign its page.
// Without a navigation controller, or with a root of another class, the command still counts as
// taken, so no later row tries the link.
Handled home(ZVRouteContext& c) {
    auto navigation = ZVUtilities::getAppDelegate().navController();
    if (!navigation) return Handled::Taken;
    navigation->popToRootViewControllerAnimated(true);
    if (zvscreens::isSectionMenuOpen()) zvscreens::closeSectionMenuAnimated(true);
    // The top screen is read after the pop, so it is the root and not the screen that sent the
    // command.
    auto* root = dynamic_cast<ZVViewController*>(navigation->topViewController());
    if (!root) return Handled::Taken;
    // The parameters are stored before the root's script call, so that whatever the page does in
    // answer to it finds this link's values and not those of an earlier one.
    keepCallbackParams(ZVUtilities::getAnyURLAttributes(c.S));
    root->callJSForWebViewContentAlignMent();
    return Handled::Taken;
}

}  // namespace

// Answers whether the link has been dealt with, not whether a screen opened. True also covers the
// offline alert, a refused screen kind and a factory that makes no screen; false asks the caller
// to let another row open the address.
bool zvrouter::openURLScreen(ZVViewController& opener, const platform::UrlRequest& request) {
    // The content server's lists and articles are drawn by our templates: shown as an outside
    // page, the list's own rules would refuse the address the screen already shows, and the screen
    // would stay empty. A list opens as a list link of a page does: with the template its "tmpl"
    // names, else the one its articles name; any other address of ours goes back to the caller.
    const std::string text = request.url.absoluteString();
    const std::string domain = ZVDomainURL.value();
    // The check for an empty domain is needed because every text starts with the empty text:
    // without it an unset domain would make each outside link look like one of ours.
    if (!domain.empty() && text.starts_with(domain)) {
        if (!ZVUtilities::isArticlesBackButtonURL(request)) return false;
        // A list that names its template opens at once, with an empty category id when the address
        // holds none. A list without one is put off to a later turn.
        if (const auto templateName = valueForKey(request, KTemplateNameKey)) {
            const auto category = ZVViewController::getCategoryIdForRequest(platform::UrlRequest{platform::Url(text)});
            opener.loadArticlesPageWithTemplateName(templateName, category.value_or(""), request);
        } else {
            // After the router has answered, as the list rows do.
            platform::runOnMain([screen = opener.sharedScreen(), request] {
                // The request is captured by value, because the reference belongs to a caller that
                // has returned by the time this runs.
                if (screen) screen->loadArticlesPageForRequest(request);
            });
        }
        return true;
    }
    // Addresses of our own have returned above, so the connection is asked for only when an
    // outside page is to be shown.
    if (!ZVUtilities::getAppDelegate().isInternetAvailable()) {
        ZVUtilities::displayInternetAlertMessageWithTag(zvalert::kNoConnectionAlertTag, nullptr, std::string("OK"), std::nullopt);
        return true;
    }
    // Asked before the screen is made. The factory can still answer with nothing, so its result is
    // checked as well, and both cases end as taken.
    if (ZVViewController::refusesRouteToUnbuiltScreen(ZVScreenKind::Url, request)) return true;
    auto screen = makeScreenOfKind(ZVScreenKind::Url);
    if (!screen) return true;
    // The request and the orientation are set before navigateTo, so that the screen has both by
    // the time it is put on show.
    screen->setWebRequest(request);
    screen->currentOrientation = static_cast<int64_t>(platform::Application::shared().statusBarOrientation());
    opener.navigateTo(screen, opener.navigationController());
    return true;
}

namespace {

// ---- stacked screens -------------------------------------------------------------------------------

bool shows(const ZVViewController& screen, const std::string& url) {
    // A screen that holds no request matches no address, so stackedScreens passes over it.
    const auto request = screen.webRequest();
    return request && ZVUtilities::isURL(request->url.absoluteString(), url);
}

// The menu slides away while `target` slides in from the right over 0.2 s.
void slideInOverMenu(ZVViewController& screen, const std::shared_ptr<ZVViewController>& target,
                     platform::NavigationController& navigation) {
    auto appNavigation = ZVUtilities::getAppDelegate().navController();
    // The slide is measured on the app's own navigation view, and on the passed controller's view
    // when the app has none.
    const platform::Rect b = appNavigation ? appNavigation->view().bounds() : navigation.view().bounds();
    std::shared_ptr<platform::View> container = target->containerView ? target->containerView : target->viewShared();
    // The container starts one full width to the right. With bounds of 1024 by 768 at the origin
    // it begins at x = 1024 and the animation brings it to x = 0.
    container->setFrame(platform::Rect(b.size.width, b.origin.y, b.size.width, b.size.height));
    // The pop below is not animated, so the old screen vanishes at once. Its picture, laid behind
    // everything in the target's view, stands in for it until the container has covered it.
    auto snapshot = std::make_shared<platform::ImageView>(screen.imageSnapshot());
    target->view().addSubview(snapshot);
    target->view().sendSubviewToBack(snapshot.get());
    navigation.popToViewController(target.get(), false);
    // Stays true until the completion block runs. A new way out of this function has to clear it
    // too, or the target would count as moving for good.
    target->animationInProgress = true;
    later(*target, [](ZVViewController& shown) { shown.callJSForWebViewContentAlignMent(); });
    // The completion block runs after this function has returned, so it holds its own copies of
    // the pointers; they keep the target, its container and the picture alive until the slide
    // ends.
    platform::View::animate(
        kStackSlideSeconds, [&] { container->setFrame(b); },
        [target, container, snapshot, b](bool) {
            // The flag is cleared and the picture removed before viewWillAppear, so that call
            // finds the screen at rest and at its final frame.
            target->animationInProgress = false;
            snapshot->removeFromSuperview();
            container->setFrame(platform::Rect(0, 0, b.size.width, b.size.height));
            target->viewWillAppear(true);
            zvscreens::closeSectionMenuAnimated(false);
        });
}

// Answers whether the pop happened (an article screen with paged list pages is not popped to).
bool popToScreen(ZVRouteContext& c, const std::shared_ptr<ZVViewController>& target) {
    // Stored before the checks that follow, so the parameters are kept even when this answers
    // false and another row opens the link.
    keepCallbackParams(ZVUtilities::getURLAttributes(c.S));
    // An article screen whose list page is paged keeps its place; the next rows take the link.
    if (target->screenKind() == ZVScreenKind::Article &&
        ZVDataSourceManager::sharedInstance().isPagingEnabledForTemplate(target->currentListPageTemplateName(), 3)) {
        return false;
    }
    auto* navigation = c.screen.navigationController();
    if (!navigation) return false;
    const int style = zvscreens::sectionAttribute("style");
    // Styles 1 and 2 are the ones for which the sections command opens the menu. With that menu
    // open, the target slides in over it and no ordinary pop is made.
    if ((style == 1 || style == 2) && zvscreens::isSectionMenuOpen()) {
        slideInOverMenu(c.screen, target, *navigation);
        return true;
    }
    const auto& stack = navigation->viewControllers();
    // A target directly beneath the top screen is reached by the screen's own way back. In a stack
    // of root, list and article, index 3 - 2 = 1 is the list, so a link to the list goes back,
    // while a link to the root is popped to below.
    if (stack.size() >= 2 && stack[stack.size() - 2] == target) {
        // Set before navigateBack, which is the call that makes the pop.
        ZVUtilities::getAppDelegate().setPopControllerAnimation(true);
        keepCallbackParams(ZVUtilities::getURLAttributes(c.S));
        c.screen.navigateBack();
        return true;
    }
    // Queued before the pop but run on a later turn, so the script reaches the target after the
    // pop has been started.
    later(*target, [](ZVViewController& shown) { shown.callJSForWebViewContentAlignMent(); });
    navigation->popToViewController(target.get(), true);
    return true;
}

// Returns to a screen that already shows the linked page, so that no second copy is opened. The
// stack is searched from the bottom, so of two screens showing the same page the lower one wins. A
// link to the asking screen's own page only closes the section menu; with the menu closed it is
// left to the later rows.
Handled stackedScreens(ZVRouteContext& c) {
    auto* navigation = c.screen.navigationController();
    if (!navigation) return Handled::NotTaken;
    const bool ownPage = shows(c.screen, c.S);
    if (!ownPage) {
        // This is a copy of the stack, so the pop made inside the loop does not change the list
        // being walked.
        const auto stack = navigation->viewControllers();
        for (const auto& entry : stack) {
            auto target = std::dynamic_pointer_cast<ZVViewController>(entry);
            // Entries of other classes are passed over: they hold no web request to compare.
            if (!target || target.get() == &c.screen || !shows(*target, c.S)) continue;
            return popToScreen(c, target) ? Handled::Taken : Handled::NotTaken;
        }
        return Handled::NotTaken;
    }
    if (!zvscreens::isSectionMenuOpen()) return Handled::NotTaken;
    ZVDataSourceManager::sharedInstance().resetClickCount();
    zvscreens::closeSectionMenuAnimated(true);
    return Handled::Taken;
}

// ---- page URLs -------------------------------------------------------------------------------------

void stopLazyLoadingForPagedArticles(ZVViewController& screen) {
    // The flag is cleared for animation type 3 alone; under any other type it keeps its value.
    if (ZVAppSettingsManager::sharedInstance().getArticlesAnimationType() == 3) screen.mIsLazyLoadingTheNextPage = false;
}

// An article link from a list or another page opens an article screen, by a way that depends on
// the asking web view. From within an article the interstitial is asked first, and the screen then
// follows the link with its article and articles ids.
Handled pageURLArticle(ZVRouteContext& c) {
    // Copied out of the context because the operations below run after the context is gone.
    const platform::UrlRequest request = c.request;
    if (c.screen.screenKind() != ZVScreenKind::Article) {
        stopLazyLoadingForPagedArticles(c.screen);
        if (c.webView.tag() == kMainPageWebViewTag) {
            later(c.screen, [request](ZVViewController& s) { s.loadArticlePageForRequest(request); });
        } else {
            later(c.screen, [request](ZVViewController& s) { s.loadArticlePageFromNonMainWebView(request); });
        }
        return Handled::Taken;
    }
    if (ZVBridgeRouteTable::interstitialTakesRequest(c)) return Handled::Taken;
    later(c.screen, [request](ZVViewController& s) { s.loadArticlePageForRequestHavingArticleAndArticlesId(request); });
    return Handled::Taken;
}

// The category path of a sub-category with its own template.
void loadSubCategoryWithTemplate(ZVRouteContext& c, const std::optional<std::string>& templateName) {
    ZVViewController& screen = c.screen;
    const auto category = c.Q(KCatIdKey);
    const auto preload = c.Q("preloadImages");
    // Only the exact text "true" turns preloading on; a missing parameter or any other text leaves
    // it off.
    const bool preloadImages = preload == "true";
    // Set before the category is looked up, and cleared below when the lookup finds nothing to
    // download.
    screen.mIsIncrementalFetching = true;
    showActivityWheel(screen);
    // Touches go off before the load begins, so that a second tap on the page cannot start another
    // one meanwhile.
    screen.view().setUserInteractionEnabled(false);
    if (preloadImages) {
        ZVUtilities::getAppDelegate().removeActivityView(screen.view());
        // Reset before the pictures are asked for, so that the finished mark of an earlier run is
        // not taken for this one.
        ZVDataSource::sharedInstance().setPreloadFinished(false);
    }
    const std::string id = category.value_or("");
    const auto json = ZVDataSourceManager::sharedInstance().getCategoryJsonWithID(id);
    // The category list holds null under an id whose content has not come yet. With id 12, {"12":
    // null} means it is still to be downloaded, while a filled entry or no "12" at all means it is
    // not. The entry is read only after contains has found it.
    const bool notDownloaded = json && json->is_object() && json->contains(id) && (*json)[id].is_null();
    if (notDownloaded) {
        screen.updateWebPage(std::nullopt);
    } else {
        ZVLog("WARNING------> Category for category Id %s will not download reasons for this is  \n 1)This category "
              "already downloaded, This is K. \n 2)We are not getting null in json skeleton. If this is the case "
              "please check json",
              ZVViewController::getCategoryIdForRequest(c.request).value_or("").c_str());
        screen.mIsIncrementalFetching = false;
        // Waiting for pictures makes sense only with a connection; offline the page is updated at
        // once with what is there.
        if (preloadImages && ZVUtilities::getAppDelegate().isInternetAvailable()) {
            screen.updateWebPageOncePicturesArePreloaded(id);
        } else {
            screen.updateWebPage(std::nullopt);
        }
    }
    // Runs on every path, after the asking page has been updated. An absent category id is passed
    // on as an empty text.
    screen.loadSubCategoryPageWithTemplateName(templateName, category.value_or(""), c.request);
}

// The address decides what opens: with "/articles/" in it the link goes to a list of articles,
// without it to the sub-category's own page, each with the template named in the query.
Handled pageURLSubCategoryWithTemplate(ZVRouteContext& c) {
    showActivityWheel(c.screen);
    const auto templateName = c.Q(KTemplateNameKey);
    if (c.sContains("/articles/")) {
        c.screen.loadArticlesPageWithTemplateName(templateName, c.Q(KCatIdKey).value_or(""), c.request);
        return Handled::Taken;
    }
    loadSubCategoryWithTemplate(c, templateName);
    return Handled::Taken;
}

// Three kinds of page share this row. "/articles/" is tested before "/books/", so an address
// holding both opens as a list of articles, and one holding neither opens as a category page.
Handled pageURLCategoryWithTemplate(ZVRouteContext& c) {
    if (ZVBridgeRouteTable::interstitialTakesRequest(c)) return Handled::Taken;
    const auto templateName = c.Q(KTemplateNameKey);
    const auto category = c.screen.getCategoryIdFromTheQueryStringURLRequest(c.request);
    if (c.sContains("/articles/")) {
        // The list's category id is read from the address text in c.S, while the request handed on
        // for loading stays the original one.
        const platform::UrlRequest again{platform::Url(c.S)};
        c.screen.loadArticlesPageWithTemplateName(templateName, ZVViewController::getCategoryIdForRequest(again).value_or(""),
                                                  c.request);
    } else if (c.sContains("/books/")) {
        c.screen.loadBooksPage(c.request);
    } else {
        c.screen.loadCategoryPageWithTemplateName(templateName, category, c.request);
    }
    return Handled::Taken;
}

Handled pageURLSubCategory(ZVRouteContext& c) {
    showActivityWheel(c.screen);
    if (ZVBridgeRouteTable::interstitialTakesRequest(c)) return Handled::Taken;
    const auto category = c.Q(KCatIdKey);
    if (c.sContains("/articles/")) {
        // No template is named here, which leaves the choice of one to the list loader.
        c.screen.loadArticlesPageWithTemplateName(std::nullopt, category.value_or(""), c.request);
    } else {
        c.screen.loadSubCategoryPageWithID(category.value_or(""), c.request);
    }
    return Handled::Taken;
}

// Puts an article screen on the stack and then opens the photo gallery for the picture, so that
// the article lies beneath the gallery. The interstitial may take the link before any of this.
Handled pageURLArticleImage(ZVRouteContext& c) {
    if (ZVBridgeRouteTable::interstitialTakesRequest(c)) return Handled::Taken;
    auto article = makeScreenOfKind(ZVScreenKind::Article);
    if (!article) {
        refuseArticleScreen(c.screen, "ZVArticleViewController (image of an article)");
        return Handled::Taken;
    }
    const std::string link = ZVViewController::getVideoLinkStringFromRequest(c.request).value_or("");
    // Everything the article needs is set before the push, including the asking screen's list of
    // articles.
    article->setItemId(ZVViewController::getVideoAttributeForRequest(c.request));
    article->setParameterForWebRequest(c.request);
    article->setVideoLinkURL(link);
    article->setIsVideoLinkPresent(true);
    article->setArticlesDataSource(c.screen.articlesDataSource());
    if (auto* navigation = c.screen.navigationController()) navigation->pushViewController(article, false);
    const platform::UrlRequest galleryRequest{platform::Url(link)};
    // The gallery command reads its address from the context's request, so it gets a context of
    // its own: same screen and web view, but with the link taken out of this address as its
    // request.
    ZVRouteContext gallery(c.screen, c.webView, galleryRequest, c.navigationType);
    // A missing gallery command is only logged. The article screen has been pushed by then, so the
    // link still counts as taken.
    if (!ZVBridgeRouteTable::perform(Cmd::loadPhotoGallery, gallery)) ZVLog("[ROUTER] no photo gallery command is installed");
    return Handled::Taken;
}

// Pushes the video's article first and then plays the video over it: a "youtube" address in the
// in-app browser, any other in the movie player.
Handled pageURLArticleVideo(ZVRouteContext& c) {
    if (ZVBridgeRouteTable::interstitialTakesRequest(c)) return Handled::Taken;
    auto article = makeScreenOfKind(ZVScreenKind::Article);
    if (!article) {
        refuseArticleScreen(c.screen, "ZVArticleViewController (video of an article)");
        return Handled::Taken;
    }
    const auto itemId = ZVViewController::getVideoAttributeForRequest(c.request);
    article->setParameterForWebRequest(c.request);
    article->setItemId(itemId);
    // Only a list screen hands its articles id on; coming from another kind of screen, the article
    // keeps its own.
    if (c.screen.screenKind() == ZVScreenKind::Articles) article->setArticlesID(c.screen.articlesID());
    if (itemId) {
        if (auto item = ZVDataSourceManager::sharedInstance().getArticleItem(*itemId)) {
            // The article gets a list of one, holding just this item. When the item is not known,
            // no list is set.
            article->setArticlesDataSource(platform::Json::array({*item}));
        }
    }
    // The result is dropped: the call is there to have the view built now, with the values set
    // above, before the screen is pushed.
    article->view();
    if (auto* navigation = c.screen.navigationController()) navigation->pushViewController(article, false);
    if (c.sContains("youtube")) {
        performOrPending(Cmd::loadInAppBrowserWithRequest, c, c.request, kLinksIssue);
    } else {
        c.screen.loadVideoInMoviePlayer(c.request);
    }
    return Handled::Taken;
}

// ---- sections, favourites, the list's back -----------------------------------------------------------

Handled sections(ZVRouteContext& c) {
    // Styles 1 and 2 show the sections in a menu, which is brought up to date from the link before
    // it opens. Any other style shows them as a page.
    const int style = zvscreens::sectionAttribute("style");
    if (style == 1 || style == 2) {
        zvscreens::updateSectionMenuForSectionsURL(c.S);
        zvscreens::openSectionMenuAnimated(true);
        return Handled::Taken;
    }
    c.screen.displaySectionsPageWithRequest(c.request);
    return Handled::Taken;
}

Handled favoritesPage(ZVRouteContext& c) {
    if (ZVBridgeRouteTable::interstitialTakesRequest(c)) return Handled::Taken;
    // The page that asked is kept as the calling web view (a web view is no JSON value).
    c.screen.backUpRequestInfo = platform::Json{{kBackUpRequest, c.request.url.absoluteString()}};
    c.screen.setCallingWebView(&c.webView);
    // Cached favourites are enough to open the page offline. The download error is shown only when
    // there is neither a connection nor cached data.
    if (ZVUtilities::isInternetAvailable() || ZVCache::sharedCache().hasDataForPath(kFavoritePath, 0)) {
        c.screen.loadFavoritesPage(c.request);
    } else {
        c.screen.showFavoritesDownloadError();
    }
    return Handled::Taken;
}

Handled articlesBack(ZVRouteContext& c) {
    // Waits for the main thread, so the screen has gone back before the router gets its answer.
    // The wait is also what allows the context to be captured by reference here, unlike in
    // later().
    platform::runOnMainAndWait([&] { c.screen.back(); });
    return Handled::Taken;
}

}  // namespace

void installRouterNavigationBridgeHandlers() {
    // A handler is reached only through this table: a function written above but not listed here
    // is not run for its command.
    const std::pair<ZVBridgeHandlerName, ZVBridgeHandled (*)(ZVRouteContext&)> handlers[] = {
        {Cmd::targetArticles, targetArticles},
        {Cmd::home, home},
        {Cmd::stackedScreens, stackedScreens},
        {Cmd::pageURLArticle, pageURLArticle},
        {Cmd::pageURLSubCategoryWithTemplate, pageURLSubCategoryWithTemplate},
        {Cmd::pageURLCategoryWithTemplate, pageURLCategoryWithTemplate},
        {Cmd::pageURLSubCategory, pageURLSubCategory},
        {Cmd::pageURLArticleImage, pageURLArticleImage},
        {Cmd::pageURLArticleVideo, pageURLArticleVideo},
        {Cmd::sections, sections},
        {Cmd::favoritesPage, favoritesPage},
        {Cmd::articlesBack, articlesBack},
    };
    for (const auto& [name, handler] : handlers) ZVBridgeRouteTable::installHandler(name, handler);
    // A page URL of an article on the content server: the article screen opens it.
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isArticleURL,
                                       [](const ZVRouteContext& c) { return c.screen.isArticleURL(c.request); });
    // A video or a picture of an article ("imageURL=NO" / "imageURL=YES" in the link).
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isVideoURLForRequest,
                                       [](const ZVRouteContext& c) { return ZVViewController::isVideoURLForRequest(c.request); });
    // Each test only hands the request to the screen class's own check, so the rules for telling
    // addresses apart are changed there and not here.
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isImageORPhotoURL,
                                       [](const ZVRouteContext& c) { return ZVViewController::isImageORPhotoURL(c.request); });
    // A sub-category's page URL ("category" in its query, with "tmpl" for its own template).
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isSubCategoryAndCustomTemplateURLRequest, [](const ZVRouteContext& c) {
        return ZVViewController::isSubCategoryAndCustomTemplateURLRequest(c.request);
    });
    ZVBridgeRouteTable::installUrlTest(ZVBridgeUrlTest::isSubCategoryURLRequest, [](const ZVRouteContext& c) {
        return ZVViewController::isSubCategoryURLRequest(c.request);
    });
}
