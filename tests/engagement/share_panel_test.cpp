// The app's own share panel: its layout per device kind with and without Pinterest, the PDF
// variant, what each button tells the screen that showed it, and the phone's slide in and out.

#include "platform/ui/UiTest.h"

#include "engagement/OS_6_ShareViewController.h"

#include <set>

namespace {

using platform::DeviceKind;
using platform::Rect;
using Message = OS_6_ShareViewDelegate::Message;

// This delegate writes down each call as text, in order. The tests compare the whole list, so a
// message that is missing, doubled or out of order fails them.
struct HeardDelegate : OS_6_ShareViewDelegate {
    std::vector<std::string> heard;
    // A message put here makes respondsToSharePanel answer false. The set starts empty, so a test
    // that does not touch it has a delegate that takes all messages.
    std::set<Message> unanswered;
    bool respondsToSharePanel(Message message) const override { return !unanswered.count(message); }
    void shareDataForType(int64_t type, const std::string& startTime) override {
        // The time itself changes from run to run, so only its absence is marked. An empty time
        // would turn "shareDataForType 2" into "shareDataForType 2 without time", and the
        // comparisons below would fail.
        heard.push_back("shareDataForType " + std::to_string(type) + (startTime.empty() ? " without time" : ""));
    }
    void emailPressed() override { heard.push_back("emailPressed"); }
    void previewPressed() override { heard.push_back("previewPressed"); }
    void pinIt() override { heard.push_back("pinIt"); }
    void dissmissShareController() override { heard.push_back("dissmissShareController"); }
};

struct SharePanelTest : uitest::UiTest {
    // The fixture holds the owning pointer; the last test resets it to see what a panel does once
    // its delegate is gone.
    std::shared_ptr<HeardDelegate> delegate = std::make_shared<HeardDelegate>();

