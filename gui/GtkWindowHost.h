#pragma once
// A GTK window showing a platform::Window: the window's view tree (its root view controller's
// view and everything under it) is mirrored into GTK widgets, and the person's input, the
// window's state and the alerts go back to the platform.
//
// Drawing: each view becomes a view box (ViewBox.h) placed by the view's frame (its centre, bounds and
// transform), drawing the view's background colour, border, corner radius and a label's text,
// then what its kind shows (ViewDrawing.h: images, button images, spinners, progress bars), then
// its subviews in order (back to front). Hidden views are not shown, alpha is the widget's
// opacity, clipping views clip, the bounds origin moves the content (a scroll view's offset). A
// GtkWebView is shown by its engine widget. The mirror follows the tree: every change notice
// of a view schedules one re-sync on a later loop turn. When the top screen of a navigation
// controller changes animated, the new screen slides in (from the right when it is new to the
// stack, from the left when it was below), with what came into the navigation controller's view
// beside it in the same change (a strip, toolbar pages, a bar), over a still picture of what the
// window showed, which lies under it until the slide ends (the screen it comes over leaves the
// tree long before); a change made at once, or while animations are off, shows at once.
//
// Around the tree: the status-bar strip along the top (the time, in the status bar's style;
// gone while the status bar is hidden; a tap on it reaches the application delegate's touch
// methods), a title bar with a menu whose "Rotate" item (also Ctrl+R) turns the device a
// quarter turn through Application::setDeviceOrientation. The window takes the platform
// window's size and follows it (a rotation swaps width and height); where that does not fit the
// desktop's work area, the whole drawing is scaled down to fit (see drawingScale).
//
// Input: TouchInput.h. Alerts: while a host lives, alerts are dialogs over its window
// (GtkAlertPresenter.h). Lifecycle (when asked, see setDrivesApplicationLifecycle): focus,
// minimizing and closing.
//
// Main thread only.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "GtkAlertPresenter.h"
#include "GtkContactPresenter.h"
#include "GtkImagePickerPresenter.h"
#include "platform/NotificationCenter.h"
#include "GtkPasteboard.h"
#include "GtkShareSheetPresenter.h"
#include "GtkComposeSheetPresenter.h"
#include "GtkEventEditorPresenter.h"
#include "GtkMailComposerPresenter.h"
#include "GtkOpenInPresenter.h"
#include "GtkPrintPresenter.h"
#include "GtkSearchPanelPresenter.h"
#include "TouchInput.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyCommand.h"
#include "platform/Error.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform {
class NavigationController;
}

namespace gui {

class GtkWindowHost {
public:
    explicit GtkWindowHost(std::shared_ptr<platform::Window> window, const std::string& title = "Zelvo Reader");
    ~GtkWindowHost();
    GtkWindowHost(const GtkWindowHost&) = delete;
    GtkWindowHost& operator=(const GtkWindowHost&) = delete;

    platform::Window& window() const { return *window_; }
    GtkWindow* gtkWindow() const { return gtkWindow_.get(); }
    // The widget showing the view tree and the status-bar strip (what screenshots show).
    GtkWidget* contentWidget() const { return content_.get(); }
    TouchInput& input() { return *input_; }
    GtkAlertPresenter& alertPresenter() { return *alerts_; }
    GtkMailComposerPresenter& mailComposerPresenter() { return *mailComposers_; }
    GtkComposeSheetPresenter& composeSheetPresenter() { return *composeSheets_; }
    GtkSearchPanelPresenter& searchPanelPresenter() { return *searchPanels_; }
    GtkImagePickerPresenter& imagePickerPresenter() { return *imagePickers_; }
    GtkContactPresenter& contactPresenter() { return *contacts_; }
    GtkShareSheetPresenter& shareSheetPresenter() { return *shareSheets_; }
    GtkPrintPresenter& printPresenter() { return *prints_; }
    GtkOpenInPresenter& openInPresenter() { return *openIns_; }
    GtkEventEditorPresenter& eventEditorPresenter() { return *eventEditors_; }
    // Ctrl+P: the print command of the top screen (the screen shown, or the one it presents).
    bool printTopScreen();
    // What a key standing for a touch does (KeyInput.h): the command goes to what is on top.
    // Answers whether anything took it. While the window does not show the screen on top (it
    // holds the picture of what it showed before, at most kHeldPictureSeconds, or has not painted
    // the change yet), the command is dropped (KeyCommands::perform), as is a press (TouchInput)
    // and what is typed into a field or page of the view tree: input acts on what is shown.
    bool performKeyCommand(platform::KeyCommand command);

