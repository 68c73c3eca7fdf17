#pragma once
// Event definitions applied to an event's parameters: the one place where "default." value specs
// and "custom." names are read. The session's end evaluates the settings' "sessionEvent" group
// here, and every screen that builds an event from what its page registered walks those keys here.
//
// A definition map is a dictionary from parameter name to value spec. A spec without "default."
// is a literal and is set as it is; "default.<key>" copies the value the event already holds under
// <key>, for the keys of ZVDataSource::returnDefaultKeys only (another key, or one the event does
// not hold, sets nothing). After a map is applied, a parameter name holding "custom." loses that
// mark ("custom.section" becomes "section", with the same value).
//
// Anything that is not of the expected shape (a group or a map that is no dictionary) is skipped
// with one log line; nothing here throws.

#include "engagement/AnalyticDelegate.h"
#include "platform/Values.h"

#include <optional>
#include <string>
#include <vector>

namespace ZVAnalyticsEventMap {

using platform::Json;

// Applies one definition map to `event` (a map that is no dictionary changes nothing).
void applyDefinitions(Json& event, const Json& definitions);
// Applies the analytics action parameters a page sent with its command (ZVDataSource's
// actionValueParams): a value "default.<G>" for one of `defaultKeys` moves the event's value under
// G to the parameter's own name; a literal value is set only under a name holding "custom.";
// anything else is ignored.
Json applyActionParameters(Json event, const Json& actionParams, const std::vector<std::string>& defaultKeys);
// The share event's reading of the same parameters: a value "default.<G>" for one of `defaultKeys`
// moves the event's value under G to the parameter's name; any other "default.<K>" copies the
// event's value under K (K stays); a literal value is set under a name holding "custom.". Each
// parameter is resolved by itself.
Json applyShareActionParameters(Json event, const Json& actionParams, const std::vector<std::string>& defaultKeys);
// Renames every parameter whose name holds "custom." to the name without that mark.
void stripCustomPrefixes(Json& event);

// The group `name` of the analytics settings' "events" dictionary; nothing (logged) when the
// settings, "events" or the group is no dictionary, nothing (quietly) when the group is absent.
std::optional<Json> eventGroup(const Json& analytics, const std::string& name);

// Evaluates a group on `event`: for each event name, its map is applied and the marks stripped;
// a name holding "custom." is sent as a custom event of that full name with the parameters so far.
// The same dictionary goes on from one name to the next, so later events (and whatever the caller
// sends with `event` afterwards) hold the parameters of the earlier ones.
void evaluateGroup(const Json& group, Json& event, AnalyticDelegate& sender);

// Walks the analytics keys a page registered (`keys`, in order, with their maps in `values`) for a
// screen's own event: a key holding `defaultEventKey` (e.g. "default.ZelvoArticlesDisplay") has its
// map applied and the marks stripped, and the walk goes on; the first key holding "custom." has its
// map applied, ends the walk and is answered (the screen's custom event name).
std::optional<std::string> applyPageAnalytics(Json& event, const Json& keys, const Json& values,
                                              const std::string& defaultEventKey);

}  // namespace ZVAnalyticsEventMap
