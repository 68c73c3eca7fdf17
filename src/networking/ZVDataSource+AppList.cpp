// The reader of the viewer mode's workspace answer: the signed-in account's apps, in order.

#include "networking/ZVDataSource.h"

#include <algorithm>
#include <tuple>

#include "platform/Log.h"
#include "platform/UserDefaults.h"

using platform::Json;

namespace {

constexpr int kFirstPosition = 500;
constexpr size_t kMaximumAnswerBytes = 8 * 1024 * 1024;

// The text of a present, non-empty value (numbers as decimal text); "" otherwise.
std::string fieldText(const Json& dict, const char* key) {
    const Json* value = platform::objectForKey(dict, key);
    if (!value || value->is_null() || value->is_object() || value->is_array()) return {};
    return platform::textOf(*value);
}

void setIfPresent(std::string& field, const Json& dict, const char* key) {
    if (std::string text = fieldText(dict, key); !text.empty()) field = std::move(text);
}

// The `url` of `assets`.<set>.<resolution>.<picture>.
void setPicture(std::string& field, const Json& assets, const char* set, const char* resolution, const char* picture) {
    const Json* group = platform::dictionaryForKey(assets, set);
    const Json* sized = group ? platform::dictionaryForKey(*group, resolution) : nullptr;
    const Json* image = sized ? platform::dictionaryForKey(*sized, picture) : nullptr;
    if (image) setIfPresent(field, *image, "url");
}

void setPictures(ZVAppInfo& app, const Json& assets) {
    using Fields = std::tuple<std::string ZVAppInfo::*, std::string ZVAppInfo::*, std::string ZVAppInfo::*>;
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
        setPicture(app.*icon, assets, row.set, row.resolution, "appicon");
        setPicture(app.*portrait, assets, row.set, row.resolution, "portrait");
        setPicture(app.*landscape, assets, row.set, row.resolution, "landscape");
    }
}

ZVAppInfo accountApp(const Json& account) {
    ZVAppInfo app;
    setIfPresent(app.userID, account, "user_id");
    setIfPresent(app.userAccountID, account, "useraccount_id");
    setIfPresent(app.accountId, account, "account_id");
    setIfPresent(app.accountName, account, "account_title");
    return app;
}

}  // namespace

namespace {

// The answer as a collection of accounts, or nothing.
std::optional<Json> readAnswer(const std::string& text) {
    if (text.size() > kMaximumAnswerBytes) {
        ZVLog("[NETWORK_STATE] workspace answer refused: %zu bytes", text.size());
        return std::nullopt;
    }
    // The answer is read as it came; only an answer that does not read so has its backslashes
    // taken out (some answers escape every "/"), so escaped quotes inside texts stay intact.
    auto answer = platform::parseJson(text);
    if (!answer) {
        std::string stripped = text;
        stripped.erase(std::remove(stripped.begin(), stripped.end(), '\\'), stripped.end());
        answer = platform::parseJson(stripped);
    }
    if (!answer || !(answer->is_array() || answer->is_object())) return std::nullopt;
    // An object is a list only when its members are accounts (an error object is none).
    if (answer->is_object())
        for (const auto& [key, value] : answer->items())
            if (!value.is_object()) return std::nullopt;
    return answer;
}

}  // namespace

bool ZVDataSource::isAppListAnswer(const std::string& text) {
    auto answer = readAnswer(text);
    if (!answer) return false;
    for (const Json& account : *answer)
        if (!account.is_object()) return false;
    return true;
}

std::vector<ZVAppInfo> ZVDataSource::createDataSourceFromJsonString(const std::string& text) {
    std::vector<ZVAppInfo> apps;
    auto answer = readAnswer(text);
    if (!answer) {
        ZVLog("[NETWORK_STATE] workspace answer is not a list of accounts (%zu bytes); no apps", text.size());
        return apps;
    }
    int position = kFirstPosition;
    for (const Json& account : *answer) {
        if (!account.is_object()) continue;
        const Json* applications = platform::arrayForKey(account, "applications");
        if (!applications || applications->empty()) {
            ZVAppInfo app = accountApp(account);
            app.index = position++;
            apps.push_back(std::move(app));
            continue;
        }
        for (const Json& application : *applications) {
            if (!application.is_object()) continue;
            ZVAppInfo app = accountApp(account);
            setIfPresent(app.appNetID, application, "network_id");
            setIfPresent(app.appTitle, application, "network_title");
            setIfPresent(app.baseURL, application, "base_url");
            setIfPresent(app.baseResourcesURL, application, "base_resources_url");
            setIfPresent(app.basePnsURL, application, "base_pns_url");
            if (const Json* assets = platform::dictionaryForKey(application, "assets")) setPictures(app, *assets);
            app.index = position++;
            apps.push_back(std::move(app));
        }
    }
    ZVLog("outArray:%zu apps", apps.size());
    return apps;
}

const std::vector<ZVDataSource::SplashKey>& ZVDataSource::splashKeys() {
    static const std::vector<SplashKey> keys = {
        {"splash_%@_ipad_lSplash", &ZVAppInfo::landscapeSplashImageURL},
        {"splash_%@_ipad_pSplash", &ZVAppInfo::portraiteSplashImageURL},
        {"splash_%@_ipad_lSplash_retina", &ZVAppInfo::landscapeSplashImageURL_ipad_retina},
        {"splash_%@_ipad_pSplash_retina", &ZVAppInfo::portraiteSplashImageURL_ipad_retina},
        {"splash_%@_iphone_lSplash", &ZVAppInfo::landscapeSplashImageURL_iphone_std},
        {"splash_%@_iphone_pSplash", &ZVAppInfo::portraiteSplashImageURL_iphone_std},
        {"splash_%@_iphone_lSplash_retina", &ZVAppInfo::landscapeSplashImageURL_iphone_retina},
        {"splash_%@_iphone_pSplash_retina", &ZVAppInfo::portraiteSplashImageURL_iphone_retina},
        {"splash_%@_iphone5_lSplash", &ZVAppInfo::landscapeSplashImageURL_iphone_5},
        {"splash_%@_iphone5_pSplash", &ZVAppInfo::portraiteSplashImageURL_iphone_5},
    };
    return keys;
}

void ZVDataSource::storeSplashImageURLs(const std::vector<ZVAppInfo>& apps) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const ZVAppInfo& app : apps) {
        // An account without apps has no network id: its keys would name no app.
        if (app.appNetID.empty()) continue;
        for (const SplashKey& key : splashKeys()) {
            const std::string& address = app.*key.field;
            if (address.empty()) continue;
            std::string name = key.format;
            name.replace(name.find("%@"), 2, app.appNetID);
            defaults.setString(address, name);
        }
    }
    defaults.synchronize();
}
