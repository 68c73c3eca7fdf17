/*
 * Builds an app tile from a shadowed square, a button inside it and a label, and turns a hold or
 * an alert's answer into a launch. The constructor fixes looks and gestures, while positions come
 * from arrangementForTile through adjustSubviews, which reads the tile's current frame. Both
 * launch paths set the delegate's preview mode first and then post the tile, so an observer that
 * reads the mode finds the new value.
 */
#include "accounts/ZVAppIconView.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

using platform::Rect;

ZVAppIconView::Arrangement ZVAppIconView::arrangementForTile(platform::Size tile, bool tablet) {
    const double s = iconSide(tablet);
    Arrangement a;
    // Centres the square: a 190 by 190 tablet tile leaves 57 on each side of the 76 point icon, so
    // `below` is 57 and the title becomes {{42, 123}, {111, 57}}.
    a.icon = {{(tile.width - s) / 2, (tile.height - s) / 2}, {s, s}};
    const Rect& i = a.icon;
    const double below = tile.height - (i.origin.y + i.height());
    a.title = tablet ? Rect{{i.origin.x - 15, i.origin.y + i.height() - 10}, {i.width() + 35, below}}
                     : Rect{{i.origin.x - 5, i.origin.y + i.height() + 5}, {i.width() + 10, below}};
    return a;
}

ZVAppIconView::ZVAppIconView() {
    const double s = iconSide(ZVUtilities::isIpadApp());
    iconView = std::make_shared<platform::View>(Rect{{0, 0}, {s, s}});
    iconView->setBackgroundColor(platform::Color::withWhite(0.87));
    iconView->setShadowColor(platform::Color::grayColor());
    iconView->setShadowOffset({0, 0.5});
    iconView->setShadowOpacity(1);
    iconView->setShadowRadius(6);
    iconView->setCornerRadius(10);
    // The shadow falls outside the square, so this view must not clip; the button inside clips
    // instead, with the same radius, to round its image's corners.
    iconView->setClipsToBounds(false);
    iconView->setUserInteractionEnabled(true);

    iconButton = std::make_shared<platform::Button>(Rect{{0, 0}, {s, s}}, platform::ButtonType::Custom);
    iconButton->setUserInteractionEnabled(true);
    iconButton->setCornerRadius(10);
    iconButton->setClipsToBounds(true);
    iconView->addSubview(iconButton);
    addSubview(iconView);

    // This frame holds until adjustSubviews replaces it from the tile's size.
    titleLabel = std::make_shared<platform::Label>(Rect{{20, 30}, {200, 800}});
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setLineBreakMode(platform::LineBreakMode::CharWrap);
    titleLabel->setBackgroundColor(platform::Color::clearColor());
    titleLabel->setTextColor(platform::Color::blackColor());
    addSubview(titleLabel);

    // The tile lives as long as its recognizer's view: the action reaches it through that view.
    longPress_ = std::make_shared<platform::LongPressGestureRecognizer>();
    longPress_->addAction([](platform::GestureRecognizer& recognizer) {
        if (auto* tile = dynamic_cast<ZVAppIconView*>(recognizer.view())) tile->longPress(recognizer);
    });
    longPress_->setMinimumPressDuration(kLongPressSeconds);
    longPress_->setAllowableMovement(30);
    addGestureRecognizer(longPress_);
}

void ZVAppIconView::adjustSubviews() {
    const Arrangement a = arrangementForTile(frame().size, ZVUtilities::isIpadApp());
    iconView->setFrame(a.icon);
    titleLabel->setFrame(a.title);
    titleLabel->setFont({"Helvetica", 13, false});
}

void ZVAppIconView::longPress(platform::GestureRecognizer& /*recognizer*/) {
    // Any value stored under this key turns the hold off, whatever the value is.
    if (platform::UserDefaults::standardUserDefaults().objectForKey("featuredapp")) return;
    ZVLog("launch preview mode...");
    ZVUtilities::getAppDelegate().setPreviewMode(true);
    platform::NotificationCenter::defaultCenter().postNotificationName("LaunchNotification", this);
}

void ZVAppIconView::alertViewClickedButtonAtIndex(long buttonIndex) {
    auto& delegate = ZVUtilities::getAppDelegate();
    // Cleared before the index is looked at, so any index other than 0 or 1 leaves preview mode
    // off and posts nothing.
    delegate.setPreviewMode(false);
    alertVisible = false;
    if (buttonIndex == 0) {
        ZVLog("launch normal mode...");
    } else if (buttonIndex == 1) {
        ZVLog("launch preview mode...");
        delegate.setPreviewMode(true);
    } else {
        return;
    }
    platform::NotificationCenter::defaultCenter().postNotificationName("LaunchNotification", this);
}
