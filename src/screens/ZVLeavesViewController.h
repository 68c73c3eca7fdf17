/*
 * Declares two independent screens that each act as data source and delegate of a page curl and as
 * delegate of a dot control. Both answer the curl from a centre index and three page slots, and
 * both change those slots through validateViewWithName or a turn callback. A subclass brings them
 * to life by overriding the page count and the next and previous getters. The screens share no
 * base beyond the common view controller, so a change to one does not reach the other.
 */
#pragma once
// Template screens that page through article page views with the page curl: ZVLeavesViewController
// and the older, smaller LeavesViewController. Their page sources are empty (no pages, no next or
// previous page view), and nothing in the reader opens them: they are complete screens waiting
// for a source of pages.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "media/LeavesView.h"
#include "screens/ZVPageController.h"
#include "templates/ZVViewController.h"

// Forward declarations suffice for the pointers and references below; the source file includes the
// full types.
class ZVNewsArticleView;
class ZVPageCountView;

// Follows the curl in two ways: single turns move the centre by one, while a dot choice is
// remembered in mSelectedIndex and takes effect when the one-shot animation finishes.
class ZVLeavesViewController : public ZVViewController,
                               public LeavesViewDataSource,
                               public LeavesViewDelegate,
                               public ZVPageControllerDelegate {
public:
    ZVLeavesViewController() = default;
    ~ZVLeavesViewController() override;
    std::string className() const override { return "ZVLeavesViewController"; }

    // Direction names for validateViewWithName, which tests only for KZVNext.
    static inline const std::string KZVNext = "Next";
    static inline const std::string KZVPrevious = "Previous";

    void viewDidLoad() override;

    // ---- the curl's data source and delegate ----
    uint64_t numberOfPagesInLeavesView(LeavesView& leavesView) override;
    // Draws nothing here; this screen hands out its pages as views instead.
    void renderPageAtIndex(uint64_t index, cairo_t* context) override;
    int64_t getCenterIndex() override { return mCenterIndex; }
    std::shared_ptr<platform::View> getViewForIndex(int64_t index) override;
    std::shared_ptr<platform::View> getCurrentPage();
    // May replace the page in the neighbour slot, so it is more than a getter: it prepares the
    // target of a jump.
    std::shared_ptr<platform::View> getPageControlSelectedPage() override;
    void validatePageControl();
    // Moves at most one page per call, and only when the neighbour on that side exists.
    void leavesViewWillTurnToPageAtIndex(LeavesView& leavesView, uint64_t index) override;
    void animationDidStop(const std::string& animationID, bool finished, void* context) override;
    // Commits a jump by setting the centre to the selected index, whereas animationDidStop commits
    // a single step.
    void animationDidFinishInOneShot() override;

    // The given page becomes current; the current one becomes the opposite neighbour and leaves
    // the curl; a new neighbour is fetched for the side of `name` ("Next" or "Previous").
    void validateViewWithName(std::shared_ptr<ZVNewsArticleView> view, const std::string& name);
    // Only starts the animation; the centre stays where it is until the animation callbacks
    // arrive.
    void controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) override;

    void configurePageForIndex(ZVNewsArticleView& page, int64_t index);
    std::shared_ptr<ZVNewsArticleView> getNewsArticleView();
    // Called after the centre has moved. The caller configures the returned page with its index,
    // so an override need not number it. Null means there is no page on that side.
    virtual std::shared_ptr<ZVNewsArticleView> getNextNewsArticle() { return nullptr; }
    virtual std::shared_ptr<ZVNewsArticleView> getPreviousNewsArticle() { return nullptr; }
    // Fetches both neighbours again without touching the current page or the centre.
    void refreshNextAndPrevView();
    void prepareNextAndPrevView() { refreshNextAndPrevView(); }

    void addPageControls(long count, int32_t selected);
    void addPageControlForArticlePage(long count, int32_t selected);
    bool isScrollTemplate();
    // Combines the refresh state with the supported-orientation setting.
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;
    void back() override;
    void setNumberOfPages(long count) { mNumberOfPages = count; }
    bool isCurrentPageIsLoaded() const override;
    int some() const { return 0; }

    // The raw pointers from these accessors do not own anything. The curl is null before
    // viewDidLoad, and a page pointer may go stale after the next turn because the slots are
    // refilled.
    LeavesView* leavesView() const { return mLeavesView.get(); }
    ZVNewsArticleView* previousArticleView() const { return mPreviousArticleView.get(); }
    ZVNewsArticleView* currentArticleView() const { return mCurrentArticleView.get(); }
    ZVNewsArticleView* nextArticleView() const { return mNextArticleView.get(); }
    int64_t centerIndex() const { return mCenterIndex; }
    // Changes the number only. The slots keep their pages until refreshNextAndPrevView or a turn
    // renumbers the neighbours.
    void setCenterIndex(int64_t index) { mCenterIndex = index; }
    int64_t selectedIndex() const { return mSelectedIndex; }
    // Records a jump target without starting a jump; controllerDidSelectedAtIndex does both.
    void setSelectedIndex(int64_t index) { mSelectedIndex = index; }
    bool containerFlag() const { return mContainerFlag; }

    // The destructor clears the delegate of this control, since the control may be held elsewhere
    // too.
    std::shared_ptr<ZVPageController> pageController;
    std::shared_ptr<ZVPageCountView> pageCounter;

