#pragma once
// Answers drawn from a JSON kind's own shape with one part changed: a list or object emptied, a
// list made shorter, a key left out, a value of another type, a text that is not well-formed
// Unicode, a value past the reader's limits; with what the download gate must make of each. The
// gate's own generator and the one through the running reader draw from here.

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "networking/ZVDownloadGate.h"
#include "platform/Values.h"

namespace answerdraws {

using platform::Json;

// What the reader makes of a part of an answer, and so what a change of it must lead to.
enum class Role {
    Free,    // shown as it comes: any change is taken
    Typed,   // read as what it is: another type is refused; left out or emptied, it is taken
    Needed,  // read as what it is and always there: left out or of another type, refused
    Record,  // a record of the kind's: left out, of another type or emptied, refused
    Items,   // where the kind's items are: left out or of another type refused; emptied, as the row says
    Name,    // names what was asked for: left out, refused; nothing else is drawn for it
    Whole,   // a list another part of the answer counts: shorter, emptied, left out or of another type, refused
};

struct Shape {
    ZVDownloadKind kind;
    std::string exemplar;  // a whole answer of the kind
    std::map<std::string, Role> roles;  // by path ("" the answer, "a/*/b"; "*" any key or index)
    std::string name = "";              // the answer's name (the id asked for)
    std::vector<std::string> nullable = {};  // paths where null is a state of the kind (a category gone)
};

// ---- drawing ---------------------------------------------------------------------------------------

enum class Change { Emptied, Shorter, LeftOut, OtherType, BrokenText, PastLimits };

inline const char* changeName(Change change) {
    switch (change) {
        case Change::Emptied: return "emptied";
        case Change::Shorter: return "shorter";
        case Change::LeftOut: return "left out";
        case Change::OtherType: return "of another type";
        case Change::BrokenText: return "a broken text";
        case Change::PastLimits: return "past the limits";
    }
    return "";
}

// What the gate must make of a drawn answer.
enum class Expect { Taken, Refused, RefusedAsEmpty, RefusedPastLimits };

struct Drawn {
    std::string what;   // for the failure message
    std::string body;   // the answer's text
    Expect expect = Expect::Taken;
    std::optional<Json> whole;  // what a taken answer must read as
};

// A place in an answer: the keys and indexes from the top.
using Path = std::vector<std::string>;

inline std::string joined(const Path& path) {
    std::string text;
    for (const auto& part : path) text += (text.empty() ? "" : "/") + part;
    return text;
}

inline bool matches(const std::string& pattern, const Path& path) {
    Path parts;
    size_t start = 0;
    if (!pattern.empty()) {
        for (size_t slash; (slash = pattern.find('/', start)) != std::string::npos; start = slash + 1)
            parts.push_back(pattern.substr(start, slash - start));
        parts.push_back(pattern.substr(start));
    }
    if (parts.size() != path.size()) return false;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i] != "*" && parts[i] != path[i]) return false;
    return true;
}

// The role of a place: a pattern naming it exactly before one with "*".
inline Role roleOf(const Shape& shape, const Path& path) {
    std::optional<Role> wild;
    for (const auto& [pattern, role] : shape.roles) {
        if (!matches(pattern, path)) continue;
        if (pattern.find('*') == std::string::npos) return role;
        wild = role;
    }
    return wild.value_or(Role::Free);
}

// Whether the place is one entry of a list under any names (not one the shape names itself).
inline bool keyIsWild(const Shape& shape, const Path& path) {
    bool wild = false;
    for (const auto& [pattern, role] : shape.roles) {
        if (!matches(pattern, path)) continue;
        if (pattern.find('*') == std::string::npos) return false;
        if (pattern.substr(pattern.rfind('/') + 1) == "*") wild = true;
    }
    return wild;
}

inline Json* at(Json& value, const Path& path) {
    Json* here = &value;
    for (const auto& part : path) here = here->is_array() ? &(*here)[std::stoul(part)] : &(*here)[part];
    return here;
}

inline void collect(const Json& value, Path& path, std::vector<Path>& places) {
    places.push_back(path);
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            path.push_back(key);
            collect(member, path, places);
            path.pop_back();
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            path.push_back(std::to_string(i));
            collect(value[i], path, places);
            path.pop_back();
        }
    }
}

// A value of another type than `value`'s (a number and a boolean are one type: the reader reads
// either as the other).
inline Json otherType(const Json& value, std::mt19937& random) {
    const Json others[] = {Json(7), Json("x"), Json(nullptr), Json::array({"x"}), Json{{"x", 1}}, Json(false)};
    const auto kindOf = [](const Json& v) { return v.is_number() || v.is_boolean() ? Json::value_t::number_integer : v.type(); };
    for (;;) {
        const Json& pick = others[random() % std::size(others)];
        if (kindOf(pick) != kindOf(value)) return pick;
    }
}

inline const std::string kMarker = "@@drawn@@";

// What an answer whose part at a place of `role` is gone (left out, or emptied) must be judged.
inline Expect expectedWhenGone(const Shape& shape, Role role, bool emptied) {
    switch (role) {
        case Role::Free:
        case Role::Typed: return Expect::Taken;
        case Role::Needed: return emptied ? Expect::Taken : Expect::Refused;
        case Role::Record:
        case Role::Name:
        case Role::Whole: return Expect::Refused;
        case Role::Items:
            if (!emptied) return Expect::Refused;
            return ZVDownloadGate::ruleFor(shape.kind).empty.refused ? Expect::RefusedAsEmpty : Expect::Taken;
    }
    return Expect::Taken;
}

