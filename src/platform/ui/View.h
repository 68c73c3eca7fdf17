#pragma once
// The retained view tree: a rectangle with a tag, visibility, colours, subviews and gesture
// recognizers. Views are shared objects (std::shared_ptr); a superview owns its subviews and a
// subview points back to its superview without owning it.
//
// Geometry follows the platform: `bounds` is the view's own coordinate space (its origin moves
// the content, as a scroll view's offset does), `center` places the view in its superview, and
// `transform` turns and scales it around its centre; `frame` is the bounding box of the result
// in the superview's coordinates.
//
// Everything here runs on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Event.h"
#include "platform/ui/Geometry.h"

namespace platform {

class GestureRecognizer;
class ViewController;
class Window;

// Which margins and sizes follow the superview when its size changes.
enum ViewAutoresizing : unsigned {
    ViewAutoresizingNone = 0,
    ViewAutoresizingFlexibleLeftMargin = 1u << 0,
    ViewAutoresizingFlexibleWidth = 1u << 1,
    ViewAutoresizingFlexibleRightMargin = 1u << 2,
    ViewAutoresizingFlexibleTopMargin = 1u << 3,
    ViewAutoresizingFlexibleHeight = 1u << 4,
    ViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

enum class ContentMode {
    ScaleToFill = 0, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight,
};

class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Name of the kind of view, for logs and descriptions ("View", "Label", ...).
    virtual std::string className() const { return "View"; }
    // "<View: frame = {{x, y}, {w, h}}; tag = n>" style text for logs.
    std::string description() const;

    // ---- geometry ----------------------------------------------------------------------------
    Rect frame() const;
    void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // ---- appearance --------------------------------------------------------------------------
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    // Absent means no colour (transparent, drawn as nothing).
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    // Layer look: rounded corners, border, shadow.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(const Color& c);
    const std::optional<Color>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> c);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r);

    // ---- interaction -------------------------------------------------------------------------
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    // Virtual: a view may carry the switch over to views that belong with it.
    virtual void setUserInteractionEnabled(bool enabled);
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

    // ---- resizing ----------------------------------------------------------------------------
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // ---- hierarchy ---------------------------------------------------------------------------
    View* superview() const { return superview_; }
    // Back to front.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Adds on top; a view that has another superview is moved. Adding a view to itself or to one
    // of its own descendants is refused (logged) rather than making a loop.
    void addSubview(const std::shared_ptr<View>& view);
    // Index clamped to 0...count (counted without the view itself when it is already a subview).
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, long index);
    // When `sibling` is not a subview of this view, the view is added on top.
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviewAtIndex(size_t i, size_t j);
    // The view itself or a descendant.
    bool isDescendantOfView(const View* view) const;
    // This view when its tag matches, else the first match depth-first, back to front.
    View* viewWithTag(int tag);
    std::shared_ptr<View> viewWithTagShared(int tag);
    // The window at the root of this view's tree, nullptr when it is in none.
    Window* window() const;
    // The controller whose view this is, nullptr for other views.
    ViewController* viewController() const { return viewController_; }

    // ---- coordinates and hit testing ---------------------------------------------------------
    // `view` null means the coordinates of the root of the tree (the window).
    Point convertPointToView(Point p, const View* view) const;
    Point convertPointFromView(Point p, const View* view) const;
    Rect convertRectToView(const Rect& r, const View* view) const;
    Rect convertRectFromView(const Rect& r, const View* view) const;
    // The deepest visible, interactive view under `p` (in this view's coordinates), front-most
    // first; nullptr when `p` is outside this view or this view is hidden, non-interactive or
    // almost transparent (alpha below 0.01).
    virtual View* hitTest(Point p, const Event* event = nullptr);
    virtual bool pointInside(Point p, const Event* event = nullptr) const;

    // ---- layout ------------------------------------------------------------------------------
    // Lays out the subviews; the base calls the layout callback when one is set.
    virtual void layoutSubviews();
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs layoutSubviews now when a layout is pending, then does the same for the subviews.
    void layoutIfNeeded();
    // Called after every layoutSubviews of this view.
    void setLayoutCallback(std::function<void(View&)> callback) { layoutCallback_ = std::move(callback); }
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }

    // ---- hooks for subclasses ----------------------------------------------------------------
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* /*subview*/) {}
    virtual void willRemoveSubview(View* /*subview*/) {}

    // ---- touches -----------------------------------------------------------------------------
    // The base hands the touches to the controller of this view when it has one, else to the
    // superview (the responder chain).
    virtual void touchesBegan(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesMoved(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesEnded(const std::vector<Touch>& touches, const Event& event);
    virtual void touchesCancelled(const std::vector<Touch>& touches, const Event& event);

    // ---- gesture recognizers -----------------------------------------------------------------
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // ---- layer animations --------------------------------------------------------------------
    // Kept under `key` (replacing one of the same key) until removed; headless they only record.
    void addAnimation(const LayerAnimation& animation, const std::string& key);
    const LayerAnimation* animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;

    // ---- block and begin/commit animations (class-wide) --------------------------------------
    // The changes made by `animations` apply at once; `completion(true)` runs on a later turn.
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool)> completion = nullptr);
    static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                        std::function<void(bool)> completion = nullptr);
    static void transition(View* view, double duration, unsigned options, const std::function<void()>& animations,
                           std::function<void(bool)> completion = nullptr);
    // Begin/commit animations with a name, a context and a delegate told when they stop. The
    // setters apply to the innermost open animation; commitAnimations records it and schedules
    // the delegate's stop call for a later turn.
    static void beginAnimations(const std::string& animationID, void* context = nullptr);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    static void setAnimationDelegate(AnimationDelegate* delegate);
    static void setAnimationTransition(AnimationTransition transition, View* forView, bool cache);
    static void setAnimationBeginsFromCurrentState(bool on);
    static void setAnimationRepeatCount(double count);
    static void commitAnimations();
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // ---- change notices ----------------------------------------------------------------------
    // A drawing backend installs one observer to hear of every change that alters what a view
    // shows (property name such as "frame", "hidden", "subviews"). Headless, none is installed.
    using ChangeObserver = std::function<void(View&, const char* property)>;
    static void setChangeObserver(ChangeObserver observer);

protected:
    void changed(const char* property);

private:
    friend class ViewController;
    void applyAutoresizing(const Size& oldSize, const Size& newSize);
    void detachFromSuperview();
    void notifyWindowChange(Window* newWindow, bool didMove);

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    int tag_ = 0;
    bool hidden_ = false;
    double alpha_ = 1.0;
    std::optional<Color> backgroundColor_;
    bool opaque_ = true;
    bool clipsToBounds_ = false;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::blackColor();
    std::optional<Color> shadowColor_;
    Size shadowOffset_{0, -3};
    double shadowOpacity_ = 0;
    double shadowRadius_ = 3;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    unsigned autoresizingMask_ = ViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    bool needsDisplay_ = false;

    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    ViewController* viewController_ = nullptr;
    std::function<void(View&)> layoutCallback_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    std::vector<std::pair<std::string, LayerAnimation>> layerAnimations_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace platform