protected:
    // The neighbour slot on the curl's side: previous for a turn back, next for one forward.
    std::shared_ptr<ZVNewsArticleView>& neighbourSlot(int direction);
    // Asks the curl for its swipe direction; forward while there is no curl.
    int curlDirection() const;

    // After a single turn the neighbours are numbered centre - 1 and centre + 1. Any of the three
    // may be null.
    std::shared_ptr<ZVNewsArticleView> mPreviousArticleView, mCurrentArticleView, mNextArticleView;
    // Created in viewDidLoad and also stored as containerView, so both names refer to one view.
    std::shared_ptr<LeavesView> mLeavesView;
    std::shared_ptr<platform::View> mBehindView;
    int64_t mCenterIndex = 0;
    // The page last chosen on the dots. It differs from the centre while a jump is under way.
    int64_t mSelectedIndex = 0;
    long mNumberOfPages = 0;
    // Becomes true at the end of viewDidLoad, once the curl is in place.
    bool mContainerFlag = false;
};

// The older curl screen: a view behind the curl, page shifts on turning and a dot control.
class LeavesViewController : public ZVViewController,
                             public LeavesViewDataSource,
                             public LeavesViewDelegate,
                             public ZVPageControllerDelegate {
public:
    LeavesViewController();
    ~LeavesViewController() override;
    std::string className() const override { return "LeavesViewController"; }

    // Creates the behind view and the curl, which viewDidLoad then connects and reloads.
    void loadView() override;
    void viewDidLoad() override;

    uint64_t numberOfPagesInLeavesView(LeavesView& leavesView) override;
    int64_t getCenterIndex() override { return mCenterIndex; }
    // Applies the same one-step rule as the other screen, but from the curl's "did turn" callback
    // rather than its "will turn" one.
    void leavesViewDidTurnToPageAtIndex(LeavesView& leavesView, uint64_t index) override;
    // Switches pages immediately, so no selected index has to be remembered between calls.
    void controllerDidSelectedAtIndex(ZVPageController& controller, int32_t index) override;
    // Expects the lower-case names "next" and "previous", and expects the centre to be set
    // already.
    void validateViewWithName(std::shared_ptr<ZVNewsArticleView> view, const std::string& name);
    void addPageControls(long count, int32_t selected);
    std::shared_ptr<ZVNewsArticleView> getNewsArticleView();
    void configurePageForIndex(ZVNewsArticleView& page, int64_t index);
    // As in the other screen, a null result leaves that neighbour slot empty and blocks turns
    // towards it.
    virtual std::shared_ptr<ZVNewsArticleView> getNextNewsArticle() { return nullptr; }
    virtual std::shared_ptr<ZVNewsArticleView> getPreviousNewsArticle() { return nullptr; }

    unsigned supportedInterfaceOrientations() const override { return 30; }
    bool shouldAutorotate() const override { return true; }
    // Accepts every orientation without consulting the app settings or a running refresh.
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override { return true; }

    LeavesView* leavesView() const { return mLeavesView.get(); }
    platform::View* behindView() const { return mBehindView.get(); }
    ZVNewsArticleView* previousArticleView() const { return mPreviousArticleView.get(); }
    ZVNewsArticleView* currentArticleView() const { return mCurrentArticleView.get(); }
    ZVNewsArticleView* nextArticleView() const { return mNextArticleView.get(); }
    int64_t centerIndex() const { return mCenterIndex; }
    // Leaves the pages in the slots as they are; only a later shift numbers a new neighbour from
    // this value.
    void setCenterIndex(int64_t index) { mCenterIndex = index; }
    bool containerFlag() const { return mContainerFlag; }

    std::shared_ptr<ZVPageController> pageController;

private:
    // The screen shares ownership of these pages with the view hierarchy, so emptying a slot alone
    // does not remove a page from the display.
    std::shared_ptr<ZVNewsArticleView> mPreviousArticleView, mCurrentArticleView, mNextArticleView;
    std::shared_ptr<LeavesView> mLeavesView;
    std::shared_ptr<platform::View> mBehindView;
    int64_t mCenterIndex = 0;
    bool mContainerFlag = false;
};