    // Makes the platform window key and visible (its root screen appears) and presents the GTK
    // window.
    void show();
    // Called when the person closes the window; the window is hidden, never destroyed under us.
    // The program quits its loop here.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // When on, the application's lifecycle follows this window: gaining the focus makes it
    // active, losing it inactive, minimizing sends it to the background and restoring brings it
    // back to the foreground, and closing the window sends it to the background and ends it
    // (before the close handler runs). Off by default: a window of a test leaves the
    // application alone.
    void setDrivesApplicationLifecycle(bool on) { drivesLifecycle_ = on; }
    // What the window gaining (true) or losing the focus does; called from GTK's notice.
    void windowActiveChanged(bool active);
    // What minimizing the window (true: to the background) or bringing it back does; called
    // from the window surface's state notice.
    void windowMinimizedChanged(bool minimized);

    // Turns the device a quarter turn clockwise (what Ctrl+R and the menu's "Rotate" do);
    // answers whether the interface turned (the screens may refuse).
    bool rotate();

    // Brings the widgets in line with the view tree now (normally done on a later loop turn).
    void sync();
    // The widget showing `view`, nullptr when the view is not in this window's tree.
    GtkWidget* widgetForView(const platform::View* view) const;
    // Whether the view's widget is still sliding in after a navigation change.
    bool isSliding(const platform::View* view) const;

    // Whether the window still shows what it showed before a page came on screen (see
    // coverUntilPagesDrawn).
    bool isHoldingPreviousLook() const { return cover_.get() != nullptr; }
    // Whether `page` (a web view in this window) shows the window's loading state in its place:
    // the picture of what was shown before has gone before the page was drawn (see
    // coverUntilPagesDrawn), so the screen shows as it is, with this state where its page comes.
    bool showsLoadingState(const platform::View& page) const;
    // The colour the loading state fills the page's place with (0xRRGGBB): never white, whatever
    // the screen's.
    static constexpr unsigned kLoadingShade = 0xd4d4d4;
    // How long the window holds the picture of what it showed before while pages come on screen.
    static constexpr double kHeldPictureSeconds = 0.5;

    // Waits until the window has been laid out and painted and the pages coming on screen have
    // been drawn (at most `timeoutSeconds`), then writes what it shows (the content, without the
    // title bar) to `path` as PNG. Answers nullopt on success.
    std::optional<platform::Error> saveScreenshot(const std::string& path, double timeoutSeconds = 5.0);

    // The window's title: the app's name, followed by the icon badge in brackets while it is not 0,
    // and by what is shown: the top screen's title, else the title of the page it shows. It changes
    // at the end of the first frame that painted the new screen with its pages drawn: while the
    // window holds the picture of what it showed before, or has not painted the new screen yet, it
    // keeps the name of what it showed.
    std::string title() const;

    // Height of the status-bar strip now (0 while the status bar is hidden).
    static double statusBarHeight();

