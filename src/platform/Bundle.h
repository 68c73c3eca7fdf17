#pragma once
// The app bundle: the folder of resources the build ships (resources/ of the source tree unless
// told otherwise). It answers the build settings of Info.plist, property lists and resources by
// name and type, and the localized strings tables.
//
// Property lists are read through libplist (XML and binary) into Json: dictionaries keep their key
// order, integers and reals become numbers, booleans booleans, dates ISO-8601 texts in GMT
// ("yyyy-MM-dd'T'HH:mm:ssZ"), data a binary Json value, UIDs integers.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Values.h"

namespace platform {

class Bundle {
public:
    // The app's bundle: the folder set by setMainBundlePath, else ZV_BUNDLE_DIR from the
    // environment, else the build's resources folder.
    static Bundle& main();
    // Points main() at another folder ("" back to the default); the next main() loads it afresh.
    // Earlier references stay valid.
    static void setMainBundlePath(const std::string& path);

    explicit Bundle(std::string path);

    const std::string& bundlePath() const { return path_; }

    // ---- Info.plist ----
    // The whole Info.plist; an empty dictionary when it is missing or malformed (logged once, the
    // reason kept in infoDictionaryError()).
    const Json& infoDictionary() const { return info_; }
    const std::optional<Error>& infoDictionaryError() const { return infoError_; }
    // nullptr when the key is absent.
    const Json* objectForInfoDictionaryKey(std::string_view key) const;
    // "%@" of the value, "" when absent.
    std::string infoText(std::string_view key) const;
    // A switch of the build: the value by the platform's boolean rule; absent is false.
    bool boolForInfoDictionaryKey(std::string_view key) const;
    // Replaces one build setting for this run (the program's command-line overrides). Made before
    // any other thread reads the Info dictionary: values read earlier are not updated.
    void setInfoValue(const std::string& key, Json value);

    std::string bundleIdentifier() const;           // "CFBundleIdentifier"
    std::string netId() const;                      // "netId", as text
    std::string shortVersionString() const;         // "CFBundleShortVersionString"
    std::string bundleVersion() const;              // "CFBundleVersion"
    std::string displayName() const;                // "CFBundleDisplayName", else "CFBundleName"
    Json urlTypes() const;                          // "CFBundleURLTypes" (an array; [] when absent)
    std::vector<std::string> urlSchemes() const;    // every "CFBundleURLSchemes" entry of the URL types

    // ---- resources ----
    // The file "<name>.<type>" (or "<name>" when type is empty) in `directory` of the bundle, or in
    // its localized folders ("<lang>.lproj", then "Base.lproj"); nullopt when there is none or when
    // the name would lead outside the bundle.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view directory = {}) const;

    // ---- localized texts ----
    // The text of `key` in the strings table `table` ("Localizable" when empty) of the preferred
    // language, then of "en", "Base" and the bundle's top folder. When no table has the key: `value`
    // when it is not empty, else the key itself.
    std::string localizedStringForKey(std::string_view key, std::string_view value = {},
                                      std::string_view table = {}) const;
    // Language folders tried first, most preferred first (default: from LANGUAGE / LC_ALL /
    // LC_MESSAGES / LANG, then "en").
    std::vector<std::string> preferredLocalizations() const;
    void setPreferredLocalizations(std::vector<std::string> languages);

    // ---- property lists ----
    static std::optional<Json> propertyListFromData(std::string_view bytes, Error* error = nullptr);
    static std::optional<Json> propertyListWithContentsOfFile(const std::string& path, Error* error = nullptr);
    // A strings table ("key" = "value"; lines with /* */ and // comments and backslash escapes, or a
    // property list holding one dictionary). nullopt with a reason for malformed text.
    static std::optional<Json> stringsTableFromData(std::string_view text, Error* error = nullptr);

private:
    const Json& stringsTable(const std::string& table, const std::string& folder) const;

    std::string path_;
    Json info_ = Json::object();
    std::optional<Error> infoError_;
    mutable std::mutex mutex_;
    std::vector<std::string> languages_;
    mutable std::map<std::string, Json> tables_;  // by "<folder>/<table>"
};

// Domain of the errors this file reports.
inline const std::string kBundleErrorDomain = "ZVBundleErrorDomain";

}  // namespace platform
