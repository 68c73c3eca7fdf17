#pragma once
// One app's tile in the viewer mode's app list: the icon in a rounded, shadowed square with the
// title under it. The list that makes the tile sets its frame, tag, title, images and the icon
// button's target, and calls adjustSubviews after every frame change. Holding the tile starts a
// preview launch ("LaunchNotification" with the tile as object).

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ZVAppIconView : public platform::View {
public:
    // Where the icon square and the title go inside a tile of `tile` size (pure).
    struct Arrangement {
        platform::Rect icon;
        platform::Rect title;
    };
    static Arrangement arrangementForTile(platform::Size tile, bool tablet);
    // The icon square's side: 76 on tablets, 65 on phones.
    static double iconSide(bool tablet) { return tablet ? 76 : 65; }
    static constexpr double kLongPressSeconds = 1.5;

    ZVAppIconView();
    std::string className() const override { return "ZVAppIconView"; }

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Button> iconButton;
    std::shared_ptr<platform::View> iconView;
    std::string appNetID, userID, userAccountID;
    bool alertVisible = false;

    // Centres the icon square and puts the title under it; the title font becomes Helvetica 13.
    void adjustSubviews();
    // The long press (every state change): outside showcase mode, preview mode on and
    // "LaunchNotification" posted with the tile.
    void longPress(platform::GestureRecognizer& recognizer);
    // Button 0: a normal launch, button 1: a preview launch.
    void alertViewClickedButtonAtIndex(long buttonIndex);
    std::shared_ptr<platform::LongPressGestureRecognizer> longPressRecognizer() const { return longPress_; }

private:
    std::shared_ptr<platform::LongPressGestureRecognizer> longPress_;
};