    std::shared_ptr<OS_6_ShareViewController> panel(DeviceKind kind, bool pinterest,
                                                    const char* file = OS_6_ShareViewController::kPhoneInterface) {
        // The device kind belongs to the shared application, not to the panel, so it has to be set
        // before the panel is made and laid out.
        platform::Application::shared().setDeviceKind(kind);
        auto made = OS_6_ShareViewController::initWithNibName(file);
        made->setDelegate(delegate);
        made->setIsPinterestEnabled(pinterest);
        // The result is dropped on purpose: the call has the view loaded before the tests read its
        // buttons and labels. It comes after the Pinterest flag, which decides where they stand.
        made->view();
        return made;
    }
    static platform::Button* button(OS_6_ShareViewController& panel, int tag) {
        // The answer is null both when no view has the tag and when the tagged view is not a
        // button, so tests can use it to check presence. The search starts at the sheet because a
        // presented phone sheet no longer lies inside the panel's root view.
        return dynamic_cast<platform::Button*>(panel.actionSheetView->viewWithTag(tag));
    }
};

TEST_F(SharePanelTest, ButtonsAndLabelsStandWhereTheDeviceAndPinterestPutThem) {
    struct Case {
        const char* name;
        DeviceKind kind;
        bool pinterest;
        // The Facebook label has its own x because it is 65 wide, not 55, and begins 3 to the left
        // of its button, as in 156 and 153. A pinterestX of 0 is a filler for the cases that do
        // not compare it.
        double mail, twitter, facebook, facebookLabel, pinterestX;
        double buttonY, labelY;
    };
    // With Pinterest the buttons stand 67 apart: 22, 89, 156, 223 on a tablet and 33, 100, 167,
    // 234 on a phone. Without it, three buttons spread out in steps of 91 on a tablet (31, 122,
    // 213) and 96 on a phone (37, 133, 229).
    const Case cases[] = {
        {"tablet with Pinterest", DeviceKind::Tablet, true, 22, 89, 156, 153, 223, 20, 75},
        {"phone with Pinterest", DeviceKind::Phone, true, 33, 100, 167, 164, 234, 35, 92},
        {"tablet without Pinterest", DeviceKind::Tablet, false, 31, 122, 213, 210, 0, 20, 75},
        {"phone without Pinterest", DeviceKind::Phone, false, 37, 133, 229, 226, 0, 35, 92},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = panel(c.kind, c.pinterest);
        auto& p = *shown;
        EXPECT_EQ(p.mailBtn->frame(), Rect(c.mail, c.buttonY, 55, 55));
        EXPECT_EQ(p.twitterBtn->frame(), Rect(c.twitter, c.buttonY, 55, 55));
        EXPECT_EQ(p.facebookBtn->frame(), Rect(c.facebook, c.buttonY, 55, 55));
        EXPECT_EQ(p.mailLabel->frame(), Rect(c.mail, c.labelY, 55, 20));
        EXPECT_EQ(p.twitterLabel->frame(), Rect(c.twitter, c.labelY, 55, 20));
        EXPECT_EQ(p.facebookLabel->frame(), Rect(c.facebookLabel, c.labelY, 65, 20));
        // Without Pinterest its button and label still exist and are only hidden, which is why the
        // tag and text checks further down hold in all four cases.
        EXPECT_EQ(p.pinterestBtn->isHidden(), !c.pinterest);
        EXPECT_EQ(p.pinterestLabel->isHidden(), !c.pinterest);
        if (c.pinterest) {
            EXPECT_EQ(p.pinterestBtn->frame(), Rect(c.pinterestX, c.buttonY, 55, 55));
            EXPECT_EQ(p.pinterestLabel->frame(), Rect(c.pinterestX, c.labelY, 55, 20));
            // Its picture is the background; no picture in front of it.
            const auto background = p.pinterestBtn->backgroundImageForState(platform::ControlStateNormal);
            // This has to stop the test, because the next line dereferences the picture.
            ASSERT_TRUE(background);
            EXPECT_NE(background->path().find("pinterest.png"), std::string::npos);
            EXPECT_FALSE(p.pinterestBtn->imageForState(platform::ControlStateNormal));
        }
        // Tags, texts and pictures of the buttons.
        EXPECT_EQ(p.mailBtn->tag(), 100);
        EXPECT_EQ(p.twitterBtn->tag(), 101);
        EXPECT_EQ(p.facebookBtn->tag(), 102);
        EXPECT_EQ(p.pinterestBtn->tag(), 106);
        EXPECT_EQ(p.mailLabel->text(), "Mail");
        EXPECT_EQ(p.twitterLabel->text(), "Twitter");
        EXPECT_EQ(p.facebookLabel->text(), "Facebook");
        EXPECT_EQ(p.pinterestLabel->text(), "Pinterest");
        EXPECT_TRUE(p.mailBtn->imageForState(platform::ControlStateNormal));
        // The labels are black on the systems of today.
        EXPECT_EQ(p.facebookLabel->textColor(), platform::Color::blackColor());
        // The start time is already there before any tap; it is what the delegate later gets along
        // with the share type.
        EXPECT_FALSE(p.startTimeString.empty());
    }
}

TEST_F(SharePanelTest, ThePanelFitsItsPlace) {
    // A tablet's panel goes into a popover of its own size, the sheet filling it.
    auto tablet = panel(DeviceKind::Tablet, true, OS_6_ShareViewController::kTabletInterface);
    EXPECT_EQ(tablet->view().frame().size, platform::Size(300, 115));
    EXPECT_EQ(tablet->actionSheetView->frame(), Rect(0, 0, 300, 115));
    // A phone's panel dims the screen; the sheet stretches with it and stays at the bottom.
    auto phone = panel(DeviceKind::Phone, false);
    auto& root = phone->view();
    EXPECT_EQ(root.backgroundColor(), platform::Color::blackColor());
    // The sheet has not been presented yet, so it still follows the root's frame. The bottom edge
    // is checked as y plus height, which must reach 320 whatever the sheet's height is.
    root.setFrame({0, 0, 480, 320});
    EXPECT_EQ(phone->actionSheetView->frame().size.width, 480);
    EXPECT_EQ(phone->actionSheetView->frame().origin.y + phone->actionSheetView->frame().size.height, 320);
}

TEST_F(SharePanelTest, ThePDFVariantOffersMailAndPrint) {
    for (DeviceKind kind : {DeviceKind::Tablet, DeviceKind::Phone}) {
        SCOPED_TRACE(kind == DeviceKind::Tablet ? "tablet" : "phone");
        // Pinterest is switched on here as well, yet no button 106 may appear: the PDF variant
        // does not heed the flag.
        auto p = panel(kind, true,
                       kind == DeviceKind::Tablet ? OS_6_ShareViewController::kPDFTabletInterface
                                                  : OS_6_ShareViewController::kPDFPhoneInterface);
        EXPECT_TRUE(p->isPDFVariant());
        // Both buttons are dereferenced for their frames below, so a missing one must end the test
        // here.
        ASSERT_TRUE(button(*p, 104));
        ASSERT_TRUE(button(*p, 105));
        EXPECT_FALSE(button(*p, 100));
        EXPECT_FALSE(button(*p, 106));
        // The PDF variant has no labels of its own in the class: the mail and Twitter label
        // members carry the captions of buttons 104 and 105.
        EXPECT_EQ(p->mailLabel->text(), "Mail PDF");
        EXPECT_EQ(p->twitterLabel->text(), "Print");
        // Side by side, inside the sheet.
        const Rect mail = button(*p, 104)->frame(), print = button(*p, 105)->frame();
        EXPECT_EQ(mail.origin.y, print.origin.y);
        // The buttons are 55 wide, so the mail button's right edge must lie strictly left of the
        // print button.
        EXPECT_LT(mail.origin.x + 55, print.origin.x);
        EXPECT_LE(print.origin.x + 55, p->actionSheetView->bounds().size.width);
    }
}

TEST_F(SharePanelTest, EachTagTellsTheDelegateItsMessageThenDismisses) {
    struct Case {
        int tag;
        const char* file;
        std::set<Message> unanswered;
        std::vector<std::string> heard;
    };
    const auto* share = OS_6_ShareViewController::kTabletInterface;
    const auto* pdf = OS_6_ShareViewController::kPDFTabletInterface;
    // The share types run against the tags: 100 gives 2, 101 gives 1 and 102 gives 0. Reordering
    // either side would send the text to the wrong network.
    const Case cases[] = {
        {100, share, {}, {"shareDataForType 2", "dissmissShareController"}},
        {101, share, {}, {"shareDataForType 1", "dissmissShareController"}},
        {102, share, {}, {"shareDataForType 0", "dissmissShareController"}},
        {106, share, {}, {"pinIt", "dissmissShareController"}},
        {104, pdf, {}, {"emailPressed", "dissmissShareController"}},
        {105, pdf, {}, {"previewPressed", "dissmissShareController"}},
        // A tag the panel does not know only dismisses.
        {103, share, {}, {"dissmissShareController"}},
        {7, share, {}, {"dissmissShareController"}},
        // A delegate that does not take the share data only hears the dismissal.
        {100, share, {Message::ShareDataForType}, {"dissmissShareController"}},
        {106, share, {Message::PinIt, Message::DissmissShareController}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " from " + c.file);
        delegate->heard.clear();
        delegate->unanswered = c.unanswered;
        // Each case needs a new panel, since a panel answers one tap only.
        auto p = panel(DeviceKind::Tablet, true, c.file);
        // Tags 103 and 7 are not on the sheet, so button() finds nothing for them and this loose
        // button carries the tag into tappedButton.
        platform::Button other;
        other.setTag(c.tag);
        platform::Button* tapped = button(*p, c.tag);
        p->tappedButton(tapped ? *tapped : other);
        // A tablet tells at once.
        EXPECT_EQ(delegate->heard, c.heard);
    }
}

TEST_F(SharePanelTest, AButtonOfTheSheetCallsTappedButton) {
    auto p = panel(DeviceKind::Tablet, false);
    EXPECT_TRUE(p->mailBtn->simulateTap());
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"shareDataForType 2", "dissmissShareController"}));
    // One tap is answered: the panel is on its way out.
    EXPECT_TRUE(p->twitterBtn->simulateTap());
    // The second tap still reaches the button, but the list keeps its two entries from the mail
    // tap.
    EXPECT_EQ(delegate->heard.size(), 2u);
}

