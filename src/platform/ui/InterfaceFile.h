#pragma once
// Interface files: a screen's views described in a JSON file of the app bundle
// ("<name>.view.json"), built into a view tree whose named views (outlets) the screen takes over.
//
// A description is an object: "class" (View, Label, Button, ScrollView, ImageView, ProgressView,
// ActivityIndicatorView; View when absent), "frame" [x, y, width, height], and optionally
// "outlet", "tag", "alpha", "hidden", "background" and "textColor" [r, g, b, a] (0…1),
// "cornerRadius", "autoresizing" (names: "flexibleWidth", "flexibleHeight", "flexibleLeftMargin",
// "flexibleRightMargin", "flexibleTopMargin", "flexibleBottomMargin"), "text" (a label's text, a
// button's title), "font" {"name", "size", "bold"}, "alignment" ("left", "center", "right"),
// "lines" (a label's line count, 0 for any) and "subviews" (descriptions, back to front).
// The top description is the screen's view.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Values.h"
#include "platform/ui/View.h"

namespace platform {

struct InterfaceFile {
    std::shared_ptr<View> view;
    std::map<std::string, std::shared_ptr<View>> outlets;

    // The file "<name>.view.json" of the main bundle; nullopt (and a log line) when it is missing
    // or does not describe a view.
    static std::optional<InterfaceFile> load(const std::string& name);
    // The tree of one description; nullopt when it is not one.
    static std::optional<InterfaceFile> fromDescription(const Json& description);

    // The outlet `name` as a view of type T, or nullptr when it is missing or of another type.
    template <class T>
    std::shared_ptr<T> outlet(const std::string& name) const {
        auto found = outlets.find(name);
        return found == outlets.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
    }
};

}  // namespace platform
