#include "GtkWindowHost+Parts.h"

#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/NamedPage.h"
#include "platform/ui/NavigationController.h"

namespace gui {

using platform::Application;
using platform::View;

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

bool GtkWindowHost::isSliding(const View* view) const {
    auto found = nodes_.find(view);
    return found != nodes_.end() && found->second->slideTimer.isActive();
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
        platform::ViewController* top = platform::topScreen(*host.window_);
        host.window_->noteShownScreen(top);
        // Benchmarks time a screen's coming by this line: the first frame that shows the screen
        // with its own pages drawn (none white, none in its loading state).
        gint64 drawnAt = 0;
        if (top && host.pagesDrawn(&drawnAt) && host.pagesDrawnOf_.lock().get() != top) {
            host.pagesDrawnOf_ = top->weak_from_this();
            host.window_->noteScreenPagesShown(top);
            ZVLog("[WINDOW] the screen's pages are on screen");
        }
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

std::string GtkWindowHost::nameForShown() const {
    const long badge = Application::shared().applicationIconBadgeNumber();
    std::string text = badge > 0 ? baseTitle_ + " (" + std::to_string(badge) + ")" : baseTitle_;
    const std::string shown = shownTitle();
    if (!shown.empty() && shown != baseTitle_) text += " \u2014 " + shown;
    return text;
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

std::string GtkWindowHost::title() const {
    const char* text = gtk_window_get_title(gtkWindow_.get());
    return text ? text : "";
}

}  // namespace gui
