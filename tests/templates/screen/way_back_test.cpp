// There is always a way back: every kind of screen that the screen factory and the openers of
// the reader put over the window can be left by a control the reader sees and by the keys (Escape;
// Alt+Left and BackSpace where it was pushed), whether or not its page could answer. Each screen
// is opened the way the reader opens it, over a page pushed on the app's stack, whose bar is
// hidden as the app's is. A control given to a screen covers nothing of the screen's own.

#include "templates/screen/screen_fixture.h"
#include "support/WebViewForTests.h"

#include "appshell/ZVKeyCommands.h"
#include "appshell/ZVMainWindow.h"
#include "accounts/ZVAppListScreen.h"
#include "documents/ZLDocumentManager.h"
#include "engagement/InAppBrowserController.h"
#include "core/CustomizationFactoryInterface.h"
#include "core/DefaultCustomizationFactory.h"
#include "media/ALThumbsViewController.h"
#include "media/KMThumbsViewController.h"
#include "pdfreader/ReaderViewController.h"
#include "pdfreader/ThumbsViewController.h"
#include "media/DefaultPhotoViewerCustomizationController.h"
#include "media/ZVVideoPlayer.h"
#include "media/YouTubeTestController.h"
#include "platform/FileUtil.h"
#include "platform/MoviePlayer.h"
#include "platform/Log.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/WayBack.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "screens/ZLURLViewController.h"
#include "screens/ZVPDFViewController.h"
#include "screens/ZVScreenFactory.h"
#include "support/PDFFixtures.h"
#include "templates/ZVRouterBridgeHandlers.h"
#include "templates/ZVScreenKind.h"

#include <algorithm>
#include <functional>

namespace {

using platform::KeyCommand;
using platform::ViewController;

class WayBackTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        installKeyCommands();
        nav->setNavigationBarHidden(true);
        window = std::make_shared<ZVMainWindow>(platform::Rect(0, 0, 768, 1024));
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        app().setWindow(window);
        loop->drain();
    }
    void TearDown() override {
        platform::MoviePlayer::setFactory(nullptr);
        app().setWindow(nullptr);
        ScreenTest::TearDown();
    }

