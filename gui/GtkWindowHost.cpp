#include "GtkWindowHost.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "GtkMoviePlayer.h"
#include "GtkWebView.h"
#include "KeyInput.h"
#include "Screenshot.h"
#include "SnapshotArea.h"
#include "StepSpinner.h"
#include "WidgetPicture.h"
#include "platform/ui/ViewRendering.h"
#include "ViewBox.h"
#include "ViewDrawing.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/NamedPage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewMotion.h"

// Last: Xlib defines names (None, Bool, …) that the headers above use.
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace gui {

using platform::Application;
using platform::Rect;
using platform::View;

namespace {

constexpr double kStatusBarHeight = 20;
constexpr double kSlideSeconds = 0.3;
// The longest step of a slide: a main loop held longer between two steps (a page drawn on a busy
// machine) does not carry the slide past the frames that show it, which take at least this many.
constexpr int kSlideLeastSteps = 8;
// A page coming on screen that has not been drawn after this long is logged (its loading state
// shows meanwhile: see coverUntilPagesDrawn).
constexpr double kSlowPageSeconds = 3.0;

// Hosts alive now; the one view-change observer tells each of them. The oldest shows the alerts.
std::vector<GtkWindowHost*>& liveHosts() {
    static std::vector<GtkWindowHost*> hosts;
    return hosts;
}

// Calls `visit` with every web view of the tree under `view` that is not hidden. A fully
// transparent view shows nothing either: a page turn keeps its pages so while its layers show
// their pictures, and the engine draws no frame of them meanwhile.
template <typename Visit>
void forShownWebViews(View& view, const Visit& visit) {
    if (view.isHidden() || view.alpha() <= 0) return;
    if (auto* webView = dynamic_cast<GtkWebView*>(&view)) visit(*webView);
    for (const auto& subview : view.subviews()) forShownWebViews(*subview, visit);
}

// Whether any of `view` can be seen in `window`: it has a size and lies inside the window and
// inside every superview that clips. A page laid out outside (a pager's neighbours) shows nothing,
// and the engine may draw no frame of it until it comes in. (A screen sliding in is laid out in
// the window: only its picture moves.)
bool canBeSeen(const View& view, const View& window) {
    platform::Rect seen = view.convertRectToView(view.bounds(), &window).intersection(window.bounds());
    for (const View* above = view.superview(); above && above != &window && !seen.isEmpty(); above = above->superview()) {
        if (above->clipsToBounds()) seen = seen.intersection(above->convertRectToView(above->bounds(), &window));
    }
    return !seen.isEmpty();
}

int pixels(double value) { return std::isfinite(value) ? std::max(0, static_cast<int>(std::lround(value))) : 0; }

// What a navigation's view paints where it has no colour of its own. Its screens and bars cover
// it whole, but the window draws them scaled, and a page's or a picture's edge that falls between
// two pixels lets what lies under the stack show through the edge's pixels: under the screens of
// a tablet lies the side menu on one side and the window's colour on the other, so a bar drew
// a line of two tones along its edge. The stack keeps that window's colour under all of it (what
// the side menu's part of the stack already hides when the menu is closed).
std::optional<platform::Color> stackBackdrop(const View& view) {
    auto* navigation = dynamic_cast<platform::NavigationController*>(view.viewController());
    if (!navigation || &navigation->view() != &view) return std::nullopt;
    if (view.backgroundColor() && view.backgroundColor()->alpha > 0) return std::nullopt;
    for (const View* under = view.superview(); under; under = under->superview()) {
        const auto& colour = under->backgroundColor();
        if (colour && colour->alpha > 0) return platform::Color::rgba(colour->red, colour->green, colour->blue);
    }
    return platform::Color::blackColor();
}

// Whether touches may reach the view: neither it nor a superview has them switched off.
bool receivesTouches(const View& view) {
    for (const View* v = &view; v; v = v->superview())
        if (!v->isUserInteractionEnabled()) return false;
    return true;
}

// The time the strip shows: hours and minutes of the local clock.
std::string clockText() {
    char clock[16] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(clock, sizeof clock, "%H:%M", &local);
    return clock;
}

void drawStatusBar(cairo_t* cr, int width, int height, platform::StatusBarStyle style) {
    if (style == platform::StatusBarStyle::BlackOpaque || style == platform::StatusBarStyle::BlackTranslucent) {
        cairo_set_source_rgba(cr, 0, 0, 0, style == platform::StatusBarStyle::BlackOpaque ? 1 : 0.5);
        cairo_paint(cr);
    }
    const double shade = style == platform::StatusBarStyle::Default ? 0 : 1;
    const std::string clock = clockText();
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, clock.c_str(), -1);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cairo_set_source_rgb(cr, shade, shade, shade);
    cairo_move_to(cr, (width - textWidth) / 2.0, (height - textHeight) / 2.0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// The window's own loading state in a page's place: a shade that is never white, a spinner and
// "Loading…" under it.
void drawLoadingState(cairo_t* cr, int width, int height) {
    const unsigned shade = GtkWindowHost::kLoadingShade;
    cairo_set_source_rgb(cr, ((shade >> 16) & 0xff) / 255.0, ((shade >> 8) & 0xff) / 255.0, (shade & 0xff) / 255.0);
    cairo_paint(cr);
    const double cx = width / 2.0, cy = std::min(height / 2.0, 160.0);
    drawSpinner(cr, cx, cy, 15.5, platform::Color::withWhite(0.25), spinnerStep());
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, 14 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, "Loading\u2026", -1);
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_move_to(cr, cx - textWidth / 2.0, cy + 24);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// The device's next position a quarter turn clockwise.
platform::DeviceOrientation nextOrientation(platform::DeviceOrientation now) {
    using platform::DeviceOrientation;
    switch (now) {
        case DeviceOrientation::Portrait: return DeviceOrientation::LandscapeLeft;
        case DeviceOrientation::LandscapeLeft: return DeviceOrientation::PortraitUpsideDown;
        case DeviceOrientation::PortraitUpsideDown: return DeviceOrientation::LandscapeRight;
        default: return DeviceOrientation::Portrait;
    }
}

// `next` followed by the view transform `m`, built from 2-D steps (translation, rotation, skew,
// scale) so that every renderer draws it; a general matrix is 3-D to GSK.
GskTransform* affine(GskTransform* next, const platform::AffineTransform& m) {
    graphene_point_t shift = GRAPHENE_POINT_INIT(float(m.tx), float(m.ty));
    next = gsk_transform_translate(next, &shift);
    const double sx = std::hypot(m.a, m.b);
    if (sx == 0) return gsk_transform_scale(next, 0, 0);
    // m = rotation(θ) · [sx k; 0 sy]
    const double k = (m.a * m.c + m.b * m.d) / sx;
    const double sy = (m.a * m.d - m.b * m.c) / sx;
    next = gsk_transform_rotate(next, float(std::atan2(m.b, m.a) * 180 / M_PI));
    if (k != 0 && sy != 0) next = gsk_transform_skew(next, float(std::atan(k / sy) * 180 / M_PI), 0);
    return gsk_transform_scale(next, float(sx), float(sy));
}

}  // namespace

struct GtkWindowHost::Node {
    std::weak_ptr<View> view;
    GObjectPtr<GtkWidget> widget;      // a view box, or a web view's engine widget
    GObjectPtr<GtkWidget> background;  // containers: the drawing area under everything else
    std::shared_ptr<Look> look = std::make_shared<Look>();
    std::unique_ptr<ViewContent> content;
    bool isWebView = false;
    bool seen = false;
    std::string layerClass;            // the style class of its rounded corners and shadow

    // Where the widget sits in its parent: the view's centre (parent widget coordinates), size
    // and transform, and the horizontal offset of a slide in progress.
    GtkWidget* parent = nullptr;
    platform::Point center;
    platform::Size size;
    platform::AffineTransform transform;
    double slide = 0;
    double slideFrom = 0;
    // Whether the slide has brought its screen a whole pixel into the window: a first step of a
    // fraction of a pixel shows nothing of it yet.
    bool slideBegun() const { return std::abs(slideFrom - slide) >= 1; }
    // How far the slide has gone (microseconds of its course) and when it last stepped.
    gint64 slideElapsed = 0;
    gint64 slideLastStep = 0;
    SourceHandle slideTimer;
    // While the widget slides in: the picture of what the window showed, just under the widget in
    // its parent (see noteNavigationChange).
    GObjectPtr<GtkWidget> underlay;
    // What belongs to the sliding screen but lies beside it (see noteNavigationChange): it slides
    // with the screen, never drawn at rest over what the window showed.
    std::vector<std::weak_ptr<View>> slideCompanions;
    // Whether the widget was drawn in the picture of what the window showed (coverUntilPagesDrawn).
    bool inPicture = false;
    bool ridesWith(const View& view) const {
        return slideTimer.isActive() && std::any_of(slideCompanions.begin(), slideCompanions.end(),
                                                    [&](const auto& c) { return c.lock().get() == &view; });
    }
    // A web view whose page was not drawn when the held picture's time ran out: the window's
    // loading state lies over it (`veil`, just above it in its parent) until it is.
    bool loading = false;
    gint64 loadingSince = 0;
    int veilStep = -1;  // the spinner's step last drawn
    GObjectPtr<GtkWidget> veil;

    // Navigation content views: the top screen's view and the stack seen last.
    std::weak_ptr<View> lastTop;
    std::vector<std::weak_ptr<platform::ViewController>> lastStack;
    bool hadTop = false;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // The engine widget is the web view's again (see GtkWebView::setHeldByWindow).
    ~Node() {
        dropUnderlay();
        dropVeil();
        if (isWebView) GtkWebView::setHeldByWindow(widget.get(), false);
    }

    void endSlide() {
        slideTimer.cancel();
        dropUnderlay();
    }
    void dropUnderlay() {
        if (underlay && gtk_widget_get_parent(underlay.get())) gtk_widget_unparent(underlay.get());
        underlay.reset();
    }
    void dropVeil() {
        if (veil && gtk_widget_get_parent(veil.get())) gtk_widget_unparent(veil.get());
        veil.reset();
        veilStep = -1;
    }

    void applyPlacement() const {
        if (!parent) return;
        graphene_point_t at = GRAPHENE_POINT_INIT(float(center.x + slide), float(center.y));
        GskTransform* t = gsk_transform_translate(nullptr, &at);
        if (!transform.isIdentity()) t = affine(t, transform);
        graphene_point_t corner = GRAPHENE_POINT_INIT(float(-size.width / 2), float(-size.height / 2));
        t = gsk_transform_translate(t, &corner);
        const int width = std::max(0, int(std::lround(size.width))), height = std::max(0, int(std::lround(size.height)));
        if (veil && gtk_widget_get_parent(veil.get()) == parent) viewBoxPlace(veil.get(), width, height, gsk_transform_ref(t));
        viewBoxPlace(widget.get(), width, height, t);
    }
};

GtkWindowHost::GtkWindowHost(std::shared_ptr<platform::Window> window, const std::string& title)
    : window_(std::move(window)) {
    // The keys act on the screen this window shows the reader (noted in nameAfterNextPaint).
    window_->setShownScreenNoted(true);
    // GTK owns new toplevels; we keep a reference of our own and destroy the window when we go.
    gtkWindow_ = GObjectPtr<GtkWindow>::ref(GTK_WINDOW(gtk_window_new()));
    // The window is as large as the device's screen; it changes only when the device turns.
    gtk_window_set_resizable(gtkWindow_.get(), FALSE);
    closeRequest_ = SignalConnection::connect<gboolean(GtkWindow*)>(
        gtkWindow_.get(), "close-request",
        [this](GtkWindow* gtkWindow) -> gboolean {
            gtk_widget_set_visible(GTK_WIDGET(gtkWindow), FALSE);
            if (drivesLifecycle_) {
                Application::shared().enterBackground();
                Application::shared().terminate();
            }
            if (closeHandler_) closeHandler_();
            return TRUE;
        },
        TRUE);
    activeNotice_ = SignalConnection::connect<void(GObject*, GParamSpec*)>(
        gtkWindow_.get(), "notify::is-active", [this](GObject*, GParamSpec*) { windowActiveChanged(gtk_window_is_active(gtkWindow_.get())); });
    buildChrome(title);
    baseTitle_ = title;
    badgeObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        Application::kBadgeNumberDidChangeNotification, nullptr, [this](const platform::Notification&) { nameAfterNextPaint(); });

    input_ = std::make_unique<TouchInput>(content_.get(), window_);
    input_->setStatusBar([] { return statusBarHeight(); },
                         [this](platform::Point p) {
                             // Taps on the status bar reach the end of the responder chain.
                             platform::Touch touch;
                             touch.locationInWindow = touch.previousLocationInWindow = p;
                             touch.window = window_;
                             platform::Event event;
                             event.touches.push_back(touch);
                             Application::shared().touchesReachedApplication(event.touches, event,
                                                                             platform::TouchPhase::Began);
                             event.touches.front().phase = platform::TouchPhase::Ended;
                             Application::shared().touchesReachedApplication(event.touches, event,
                                                                             platform::TouchPhase::Ended);
                         });
    alerts_ = std::make_unique<GtkAlertPresenter>(gtkWindow_.get(), title);
    mailComposers_ = std::make_unique<GtkMailComposerPresenter>(gtkWindow_.get());
    composeSheets_ = std::make_unique<GtkComposeSheetPresenter>(gtkWindow_.get());
    searchPanels_ = std::make_unique<GtkSearchPanelPresenter>(gtkWindow_.get());
    imagePickers_ = std::make_unique<GtkImagePickerPresenter>(gtkWindow_.get());
    contacts_ = std::make_unique<GtkContactPresenter>(gtkWindow_.get());
    shareSheets_ = std::make_unique<GtkShareSheetPresenter>(gtkWindow_.get());
    prints_ = std::make_unique<GtkPrintPresenter>(gtkWindow_.get());
    openIns_ = std::make_unique<GtkOpenInPresenter>(gtkWindow_.get());
    eventEditors_ = std::make_unique<GtkEventEditorPresenter>(gtkWindow_.get());
    pasteboard_ = std::make_unique<GtkPasteboard>(gtk_widget_get_display(GTK_WIDGET(gtkWindow_.get())));

    if (liveHosts().empty()) {
        View::setChangeObserver(&GtkWindowHost::viewChanged);
        platform::setViewRenderer(&GtkWindowHost::renderView);
        platform::AlertView::setPresenter(alerts_.get());
        // Alerts shown before there was a window to show them over.
        for (auto& alert : platform::AlertView::visibleAlerts()) alerts_->showAlert(*alert);
        platform::MailComposer::setPresenter(mailComposers_.get());
        for (auto& composer : platform::MailComposer::visibleComposers()) mailComposers_->showComposer(*composer);
        platform::ComposeSheet::setPresenter(composeSheets_.get());
        for (auto& sheet : platform::ComposeSheet::visibleSheets()) composeSheets_->showSheet(*sheet);
        platform::SearchPanel::setPresenter(searchPanels_.get());
        platform::ImagePickerController::setPresenter(imagePickers_.get());
        for (auto& picker : platform::ImagePickerController::visiblePickers()) imagePickers_->showPicker(*picker);
        GtkContactPresenter::install(contacts_.get());
        platform::ShareSheet::setPresenter(shareSheets_.get());
        for (auto& sheet : platform::ShareSheet::visibleSheets()) shareSheets_->showSheet(*sheet);
        platform::PrintInteractionController::setPresenter(prints_.get());
        platform::DocumentInteractionController::setPresenter(openIns_.get());
        for (auto& controller : platform::DocumentInteractionController::visibleControllers())
            openIns_->showOpenInMenu(*controller);
        platform::EventEditViewController::setPresenter(eventEditors_.get());
        for (auto& editor : platform::EventEditViewController::visibleEditors()) eventEditors_->showEditor(*editor);
        platform::Pasteboard::setBackend(pasteboard_.get());
        // Movies play on screen while a window shows them.
        platform::MoviePlayer::setFactory(makeGtkMovieBackend);
    }
    liveHosts().push_back(this);
    sync();
}

std::optional<platform::Image> GtkWindowHost::renderView(const platform::View& view) {
    if (!platform::MainLoop::main().isMainThread()) return std::nullopt;
    for (GtkWindowHost* host : liveHosts()) {
        auto it = host->nodes_.find(&view);
        if (it != host->nodes_.end() && it->second->widget) return pictureOfWidget(it->second->widget.get());
    }
    return std::nullopt;
}

GtkWindowHost::~GtkWindowHost() {
    window_->setShownScreenNoted(false);
    if (badgeObserver_) platform::NotificationCenter::defaultCenter().removeObserver(badgeObserver_);
    auto& hosts = liveHosts();
    const bool presenting = !hosts.empty() && hosts.front() == this;
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    if (hosts.empty()) {
        View::setChangeObserver(nullptr);
        platform::setViewRenderer(nullptr);
        platform::MoviePlayer::setFactory(nullptr);
    }
    if (presenting) {
        platform::AlertView::setPresenter(hosts.empty() ? nullptr : &hosts.front()->alertPresenter());
        if (!hosts.empty()) {
            for (auto& alert : platform::AlertView::visibleAlerts()) hosts.front()->alertPresenter().showAlert(*alert);
        }
        platform::MailComposer::setPresenter(hosts.empty() ? nullptr : &hosts.front()->mailComposerPresenter());
        if (!hosts.empty()) {
            for (auto& composer : platform::MailComposer::visibleComposers())
                hosts.front()->mailComposerPresenter().showComposer(*composer);
        }
        platform::ComposeSheet::setPresenter(hosts.empty() ? nullptr : &hosts.front()->composeSheetPresenter());
        if (!hosts.empty()) {
            for (auto& sheet : platform::ComposeSheet::visibleSheets())
                hosts.front()->composeSheetPresenter().showSheet(*sheet);
        }
        // An open search panel closes with the window that drew it.
        if (auto panel = platform::SearchPanel::visiblePanel()) panel->close();
        platform::SearchPanel::setPresenter(hosts.empty() ? nullptr : &hosts.front()->searchPanelPresenter());
        platform::ImagePickerController::setPresenter(hosts.empty() ? nullptr : &hosts.front()->imagePickerPresenter());
        if (!hosts.empty()) {
            for (auto& picker : platform::ImagePickerController::visiblePickers())
                hosts.front()->imagePickerPresenter().showPicker(*picker);
        }
        GtkContactPresenter::install(hosts.empty() ? nullptr : hosts.front()->contacts_.get());
        platform::ShareSheet::setPresenter(hosts.empty() ? nullptr : &hosts.front()->shareSheetPresenter());
        if (!hosts.empty()) {
            for (auto& sheet : platform::ShareSheet::visibleSheets()) hosts.front()->shareSheetPresenter().showSheet(*sheet);
        }
        platform::PrintInteractionController::setPresenter(hosts.empty() ? nullptr : hosts.front()->prints_.get());
        platform::DocumentInteractionController::setPresenter(hosts.empty() ? nullptr : hosts.front()->openIns_.get());
        if (!hosts.empty()) {
            for (auto& controller : platform::DocumentInteractionController::visibleControllers())
                hosts.front()->openInPresenter().showOpenInMenu(*controller);
        }
        platform::EventEditViewController::setPresenter(hosts.empty() ? nullptr : hosts.front()->eventEditors_.get());
        if (!hosts.empty()) {
            for (auto& editor : platform::EventEditViewController::visibleEditors())
                hosts.front()->eventEditors_->showEditor(*editor);
        }
        platform::Pasteboard::setBackend(hosts.empty() ? nullptr : hosts.front()->pasteboard_.get());
    }
    pendingSync_.cancel();
    afterPaint_.disconnect();
    uncover();
    if (loadingTick_) gtk_widget_remove_tick_callback(content_.get(), loadingTick_);
    loadingTick_ = 0;
    clock_.cancel();
    closeRequest_.disconnect();
    activeNotice_.disconnect();
    surfaceNotice_.disconnect();
    input_.reset();
    alerts_.reset();
    mailComposers_.reset();
    composeSheets_.reset();
    prints_.reset();
    openIns_.reset();
    eventEditors_.reset();
    // Engine widgets belong to their web views, which may outlive this window.
    for (auto& [view, node] : nodes_) {
        node->endSlide();
        if (node->isWebView && gtk_widget_get_parent(node->widget.get())) gtk_widget_unparent(node->widget.get());
    }
    gtk_window_destroy(gtkWindow_.get());
    nodes_.clear();
}

std::string GtkWindowHost::nameForShown() const {
    const long badge = Application::shared().applicationIconBadgeNumber();
    std::string text = badge > 0 ? baseTitle_ + " (" + std::to_string(badge) + ")" : baseTitle_;
    const std::string shown = shownTitle();
    if (!shown.empty() && shown != baseTitle_) text += " \u2014 " + shown;
    return text;
}

bool GtkWindowHost::showsTopScreenInPicture() const {
    // The tree last synced is the one painted (see nameAfterNextPaint); it shows the screen on
    // top now only while no other screen came on top since.
    if (cover_ || waitingForPaint_ || syncedTop_.lock().get() != platform::topScreen(*window_)) return false;
    // A screen sliding in shows nothing of itself while its slide waits at its start.
    for (const View* view : sliding_) {
        auto found = nodes_.find(view);
        if (found == nodes_.end()) continue;
        const Node& node = *found->second;
        if (node.seen && node.slideTimer.isActive() && node.slideFrom != 0 && !node.slideBegun()) return false;
    }
    return true;
}

std::string GtkWindowHost::title() const {
    const char* text = gtk_window_get_title(gtkWindow_.get());
    return text ? text : "";
}

void GtkWindowHost::buildChrome(const std::string& title) {
    // Title bar with the window's menu.
    GtkWidget* header = gtk_header_bar_new();
    gtk_window_set_titlebar(gtkWindow_.get(), header);
    gtk_window_set_title(gtkWindow_.get(), title.c_str());
    GMenu* menu = g_menu_new();
    g_menu_append(menu, "Search…", "win.search");
    g_menu_append(menu, "Rotate", "win.rotate");
    GtkWidget* menuButton = gtk_menu_button_new();
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menuButton), "open-menu-symbolic");
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menuButton), G_MENU_MODEL(menu));
    g_object_unref(menu);
    gtk_header_bar_pack_end(GTK_HEADER_BAR(header), menuButton);

    GSimpleActionGroup* actions = g_simple_action_group_new();
    GSimpleAction* rotateAction = g_simple_action_new("rotate", nullptr);
    // The action lives as long as the window's action group; the connection goes with it.
    using Activate = BoxFor<void(GSimpleAction*, GVariant*)>;
    g_signal_connect_data(rotateAction, "activate", G_CALLBACK(&Activate::Box::call),
                          Activate::make([this](GSimpleAction*, GVariant*) { rotate(); }),
                          &Activate::Box::template destroyClosure<GClosure*>, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(rotateAction));
    g_object_unref(rotateAction);
    GSimpleAction* printAction = g_simple_action_new("print", nullptr);
    g_signal_connect_data(printAction, "activate", G_CALLBACK(&Activate::Box::call),
                          Activate::make([this](GSimpleAction*, GVariant*) { printTopScreen(); }),
                          &Activate::Box::template destroyClosure<GClosure*>, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(printAction));
    g_object_unref(printAction);
    GSimpleAction* searchAction = g_simple_action_new("search", nullptr);
    g_signal_connect_data(searchAction, "activate", G_CALLBACK(&Activate::Box::call),
                          Activate::make([](GSimpleAction*, GVariant*) { platform::SearchPanel::create()->present(); }),
                          &Activate::Box::template destroyClosure<GClosure*>, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(searchAction));
    g_object_unref(searchAction);
    gtk_widget_insert_action_group(GTK_WIDGET(gtkWindow_.get()), "win", G_ACTION_GROUP(actions));
    g_object_unref(actions);

    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(keys), GTK_SHORTCUT_SCOPE_GLOBAL);
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_r, GDK_CONTROL_MASK), gtk_named_action_new("win.rotate")));
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_p, GDK_CONTROL_MASK), gtk_named_action_new("win.print")));
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_f, GDK_CONTROL_MASK), gtk_named_action_new("win.search")));
    gtk_widget_add_controller(GTK_WIDGET(gtkWindow_.get()), keys);

    // The keys that stand for touches (KeyInput.h): before the focused widget unless it needs the
    // key itself (a text field, a page), and after it for what it lets through. Where the person
    // types, Escape ends the typing and the field's keys never leave the screen.
    for (const GtkPropagationPhase phase : {GTK_PHASE_CAPTURE, GTK_PHASE_BUBBLE}) {
        GtkEventController* commands = gtk_event_controller_key_new();
        gtk_event_controller_set_propagation_phase(commands, phase);
        using KeyPressed = BoxFor<gboolean(GtkEventControllerKey*, guint, guint, GdkModifierType)>;
        g_signal_connect_data(commands, "key-pressed", G_CALLBACK(&KeyPressed::Box::call),
                              KeyPressed::make([this, phase](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state) -> gboolean {
                                  GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(gtkWindow_.get()));
                                  switch (keyRoute(keyval, state, focus, phase == GTK_PHASE_BUBBLE)) {
                                      case KeyRoute::Focus: return dropsTyping(focus) ? TRUE : FALSE;
                                      case KeyRoute::EndTyping:
                                          endTyping(focus);
                                          scheduleSync();
                                          return TRUE;
                                      case KeyRoute::Command: break;
                                  }
                                  return performKeyCommand(*keyCommandFor(keyval, state)) ? TRUE : FALSE;
                              }),
                              &KeyPressed::Box::template destroyClosure<GClosure*>, GConnectFlags(0));
        gtk_widget_add_controller(GTK_WIDGET(gtkWindow_.get()), commands);
    }

    // The view tree under the status-bar strip.
    content_ = GObjectPtr<GtkWidget>::sink(gtk_overlay_new());
    // Exactly the platform window's size, even while the GTK window is still larger.
    gtk_widget_set_halign(content_.get(), GTK_ALIGN_START);
    gtk_widget_set_valign(content_.get(), GTK_ALIGN_START);
    statusBar_ = GObjectPtr<GtkWidget>::sink(gtk_drawing_area_new());
    gtk_widget_set_valign(statusBar_.get(), GTK_ALIGN_START);
    gtk_widget_set_halign(statusBar_.get(), GTK_ALIGN_FILL);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(statusBar_.get()), pixels(kStatusBarHeight));
    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(statusBar_.get()),
        [](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer host) {
            drawStatusBar(cr, width, height, static_cast<GtkWindowHost*>(host)->shownStatusBarStyle());
        },
        this, nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(content_.get()), statusBar_.get());
    // The content keeps the platform window's size in points; the frame around it is what the
    // screen has room for, and draws the content scaled into it.
    frame_ = GObjectPtr<GtkWidget>::sink(viewBoxNew());
    gtk_widget_set_halign(frame_.get(), GTK_ALIGN_START);
    gtk_widget_set_valign(frame_.get(), GTK_ALIGN_START);
    gtk_widget_set_parent(content_.get(), frame_.get());
    gtk_window_set_child(gtkWindow_.get(), frame_.get());
    // The clock in the strip; the status bar's own changes (shown, style) post no view notice.
    clock_ = SourceHandle::timeout(1, [this] {
        const Application& app = Application::shared();
        if (app.isStatusBarHidden() != statusBarHidden_ || app.statusBarStyle() != statusBarStyle_) scheduleSync();
        // Pages name themselves as they load: the title follows within a second.
        if (nameForShown() != this->title()) nameAfterNextPaint();
        // Drawn again only when the minute changes: a window where nothing changes is not redrawn.
        if (std::string now = clockText(); now != shownClock_) {
            shownClock_ = std::move(now);
            gtk_widget_queue_draw(statusBar_.get());
        }
        return true;
    });
}

