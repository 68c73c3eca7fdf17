// The windowed run: the reader in a GTK window on the desktop, until the person closes it.
// Built into the window module, which the program opens only for this run (WindowModule.cpp).
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "CCallback.h"
#include "GtkDesktopNotifier.h"
#include "GtkAudioPlayer.h"
#include "GtkMoviePlayer.h"
#include "GtkReaderApplication.h"
#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "Run.h"
#include "platform/SearchableIndex.h"
#include "WebMachinery.h"
#include "appshell/ZVMainWindow.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "documents/ZLOnDeviceSearchIndexer.h"
#include "engagement/ZVZelvoAnalytics.h"
#include "platform/AudioPlayer.h"
#include "platform/Bundle.h"
#include "platform/RunEnd.h"
#include "platform/Shutdown.h"
#include "platform/Log.h"
#include "platform/ui/PushTransport.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/WebView.h"

namespace app {

namespace {

// How long the launch may take to make its window before the run gives up.
constexpr double kWindowWaitSeconds = 10;
// How long the end of the run waits for the session's last records: when the window was closed,
// and when the run was asked to end (the desktop's logout waits for no server).
constexpr double kRecordsWaitSeconds = 5;
constexpr double kRecordsWaitOnRequestSeconds = 0.3;

// Whether a page under `view` has been drawn on screen.
bool hasDrawnPage(const platform::View& view) {
    if (view.isHidden()) return false;
    if (const auto* page = dynamic_cast<const gui::GtkWebView*>(&view); page && page->hasDrawnPage()) return true;
    for (const auto& child : view.subviews())
        if (child && hasDrawnPage(*child)) return true;
    return false;
}

// Logs "[WINDOW] home page drawn" once, at the first frame after the home page was pushed, drawn
// and shown (the window keeps its earlier look in front until then): the time to the first
// paint that the launch benchmark reads.
void logHomePageDrawn(gui::GtkWindowHost& host) {
    using Tick = gui::BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
    gtk_widget_add_tick_callback(
        host.contentWidget(), &Tick::Box::call, Tick::make([&host](GtkWidget*, GdkFrameClock*) -> gboolean {
            if (!Zelvo_IPadAppDelegate::sharedInstance().isViewAddedToWindow() || host.isHoldingPreviousLook() ||
                !hasDrawnPage(host.window()))
                return G_SOURCE_CONTINUE;
            ZVLog("[WINDOW] home page drawn");
            return G_SOURCE_REMOVE;
        }, G_SOURCE_REMOVE),
        &Tick::Box::destroy);
}

// With ZV_LOG_FRAMES set, the window logs "[WINDOW] frame drawn" for every frame it draws (each
// render of a surface of the program, the pages' own frames included), so that a benchmark can
// count the frames of a window where nothing changes. The toolkit's own handler answers the
// signal, so the frame is heard through an emission hook, which runs before the handlers.
class FrameLog {
public:
    FrameLog() {
        const char* wanted = std::getenv("ZV_LOG_FRAMES");
        if (!wanted || !*wanted) return;
        signal_ = g_signal_lookup("render", GDK_TYPE_SURFACE);
        if (!signal_) return;
        hook_ = g_signal_add_emission_hook(
            signal_, 0,
            [](GSignalInvocationHint*, guint, const GValue*, gpointer) -> gboolean {
                ZVLog("[WINDOW] frame drawn");
                return TRUE;  // stays
            },
            nullptr, nullptr);
    }
    ~FrameLog() {
        if (hook_) g_signal_remove_emission_hook(signal_, hook_);
    }
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

private:
    guint signal_ = 0;
    gulong hook_ = 0;
};

// Hands a link from outside to the application, as the desktop does when it opens one.
void openLink(const std::string& uri) {
    if (!isOpenableUrl(uri)) {
        ZVLog("[WINDOW] a link handed over is refused: it is no URL");
        return;
    }
    if (!platform::Application::shared().deliverOpenURL(platform::Url(uri)))
        ZVLog("[WINDOW] the link %s is not taken", uri.c_str());
}

int runWindowInModule(const Options& options) {
    std::unique_ptr<gui::GtkReaderApplication> reader;
    {
        // Opening the display loads the graphics drivers and the registration asks the session
        // bus: seconds on a busy machine, with nothing of the run begun. A termination request
        // meanwhile ends the program at once instead of after them.
        platform::EndAtOnceScope endAtOnce(0);
        if (platform::isTerminationRequested()) return 0;
        if (!gtk_init_check()) {
            std::fprintf(stderr, "zelvo-reader: no display: run with --headless or under xvfb-run\n");
            return 1;
        }
        // One reader per home folder: a second one hands its links to the first and ends.
        // The same folder named another way ("./state", a link to it) is the same home.
        std::error_code pathError;
        std::string homeFolder = std::filesystem::weakly_canonical(platform::Paths::homeRoot(), pathError).string();
        if (pathError || homeFolder.empty()) homeFolder = platform::Paths::homeRoot();
        std::string registration;
        reader = gui::GtkReaderApplication::create(
            gui::GtkReaderApplication::applicationIdFor(platform::Bundle::main().bundleIdentifier(), homeFolder),
            &registration);
        if (!reader)
            std::fprintf(stderr, "zelvo-reader: runs alone (no other reader can hand it links): %s\n", registration.c_str());
    }
    if (reader && reader->isRemote()) {
        std::string error;
        if (!reader->handOver(options.urls, &error)) {
            std::fprintf(stderr, "zelvo-reader: the reader running on this home folder did not get the links: %s\n",
                         error.c_str());
            return 1;
        }
        std::fprintf(stderr, "zelvo-reader: %s the reader already running on this home folder\n",
                     options.urls.empty() ? "brought to the front" : "links handed to");
        return 0;
    }
    // Asked to end while the toolkit started: nothing of the launch has begun.
    if (platform::isTerminationRequested()) return 0;
    removeLeftoverFilesOfEarlierRuns();
    auto loop = std::make_shared<platform::GLibMainLoop>();
    platform::MainLoop::setMain(loop);
    auto& push = platform::PushTransport::shared();
    // What the run sets up from here on is undone in one place, however the run ends: the
    // desktop's notifier and the handover handlers are let go, the pages' machinery goes last.
    struct RunServices {
        platform::PushTransport& push;
        gui::GtkReaderApplication* reader;
        ~RunServices() {
            push.stopWatchingInbox();
            push.setDesktopNotifier(nullptr);
            if (reader) reader->setHandlers(nullptr, nullptr);
            gui::uninstallWebMachinery();
        }
    } runServices{push, reader.get()};
    if (auto error = gui::installWebMachinery()) {
        std::fprintf(stderr, "zelvo-reader: pages load without the local cache: %s\n",
                     error->localizedDescription().c_str());
    }
    platform::WebView::setFactory(
        [](const platform::Rect& frame) -> std::shared_ptr<platform::WebView> {
            return std::make_shared<gui::GtkWebView>(frame);
        });

    // Sounds and movies play through GTK's media stream, from the start: the launch's splash
    // video begins before the window is shown.
    platform::AudioPlayer::setFactory(gui::makeGtkAudioPlayer);
    platform::MoviePlayer::setFactory(gui::makeGtkMovieBackend);
    auto& application = platform::Application::shared();
    // Outside URLs (a browser, the mail program) open with the desktop's handlers.
    application.setOutsideOpener(std::make_shared<platform::DesktopOutsideOpener>());
    application.setDelegate(Zelvo_IPadAppDelegate::sharedPointer());
    // Notifications come through the push inbox; while the window is not in use they show on the
    // desktop, and opening one there brings the window back with it.
    GtkWindow* shownWindow = nullptr;
    auto onNotification = [&shownWindow](const std::string& id) {
        if (shownWindow) gtk_window_present(shownWindow);
        platform::PushTransport::shared().activateDesktopNotification(id);
    };
    // The reader's application sends the notifications too; without it, one of their own.
    std::string notifierError;
    std::shared_ptr<gui::GtkDesktopNotifier> notifier =
        reader ? gui::GtkDesktopNotifier::createFor(reader->application(), onNotification)
               : gui::GtkDesktopNotifier::create(platform::Bundle::main().bundleIdentifier(), onNotification, &notifierError);
    if (!notifier) std::fprintf(stderr, "zelvo-reader: notifications do not show on the desktop: %s\n", notifierError.c_str());
    // Links handed over by later readers open here, the window coming to the front.
    if (reader)
        reader->setHandlers(
            [&shownWindow](const std::vector<std::string>& uris) {
                if (shownWindow) gtk_window_present(shownWindow);
                for (const std::string& uri : uris) openLink(uri);
            },
            [&shownWindow] {
                if (shownWindow) gtk_window_present(shownWindow);
            });
    push.setDesktopNotifier(notifier);
    push.setWatchesInboxOnRegistration(true);
    platform::Json launchOptions = platform::Json::object();
    if (auto opened = push.takeLaunchNotification()) launchOptions["remoteNotification"] = *opened;
    if (options.openSearchResult)
        launchOptions[platform::kLaunchOptionsUserActivityKey] =
            platform::SearchableIndex::userActivityForIdentifier(*options.openSearchResult);
    // Ctrl+C or a termination request ends the run as closing the window does (the application
    // goes to the background and ends, so that nothing is lost); one heard before the window is
    // shown closes it as soon as it is (the handlers are installed first thing in main).
    platform::setTerminationHandler([&shownWindow] {
        if (shownWindow) gtk_window_close(shownWindow);
    });
    struct TerminationHandlerEnd {
        ~TerminationHandlerEnd() { platform::setTerminationHandler(nullptr); }
    } terminationHandlerEnd;
    // Asked to end while the window's services were set up: the launch does not begin.
    if (platform::isTerminationRequested()) return 0;
    application.finishLaunching(launchOptions);
    for (const std::string& url : options.urls) openLink(url);

    auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
    loop->runUntil([&] { return delegate.window() != nullptr || platform::isTerminationRequested(); }, kWindowWaitSeconds);
    std::shared_ptr<ZVMainWindow> window = delegate.window();
    if (!window) {
        // Asked to end before there was a window: the launch ends as it stands.
        const bool requested = platform::isTerminationRequested();
        if (!requested)
            std::fprintf(stderr, "zelvo-reader: the launch made no window within %g s; see the log\n", kWindowWaitSeconds);
        application.terminate();
        platform::endAllWork(kShutdownBoundSeconds);
        return requested ? 0 : 1;
    }

    {
        gui::GtkWindowHost host(window, platform::Bundle::main().displayName());
        host.setDrivesApplicationLifecycle(true);  // closing: background, then the end of the run
        host.setCloseHandler([&] {
            // A wait of the main thread for a transfer does not hold the window's end.
            platform::abandonMainThreadWaits();
            loop->quit();
        });
        host.show();
        shownWindow = host.gtkWindow();
        // A termination request heard before the window was there closes it now.
        if (platform::isTerminationRequested()) gtk_window_close(host.gtkWindow());
        logHomePageDrawn(host);
        FrameLog frames;
        loop->run();
        shownWindow = nullptr;
        // What the end of the session sent (its analytics records) gets a few seconds to be answered.
        loop->runUntil([] { return ZVZelvoAnalytics::recordsInFlight() == 0; },
                       platform::isTerminationRequested() ? kRecordsWaitOnRequestSeconds : kRecordsWaitSeconds);
        // The search index of the articles shown is complete for the next run; a run asked to end
        // leaves a re-index not yet begun to the next launch, which makes it again.
        if (!platform::isTerminationRequested()) ZLOnDeviceSearchIndexer::finishPendingIndexing();
        // The work of every queue ends (what still downloads stops) before the window and the
        // pages' proxy, which that work may still reach, go.
        platform::endAllWork(kShutdownBoundSeconds);
    }
    return 0;
}

}  // namespace

}  // namespace app

extern "C" int zvRunWindow(const app::Options* options) { return app::runWindowInModule(*options); }
