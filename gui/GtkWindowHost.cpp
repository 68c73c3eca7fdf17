#include "GtkWindowHost.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "GtkMoviePlayer.h"
#include "GtkWindowHost+Parts.h"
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

// Hosts alive now; the one view-change observer tells each of them. The oldest shows the alerts.
std::vector<GtkWindowHost*>& liveHosts() {
    static std::vector<GtkWindowHost*> hosts;
    return hosts;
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

}  // namespace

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
    pageDrawnObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        GtkWebView::kPageDrawnNotification, nullptr, [this](const platform::Notification&) { pageReportedDrawn(); });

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
    if (pageDrawnObserver_) platform::NotificationCenter::defaultCenter().removeObserver(pageDrawnObserver_);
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
                                      // Typing goes where the focus is, during a change of
                                      // screens too: nothing the person types is lost.
                                      case KeyRoute::Focus: return FALSE;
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
    // A key pressed while the window does not show the screen on top waits there until it does
    // (KeyCommands::perform).
    const bool taken = platform::KeyCommands::perform(*window_, command);
    if (taken) scheduleSync();
    return taken;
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
        // After the view's own handler, which sets the page on its way back.
        node.processEnd = SignalConnection::connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
            webView->webKitView(), "web-process-terminated",
            [this](WebKitWebView*, WebKitWebProcessTerminationReason) { veilEndedPages(); });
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

void GtkWindowHost::showStatusBar() {
    gtk_widget_set_visible(statusBar_.get(), !(statusBarOfPicture_ ? statusBarOfPicture_->hidden : statusBarHidden_));
    gtk_widget_queue_draw(statusBar_.get());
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
