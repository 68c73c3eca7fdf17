/*
 * Turns definition maps and page parameters into changes on an event dictionary. The settings'
 * path runs from eventGroup to evaluateGroup, a page's registered keys go through
 * applyPageAnalytics, and both apply a map first and strip the marks afterwards. The two action
 * parameter functions stand apart: they work on their own copy of the event, move values instead
 * of copying them, and leave "custom." in the names they set.
 */
#include "engagement/ZVAnalyticsEventMap.h"

#include "networking/ZVDataSource.h"
#include "platform/Log.h"

namespace ZVAnalyticsEventMap {

namespace {

const std::string kDefaultMark = "default.";
const std::string kCustomMark = "custom.";

// Matches the mark anywhere in the text, not just at its start.
bool holds(const std::string& text, const std::string& mark) { return text.find(mark) != std::string::npos; }

// The map of one entry: a dictionary, or nothing (logged) for anything else.
const Json* mapOf(const Json& values, const std::string& key) {
    // An absent key gives null without a log line; a value of the wrong shape is logged as well.
    const Json* map = platform::objectForKey(values, key);
    if (map && !map->is_object()) {
        ZVLog("[ANALYTICS] the definitions of \"%s\" are no dictionary; skipped", key.c_str());
        return nullptr;
    }
    return map;
}

}  // namespace

void applyDefinitions(Json& event, const Json& definitions) {
    if (!definitions.is_object()) return;
    if (!event.is_object()) event = Json::object();
    for (auto it = definitions.begin(); it != definitions.end(); ++it) {
        const std::string spec = platform::textOf(it.value());
        if (!holds(spec, kDefaultMark)) {
            // Stores the original value rather than its text, so a number or a boolean keeps its
            // type.
            event[it.key()] = it.value();
            continue;
        }
        for (const std::string& key : ZVDataSource::returnDefaultKeys()) {
            // The whole spec must match. With "G" among the default keys and the event holding G =
            // "News", the entry "custom.section": "default.G" sets "custom.section" to "News" and
            // G stays.
            if (spec != kDefaultMark + key) continue;
            // Copied before the assignment, which may insert into the very dictionary the pointer
            // refers to.
            if (const Json* value = platform::objectForKey(event, key)) event[it.key()] = Json(*value);
            break;
        }
    }
}

void stripCustomPrefixes(Json& event) {
    if (!event.is_object()) return;
    // The names are gathered first because erasing and inserting during the walk would upset its
    // iterator.
    std::vector<std::string> marked;
    for (auto it = event.begin(); it != event.end(); ++it)
        if (holds(it.key(), kCustomMark)) marked.push_back(it.key());
    for (const std::string& key : marked) {
        std::string name = key;
        // Removes the first mark only: "custom.custom.a" becomes "custom.a".
        name.erase(name.find(kCustomMark), kCustomMark.size());
        if (name.empty()) continue;  // a bare mark names nothing: left as it is
        Json value = std::move(event[key]);
        event.erase(key);
        // A parameter already held under the stripped name is overwritten.
        event[name] = std::move(value);
    }
}

std::optional<Json> eventGroup(const Json& analytics, const std::string& name) {
    if (!analytics.is_object()) return std::nullopt;
    const Json* events = platform::objectForKey(analytics, "events");
    if (!events) return std::nullopt;
    if (!events->is_object()) {
        ZVLog("[ANALYTICS] the analytics settings' \"events\" is no dictionary; no event definitions");
        return std::nullopt;
    }
    const Json* group = mapOf(*events, name);
    // Answers a copy, so the group does not depend on the settings staying alive.
    return group ? std::optional<Json>(*group) : std::nullopt;
}

void evaluateGroup(const Json& group, Json& event, AnalyticDelegate& sender) {
    if (!group.is_object()) return;
    for (auto it = group.begin(); it != group.end(); ++it) {
        const std::string& name = it.key();
        if (const Json* map = mapOf(group, name)) applyDefinitions(event, *map);
        stripCustomPrefixes(event);
        // Sent even when the map was skipped, then with what the event already holds. Sending
        // comes after the stripping, so the sender sees plain parameter names but the full event
        // name.
        if (holds(name, kCustomMark)) sender.sendCustomEvent(event, name);
    }
}

std::optional<std::string> applyPageAnalytics(Json& event, const Json& keys, const Json& values,
                                              const std::string& defaultEventKey) {
    if (!keys.is_array()) return std::nullopt;
    for (const Json& entry : keys) {
        const std::string key = platform::textOf(entry);
        // A key holding both marks counts as custom and so ends the walk.
        const bool custom = holds(key, kCustomMark);
        if (!custom && !holds(key, defaultEventKey)) continue;
        if (const Json* map = mapOf(values, key)) applyDefinitions(event, *map);
        stripCustomPrefixes(event);
        // The name is answered with its mark; keys after it are not applied.
        if (custom) return key;
    }
    return std::nullopt;
}

// Takes the event by value, so the caller's dictionary changes only if the result is assigned
// back.
Json applyActionParameters(Json event, const Json& actionParams, const std::vector<std::string>& defaultKeys) {
    if (!event.is_object()) event = Json::object();
    if (!actionParams.is_object()) return event;
    for (const auto& [key, value] : actionParams.items()) {
        // A value that is no string reads as empty text and so falls to the literal branch, where
        // it keeps its type.
        const std::string text = value.is_string() ? value.get<std::string>() : std::string();
        if (text.find("default.") != std::string::npos) {
            for (const auto& defaultKey : defaultKeys) {
                // The event must hold the value too. Since the value is moved, a second parameter
                // naming the same default key finds nothing: with G = 1, "a": "default.G" leaves a
                // = 1 and no G.
                if (text != "default." + defaultKey || !event.contains(defaultKey)) continue;
                Json moved = event[defaultKey];
                event.erase(defaultKey);
                event[key] = std::move(moved);
            }
        } else if (key.find("custom.") != std::string::npos) {
            event[key] = value;
        }
    }
    return event;
}

Json applyShareActionParameters(Json event, const Json& actionParams, const std::vector<std::string>& defaultKeys) {
    if (!event.is_object()) event = Json::object();
    if (!actionParams.is_object()) return event;
    static const std::string kDefault = "default.";
    for (const auto& [key, value] : actionParams.items()) {
        const std::string text = value.is_string() ? value.get<std::string>() : std::string();
        if (text.find(kDefault) != std::string::npos) {
            bool matched = false;
            for (const auto& defaultKey : defaultKeys) {
                if (text != kDefault + defaultKey) continue;
                // Marked before the event is asked, so a default key it does not hold still skips
                // the copy below.
                matched = true;
                if (!event.contains(defaultKey)) continue;
                Json moved = event[defaultKey];
                event.erase(defaultKey);
                event[key] = std::move(moved);
            }
            if (matched || text.size() < kDefault.size()) continue;
            const std::string other = text.substr(kDefault.size());
            // With G the one default key and an event of G = 1 and K = 2, "a": "default.G" and
            // "b": "default.K" give a = 1, b = 2 and K = 2.
            if (event.contains(other)) event[key] = Json(event[other]);
        } else if (key.find("custom.") != std::string::npos) {
            event[key] = value;
        }
    }
    return event;
}

}  // namespace ZVAnalyticsEventMap
