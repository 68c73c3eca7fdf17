#include "networking/ZLUserDrivenDesignUpdater.h"
#include "networking/ZVDownloadGate.h"

#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "networking/ZLAppVersionUpdater.h"
#include "networking/ZVAllTemplateDownloader.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVFailureWords.h"
#include "networking/ZVLaunchAttempt.h"
#include "networking/ZVShellSeam.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"
#include "platform/ZipArchive.h"
#include "platform/ui/OutsideOpener.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

using platform::Json;

constexpr double kBundleTimeout = 30;
constexpr const char* kDesignPendingKey = "forceDesignPending";
const std::string kDesignFolder = "resources_5.0.x";

[[maybe_unused]] const bool kUserDrivenDesignUpdaterResetRegistered = platform::SharedInstances::registerReset(
    "ZLUserDrivenDesignUpdater", platform::ResetStage::Shell, [] { ZLUserDrivenDesignUpdater::shared().resetForTesting(); });

// The first cache-status entry of tab "0" when it carries both the prompt and the resources.
std::optional<Json> designEntry() {
    const Json status = ZVDataSourceManager::sharedInstance().cacheStatus();
    if (!status.is_array()) return std::nullopt;
    for (const Json& entry : status) {
        if (!entry.is_object() || platform::textForKey(entry, "tab") != "0") continue;
        const Json* info = platform::objectForKey(entry, "upgradeInfo");
        const Json* resources = platform::objectForKey(entry, "resources");
        if (!info || !info->is_object() || !resources || !resources->is_object()) return std::nullopt;
        return entry;
    }
    return std::nullopt;
}

bool isWebAddress(const std::string& url) {
    const platform::Url parsed(url);
    const std::string scheme = platform::lowercaseScheme(parsed);
    return parsed.isValid() && (scheme == "http" || scheme == "https") && !parsed.host().value_or("").empty();
}

// The bundle's file name: the URL's last component when it is a plain name.
std::string bundleFileName(const std::string& url) {
    const std::string name = platform::Url(url).lastPathComponent();
    return ZVAllTemplateDownloader::isPlainTemplateName(name) ? name : std::string("design.zip");
}

// A design bundle's resources: every file below `folder` (laid out as the resource folder is,
// "<network id>/css/…"), but those below `excluded`, moves over the file of the same path in the
// resource folder the pages load them from. While the resources of the served templates are
// still being staged, each file is staged too: the update's swap then keeps the design's files in
// place of the older ones it fetched, and does not drop them as unused. The number of files
// moved; nothing when one could not be moved.
std::optional<size_t> installDesignResources(const std::string& folder, const std::string& excluded) {
    namespace fs = std::filesystem;
    auto& cache = ZVCache::sharedCache();
    const std::string live = cache.getRootPath() + "/" + ZVCache::kResourceFolderName;
    std::error_code ec;
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), folder).string());
    bool ok = !ec;
    size_t moved = 0;
    for (const auto& relative : files) {
        if (!excluded.empty() && relative.rfind(excluded, 0) == 0) continue;
        // The path comes from the bundle: it stays inside the resource folder.
        const auto target = platform::safeJoin(live, relative);
        std::string step;
        bool placed = target && platform::createDirectories(fs::path(*target).parent_path().string(), &step) &&
                      platform::movePath((fs::path(folder) / relative).string(), *target, &step);
        if (const auto staged = placed ? cache.stagedResourcePath(*target) : std::nullopt) {
            const auto bytes = platform::readFile(*target, &step);
            placed = bytes && platform::createDirectories(fs::path(*staged).parent_path().string(), &step) &&
                     platform::writeCacheFileAtomically(*staged, *bytes, &step, 0600);
        }
        if (!placed) {
            ZVLog("[UDDR_STATE] the design's resource %s was not put into place%s%s", relative.c_str(), step.empty() ? "" : ": ",
                  step.c_str());
            ok = false;
            continue;
        }
        ++moved;
    }
    if (!ok) return std::nullopt;
    return moved;
}

}  // namespace

ZLUserDrivenDesignUpdater& ZLUserDrivenDesignUpdater::shared() {
    static ZLUserDrivenDesignUpdater instance;
    return instance;
}