    // How much smaller than the device's screen the window draws (1: point for pixel). A device
    // screen taller or wider than the desktop's work area is drawn scaled down, keeping its
    // proportions; the pages keep their point sizes and layout.
    double drawingScale() const { return scale_; }
    // The largest scale (at most 1) at which a `size` window with its title bar fits the work area
    // of the monitor the window is on (the first one before it is shown).
    double fittingScale(platform::Size size) const;

private:
    struct Node;
    void scheduleSync();
    // Keeps drawing moving transforms and alphas until they stand.
    void followMovingViews();
    Node& nodeFor(platform::View& view);
    void syncView(platform::View& view, Node& node);
    void placeChild(GtkWidget* box, platform::View& child, Node& node, const platform::Rect& parentBounds);
    // What changed on top of a navigation controller's content view since the last sync.
    struct NavigationChange {
        platform::NavigationController* navigation = nullptr;
        std::shared_ptr<platform::View> top;  // the top screen's view now
        bool slides = false;       // it came animated: it slides in
        bool push = false;         // from the right (a screen new to the stack), else from the left
    };
    // Nothing when `content` is not a navigation controller's content view.
    static std::optional<NavigationChange> navigationChangeOf(platform::View& content, const Node& node);
    // Whether a screen is about to slide in (its navigation change is not yet mirrored).
    bool slideComes();
    void noteNavigationChange(platform::View& content, Node& node);
    void startSlide(platform::View& view, Node& node, double from);
    void buildChrome(const std::string& title);
    // Names the window (see title()) at the end of the next painted frame, when that frame showed
    // the screen on top with its pages drawn; notes that screen as the one shown to the reader
    // (platform::Window::noteShownScreen) once the frame shows it, drawn or not.
    void nameAfterNextPaint();
    // The name for what the window shows: the app's name, the badge, the top screen's title.
    std::string nameForShown() const;
    // Whether what the window paints is the screen on top now: synced, no picture of what it
    // showed before in front, its slide begun (its pages drawn or not).
    bool showsTopScreenInPicture() const;
    std::string shownTitle() const;
    // A web view coming on screen shows white until its engine has drawn the page: a still
    // picture of what the window showed so far (the view tree's, without the status-bar strip,
    // which is drawn once, over it) stays in front of the content until every page that can be
    // seen has been drawn, at most kHeldPictureSeconds; slides begin once it goes. A page not
    // drawn by then shows the window's loading state in its place (showLoadingStates) until it
    // is: the screen shows as it is, with its bars and controls, never white. A page that will not
    // be drawn is not waited for: one with no page given (or whose load failed before it came
    // in), or whose engine's process ended. Answers false when no picture could be drawn.
    bool coverUntilPagesDrawn();
    void uncover();
    // While the picture is held: when every page that can be seen is drawn, the picture goes and
    // the frame that paints what it hid names the window. Asked each frame, and at once when a
    // page reports it has drawn (the window does not wait for its next frame to notice).
    // Answers whether the picture went.
    bool revealDrawnPages();
    // A page reported it has drawn (GtkWebView::kPageDrawnNotification).
    void pageReportedDrawn();
    // The picture's bound passed: the pages still coming show the loading state, the picture goes.
    void showLoadingStates();
    // Each frame while pages show their loading state: the state of a page drawn (or gone, or
    // with nothing coming) gives way to it.
    void followLoadingPages();
    void syncLoadingState(platform::View& page, Node& node);
    // A page's web process ended: the pages shown that are on their way back show the loading
    // state in their place until they are drawn again, never the engine's white.
    void veilEndedPages();
    // Whether every page that can be seen has been drawn (or will not be); `lastDrawnAt` is
    // raised to the time the last of them was drawn.
    bool pagesDrawn(gint64* lastDrawnAt) const;
    // Whether every page that can be seen has been drawn, will not be, or shows its loading state.
    bool pagesShown() const;
    // Gives the window the platform window's size, scaled to fit the screen.
    void fitToScreen(platform::Size size);
    static void viewChanged(platform::View& view, const char* property);
    // The picture of a view a live host shows (web pages included); nothing for others.
    static std::optional<platform::Image> renderView(const platform::View& view);

