#pragma once
// Controls that send actions on touch events, and the button.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventAllTouchEvents = 0x0FFFu,
};

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

class Control : public View {
public:
    using Action = std::function<void(Control&)>;
    using View::View;
    std::string className() const override { return "Control"; }

    // Runs `action` for any of `events`; answers a token for removeAction.
    size_t addAction(Action action, unsigned events);
    void removeAction(size_t token);
    // Runs the actions registered for any of `events`, in the order added.
    void sendActionsForControlEvents(unsigned events);
    bool hasActionsForControlEvents(unsigned events) const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    unsigned state() const;

    // A disabled control takes no touches.
    View* hitTest(Point p, const Event* event = nullptr) override;
    // Touch down highlights; touch up inside (or outside) sends its events and clears it.
    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override;
    void touchesCancelled(const std::vector<Touch>& touches, const Event& event) override;

private:
    struct Target {
        size_t token;
        unsigned events;
        Action action;
    };
    std::vector<Target> targets_;
    size_t nextToken_ = 1;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

enum class ButtonType { Custom = 0, System = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    explicit Button(const Rect& frame, ButtonType type = ButtonType::Custom);
    std::string className() const override { return "Button"; }

    ButtonType buttonType() const { return type_; }
    // Per-state looks; a state without its own falls back to the normal one.
    void setTitle(std::optional<std::string> title, unsigned state = ControlStateNormal);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state = ControlStateNormal);
    std::optional<Color> titleColorForState(unsigned state) const;
    void setImage(std::optional<Image> image, unsigned state = ControlStateNormal);
    std::optional<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::optional<Image> image, unsigned state = ControlStateNormal);
    std::optional<Image> backgroundImageForState(unsigned state) const;
    // The looks of the current state.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::optional<Image> currentImage() const { return imageForState(state()); }
    Label& titleLabel() { return *titleLabel_; }
    // Room kept free around the image (and around the whole content) inside the frame.
    EdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(EdgeInsets insets) { imageEdgeInsets_ = insets; setNeedsDisplay(); }
    EdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(EdgeInsets insets) { contentEdgeInsets_ = insets; setNeedsDisplay(); }

    // What a finger does: a touch down and up inside. Answers whether the button took it
    // (enabled and not hidden).
    bool simulateTap();

private:
    EdgeInsets imageEdgeInsets_;
    EdgeInsets contentEdgeInsets_;
    template <typename T>
    static std::optional<T> lookup(const std::map<unsigned, T>& m, unsigned state);

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, Image> images_;
    std::map<unsigned, Image> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
};

}  // namespace platform
