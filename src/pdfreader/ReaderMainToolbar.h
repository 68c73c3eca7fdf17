#pragma once
// The bar across the top of the PDF viewer: Done and thumbnails on the left; bookmark, share,
// notes and comments on the right; on tablets the document's title between them. Every button
// goes to the delegate; the bookmark button shows the current page's state.

#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "pdfreader/ReaderDocument.h"
#include "pdfreader/UIXToolbarView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class ReaderMainToolbar;

class ReaderMainToolbarDelegate {
public:
    virtual ~ReaderMainToolbarDelegate() = default;
    virtual void tappedInToolbarDoneButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarThumbsButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarExportButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarPrintButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarEmailButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarMarkButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarShareButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarCommentButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
    virtual void tappedInToolbarNoteButton(ReaderMainToolbar& toolbar, platform::Button& button) = 0;
};

class ReaderMainToolbar : public UIXToolbarView {
public:
    static constexpr int kTitleTag = 3298;
    // The bookmark button's tag until a state is first set.
    static constexpr int kNoBookmarkState = INT_MIN;
    static constexpr double kAnimationDuration = 0.25;

    // The document must be given (a programming error otherwise).
    static std::shared_ptr<ReaderMainToolbar> create(const platform::Rect& frame,
                                                     const std::shared_ptr<ReaderDocument>& document);
    std::string className() const override { return "ReaderMainToolbar"; }

    ReaderMainToolbarDelegate* delegate() const { return delegate_; }
    // Held weakly: the viewer clears it before it goes.
    void setDelegate(ReaderMainToolbarDelegate* delegate) { delegate_ = delegate; }

    // The title label's text; nothing on phones, which have no title.
    void setFileDisplayTitle(const std::string& title);
    void setBookmarkState(bool state);
    void updateBookmarkImage();
    void hideToolbar();
    void showToolbar();

    void doneButtonTapped(platform::Button& button);
    void thumbsButtonTapped(platform::Button& button);
    void markButtonTapped(platform::Button& button);
    void shareButtonTapped(platform::Button& button);
    void noteButtonTapped(platform::Button& button);
    void commentButtonTapped(platform::Button& button);
    void exportButtonTapped(platform::Button& button);
    void printButtonTapped(platform::Button& button);
    void emailButtonTapped(platform::Button& button);

    platform::Button& doneButton() const { return *doneButton_; }
    platform::Button& thumbsButton() const { return *thumbsButton_; }
    platform::Button& markButton() const { return *markButton_; }
    platform::Button& shareButton() const { return *shareButton_; }
    platform::Button& noteButton() const { return *noteButton_; }
    platform::Button& commentButton() const { return *commentButton_; }
    // nullptr on phones.
    platform::Label* titleLabel() const;

private:
    explicit ReaderMainToolbar(const platform::Rect& frame);
    void build(const ReaderDocument& document);
    using Tapped = void (ReaderMainToolbar::*)(platform::Button&);
    std::shared_ptr<platform::Button> makeButton(const platform::Rect& frame, Tapped action);

    ReaderMainToolbarDelegate* delegate_ = nullptr;
    std::shared_ptr<platform::Button> doneButton_;
    std::shared_ptr<platform::Button> thumbsButton_;
    std::shared_ptr<platform::Button> markButton_;
    std::shared_ptr<platform::Button> shareButton_;
    std::shared_ptr<platform::Button> noteButton_;
    std::shared_ptr<platform::Button> commentButton_;
    std::optional<platform::Image> markImageN_;
    std::optional<platform::Image> markImageY_;
};