public:
    using ScreenTest::loop;
    using ScreenTest::nav;
    using ScreenTest::root;

    static inline const std::string kPageWithBackLink = "<html><body><a href=\"http://appsurl/back\">Back</a></body></html>";

    // The page the screens open over, pushed like an article list.
    std::shared_ptr<TestScreen> pushPage() {
        auto page = std::make_shared<TestScreen>("ArticleList", "http://127.0.0.1:8089/6.0/articles/40374/101");
        // Its page fills it, as a template screen's does.
        page->page->setFrame(page->view().bounds());
        page->view().addSubview(page->page);
        page->page->loadHTMLString(kPageWithBackLink, platform::Url("http://127.0.0.1:8089/6.0/articles/40374/101"));
        nav->pushViewController(page, false);
        loop->drain();
        return page;
    }
    std::string storedDocument(const std::string& name, const std::string& bytes) {
        const std::string path = storedDocumentPath(name);
        EXPECT_TRUE(platform::writeFileAtomically(path, bytes));
        return path;
    }
    // A template screen of `kind` for `url`, pushed by `page` once it is ready, as its opener
    // pushes it once its page has rendered.
    std::shared_ptr<ViewController> pushTemplateScreen(const std::shared_ptr<TestScreen>& page, ZVScreenKind kind,
                                                       const std::string& url) {
        auto screen = makeScreenOfKind(kind);
        if (!screen) return nullptr;
        screen->setWebRequest(platform::UrlRequest::withString(url));
        screen->setDelegate(page.get());
        screen->view();
        // Its page has rendered, with the back link its template draws.
        platform::WebView* shown = screen->currentPageWebView();
        if (!shown) shown = screen->webView.get();
        if (shown && !zvtest::showsOwnPage(*shown))
            shown->loadHTMLString(kPageWithBackLink, platform::Url(url));
        page->navigateTo(screen, nav.get());
        return screen;
    }
    // The PDF reader on a stored report of three pages, pushed as the documents open it.
    std::shared_ptr<ReaderViewController> pushPDFReader() {
        installReaderScreens();
        const std::string path = storedDocumentPath("report.pdf");
        EXPECT_TRUE(zvtest::writeFixturePDF(path, std::vector<zvtest::FixturePage>(3)));
        ZVScreenFactory::ReaderRequest request;
        request.filePath = path;
        platform::Error error;
        auto reader = std::dynamic_pointer_cast<ReaderViewController>(ZVScreenFactory::readerScreen(request, &error));
        if (reader) nav->pushViewController(reader, true);
        return reader;
    }
    std::string storedDocumentPath(const std::string& name) {
        const std::string folder = ZLDocumentManager::documentFolderPath();
        platform::createDirectories(folder);
        return folder + "/0123456789abcdef_@$#_" + name;
    }
    // Whether `screen` is presented, or on the app's stack or the stack of a presented sheet.
    bool isShown(const std::shared_ptr<ViewController>& screen) const {
        if (screen->presentingViewController()) return true;
        platform::NavigationController* holder = screen->navigationController();
        if (!holder || (holder != nav.get() && !holder->presentingViewController())) return false;
        const auto& stack = holder->viewControllers();
        return std::find(stack.begin(), stack.end(), screen) != stack.end();
    }

    // The given control of `screen`, when it has one, covers none of the views the screen shows
    // (the screen's own view and all it holds) nor the bars laid over its stack.
    void expectGivenCoversNothing(ViewController& screen, const platform::WayBackControl& control) {
        const int tag = control.view->tag();
        if (tag != platform::kGivenBackButtonTag && tag != platform::kGivenCloseButtonTag) return;
        const platform::Rect given = control.view->convertRectToView(control.view->bounds(), window.get());
        std::vector<platform::View*> own;
        std::function<void(platform::View&)> collect = [&](platform::View& v) {
            if (v.isHidden() || v.alpha() <= 0.01) return;
            own.push_back(&v);
            for (const auto& sub : v.subviews()) collect(*sub);
        };
        collect(screen.view());
        // What lies beside the screens in the stack's view (the given control's strip aside): its
        // bars, the app's toolbar pages.
        if (auto* stack = screen.navigationController())
            for (const auto& sub : stack->view().subviews())
                if (sub.get() != control.view->superview() && sub.get() != &stack->contentView()) collect(*sub);
        for (platform::View* v : own) {
            const platform::Rect frame = v->convertRectToView(v->bounds(), window.get());
            if (frame.isEmpty()) continue;
            EXPECT_FALSE(given.intersects(frame)) << "the given control covers a " << typeid(*v).name() << " at (" << frame.minX()
                                                  << ", " << frame.minY() << ", " << frame.width() << " × " << frame.height() << ")";
        }
    }

    // A name for the window: the screen's title, its bar's, or a page it shows (a web view: the
    // window takes the page's title).
    static bool namesItself(ViewController& screen) {
        ViewController* shown = &screen;
        if (auto* stack = dynamic_cast<platform::NavigationController*>(&screen))
            if (stack->topViewController()) shown = stack->topViewController();
        if (!shown->title().empty() || !shown->navigationItem().title.empty()) return true;
        std::vector<platform::View*> views{&shown->view()};
        for (size_t i = 0; i < views.size(); ++i) {
            if (views[i]->isHidden()) continue;
            if (dynamic_cast<platform::WebView*>(views[i])) return true;
            for (const auto& sub : views[i]->subviews()) views.push_back(sub.get());
        }
        return false;
    }

    // The screens whose name is checked here: not the plain screens of no kind, nor those named by
    // what they load after this check (an article's and a book's pages come with the pager's
    // layout, a gallery's position and a grid's name with their photos).
    static bool namedHere(const std::string& kind) {
        for (const char* later : {"no way back of its own", "article (a template page)", "book (a template page)",
                                  "photo gallery", "photo grid"})
            if (kind.find(later) != std::string::npos) return false;
        return true;
    }

    // Only the root left, with nothing presented.
    void clearScreens() {
        if (nav->presentedViewController()) nav->dismissViewController(false);
        nav->popToRootViewControllerAnimated(false);
        loop->drain();
    }
    // The screen on top once `screen` has left: the one below it on its stack, or the top screen
    // of what presented it.
    static ViewController* screenCoveredBy(ViewController& screen) {
        if (platform::coveringOf(screen) == platform::Covering::Pushed) {
            const auto& stack = screen.navigationController()->viewControllers();
            return stack.size() > 1 ? stack[stack.size() - 2].get() : nullptr;
        }
        ViewController* under = screen.presentingViewController();
        while (auto* stack = dynamic_cast<platform::NavigationController*>(under)) {
            if (!stack->topViewController()) break;
            under = stack->topViewController();
        }
        return under;
    }

    std::shared_ptr<ZVMainWindow> window;
    platform::LogCapture log{false};
};