double GtkWindowHost::statusBarHeight() {
    return Application::shared().isStatusBarHidden() ? 0 : kStatusBarHeight;
}

void GtkWindowHost::windowMinimizedChanged(bool minimized) {
    if (minimized == minimized_) return;
    minimized_ = minimized;
    if (!drivesLifecycle_) return;
    if (minimized) Application::shared().enterBackground();
    else Application::shared().enterForeground();
}

void GtkWindowHost::windowActiveChanged(bool active) {
    if (!drivesLifecycle_ || minimized_) return;
    if (active) Application::shared().becomeActive();
    else Application::shared().resignActive();
}

bool GtkWindowHost::printTopScreen() {
    platform::ViewController* screen = platform::topScreen(*window_);
    return screen && platform::PrintCommand::perform(*screen);
}

bool GtkWindowHost::performKeyCommand(platform::KeyCommand command) {
    // A key pressed while the window does not show the screen on top is dropped there
    // (KeyCommands::perform): it was meant for the screen shown, which has gone or is going.
    const bool taken = platform::KeyCommands::perform(*window_, command);
    if (taken) scheduleSync();
    return taken;
}

bool GtkWindowHost::dropsTyping(GtkWidget* focus) const {
    // A field (or a page) of a screen types for the screen on top; while the window does not show
    // that screen, what is typed would land unseen in a field the reader did not pick. A field that
    // belongs to no screen (a toolbar's page over the navigation) stays where the reader put it
    // across the change, so its letters are kept.
    if (!focus || window_->showsTopScreen() || !gtk_widget_is_ancestor(focus, content_.get())) return false;
    if (!belongsToAScreen(focus)) return false;
    ZVLog("[KEYS] typing dropped: the screen it was meant for has gone or is going");
    return true;
}

