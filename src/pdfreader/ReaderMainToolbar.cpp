/*
 * Lays out the toolbar's buttons once and passes their taps to the delegate. Each button is wired
 * by makeButton to a member function, which forwards the tap if a delegate is set. The bookmark
 * state lives in the mark button's tag and not in a field of its own; while the toolbar is hidden
 * only the tag changes, and the image is brought up to date when it is shown again.
 */
#include "pdfreader/ReaderMainToolbar.h"

#include <cassert>

#include "pdfreader/ReaderTexts.h"
#include "platform/ui/Application.h"

using platform::Color;
using platform::Rect;

std::shared_ptr<ReaderMainToolbar> ReaderMainToolbar::create(const Rect& frame,
                                                             const std::shared_ptr<ReaderDocument>& document) {
    assert(document != nullptr && "object != nil");
    // Reached with a null document only where assertions are compiled out; the caller then gets no
    // toolbar.
    if (!document) return nullptr;
    std::shared_ptr<ReaderMainToolbar> toolbar(new ReaderMainToolbar(frame));
    // Kept out of the constructor because makeButton calls shared_from_this(), which needs an
    // owning shared_ptr.
    toolbar->build(*document);
    return toolbar;
}

ReaderMainToolbar::ReaderMainToolbar(const Rect& frame) : UIXToolbarView(frame) {}

// Creates a button, ties it to one of the tap handlers and adds it to the toolbar. The action
// holds the toolbar weakly, since the toolbar owns the button and a strong capture would keep both
// alive forever.
std::shared_ptr<platform::Button> ReaderMainToolbar::makeButton(const Rect& frame, Tapped action) {
    auto button = std::make_shared<platform::Button>(frame);
    button->setExclusiveTouch(true);
    std::weak_ptr<ReaderMainToolbar> weak = std::static_pointer_cast<ReaderMainToolbar>(shared_from_this());
    button->addAction([weak, action](platform::Control& c) {
        if (auto self = weak.lock()) ((*self).*action)(static_cast<platform::Button&>(c));
    }, platform::ControlEventTouchUpInside);
    addSubview(button);
    return button;
}

void ReaderMainToolbar::build(const ReaderDocument& document) {
    const double W = bounds().width();

    const std::string doneText = ReaderLocalizedString("Done");
    // The width follows the translated text plus 24 points of padding, and the thumbnails button
    // is placed after it, so a longer translation pushes that button right.
    const double doneWidth = ReaderTextWidth(doneText, 15) + 24;
    doneButton_ = makeButton(Rect(8, 8, doneWidth, 30), &ReaderMainToolbar::doneButtonTapped);
    doneButton_->setTitle(doneText);
    doneButton_->setTitleColor(Color::blackColor());
    doneButton_->setTitleColor(Color::whiteColor(), platform::ControlStateHighlighted);
    doneButton_->titleLabel().setFont(platform::Font::systemFont(15));

    thumbsButton_ = makeButton(Rect(8 + doneWidth + 8, 8, 40, 30), &ReaderMainToolbar::thumbsButtonTapped);
    thumbsButton_->setImage(platform::Image::named("Reader-Thumbs"));

    // The right-hand group is placed from the right edge in steps of 50: 40 for the button and 10
    // for the gap. In a bar 768 wide the buttons start at 720, 670, 620 and 570. The flexible left
    // margin keeps them at that edge when the width changes.
    markButton_ = makeButton(Rect(W - 48, 8, 40, 30), &ReaderMainToolbar::markButtonTapped);
    markButton_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    // Cannot be tapped before the page's bookmark state is known. The tag starts as neither 0 nor
    // 1, so the first setBookmarkState always counts as a change and sets an image.
    markButton_->setEnabled(false);
    markButton_->setTag(kNoBookmarkState);
    markImageN_ = platform::Image::named("Reader-Mark-N");
    markImageY_ = platform::Image::named("Reader-Mark-Y");

    shareButton_ = makeButton(Rect(W - 98, 4, 40, 40), &ReaderMainToolbar::shareButtonTapped);
    shareButton_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    shareButton_->setImage(platform::Image::named("black_share_.png"));

    noteButton_ = makeButton(Rect(W - 148, 4, 40, 40), &ReaderMainToolbar::noteButtonTapped);
    noteButton_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    noteButton_->setImage(platform::Image::named("notes.png"));
    const auto highlighted = platform::Image::named("notes_highlighted.png");
    noteButton_->setImage(highlighted, platform::ControlStateHighlighted);
    noteButton_->setImage(highlighted, platform::ControlStateSelected);
    // Selected and pressed together is a state of its own; giving it the image too keeps the look
    // steady while a selected button is held.
    noteButton_->setImage(highlighted, platform::ControlStateSelected | platform::ControlStateHighlighted);

    commentButton_ = makeButton(Rect(W - 198, 4, 40, 40), &ReaderMainToolbar::commentButtonTapped);
    commentButton_->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
    commentButton_->setImage(platform::Image::named("comments.png"));

    if (platform::Application::shared().isTablet()) {
        const double c = commentButton_->frame().origin.x;
        // The space taken by the right-hand group is left free on both sides, so the title is
        // centred in the whole bar. At 768 wide the comment button starts at 570, which leaves 198
        // on each side and a label 372 wide.
        auto title = std::make_shared<platform::Label>(Rect(W - c, 0, W - 2 * (W - c), bounds().height()));
        title->setTag(kTitleTag);
        title->setTextColor(Color::grayColor());
        title->setFont(platform::Font::boldSystemFont(18));
        title->setTextAlignment(platform::TextAlignment::Center);
        title->setBackgroundColor(Color::clearColor());
        title->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
        title->setText(ReaderDisplayTitleForFileName(document.fileName()));
        addSubview(title);
    }
}