    std::shared_ptr<platform::Window> window_;
    std::string baseTitle_;
    platform::ObserverToken badgeObserver_;
    platform::ObserverToken pageDrawnObserver_;
    GObjectPtr<GtkWindow> gtkWindow_;
    GObjectPtr<GtkWidget> frame_;      // a view box: the content, scaled to fit the screen
    GObjectPtr<GtkWidget> content_;    // a GtkOverlay: the tree, the strip over it
    GObjectPtr<GtkWidget> statusBar_;  // a drawing area
    std::unordered_map<const platform::View*, std::unique_ptr<Node>> nodes_;
    std::unordered_set<const platform::View*> sliding_;  // views whose nodes slide (or did until a sync)
    std::vector<std::weak_ptr<platform::View>> navigationContents_;  // navigation content views seen
    std::unique_ptr<TouchInput> input_;
    std::unique_ptr<GtkAlertPresenter> alerts_;
    std::unique_ptr<GtkMailComposerPresenter> mailComposers_;
    std::unique_ptr<GtkComposeSheetPresenter> composeSheets_;
    std::unique_ptr<GtkSearchPanelPresenter> searchPanels_;
    std::unique_ptr<GtkImagePickerPresenter> imagePickers_;
    std::unique_ptr<GtkContactPresenter> contacts_;
    std::unique_ptr<GtkShareSheetPresenter> shareSheets_;
    std::unique_ptr<GtkPrintPresenter> prints_;
    std::unique_ptr<GtkOpenInPresenter> openIns_;
    std::unique_ptr<GtkEventEditorPresenter> eventEditors_;
    std::unique_ptr<GtkPasteboard> pasteboard_;
    SourceHandle pendingSync_;
    SourceHandle motion_;  // redraws views whose transform or alpha is moving
    GObjectPtr<GtkWidget> cover_;
    SignalConnection afterPaint_;
    SignalConnection namePaint_;  // names the window once a synced tree has been painted
    std::weak_ptr<platform::ViewController> syncedTop_;  // the top screen when the tree was last synced
    std::weak_ptr<platform::ViewController> pagesDrawnOf_;  // the last screen shown with its pages drawn
    bool waitingForPaint_ = false;  // a change waits for the end of a frame to take its picture
    guint coverTick_ = 0;
    gint64 coveredSince_ = 0;
    bool toldLate_ = false;  // the slow page was logged
    guint loadingTick_ = 0;  // follows pages showing their loading state
    SourceHandle clock_;
    std::string shownClock_;  // the time the clock strip was last asked to show
    SignalConnection closeRequest_;
    SignalConnection activeNotice_;
    SignalConnection surfaceNotice_;
    bool minimized_ = false;
    bool statusBarHidden_ = false;
    platform::StatusBarStyle statusBarStyle_ = platform::StatusBarStyle::Default;
    // The status bar as the held picture's screen had it: the clock strip is drawn live over the
    // picture, and a screen coming restyles the status bar (a dark strip with a light clock) as
    // it comes, long before it shows; while the picture lies under the clock (held, or under the
    // screen sliding in), the clock keeps the look of what the picture shows.
    struct StatusBarShown {
        bool hidden = false;
        platform::StatusBarStyle style = platform::StatusBarStyle::Default;
    };
    std::optional<StatusBarShown> statusBarOfPicture_;
    platform::StatusBarStyle shownStatusBarStyle() const {
        return statusBarOfPicture_ ? statusBarOfPicture_->style : statusBarStyle_;
    }
    void showStatusBar();  // the strip shown or hidden, and drawn again, as it is shown now
    // Whether a picture of what was shown lies under the clock strip: held over the window, or
    // under a screen sliding in over it where the strip lies.
    bool pictureUnderTheClock() const;
    // The clock takes the status bar's look once no picture lies under it.
    void followWhatLiesUnderTheClock();
    std::function<void()> closeHandler_;
    bool drivesLifecycle_ = false;
    platform::Size shownSize_;
    double scale_ = 1;
};

}  // namespace gui