// What the reader does to leave.
enum class Leave { Control, Escape, AltLeft };

struct Kind {
    const char* name;
    bool pushed;  // else presented
    // Opens the screen over `page` the way the reader does; answers the screen that covers the
    // window (for a sheet in a stack of its own, that stack).
    std::function<std::shared_ptr<ViewController>(WayBackTest&, const std::shared_ptr<TestScreen>& page)> open;
};

// A sheet the page presents by `show`.
Kind pageSheet(const char* name, std::function<void(TestScreen&)> show) {
    return {name, false, [show](WayBackTest&, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
                show(*page);
                return page->navigationController()->presentedViewControllerShared();
            }};
}

// Every kind of screen the reader puts over the window, each opened as the reader opens it.
const std::vector<Kind>& everyKindOfScreen() {
    static const std::vector<Kind> kinds = {
        {"article list (a template page)", true,
         [](WayBackTest&, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> { return page; }},
        {"previewer (a text file)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             auto manager = std::make_shared<ZLDocumentManager>();
             manager->docInfo = std::make_shared<ZLDocument>();
             manager->openDocInPreviewer(t.storedDocument("notes.txt", "Tide notes\n"));
             return t.nav->topViewControllerShared();
         }},
        {"in-app browser", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             page->loadInAppBrowserWithRequest(platform::UrlRequest::withString("https://example.org/outside"));
             auto top = t.nav->topViewControllerShared();
             return std::dynamic_pointer_cast<InAppBrowserController>(top) ? top : nullptr;
         }},
        {"sponsor screen", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             page->loadSponserImagePageForRequest(platform::UrlRequest::withString(
                 "http://127.0.0.1:8089/6.0/apps/40374/images/sponsor_large.png?link=https://sponsor.example.org/"));
             auto top = t.nav->topViewControllerShared();
             return top.get() != page.get() ? top : nullptr;
         }},
        {"PDF of a page (Share, then PDF)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             const std::string path = t.storedDocument("page.pdf", "%PDF-1.4\n%%EOF\n");
             page->pdfViewController = ZVScreenFactory::pdfScreen(
                 "ZVPDFViewController", path, std::weak_ptr<ZVPDFViewControllerDelegate>(page->sharedScreen()));
             t.nav->pushViewController(page->pdfViewController, true);
             return page->pdfViewController;
         }},
        {"photo gallery", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             platform::Json entry = {{"HttpUrl", "http://127.0.0.1:8089/6.0/apps/40374/images/a5002.jpg"}};
             auto gallery = ZVScreenFactory::galleryScreen(platform::Json::array({entry}));
             t.nav->pushViewController(gallery, true);
             return gallery;
         }},
        {"article (a template page)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             return t.pushTemplateScreen(page, ZVScreenKind::Article, "http://127.0.0.1:8089/6.0/article/40374/104/5001");
         }},
        {"search results (a template page)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             return t.pushTemplateScreen(page, ZVScreenKind::Search, "http://127.0.0.1:8089/6.0/search/40374/storm");
         }},
        {"favourites (a template page)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             return t.pushTemplateScreen(page, ZVScreenKind::Favorites, "http://127.0.0.1:8089/6.0/favorites/40374");
         }},
        {"book (a template page)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             return t.pushTemplateScreen(page, ZVScreenKind::Book, "http://127.0.0.1:8089/6.0/books/40374/owner/Tides?tmpl=book.html");
         }},
        {"community page (a template page)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             return t.pushTemplateScreen(page, ZVScreenKind::Social, "http://127.0.0.1:8089/6.0/community/40374");
         }},
        {"PDF reader (a stored report)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> { return t.pushPDFReader(); }},
        {"PDF thumbnails (over the PDF reader)", false,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             auto reader = t.pushPDFReader();
             if (!reader) return nullptr;
             t.loop->drain();
             reader->tappedInToolbarThumbsButton(*reader->mainToolbar(), reader->mainToolbar()->thumbsButton());
             auto thumbs = t.nav->presentedViewControllerShared();
             return std::dynamic_pointer_cast<ThumbsViewController>(thumbs) ? thumbs : nullptr;
         }},
        {"photo grid (the gallery's See All)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             platform::Json entries = platform::Json::array();
             for (const char* name : {"a5002.jpg", "a5003.jpg"})
                 entries.push_back({{"HttpUrl", std::string("http://127.0.0.1:8089/6.0/apps/40374/images/") + name}});
             auto gallery = ZVScreenFactory::galleryScreen(entries);
             t.nav->pushViewController(gallery, false);
             t.loop->drain();
             gallery->showThumbnails();
             t.loop->drain();
             auto top = t.nav->topViewControllerShared();
             return std::dynamic_pointer_cast<KMThumbsViewController>(top) ? top : nullptr;
         }},
        {"barcode scanner", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             auto scanner = makeScreenOfKind(ZVScreenKind::Barcode);
             if (scanner) t.nav->pushViewController(scanner, false);
             return scanner;
         }},
        {"URL screen with an outside page (a \"target=articles\" link)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             zvrouter::openURLScreen(*page, platform::UrlRequest::withString("http://127.0.0.1:9/harbour/?target=articles"));
             t.loop->drain();
             auto top = t.nav->topViewControllerShared();
             return std::dynamic_pointer_cast<ZLURLViewController>(top) ? top : nullptr;
         }},
        {"app list (viewer)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             auto list = ZVAppListScreenForApps({});
             if (list) t.nav->pushViewController(list, true);
             return list;
         }},
        {"forgotten password (viewer)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             auto forgot = ZVScreenFactory::viewerScreenOfKind(ZVViewerScreenKind::ForgotPassword,
                                                               "ZVForgotPassword_Controller_Native_iPad");
             if (forgot) t.nav->pushViewController(forgot, true);
             return forgot;
         }},
        {"a screen that brings no way back of its own, pushed", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             auto plain = std::make_shared<ViewController>();
             t.nav->pushViewController(plain, true);
             return plain;
         }},
        pageSheet("posting sheet", [](TestScreen& page) { page.showPostingUI(); }),
        {"about sheet (a general page)", false,
         [](WayBackTest&, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             auto general = makeScreenOfKind(ZVScreenKind::General);
             if (!general) return nullptr;
             general->setWebRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/about"));
             auto wrapper = std::make_shared<platform::NavigationController>(general);
             wrapper->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
             page->presentViewController(wrapper, true);
             return wrapper;
         }},
        {"a link of the about sheet (a general page pushed in the sheet)", true,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             auto general = makeScreenOfKind(ZVScreenKind::General);
             if (!general) return nullptr;
             general->setWebRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/about"));
             general->setOpenLinkInNewVC(true);
             auto sheet = std::make_shared<platform::NavigationController>(general);
             sheet->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
             page->presentViewController(sheet, true);
             t.loop->drain();
             general->shouldStartLoad(*general->webView, platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/about/credits"),
                                      platform::NavigationType::LinkClicked);
             return sheet->viewControllers().size() == 2 ? sheet->topViewControllerShared() : nullptr;
         }},
        {"video player", false,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             // The movie plays on until the player is left.
             struct Playing : platform::MoviePlayer::Backend {
                 void start(platform::MoviePlayer&) override {}
             };
             platform::MoviePlayer::setFactory([](const std::string&) { return std::make_unique<Playing>(); });
             auto player = std::make_shared<ZVVideoPlayer>();
             player->setWebRequest(platform::UrlRequest::withString("http://127.0.0.1:8089/6.0/apps/40374/videos/harbour.mp4"));
             t.nav->presentViewController(player, false);
             return player;
         }},
        pageSheet("feed posting sheet (in a sheet with its bar)", [](TestScreen& page) { page.showFeedEditingUI(); }),
        pageSheet("sign-in page of a post (in a sheet with its bar)",
                  [](TestScreen& page) {
                      page.showTwitterController(platform::UrlRequest::withString("https://sign-in.example.org/authorize"));
                  }),
        {"full-page ad (the in-app browser, presented)", false,
         [](WayBackTest&, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             auto browser = std::make_shared<InAppBrowserController>();
             browser->setWebRequest(platform::UrlRequest::withString("https://ads.example.org/full-page"));
             page->presentViewController(browser, true);
             return browser->presentingViewController() ? browser : nullptr;
         }},
        {"video page (a video's address in a page)", false,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             auto video = std::make_shared<YouTubeTestController>();
             video->loadViewWithURL(platform::Url("https://video.example.org/embed/regatta"));
             video->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
             t.nav->presentViewController(video, true);
             return video;
         }},
        {"app list (viewer mode, over the window's screen)", false,
         [](WayBackTest& t, const std::shared_ptr<TestScreen>&) -> std::shared_ptr<ViewController> {
             auto list = ZVAppListScreenForApps({});
             if (list) t.window->rootViewController()->presentViewController(list, true);
             return list;
         }},
        {"a screen that brings no way back of its own, presented", false,
         [](WayBackTest&, const std::shared_ptr<TestScreen>& page) -> std::shared_ptr<ViewController> {
             auto plain = std::make_shared<ViewController>();
             page->presentViewController(plain, true);
             return plain;
         }},
    };
    return kinds;
}

