// The reader of the viewer mode's workspace answer: the signed-in account's apps, in order.

#include "networking/ZVDataSource.h"

#include <algorithm>
#include <tuple>

#include "platform/Log.h"

using platform::Json;

namespace {

// Position of the first app in an answer; the following ones count up by one.
constexpr int kFirstPosition = 500;
// 8,388,608 bytes. Both readers below compare the size before parsing, so an oversized answer
// costs no parse and no copy.
constexpr size_t kMaximumAnswerBytes = 8 * 1024 * 1024;

// The text of a present, non-empty value (numbers as decimal text); "" otherwise.
std::string fieldText(const Json& dict, const char* key) {
    const Json* value = platform::objectForKey(dict, key);
    if (!value || value->is_null() || value->is_object() || value->is_array()) return {};
    return platform::textOf(*value);
}

// An absent, null or empty value leaves the field alone, so whatever it held before stays.
void setIfPresent(std::string& field, const Json& dict, const char* key) {
    if (std::string text = fieldText(dict, key); !text.empty()) field = std::move(text);
}

// The `url` of `assets`.<set>.<resolution>.<picture>.
void setPicture(std::string& field, const Json& assets, const char* set, const char* resolution, const char* picture) {
    // A missing level anywhere on the path ends the lookup and leaves the field unchanged.
    const Json* group = platform::dictionaryForKey(assets, set);
    const Json* sized = group ? platform::dictionaryForKey(*group, resolution) : nullptr;
    const Json* image = sized ? platform::dictionaryForKey(*sized, picture) : nullptr;
    if (image) setIfPresent(field, *image, "url");
}

// Works from a table of pointers to members: each row pairs a place in `assets` with three fields
// of the app. A further picture set needs one more row and no new code.
void setPictures(ZVAppInfo& app, const Json& assets) {
    using Fields = std::tuple<std::string ZVAppInfo::*, std::string ZVAppInfo::*, std::string ZVAppInfo::*>;
    // `fields` must be in the order icon, portrait, landscape, as the loop below unpacks it. All
    // three have the same type, so the compiler won't notice a swapped pair.
    struct Row {
        const char* set;
        const char* resolution;
        Fields fields;
    };
    // The "iphone_ios7" set is read from its retina part for its "_std" fields too.
    static const Row rows[] = {
        {"ipad", "standard", {&ZVAppInfo::iconURL, &ZVAppInfo::portraiteSplashImageURL, &ZVAppInfo::landscapeSplashImageURL}},
        {"ipad", "retina",
         {&ZVAppInfo::iconURL_ipad_retina, &ZVAppInfo::portraiteSplashImageURL_ipad_retina,
          &ZVAppInfo::landscapeSplashImageURL_ipad_retina}},
        {"ipad_ios7", "retina",
         {&ZVAppInfo::iconURL_ipad_ios7_retina, &ZVAppInfo::portraiteSplashImageURL_ipad_ios7_retina,
          &ZVAppInfo::landscapeSplashImageURL_ipad_ios7_retina}},
        {"ipad_ios7", "standard",
         {&ZVAppInfo::iconURL_ios7, &ZVAppInfo::portraiteSplashImageURL_ios7, &ZVAppInfo::landscapeSplashImageURL_ios7}},
        {"iphone", "standard",
         {&ZVAppInfo::iconURL_iphone_std, &ZVAppInfo::portraiteSplashImageURL_iphone_std,
          &ZVAppInfo::landscapeSplashImageURL_iphone_std}},
        {"iphone", "retina",
         {&ZVAppInfo::iconURL_iphone_retina, &ZVAppInfo::portraiteSplashImageURL_iphone_retina,
          &ZVAppInfo::landscapeSplashImageURL_iphone_retina}},
        {"iphone_ios7", "retina",
         {&ZVAppInfo::iconURL_iphone_ios7_retina, &ZVAppInfo::portraiteSplashImageURL_iphone_ios7_retina,
          &ZVAppInfo::landscapeSplashImageURL_iphone_ios7_retina}},
        {"iphone_ios7", "retina",
         {&ZVAppInfo::iconURL_iphone_ios7_std, &ZVAppInfo::portraiteSplashImageURL_iphone_ios7_std,
          &ZVAppInfo::landscapeSplashImageURL_iphone_ios7_std}},
        {"iphone5", "retina",
         {&ZVAppInfo::iconURL_iphone_5, &ZVAppInfo::portraiteSplashImageURL_iphone_5,
          &ZVAppInfo::landscapeSplashImageURL_iphone_5}},
    };
    for (const Row& row : rows) {
        const auto& [icon, portrait, landscape] = row.fields;
        // For the first row this reads assets.ipad.standard.appicon.url into `iconURL`.
        setPicture(app.*icon, assets, row.set, row.resolution, "appicon");
        setPicture(app.*portrait, assets, row.set, row.resolution, "portrait");
        setPicture(app.*landscape, assets, row.set, row.resolution, "landscape");
    }
}

// Builds a new value for each list entry, so fields set for one application can't carry over to
// the next one of the same account.
ZVAppInfo accountApp(const Json& account) {
    ZVAppInfo app;
    setIfPresent(app.userID, account, "user_id");
    setIfPresent(app.userAccountID, account, "useraccount_id");
    setIfPresent(app.accountId, account, "account_id");
    setIfPresent(app.accountName, account, "account_title");
    return app;
}

// The answer as the reader reads it: as it came, else with its backslashes taken out (some
// answers escape every "/"), so escaped quotes inside texts stay intact where they can.
std::optional<Json> readAnswer(const std::string& text) {
    // An answer with "a\/b" is valid JSON and succeeds here, with its other escapes intact.
    auto answer = platform::parseJson(text);
    if (!answer) {
        std::string stripped = text;
        // Takes out every backslash, so {\"a\":\"b\"} becomes {"a":"b"}. An escape such as \n
        // inside a text is reduced to its letter, which is why this is the second try and not the
        // first.
        stripped.erase(std::remove(stripped.begin(), stripped.end(), '\\'), stripped.end());
        answer = platform::parseJson(stripped);
    }
    return answer;
}

}  // namespace

