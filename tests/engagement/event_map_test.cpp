// Event definitions applied to an event's parameters: "default." specs, "custom." names, and the
// walk over the keys a page registered.

#include <gtest/gtest.h>

#include "engagement/ZVAnalyticsEventMap.h"

namespace {

using platform::Json;
namespace map = ZVAnalyticsEventMap;

}  // namespace

TEST(AnalyticsEventMap, DefinitionsSetLiteralsAndCopyOnlyTheDefaultKeysTheEventHolds) {
    // ZelvoEventNetId is in the event on purpose: its case still expects nothing to be added, so
    // being present is not enough for a "default." spec to copy a value.
    const Json event = {{"ZelvoEventStartTime", "t0"}, {"ZelvoEventCategoryId", "7"}, {"ZelvoEventNetId", "9"}};
    const struct {
        const char* what;
        Json definitions;
        Json added;  // what the event gains
    } cases[] = {
        {"a literal", Json{{"where", "home"}}, Json{{"where", "home"}}},
        {"a number stays a number", Json{{"n", 3}}, Json{{"n", 3}}},
        {"a default key", Json{{"started", "default.ZelvoEventStartTime"}}, Json{{"started", "t0"}}},
        {"a default key the event lacks", Json{{"title", "default.ZelvoEventArticleTitle"}}, Json::object()},
        {"a key that is no default key", Json{{"net", "default.ZelvoEventNetId"}}, Json::object()},
        {"a spec that only holds the mark", Json{{"x", "my default.ZelvoEventCategoryId"}}, Json::object()},
        {"definitions that are no dictionary", Json::array({"where"}), Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // applyDefinitions changes its argument in place, so each case works on its own copy and
        // no case sees keys added by an earlier one.
        Json result = event;
        map::applyDefinitions(result, c.definitions);
        Json expected = event;
        // The expectation is the whole event plus the gained keys, so a definition that drops or
        // overwrites an existing parameter fails too.
        for (auto it = c.added.begin(); it != c.added.end(); ++it) expected[it.key()] = it.value();
        EXPECT_EQ(result, expected);
    }
}

TEST(AnalyticsEventMap, CustomMarksAreDroppedFromParameterNames) {
    // The bare "custom." has nothing after the mark to serve as a name, so it must keep its key
    // and value.
    Json event = {{"custom.section", "7"}, {"plain", "p"}, {"custom.", "bare"}};
    map::stripCustomPrefixes(event);
    EXPECT_EQ(event, (Json{{"plain", "p"}, {"custom.", "bare"}, {"section", "7"}}));
}

TEST(AnalyticsEventMap, APageWalkAppliesItsDefaultKeysAndEndsAtTheFirstCustomKey) {
    // "custom.Later" and "other" have definitions too, so a walk that goes too far or applies the
    // wrong key leaves "later" or "never" in the event.
    const Json values = {{"default.ZelvoArticlesDisplay", Json{{"custom.where", "home"}}},
                         {"custom.Visit", Json{{"section", "default.ZelvoEventCategoryId"}}},
                         {"custom.Later", Json{{"later", "yes"}}},
                         {"other", Json{{"never", "read"}}}};
    Json event = {{"ZelvoEventCategoryId", "7"}};
    // "other" is passed over, the default key adds "custom.where", which ends up as "where", then
    // "custom.Visit" copies "7" into "section" and stops the walk.
    const auto name = map::applyPageAnalytics(event, Json::array({"other", "default.ZelvoArticlesDisplay", "custom.Visit", "custom.Later"}),
                                              values, "default.ZelvoArticlesDisplay");
    EXPECT_EQ(name, "custom.Visit");
    EXPECT_EQ(event, (Json{{"ZelvoEventCategoryId", "7"}, {"where", "home"}, {"section", "7"}}));

    // Without a custom key there is no name to return, yet the default key's definitions must
    // still reach the event.
    Json plain = Json::object();
    EXPECT_EQ(map::applyPageAnalytics(plain, Json::array({"default.ZelvoArticlesDisplay"}), values, "default.ZelvoArticlesDisplay"),
              std::nullopt);
    EXPECT_EQ(plain, (Json{{"where", "home"}}));
    EXPECT_EQ(map::applyPageAnalytics(plain, Json("custom.Visit"), values, "x"), std::nullopt) << "keys that are no list";
    EXPECT_EQ(map::applyPageAnalytics(plain, Json::array({"custom.Visit"}), Json("x"), "x"), "custom.Visit")
        << "maps that are no dictionary set nothing but the name still counts";
}