bool GtkWindowHost::belongsToAScreen(GtkWidget* focus) const {
    // The innermost view whose widget holds the focus.
    const View* holder = nullptr;
    GtkWidget* holderWidget = nullptr;
    for (const auto& [view, node] : nodes_) {
        GtkWidget* widget = node->widget.get();
        if (!widget || (widget != focus && !gtk_widget_is_ancestor(focus, widget))) continue;
        if (holderWidget && !gtk_widget_is_ancestor(widget, holderWidget)) continue;
        if (auto live = node->view.lock()) {
            holder = live.get();
            holderWidget = widget;
        }
    }
    // Its nearest controller: a screen, or a container (the navigation, the window's root) that
    // holds the screens and the bars over them.
    for (const View* v = holder; v; v = v->superview()) {
        const platform::ViewController* owner = v->viewController();
        if (!owner) continue;
        return !dynamic_cast<const platform::NavigationController*>(owner) && owner != window_->rootViewController();
    }
    return true;
}

std::string GtkWindowHost::shownTitle() const {
    platform::ViewController* screen = platform::topScreen(*window_);
    if (!screen) return "";
    // A screen's own name is what the reader sees of it only on a navigation bar that shows; under
    // a hidden bar the window takes the name the page shows, as the reader reads it.
    const std::string own = !screen->title().empty() ? screen->title() : screen->navigationItem().title;
    const platform::NavigationController* navigation = screen->navigationController();
    if (!own.empty() && navigation && !navigation->isNavigationBarHidden()) return own;
    if (!screen->isViewLoaded()) return own;
    // A template screen is named by the page it shows: the page with a title that covers most of
    // the screen (its bars are pages too). What lies outside the screen does not count: a pager
    // keeps its neighbouring pages, as large as the shown one, beside it.
    std::string shown;
    double largest = 0;
    platform::View& root = screen->view();
    std::vector<platform::View*> views{&root};
    for (size_t i = 0; i < views.size(); ++i) {
        platform::View* view = views[i];
        if (view->isHidden()) continue;
        // A web page names itself; a page drawn natively says its name (platform::NamedPage).
        std::string title;
        if (auto* page = dynamic_cast<GtkWebView*>(view)) {
            const char* named = webkit_web_view_get_title(page->webKitView());
            if (named) title = named;
        } else if (auto* named = dynamic_cast<const platform::NamedPage*>(view)) {
            title = named->pageTitle();
        }
        if (!title.empty()) {
            const platform::Rect seen = view->convertRectToView(view->bounds(), &root).intersection(root.bounds());
            const double area = seen.width() * seen.height();
            if (area > largest) {
                largest = area;
                shown = std::move(title);
            }
        }
        for (const auto& child : view->subviews()) views.push_back(child.get());
    }
    return shown.empty() ? own : shown;
}
bool GtkWindowHost::rotate() {
    Application& app = Application::shared();
    const bool turned = app.setDeviceOrientation(nextOrientation(app.deviceOrientation()));
    sync();
    return turned;
}

