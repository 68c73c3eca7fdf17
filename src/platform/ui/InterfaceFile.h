#pragma once
// Interface files: a screen's views described in a JSON file of the app bundle
// (resources/interfaces/<name>.json), loaded into a view tree whose named views ("outlets") and
// button actions the owning screen binds by name.
//
//   {"view": {"class": "View", "frame": [0, 0, 768, 1024], "background": "#f4f1ea",
//             "subviews": [{"class": "TextField", "outlet": "usernameField", "frame": [...],
//                           "placeholder": "E-mail", "returnKey": "go"},
//                          {"class": "Button", "outlet": "loginButton", "title": "Sign in",
//                           "action": "login:"}]}}
//
// Classes: View, Label, Button, TextField, TextView, ImageView, ActivityIndicatorView, ScrollView, ProgressView,
// WebView (made by WebView::create, so the backend's kind), Toolbar. Common
// keys: outlet, frame [x, y, w, h], tag, hidden, alpha, background, cornerRadius, borderWidth,
// borderColor, shadowColor, shadowOpacity, shadowOffset [w, h], autoresizing (list of "width",
// "height", "left", "right", "top", "bottom"), userInteraction, subviews. Labels and fields: text,
// textColor, fontSize, bold, alignment ("left", "center", "right"), lines; fields: placeholder,
// secure, returnKey ("default", "go", "next", "done", "send"); text views: text, textColor,
// fontSize, bold, editable; buttons: title, titleColor, image,
// backgroundImage, action; image views: image; indicators: style ("white", "whiteLarge", "gray");
// toolbars: items, a list of bar items, each {"system": "done" | "cancel" | "action" |
// "flexibleSpace" | "fixedSpace" | …, or "title", or "image"; "width", "tag", "outlet", "action"}.
// Colours are "#rrggbb" or "#rrggbbaa". Images are bundle images by name.
//
// A file that cannot be read, is no JSON object, nests deeper than 32 views or names an unknown
// class or a malformed value is refused whole, with the reason.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Values.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace platform {

struct InterfaceFile {
    std::string name;
    std::shared_ptr<View> view;                                   // the root view
    std::map<std::string, std::shared_ptr<View>> outlets;         // by outlet name
    std::vector<std::pair<std::shared_ptr<Control>, std::string>> actions;  // control, action name
    std::map<std::string, std::shared_ptr<BarButtonItem>> barItems;        // toolbar items by outlet name
    std::vector<std::pair<std::shared_ptr<BarButtonItem>, std::string>> barActions;  // item, action name

    // The outlet `name` as a `T`; nullptr when missing or of another class.
    template <class T>
    std::shared_ptr<T> outlet(const std::string& outletName) const {
        auto found = outlets.find(outletName);
        return found == outlets.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
    }

    // The toolbar item with the outlet `name`; nullptr when none.
    std::shared_ptr<BarButtonItem> barItem(const std::string& outletName) const {
        auto found = barItems.find(outletName);
        return found == barItems.end() ? nullptr : found->second;
    }

    // The interface file `name` of the main bundle.
    static std::optional<InterfaceFile> load(const std::string& name, Error* error = nullptr);
    // An interface described by `description` (the file's JSON).
    static std::optional<InterfaceFile> fromJson(const std::string& name, const Json& description,
                                                 Error* error = nullptr);
    // A reload into a screen already shown: `root` takes this root's frame and background, and
    // its subviews are replaced by this root's.
    void moveContentInto(View& root) const;
    // Whether the main bundle has the interface file `name`.
    static bool exists(const std::string& name);
};

}  // namespace platform
