/*
 * Runs a screen with an editable text and cancel, clear and post controls. The view comes from an
 * interface file, or is built in code when that file or its text view is missing; either way the
 * controls are tied by action name through bindAction to performAction. Subclasses supply the post
 * action's name and handle it in their override. The starting text waits in a member until the
 * view has loaded.
 */
#include "engagement/ZVPostingTextScreen.h"

#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceFile.h"

namespace {

constexpr double kTextCornerRadius = 10;
constexpr double kPlainWidth = 540;
constexpr double kPlainHeight = 400;
constexpr double kMargin = 20;

}  // namespace

ZVPostingTextScreen::ZVPostingTextScreen(std::string nibName, std::string text, std::weak_ptr<ZVPostingDelegate> delegate)
    : platform::ViewController(std::move(nibName)), delegate(std::move(delegate)), mInitialText(std::move(text)) {}

ZVPostingTextScreen::~ZVPostingTextScreen() {
    // The text view may be held elsewhere and outlive the screen; clearing its delegate stops it
    // from calling a destroyed object.
    if (postTextView) postTextView->setDelegate(nullptr);
}

void ZVPostingTextScreen::loadView() {
    auto file = nibName().empty() ? std::nullopt : platform::InterfaceFile::load(nibName());
    // A file without a "postTextView" outlet counts as not loaded, because viewDidLoad uses the
    // text view without a null check.
    if (file && file->outlet<platform::TextView>("postTextView")) {
        setView(file->view);
        postTextView = file->outlet<platform::TextView>("postTextView");
        takeOutlets(*file);
        for (const auto& [control, action] : file->actions) bindAction(*control, action);
        return;
    }
    ZVLog("[SOCIAL] the interface file %s did not load; the screen is made plainly", nibName().c_str());
    auto root = std::make_shared<platform::View>(platform::Rect{0, 0, kPlainWidth, kPlainHeight});
    root->setBackgroundColor(platform::Color::whiteColor());
    root->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    setView(root);
    // Works out to x 20, y 64, width 500 and height 272. The buttons end at y 54, so 10 stays free
    // above the text and 64 below it.
    postTextView = std::make_shared<platform::TextView>(
        platform::Rect{kMargin, kMargin + 44, kPlainWidth - 2 * kMargin, kPlainHeight - 2 * kMargin - 88});
    postTextView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    root->addSubview(postTextView);
    // The post button takes its action from the subclass, for example "postFeed:", so this one
    // layout serves different posting screens.
    const std::pair<const char*, std::string> buttons[] = {
        {"Cancel", "cancel:"}, {"Clear", "clearTextView:"}, {"Post", postActionName()}};
    double x = kMargin;
    for (const auto& [title, action] : buttons) {
        auto button = std::make_shared<platform::Button>(platform::Rect{x, kMargin, 100, 34});
        button->setTitle(std::string(title));
        root->addSubview(button);
        bindAction(*button, action);
        // A button is 100 wide, so a step of 110 leaves a gap of 10: the left edges are 20, 130
        // and 240.
        x += 110;
    }
    makePlainViews(*root);
}

// The callback holds the screen weakly, since the screen owns the view that holds the control. A
// tap after the screen has gone does nothing, and performAction is virtual, so a subclass sees the
// action first.
void ZVPostingTextScreen::bindAction(platform::Control& control, const std::string& action) {
    if (action == "cancel:") cancelControl_ = control.weak_from_this();
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    control.addAction(
        [weak, action](platform::Control&) {
            if (auto self = std::dynamic_pointer_cast<ZVPostingTextScreen>(weak.lock())) self->performAction(action);
        },
        platform::ControlEventTouchUpInside);
}

void ZVPostingTextScreen::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    postTextView->setEditable(true);
    postTextView->setCornerRadius(kTextCornerRadius);
    // Set before the delegate is attached, so the screen is not yet listening when its own
    // starting text goes in.
    postTextView->setText(mInitialText);
    postTextView->setDelegate(this);
}

bool ZVPostingTextScreen::shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const {
    return zvPostingScreenAllowsOrientation(orientation);
}

void ZVPostingTextScreen::cancel() { dismissViewController(true); }

void ZVPostingTextScreen::clearTextView() {
    // The check covers a call made before the view has loaded.
    if (postTextView) postTextView->setText("");
}

// Returns whether the action was handled. The post action is not known here, so a subclass must
// catch it before passing other names on; otherwise it is logged and dropped.
bool ZVPostingTextScreen::performAction(const std::string& action) {
    if (action == "cancel:") {
        cancel();
        return true;
    }
    if (action == "clearTextView:") {
        clearTextView();
        return true;
    }
    ZVLog("[SOCIAL] unknown action %s", action.c_str());
    return false;
}
