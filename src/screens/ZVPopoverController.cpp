#include "screens/ZVPopoverController.h"

#include "appshell/ZVMainWindow.h"

ZVPopoverController::ZVPopoverController(std::shared_ptr<platform::ViewController> content)
    : mContent(std::move(content)) {}

ZVPopoverController::~ZVPopoverController() = default;

std::shared_ptr<platform::View> ZVPopoverController::popoverBGView() {
    if (!mBGView) {
        mBGView = std::make_shared<platform::View>();
        if (mContent) mBGView->addSubview(mContent->viewShared());
    }
    return mBGView;
}

void ZVPopoverController::dismissPopoverView() {
    if (mBGView) mBGView->removeFromSuperview();
    if (auto window = mWindow.lock(); window && window->popOverController().get() == this) {
        window->setPopOverController(nullptr);
    }
}