platform::Label* ReaderMainToolbar::titleLabel() const {
    // Looked up by tag, as no field keeps the label. The mark button's tag is only ever 0, 1 or
    // INT_MIN here, so it cannot be mistaken for the title. The cast gives null when nothing is
    // found.
    return dynamic_cast<platform::Label*>(const_cast<ReaderMainToolbar*>(this)->viewWithTag(kTitleTag));
}

void ReaderMainToolbar::setFileDisplayTitle(const std::string& title) {
    if (platform::Label* label = titleLabel()) label->setText(title);
}

void ReaderMainToolbar::setBookmarkState(bool state) {
    // The tag is compared as 0 or 1, so setting the same state again does not touch the image.
    // While hidden the new state is only recorded, for updateBookmarkImage to draw later.
    if (markButton_->tag() != int(state)) {
        if (!isHidden()) markButton_->setImage(state ? markImageY_ : markImageN_);
        markButton_->setTag(int(state));
    }
    if (!markButton_->isEnabled()) markButton_->setEnabled(true);
}

void ReaderMainToolbar::updateBookmarkImage() {
    // Draws the image from the recorded tag; before any state has been set there is none to
    // choose.
    if (markButton_->tag() != kNoBookmarkState) {
        markButton_->setImage(markButton_->tag() ? markImageY_ : markImageN_);
    }
    if (!markButton_->isEnabled()) markButton_->setEnabled(true);
}

void ReaderMainToolbar::hideToolbar() {
    if (isHidden()) return;
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(kAnimationDuration, 0,
                  platform::AnimationOptionCurveLinear | platform::AnimationOptionAllowUserInteraction,
                  [this] { setAlpha(0.0); },
                  [weak](bool) {
                      // Hiding waits for the end of the fade, and the weak pointer covers a
                      // toolbar destroyed meanwhile.
                      if (auto self = weak.lock()) self->setHidden(true);
                  });
}

void ReaderMainToolbar::showToolbar() {
    if (!isHidden()) return;
    // Comes before the fade, so that a bookmark changed while the toolbar was hidden does not
    // appear with its old image.
    updateBookmarkImage();
    View::animate(kAnimationDuration, 0,
                  platform::AnimationOptionCurveLinear | platform::AnimationOptionAllowUserInteraction, [this] {
                      setHidden(false);
                      setAlpha(1.0);
                  });
}

// Defines a tap handler with the signature that Tapped requires, so its address can be given to
// makeButton. Call must name a delegate method taking the toolbar and the button. Without a
// delegate the tap is dropped.
#define READER_TOOLBAR_FORWARD(Name, Call)                                                   \
    void ReaderMainToolbar::Name(platform::Button& button) {                                 \
        if (delegate_) delegate_->Call(*this, button);                                       \
    }
READER_TOOLBAR_FORWARD(doneButtonTapped, tappedInToolbarDoneButton)
READER_TOOLBAR_FORWARD(thumbsButtonTapped, tappedInToolbarThumbsButton)
READER_TOOLBAR_FORWARD(markButtonTapped, tappedInToolbarMarkButton)
READER_TOOLBAR_FORWARD(shareButtonTapped, tappedInToolbarShareButton)
READER_TOOLBAR_FORWARD(noteButtonTapped, tappedInToolbarNoteButton)
READER_TOOLBAR_FORWARD(commentButtonTapped, tappedInToolbarCommentButton)
READER_TOOLBAR_FORWARD(exportButtonTapped, tappedInToolbarExportButton)
READER_TOOLBAR_FORWARD(printButtonTapped, tappedInToolbarPrintButton)
READER_TOOLBAR_FORWARD(emailButtonTapped, tappedInToolbarEmailButton)
#undef READER_TOOLBAR_FORWARD
