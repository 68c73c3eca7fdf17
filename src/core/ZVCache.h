#pragma once
// The on-disk cache: everything downloaded (design, content, settings, images, cache-status
// stamps) under the caches folder, so the app starts and reads offline. It owns the folder
// layout of the whole system:
//
//   <caches>/ZVCache/<iPad|iPhone>                              cache path
//     cache_<netId>  (bgFetch_<netId> during a background fetch)  root path
//       resources_6.0.x/templates/<tablet|smartphone>/<type>     templates, name lists
//       resources_6.0.x/<netId>/...                              template resources
//       <netId>/                                                 server path
//         JSON Data, Ads, App Settings, TimeStamp, SplashImage, Kelmora, SponserPage, Download
//   <caches>/SpringBoard, <caches>/BackupData, <caches>/RestrictedResetBackup
//
// Sources by topic:
//   ZVCache.cpp             layout, names, plain store / read / delete
//   ZVCache+Images.cpp      images, cache-status stamps, backups and reset survivors
//   ZVCache+Templates.cpp   templates, name lists, bundle seed, resource tree
//
// Every write is a temporary file renamed over the target, so a crash never leaves half a file
// and hard-link backups keep the old content. Names that come from outside (template, image and
// resource names, category ids) are joined under their folder only when they stay inside it.
// The cache has no lock; the file system is its only shared state.

#include "platform/Values.h"
#include "platform/ui/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Directory types of keyed files.
enum ZVCacheDirectoryType : int {
    ZVCacheDirectoryJSONData = 0,
    ZVCacheDirectoryTemplates = 1,
    ZVCacheDirectoryAds = 2,
    ZVCacheDirectoryAdImages = 3,
    ZVCacheDirectorySpringBoard = 4,
    ZVCacheDirectoryAppSettings = 5,
    ZVCacheDirectoryBackupData = 6,
};

// Image types of local image files.
enum ZVCacheImageType : int {
    ZVCacheImageSplash = 0,
    ZVCacheImageURLCache = 1,
    ZVCacheImageAd = 3,
};

class ZVCache {
public:
    using OptText = std::optional<std::string>;

    // Folder names of the layout.
    static const std::string kResourceFolderName;   // "resources_6.0.x"
    static const std::string kJSONDataFolder;       // "JSON Data"
    static const std::string kAdsFolder;            // "Ads"
    static const std::string kAppSettingsFolder;    // "App Settings"
    static const std::string kSpringBoardFolder;    // "SpringBoard"
    static const std::string kBackupDataFolder;     // "BackupData"
    static const std::string kSplashImageFolder;    // "SplashImage"
    static const std::string kImageCacheFolder;     // "Kelmora"
    static const std::string kDownloadFolder;       // "Download"

    // ---- Instances --------------------------------------------------------------------------
    static ZVCache& sharedCache();
    // Tests: the next sharedCache() builds a fresh instance (after the home folder changed).
    static void resetSharedCacheForTesting();
    ZVCache();
    explicit ZVCache(const std::string& name);
    static std::string cachePathWithName(const std::string& name);
    static std::shared_ptr<ZVCache> cacheWithName(const std::string& name);
    static void setSharedCache(std::shared_ptr<ZVCache> cache);

    std::string name;
    std::string cachePath;

    // ---- Names and paths --------------------------------------------------------------------
    static std::string keyForURL(const std::string& text);
    OptText cachePathForKey(const std::string& key, int type) const;
    OptText cachePathForURL(const std::string& pathOrURL, int type) const;
    OptText bgFetchPathForKey(const std::string& key, int type) const;
    OptText cachePathForType(int type) const;
    OptText getCachePathForType(int type) const;
    std::string getBgfetchPathForType(int type) const;
    std::string getRootPath() const;
    std::string getServerPath() const;
    std::string getJSONDataStoredPath() const;
    std::string getJSONDataStoredPathBase() const;
    std::string getDownloadDataStoredPath() const;
    bool createFolderForKey(const std::string& key) const;
    static std::string getFolderNameForDevice();
    // The caches folder of the home (created when missing).
    static std::string cachesFolder();

    // ---- Store and read ---------------------------------------------------------------------
    // Writes report whether the file is in place; a failed write leaves the old file.
    bool storeDataOfTypeForPath(const std::string& data, int type, const OptText& pathOrURL);
    bool storeDataOfTypeForKey(const std::string& data, int type, const std::string& key);
    bool hasDataForPath(const OptText& pathOrURL, int type) const;
    OptText dataForPath(const OptText& pathOrURL, int type) const;
    bool storeStringOfTypeForPath(const std::string& text, int type, const OptText& pathOrURL);
    bool storeStringOfTypeForKey(const std::string& text, int type, const std::string& key);
    OptText stringForPath(const OptText& pathOrURL, int type) const;
    OptText getStringForFilePath(const OptText& fullPath, int type) const;

