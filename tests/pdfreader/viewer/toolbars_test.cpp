// The reader's toolbars: the common bar with its hairline, the viewer's main toolbar (layout,
// bookmark state, title, buttons to the delegate, fading) and the thumbnails screen's bar.

#include <string>
#include <vector>

#include "pdfreader/ReaderMainToolbar.h"
#include "pdfreader/ThumbsMainToolbar.h"
#include "pdfreader/UIXToolbarView.h"
#include "viewer_fixture.h"

using platform::Rect;

namespace {

class ReaderToolbarTest : public readertest::ReaderFixture {};

// Each callback adds one word to a single list, so a test checks the order of the taps and catches
// a button that reports twice or to the wrong method.
struct RecordingToolbarDelegate : ReaderMainToolbarDelegate {
    std::vector<std::string> taps;
    void tappedInToolbarDoneButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("done"); }
    void tappedInToolbarThumbsButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("thumbs"); }
    void tappedInToolbarExportButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("export"); }
    void tappedInToolbarPrintButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("print"); }
    void tappedInToolbarEmailButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("email"); }
    void tappedInToolbarMarkButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("mark"); }
    void tappedInToolbarShareButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("share"); }
    void tappedInToolbarCommentButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("comment"); }
    void tappedInToolbarNoteButton(ReaderMainToolbar&, platform::Button&) override { taps.push_back("note"); }
};

// The hairline starts at y 44, just below the bar's own 44 points. The bar therefore must not clip
// its subviews, or the line would vanish, and the line takes no touches meant for the content
// beneath it.
TEST_F(ReaderToolbarTest, TheHairlineHangsUnderTheBarAndWidensWithIt) {
    auto parent = std::make_shared<platform::View>(Rect(0, 0, 320, 480));
    auto bar = std::make_shared<UIXToolbarView>(Rect(0, 0, 320, 44));
    parent->addSubview(bar);
    EXPECT_EQ(bar->hairline().frame(), Rect(0, 44, 320, 1));
    EXPECT_FALSE(bar->clipsToBounds());
    EXPECT_FALSE(bar->hairline().isUserInteractionEnabled());

    // Only the parent is resized here. The bar has to follow in width by itself, from 320 to 480,
    // and keep its height of 44 although the parent gets lower; the hairline follows the bar.
    parent->setFrame(Rect(0, 0, 480, 320));  // the device turned
    EXPECT_EQ(bar->frame(), Rect(0, 0, 480, 44));
    EXPECT_EQ(bar->hairline().frame(), Rect(0, 44, 480, 1));
}

// Places are counted from the right edge: the bookmark button ends at 272 + 40 = 312, 8 points
// short of 320. The three buttons to its left are 50 points apart, 40 wide with gaps of 10.
TEST_F(ReaderToolbarTest, PhoneButtonsSitAtTheirPlacesAndTheBookmarkStartsBlankAndDisabled) {
    useDevice(platform::DeviceKind::Phone, {320, 568});
    auto toolbar = ReaderMainToolbar::create(Rect(0, 0, 320, 44), documentWithPages(3));
    EXPECT_EQ(toolbar->markButton().frame(), Rect(272, 8, 40, 30));
    EXPECT_EQ(toolbar->shareButton().frame(), Rect(222, 4, 40, 40));
    EXPECT_EQ(toolbar->noteButton().frame(), Rect(172, 4, 40, 40));
    EXPECT_EQ(toolbar->commentButton().frame(), Rect(122, 4, 40, 40));
    // The Done button's width is not fixed here, so the expected place is worked out from it, with
    // 8 points on either side.
    EXPECT_EQ(toolbar->thumbsButton().frame().origin.x, 8 + toolbar->doneButton().frame().size.width + 8);
    EXPECT_EQ(toolbar->titleLabel(), nullptr) << "phones show no title";

    EXPECT_FALSE(toolbar->markButton().isEnabled());
    EXPECT_FALSE(toolbar->markButton().currentImage().has_value());
    // The tag carries the bookmark state, and this value means that none has been set yet.
    EXPECT_EQ(toolbar->markButton().tag(), ReaderMainToolbar::kNoBookmarkState);
}

TEST_F(ReaderToolbarTest, TabletTitleIsTheNameAfterTheMarkerUntilTheViewerGivesOne) {
    useDevice(platform::DeviceKind::Tablet);
    auto toolbar = ReaderMainToolbar::create(Rect(0, 0, 768, 44), documentWithPages(3));
    ASSERT_NE(toolbar->titleLabel(), nullptr);
    EXPECT_EQ(toolbar->titleLabel()->text(), "Annual Report");
    // The title keeps 198 points free on both sides, so it stays centred: 768 - 396 leaves 372 for
    // the text.
    EXPECT_EQ(toolbar->titleLabel()->frame(), Rect(198, 0, 768 - 2 * 198, 44));
    toolbar->setFileDisplayTitle("Quarterly figures");
    EXPECT_EQ(toolbar->titleLabel()->text(), "Quarterly figures");
}

