#pragma once
// The side section menu: the sections template (type 6) filled with the category JSON, shown in a
// web view beside the content inside the root container. There is one per run, made by the
// application delegate when the home page is pushed; the shell opens and closes it
// (Zelvo_IPadAppDelegate+SectionMenu.cpp).
//
// Besides showing its page it
// - answers its page's own commands (tags, stored values, close, home, mail, finished) and hands
//   every other command to the screen on top, as if that screen's page had sent it;
// - follows the top screen: a top screen of another category rebuilds the page for it;
// - prepares the neighbouring sections for swipes: the page's context names an ordered list of
//   page URLs ("swipe_nav"); the screens before and after the top screen's URL in that list are
//   kept ready for the paged screens.
//
// Main thread only.

#include "platform/ui/MailComposer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/NotificationCenter.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVViewController;

class ZVSectionViewController : public platform::ViewController,
                                public platform::WebViewDelegate,
                                public platform::MailComposerDelegate {
public:
    ~ZVSectionViewController() override;
    std::string className() const override { return "ZVSectionViewController"; }
    void loadView() override;

    // ---- state --------------------------------------------------------------------------------
    // The page URL the menu page was last built for (the home page or a sections URL).
    std::string sectionURL;
    // The category of the last sections URL the menu was built for; "" until then.
    std::string loadedCatID;
    // The category the menu page shows; nullopt for the whole list.
    std::optional<std::string> categoryID;
    std::shared_ptr<platform::WebView> webView;
    // From the start of a build that loads a page until that page reports it has rendered.
    bool isSectionLoading = false;
    // Open the menu once the page has rendered (nothing sets it in this build but the page hooks).
    bool openWhenDoneLoading = false;
    bool shouldNavigateBack = false;
    bool shouldNavigateForward = false;

    bool isOpen() const { return mIsOpen; }
    void setIsOpen(bool open) { mIsOpen = open; }
    // When the menu was last opened (the analytics time format); empty until `setSectionTime`.
    const std::string& startSectionTime() const { return mStartSectionTime; }
    void setSectionTime();

    // The swipe-navigation page URLs, in order; empty when the page declares none.
    const std::vector<std::string>& pages() const;
    bool hasPages() const { return mPages.has_value(); }
    void setPages(std::vector<std::string> pages) { mPages = std::move(pages); }
    void setPages(std::nullopt_t) { mPages.reset(); }

    std::shared_ptr<platform::ViewController> currentViewController() const { return mCurrentViewController; }
    void setCurrentViewController(std::shared_ptr<platform::ViewController> controller);
    std::shared_ptr<platform::ViewController> prevViewController() const { return mPrevViewController; }
    void setPrevViewController(std::shared_ptr<platform::ViewController> controller);
    std::shared_ptr<platform::ViewController> nextViewController() const { return mNextViewController; }
    void setNextViewController(std::shared_ptr<platform::ViewController> controller);

    // ---- building and following -----------------------------------------------------------------
    // Builds the menu page for a page URL and loads it.
    void loadSectionMenuForURL(const std::string& url);
    // Rebuilds the page when the top screen shows another category; prepares the neighbours.
    void updateSectionMenu();
    // A sections link followed while the menu is in use (menu styles 1 and 2).
    void updateSectionMenuforSectionsURL(const std::string& url);
    // The screens of the previous and next swipe pages of the top screen.
    void prepareViewControllers();
    // Whether `url` is one of the swipe pages (ZVUtilities::isURL).
    bool isURLPresentInSwapNavURLList(const std::string& url) const;
    std::optional<std::string> getNextURL(const std::string& url) const;
    std::optional<std::string> getPrevURL(const std::string& url) const;
    // The screen of the navigation stack whose request URL is `url` (the lowest one), or nil.
    std::shared_ptr<ZVViewController> dequeueViewControllerForURL(const std::string& url) const;
    // The `category` of the URL's parameters when `categoryId` is the network id, else `categoryId`.
    std::string getNextAndPrevCatID(const std::string& categoryId, const std::string& url) const;
    // The menu's frame from the section layout.
    void setSectionFrame();

    // ---- the router ------------------------------------------------------------------------------
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType type) override;
    // A command of the menu's page that could not be read: the menu's page hears its failure.
    void didRefuseUnreadableCommand(platform::WebView& webView, const std::string& text) override;
    // False, after closing the open menu, when the top screen already shows the URL.
    bool shouldLoadNewRequest(const platform::UrlRequest& request);
    // "http://appsurl/fav/tags": the tag names of an item, or every tag with its items.
    void listofTagsForRequest(const platform::UrlRequest& request, platform::WebView& webView);

    void mailComposeControllerDidFinish(platform::MailComposer& composer, platform::MailComposeResult result,
                                        const std::optional<platform::Error>& error) override;
    std::shared_ptr<platform::MailComposer> mailComposer;

    // ---- rotation and page timers ------------------------------------------------------------------
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;
    bool needToCreateLoadTimerForWebView(platform::WebView& webView) const;
    void loadTimeExpiredForPage();

private:
    void pageDidFinish(platform::WebView& webView);
    void handToTopScreen(const platform::UrlRequest& request, platform::NavigationType type);
    void goHome(const platform::UrlRequest& request);
    void observeAllTemplatesDownloaded();

    bool mIsOpen = false;
    std::string mStartSectionTime;
    std::optional<std::vector<std::string>> mPages;
    std::shared_ptr<platform::ViewController> mCurrentViewController;
    std::shared_ptr<platform::ViewController> mPrevViewController;
    std::shared_ptr<platform::ViewController> mNextViewController;
    platform::ObserverToken mTemplatesObserver{};
};
