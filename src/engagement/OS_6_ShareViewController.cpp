/*
 * Builds and runs a share panel whose views are made in code: a root view that dims the page on a
 * phone, and a sheet holding the buttons and labels. The interface name picks between the share
 * buttons and the PDF pair, loadView creates the controls and resetIcons gives them their places.
 * When the panel is shown over a view, the sheet is moved out of the root and put beside it, so
 * both have to be taken away at the end. A tap goes by the button's tag to the weakly held
 * delegate, followed by the dismiss message; on a phone this waits until the sheet has slid out. A
 * panel reports a single tap, so each showing needs a new one.
 */
#include "engagement/OS_6_ShareViewController.h"

#include <cmath>
#include <utility>
#include <vector>

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/ui/Image.h"

namespace {

using platform::Rect;

constexpr double kButtonSide = 55;
constexpr double kLabelHeight = 20;
constexpr double kLabelWidth = 55;
constexpr double kFacebookLabelWidth = 65;
constexpr double kAnimationSeconds = 0.3;
constexpr double kDimmedAlpha = 0.5;

// The sheet: high enough for a row of buttons with their labels below.
constexpr double kTabletSheetHeight = 115;
// Must hold the lowest row of the device: the phone's labels end at 92 + 20 = 112 of 130, the
// tablet's at 75 + 20 = 95 of 115.
constexpr double kPhoneSheetHeight = 130;
// A tablet shows the panel in a popover the size of the panel.
constexpr double kTabletPanelWidth = 300;
constexpr double kTabletPDFPanelWidth = 208;

// Button and label rows per device kind.
struct Rows {
    double buttonY;
    double labelY;
};
constexpr Rows kTabletRows{20, 75};
// The phone's row starts lower to leave room for Cancel, which ends at 4 + 28 = 32, above the
// buttons at 35.
constexpr Rows kPhoneRows{35, 92};

// The x of mail, Twitter, Facebook (its label) and Pinterest in one layout.
struct Columns {
    double mail;
    double twitter;
    double facebook;
    // Has its own x because this label is 65 wide over a 55 wide button: starting 3 points further
    // left keeps it nearly centred.
    double facebookLabel;
    double pinterest;
};
// Steps of 67 with equal margins: the first button starts at 22 and the last ends at 223 + 55 =
// 278, leaving 22 of the 300 point panel.
constexpr Columns kTabletWithPinterest{22, 89, 156, 153, 223};
constexpr Columns kPhoneWithPinterest{33, 100, 167, 164, 234};
// The Pinterest column of 0 is a filler: resetIcons returns before reading it when Pinterest is
// off.
constexpr Columns kTabletWithoutPinterest{31, 122, 213, 210, 0};
constexpr Columns kPhoneWithoutPinterest{37, 133, 229, 226, 0};
// The PDF variant's two buttons stand as far apart as mail and Twitter without Pinterest.
constexpr double kTabletPDFStep = 91;
constexpr double kPhonePDFStep = 96;

bool isTablet() { return ZVUtilities::isIpadApp(); }

// A null image name leaves the button without a picture; the Pinterest button gets its own in
// resetIcons.
std::shared_ptr<platform::Button> makeButton(int tag, const char* imageName) {
    auto button = std::make_shared<platform::Button>(Rect{0, 0, kButtonSide, kButtonSide});
    button->setTag(tag);
    if (imageName) button->setImage(platform::Image::named(imageName));
    return button;
}

std::shared_ptr<platform::Label> makeLabel(const char* text) {
    auto label = std::make_shared<platform::Label>(Rect{0, 0, kLabelWidth, kLabelHeight});
    label->setText(text);
    label->setFont(platform::Font::systemFont(12));
    // Centring, shrinking to fit and the 0.7 floor let a longer caption stay within the narrow
    // label, at no less than 0.7 of its size.
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.7);
    return label;
}

void place(platform::View* view, double x, double y, double width, double height) {
    if (view) view->setFrame({x, y, width, height});
}

}  // namespace

// Only records the name; no interface file is read here. The name has to be in place before
// loadView runs, since it decides which controls are made.
std::shared_ptr<OS_6_ShareViewController> OS_6_ShareViewController::initWithNibName(const std::string& interfaceFile) {
    auto panel = std::make_shared<OS_6_ShareViewController>();
    panel->interfaceFile_ = interfaceFile;
    return panel;
}