TEST_F(ReaderToolbarTest, BookmarkStateWhileHiddenShowsWhenTheBarComesBack) {
    auto toolbar = ReaderMainToolbar::create(Rect(0, 0, 320, 44), documentWithPages(3));
    const auto markY = platform::Image::named("Reader-Mark-Y");
    const auto markN = platform::Image::named("Reader-Mark-N");
    // Both pictures must load; otherwise the comparisons below could match two empty values and
    // prove nothing.
    ASSERT_TRUE(markY && markN);

    toolbar->setBookmarkState(false);
    EXPECT_TRUE(toolbar->markButton().isEnabled());
    EXPECT_EQ(toolbar->markButton().currentImage(), markN);

    // The bar counts as hidden only once the fade has run, and the manual loop runs it when
    // drained.
    toolbar->hideToolbar();
    loop->drain();
    ASSERT_TRUE(toolbar->isHidden());
    toolbar->setBookmarkState(true);
    EXPECT_EQ(toolbar->markButton().tag(), 1);
    EXPECT_EQ(toolbar->markButton().currentImage(), markN) << "a hidden bar changes the tag only";

    // The tag kept the state set while the bar was hidden, and showing the bar turns it into the
    // picture. There is no drain here: the bar is visible and its alpha is 1 as soon as the call
    // returns.
    toolbar->showToolbar();
    EXPECT_FALSE(toolbar->isHidden());
    EXPECT_EQ(toolbar->alpha(), 1.0);
    EXPECT_EQ(toolbar->markButton().currentImage(), markY);
}

TEST_F(ReaderToolbarTest, EveryButtonReachesTheDelegateAndNotesShowTheirSelectedLook) {
    auto toolbar = ReaderMainToolbar::create(Rect(0, 0, 768, 44), documentWithPages(3));
    RecordingToolbarDelegate delegate;
    toolbar->setDelegate(&delegate);
    // The bookmark button starts disabled; setting a state enables it, so this has to come before
    // the taps.
    toolbar->setBookmarkState(false);
    for (platform::Button* b : {&toolbar->doneButton(), &toolbar->thumbsButton(), &toolbar->markButton(),
                                &toolbar->shareButton(), &toolbar->noteButton(), &toolbar->commentButton()}) {
        EXPECT_TRUE(b->simulateTap());
    }
    EXPECT_EQ(delegate.taps, (std::vector<std::string>{"done", "thumbs", "mark", "share", "note", "comment"}));

    toolbar->noteButton().setSelected(true);
    EXPECT_EQ(toolbar->noteButton().currentImage(), platform::Image::named("notes_highlighted.png"));
    // `delegate` was declared after the toolbar and is destroyed before it, so the toolbar must
    // forget it first.
    toolbar->setDelegate(nullptr);
}

TEST_F(ReaderToolbarTest, ThumbsToolbarSwitchesModesThroughItsSegments) {
    useDevice(platform::DeviceKind::Tablet);
    auto toolbar = ThumbsMainToolbar::create(Rect(0, 0, 768, 44), "Report");
    struct Recorder : ThumbsMainToolbarDelegate {
        std::vector<long> modes;
        int done = 0;
        void tappedInToolbarDoneButton(ThumbsMainToolbar&, platform::Button&) override { ++done; }
        void tappedInToolbarShowControl(ThumbsMainToolbar&, platform::SegmentedControl& c) override {
            modes.push_back(c.selectedSegmentIndex());
        }
    } recorder;
    toolbar->setDelegate(&recorder);
    auto& control = toolbar->showControl();
    // Two segments of 39 points make 78, again ending 8 points before the right edge: 682 + 78 =
    // 760.
    EXPECT_EQ(control.frame(), Rect(768 - 86, 8, 78, 30));
    EXPECT_EQ(control.selectedSegmentIndex(), ThumbsMainToolbar::kAllPagesSegment);
    ASSERT_NE(toolbar->titleLabel(), nullptr);
    EXPECT_EQ(toolbar->titleLabel()->text(), "Report");

    // Sends a touch down and up straight to the control, in its own coordinates, halfway down its
    // height of 30. With segments 39 wide, x 60 falls in the second and x 10 in the first.
    const auto tapSegment = [&](double x) {
        const auto touch = readertest::touchAt(control, {x, 15});
        control.touchesBegan({touch}, readertest::eventWith({touch}));
        control.touchesEnded({touch}, readertest::eventWith({touch}));
    };
    tapSegment(60);  // the bookmarked segment
    tapSegment(60);  // the same segment again: no change
    tapSegment(10);
    // Three taps give two reports, because choosing the selected segment again sends no event.
    EXPECT_EQ(recorder.modes, (std::vector<long>{1, 0}));
    EXPECT_TRUE(toolbar->doneButton().simulateTap());
    EXPECT_EQ(recorder.done, 1);
    // The recorder is destroyed before the toolbar as well, so it is detached here.
    toolbar->setDelegate(nullptr);
}

}  // namespace
