#pragma once
// The device's store of generic-backend answers: one file per URL (named by the MD5 of the URL's
// key text, see GenericUtilities::excludeParamsFromURL) in the folder "non_zelvo_json" of the
// cache's JSON data folder, plus the archived URL-mapping table, and the installation of the
// generic entity templates. Files hold the answer as JSON text and are written atomically.
//
// The class holds no state; every operation is a class operation.

#include <optional>
#include <string>

#include "platform/Values.h"

class GenericBackendHandler {
public:
    using Json = platform::Json;

    // The store folder (created with its parents when missing).
    static std::string folderPath();

    // Writes the object into the URL's store file. Logs the path and the outcome.
    static bool saveData(const Json& object, const std::string& url);
    // The stored object of the URL; nullopt when the file is missing, empty or unreadable.
    static std::optional<Json> getData(const std::string& url);
    // getData of the generic-backend base followed by `dataURL`.
    static std::optional<Json> fetchDataFromDataURL(const std::string& dataURL);

    // Archives the URL-mapping table under the MD5 name of "urlMapping" (nullopt is ignored).
    static bool storeURLMapping(const std::optional<Json>& table);
    // Reads that archive, when present and not empty, into the content model's mapping table; a
    // missing or unreadable archive is made again from the stored all-templates answer.
    static void setURLMappings();
    // Deletes one file of the store (a name that would leave the folder is refused).
    static void deleleFile(const std::string& fileName);

    // Installs the templates of the generic entities from the all-templates file (kind 13).
    static void populateGenericTemplates();

private:
    static bool writeObject(const Json& object, const std::string& fileName);
    static std::optional<Json> readObject(const std::string& fileName);
};