void GtkWindowHost::viewChanged(View& /*view*/, const char* /*property*/) {
    for (GtkWindowHost* host : liveHosts()) host->scheduleSync();
}

void GtkWindowHost::scheduleSync() {
    if (pendingSync_.isActive()) return;
    // At the default priority, ahead of layout and painting: an idle would wait behind every
    // busy source of a running launch (and the window would show an old tree meanwhile).
    pendingSync_ = SourceHandle::timeout(0, [this] {
        sync();
        return false;
    });
}

void GtkWindowHost::show() {
    if (!window_->isVisible()) window_->makeKeyAndVisible();
    sync();
    gtk_window_present(gtkWindow_.get());
    // On the monitor the window came up on.
    fitToScreen(shownSize_);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow_.get()));
    if (surface && GDK_IS_TOPLEVEL(surface) && !surfaceNotice_.isConnected()) {
        surfaceNotice_ = SignalConnection::connect<void(GObject*, GParamSpec*)>(
            surface, "notify::state", [this](GObject* object, GParamSpec*) {
                windowMinimizedChanged((gdk_toplevel_get_state(GDK_TOPLEVEL(object)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0);
            });
    }
}

GtkWidget* GtkWindowHost::widgetForView(const View* view) const {
    auto found = nodes_.find(view);
    if (found == nodes_.end() || !found->second->seen) return nullptr;
    return found->second->widget.get();
}

bool GtkWindowHost::isSliding(const View* view) const {
    auto found = nodes_.find(view);
    return found != nodes_.end() && found->second->slideTimer.isActive();
}

GtkWindowHost::Node& GtkWindowHost::nodeFor(View& view) {
    auto& slot = nodes_[&view];
    // A node left by a view that has gone (another view may have its address now) is replaced.
    if (slot && slot->view.lock().get() != &view) {
        if (GtkWidget* old = slot->widget.get(); old && gtk_widget_get_parent(old)) gtk_widget_unparent(old);
        slot.reset();
    }
    if (slot) return *slot;

    slot = std::make_unique<Node>();
    Node& node = *slot;
    node.view = view.weak_from_this();
    if (auto* webView = dynamic_cast<GtkWebView*>(&view)) {
        node.isWebView = true;
        node.widget = GObjectPtr<GtkWidget>::ref(webView->widget());
        // Ours to take out of the tree, also when its web view goes before the next sync.
        GtkWebView::setHeldByWindow(node.widget.get(), true);
        return node;
    }
    node.widget = GObjectPtr<GtkWidget>::sink(viewBoxNew());
    std::shared_ptr<const Look> look = node.look;
    node.background = GObjectPtr<GtkWidget>::sink(
        snapshotAreaNew([look](GtkSnapshot* snapshot, int width, int height) { paintLook(*look, snapshot, width, height); }));
    gtk_widget_set_can_target(node.background.get(), FALSE);
    gtk_widget_set_parent(node.background.get(), node.widget.get());
    node.content = ViewContent::create(view);
    if (node.content) {
        for (GtkWidget* widget : node.content->widgets()) gtk_widget_set_parent(widget, node.widget.get());
    }
    return node;
}

void GtkWindowHost::placeChild(GtkWidget* box, View& child, Node& node, const Rect& parentBounds) {
    GtkWidget* widget = node.widget.get();
    if (gtk_widget_get_parent(widget) != box) {
        if (gtk_widget_get_parent(widget)) gtk_widget_unparent(widget);
        gtk_widget_set_parent(widget, box);
    }
    node.parent = box;
    node.center = {child.center().x - parentBounds.origin.x, child.center().y - parentBounds.origin.y};
    // At rest unless it slides, or rides along with a screen that slides.
    if (node.slide != 0 && !node.slideTimer.isActive() &&
        std::none_of(sliding_.begin(), sliding_.end(), [&](const View* screen) {
            auto found = nodes_.find(screen);
            return found != nodes_.end() && found->second->ridesWith(child);
        }))
        node.slide = 0;
    node.size = child.bounds().size;
    node.transform = platform::ViewMotion::presentationTransform(child);
    node.applyPlacement();
}

void GtkWindowHost::startSlide(View& view, Node& node, double from) {
    node.dropUnderlay();
    node.slideCompanions.clear();
    node.slideFrom = node.slide = from;
    node.slideElapsed = 0;
    node.slideLastStep = g_get_monotonic_time();
    Node* target = &node;
    const View* sliding = &view;
    sliding_.insert(sliding);
    gtk_widget_set_overflow(node.widget.get(), GTK_OVERFLOW_HIDDEN);  // see syncView
    node.slideTimer = SourceHandle::timeout(1.0 / 60, [this, target, sliding] {
        // Behind the picture of what was shown before, the slide waits at its start; it goes on by
        // the time passed, but never by more than one step at a time.
        const gint64 now = g_get_monotonic_time();
        const gint64 longestStep = gint64(kSlideSeconds * 1e6 / kSlideLeastSteps);
        if (cover_) target->slideElapsed = 0;
        else target->slideElapsed += std::min(std::max<gint64>(now - target->slideLastStep, 0), longestStep);
        target->slideLastStep = now;
        const double t = std::min(1.0, target->slideElapsed / (kSlideSeconds * 1e6));
        const double eased = 1 - (1 - t) * (1 - t) * (1 - t);  // fast at first, settling at the end
        const bool begun = target->slideBegun();
        target->slide = target->slideFrom * (1 - eased);
        target->applyPlacement();
        for (const auto& weak : target->slideCompanions) {
            auto companion = weak.lock();
            if (auto found = companion ? nodes_.find(companion.get()) : nodes_.end(); found != nodes_.end()) {
                found->second->slide = target->slide;
                found->second->applyPlacement();
            }
        }
        if (!begun && target->slideBegun()) nameAfterNextPaint();  // the screen comes into the window's picture now
        if (t < 1) return true;
        // It covers what it came over now, and shows what lies beside it as it lies.
        target->dropUnderlay();
        target->slideCompanions.clear();
        sliding_.erase(sliding);
        followWhatLiesUnderTheClock();
        scheduleSync();
        return false;
    });
}

bool GtkWindowHost::coverUntilPagesDrawn() {
    // The tree's picture only: the status-bar strip is drawn once, over it, as it is now (a
    // picture of it would show its clock and the live one on top of each other).
    GtkWidget* tree = gtk_overlay_get_child(GTK_OVERLAY(content_.get()));
    auto still = tree ? drawWidget(tree) : GObjectPtr<GdkTexture>();
    if (!still) return false;
    // What the picture shows of each view: a slide brings in with its screen what was not there.
    for (auto& [view, node] : nodes_)
        node->inPicture = gtk_widget_is_drawable(node->widget.get()) && gtk_widget_get_opacity(node->widget.get()) > 0;
    // The clock keeps the look it shows until no picture lies under it (one taken while an
    // earlier picture still lies there shows that one's strip).
    if (!statusBarOfPicture_) statusBarOfPicture_ = StatusBarShown{statusBarHidden_, statusBarStyle_};
    cover_ = GObjectPtr<GtkWidget>::sink(gtk_picture_new_for_paintable(GDK_PAINTABLE(still.get())));
    gtk_picture_set_content_fit(GTK_PICTURE(cover_.get()), GTK_CONTENT_FIT_FILL);
    gtk_overlay_add_overlay(GTK_OVERLAY(content_.get()), cover_.get());
    // The strip stays the top overlay.
    gtk_overlay_remove_overlay(GTK_OVERLAY(content_.get()), statusBar_.get());
    gtk_overlay_add_overlay(GTK_OVERLAY(content_.get()), statusBar_.get());
    coveredSince_ = g_get_monotonic_time();
    toldLate_ = false;
    ZVLog("[WINDOW] a screen comes: the window shows what it showed until its pages are drawn");
    using Tick = BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
    coverTick_ = gtk_widget_add_tick_callback(content_.get(), &Tick::Box::call, Tick::make([this](GtkWidget*, GdkFrameClock*) -> gboolean {
        const gint64 now = g_get_monotonic_time();
        gint64 drawnAt = 0;
        if (!pagesDrawn(&drawnAt)) {
            if (now - coveredSince_ < kHeldPictureSeconds * 1e6) return G_SOURCE_CONTINUE;
            coverTick_ = 0;  // removed by our answer
            showLoadingStates();
            return G_SOURCE_REMOVE;
        }
        // Pages drawn before the change count from the change.
        ZVLog("[WINDOW] pages came on screen %.0f ms after the change, %.0f ms after they were drawn",
              (now - coveredSince_) / 1e3, (now - std::max(coveredSince_, drawnAt)) / 1e3);
        coverTick_ = 0;  // removed by our answer
        uncover();
        nameAfterNextPaint();  // by the frame that paints what the picture hid
        return G_SOURCE_REMOVE;
    }, G_SOURCE_REMOVE), &Tick::Box::destroy);
    return true;
}

void GtkWindowHost::showLoadingStates() {
    int coming = 0;
    forShownWebViews(*window_, [&](GtkWebView& webView) {
        if (!canBeSeen(webView, *window_) || webView.pageDrawing() != GtkWebView::PageDrawing::Coming) return;
        auto found = nodes_.find(&webView);
        if (found == nodes_.end() || !found->second->seen) return;
        found->second->loading = true;
        found->second->loadingSince = coveredSince_;
        ++coming;
    });
    ZVLog("[WINDOW] %d page(s) not drawn within %.1f s: the window shows the screen with their loading state", coming,
          kHeldPictureSeconds);
    // The loading state and what the picture hid come in the same frame.
    for (auto& [view, node] : nodes_) {
        if (!node->loading) continue;
        if (auto shown = node->view.lock()) syncLoadingState(*shown, *node);
    }
    uncover();
    nameAfterNextPaint();
}

void GtkWindowHost::syncLoadingState(View& page, Node& node) {
    auto* webView = dynamic_cast<GtkWebView*>(&page);
    if (node.loading && (!webView || webView->pageDrawing() != GtkWebView::PageDrawing::Coming)) node.loading = false;
    if (!node.loading || !node.parent) {
        node.dropVeil();
        return;
    }
    if (!node.veil) {
        node.veil = GObjectPtr<GtkWidget>::sink(gtk_drawing_area_new());
        gtk_widget_set_can_target(node.veil.get(), FALSE);
        gtk_drawing_area_set_draw_func(
            GTK_DRAWING_AREA(node.veil.get()),
            [](GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer) { drawLoadingState(cr, width, height); },
            nullptr, nullptr);
    }
    if (gtk_widget_get_parent(node.veil.get()) != node.parent) {
        if (gtk_widget_get_parent(node.veil.get())) gtk_widget_unparent(node.veil.get());
        gtk_widget_insert_after(node.veil.get(), node.parent, node.widget.get());
    }
    const int width = pixels(node.size.width), height = pixels(node.size.height);
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(node.veil.get()), width);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(node.veil.get()), height);
    gtk_widget_set_visible(node.veil.get(), gtk_widget_get_visible(node.widget.get()));
    node.applyPlacement();
    if (!loadingTick_) {
        using Tick = BoxFor<gboolean(GtkWidget*, GdkFrameClock*)>;
        loadingTick_ = gtk_widget_add_tick_callback(content_.get(), &Tick::Box::call, Tick::make([this](GtkWidget*, GdkFrameClock*) -> gboolean {
            followLoadingPages();
            if (loadingTick_) return G_SOURCE_CONTINUE;
            return G_SOURCE_REMOVE;
        }, G_SOURCE_REMOVE), &Tick::Box::destroy);
    }
}