TEST_F(SharePanelTest, APhonePanelSlidesUpOverTheViewAndAwayBeforeItTells) {
    auto p = panel(DeviceKind::Phone, false);
    auto host = std::make_shared<platform::View>(Rect{0, 0, 320, 460});
    // Without a host the call does nothing, and the same panel can still be presented afterwards.
    p->presentControllerOnTheView(nullptr, true);  // nothing to show it over
    EXPECT_EQ(p->view().superview(), nullptr);

    platform::Animations::clearRecords();
    p->presentControllerOnTheView(host.get(), true);
    EXPECT_EQ(p->view().superview(), host.get());
    EXPECT_EQ(p->view().frame(), Rect(0, 0, 320, 460));
    EXPECT_EQ(p->view().alpha(), 0.5);
    // Presenting moves the sheet out of the dimming view and into the host, as its last subview,
    // so it lies above the dimming.
    ASSERT_EQ(p->actionSheetView->superview(), host.get());
    EXPECT_EQ(host->subviews().back(), p->actionSheetView);
    // The sheet is 130 high, so in a host of 460 it comes to rest at y 330. The frame already
    // holds this final value before the loop has turned.
    EXPECT_EQ(p->actionSheetView->frame(), Rect(0, 460 - 130, 320, 130));
    EXPECT_EQ(platform::Animations::durations(), std::vector<double>{0.3});
    loop->drain();

    // The tap slides the sheet down and fades the dimming; only then is the delegate told.
    platform::Animations::clearRecords();
    ASSERT_TRUE(p->facebookBtn->simulateTap());
    // The frames and alpha take their end values at once, but the delegate waits for the loop,
    // which delivers the end of the animation.
    EXPECT_TRUE(delegate->heard.empty());
    EXPECT_EQ(platform::Animations::durations(), std::vector<double>{0.3});
    EXPECT_EQ(p->view().alpha(), 0);
    // A y of 460 is the host's height: the sheet lies just below the visible part.
    EXPECT_EQ(p->actionSheetView->frame().origin.y, 460);
    loop->drain();
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"shareDataForType 0", "dissmissShareController"}));
    // Nothing of the panel is left over the view.
    EXPECT_TRUE(host->subviews().empty());
}

