/*
 * Keeps a running count of the characters left for a text view and hands the finished text to a
 * delegate. The base class supplies the text view and routes the button actions it knows; this
 * class adds the counter label, taken from the interface file or made by hand, and its own post
 * action. The counter is set on loading, before an accepted edit, after a caret move and on
 * clearing, always through showRemaining.
 */
#include "engagement/ZVPostingViewController.h"

#include "platform/ui/InterfaceFile.h"

ZVPostingViewController::ZVPostingViewController(std::string nibName, std::string text,
                                                 std::weak_ptr<ZVPostingDelegate> delegate)
    : ZVPostingTextScreen(std::move(nibName), std::move(text), std::move(delegate)) {}

void ZVPostingViewController::takeOutlets(const platform::InterfaceFile& file) {
    charCountLabel = file.outlet<platform::Label>("charCountLabel");
}

void ZVPostingViewController::makePlainViews(platform::View& root) {
    const platform::Rect bounds = root.bounds();
    charCountLabel = std::make_shared<platform::Label>(platform::Rect{20, bounds.height() - 40, bounds.width() - 40, 24});
    charCountLabel->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleTopMargin);
    root.addSubview(charCountLabel);
}

void ZVPostingViewController::viewDidLoad() {
    ZVPostingTextScreen::viewDidLoad();
    setTitle("New post");
    showRemaining(kPostingTextLimit - static_cast<long>(platform::characterCount(postTextView->text())));
}

void ZVPostingViewController::showRemaining(long remaining) {
    // The label can be null when the interface file has no such outlet; the screen then works
    // without a counter.
    if (charCountLabel) charCountLabel->setText(zvRemainingText(static_cast<int>(remaining)));
}

bool ZVPostingViewController::textViewShouldChangeTextInRange(platform::TextView& textView, size_t location,
                                                              size_t length, const std::string& replacement) {
    const std::string& text = textView.text();
    const long c = static_cast<long>(platform::characterCount(text));
    // The start is clamped to the text's size because substr throws when it lies past the end; a
    // start there gives an empty range, so L is 0 and the edit counts as an insertion.
    const long L = static_cast<long>(platform::characterCount(text.substr(std::min(location, text.size()), length)));
    const long R = static_cast<long>(platform::characterCount(replacement));
    if (L == 0) {
        // With c = 138, three new characters would make 141 and are refused, while two are
        // accepted and the counter shows 0.
        if (c > kPostingTextLimit || c + R > kPostingTextLimit) return false;
        showRemaining(kPostingTextLimit - c - R);
        return true;
    }
    if (L == 1) {
        showRemaining(R == 0 ? kPostingTextLimit + 1 - c : 0);
        return true;
    }
    // c still includes the range about to go, so L is added back: deleting 10 of 50 characters
    // shows 140 - 50 + 10 = 100.
    showRemaining(R == 0 ? kPostingTextLimit - c + L : 0);
    return true;
}

void ZVPostingViewController::textViewDidChangeSelection(platform::TextView& textView) {
    showRemaining(kPostingTextLimit - static_cast<long>(platform::characterCount(textView.text())));
}

void ZVPostingViewController::clearTextView() {
    ZVPostingTextScreen::clearTextView();
    showRemaining(kPostingTextLimit);
}

void ZVPostingViewController::postComment() {
    // The screen stays alive while its delegate posts (which may present something else).
    std::shared_ptr<platform::ViewController> keepAlive = shared_from_this();
    const std::string text = postTextView ? postTextView->text() : std::string();
    // With the delegate gone nothing is posted, but the screen still closes.
    if (auto listener = liveDelegate()) {
        listener->setTwitterText(text);
        listener->postComment(text);
    }
    dismissViewController(true);
}

bool ZVPostingViewController::performAction(const std::string& action) {
    if (action == "postComment:") {
        postComment();
        return true;
    }
    return ZVPostingTextScreen::performAction(action);
}