void GtkWindowHost::followLoadingPages() {
    const gint64 now = g_get_monotonic_time();
    bool anyLoading = false;
    for (auto& [view, node] : nodes_) {
        if (!node->loading) continue;
        auto shown = node->view.lock();
        auto* webView = dynamic_cast<GtkWebView*>(shown.get());
        if (!node->seen || !webView || webView->pageDrawing() != GtkWebView::PageDrawing::Coming) {
            if (webView && webView->pageDrawing() == GtkWebView::PageDrawing::Drawn)
                ZVLog("[WINDOW] pages came on screen %.0f ms after the change, %.0f ms after they were drawn",
                      (now - node->loadingSince) / 1e3, (now - std::max(node->loadingSince, webView->drawnAt())) / 1e3);
            node->loading = false;
            node->dropVeil();
            nameAfterNextPaint();
            continue;
        }
        anyLoading = true;
        if (now - node->loadingSince > kSlowPageSeconds * 1e6 && !toldLate_) {
            toldLate_ = true;
            ZVLog("[WINDOW] a page was not drawn within %.0f s: its loading state shows until it is", kSlowPageSeconds);
        }
        // The spinner turns.
        if (node->veil && node->veilStep != spinnerStep()) {
            node->veilStep = spinnerStep();
            gtk_widget_queue_draw(node->veil.get());
        }
    }
    if (!anyLoading) loadingTick_ = 0;  // removed by the tick's answer
}