// A fresh stack, the page pushed over the root and nothing presented, and `kind` opened over the
// page: the screen, or none (a failure) when it did not open.
std::shared_ptr<ViewController> openOnFreshStack(WayBackTest& t, const Kind& kind, std::shared_ptr<TestScreen>& page) {
    t.clearScreens();
    page = t.pushPage();
    auto screen = kind.open(t, page);
    t.loop->drain();
    if (screen && t.isShown(screen)) return screen;
    ADD_FAILURE() << "not opened";
    return nullptr;
}

TEST_F(WayBackTest, EveryScreenOverTheWindowCanBeLeftByASeenControlAndByTheKeys) {
    for (const Kind& kind : everyKindOfScreen()) {
        std::vector<Leave> ways = {Leave::Control, Leave::Escape};
        if (kind.pushed) ways.push_back(Leave::AltLeft);
        for (Leave way : ways) {
            const char* wayName = way == Leave::Control ? "its control" : way == Leave::Escape ? "Escape" : "Alt+Left";
            SCOPED_TRACE(std::string(kind.name) + ", left by " + wayName);
            std::shared_ptr<TestScreen> page;
            auto screen = openOnFreshStack(*this, kind, page);
            if (!screen) continue;
            EXPECT_EQ(platform::coveringOf(*screen), kind.pushed ? platform::Covering::Pushed : platform::Covering::Presented);
            // The window is named after what it shows: a screen's own title, or the title of the
            // page it shows. A screen with neither leaves the window saying only the app's name.
            if (way == Leave::Control && namedHere(kind.name)) {
                EXPECT_TRUE(namesItself(*screen)) << "the screen gives the window no name";
            }
            // Back lands on the screen below it (the page, the root for a screen that starts a new
            // stack, the gallery below its grid).
            const auto& stack = nav->viewControllers();
            const auto at = std::find(stack.begin(), stack.end(), screen);
            ViewController* below = at != stack.end() && at != stack.begin() ? (at - 1)->get() : nullptr;

            const platform::WayBackControl control = platform::wayBackControl(*screen);
            if (!control) {
                ADD_FAILURE() << "no way back";
                continue;
            }
            EXPECT_TRUE(platform::isShownToReader(control)) << "the way back is not where the reader sees and touches it";
            if (way == Leave::Control) expectGivenCoversNothing(*screen, control);

            switch (way) {
                case Leave::Control:
                    if (auto* shownPage = dynamic_cast<platform::WebView*>(control.view)) {
                        // A template page's own back link: what its click loads.
                        auto* template_ = dynamic_cast<ZVViewController*>(screen.get());
                        if (template_) template_->shouldStartLoad(*shownPage, platform::UrlRequest::withString("http://appsurl/back"),
                                                   platform::NavigationType::LinkClicked);
                    } else {
                        const platform::Rect area = control.view->convertRectToView(control.area, window.get());
                        window->tap(area.center());
                    }
                    break;
                case Leave::Escape: EXPECT_TRUE(platform::KeyCommands::perform(*window, KeyCommand::Close)); break;
                case Leave::AltLeft: EXPECT_TRUE(platform::KeyCommands::perform(*window, KeyCommand::Back)); break;
            }
            // A screen may wait for the one below to draw again, up to the page time limit.
            loop->drain();
            loop->advance(60);
            loop->drain();
            EXPECT_FALSE(isShown(screen)) << "still shown";
            if (kind.pushed) {
                EXPECT_TRUE(nav->topViewController() == below || nav->topViewController() == page.get() ||
                            nav->topViewController() == root.get())
                    << "back lands on " << (nav->topViewController() ? nav->topViewController()->className() : "nothing");
            }
            loop->drain();
        }
    }
}

