#pragma once
// What the sources of GtkWindowHost share among themselves (not for other code): the mirror's
// node of a view, and the helpers the window's parts use alike.
//   GtkWindowHost.cpp               the window, its chrome, the mirror of the view tree
//   GtkWindowHost+HeldPicture.cpp   the picture of what was shown held while pages come, and
//                                   the loading states of pages not drawn by then
//   GtkWindowHost+ScreenStack.cpp   the screens' changes: slides, the screen shown, its name

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "GtkWebView.h"
#include "GtkWindowHost.h"
#include "ViewBox.h"
#include "ViewDrawing.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace gui {

inline constexpr double kStatusBarHeight = 20;
inline constexpr double kSlideSeconds = 0.3;
// The longest step of a slide: a main loop held longer between two steps (a page drawn on a busy
// machine) does not carry the slide past the frames that show it, which take at least this many.
inline constexpr int kSlideLeastSteps = 8;
// A page coming on screen that has not been drawn after this long is logged (its loading state
// shows meanwhile: see coverUntilPagesDrawn).
inline constexpr double kSlowPageSeconds = 3.0;

// Calls `visit` with every web view of the tree under `view` that is not hidden. A fully
// transparent view shows nothing either: a page turn keeps its pages so while its layers show
// their pictures, and the engine draws no frame of them meanwhile.
template <typename Visit>
void forShownWebViews(platform::View& view, const Visit& visit) {
    if (view.isHidden() || view.alpha() <= 0) return;
    if (auto* webView = dynamic_cast<GtkWebView*>(&view)) visit(*webView);
    for (const auto& subview : view.subviews()) forShownWebViews(*subview, visit);
}

// Whether any of `view` can be seen in `window`: it has a size and lies inside the window and
// inside every superview that clips. A page laid out outside (a pager's neighbours) shows nothing,
// and the engine may draw no frame of it until it comes in. (A screen sliding in is laid out in
// the window: only its picture moves.)
inline bool canBeSeen(const platform::View& view, const platform::View& window) {
    platform::Rect seen = view.convertRectToView(view.bounds(), &window).intersection(window.bounds());
    for (const platform::View* above = view.superview(); above && above != &window && !seen.isEmpty(); above = above->superview()) {
        if (above->clipsToBounds()) seen = seen.intersection(above->convertRectToView(above->bounds(), &window));
    }
    return !seen.isEmpty();
}

inline int pixels(double value) { return std::isfinite(value) ? std::max(0, static_cast<int>(std::lround(value))) : 0; }

// What a navigation's view paints where it has no colour of its own. Its screens and bars cover
// it whole, but the window draws them scaled, and a page's or a picture's edge that falls between
// two pixels lets what lies under the stack show through the edge's pixels: under the screens of
// a tablet lies the side menu on one side and the window's colour on the other, so a bar drew
// a line of two tones along its edge. The stack keeps that window's colour under all of it (what
// the side menu's part of the stack already hides when the menu is closed).
inline std::optional<platform::Color> stackBackdrop(const platform::View& view) {
    auto* navigation = dynamic_cast<platform::NavigationController*>(view.viewController());
    if (!navigation || &navigation->view() != &view) return std::nullopt;
    if (view.backgroundColor() && view.backgroundColor()->alpha > 0) return std::nullopt;
    for (const platform::View* under = view.superview(); under; under = under->superview()) {
        const auto& colour = under->backgroundColor();
        if (colour && colour->alpha > 0) return platform::Color::rgba(colour->red, colour->green, colour->blue);
    }
    return platform::Color::blackColor();
}

// `next` followed by the view transform `m`, built from 2-D steps (translation, rotation, skew,
// scale) so that every renderer draws it; a general matrix is 3-D to GSK.
inline GskTransform* affine(GskTransform* next, const platform::AffineTransform& m) {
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

struct GtkWindowHost::Node {
    std::weak_ptr<platform::View> view;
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
    std::vector<std::weak_ptr<platform::View>> slideCompanions;
    // Whether the widget was drawn in the picture of what the window showed (coverUntilPagesDrawn).
    bool inPicture = false;
    bool ridesWith(const platform::View& view) const {
        return slideTimer.isActive() && std::any_of(slideCompanions.begin(), slideCompanions.end(),
                                                    [&](const auto& c) { return c.lock().get() == &view; });
    }
    // A web view whose page was not drawn when the held picture's time ran out: the window's
    // loading state lies over it (`veil`, just above it in its parent) until it is.
    bool loading = false;
    gint64 loadingSince = 0;
    int veilStep = -1;  // the spinner's step last drawn
    GObjectPtr<GtkWidget> veil;
    // A web view's: its engine's report that the page's process ended (see veilEndedPages).
    SignalConnection processEnd;

    // Navigation content views: the top screen's view and the stack seen last.
    std::weak_ptr<platform::View> lastTop;
    std::vector<std::weak_ptr<platform::ViewController>> lastStack;
    bool hadTop = false;

    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // The engine widget is the web view's again (see GtkWebView::setHeldByWindow).
    ~Node() {
        dropUnderlay();
        dropVeil();
        if (!isWebView) return;
        GtkWebView::setHeldByWindow(widget.get(), false);
        // The engine widget may serve another web view next (WebViewPool.h).
        if (!layerClass.empty()) gtk_widget_remove_css_class(widget.get(), layerClass.c_str());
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

}  // namespace gui
