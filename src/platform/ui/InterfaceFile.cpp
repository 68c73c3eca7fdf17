#include "platform/ui/InterfaceFile.h"

#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"

namespace platform {

namespace {

constexpr int kMaximumDepth = 32;

std::optional<double> number(const Json& d, const char* key) {
    const Json* v = objectForKey(d, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<Color> color(const Json& d, const char* key) {
    const Json* v = objectForKey(d, key);
    if (!v || !v->is_array() || v->size() != 4) return std::nullopt;
    for (const Json& c : *v)
        if (!c.is_number()) return std::nullopt;
    return Color::rgba((*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<double>(), (*v)[3].get<double>());
}

std::shared_ptr<View> makeOfClass(const std::string& name) {
    if (name == "View") return std::make_shared<View>();
    if (name == "Label") return std::make_shared<Label>();
    if (name == "Button") return std::make_shared<Button>(ButtonType::Custom);
    if (name == "ScrollView") return std::make_shared<ScrollView>();
    if (name == "ImageView") return std::make_shared<ImageView>();
    if (name == "ProgressView") return std::make_shared<ProgressView>(ProgressViewStyle::Default);
    if (name == "ActivityIndicatorView") return std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
    return nullptr;
}

TextAlignment alignmentNamed(const std::string& name) {
    if (name == "center") return TextAlignment::Center;
    if (name == "right") return TextAlignment::Right;
    return TextAlignment::Left;
}

unsigned autoresizingOf(const Json& names) {
    static const std::pair<const char*, unsigned> table[] = {
        {"flexibleWidth", ViewAutoresizingFlexibleWidth},           {"flexibleHeight", ViewAutoresizingFlexibleHeight},
        {"flexibleLeftMargin", ViewAutoresizingFlexibleLeftMargin}, {"flexibleRightMargin", ViewAutoresizingFlexibleRightMargin},
        {"flexibleTopMargin", ViewAutoresizingFlexibleTopMargin},   {"flexibleBottomMargin", ViewAutoresizingFlexibleBottomMargin},
    };
    unsigned mask = 0;
    if (!names.is_array()) return mask;
    for (const Json& name : names)
        for (const auto& [word, bit] : table)
            if (name.is_string() && name.get<std::string>() == word) mask |= bit;
    return mask;
}

std::shared_ptr<View> build(const Json& d, std::map<std::string, std::shared_ptr<View>>& outlets, int depth) {
    if (!d.is_object() || depth > kMaximumDepth) return nullptr;
    const Json* kind = objectForKey(d, "class");
    const std::string className = kind && kind->is_string() ? kind->get<std::string>() : "View";
    std::shared_ptr<View> view = makeOfClass(className);
    if (!view) {
        ZVLog("[APP_STATE] interface file: unknown view class %s", className.c_str());
        return nullptr;
    }
    if (const Json* f = objectForKey(d, "frame"); f && f->is_array() && f->size() == 4 && (*f)[0].is_number() &&
                                                   (*f)[1].is_number() && (*f)[2].is_number() && (*f)[3].is_number())
        view->setFrame({{(*f)[0].get<double>(), (*f)[1].get<double>()}, {(*f)[2].get<double>(), (*f)[3].get<double>()}});
    if (auto tag = number(d, "tag")) view->setTag(static_cast<int>(*tag));
    if (auto alpha = number(d, "alpha")) view->setAlpha(*alpha);
    if (const Json* hidden = objectForKey(d, "hidden"); hidden && hidden->is_boolean()) view->setHidden(hidden->get<bool>());
    if (auto background = color(d, "background")) view->setBackgroundColor(*background);
    if (auto radius = number(d, "cornerRadius")) view->setCornerRadius(*radius);
    if (const Json* mask = objectForKey(d, "autoresizing")) view->setAutoresizingMask(autoresizingOf(*mask));

    const Json* textValue = objectForKey(d, "text");
    const std::optional<std::string> text =
        textValue && textValue->is_string() ? std::optional<std::string>(textValue->get<std::string>()) : std::nullopt;
    std::optional<Font> font;
    if (const Json* f = objectForKey(d, "font"); f && f->is_object()) {
        Font made;
        if (const Json* name = objectForKey(*f, "name"); name && name->is_string()) made.name = name->get<std::string>();
        if (auto size = number(*f, "size")) made.pointSize = *size;
        if (const Json* bold = objectForKey(*f, "bold"); bold && bold->is_boolean()) made.bold = bold->get<bool>();
        font = made;
    }
    auto textColor = color(d, "textColor");
    const Json* alignment = objectForKey(d, "alignment");
    Label* label = dynamic_cast<Label*>(view.get());
    if (auto* button = dynamic_cast<Button*>(view.get())) {
        if (text) button->setTitle(*text);
        if (textColor) button->setTitleColor(*textColor);
        label = &button->titleLabel();
        if (text) label->setText(*text);
    }
    if (label) {
        if (text && !dynamic_cast<Button*>(view.get())) label->setText(*text);
        if (font) label->setFont(*font);
        if (textColor) label->setTextColor(*textColor);
        if (alignment && alignment->is_string()) label->setTextAlignment(alignmentNamed(alignment->get<std::string>()));
        if (auto lines = number(d, "lines")) label->setNumberOfLines(static_cast<int>(*lines));
    }
    if (const Json* subviews = objectForKey(d, "subviews"); subviews && subviews->is_array()) {
        for (const Json& sub : *subviews) {
            auto child = build(sub, outlets, depth + 1);
            if (!child) return nullptr;
            view->addSubview(child);
        }
    }
    if (const Json* outlet = objectForKey(d, "outlet"); outlet && outlet->is_string()) outlets[outlet->get<std::string>()] = view;
    return view;
}

}  // namespace

std::optional<InterfaceFile> InterfaceFile::fromDescription(const Json& description) {
    InterfaceFile file;
    file.view = build(description, file.outlets, 1);
    if (!file.view) return std::nullopt;
    return file;
}

std::optional<InterfaceFile> InterfaceFile::load(const std::string& name) {
    auto path = Bundle::main().pathForResource(name, "view.json");
    if (!path) {
        ZVLog("[APP_STATE] interface file %s is not in the bundle", name.c_str());
        return std::nullopt;
    }
    auto text = readFile(*path);
    auto description = text ? parseJson(*text) : std::nullopt;
    auto file = description ? fromDescription(*description) : std::nullopt;
    if (!file) ZVLog("[APP_STATE] interface file %s does not describe a view", name.c_str());
    return file;
}

}  // namespace platform