// The keys act on the screen the window shows, whatever its kind. While a screen is on top but
// not yet shown (the window still shows the screen it covers, as a drawn window does until a frame
// shows the new one), a key is held and leaves nothing yet. Once the window shows it, Escape leaves
// exactly that screen, and Alt+Left does where it was pushed (a presented screen is no step of
// the way back: Alt+Left leaves nothing there); the screen it covered is on top again.
TEST_F(WayBackTest, TableTestAKeyLeavesEachKindOfScreenOnlyOnceTheWindowShowsIt) {
    window->setShownScreenNoted(true);
    // A screen may wait for the one below to draw again, up to the page time limit; the player's
    // movie plays on meanwhile.
    struct KeptStallLimit {
        double kept = platform::MoviePlayer::stallLimit();
        ~KeptStallLimit() { platform::MoviePlayer::setStallLimit(kept); }
    } keptStallLimit;
    platform::MoviePlayer::setStallLimit(3600);
    const auto settle = [&] {
        loop->drain();
        loop->advance(60);
        loop->drain();
    };
    for (const Kind& kind : everyKindOfScreen()) {
        for (const KeyCommand key : {KeyCommand::Close, KeyCommand::Back}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + platform::keyCommandName(key));
            std::shared_ptr<TestScreen> page;
            auto screen = openOnFreshStack(*this, kind, page);
            if (!screen) continue;
            ViewController* top = platform::topScreen(*window);
            ViewController* covered = screenCoveredBy(*screen);
            ASSERT_NE(covered, nullptr);
            const auto stack = nav->viewControllers();
            // The window still shows the screen it covers.
            window->noteShownScreen(covered);

            // Pushed or presented, not yet shown: the key is held.
            log.clear();
            EXPECT_TRUE(platform::KeyCommands::perform(*window, key)) << "the key is not taken";
            settle();
            EXPECT_TRUE(isShown(screen)) << "a key pressed before the screen was shown left it";
            EXPECT_EQ(platform::topScreen(*window), top) << "a key pressed before the screen was shown changed the screens";
            EXPECT_EQ(nav->viewControllers(), stack) << "a key pressed before the screen was shown changed the stack";
            EXPECT_TRUE(log.contains("held")) << "the key's wait is not logged";

            // Shown: the key held leaves exactly this screen.
            window->noteShownScreen(platform::topScreen(*window));
            const bool leaves = key == KeyCommand::Close || kind.pushed;
            settle();
            EXPECT_FALSE(window->holdsInput());
            if (leaves) {
                EXPECT_FALSE(isShown(screen)) << "still shown";
                EXPECT_EQ(platform::topScreen(*window), covered)
                    << "lands on " << (platform::topScreen(*window) ? platform::topScreen(*window)->className() : "nothing")
                    << ", not on " << covered->className();
            } else {
                EXPECT_TRUE(isShown(screen)) << "Alt+Left left a presented screen";
                EXPECT_EQ(platform::topScreen(*window), top);
            }
        }
    }
}

