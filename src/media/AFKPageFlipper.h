#pragma once
// The page-flip pager: the container view of the paged screens. It holds the page on screen and
// turns to a neighbouring page, or jumps to a page chosen by a page dot, asking its data source
// (the screen) for the pages and telling it when a turn has ended.
//
// What the pager asks and tells is fixed; how a turn looks (the fold, thresholds, durations) is
// this class's own business. Here a turn is completed at once: the new page is shown and the
// data source hears the end of the turn on the same call, which is what the screens rely on.
//
// Main thread only.

#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

class AFKPageFlipper;

class AFKPageFlipperDataSource {
public:
    virtual ~AFKPageFlipperDataSource() = default;
    virtual long numberOfPagesForPageFlipper(AFKPageFlipper& flipper) = 0;
    // The page view for an index (nil: none).
    virtual std::shared_ptr<platform::View> viewForPage(long index, AFKPageFlipper& flipper) = 0;
    virtual int32_t getCenterIndex() = 0;
    // A turn ended (`animationID` names the turn).
    virtual void animationDidStop(const std::string& /*animationID*/, bool /*finished*/, void* /*context*/) {}
    // A page-dot jump ended.
    virtual void animationDidFinishInOneShot() {}
    // Sent during a turn so the page indicator stays in front.
    virtual void validatePageControl() {}
    // The two pages of a page-dot jump.
    virtual std::shared_ptr<platform::View> getCurrentPage() { return nullptr; }
    virtual std::shared_ptr<platform::View> getPageControlSelectedPage() { return nullptr; }
    // A backward turn was asked on the first page.
    virtual void didFlipperReachInnerBound() {}
};

class AFKPageFlipper : public platform::View {
public:
    explicit AFKPageFlipper(const platform::Rect& frame);
    std::string className() const override { return "AFKPageFlipper"; }

    // Directions: 0 forwards, 1 backwards (2: no turn, for a jump to the page shown).
    static constexpr int kForward = 0;
    static constexpr int kBackward = 1;

    // Held weakly (the screen owns the pager). Setting one asks it for the number of pages.
    AFKPageFlipperDataSource* dataSource() const { return mDataSource; }
    void setDataSource(AFKPageFlipperDataSource* dataSource);

    bool isPanActive() const { return mIsPanActive; }
    void setIsPanActive(bool active) { mIsPanActive = active; }
    // A page-dot jump runs.
    bool isPageControlSet() const { return mIsPageControlSet; }
    void setIsPageControlSet(bool set) { mIsPageControlSet = set; }
    // Direction of the page-dot jump.
    int flipDirection() const { return mFlipperDirection; }
    int getFlipperDirection() const { return mFlipperDirection; }
    void setFlipperDirection(int direction) { mFlipperDirection = direction; }
    // Direction of the running (or last) turn.
    int getFlipDirection() const { return mFlipDirection; }
    // The number of pages the data source last gave.
    long numberOfPages() const { return mNumberOfPages; }

    // A turn by the user: forwards while centre + 1 < pages, backwards while centre > 0; a
    // backward turn on the first page tells the data source it reached the inner bound. Answers
    // whether the pager turned.
    bool turn(int direction);
    // Starts the one-shot turn of a page-dot jump (direction set with setFlipperDirection).
    void performAnimation();

    static inline const std::string kFlipAnimationID = "flip";

private:
    void show(const std::shared_ptr<platform::View>& page);

    AFKPageFlipperDataSource* mDataSource = nullptr;
    bool mIsPanActive = false;
    bool mIsPageControlSet = false;
    int mFlipperDirection = kForward;
    int mFlipDirection = kForward;
    long mNumberOfPages = 0;
};
