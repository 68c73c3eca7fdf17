/*
 * Turns a JSON description of a screen into a tree of views, along with tables of the names its
 * owner binds to. Loading goes from the bundle file through the parser to fromJson, which starts
 * the recursive build at the root. At each node, makeView reads the keys of one class, then build
 * applies the shared keys and goes on to the subviews. One InterfaceFile is passed by reference
 * through the whole walk and collects outlets and actions on the way. The readers of single keys
 * throw a Refusal on a bad value, and fromJson turns it into an error.
 */
#include "platform/ui/InterfaceFile.h"

#include <cstdlib>

#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"

namespace platform {

namespace {

// The root counts as depth 1, so a view at depth 32 is still built and one at 33 is refused. This
// bounds the recursion of build.
constexpr int kMaximumDepth = 32;
// Compared after the file is read; a file of exactly 1048576 bytes still passes.
constexpr size_t kMaximumFileBytes = 1024 * 1024;
const std::string kInterfaceDomain = "ZVInterfaceFile";

// Not derived from std::exception, so only a handler that names this type, or a catch-all, stops
// it. Code that calls the helpers below has to run inside the try block of fromJson.
struct Refusal {
    std::string reason;
};

// The noreturn mark lets functions such as alignment and makeView end in a refusal without
// returning a value.
[[noreturn]] void refuse(const std::string& reason) { throw Refusal{reason}; }

// The fallback stands in for an absent key only; a value of the wrong type refuses the whole file.
// Whole numbers and fractions both pass.
double numberAt(const Json& node, const char* key, double fallback) {
    const Json* value = objectForKey(node, key);
    if (!value) return fallback;
    if (!value->is_number()) refuse(std::string("\"") + key + "\" is not a number");
    return value->get<double>();
}

// An absent key and an empty text give the same result, so callers test for empty to mean "not
// given".
std::string text(const Json& node, const char* key) {
    const Json* value = objectForKey(node, key);
    if (!value) return {};
    if (!value->is_string()) refuse(std::string("\"") + key + "\" is not a text");
    return value->get<std::string>();
}

// Only the JSON words true and false pass; 0, 1 and "true" are refused.
bool flag(const Json& node, const char* key, bool fallback) {
    const Json* value = objectForKey(node, key);
    if (!value) return fallback;
    if (!value->is_boolean()) refuse(std::string("\"") + key + "\" is not true or false");
    return value->get<bool>();
}

// An empty result means the key is absent, which holds because callers ask for 2 or 4 numbers,
// never 0. A list of any other length is refused rather than padded or cut.
std::vector<double> numbers(const Json& node, const char* key, size_t count) {
    const Json* value = objectForKey(node, key);
    if (!value) return {};
    if (!value->is_array() || value->size() != count) refuse(std::string("\"") + key + "\" needs " + std::to_string(count) + " numbers");
    std::vector<double> out;
    for (const Json& item : *value) {
        if (!item.is_number()) refuse(std::string("\"") + key + "\" needs numbers");
        out.push_back(item.get<double>());
    }
    return out;
}

std::optional<Color> color(const Json& node, const char* key) {
    const std::string hex = text(node, key);
    if (hex.empty()) return std::nullopt;
    // The lengths 7 and 9 include the "#", which is why the digit search starts at 1. With this
    // passed, each two-digit slice below is in range and strtol sees only hex digits.
    if (hex[0] != '#' || (hex.size() != 7 && hex.size() != 9) ||
        hex.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        refuse(std::string("\"") + key + "\" is not a colour: " + hex);
    // Places count from the "#". "#ff800080" gives red 255/255 = 1, green 128/255 = about 0.5,
    // blue 0 and alpha about 0.5; with six digits alpha is 1.
    auto part = [&](size_t at) { return std::strtol(hex.substr(at, 2).c_str(), nullptr, 16) / 255.0; };
    return Color::rgba(part(1), part(3), part(5), hex.size() == 9 ? part(7) : 1.0);
}

std::optional<Image> image(const Json& node, const char* key) {
    const std::string name = text(node, key);
    if (name.empty()) return std::nullopt;
    auto found = Image::named(name);
    // A picture that is not found is logged but does not refuse the file; the caller gets nullopt,
    // just as for an absent key.
    if (!found) ZVLog("[INTERFACE] image %s is not in the bundle", name.c_str());
    return found;
}

TextAlignment alignment(const Json& node) {
    const std::string value = text(node, "alignment");
    if (value.empty() || value == "left") return TextAlignment::Left;
    if (value == "center") return TextAlignment::Center;
    if (value == "right") return TextAlignment::Right;
    refuse("unknown alignment " + value);
}

// Joins the listed words into one bit mask: ["width", "height"] sets both flexible-size flags. A
// repeated word changes nothing, and an empty list gives the same as no key.
unsigned autoresizing(const Json& node) {
    const Json* value = objectForKey(node, "autoresizing");
    if (!value) return ViewAutoresizingNone;
    if (!value->is_array()) refuse("\"autoresizing\" is not a list");
    static const std::map<std::string, unsigned> words = {
        {"left", ViewAutoresizingFlexibleLeftMargin},   {"width", ViewAutoresizingFlexibleWidth},
        {"right", ViewAutoresizingFlexibleRightMargin}, {"top", ViewAutoresizingFlexibleTopMargin},
        {"height", ViewAutoresizingFlexibleHeight},     {"bottom", ViewAutoresizingFlexibleBottomMargin},
    };
    unsigned mask = 0;
    for (const Json& word : *value) {
        // An item that is not a string goes straight to the "not found" case. Calling get on it
        // would throw the JSON library's own exception, which fromJson does not catch.
        auto found = word.is_string() ? words.find(word.get<std::string>()) : words.end();
        if (found == words.end()) refuse("unknown autoresizing word");
        mask |= found->second;
    }
    return mask;
}

// Size 17, not bold, when the file gives neither key; callers set this font in any case.
Font font(const Json& node) {
    const double size = numberAt(node, "fontSize", 17);
    return flag(node, "bold", false) ? Font::boldSystemFont(size) : Font::systemFont(size);
}

ReturnKeyType returnKey(const Json& node) {
    const std::string value = text(node, "returnKey");
    if (value.empty() || value == "default") return ReturnKeyType::Default;
    if (value == "go") return ReturnKeyType::Go;
    if (value == "next") return ReturnKeyType::Next;
    if (value == "done") return ReturnKeyType::Done;
    if (value == "send") return ReturnKeyType::Send;
    refuse("unknown return key " + value);
}

constexpr size_t kMaximumBarItems = 32;

// Words match by exact case, so "Done" is refused while "done" is found.
BarButtonSystemItem systemItem(const std::string& word) {
    static const std::map<std::string, BarButtonSystemItem> words = {
        {"done", BarButtonSystemItem::Done},       {"cancel", BarButtonSystemItem::Cancel},
        {"edit", BarButtonSystemItem::Edit},       {"save", BarButtonSystemItem::Save},
        {"add", BarButtonSystemItem::Add},         {"flexibleSpace", BarButtonSystemItem::FlexibleSpace},
        {"fixedSpace", BarButtonSystemItem::FixedSpace}, {"compose", BarButtonSystemItem::Compose},
        {"reply", BarButtonSystemItem::Reply},     {"action", BarButtonSystemItem::Action},
        {"bookmarks", BarButtonSystemItem::Bookmarks}, {"search", BarButtonSystemItem::Search},
        {"refresh", BarButtonSystemItem::Refresh}, {"stop", BarButtonSystemItem::Stop},
        {"trash", BarButtonSystemItem::Trash},
    };
    auto found = words.find(word);
    if (found == words.end()) refuse("unknown system item " + word);
    return found->second;
}

// A toolbar's items, their outlets and actions kept in the file.
std::vector<std::shared_ptr<BarButtonItem>> barItems(const Json& node, InterfaceFile& file) {
    const Json* list = objectForKey(node, "items");
    if (!list) return {};
    if (!list->is_array()) refuse("\"items\" is not a list");
    if (list->size() > kMaximumBarItems) refuse("more than " + std::to_string(kMaximumBarItems) + " bar items");
    std::vector<std::shared_ptr<BarButtonItem>> items;
    for (const Json& entry : *list) {
        if (!entry.is_object()) refuse("a bar item is not an object");
        std::shared_ptr<BarButtonItem> item;
        // The first of "system", "image" and "title" that yields something decides the kind, and
        // the others are ignored. An image that is not found falls through to the title, which may
        // be empty.
        if (const std::string system = text(entry, "system"); !system.empty()) {
            item = std::make_shared<BarButtonItem>(systemItem(system));
        } else if (auto picture = image(entry, "image")) {
            item = std::make_shared<BarButtonItem>(*picture, BarButtonItemStyle::Plain);
        } else {
            item = std::make_shared<BarButtonItem>(text(entry, "title"), BarButtonItemStyle::Bordered);
        }
        item->setWidth(numberAt(entry, "width", 0));
        item->setTag(static_cast<int>(numberAt(entry, "tag", 0)));
        if (const std::string outlet = text(entry, "outlet"); !outlet.empty()) {
            // Views and bar items share one set of outlet names. The count finds a clash with a
            // view; emplace reports a clash with an earlier bar item.
            if (file.outlets.count(outlet) || !file.barItems.emplace(outlet, item).second)
                refuse("outlet " + outlet + " named twice");
        }
        if (const std::string action = text(entry, "action"); !action.empty()) {
            if (item->isSpace()) refuse("action " + action + " on a space");
            // The pair shares ownership of the item, so it must be stored before the move below
            // empties the local pointer.
            file.barActions.emplace_back(item, action);
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Reads only the keys that belong to the class; the shared ones are left to build. Keys that
// nobody asks for are ignored, not refused.
std::shared_ptr<View> makeView(const std::string& className, const Json& node, InterfaceFile& file) {
    if (className.empty() || className == "View") return std::make_shared<View>();
    if (className == "Label") {
        auto label = std::make_shared<Label>();
        label->setText(text(node, "text"));
        label->setFont(font(node));
        // Without the key the label keeps the colour it was made with.
        if (auto c = color(node, "textColor")) label->setTextColor(*c);
        label->setTextAlignment(alignment(node));
        label->setNumberOfLines(static_cast<int>(numberAt(node, "lines", 1)));
        return label;
    }
    if (className == "TextField") {
        auto field = std::make_shared<TextField>();
        field->setText(text(node, "text"));
        field->setPlaceholder(text(node, "placeholder"));
        field->setSecureTextEntry(flag(node, "secure", false));
        field->setFont(font(node));
        if (auto c = color(node, "textColor")) field->setTextColor(*c);
        field->setTextAlignment(alignment(node));
        field->setReturnKeyType(returnKey(node));
        return field;
    }
    if (className == "TextView") {
        auto textView = std::make_shared<TextView>();
        textView->setText(text(node, "text"));
        textView->setFont(font(node));
        if (auto c = color(node, "textColor")) textView->setTextColor(*c);
        // A text view is read-only unless the file says otherwise.
        textView->setEditable(flag(node, "editable", false));
        return textView;
    }
    if (className == "Button") {
        auto button = std::make_shared<Button>();
        if (const std::string title = text(node, "title"); !title.empty()) button->setTitle(title);
        if (auto c = color(node, "titleColor")) button->setTitleColor(*c);
        button->titleLabel().setFont(font(node));
        if (auto i = image(node, "image")) button->setImage(*i);
        if (auto i = image(node, "backgroundImage")) button->setBackgroundImage(*i);
        return button;
    }
    if (className == "ImageView") {
        auto view = std::make_shared<ImageView>();
        // The optional is handed on as it is, so an absent or unfound picture reaches setImage as
        // nullopt; the button above skips the call instead.
        view->setImage(image(node, "image"));
        return view;
    }
    if (className == "ActivityIndicatorView") {
        const std::string style = text(node, "style");
        auto kind = style == "gray"         ? ActivityIndicatorViewStyle::Gray
                    : style == "whiteLarge" ? ActivityIndicatorViewStyle::WhiteLarge
                                            : ActivityIndicatorViewStyle::White;
        return std::make_shared<ActivityIndicatorView>(kind);
    }
    if (className == "ScrollView") return std::make_shared<ScrollView>();
    if (className == "ProgressView") return std::make_shared<ProgressView>(ProgressViewStyle::Default);
    if (className == "WebView") return WebView::create();
    if (className == "Toolbar") {
        auto toolbar = std::make_shared<Toolbar>();
        // The items record their outlets here, before build records the toolbar's own. A toolbar
        // named like one of its items is therefore refused at the toolbar.
        toolbar->setItems(barItems(node, file));
        return toolbar;
    }
    refuse("unknown class " + className);
}

std::shared_ptr<View> build(const Json& node, int depth, InterfaceFile& file) {
    // Checked before anything is made for this node, so the recursion stops at the first view that
    // is too deep.
    if (depth > kMaximumDepth) refuse("views nest deeper than " + std::to_string(kMaximumDepth));
    if (!node.is_object()) refuse("a view is not an object");
    auto view = makeView(text(node, "class"), node, file);
    // [10, 20, 300, 40] puts the origin at (10, 20) with width 300 and height 40. Without the key
    // the view keeps the frame it was made with.
    if (auto frame = numbers(node, "frame", 4); !frame.empty())
        view->setFrame(Rect{{frame[0], frame[1]}, {frame[2], frame[3]}});
    view->setTag(static_cast<int>(numberAt(node, "tag", 0)));
    view->setHidden(flag(node, "hidden", false));
    view->setAlpha(numberAt(node, "alpha", 1));
    // Set even when the key is absent, then with nullopt; the border and shadow colours below are
    // left alone in that case.
    view->setBackgroundColor(color(node, "background"));
    view->setCornerRadius(numberAt(node, "cornerRadius", 0));
    view->setBorderWidth(numberAt(node, "borderWidth", 0));
    if (auto c = color(node, "borderColor")) view->setBorderColor(*c);
    if (auto c = color(node, "shadowColor")) view->setShadowColor(*c);
    // The view's current value is the fallback, so a class that starts with its own setting keeps
    // it. User interaction below works the same way.
    view->setShadowOpacity(numberAt(node, "shadowOpacity", view->shadowOpacity()));
    if (auto offset = numbers(node, "shadowOffset", 2); !offset.empty()) view->setShadowOffset(Size{offset[0], offset[1]});
    view->setAutoresizingMask(autoresizing(node));
    view->setUserInteractionEnabled(flag(node, "userInteraction", view->isUserInteractionEnabled()));

    if (const std::string outlet = text(node, "outlet"); !outlet.empty()) {
        // The other half of the check in barItems: a name already taken by a bar item or an
        // earlier view refuses the file.
        if (file.barItems.count(outlet) || !file.outlets.emplace(outlet, view).second)
            refuse("outlet " + outlet + " named twice");
    }
    if (const std::string action = text(node, "action"); !action.empty()) {
        // Only a Control can carry an action. Actions form a list, not a map, so several controls
        // may use the same name; a parent's entry comes before those of its subviews.
        auto control = std::dynamic_pointer_cast<Control>(view);
        if (!control) refuse("action " + action + " on a view that is no control");
        file.actions.emplace_back(control, action);
    }
    if (const Json* subviews = objectForKey(node, "subviews")) {
        if (!subviews->is_array()) refuse("\"subviews\" is not a list");
        // Each child is complete with its own subtree before it is added, and children are added
        // in the order of the list.
        for (const Json& child : *subviews) view->addSubview(build(child, depth + 1, file));
    }
    return view;
}

// The code is 1 for every failure, so callers can tell them apart only by the text, such as:
// interface file login: no "view".
Error interfaceError(const std::string& name, const std::string& reason) {
    return Error(kInterfaceDomain, 1, Json{{"NSLocalizedDescription", "interface file " + name + ": " + reason}});
}

}  // namespace

std::optional<InterfaceFile> InterfaceFile::fromJson(const std::string& name, const Json& description, Error* error) {
    InterfaceFile file;
    file.name = name;
    try {
        // A description that is not an object ends in the same refusal as one without the key.
        const Json* root = description.is_object() ? objectForKey(description, "view") : nullptr;
        if (!root) refuse("no \"view\"");
        file.view = build(*root, 1, file);
    } catch (const Refusal& refusal) {
        if (error) *error = interfaceError(name, refusal.reason);
        ZVLog("[INTERFACE] %s refused: %s", name.c_str(), refusal.reason.c_str());
        return std::nullopt;
    }
    return file;
}

std::optional<InterfaceFile> InterfaceFile::load(const std::string& name, Error* error) {
    const auto path = Bundle::main().pathForResource(name, "json", "interfaces");
    if (!path) {
        if (error) *error = interfaceError(name, "not in the bundle");
        ZVLog("[INTERFACE] %s is not in the bundle", name.c_str());
        return std::nullopt;
    }
    std::string reason;
    const auto bytes = readFile(*path, &reason);
    // The null test has to come first, as size() needs a value. The error below then uses the same
    // test to tell an oversized file from a failed read.
    if (!bytes || bytes->size() > kMaximumFileBytes) {
        if (error) *error = interfaceError(name, bytes ? "too large" : reason);
        return std::nullopt;
    }
    const auto description = parseJson(*bytes, &reason);
    if (!description) {
        if (error) *error = interfaceError(name, "not JSON: " + reason);
        ZVLog("[INTERFACE] %s is not JSON: %s", name.c_str(), reason.c_str());
        return std::nullopt;
    }
    return fromJson(name, *description, error);
}

// Being const protects the pointer, not the view behind it. The outlets still point at the same
// view objects, which now belong under the given root. Only frame and background are copied, so
// keys such as tag or alpha of the file's root have no effect here.
void InterfaceFile::moveContentInto(View& root) const {
    // Walks a copy of the list, because removing a view changes the list it is taken from.
    for (const auto& old : std::vector<std::shared_ptr<View>>(root.subviews())) old->removeFromSuperview();
    root.setFrame(view->frame());
    root.setBackgroundColor(view->backgroundColor());
    for (const auto& fresh : std::vector<std::shared_ptr<View>>(view->subviews())) root.addSubview(fresh);
}

// Uses the same lookup as load but does not open the file, so true does not promise that loading
// succeeds.
bool InterfaceFile::exists(const std::string& name) {
    return Bundle::main().pathForResource(name, "json", "interfaces").has_value();
}

}  // namespace platform