TEST_F(SharePanelTest, ThePhoneSheetsCancelOnlyDismisses) {
    auto p = panel(DeviceKind::Phone, true);
    auto host = std::make_shared<platform::View>(Rect{0, 0, 320, 460});
    p->presentControllerOnTheView(host.get(), true);
    platform::Button* cancel = button(*p, OS_6_ShareViewController::kCancelTag);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->currentTitle(), "Cancel");
    ASSERT_TRUE(cancel->simulateTap());
    // A phone tells its delegate only after the sheet has slid away, so the list would still be
    // empty without this.
    loop->drain();
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"dissmissShareController"});
    // A tablet closes its popover by a touch outside: no Cancel there.
    EXPECT_FALSE(button(*panel(DeviceKind::Tablet, true), OS_6_ShareViewController::kCancelTag));
}

TEST_F(SharePanelTest, APanelThatEndsLeavesNothingOverTheView) {
    auto p = panel(DeviceKind::Phone, false);
    auto host = std::make_shared<platform::View>(Rect{0, 0, 320, 460});
    p->presentControllerOnTheView(host.get(), true);
    loop->drain();
    // This second owner keeps the button alive after the panel has gone, so that it can still be
    // tapped.
    std::shared_ptr<platform::Button> mail = p->mailBtn;
    // The host owns its subviews independently of the panel, so they disappear only because the
    // ending panel takes them out itself.
    p.reset();
    EXPECT_TRUE(host->subviews().empty());
    // A button kept elsewhere reaches no panel.
    EXPECT_TRUE(mail->simulateTap());
    // A message put off to the loop would show up only now, so the list is checked after it has
    // run.
    loop->drain();
    EXPECT_TRUE(delegate->heard.empty());
}

TEST_F(SharePanelTest, APanelWhoseDelegateWentAwayTellsNobody) {
    auto p = panel(DeviceKind::Tablet, false);
    // The panel does not keep its delegate alive: with the fixture's pointer gone, delegate()
    // answers null and the tap ends without a call.
    delegate.reset();
    EXPECT_TRUE(p->mailBtn->simulateTap());
    EXPECT_EQ(p->delegate(), nullptr);
}

}  // namespace
