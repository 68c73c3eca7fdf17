#pragma once
// Layers that a view hosts besides its subviews: pictures, colours and gradients placed in 3-D.
//
// Only what page turns need is modelled: a layer has a frame given by its position, bounds size
// and anchor point, contents (an image placed by its gravity), a background colour, an opacity,
// a z position that orders it among its siblings, clipping to its bounds and a 3-D transform made
// of a rotation about the vertical axis, a perspective term (m34) and a scale. A layer that is not
// double-sided shows nothing while its back faces the viewer. A gradient layer paints a linear
// gradient between two unit points of its bounds.
//
// A transform set with a duration moves there over that time on the main loop's clock: the model
// value is the target at once, the presentation value is read for a moment of the clock. Removing
// the animations makes the presentation jump to the model.
//
// A LayerHostView draws its layers over its own background and under its subviews. A drawing
// backend hears of every change through the host's "layers" change notice.
//
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform {

class LayerHostView;

// The 3-D transforms of a layer: scale, then a rotation of `rotationY` radians about the vertical
// axis, seen with the perspective term `m34` (0: none; 1/d for an eye at distance d).
struct Transform3D {
    double rotationY = 0;
    double m34 = 0;
    double scaleX = 1;
    double scaleY = 1;

    static Transform3D identity() { return {}; }
    static Transform3D perspectiveRotation(double m34, double angle) { return {angle, m34, 1, 1}; }
    static Transform3D scale(double sx, double sy) { return {0, 0, sx, sy}; }
    bool isIdentity() const { return rotationY == 0 && m34 == 0 && scaleX == 1 && scaleY == 1; }
    bool operator==(const Transform3D&) const = default;
};

enum class ContentsGravity { Resize, Left, Right, Center };

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // ---- geometry (in the superlayer's, or the host view's, coordinates) ----
    // The frame of the untransformed layer: position − anchor × size.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Size size() const { return size_; }
    Point position() const { return position_; }
    void setPosition(Point position);
    // The point of the bounds, in units of the size, that sits at the position and that the
    // transform turns about ((0.5, 0.5) by default).
    Point anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Point anchor);
    double zPosition() const { return zPosition_; }
    void setZPosition(double z);

    // ---- look ----
    const std::optional<Image>& contents() const { return contents_; }
    void setContents(std::optional<Image> image);
    // Counts the contents set, so that a backend redoes its picture only when they change.
    unsigned contentsRevision() const { return contentsRevision_; }
    ContentsGravity contentsGravity() const { return gravity_; }
    void setContentsGravity(ContentsGravity gravity);
    const std::optional<Color>& backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<Color> color);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    bool isDoubleSided() const { return doubleSided_; }
    void setDoubleSided(bool doubleSided);

    // ---- transform ----
    const Transform3D& transform() const { return transform_; }
    // Moves to `transform` over `duration` seconds of the main loop's clock (at once for 0).
    void setTransform(const Transform3D& transform, double duration = 0);
    // The transform shown at `time` (main loop clock).
    Transform3D presentationTransform(double time) const;
    // Whether a transform is still moving at `time`, here or in a sublayer.
    bool isAnimating(double time) const;
    // Ends the transform's move where the model is.
    void removeAllAnimations();

    // ---- the tree ----
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void removeFromSuperlayer();
    Layer* superlayer() const { return superlayer_; }
    // Sublayers in drawing order: by z position, then in the order added.
    std::vector<std::shared_ptr<Layer>> sublayersInDrawingOrder() const;

protected:
    void changed();

private:
    friend class LayerHostView;
    Point position_;
    Size size_;
    Point anchorPoint_{0.5, 0.5};
    double zPosition_ = 0;
    std::optional<Image> contents_;
    unsigned contentsRevision_ = 0;
    ContentsGravity gravity_ = ContentsGravity::Resize;
    std::optional<Color> background_;
    double opacity_ = 1;
    bool masksToBounds_ = false;
    bool doubleSided_ = true;
    Transform3D transform_;
    Transform3D fromTransform_;
    double moveStart_ = 0;
    double moveDuration_ = 0;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    Layer* superlayer_ = nullptr;
    LayerHostView* host_ = nullptr;
};

// A linear gradient from the first colour at `startPoint` to the last at `endPoint` (unit points
// of the bounds), the colours evenly spaced.
class GradientLayer : public Layer {
public:
    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> colors);
    Point startPoint() const { return start_; }
    Point endPoint() const { return end_; }
    void setPoints(Point start, Point end);

private:
    std::vector<Color> colors_;
    Point start_{0.5, 0};
    Point end_{0.5, 1};
};

class LayerHostView : public View {
public:
    using View::View;
    ~LayerHostView() override;
    std::string className() const override { return "LayerHostView"; }

    const std::vector<std::shared_ptr<Layer>>& layers() const { return root_->sublayers(); }
    void addLayer(const std::shared_ptr<Layer>& layer);
    // Layers in drawing order.
    std::vector<std::shared_ptr<Layer>> layersInDrawingOrder() const { return root_->sublayersInDrawingOrder(); }
    bool hasAnimatingLayers(double time) const { return root_->isAnimating(time); }
    // Sends the "layers" change notice (layers report their own changes through it).
    void layersChanged() { changed("layers"); }

private:
    std::shared_ptr<Layer> root_ = makeRoot();
    std::shared_ptr<Layer> makeRoot();
};

}  // namespace platform
