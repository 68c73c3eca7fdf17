/*
 * Builds bar items from a title, an image, a system item or a custom view, picks the text a bar
 * shows for them and runs their action on a press. The text and the press both hinge on the system
 * item: it supplies words when no other content is set, and the two space kinds turn a press away.
 * Title, image, view and action can change later through setters, so each call works from the
 * current values.
 */
#include "platform/ui/BarButtonItem.h"

namespace platform {

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(Image image, BarButtonItemStyle style, Action action)
    : image_(std::move(image)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(BarButtonSystemItem systemItem, Action action)
    : systemItem_(systemItem), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

bool BarButtonItem::isSpace() const {
    return systemItem_ && (*systemItem_ == BarButtonSystemItem::FlexibleSpace ||
                           *systemItem_ == BarButtonSystemItem::FixedSpace);
}

std::string BarButtonItem::displayText() const {
    // A title wins even beside an image or view. Past that test title_ is empty, so the other
    // conditions answer "": a Done item reads "Done", but "" once setImage gives it an image.
    if (!title_.empty() || !systemItem_ || image_ || customView_) return title_;
    switch (*systemItem_) {
        case BarButtonSystemItem::Done: return "Done";
        case BarButtonSystemItem::Cancel: return "Cancel";
        case BarButtonSystemItem::Edit: return "Edit";
        case BarButtonSystemItem::Save: return "Save";
        case BarButtonSystemItem::Add: return "+";
        case BarButtonSystemItem::Compose: return "Compose";
        case BarButtonSystemItem::Reply: return "Reply";
        case BarButtonSystemItem::Action: return "\u2197";  // an arrow leaving its box
        case BarButtonSystemItem::Organize: return "Organize";
        case BarButtonSystemItem::Bookmarks: return "Bookmarks";
        case BarButtonSystemItem::Search: return "Search";
        case BarButtonSystemItem::Refresh: return "\u21bb";
        case BarButtonSystemItem::Stop: return "\u2715";
        case BarButtonSystemItem::Camera: return "Camera";
        case BarButtonSystemItem::Trash: return "Delete";
        case BarButtonSystemItem::Play: return "\u25b6";
        case BarButtonSystemItem::Pause: return "\u2016";
        case BarButtonSystemItem::Rewind: return "\u25c0";
        case BarButtonSystemItem::FastForward: return "\u25b6";
        case BarButtonSystemItem::FlexibleSpace:
        case BarButtonSystemItem::FixedSpace: return "";
    }
    return "";
}

bool BarButtonItem::press() {
    if (!enabled_ || isSpace() || !action_) return false;
    // The action may drop the last owner of this item. For an item no shared_ptr owns, lock()
    // gives null instead of throwing, and the press still runs.
    auto keepAlive = weak_from_this().lock();
    auto action = action_;  // the action may replace itself
    action(*this);
    return true;
}

}  // namespace platform