// The sheet may hang beside the root instead of inside it, so each is removed separately. The
// isViewLoaded test keeps a panel that was never shown from building its view just to remove it.
OS_6_ShareViewController::~OS_6_ShareViewController() {
    if (actionSheetView) actionSheetView->removeFromSuperview();
    if (isViewLoaded()) view().removeFromSuperview();
}

// Either PDF name gives the variant on either device, as the sizes follow isTablet and not the
// name. Any other name, an empty one included, gives the share buttons.
bool OS_6_ShareViewController::isPDFVariant() const {
    return interfaceFile_ == kPDFPhoneInterface || interfaceFile_ == kPDFTabletInterface;
}

// The screen that the interface files describe: the dimming root view holding the sheet, the
// buttons with their tags and pictures, and the labels with their texts.
void OS_6_ShareViewController::loadView() {
    const bool tablet = isTablet();
    std::shared_ptr<platform::View> root;
    if (tablet) {
        // In a popover: the panel is the sheet's size and nothing is dimmed.
        root = std::make_shared<platform::View>(
            Rect{0, 0, isPDFVariant() ? kTabletPDFPanelWidth : kTabletPanelWidth, kTabletSheetHeight});
    } else {
        root = std::make_shared<platform::View>(platform::Application::shared().applicationFrame());
        root->setBackgroundColor(platform::Color::blackColor());
    }
    root->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);

    const double sheetHeight = tablet ? kTabletSheetHeight : kPhoneSheetHeight;
    // The sheet sits on the root's bottom edge. On a tablet both are 115 high, so y is 0 and the
    // sheet fills the panel; a phone root 568 high gives y = 568 - 130 = 438.
    actionSheetView = std::make_shared<platform::View>(
        Rect{0, root->bounds().size.height - sheetHeight, root->bounds().size.width, sheetHeight});
    // Before iOS 7 the sheet was dark with white captions.
    const bool lightSheet = Zelvo_IPadAppDelegate::isIOS7();
    actionSheetView->setBackgroundColor(platform::Color::withWhite(lightSheet ? 0.96 : 0.16));
    root->addSubview(actionSheetView);

    const bool pdf = isPDFVariant();
    const std::string device = tablet ? "ipad" : "iphone";
    const std::string pdfImage = "pdf_" + device + ".png";
    const std::string printImage = "print_" + device + ".png";
    // The PDF variant reuses the mail and Twitter members for its mail and print buttons. Only the
    // tag tells them apart later, so code that handles taps must go by the tag and not by the
    // member.
    mailBtn = pdf ? makeButton(kPDFMailTag, pdfImage.c_str()) : makeButton(kMailTag, "share_mail.png");
    mailLabel = makeLabel(pdf ? "Mail PDF" : "Mail");
    twitterBtn = pdf ? makeButton(kPDFPreviewTag, printImage.c_str()) : makeButton(kTwitterTag, "share_twitter.png");
    twitterLabel = makeLabel(pdf ? "Print" : "Twitter");
    std::vector<std::pair<std::shared_ptr<platform::Button>, std::shared_ptr<platform::Label>>> pairs = {
        {mailBtn, mailLabel}, {twitterBtn, twitterLabel}};
    // In the PDF variant the Facebook and Pinterest members stay null, so code that touches them
    // has to allow for that.
    if (!pdf) {
        facebookBtn = makeButton(kFacebookTag, "share_facebook.png");
        facebookLabel = makeLabel("Facebook");
        // Made even when Pinterest is off; resetIcons hides or shows it, so the setting can change
        // after loading if resetIcons is called again.
        pinterestBtn = makeButton(kPinterestTag, nullptr);
        pinterestLabel = makeLabel("Pinterest");
        pairs.push_back({facebookBtn, facebookLabel});
        pairs.push_back({pinterestBtn, pinterestLabel});
    }
    for (auto& [button, label] : pairs) {
        label->setTextColor(lightSheet ? platform::Color::blackColor() : platform::Color::whiteColor());
        actionSheetView->addSubview(button);
        actionSheetView->addSubview(label);
    }

    std::vector<std::shared_ptr<platform::Button>> actions;
    for (auto& pair : pairs) actions.push_back(pair.first);
    if (!tablet) {
        // A phone's panel covers the page: its sheet offers a way out.
        auto cancel = std::make_shared<platform::Button>(
            Rect{root->bounds().size.width - 76, 4, 70, 28}, platform::ButtonType::System);
        cancel->setTag(kCancelTag);
        cancel->setTitle("Cancel");
        cancel->setTitleColor(lightSheet ? platform::Color::rgba(0, 0.48, 1) : platform::Color::whiteColor());
        cancel->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
        actionSheetView->addSubview(cancel);
        actions.push_back(cancel);
    }
    // The buttons may outlive the panel on the view they were shown over: they hold it weakly.
    std::weak_ptr<platform::ViewController> weakPanel = weak_from_this();
    for (auto& button : actions) {
        // The action is stored in the button itself, so a strong pointer here would make the
        // button keep itself alive.
        std::weak_ptr<platform::Button> weakButton = button;
        button->addAction(
            [weakPanel, weakButton](platform::Control&) {
                auto panel = std::static_pointer_cast<OS_6_ShareViewController>(weakPanel.lock());
                auto tapped = weakButton.lock();
                if (panel && tapped) panel->tappedButton(*tapped);
            },
            platform::ControlEventTouchUpInside);
    }
    setView(std::move(root));
}

