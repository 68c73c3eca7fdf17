/*
 * Keeps a tree of layers under a host view's hidden root and works out where each one is and how
 * it is turned at a given time. The setters store the new value and call changed(), which climbs
 * to the root and notifies the host from there. Moves are not stepped: a transform's start, target
 * and times are stored, and the value between them is computed when asked for.
 */
#include "platform/ui/Layer.h"

#include <algorithm>

#include "platform/MainLoop.h"

namespace platform {

namespace {

double clockNow() { return MainLoop::main().now(); }

double mix(double a, double b, double f) { return a + (b - a) * f; }

}  // namespace

// Sublayers that outlive their superlayer are left without one.
Layer::~Layer() {
    // Sublayers point back with a plain pointer, which would dangle if another owner keeps them
    // alive.
    for (auto& layer : sublayers_) layer->superlayer_ = nullptr;
}

// With position (100, 50), anchor (0, 0.5) and size 40 by 20, the origin is (100, 40).
Rect Layer::frame() const {
    return Rect(position_.x - anchorPoint_.x * size_.width, position_.y - anchorPoint_.y * size_.height, size_.width,
                size_.height);
}

void Layer::setFrame(const Rect& frame) {
    const Rect r = frame.standardized();
    size_ = r.size;
    // The inverse of frame(), using the current anchor: changing the anchor afterwards moves the
    // frame away from what was set here.
    position_ = {r.minX() + anchorPoint_.x * size_.width, r.minY() + anchorPoint_.y * size_.height};
    changed();
}

void Layer::setPosition(Point position) {
    position_ = position;
    changed();
}

void Layer::setAnchorPoint(Point anchor) {
    // The frame stays where it is only when the position moves with the anchor; as on the platform
    // the position stays and the frame moves.
    anchorPoint_ = anchor;
    changed();
}

void Layer::setZPosition(double z) {
    zPosition_ = z;
    changed();
}

void Layer::setContents(std::optional<Image> image) {
    contents_ = std::move(image);
    ++contentsRevision_;
    changed();
}

void Layer::setContentsGravity(ContentsGravity gravity) {
    gravity_ = gravity;
    changed();
}

void Layer::setBackgroundColor(std::optional<Color> color) {
    background_ = color;
    changed();
}

void Layer::setOpacity(double opacity) {
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    changed();
}

void Layer::setMasksToBounds(bool masks) {
    masksToBounds_ = masks;
    changed();
}

void Layer::setDoubleSided(bool doubleSided) {
    doubleSided_ = doubleSided;
    changed();
}

void Layer::setTransform(const Transform3D& transform, double duration) {
    const double now = clockNow();
    // This must be read before the target and times are overwritten: a move interrupted halfway
    // then continues from where it is seen, without a jump.
    fromTransform_ = presentationTransform(now);
    transform_ = transform;
    moveStart_ = now;
    moveDuration_ = std::max(0.0, duration);
    changed();
}

// Linear in time: a rotation from 0 to 2 over 4 seconds stands at 0.5 after one second.
Transform3D Layer::presentationTransform(double time) const {
    if (moveDuration_ <= 0 || time >= moveStart_ + moveDuration_) return transform_;
    const double f = std::clamp((time - moveStart_) / moveDuration_, 0.0, 1.0);
    return {mix(fromTransform_.rotationY, transform_.rotationY, f), mix(fromTransform_.m34, transform_.m34, f),
            mix(fromTransform_.scaleX, transform_.scaleX, f), mix(fromTransform_.scaleY, transform_.scaleY, f)};
}

// No notice is sent while a move runs, so a drawer has to ask this to know whether to go on
// drawing.
bool Layer::isAnimating(double time) const {
    if (moveDuration_ > 0 && time < moveStart_ + moveDuration_) return true;
    return std::any_of(sublayers_.begin(), sublayers_.end(), [time](const auto& l) { return l->isAnimating(time); });
}

void Layer::removeAllAnimations() {
    moveDuration_ = 0;
    changed();
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    if (!layer || layer.get() == this) return;
    // The argument may refer to an entry of the old parent's own list, which the removal erases;
    // this copy keeps the layer alive. Adding a layer again to the same parent puts it last.
    const std::shared_ptr<Layer> keep = layer;
    keep->removeFromSuperlayer();
    keep->superlayer_ = this;
    sublayers_.push_back(keep);
    changed();
}

void Layer::removeFromSuperlayer() {
    Layer* parent = superlayer_;
    if (!parent) return;
    superlayer_ = nullptr;
    auto& list = parent->sublayers_;
    // The layer may be released by the erase: nothing of it is read afterwards.
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; });
    if (it != list.end()) {
        list.erase(it);
        // The parent reports the change, since this layer's own way up to the host is already cut.
        parent->changed();
    }
}

std::vector<std::shared_ptr<Layer>> Layer::sublayersInDrawingOrder() const {
    std::vector<std::shared_ptr<Layer>> order = sublayers_;
    // A stable sort keeps equal z positions in the order added: A at 1, then B and C at 0, draw as
    // B, C, A.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a->zPosition() < b->zPosition(); });
    return order;
}

void Layer::changed() {
    const Layer* top = this;
    while (top->superlayer_) top = top->superlayer_;
    // Only a root made by a host view has a host, so changes in a detached tree notify nobody.
    if (top->host_) top->host_->layersChanged();
}

void GradientLayer::setColors(std::vector<Color> colors) {
    colors_ = std::move(colors);
    changed();
}

void GradientLayer::setPoints(Point start, Point end) {
    start_ = start;
    end_ = end;
    changed();
}

std::shared_ptr<Layer> LayerHostView::makeRoot() {
    auto root = std::make_shared<Layer>();
    root->host_ = this;
    return root;
}

// Cleared first, so that no layer change can reach the view while it is being torn down.
LayerHostView::~LayerHostView() { root_->host_ = nullptr; }

void LayerHostView::addLayer(const std::shared_ptr<Layer>& layer) { root_->addSublayer(layer); }

}  // namespace platform