// A value of the answer's own shape (an object, a list) where the row asks for one.
inline bool fitsTheRow(const Shape& shape, const Json& value) {
    switch (ZVDownloadGate::ruleFor(shape.kind).json) {
        case ZVJsonShape::Object: return value.is_object();
        case ZVJsonShape::ObjectOrArray: return value.is_structured();
        default: return true;
    }
}

// One answer of `shape` with one part changed (by `change`, or a change drawn); none when the change
// drawn has no place at the part drawn.
inline std::optional<Drawn> draw(const Shape& shape, std::mt19937& random, std::optional<Change> change = std::nullopt) {
    const Json exemplar = *platform::parseJson(shape.exemplar);
    std::vector<Path> places;
    Path start;
    collect(exemplar, start, places);
    const Change drawnChange = static_cast<Change>(random() % 6);
    if (!change) change = drawnChange;
    const Path path = places[random() % places.size()];
    const Role role = roleOf(shape, path);
    Json value = exemplar;
    Json* part = at(value, path);
    const Path parentPath = path.empty() ? Path{} : Path(path.begin(), path.end() - 1);
    const bool member = !path.empty() && at(value, parentPath)->is_object();
    Drawn drawn;
    drawn.what = std::string(ZVDownloadGate::ruleFor(shape.kind).name) + ": \"" + joined(path) + "\" " + changeName(*change);
    switch (*change) {
        case Change::Emptied: {
            if (!part->is_structured() || part->empty()) return std::nullopt;
            *part = part->is_array() ? Json::array() : Json::object();
            drawn.expect = expectedWhenGone(shape, role, true);
            break;
        }
        case Change::Shorter: {
            if (!part->is_structured() || part->size() < 2) return std::nullopt;
            if (part->is_array()) {
                part->erase(part->size() - 1);
            } else {
                // Only a list of entries under any names is shorter without one of them.
                Path last = path;
                last.push_back(std::prev(part->end()).key());
                if (!keyIsWild(shape, last)) return std::nullopt;
                part->erase(last.back());
            }
            drawn.expect = role == Role::Whole ? Expect::Refused : Expect::Taken;
            break;
        }
        case Change::LeftOut: {
            if (!member || role == Role::Free) return std::nullopt;
            Json* parent = at(value, parentPath);
            parent->erase(path.back());
            if (keyIsWild(shape, path)) {
                // One of a list's entries: the list is shorter, or empty.
                const Role list = roleOf(shape, parentPath);
                drawn.expect = parent->empty() || list == Role::Whole ? expectedWhenGone(shape, list, true) : Expect::Taken;
            } else {
                drawn.expect = expectedWhenGone(shape, role, false);
            }
            break;
        }
        case Change::OtherType: {
            if (role == Role::Name) return std::nullopt;
            *part = otherType(*part, random);
            const bool nullIsAState = part->is_null() && std::any_of(shape.nullable.begin(), shape.nullable.end(),
                                                                     [&path](const std::string& p) { return matches(p, path); });
            drawn.expect = role == Role::Free || nullIsAState ? Expect::Taken : Expect::Refused;
            if (path.empty()) drawn.expect = !fitsTheRow(shape, *part) ? Expect::Refused : role == Role::Free ? Expect::Taken : drawn.expect;
            break;
        }
        case Change::BrokenText: {
            if (!part->is_string() || role == Role::Name) return std::nullopt;
            static const char* const kBroken[] = {"\\ud83d", "\\udc00", "\\ud83d\\u0041", "\xFF", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"};
            static const char* const kRead[] = {"\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD" "A", "\xEF\xBF\xBD", "\xEF\xBF\xBD",
                                                "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"};
            const size_t which = random() % std::size(kBroken);
            const std::string text = part->get<std::string>();
            // Between two characters, as a cut of the text falls.
            size_t place = random() % (text.size() + 1);
            while (place > 0 && place < text.size() && (static_cast<unsigned char>(text[place]) & 0xC0) == 0x80) --place;
            *part = text.substr(0, place) + kMarker + text.substr(place);
            Json whole = value;
            *at(whole, path) = text.substr(0, place) + kRead[which] + text.substr(place);
            std::string body = platform::toJsonText(value);
            body.replace(body.find(kMarker), kMarker.size(), kBroken[which]);
            drawn.body = std::move(body);
            drawn.whole = std::move(whole);
            drawn.expect = Expect::Taken;
            drawn.what += std::string(" (") + (which < 3 ? "a lone surrogate escape" : "bytes that are no UTF-8") + ")";
            return drawn;
        }
        case Change::PastLimits: {
            *part = kMarker;
            std::string body = platform::toJsonText(value);
            const bool deep = random() % 2;
            const std::string huge = deep ? std::string(10000, '[') + "1" + std::string(10000, ']') : "1e400";
            body.replace(body.find("\"" + kMarker + "\""), kMarker.size() + 2, huge);
            drawn.body = std::move(body);
            drawn.expect = Expect::RefusedPastLimits;
            drawn.what += deep ? " (nesting 10,000 deep)" : " (1e400)";
            return drawn;
        }
    }
    drawn.body = platform::toJsonText(value);
    drawn.whole = std::move(value);
    return drawn;
}

inline unsigned long envNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

}  // namespace answerdraws
