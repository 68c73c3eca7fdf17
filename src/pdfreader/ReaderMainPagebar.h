#pragma once
// The strip along the bottom of the PDF viewer: small thumbnails spread over the document, a
// larger thumbnail of the current page sliding along them, and a "page n of m" badge above the
// bar. Dragging along the row previews pages; the viewer is sent to the page when the finger
// rests for 0.25 s or lifts.
//
// Main thread only.

#include <map>
#include <memory>

#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderThumbView.h"
#include "platform/MainLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class ReaderMainPagebar;

class ReaderMainPagebarDelegate {
public:
    virtual ~ReaderMainPagebarDelegate() = default;
    virtual void pagebarGotoPage(ReaderMainPagebar& pagebar, int page) = 0;
};

// The touch area of the bar: `value` is where the finger is along it, in points.
class ReaderTrackControl : public platform::Control {
public:
    explicit ReaderTrackControl(const platform::Rect& frame);
    std::string className() const override { return "ReaderTrackControl"; }

    double value() const { return value_; }
    // Not below the bounds' x origin, not above the bounds' width − 1.
    double limitValue(double valueX) const;

    bool beginTrackingWithTouch(const platform::Touch& touch);
    bool continueTrackingWithTouch(const platform::Touch& touch);
    void endTrackingWithTouch(const platform::Touch& touch);

    void touchesBegan(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void touchesMoved(const std::vector<platform::Touch>& touches, const platform::Event& event) override;
    void touchesEnded(const std::vector<platform::Touch>& touches, const platform::Event& event) override;

private:
    double value_ = 0;
};

// A thumbnail of the bar: grey card with a thin border.
class ReaderPagebarThumb : public ReaderThumbView {
public:
    ReaderPagebarThumb(const platform::Rect& frame, bool small);
    explicit ReaderPagebarThumb(const platform::Rect& frame) : ReaderPagebarThumb(frame, false) {}
    std::string className() const override { return "ReaderPagebarThumb"; }
};

class ReaderMainPagebar : public platform::View {
public:
    static constexpr double kTimerInterval = 0.25;
    static constexpr double kThumbSmallWidth = 22;
    static constexpr double kThumbSmallHeight = 28;
    static constexpr double kThumbLargeWidth = 32;
    static constexpr double kThumbLargeHeight = 42;
    static constexpr double kPageNumberWidth = 96;
    static constexpr double kPageNumberHeight = 30;

    // The document must be given (a programming error otherwise).
    static std::shared_ptr<ReaderMainPagebar> create(const platform::Rect& frame,
                                                     std::shared_ptr<ReaderDocument> document);
    ~ReaderMainPagebar() override;
    std::string className() const override { return "ReaderMainPagebar"; }

    ReaderMainPagebarDelegate* delegate() const { return delegate_; }
    // Held weakly: the viewer clears it before it goes.
    void setDelegate(ReaderMainPagebarDelegate* delegate) { delegate_ = delegate; }

    void layoutSubviews() override;
    void updatePagebar();
    void hidePagebar();
    void showPagebar();
    void updatePageNumberText(int page);
    void updatePageThumbView(int page);
    // Stops both timers, then leaves the superview.
    void removeFromSuperview();

    void trackViewTouchDown(ReaderTrackControl& trackView);
    void trackViewValueChanged(ReaderTrackControl& trackView);
    void trackViewTouchUp(ReaderTrackControl& trackView);
    int trackViewPageNumber(const ReaderTrackControl& trackView) const;

    // The parts, for the viewer's window and tests.
    ReaderTrackControl& trackControl() const { return *trackControl_; }
    ReaderPagebarThumb* pageThumbView() const { return pageThumbView_.get(); }
    platform::Label& pageNumberLabel() const { return *pageNumberLabel_; }
    platform::View& pageNumberView() const { return *pageNumberView_; }
    const std::map<int, std::shared_ptr<ReaderPagebarThumb>>& miniThumbViews() const { return miniThumbViews_; }
    bool trackTimerRunning() const { return trackTimer_ != nullptr; }
    bool enableTimerRunning() const { return enableTimer_ != nullptr; }

private:
    ReaderMainPagebar(const platform::Rect& frame, std::shared_ptr<ReaderDocument> document);
    void build();
    int pageCount() const;
    void updatePagebarViews();
    void restartTrackTimer();
    void startEnableTimer();
    void trackTimerFired();
    void enableTimerFired();

    std::shared_ptr<ReaderDocument> document_;
    std::shared_ptr<ReaderTrackControl> trackControl_;
    std::shared_ptr<ReaderPagebarThumb> pageThumbView_;
    std::shared_ptr<platform::Label> pageNumberLabel_;
    std::shared_ptr<platform::View> pageNumberView_;
    std::map<int, std::shared_ptr<ReaderPagebarThumb>> miniThumbViews_;
    std::shared_ptr<platform::Timer> trackTimer_;
    std::shared_ptr<platform::Timer> enableTimer_;
    ReaderMainPagebarDelegate* delegate_ = nullptr;
};