// Where a stack's bar shows, its back item is the way back; nothing is laid over the screen.
TEST_F(WayBackTest, AShownBarsBackItemIsTheWayBackAndNoButtonIsGiven) {
    nav->setNavigationBarHidden(false);
    auto plain = std::make_shared<ViewController>();
    nav->pushViewController(plain, false);
    const auto control = platform::wayBackControl(*plain);
    ASSERT_TRUE(control);
    EXPECT_EQ(control.view, &nav->navigationBar());
    EXPECT_TRUE(platform::isShownToReader(control));
    platform::View* given = nav->view().viewWithTag(platform::kGivenBackButtonTag);
    EXPECT_TRUE(!given || given->isHidden());

    // Hidden again: the stack gives its button.
    nav->setNavigationBarHidden(true);
    const auto buttonControl = platform::wayBackControl(*plain);
    ASSERT_TRUE(buttonControl);
    EXPECT_EQ(buttonControl.view->tag(), platform::kGivenBackButtonTag);
    EXPECT_TRUE(platform::isShownToReader(buttonControl));

    // The root of a stack covers nothing and the keys leave it alone.
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(platform::coveringOf(*root), platform::Covering::None);
    EXPECT_TRUE(buttonControl.view->isHidden());
    EXPECT_FALSE(platform::KeyCommands::perform(*window, KeyCommand::Close));
    EXPECT_FALSE(platform::KeyCommands::perform(*window, KeyCommand::Back));
    EXPECT_EQ(nav->topViewController(), root.get());
}