// Stricter than `createDataSourceFromJsonString`, which skips elements that aren't objects: here a
// single one refuses the answer. An empty list passes. For a top-level object the loop visits its
// values, so accounts keyed by name pass as well.
bool ZVDataSource::isAppListAnswer(const std::string& text) {
    if (text.size() > kMaximumAnswerBytes) return false;
    const auto answer = readAnswer(text);
    if (!answer || !(answer->is_array() || answer->is_object())) return false;
    // Every element is an account: an error object ({"error": "…"}) or a list of texts is none.
    for (const Json& account : *answer)
        if (!account.is_object()) return false;
    return true;
}

// Flattens accounts and their applications into one list. A refused answer and an answer without
// accounts both give an empty list; `isAppListAnswer` can tell them apart.
std::vector<ZVAppInfo> ZVDataSource::createDataSourceFromJsonString(const std::string& text) {
    std::vector<ZVAppInfo> apps;
    if (text.size() > kMaximumAnswerBytes) {
        ZVLog("[NETWORK_STATE] workspace answer refused: %zu bytes", text.size());
        return apps;
    }
    const auto answer = readAnswer(text);
    if (!answer || !(answer->is_array() || answer->is_object())) {
        ZVLog("[NETWORK_STATE] workspace answer is not a list of accounts (%zu bytes); no apps", text.size());
        return apps;
    }
    // Runs on across accounts: an account without applications followed by one with two gives 500,
    // 501 and 502.
    int position = kFirstPosition;
    for (const Json& account : *answer) {
        // Skipped before a position is taken, so the numbering has no gaps.
        if (!account.is_object()) continue;
        const Json* applications = platform::arrayForKey(account, "applications");
        // An account without applications still gets one entry, holding just the account's own
        // fields, so it doesn't vanish from the list.
        if (!applications || applications->empty()) {
            ZVAppInfo app = accountApp(account);
            app.index = position++;
            apps.push_back(std::move(app));
            continue;
        }
        for (const Json& application : *applications) {
            if (!application.is_object()) continue;
            // The account's fields are repeated in each of its applications, so an entry can be
            // used without looking up its account.
            ZVAppInfo app = accountApp(account);
            setIfPresent(app.appNetID, application, "network_id");
            setIfPresent(app.appTitle, application, "network_title");
            setIfPresent(app.baseURL, application, "base_url");
            setIfPresent(app.baseResourcesURL, application, "base_resources_url");
            setIfPresent(app.basePnsURL, application, "base_pns_url");
            // Without `assets` the picture fields keep their initial values.
            if (const Json* assets = platform::dictionaryForKey(application, "assets")) setPictures(app, *assets);
            app.index = position++;
            apps.push_back(std::move(app));
        }
    }
    ZVLog("outArray:%zu apps", apps.size());
    return apps;
}
