#pragma once
// The thumbnails screen's bar: Done on the left, the all-pages / bookmarked (/ outline) switch on
// the right, and on tablets the title between them. The outline segment is there only for a
// document that has an outline.

#include <memory>
#include <string>

#include "pdfreader/UIXToolbarView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"

class ThumbsMainToolbar;

class ThumbsMainToolbarDelegate {
public:
    virtual ~ThumbsMainToolbarDelegate() = default;
    virtual void tappedInToolbarDoneButton(ThumbsMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarShowControl(ThumbsMainToolbar& toolbar, platform::SegmentedControl& control) = 0;
};

class ThumbsMainToolbar : public UIXToolbarView {
public:
    // The segment indexes of the switch.
    static constexpr long kAllPagesSegment = 0;
    static constexpr long kBookmarkedSegment = 1;
    static constexpr long kOutlineSegment = 2;

    // Builds its controls inside `frame`; use `create` so the controls can reach the bar.
    static std::shared_ptr<ThumbsMainToolbar> create(const platform::Rect& frame, const std::string& title = {},
                                                     bool withOutline = false);
    std::string className() const override { return "ThumbsMainToolbar"; }

    ThumbsMainToolbarDelegate* delegate() const { return delegate_; }
    // Held weakly: the screen clears it before it goes.
    void setDelegate(ThumbsMainToolbarDelegate* delegate) { delegate_ = delegate; }

    void doneButtonTapped(platform::Button& button);
    void showControlTapped(platform::SegmentedControl& control);

    platform::Button& doneButton() const { return *doneButton_; }
    platform::SegmentedControl& showControl() const { return *showControl_; }
    // nullptr on phones.
    platform::Label* titleLabel() const { return titleLabel_.get(); }

private:
    explicit ThumbsMainToolbar(const platform::Rect& frame);
    void build(const std::string& title, bool withOutline);

    ThumbsMainToolbarDelegate* delegate_ = nullptr;
    std::shared_ptr<platform::Button> doneButton_;
    std::shared_ptr<platform::SegmentedControl> showControl_;
    std::shared_ptr<platform::Label> titleLabel_;
};
