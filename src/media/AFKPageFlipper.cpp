#include "media/AFKPageFlipper.h"

AFKPageFlipper::AFKPageFlipper(const platform::Rect& frame) : platform::View(frame) {}

void AFKPageFlipper::setDataSource(AFKPageFlipperDataSource* dataSource) {
    mDataSource = dataSource;
    mNumberOfPages = mDataSource ? mDataSource->numberOfPagesForPageFlipper(*this) : 0;
}

void AFKPageFlipper::show(const std::shared_ptr<platform::View>& page) {
    if (!page) return;
    page->setAlpha(1.0);
    if (page->superview() != this) addSubview(page);
    else bringSubviewToFront(page.get());
}

bool AFKPageFlipper::turn(int direction) {
    if (!mDataSource) return false;
    // The data source stays the same for the whole turn even if it is cleared meanwhile.
    AFKPageFlipperDataSource* source = mDataSource;
    const long centre = source->getCenterIndex();
    mNumberOfPages = source->numberOfPagesForPageFlipper(*this);
    if (direction == kForward) {
        if (centre + 1 >= mNumberOfPages) return false;
    } else {
        if (centre <= 0) {
            source->didFlipperReachInnerBound();
            return false;
        }
    }
    mFlipDirection = direction;
    source->viewForPage(centre, *this);
    auto target = source->viewForPage(direction == kForward ? centre + 1 : centre - 1, *this);
    source->validatePageControl();
    show(target);
    source->animationDidStop(kFlipAnimationID, true, nullptr);
    return true;
}

void AFKPageFlipper::performAnimation() {
    if (!mDataSource) return;
    AFKPageFlipperDataSource* source = mDataSource;
    mFlipDirection = mFlipperDirection;
    source->getCurrentPage();
    auto target = source->getPageControlSelectedPage();
    source->validatePageControl();
    show(target);
    source->animationDidFinishInOneShot();
}