void ZLUserDrivenDesignUpdater::resetForTesting() {
    mDialogDisplayed.store(false);
    mUpdateInProgress.store(false);
}

std::optional<Json> ZLUserDrivenDesignUpdater::getUpgradeInfoFromCacheStatus() {
    auto entry = designEntry();
    if (!entry) return std::nullopt;
    return (*entry)["upgradeInfo"];
}

std::optional<Json> ZLUserDrivenDesignUpdater::getDownloadableResourcesInfo() {
    auto entry = designEntry();
    if (!entry) return std::nullopt;
    return (*entry)["resources"];
}

void ZLUserDrivenDesignUpdater::showDesignUpdateDialog() {
    const auto info = getUpgradeInfoFromCacheStatus();
    if (!info || mDialogDisplayed.exchange(true)) return;
    const Json* optional = platform::objectForKey(*info, "optional");
    std::vector<std::string> others;
    if (optional && platform::boolValue(*optional)) others.push_back(platform::textForKey(*info, "noActionTitle"));
    auto alert = platform::AlertView::create(platform::textForKey(*info, "title"), platform::textForKey(*info, "msg"), this,
                                             platform::textForKey(*info, "yesActionTitle"), std::move(others));
    platform::runOnMainAndWait([alert] { alert->show(); });
}

bool ZLUserDrivenDesignUpdater::isDesignAwaitingAnswer() const {
    return platform::UserDefaults::standardUserDefaults().boolForKey(kDesignPendingKey) && !mUpdateInProgress.load();
}

bool ZLUserDrivenDesignUpdater::offerDesignUpdate() {
    if (!isDesignAwaitingAnswer() || ZLAppVersionUpdater::shared().updateAlertDisplayed()) return false;
    showDesignUpdateDialog();
    return mDialogDisplayed.load();
}

void ZLUserDrivenDesignUpdater::clickedButtonAtIndex(platform::AlertView&, long buttonIndex) {
    mDialogDisplayed.store(false);
    if (buttonIndex != 0 || !ZVShellSeam::isInternetAvailable()) return;
    mUpdateInProgress.store(true);
    ZVDataSourceManager::sharedInstance().resetDesignUpdateTimeStamp();
    // The content starts again with the new design; the cached design and content stay the
    // committed state until the new ones are whole, so an install ended part way (a signal, a
    // failed or cut bundle or content) leaves the reader as it was, online or not, with the design
    // still on offer. The user's documents and pictures are not touched.
    ZVAppDelegateCalls::callRestartKeepingTheCacheAside();
}

bool ZLUserDrivenDesignUpdater::downloadAllResources() {
    const auto resources = getDownloadableResourcesInfo();
    if (!resources) return false;
    bool installed = false;
    // The launch attempt the install belongs to: once another has followed it (the relaunch from
    // the cached content puts the last whole state back), nothing of it is made live or claimed.
    const ZVLaunchAttempt::Number attempt = ZVLaunchAttempt::ofThisWork();
    const Json* blocking = platform::objectForKey(*resources, "blocking");
    if (blocking && blocking->is_array()) {
        for (const Json& bundle : *blocking) {
            const std::string url = bundle.is_object() ? platform::textForKey(bundle, "url") : std::string();
            if (url.empty()) continue;
            const auto data = downloadFile(url);
            if (!data || data->empty()) continue;
            if (ZVLaunchAttempt::isAbandoned(attempt, "the design bundle")) {
                mUpdateInProgress.store(false);
                break;
            }
            if (extractZip(*data, bundleFileName(url))) {
                installed = true;
                mUpdateInProgress.store(false);
                // The stored status claims the installed design with the step that stores it, once
                // its content is whole too; until then the design stays on offer.
                ZVDataSourceManager::sharedInstance().claimInstalledDesign();
            }
        }
    }
    ZVLog("[UDDU_STATE] App Caching completed.(All resources are prefetched)");
    if (!installed) ZVLog("[UDDU_STATE] no design bundle was installed; the stored templates stay");
    return installed;
}