void OS_6_ShareViewController::viewDidLoad() {
    // Reads isPinterestEnabled, so a change made after this point shows only after another call of
    // resetIcons.
    resetIcons();
    // The sheet takes the whole width and keeps its distance from the bottom edge.
    actionSheetView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth |
                                         platform::ViewAutoresizingFlexibleTopMargin);
    startTimeString = ZVUtilities::getCurrentTimeString();
}

void OS_6_ShareViewController::resetIcons() {
    // Before loadView there is nothing to lay out; viewDidLoad makes the first effective call.
    if (!actionSheetView) return;
    const bool tablet = isTablet();
    const Rows rows = tablet ? kTabletRows : kPhoneRows;
    if (isPDFVariant()) {
        // Two buttons, centred in the sheet.
        const double step = tablet ? kTabletPDFStep : kPhonePDFStep;
        // The pair is step + button wide. On the 208 point tablet panel, (208 - 91 - 55) / 2 = 31
        // puts the buttons at 31 and 122; a 320 point phone gives 84.5, floored to 84, and so 84
        // and 180.
        const double left = std::floor((actionSheetView->bounds().size.width - step - kButtonSide) / 2);
        double x = left;
        for (auto& [button, label] : {std::pair{mailBtn, mailLabel}, std::pair{twitterBtn, twitterLabel}}) {
            place(button.get(), x, rows.buttonY, kButtonSide, kButtonSide);
            place(label.get(), x, rows.labelY, kLabelWidth, kLabelHeight);
            // With both side margins flexible the pair stays about the middle when the sheet
            // changes width.
            const unsigned centred =
                platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin;
            if (button) button->setAutoresizingMask(centred);
            if (label) label->setAutoresizingMask(centred);
            x += step;
        }
        return;
    }

    const Columns columns = isPinterestEnabled ? (tablet ? kTabletWithPinterest : kPhoneWithPinterest)
                                               : (tablet ? kTabletWithoutPinterest : kPhoneWithoutPinterest);
    place(mailBtn.get(), columns.mail, rows.buttonY, kButtonSide, kButtonSide);
    place(mailLabel.get(), columns.mail, rows.labelY, kLabelWidth, kLabelHeight);
    place(twitterBtn.get(), columns.twitter, rows.buttonY, kButtonSide, kButtonSide);
    place(twitterLabel.get(), columns.twitter, rows.labelY, kLabelWidth, kLabelHeight);
    place(facebookBtn.get(), columns.facebook, rows.buttonY, kButtonSide, kButtonSide);
    place(facebookLabel.get(), columns.facebookLabel, rows.labelY, kFacebookLabelWidth, kLabelHeight);
    if (pinterestBtn) pinterestBtn->setHidden(!isPinterestEnabled);
    if (pinterestLabel) pinterestLabel->setHidden(!isPinterestEnabled);
    if (!isPinterestEnabled) return;
    place(pinterestBtn.get(), columns.pinterest, rows.buttonY, kButtonSide, kButtonSide);
    place(pinterestLabel.get(), columns.pinterest, rows.labelY, kLabelWidth, kLabelHeight);
    if (pinterestBtn) {
        pinterestBtn->setBackgroundImage(platform::Image::named("pinterest.png"));
        pinterestBtn->setImage(std::nullopt);
    }
}