bool GtkWindowHost::showsLoadingState(const View& page) const {
    auto found = nodes_.find(&page);
    return found != nodes_.end() && found->second->seen && found->second->loading && found->second->veil &&
           gtk_widget_get_mapped(found->second->veil.get());
}

bool GtkWindowHost::pagesShown() const {
    bool shown = true;
    forShownWebViews(*window_, [&](GtkWebView& webView) {
        if (!canBeSeen(webView, *window_) || webView.pageDrawing() != GtkWebView::PageDrawing::Coming) return;
        auto found = nodes_.find(&webView);
        if (found == nodes_.end() || !found->second->loading) shown = false;
    });
    return shown;
}

bool GtkWindowHost::pagesDrawn(gint64* lastDrawnAt) const {
    bool drawn = true;
    forShownWebViews(*window_, [&](GtkWebView& webView) {
        if (!canBeSeen(webView, *window_)) return;
        switch (webView.pageDrawing()) {
            case GtkWebView::PageDrawing::Drawn:
                *lastDrawnAt = std::max(*lastDrawnAt, webView.drawnAt());
                break;
            case GtkWebView::PageDrawing::Coming: drawn = false; break;
            // Nothing comes (no page given, or its engine's process ended): not waited for.
            case GtkWebView::PageDrawing::Nothing: break;
        }
    });
    return drawn;
}

void GtkWindowHost::uncover() {
    if (coverTick_) gtk_widget_remove_tick_callback(content_.get(), coverTick_);
    coverTick_ = 0;
    if (!cover_) return;
    gtk_overlay_remove_overlay(GTK_OVERLAY(content_.get()), cover_.get());
    cover_.reset();
    followWhatLiesUnderTheClock();
}

bool GtkWindowHost::pictureUnderTheClock() const {
    if (cover_) return true;
    const double band = statusBarHeight();
    for (const auto& [view, node] : nodes_) {
        GtkWidget* underlay = node->underlay.get();
        if (!underlay || !gtk_widget_get_parent(underlay)) continue;
        graphene_rect_t shown;
        if (!gtk_widget_compute_bounds(underlay, content_.get(), &shown)) continue;
        // What the widgets around it let be seen of it.
        for (GtkWidget* around = gtk_widget_get_parent(underlay); around && around != content_.get();
             around = gtk_widget_get_parent(around)) {
            graphene_rect_t clip;
            if (gtk_widget_get_overflow(around) == GTK_OVERFLOW_HIDDEN && gtk_widget_compute_bounds(around, content_.get(), &clip) &&
                !graphene_rect_intersection(&shown, &clip, &shown))
                shown = GRAPHENE_RECT_INIT(0, 0, 0, 0);
        }
        if (shown.size.width > 0 && shown.size.height > 0 && shown.origin.y < band) return true;
    }
    return false;
}

void GtkWindowHost::followWhatLiesUnderTheClock() {
    if (!statusBarOfPicture_ || pictureUnderTheClock()) return;
    statusBarOfPicture_.reset();
    showStatusBar();
}

void GtkWindowHost::showStatusBar() {
    gtk_widget_set_visible(statusBar_.get(), !(statusBarOfPicture_ ? statusBarOfPicture_->hidden : statusBarHidden_));
    gtk_widget_queue_draw(statusBar_.get());
}

std::optional<GtkWindowHost::NavigationChange> GtkWindowHost::navigationChangeOf(View& content, const Node& node) {
    View* holder = content.superview();
    auto* navigation = holder ? dynamic_cast<platform::NavigationController*>(holder->viewController()) : nullptr;
    if (!navigation || &navigation->contentView() != &content) return std::nullopt;
    NavigationChange change;
    change.navigation = navigation;
    change.top = content.subviews().empty() ? nullptr : content.subviews().back();
    const std::shared_ptr<View> before = node.lastTop.lock();
    // Only an animated change slides; one made at once shows at once.
    change.slides = node.hadTop && change.top && change.top != before && navigation->isTransitioning() &&
                    View::areAnimationsEnabled();
    if (!change.slides) return change;
    // A screen the stack did not hold before comes in as a push; one that was below comes back
    // as a pop. (Whether the screen shown before is still on the stack does not tell: a change
    // that takes it away at once and pushes another in the same turn is a push.)
    platform::ViewController* coming = change.top->viewController();
    change.push = std::none_of(node.lastStack.begin(), node.lastStack.end(),
                               [&](const auto& screen) { return coming && screen.lock().get() == coming; });
    return change;
}

