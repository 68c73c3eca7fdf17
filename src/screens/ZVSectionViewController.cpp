#include "screens/ZVSectionViewController.h"

#include "core/ZVUtilities.h"
#include "platform/Log.h"

#include <algorithm>

bool ZVSectionViewController::isURLPresentInSwapNavURLList(const std::string& url) const {
    return std::find(mPages.begin(), mPages.end(), url) != mPages.end();
}

void ZVSectionViewController::setSectionTime() { mStartSectionTime = ZVUtilities::getCurrentTimeString(); }

void ZVSectionViewController::setCurrentViewController(std::shared_ptr<platform::ViewController> controller) {
    mCurrentViewController = std::move(controller);
}

void ZVSectionViewController::setPrevViewController(std::shared_ptr<platform::ViewController> controller) {
    mPrevViewController = std::move(controller);
}

void ZVSectionViewController::setNextViewController(std::shared_ptr<platform::ViewController> controller) {
    mNextViewController = std::move(controller);
}

void ZVSectionViewController::updateSectionMenu() {
    ZVLog("[SECTION] menu reload for the top screen is not available yet");
}