void OS_6_ShareViewController::presentControllerOnTheView(platform::View* view, bool animated) {
    if (!view) return;
    platform::View& panel = this->view();
    panel.setAlpha(0);
    panel.setFrame(view->bounds());
    view->addSubview(viewShared());
    // The sheet leaves the root for the shown-over view, because the root's alpha would otherwise
    // fade the buttons along with the dimming.
    view->addSubview(actionSheetView);

    const Rect bounds = view->bounds();
    const double sheetHeight = actionSheetView->frame().size.height;
    const double bottom = bounds.origin.y + bounds.size.height;
    actionSheetView->setFrame({bounds.origin.x, bottom - sheetHeight, bounds.size.width, sheetHeight});
    // Starting point of the slide: the sheet's top lies on the view's bottom edge, just out of
    // sight. In a view 568 high, the 130 high sheet moves from y 568 to 438.
    actionSheetView->setFrame({bounds.origin.x, bottom, bounds.size.width, sheetHeight});

    auto sheet = actionSheetView;
    platform::View::animate(animated ? kAnimationSeconds : 0, [&panel, view, sheet, bottom, sheetHeight] {
        panel.setAlpha(kDimmedAlpha);
        view->bringSubviewToFront(sheet.get());
        Rect frame = sheet->frame();
        frame.origin.y = bottom - sheetHeight;
        sheet->setFrame(frame);
    });
}

void OS_6_ShareViewController::tappedButton(platform::Button& button) {
    if (answered_) return;
    // Never set back, so this panel ignores later taps, Cancel's included.
    answered_ = true;
    const int tag = button.tag();
    ZVLog("[SHARE] share panel: button %d", tag);
    // Keeps the panel alive until the message is delivered, even if its owner lets go of it during
    // the slide or inside a delegate call.
    auto self = std::static_pointer_cast<OS_6_ShareViewController>(shared_from_this());
    auto tell = [self, tag] {
        // Looked up when the message is sent, not at the tap: a delegate that ended during the
        // slide is told nothing.
        auto delegate = self->delegate();
        if (!delegate) return;
        using Message = OS_6_ShareViewDelegate::Message;
        auto shareData = [&](int64_t type) {
            if (delegate->respondsToSharePanel(Message::ShareDataForType))
                delegate->shareDataForType(type, self->startTimeString);
        };
        switch (tag) {
            // The types run opposite to the tags: 100 gives 2, 101 gives 1 and 102 gives 0.
            case kMailTag: shareData(2); break;
            case kTwitterTag: shareData(1); break;
            case kFacebookTag: shareData(0); break;
            case kPDFMailTag:
                if (delegate->respondsToSharePanel(Message::EmailPressed)) delegate->emailPressed();
                break;
            case kPDFPreviewTag:
                if (delegate->respondsToSharePanel(Message::PreviewPressed)) delegate->previewPressed();
                break;
            case kPinterestTag:
                if (delegate->respondsToSharePanel(Message::PinIt)) delegate->pinIt();
                break;
            // Cancel's tag 103 lands here, so only the dismiss message below follows.
            default: break;
        }
        // Comes after the action, so the delegate still has its panel while it handles the share.
        if (delegate->respondsToSharePanel(Message::DissmissShareController)) delegate->dissmissShareController();
    };
    if (isTablet()) {
        tell();
        return;
    }
    // A phone: the sheet slides away first.
    auto sheet = actionSheetView;
    platform::View::animate(
        kAnimationSeconds,
        [self, sheet] {
            self->view().setAlpha(0);
            if (!sheet) return;
            Rect frame = sheet->frame();
            // Slides to the bottom edge of whichever view holds the sheet; without a parent the
            // frame stays as it is.
            if (const platform::View* parent = sheet->superview())
                frame.origin.y = parent->bounds().origin.y + parent->bounds().size.height;
            sheet->setFrame(frame);
        },
        [self, sheet, tell](bool) {
            self->view().removeFromSuperview();
            // The sheet was shown beside the dimming view: it goes with it.
            if (sheet) sheet->removeFromSuperview();
            // Told last, so that both views are already gone from the screen when the delegate
            // starts the share.
            tell();
        });
}