bool GtkWindowHost::slideComes() {
    bool found = false;
    auto& contents = navigationContents_;
    contents.erase(std::remove_if(contents.begin(), contents.end(), [](const auto& c) { return c.expired(); }), contents.end());
    for (const auto& weak : contents) {
        const std::shared_ptr<View> content = weak.lock();
        auto node = nodes_.find(content.get());
        if (node == nodes_.end() || !node->second->seen || content->window() != window_.get()) continue;
        const auto change = navigationChangeOf(*content, *node->second);
        found = found || (change && change->slides);
    }
    return found;
}

void GtkWindowHost::noteNavigationChange(View& content, Node& node) {
    const auto change = navigationChangeOf(content, node);
    if (!change) return;
    if (std::none_of(navigationContents_.begin(), navigationContents_.end(),
                     [&](const auto& known) { return known.lock().get() == &content; }))
        navigationContents_.push_back(content.weak_from_this());
    // The screen slides in over the picture of what the window showed (sync took it), not over
    // what the tree has under it: the screen it comes over leaves the tree when the navigation's
    // change ends, long before the slide does (which waits for the pages), and a change that took
    // that screen away at once leaves a screen under it that the window never showed, its pages
    // not drawn. The picture lies under the sliding screen until the slide ends. Without a
    // picture (the window not painted yet, or none could be drawn) the screen shows at once.
    if (change->slides && cover_) {
        const double width = content.bounds().size.width;
        Node& top = nodeFor(*change->top);
        startSlide(*change->top, top, change->push ? width : -width);
        // What the navigation's view holds beside its screens and comes with this one (the strip
        // of the back button the navigation gives it, the app's toolbar pages the screen puts
        // back as it appears, a bar it shows) comes in with it: at rest it would stand over the
        // picture of the screen that leaves. What the picture showed already stays where it is.
        for (const auto& beside : change->navigation->view().subviews()) {
            if (beside.get() == &content || beside->isHidden()) continue;
            if (auto found = nodes_.find(beside.get()); found != nodes_.end() && found->second->inPicture) continue;
            top.slideCompanions.push_back(beside);
            Node& besideNode = nodeFor(*beside);
            besideNode.slide = top.slide;
            besideNode.applyPlacement();
        }
        top.underlay = GObjectPtr<GtkWidget>::sink(gtk_picture_new_for_paintable(gtk_picture_get_paintable(GTK_PICTURE(cover_.get()))));
        gtk_picture_set_content_fit(GTK_PICTURE(top.underlay.get()), GTK_CONTENT_FIT_FILL);
        gtk_widget_set_can_target(top.underlay.get(), FALSE);
        gtk_widget_set_parent(top.underlay.get(), node.widget.get());
        // At the window's place (the picture is of the whole window), under the bars.
        const platform::Point origin = content.convertPointFromView({0, 0}, window_.get());
        graphene_point_t at = GRAPHENE_POINT_INIT(float(origin.x - content.bounds().origin.x),
                                                  float(origin.y - content.bounds().origin.y));
        const platform::Size size = window_->bounds().size;
        viewBoxPlace(top.underlay.get(), pixels(size.width), pixels(size.height), gsk_transform_translate(nullptr, &at));
    }
    node.lastTop = change->top;
    node.hadTop = node.hadTop || change->top != nullptr;
    node.lastStack.clear();
    for (const auto& screen : change->navigation->viewControllers()) node.lastStack.push_back(screen);
}

void GtkWindowHost::syncView(View& view, Node& node) {
    node.seen = true;
    GtkWidget* widget = node.widget.get();
    const Rect& bounds = view.bounds();
    const int width = pixels(bounds.size.width), height = pixels(bounds.size.height);
    if (node.isWebView) gtk_widget_set_size_request(widget, width, height);
    else viewBoxSetSize(widget, width, height);
    gtk_widget_set_visible(widget, !view.isHidden());
    gtk_widget_set_opacity(widget, std::clamp(platform::ViewMotion::presentationAlpha(view), 0.0, 1.0));
    // A screen sliding in shows only itself: what it lays out beside it (a pager's neighbouring
    // pages) would slide through the window with it.
    const bool clips = view.clipsToBounds() || node.slideTimer.isActive();
    gtk_widget_set_overflow(widget, clips ? GTK_OVERFLOW_HIDDEN : GTK_OVERFLOW_VISIBLE);
    if (std::string layer = layerStyleClass(view); layer != node.layerClass) {
        if (!node.layerClass.empty()) gtk_widget_remove_css_class(widget, node.layerClass.c_str());
        if (!layer.empty()) gtk_widget_add_css_class(widget, layer.c_str());
        node.layerClass = std::move(layer);
    }
    if (node.isWebView) {
        // The engine draws the page and its scrolling itself, and takes clicks without asking the
        // view tree: it is told when the view or one of its superviews refuses touches.
        gtk_widget_set_can_target(widget, receivesTouches(view));
        if (auto* webView = dynamic_cast<GtkWebView*>(&view)) webView->applyBackgroundColor();
        syncLoadingState(view, node);
        return;
    }

    // Only a changed look is painted again.
    Look look = Look::of(view);
    if (auto backdrop = stackBackdrop(view)) look.background = backdrop;
    GtkWidget* background = node.background.get();
    if (look != *node.look) {
        *node.look = std::move(look);
        gtk_widget_queue_draw(background);
    }
    GtkWidget* previous = background;
    if (node.content) {
        node.content->update(view, width, height);
        if (!node.content->overSubviews() && !node.content->widgets().empty()) previous = node.content->widgets().back();
    }

    noteNavigationChange(view, node);
    for (const auto& subview : view.subviews()) {
        Node& child = nodeFor(*subview);
        syncView(*subview, child);
        placeChild(widget, *subview, child, bounds);
        if (child.underlay && gtk_widget_get_parent(child.underlay.get()) == widget) {
            gtk_widget_insert_after(child.underlay.get(), widget, previous);  // right under it
            previous = child.underlay.get();
        }
        gtk_widget_insert_after(child.widget.get(), widget, previous);  // back to front, as the subviews
        previous = child.widget.get();
        if (!child.isWebView) continue;
        if (child.veil && gtk_widget_get_parent(child.veil.get()) == widget) {
            gtk_widget_insert_after(child.veil.get(), widget, previous);  // right over its page
            previous = child.veil.get();
        }
        // The engine's widget holds no children: views put over a page (an embedded player) are
        // placed beside it, above it, where the page shows them.
        const Rect frame = subview->frame();
        const Rect& pageBounds = subview->bounds();
        const Rect overPage{{bounds.origin.x + pageBounds.origin.x - frame.origin.x,
                             bounds.origin.y + pageBounds.origin.y - frame.origin.y},
                            bounds.size};
        const auto* page = dynamic_cast<const platform::WebView*>(subview.get());
        for (const auto& over : subview->subviews()) {
            // The page's own scroll view stands for the engine's scrolling: nothing to draw.
            if (page && over.get() == &page->scrollView()) continue;
            Node& overNode = nodeFor(*over);
            syncView(*over, overNode);
            placeChild(widget, *over, overNode, overPage);
            gtk_widget_insert_after(overNode.widget.get(), widget, previous);
            previous = overNode.widget.get();
        }
    }
    if (node.content && node.content->overSubviews()) {
        for (GtkWidget* over : node.content->widgets()) {
            gtk_widget_insert_after(over, widget, previous);
            previous = over;
        }
    }
    // Whatever follows the last subview left this view: hidden where it is (see keepOrDrop).
    for (GtkWidget* stale = gtk_widget_get_next_sibling(previous); stale; stale = gtk_widget_get_next_sibling(stale))
        gtk_widget_set_visible(stale, FALSE);
}