std::optional<std::string> ZLUserDrivenDesignUpdater::downloadFile(const std::string& url) {
    ZVLog("[UDDR_STATE] caching request made for %s", url.c_str());
    if (!isWebAddress(url)) {
        ZVLog("[UDDR_STATE] File download failed for \n %s \nReason of failure :: not a web address", url.c_str());
        return std::nullopt;
    }
    platform::UrlRequest request(platform::Url(url), platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                 kBundleTimeout);
    request.setKind(platform::RequestKind::Resource);
    // An error page, a report or an archive cut short is no design bundle.
    ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::Bundle, request, {}, url);
    if (!answer.accepted()) {
        ZVLog("[UDDR_STATE] File download failed for \n %s \nReason of failure :: %s", url.c_str(),
              answer.reason().c_str());
        return std::nullopt;
    }
    ZVLog("[UDDR_STATE] File downloaded successfully for %s", url.c_str());
    return answer.takeBody();
}

bool ZLUserDrivenDesignUpdater::extractZip(const std::string& data, const std::string& fileName) {
    const std::string root = ZVCache::sharedCache().getRootPath();
    const std::string target = root + "/" + kDesignFolder;
    // What an interrupted run left there is no part of this bundle: it would be moved into the
    // resource folder with it.
    platform::removePath(target);
    std::string error;
    if (!platform::createDirectories(target, &error)) ZVLog("[UDDR_STATE]Dir Creation issue=%s", error.c_str());
    const auto zipPath = platform::safeJoin(root, fileName);
    if (!zipPath || !platform::writeFileAtomically(*zipPath, data)) {
        platform::removePath(target);
        return false;
    }
    platform::Error unzipError;
    const bool unpacked = platform::ZipArchive::unzipFileAtPath(*zipPath, target, &unzipError);
    platform::removePath(*zipPath);
    if (!unpacked) {
        // Refused (past its bounds, an unsafe or damaged entry) or not written: nothing of it stays.
        platform::removePath(target);
        if (unzipError.code == platform::ZipArchiveErrorCannotWrite)
            ZVLog("[UDDR_STATE] the design bundle %s was not unpacked: %s", fileName.c_str(),
                  unzipError.localizedDescription().c_str());
        else
            ZVLog("[UDDR_STATE] the design bundle %s: %s", fileName.c_str(),
                  ZVFailureWords::wordsForRefusedBundle(unzipError.localizedDescription()).detail().c_str());
        return false;
    }
    const std::string netId = ZVUtilities::getNetId().value_or("");
    const std::string json = target + "/" + netId + "/json";
    const std::string templates = json + (ZVUtilities::isIpadApp() ? "/Tablet" : "/Smartphone") + "/getAllActiveTemplate";
    // The design's resources (style sheets, scripts, fonts, pictures) go where its pages load them
    // from before its templates are announced, so that its first page is already styled. A bundle
    // without the templates installs nothing.
    if (platform::isRegularFile(templates)) {
        const auto moved = installDesignResources(target, netId + "/json/");
        if (moved)
            ZVLog("[UDDR_STATE] %zu resource files of the design are in place", *moved);
        else
            ZVLog("[UDDR_STATE] some resources of the design could not be put into place; its pages may miss them");
    }
    const bool populated = populateTemplates(templates);
    platform::removePath(json);
    // What is left of the unpacked bundle is empty folders, or the resources of a bundle that
    // did not install.
    platform::removePath(target);
    return populated;
}

bool ZLUserDrivenDesignUpdater::populateTemplates(const std::string& path) {
    const auto bytes = platform::readFile(path);
    if (!bytes) {
        ZVLog("[UDDR_STATE] Unable to Populate template some .zip folder structure is wrong.");
        return false;
    }
    const auto answer = platform::parseJson(*bytes);
    if (!answer || !answer->is_object() || answer->empty()) return false;
    ZVAppDelegateCalls::callRecievedAllTemplateInfo(ZVAllTemplateDownloader::withPlainTemplateNames(*answer), true);
    // The list announces the templates just stored: it goes in after them, with the install's step.
    if (!ZVCommitPoint::stage(ZVCommitPoint::Stamp::TemplatesList, *bytes)) return false;
    ZVLog("[UDDR_STATE] All_Template files are populated.");
    return true;
}