    // ---- Stored JSON ------------------------------------------------------------------------
    // What a stored JSON file holds at its top level when it is sound.
    enum class JsonShape {
        Object,
        Array,
        CacheStatus,  // an object with a "cache" array
    };
    // The JSON of a stored file; nothing when the file is missing. A file that is there but does
    // not read (cut short, a number out of range, nested too deep, another top-level shape) is
    // damaged: it is moved aside ("<file>.corrupt", one log line naming it) and counts as
    // missing, so the launch fetches it again and writes a fresh file instead of writing over it.
    // `textSize`, when given, gets the length of the file's text when it read.
    std::optional<platform::Json> storedJsonAtPath(const std::string& path, JsonShape shape,
                                                   size_t* textSize = nullptr) const;
    std::optional<platform::Json> storedJsonForPath(const OptText& pathOrURL, int type, JsonShape shape,
                                                    size_t* textSize = nullptr) const;

    // ---- Deletion (missing folders are fine) ------------------------------------------------
    void deleteAllTheDataFiles();
    void forceDeleteAllTheDataFiles();
    void forceDeleteAppSettingFile();
    void deleteAllTheAdFiles();
    void deleteAllTheFilesRespectToNetId();
    void deleteAllAppData();
    void removeSpringBoarDirectory();
    void removeCompleteBGFetchFolder();
    void removeTimeStampFolder();
    void deleteAllCategoryImages();
    void deleteAllArticleImages();

    // ---- Images (ZVCache+Images.cpp) --------------------------------------------------------
    // Loads answer nothing for a missing file or one that holds no image.
    OptText getLocalPathOfImage(const OptText& url, int imageType) const;
    bool hasSplashImageForPath(const OptText& url, int imageType) const;
    OptText getSplashImageKey(const OptText& url, int imageType) const;
    std::optional<platform::Image> splashImageForURL(const OptText& url) const;
    bool storeImageData(const OptText& data, const OptText& url);
    // Images are kept in PNG form; an image of another format is refused (nothing re-encodes).
    bool storeSplashImage(const std::optional<platform::Image>& image, const OptText& url);
    bool storeAdImageData(const OptText& data, const OptText& url);
    bool storeSplashScreenDefaultImage(const std::optional<platform::Image>& image);
    std::optional<platform::Image> getDefaultSplashImage() const;
    std::string getPathOfDefaultSplashImage() const;
    std::string getSplashImageFolder() const;
    bool deleteSplashImagesFolder();
    bool storeSponserImageForData(const OptText& data);
    std::optional<platform::Image> getSponserPageImage() const;
    bool isSponserImagePresent() const;
    bool removeFileFromThePath(const OptText& url, const std::string& fieldName);

    // ---- Cache-status stamps (ZVCache+Images.cpp) -------------------------------------------
    // The stamps are written only through core/ZVCommitPoint; these read them as this run sees them
    // (its own stage first).
    OptText getCachedObjectForPath(const std::string& fileName) const;
    // Writes a stamp file ("old_timeStamp", "new_timeStamp") through the commit point: live at
    // once, or with the step under way when one is open. Any other name is refused; a failure is
    // logged ("The writing is failed").
    bool writeCacheToDiskForObj(const std::string& data, const std::string& fileName);
    // Stages the new status and, as the previous one, the last committed status (the seed's on
    // a first launch): a status staged and never committed announced data that did not become
    // whole, so it is never what the next one rotates (with none committed, none is staged).
    bool saveCacheStatusOfObject(const std::string& data);
    bool bgFetchSaveCacheStatusOfObject(const std::string& data);
    std::optional<platform::Json> getPreviousStatusInfo() const;
    // The same list, shared and read again only when its file changed (null when there is none).
    std::shared_ptr<const platform::Json> previousStatusList() const;
    std::optional<platform::Json> getLatestStatusInfo() const;
    void nuetralizeRefresh();
    OptText getBundleObjectForPath(const std::string& fileName) const;
    std::string getTimeStampFolder() const;

    // ---- Backups and reset survivors (ZVCache+Images.cpp) -----------------------------------
    // Each answers whether the folders end in the wanted state; failures are also logged.
    // A step that empties or replaces the design and the content sets the four folders aside
    // first, whole (hard links), and holds the copy through the commit point (ZVCommitPoint::hold):
    // the copy is the committed state until the step's commit. False, with nothing kept, when the
    // copy is not whole; a copy already held stays (the state before the first attempt).
    bool backUpNecessaryData();
    // Puts the held copy back in one journalled step (ZVCommitPoint::restoreHeld). True when
    // nothing was held or all of it is back.
    bool restoreNecessaryData();
    // Drops the copies once their step has committed; a copy still held stays (false).
    bool deleteAllBackUpFile();
    bool backupFilesBeforeReset();
    bool moveBackedUpFilesToCache();