// A page's "Photos" link (sharing on) opens the gallery under the customizer's top bar, whose
// Close is the gallery's way back: no given button lies over it.
TEST_F(WayBackTest, AGalleryUnderItsCustomizersBarIsLeftByTheBarsCloseWithNothingOverIt) {
    installPhotoViewerCustomizer();
    struct CustomizerEnd {
        ~CustomizerEnd() { DefaultCustomizationFactory::setPhotoViewerCustomizerMaker(nullptr); }
    } customizerEnd;
    auto page = pushPage();
    // Made as the page's "imageviewer" command makes it.
    platform::Json entry = {{"HttpUrl", "http://127.0.0.1:8089/6.0/apps/40374/images/a5002.jpg"}};
    auto gallery = ZVScreenFactory::galleryScreen(platform::Json::array({entry}));
    gallery->needToShowTopToolbar = true;
    gallery->needToShowBottomToolbar = true;
    gallery->needToShowShare = true;
    nav->pushViewController(gallery, true);
    loop->drain();
    const platform::WayBackControl control = platform::wayBackControl(*gallery);
    ASSERT_TRUE(control);
    EXPECT_EQ(control.view->tag(), PhotoViewerCustomizationInterface::kCloseButtonTag);
    EXPECT_TRUE(platform::isShownToReader(control)) << "the gallery's Close is covered";
    platform::View* given = nav->view().viewWithTag(platform::kGivenBackButtonTag);
    EXPECT_TRUE(!given || given->isHidden()) << "a given back button lies over the gallery's own Close";
    window->tap(control.view->convertRectToView(control.area, window.get()).center());
    loop->drain();
    loop->advance(60);
    loop->drain();
    EXPECT_EQ(nav->topViewController(), page.get());
}

}  // namespace