void GtkWindowHost::sync() {
    pendingSync_.cancel();
    if (!cover_ && gtk_widget_get_mapped(content_.get())) {
        bool pageComing = false;
        forShownWebViews(*window_, [&](GtkWebView& webView) {
            pageComing = pageComing || !gtk_widget_get_mapped(webView.widget());
        });
        // A screen about to slide in slides over the picture of what the window showed (see
        // noteNavigationChange): it is taken now.
        const bool needsPicture = pageComing || slideComes();
        if (needsPicture && waitingForPaint_) return;  // the change waits for the frame's end
        if (needsPicture && !coverUntilPagesDrawn() && !afterPaint_.isConnected()) {
            // No picture while the content is to be drawn again: the change (and any change
            // made meanwhile) waits for the end of the frame (once), where the content has
            // just been drawn as it stands, and the picture is taken there.
            waitingForPaint_ = true;
            afterPaint_ = SignalConnection::connect<void(GdkFrameClock*)>(
                gtk_widget_get_frame_clock(content_.get()), "after-paint", [this](GdkFrameClock*) {
                    GtkWindowHost* host = this;  // the handler goes with the connection
                    if (!host->waitingForPaint_) return;
                    host->waitingForPaint_ = false;
                    if (!host->cover_) host->coverUntilPagesDrawn();
                    host->scheduleSync();
                });
            gtk_widget_queue_draw(content_.get());
            return;
        }
    }
    afterPaint_.disconnect();
    waitingForPaint_ = false;
    for (auto& [view, node] : nodes_) node->seen = false;
    Node& root = nodeFor(*window_);
    syncView(*window_, root);
    if (gtk_overlay_get_child(GTK_OVERLAY(content_.get())) != root.widget.get()) {
        gtk_overlay_set_child(GTK_OVERLAY(content_.get()), root.widget.get());
    }
    // The window follows the platform window (a rotation swaps its sides).
    const platform::Size size = window_->bounds().size;
    if (size != shownSize_) {
        shownSize_ = size;
        fitToScreen(size);
    }
    statusBarHidden_ = Application::shared().isStatusBarHidden();
    statusBarStyle_ = Application::shared().statusBarStyle();
    showStatusBar();
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        Node& node = *it->second;
        if (node.seen) {
            ++it;
            continue;
        }
        node.endSlide();
        node.loading = false;
        node.dropVeil();
        sliding_.erase(it->first);
        GtkWidget* old = node.widget.get();
        // A view that left the window but lives (a screen under the one pushed over it) keeps its
        // widgets where they are, hidden: taking an engine's widget out of its parent unrealizes
        // it, and the engine then gives the page a new frame buffer at its next showing while
        // keeping the old one, in both processes (about a page's size of shared memory and 9 MB of
        // the web process each time). A view that has gone takes its widgets with it.
        if (!node.view.expired()) {
            if (old) gtk_widget_set_visible(old, FALSE);
            ++it;
            continue;
        }
        if (old && gtk_widget_get_parent(old)) gtk_widget_unparent(old);
        it = nodes_.erase(it);
    }
    platform::ViewController* top = platform::topScreen(*window_);
    syncedTop_ = top ? top->weak_from_this() : std::weak_ptr<platform::ViewController>();
    followWhatLiesUnderTheClock();
    nameAfterNextPaint();
    followMovingViews();
}

void GtkWindowHost::nameAfterNextPaint() {
    // The only place the window is named once it is on screen. A change of the platform's tree
    // (a screen pushed, presented or gone, a page that came) shows only once a sync has mirrored
    // it and a frame has painted that; a picture of what the window showed before may still lie
    // in front, or a page may not be drawn yet. So the name is given at the end of a painted
    // frame, and only when that frame showed the screen on top with its pages: else whatever
    // still stands between (the sync, the picture, the page) asks again when it goes.
    // The screen the keys act on is noted here too: the top screen, once a painted frame shows it
    // (its pages drawn or not: a page still coming shows the screen's own loading state).
    auto name = [](GtkWindowHost& host) {
        if (!host.showsTopScreenInPicture()) return;
        host.window_->noteShownScreen(platform::topScreen(*host.window_));
        // Named once its pages are drawn or show the loading state.
        if (!host.pagesShown()) return;
        const std::string text = host.nameForShown();
        if (text == host.title()) return;
        // Benchmarks time a screen's coming by this line (the window shows it now).
        ZVLog("[WINDOW] title: %s", text.c_str());
        gtk_window_set_title(host.gtkWindow_.get(), text.c_str());
    };
    if (!gtk_widget_get_mapped(content_.get())) {
        name(*this);  // nothing painted yet: the name the window comes up with
        return;
    }
    if (namePaint_.isConnected()) return;
    namePaint_ = SignalConnection::connect<void(GdkFrameClock*)>(
        gtk_widget_get_frame_clock(content_.get()), "after-paint", [this, name](GdkFrameClock*) {
            GtkWindowHost* host = this;  // the handler goes with the connection
            host->namePaint_.disconnect();
            name(*host);
        });
    gtk_widget_queue_draw(content_.get());
}

void GtkWindowHost::followMovingViews() {
    if (motion_.isActive() || !platform::ViewMotion::anyViewMoving()) return;
    // Transforms and alphas that move over time are drawn at their present value every frame
    // until they stand; then the tree is drawn once more at the end values.
    motion_ = SourceHandle::timeout(1.0 / 60, [this] {
        const auto moving = platform::ViewMotion::movingViews();
        for (const auto& view : moving) {
            auto found = nodes_.find(view.get());
            if (found == nodes_.end() || !found->second->seen) continue;
            Node& node = *found->second;
            node.transform = platform::ViewMotion::presentationTransform(*view);
            node.applyPlacement();
            gtk_widget_set_opacity(node.widget.get(), std::clamp(platform::ViewMotion::presentationAlpha(*view), 0.0, 1.0));
        }
        if (!moving.empty()) return true;
        scheduleSync();
        return false;
    });
}

double GtkWindowHost::fittingScale(platform::Size size) const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(gtkWindow_.get()));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow_.get()));
    GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_surface(display, surface) : nullptr;
    GObjectPtr<GdkMonitor> first;
    if (!monitor) {
        first = GObjectPtr<GdkMonitor>::adopt(
            static_cast<GdkMonitor*>(g_list_model_get_item(gdk_display_get_monitors(display), 0)));
        monitor = first.get();
    }
    if (!monitor || size.width <= 0 || size.height <= 0) return 1;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
#ifdef GDK_WINDOWING_X11
    // Panels and docks take their share of the screen.
    if (GDK_IS_X11_MONITOR(monitor)) gdk_x11_monitor_get_workarea(monitor, &area);
#endif
    int titleBar = 0;
    if (GtkWidget* header = gtk_window_get_titlebar(gtkWindow_.get())) {
        gtk_widget_measure(header, GTK_ORIENTATION_VERTICAL, -1, nullptr, &titleBar, nullptr, nullptr);
    }
    // A few pixels for the window's own border.
    constexpr int kBorder = 4;
    const double width = area.width - kBorder, height = area.height - titleBar - kBorder;
    if (width <= 0 || height <= 0) return 1;
    return std::min({1.0, width / size.width, height / size.height});
}

void GtkWindowHost::fitToScreen(platform::Size size) {
    scale_ = fittingScale(size);
    const int width = pixels(size.width * scale_), height = pixels(size.height * scale_);
    viewBoxSetSize(frame_.get(), width, height);
    GskTransform* shrink = scale_ == 1 ? nullptr : gsk_transform_scale(nullptr, float(scale_), float(scale_));
    viewBoxPlace(content_.get(), pixels(size.width), pixels(size.height), shrink);
    gtk_window_set_default_size(gtkWindow_.get(), width, height);
    gtk_widget_queue_resize(GTK_WIDGET(gtkWindow_.get()));
}

std::optional<platform::Error> GtkWindowHost::saveScreenshot(const std::string& path, double timeoutSeconds) {
    sync();
    GtkWidget* widget = content_.get();
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeoutSeconds * 1e6);
    waitForFrames(widget, 2, timeoutSeconds);
    // Pages coming on screen first.
    while (cover_ && g_get_monotonic_time() < end && waitForFrames(widget, 1, timeoutSeconds)) {
    }
    auto error = gui::saveScreenshot(widget, path);
    // A frame caught between two layouts may have drawn nothing yet: the next one is taken.
    while (error && g_get_monotonic_time() < end && waitForFrames(widget, 1, timeoutSeconds))
        error = gui::saveScreenshot(widget, path);
    return error;
}

}  // namespace gui