    // ---- Templates and resources (ZVCache+Templates.cpp) ------------------------------------
    OptText getTemplatePathOfType(int type) const;
    bool storeTemplateOfType(int type, const OptText& templateName, const std::string& data);
    bool storeTemplateContent(const std::string& text, const OptText& templateName, int type);
    OptText getTemplateDataOfName(const OptText& templateName, int type) const;
    bool isTemplateFileExistForName(const OptText& templateName, int type) const;
    bool hasDataForPathOfTemplateType(const OptText& path, int type) const;
    OptText templateDataForPath(const OptText& path, int type) const;

    bool storeArray(const platform::Json& array, const std::string& fileName);
    std::optional<platform::Json> getArrayFromFileName(const std::string& fileName) const;
    std::optional<platform::Json> getTemplateNamesOftype(int type) const;

    // The bundle's seed design: <bundle>/seed/ZVCache/<device>/cache_<netId>/...
    static std::string seedRoot();
    std::optional<platform::Json> getArrayFromFileNameInBundle(const std::string& fileName) const;
    OptText getTemplateDataOfNameFromBundle(const OptText& templateName, int type) const;
    bool isTemplateAvailableInBundleForName(const OptText& templateName, int type) const;
    std::string getBaseURLOfBundle() const;

    std::string getBaseURL() const;
    OptText getFullPathOfFileForRelativePath(const std::string& url) const;
    OptText getFullPathOfFileForRelativePathInAlphaServer(const std::string& url) const;
    bool isFilePresentForAlphaServerForURL(const std::string& url) const;
    bool isFilePresentAtPath(const std::string& path) const;
    std::string getTemplateAttributePathOfType(int attributeType) const;
    static int getTemplateAttributeForPath(const std::string& path);
    static std::string getSubstringFromString(const std::string& text, const std::string& part);
    bool storeDataOfTemplateAttributeTypeForKey(const std::string& data, int attributeType, const std::string& path);

    bool deleteAllTheTemplateFiles();
    bool forceDeleteAllTheTemplateFiles();

    // A new design's resources are fetched beside the live ones and replace them only once all
    // have arrived, so a failed download never leaves the cached pages without their style
    // sheets, scripts or pictures. Begin opens an empty staging folder (a newer design drops what
    // an older one staged) and marks the template resources as not downloaded; while it is open
    // the resource caching writes there and counts only what is there; finish moves every staged
    // file over its live one, then removes the live resources the new design no longer uses (the
    // system folder and the templates stay), and closes the staging folder. A finish that cannot
    // move everything keeps the staging folder for the next run.
    // Finish asks `stageIsWhole` first, once nothing more is written to the stage: a stage that
    // lacks a resource of the design is not made live (it stays for another caching run; a start
    // drops it and the design is asked for again). The files move in one journalled step of
    // ZVCommitPoint, which a killed run completes at its next start.
    bool beginTemplateResourceUpdate();
    bool isTemplateResourceUpdatePending() const;
    bool finishTemplateResourceUpdate(const std::function<bool()>& stageIsWhole);
    // The staging folder of a new design's resources ("resources_6.0.x.new" in the root path).
    std::string templateResourceStagingFolder() const;
    // The new design's common bundle is whole in the staging folder (or the design names none).
    // Begin marks the bundle as awaited, on disk beside the staging folder; while it is awaited
    // (it failed, was cut or refused, or the run ended before it came), finish removes no live
    // resource: the common files the home had stay until a whole new bundle replaces them.
    void templateResourceBundleArrived();
    // Where a resource whose live place is `livePath` is written while an update is pending;
    // nothing when no update is pending or the path is not in the resource folder.
    OptText stagedResourcePath(const std::string& livePath) const;

private:
    std::pair<std::string, std::string> backupPair(const std::string& folder) const;
    bool backUp(const std::string& folder, const char* what) const;
    bool backUpTemplatesAndResource();
    bool backUpJsonData();
    bool backUpAppSetting();
    bool backUpAds();
    bool removeBackUps();
    std::string liveRoot() const;
    std::string liveServerPath() const;
    OptText attributeRulePath(const std::string& path) const;
    bool clearResourceFolder(bool keepTemplates);
    std::string templateResourceBundleMark() const;
    void afterTemplatesDeleted();
};
