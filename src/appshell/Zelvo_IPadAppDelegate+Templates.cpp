// Template acquisition at launch: every page kind's templates from the cache, from the seed design
// of the bundle on the very first launch, or from the content server (one request for all active
// templates, or one chain per page kind: the names list, then one request per name), into the
// template store of the content model and the cache; and the readiness judge that lets the home
// screen request its content and announces "DataSource_Available".
//
// Threads: names-list answers arrive on the download's thread and hand the judge to the main
// thread; template and all-templates answers arrive on the main thread. Every change of the
// template store holds templateLock().

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Sections.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVFailureWords.h"
#include "networking/GenericBackendHandler.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "networking/ZVAllTemplateDownloader.h"
#include "networking/ZVAppDelegateCalls.h"
#include "networking/ZVDataDownloader.h"
#include "networking/ZLPreloadResources.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVLaunchAttempt.h"
#include "networking/ZVTemplateDownloader.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstances.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVTemplatePageFormat.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

using platform::Json;

namespace {

// Page kinds (ZVTemplateType).
constexpr int kCategories = 1;
constexpr int kArticles = 2;
constexpr int kArticle = 3;
constexpr int kSearch = 4;
constexpr int kFavorites = 5;
constexpr int kSections = 6;
constexpr int kToolbarKind = 9;
constexpr int kBottomToolbarKind = 10;
constexpr int kOther = 11;
constexpr int kTemplatesDynamicToolbars = 12;

const std::string kTemplatesAppCacheKey = "appCache";
const std::string kToolbarNamesFile = "ToolbarName";

platform::UserDefaults& templatesDefaults() { return platform::UserDefaults::standardUserDefaults(); }
ZVCache& cache() { return ZVCache::sharedCache(); }
ZVDataSourceManager& model() { return ZVDataSourceManager::sharedInstance(); }
ZVAppSettingsManager& settings() { return ZVAppSettingsManager::sharedInstance(); }

ZVEndpoints endpoints() { return ZVEndpoints::current(); }

std::optional<std::string> kindKey(int type) { return ZVUtilities::getTemplateStringForType(type); }

// Template bytes are used only when they are UTF-8 text.
std::optional<std::string> utf8Text(const std::optional<std::string>& bytes) {
    if (!bytes || bytes->empty() || !platform::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

// Names from the server become file names: only plain names pass. Anything else is logged.
bool acceptName(const std::string& name, const char* where) {
    if (ZVAllTemplateDownloader::isPlainTemplateName(name)) return true;
    ZVLog("[TEMPLATE_STATE] refused template name \"%s\" from %s", platform::toJsonText(Json(name)).c_str(), where);
    return false;
}

// The plain names of a names list, in order (null entries dropped, other entries refused).
std::vector<std::string> plainNames(const std::optional<Json>& list, const char* where) {
    std::vector<std::string> names;
    if (!list || !list->is_array()) return names;
    for (const auto& entry : *list) {
        if (entry.is_null()) continue;
        if (!entry.is_string()) {
            // Only its kind: a damaged list may hold anything, of any size.
            ZVLog("[TEMPLATE_STATE] refused a template name that is a JSON %s from %s", entry.type_name(), where);
            continue;
        }
        if (acceptName(entry.get<std::string>(), where)) names.push_back(entry.get<std::string>());
    }
    return names;
}

// The plain names of the templates stored for a page kind, in name order: what stands in for a
// names list that names none (damaged, or not a list of names).
std::vector<std::string> storedTemplateNames(const std::optional<std::string>& folder) {
    std::vector<std::string> names;
    std::error_code error;
    if (!folder) return names;
    for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(kind) && ZVAllTemplateDownloader::isPlainTemplateName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Json toJsonArray(const std::vector<std::string>& names) {
    Json array = Json::array();
    for (const auto& name : names) array.push_back(name);
    return array;
}

// The launch flags of this launch; a launch that has none yet gets a zeroed record.
std::shared_ptr<RequestType> launchFlags(Zelvo_IPadAppDelegate& app) {
    auto flags = app.requestType();
    if (!flags) {
        flags = std::make_shared<RequestType>();
        app.setRequestType(flags);
    }
    return flags;
}

// Kinds chosen by name: names file, per-name URL of a names answer, attribute setter.
struct ListedKind {
    int type;
    const std::string* namesFile;
    std::string (ZVEndpoints::*page)(const std::string& name) const;
};

const ListedKind* listedKind(int type) {
    static const ListedKind kinds[] = {
        {kCategories, &JSCategoryNameURL, &ZVEndpoints::categoryTemplateNamed},
        {kArticles, &JSArticlesNameURL, &ZVEndpoints::articlesTemplateNamed},
        {kArticle, &JSArticleNameURL, &ZVEndpoints::articleTemplateOfNamesAnswer},
        {kTemplatesDynamicToolbars, &kToolbarNamesFile, &ZVEndpoints::toolbarTemplateNamed},
    };
    for (const auto& kind : kinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

void setPageControlSettings(int type, const Json& pageControl, const std::string& name) {
    switch (type) {
    case kCategories: model().setCategoryTemplateAttribute(pageControl, name); break;
    case kArticles: model().setArticleTemplateAttribute(pageControl, name); break;
    case kArticle: model().setArticlePageTemplateAttribute(pageControl, name); break;
    default: break;
    }
}

// The names-list mode's design update: the per-kind chains fetch the announced design in many
// requests, so its stamp is held back when they start and stored only when every one of them has
// brought what it asked for. One failed or unusable answer leaves the design announced, and the
// next launch asks for it again. The launch step holds one count of its own while it sends, so
// answers arriving meanwhile cannot end the run early.
class DesignUpdateRun {
public:
    void begin() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (active_) return;
            active_ = true;
            failed_ = false;
            pending_ = 1;
        }
        model().holdBackDesignTimeStamp();
    }
    void expect(size_t requests) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (active_) pending_ += static_cast<long>(requests);
    }
    void answered(bool stored, const std::string& what) {
        bool commit = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!active_) return;
            if (!stored) {
                failed_ = true;
                ZVLog("[TEMPLATE_STATE] %s of the new design did not arrive", what.c_str());
            }
            if (--pending_ > 0) return;
            active_ = false;
            commit = !failed_;
        }
        if (commit) model().commitDesignTimeStamp();
        else ZVLog("[TEMPLATE_STATE] the new design could not be stored in full; the next launch asks for it again");
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = failed_ = false;
        pending_ = 0;
    }

private:
    std::mutex mutex_;
    bool active_ = false;
    bool failed_ = false;
    long pending_ = 0;
};

DesignUpdateRun& designUpdateRun() {
    static DesignUpdateRun run;
    return run;
}

[[maybe_unused]] const bool kDesignRunResetRegistered = platform::SharedInstances::registerReset(
    "names-list design update run", platform::ResetStage::Shell, [] { designUpdateRun().reset(); });

// An all-templates entry with a name and a text body.
bool hasBody(const std::string& name, const Json& body) {
    return !name.empty() && body.is_string() && !body.get_ref<const std::string&>().empty();
}

// The text the cache keeps for an all-templates entry: the "default" of an unknown kind as it
// came, the others inside the answer's header and footer.
std::string storedTemplateText(int type, const std::string& name, const std::string& text, const std::string& header,
                               const std::string& footer) {
    return (type == kOther && name == "default") ? text : header + text + footer;
}

// Whether every usable template of an all-templates answer is on disk as the answer gives it.
bool isDesignStored(const Json& answer) {
    const Json* templates = platform::objectForKey(answer, "templates");
    if (!templates || !templates->is_object()) return true;
    const std::string header = platform::textForKey(answer, "header");
    const std::string footer = platform::textForKey(answer, "footer");
    for (const auto& [key, value] : templates->items()) {
        if (!value.is_object()) continue;
        const int type = ZVUtilities::getTemplateTypeForKeyString(key);
        for (const auto& [name, body] : value.items()) {
            if (!hasBody(name, body) || !ZVAllTemplateDownloader::isPlainTemplateName(name)) continue;
            const std::string expected = storedTemplateText(type, name, body.get_ref<const std::string&>(), header, footer);
            if (cache().getTemplateDataOfName(name, type) != expected) return false;
        }
    }
    return true;
}

// The entries of an all-templates answer that name a page without bringing it: a page that is no
// text (a number, null, a list) or is empty, a name the reader does not take, a kind that is no
// list of named pages. Told as "<kind>/<name> (<why>)".
std::vector<std::string> unusableEntries(const Json& answer) {
    std::vector<std::string> unusable;
    const Json* templates = platform::objectForKey(answer, "templates");
    if (!templates || !templates->is_object()) return unusable;
    for (const auto& [key, value] : templates->items()) {
        if (!value.is_object()) {
            unusable.push_back(key + " (a JSON " + value.type_name() + ", not named pages)");
            continue;
        }
        for (const auto& [name, body] : value.items()) {
            if (!ZVAllTemplateDownloader::isPlainTemplateName(name)) unusable.push_back(key + "/" + platform::toJsonText(Json(name)) + " (a name the reader does not take)");
            else if (!body.is_string()) unusable.push_back(key + "/" + name + " (a JSON " + body.type_name() + ", not a page)");
            else if (!hasBody(name, body)) unusable.push_back(key + "/" + name + " (an empty page)");
        }
    }
    return unusable;
}

bool isNonEmpty(const std::optional<Json>& value) { return value && !value->is_null() && !value->empty(); }

// The launch's ads step: the sponsor picture is fetched; the ads JSON is fetched when the cache
// status marks ads updated or none is cached; otherwise the ad logo is handled at once (by the
// splash when one is shown).
void startAdsStep(Zelvo_IPadAppDelegate& app) {
    app.requestSponserPageImageURL();
    const bool adsUpdated = model().isAdUpdated();
    const bool adsCached = cache().stringForPath(kAdJsonDataPath, ZVCacheDirectoryAds).has_value();
    if (adsUpdated || !adsCached) {
        if (adsUpdated) cache().deleteAllTheAdFiles();
        app.requestAdsJsonData();
        app.setDownloadInProgress(true);
        return;
    }
    if (auto splash = app.splashViewController())
        splash->downloadAdLogo();
    else
        app.adLogoDisplayFinished();
}

}  // namespace

// ---- Launch template step ------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::requstCategoryData() {
    startAdsStep(*this);

    const bool allTemplateFileExists =
        cache().isTemplateFileExistForName(ZVAllTemplateDownloader::kAllTemplateFileName, ZVAllTemplateDownloader::kAllTemplatesType);
    auto& updater = ZLUserDrivenDesignUpdater::shared();
    if (updater.isUpdateInProgress() || (!allTemplateFileExists && model().isForceDesignEnabled())) {
        ZVLog("TAB 0 Update Template File exists=%s", allTemplateFileExists ? "YES" : "NO");
        // The bundles download on a worker. An installed design hands its templates to
        // recievedAllTemplateInfo, which goes on with the launch; when none installs, the
        // templates are fetched as usual and the update stays announced.
        // The install belongs to this launch attempt: one that another has followed meanwhile (the
        // relaunch from the cached content after a failure) installs nothing.
        platform::DispatchQueue::global().async([this, attempt = ZVLaunchAttempt::ofThisWork()] {
            const ZVLaunchAttempt::Scope scope(attempt);
            const bool installed = ZLUserDrivenDesignUpdater::shared().downloadAllResources();
            if (installed) return;
            platform::runOnMain([this, attempt] {
                if (ZVLaunchAttempt::isAbandoned(attempt, "the templates after a design not installed")) return;
                ZVLog("[TEMPLATE_STATE] the new design could not be installed; the templates are fetched");
                requestTemplatesAfterDesignStep();
            });
        });
        return;
    }
    requestTemplatesAfterDesignStep();
}

void Zelvo_IPadAppDelegate::requestTemplatesAfterDesignStep() {
    if (settings().isGetAllActiveTemplatesEnabled() && needToGetAllTemplate() && !ZLUserDrivenDesignUpdater::shared().isDesignAwaitingAnswer()) {
        ZVLog("Get ALL Templates server call");
        setDownloadInProgress(true);
        getAllTemplates();
        return;
    }

    // A design update fetched kind by kind: its stamp waits for the whole design.
    const bool designUpdate = model().isTemplatesDataUpdated() && !ZVUtilities::isFirstLaunchOfApp();
    if (designUpdate) designUpdateRun().begin();
    requestDynamicToolbar();
    struct Chain {
        int type;
        void (Zelvo_IPadAppDelegate::*perName)(const std::string&);
        void (Zelvo_IPadAppDelegate::*names)();
    };
    const Chain chains[] = {
        {kCategories, &Zelvo_IPadAppDelegate::requestCategoryTemplatesName, &Zelvo_IPadAppDelegate::requestCategoryTemplatesName},
        {kArticles, &Zelvo_IPadAppDelegate::requestArticlesTemplateWithName, &Zelvo_IPadAppDelegate::requestDiffrentArticleTemplate},
        {kArticle, &Zelvo_IPadAppDelegate::requestArticleTemplateWithName, &Zelvo_IPadAppDelegate::requestArticleTemplatesName},
    };
    for (const auto& chain : chains) {
        const std::string& namesFile = *listedKind(chain.type)->namesFile;
        const bool firstLaunch = ZVUtilities::isFirstLaunchOfApp();
        // A new design on the server replaces the cached one: its names and templates are asked for.
        if ((!isTemplateAvailableInCacheForType(chain.type) || model().isTemplatesDataUpdated()) && !firstLaunch) {
            (this->*chain.names)();
            setDownloadInProgress(true);
            continue;
        }
        if (firstLaunch) {
            for (const auto& name : plainNames(cache().getArrayFromFileNameInBundle(namesFile), "the seed names list")) {
                auto text = utf8Text(cache().getTemplateDataOfNameFromBundle(name, chain.type));
                std::string html = text ? getBaseURLReplacedString(*text) : std::string();
                if (html.empty()) {
                    ZVLog("==ERROR== The File Name %s is not present in the Bundle", name.c_str());
                    continue;
                }
                std::lock_guard<std::recursive_mutex> lock(templateLock());
                setPageControlSettings(chain.type, zvpage::getPageControllerInfoFromContent(html), name);
                model().setTemplateToDataSource(html, chain.type, name);
                if (auto pageSettings = zvpage::registerSettings(html)) model().setToolbarTemplateAttribute(*pageSettings, name);
            }
        } else {
            auto names = plainNames(cache().getArrayFromFileName(namesFile), "the cached names list");
            if (names.empty()) {
                // A names list naming no template would leave the kind without one for good: the
                // stored templates stand in for it, and with none the names are asked for again.
                names = storedTemplateNames(cache().getTemplatePathOfType(chain.type));
                ZVLog("[TEMPLATE_STATE] the cached names list of page kind %d names no template; %zu stored ones stand in",
                      chain.type, names.size());
                if (names.empty()) {
                    (this->*chain.names)();
                    setDownloadInProgress(true);
                    continue;
                }
            }
            for (const auto& name : names) {
                auto html = utf8Text(cache().getTemplateDataOfName(name, chain.type));
                if (!html) {
                    (this->*chain.perName)(name);
                    setDownloadInProgress(true);
                    continue;
                }
                std::lock_guard<std::recursive_mutex> lock(templateLock());
                setPageControlSettings(chain.type, zvpage::getPageControllerInfoFromContent(*html), name);
                model().setTemplateToDataSource(*html, chain.type, name);
                if (auto pageSettings = zvpage::registerSettings(*html)) model().setToolbarTemplateAttribute(*pageSettings, name);
            }
        }
        updateDownloadingStatus();
    }
    if (designUpdate) designUpdateRun().answered(true, "the launch step");
}

// ---- Single-template kinds -----------------------------------------------------------------------

namespace {

// Search, favourites and sections: the cached template when there is one; a request only when the
// per-kind chains are in use and the launch must fetch the templates.
void loadSingleKind(Zelvo_IPadAppDelegate& app, int type, void (Zelvo_IPadAppDelegate::*request)()) {
    const bool mayRequest = !settings().isGetAllActiveTemplatesEnabled() && app.needToGetAllTemplate();
    std::optional<std::string> html;
    const bool replaced = mayRequest && !ZVUtilities::isFirstLaunchOfApp() && model().isTemplatesDataUpdated();
    if (app.isTemplateAvailableInCacheForType(type) && !replaced) {
        html = app.getTemplateForType(type);
    } else if (mayRequest && type == kSections && ZVUtilities::isFirstLaunchOfApp() &&
               app.isSectionTemplateAvailableFromBundle()) {
        if (auto seed = app.getTemplateForType(kSections)) html = app.getBaseURLReplacedString(*seed);
    } else if (mayRequest) {
        (app.*request)();
        return;
    }
    if (!html || html->empty()) return;
    app.setTemplateToDataSource(*html, type);
    if (type == kFavorites) model().setFavoritesTemplateAttribute(zvpage::getPageControllerInfoFromContent(*html));
}

}  // namespace

void Zelvo_IPadAppDelegate::requstSearchTemplate() { loadSingleKind(*this, kSearch, &Zelvo_IPadAppDelegate::getSearchTemplate); }
void Zelvo_IPadAppDelegate::requstSectionsTemplate() { loadSingleKind(*this, kSections, &Zelvo_IPadAppDelegate::getSectionsTemplate); }
void Zelvo_IPadAppDelegate::requestFavoritesPage() { loadSingleKind(*this, kFavorites, &Zelvo_IPadAppDelegate::getFavTemplate); }

// ---- All-templates mode --------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::needToFetchAllTemplate() {
    const bool stored =
        cache().isTemplateFileExistForName(ZVAllTemplateDownloader::kAllTemplateFileName, ZVAllTemplateDownloader::kAllTemplatesType);
    return !(stored && !model().isTemplatesDataUpdated());
}

void Zelvo_IPadAppDelegate::getAllTemplates() {
    ZVUtilities::deletePhotoCaptionHTML();
    // Until the answer's design is stored, the stored status does not claim it.
    model().holdBackDesignTimeStamp();
    const bool preview = ZVUtilities::isPreviewLaunch() || ZVUtilities::isPreviewMacroEnabled();
    ZVDataSource::sharedInstance().getAllTemplateForURL(endpoints().allActiveTemplates(preview), sharedPointer());
}

// ---- Requests ------------------------------------------------------------------------------------

namespace {

void requestNames(int type, const std::string& kind) {
    designUpdateRun().expect(1);
    ZVDataSource::sharedInstance().getDataForURL(endpoints().templateNames(kind), Zelvo_IPadAppDelegate::sharedPointer(), type);
}

void requestNamed(int type, const std::string& url, const std::string& name) {
    designUpdateRun().expect(1);
    ZVDataSource::sharedInstance().getTemplateForURL(url, type, name, Zelvo_IPadAppDelegate::sharedPointer());
}

void requestSingle(int type, const std::string& url) {
    designUpdateRun().expect(1);
    ZVDataSource::sharedInstance().getTemplateForURL(url, type, Zelvo_IPadAppDelegate::sharedPointer());
}

}  // namespace

void Zelvo_IPadAppDelegate::requestCategoryTemplatesName() {
    if (!settings().isCategoryPageExists()) return;
    requestNames(kCategories, "categories");
}

void Zelvo_IPadAppDelegate::requestDiffrentArticleTemplate() {
    if (!settings().isArticlesPageExists()) return;
    requestNames(kArticles, "articles");
}

void Zelvo_IPadAppDelegate::requestArticleTemplatesName() {
    if (!settings().isArticlePageExists()) return;
    requestNames(kArticle, "article");
}

void Zelvo_IPadAppDelegate::requestToolbarTemplatesName() {
    requestNames(kTemplatesDynamicToolbars, "toolbars");
}

void Zelvo_IPadAppDelegate::requestCategoryTemplatesName(const std::string& name) {
    requestNamed(kCategories, endpoints().categoryTemplateNamed(name), name);
}

void Zelvo_IPadAppDelegate::requestArticlesTemplateWithName(const std::string& name) {
    requestNamed(kArticles, endpoints().articlesTemplateNamed(name), name);
}

void Zelvo_IPadAppDelegate::requestArticleTemplateWithName(const std::string& name) {
    requestNamed(kArticle, endpoints().articleTemplateNamed(name), name);
}

void Zelvo_IPadAppDelegate::getSearchTemplate() {
    if (!settings().isSearchPageExists()) return;
    requestSingle(kSearch, endpoints().searchPage());
}

void Zelvo_IPadAppDelegate::getFavTemplate() {
    if (!settings().isFavoritePageExists()) return;
    requestSingle(kFavorites, endpoints().favouritesTemplate());
}

void Zelvo_IPadAppDelegate::getSectionsTemplate() {
    if (!settings().isSectionExists()) return;
    requestSingle(kSections, endpoints().sectionsTemplate());
}

void Zelvo_IPadAppDelegate::requestCategoryTemplate() {
    requestSingle(kCategories, endpoints().categoryTemplate());
}

void Zelvo_IPadAppDelegate::requestArticlesTemplate() {
    requestSingle(kArticles, endpoints().categoryTemplate());
}

void Zelvo_IPadAppDelegate::requestArticleTemplate() {
    requestSingle(kArticle, endpoints().articleTemplate());
}

// ---- Answers -------------------------------------------------------------------------------------

namespace {

// A template of the per-kind chains is kept on disk as the all-templates answers are, so later
// launches (offline ones too) take it from the cache. A single-kind template (search, favourites,
// sections) comes without a name: it is kept under its kind's listed name, or "<kind>.html" with
// a names list of its own. Answers whether the template is where later launches look for it.
bool keepOnDisk(Zelvo_IPadAppDelegate& app, int type, const std::string& templateName, const std::string& html) {
    std::string name = templateName;
    const bool single = name.empty();
    if (single) {
        if (type != kSearch && type != kFavorites && type != kSections) return true;
        const auto listed = ZVUtilities::getTemplateNameForType(type);
        name = listed && !ZVUtilities::isFirstLaunchOfApp() ? *listed : ZVUtilities::getFolderNameForType(type).value_or("") + ".html";
    }
    if (!acceptName(name, "a template answer")) return false;
    if (!cache().storeTemplateOfType(type, name, html)) return false;
    if (single) app.writeTemplateNames(Json::array({name}), type);
    return true;
}

}  // namespace

void Zelvo_IPadAppDelegate::dataDownloadDidFinish(ZVDataDownloader& download) {
    if (ZVLaunchAttempt::isAbandoned(download.launchAttempt(), "a template names answer")) return;
    // A failed names request ends here: the cached list and templates stay.
    if (download.error()) {
        designUpdateRun().answered(false, "the names list of kind " + std::to_string(download.templateType));
        return;
    }
    const int type = download.templateType;
    const ListedKind* kind = listedKind(type);
    std::optional<Json> answer;
    if (!download.dataString.empty()) answer = ZVUtilities::objectFromString(download.dataString);
    const bool listed = answer && answer->is_array() && !answer->empty();
    std::vector<std::string> kept;
    if (listed) kept = plainNames(answer, "the names answer");
    if (listed && kind) {
        const Json names = toJsonArray(kept);
        switch (type) {
        case kArticles: writeArticlesTemplateNames(names); break;
        case kCategories: writeCategoryTemplateNames(names); break;
        case kTemplatesDynamicToolbars:
            mNoOfToolBars = static_cast<int>(kept.size());
            writeToolbarTemplateNames(names);
            break;
        case kArticle: writeArticleTemplateNames(names); break;
        default: break;
        }
        designUpdateRun().expect(kept.size());
        for (const auto& name : kept) {
            const std::string url = (endpoints().*kind->page)(name);
            ZVDataSource::sharedInstance().getTemplateForURL(url, type, name, sharedPointer());
        }
    }
    if (!listed && !answer) ZVLog("[TEMPLATE_STATE] names answer of kind %d is not a JSON array; nothing requested", type);
    designUpdateRun().answered(answer && answer->is_array(), "the names list of kind " + std::to_string(type));
    // No toolbar will arrive: the launch must not wait for one.
    if (type == kTemplatesDynamicToolbars && kept.empty()) {
        mNoOfToolBars = 0;
        platform::runOnMainAndWait([this] { updateDynamicToolbarDownloadCount(); });
    }
    platform::runOnMainAndWait([this] { updateDownloadingStatus(); });
}

void Zelvo_IPadAppDelegate::templateDidFinish(ZVTemplateDownloader& download) {
    if (ZVLaunchAttempt::isAbandoned(download.launchAttempt(), "a template answer")) return;
    const int type = download.templateType;
    const std::string what = "template \"" + download.templateName + "\" of kind " + std::to_string(type);
    if (download.error()) {
        designUpdateRun().answered(false, what);
        if (type == kTemplatesDynamicToolbars) {
            // A toolbar that failed will not render; it still counts so the launch goes on.
            ++mNoOfToolBarsDownloaded;
            updateDynamicToolbarDownloadCount();
        }
        displayNetWorkErrorOnCleanRefresh(
            download.failure().value_or(ZVFailure{ZVDownloadKind::Template, download.transportError() ? download.transportError() : download.error()}));
        return;
    }
    const std::string& html = download.templateString;
    if (!html.empty()) {
        const std::optional<std::string> name =
            download.templateName.empty() ? std::nullopt : std::optional<std::string>(download.templateName);
        setTemplateToDataSource(html, type, name);
        designUpdateRun().answered(keepOnDisk(*this, type, download.templateName, html), what);
        if (type == kTemplatesDynamicToolbars) {
            ++mNoOfToolBarsDownloaded;
            updateDynamicToolbarDownloadCount();
            prepareDynamicToolBarWithTemplate(model(), html, download.templateName);
        }
    } else {
        designUpdateRun().answered(false, what + " (empty)");
    }
    updateDownloadingStatus();
}

void Zelvo_IPadAppDelegate::allTemplateDownloadDidFinish(ZVAllTemplateDownloader& download) {
    if (ZVLaunchAttempt::isAbandoned(download.launchAttempt(), "the all-templates answer")) return;
    setNeedToGetAllTemplate(false);
    const auto storedDesign = [this] {
        auto stored = cache().getTemplateDataOfName(ZVAllTemplateDownloader::kAllTemplateFileName,
                                                    ZVAllTemplateDownloader::kAllTemplatesType);
        auto cached = stored ? platform::parseJson(*stored) : std::nullopt;
        return cached && cached->is_object() ? cached : std::nullopt;
    };
    // A design in use before this answer keeps its common files while a new bundle is refused.
    const bool designKept = storedDesign().has_value();
    // A launch with no design to go on with, whose server answered at once, says so at once and
    // names what failed (not at the launch timer's end, as a slow connection).
    // A transfer that failed for a cause of the answer's own (it broke off, it was too large) is
    // as known as a refused answer.
    const std::optional<ZVFailure> failure =
        download.failure() ? download.failure()
        : download.transportError() ? std::optional<ZVFailure>(ZVFailure{ZVDownloadKind::TemplatesList, download.transportError()})
                                    : std::nullopt;
    const auto nameTheFailure = [&failure] {
        const auto words =
            ZVFailureWords::wordsFor(failure.value_or(ZVFailure{ZVDownloadKind::TemplatesList, std::nullopt, 200, ZVRefusal::WrongShape}));
        ZVAppDelegateCalls::callLaunchFailed(words);
    };
    if (download.error()) {
        if (!bgFetch() && failure && ZVFailureWords::knownAtOnce(*failure) && !storedDesign()) {
            nameTheFailure();
            return;
        }
        displayNetWorkErrorOnCleanRefresh(failure);
        if (bgFetch()) ZVAppDelegateCalls::callBgFetchFailed();
        return;
    }
    if (!download.dataSource || !download.dataSource->is_object()) {
        // The server answered without a design. Nothing cached is deleted. With a last good design
        // (the stored all-templates file) the launch goes on with it; without one the launch cannot
        // go on and takes the failure path of a failed download.
        if (bgFetch()) {
            ZVAppDelegateCalls::callBgFetchFailed();
            return;
        }
        auto cached = storedDesign();
        if (!cached) {
            ZVLog("[APP_STATE] all templates answer holds no design and none is cached");
            nameTheFailure();
            return;
        }
        ZVLog("[APP_STATE] all templates answer holds no design; going on with the cached design");
        // The refused list is told as the launch's other refusals are, and its stamp is not
        // taken: the next launch asks for the design again.
        model().withholdDesignTimeStamp();
        tellLaunchRefusalOverHome(ZVFailureWords::wordsOverHome(
            ZVFailureWords::wordsFor(failure.value_or(ZVFailure{ZVDownloadKind::TemplatesList, std::nullopt, 200, ZVRefusal::WrongShape})),
            ZVShownInstead::KeptDesign));
        recievedAllTemplateInfo(ZVAllTemplateDownloader::withPlainTemplateNames(*cached), false);
        launchFlags(*this)->templatesReady = 1;
        loadGenericHomePageIfNotLoaded();
        return;
    }

    ZVLog("[APP_STATE] Recieved all templates");
    templatesDefaults().setBool(false, kTemplatesAppCacheKey);
    templatesDefaults().synchronize();
    setCurrentVersionToUserDefault();
    if (!bgFetch()) {
        if (auto nav = navController()) {
            std::vector<std::shared_ptr<platform::View>> pages;
            for (const auto& subview : nav->view().subviews())
                if (std::dynamic_pointer_cast<ZVCustomWebPage>(subview)) pages.push_back(subview);
            for (const auto& page : pages) page->removeFromSuperview();
        }
        // The cached resources stay in use until the new design's resources have all arrived.
        cache().beginTemplateResourceUpdate();
    }
    // The common resources come with each new design; the loop keeps turning meanwhile.
    // The workers hold nothing of this frame: a run that ends meanwhile leaves them behind.
    const auto untilTheRunEnds = [] { return false; };
    ZVLog(" -- ** Starting Preloading some important resources ** --");
    auto pass = std::make_shared<ZLPreloadResources::Pass>();
    if (!platform::runOffMainThread([pass] { *pass = ZLPreloadResources::prefetchDesignResources(); }, untilTheRunEnds)) return;
    ZVLog(" -- ** Verifying Preloaded important resources ** --");
    if (!platform::runOffMainThread([] { ZLPreloadResources::verifyPrefetchResources(); }, untilTheRunEnds)) return;
    ZVLog(" -- ** Completed Preloading important resources ** --");
    recievedAllTemplateInfo(*download.dataSource, true);
    if (isDesignStored(*download.dataSource)) {
        // The list and the design's stamp announce the templates just stored: they join the
        // launch's stage and go live with its commit (a background fetch's tree is a stage of its
        // own, committed there at once).
        const std::string list = platform::toJsonText(*download.dataSource);
        if (bgFetch()) ZVCommitPoint::stageAndCommitUnlessOpen(ZVCommitPoint::Stamp::TemplatesList, list, "the fetched design");
        else ZVCommitPoint::stage(ZVCommitPoint::Stamp::TemplatesList, list);
        // The common bundle comes with the design: without it whole, the design's stamp stays
        // held back and the next launch asks for both again. So with a page the list names
        // without bringing it: the launch goes on with the pages that came, and the list is not
        // taken as the design whole.
        const std::vector<std::string> unusable = unusableEntries(*download.dataSource);
        for (const auto& entry : unusable)
            ZVLog("[TEMPLATE_STATE] the templates list's entry %s was refused; the next launch asks for the design again",
                  entry.c_str());
        if (pass->bundleWhole && unusable.empty()) {
            model().commitDesignTimeStamp();
        } else {
            if (!pass->bundleWhole)
                ZVLog("[TEMPLATE_STATE] the design's common bundle did not arrive whole; the next launch asks for the design again");
            model().withholdDesignTimeStamp();
        }
        // A refused bundle is told as the launch's other refused downloads are: over the home
        // page, which keeps the common files it had.
        if (pass->bundleRefusal && !bgFetch())
            tellLaunchRefusalOverHome(ZVFailureWords::wordsOverHome(
                *pass->bundleRefusal, designKept ? ZVShownInstead::KeptDesignFiles : ZVShownInstead::NothingKept));
    } else {
        ZVLog("[TEMPLATE_STATE] the new design could not be stored in full; the next launch asks for it again");
    }
    launchFlags(*this)->templatesReady = 1;
    loadGenericHomePageIfNotLoaded();
    if (bgFetch()) ZVAppDelegateCalls::callBgFetchComplete();
}

void Zelvo_IPadAppDelegate::recievedAllTemplateInfo(const Json& answer, bool needToCache) {
    if (!answer.is_object()) {
        ZVLog("[TEMPLATE_STATE] all templates answer is not a dictionary; nothing changed");
        return;
    }
    const std::string header = platform::textForKey(answer, "header");
    const std::string footer = platform::textForKey(answer, "footer");
    if (const Json* mappings = platform::objectForKey(answer, "url_mappings"); mappings && !mappings->is_null()) {
        model().setUrlMapping(*mappings);
        GenericBackendHandler::storeURLMapping(*mappings);
    }
    const Json* templates = platform::objectForKey(answer, "templates");
    bool toolbarsListed = false;
    if (templates && templates->is_object()) {
        for (const auto& [key, value] : templates->items()) {
            if (!value.is_object()) {
                ZVLog("---> ERROR in dictionary for key: %s", key.c_str());
                continue;
            }
            const int type = ZVUtilities::getTemplateTypeForKeyString(key);
            // Entries that cannot be stored are left out of the count, so a toolbar that will
            // never arrive is not waited for.
            auto usable = [](const std::string& name, const Json& body) {
                return hasBody(name, body) && acceptName(name, "the all templates answer");
            };
            if (type == kTemplatesDynamicToolbars) {
                int count = 0;
                for (const auto& [name, body] : value.items())
                    if (usable(name, body)) ++count;
                toolbarsListed = true;
                mNoOfToolBars = count;
                mNoOfToolBarsDownloaded = 0;
            }
            Json names = Json::array();
            for (const auto& [name, body] : value.items()) {
                if (!usable(name, body)) continue;
                names.push_back(name);
                const std::string& text = body.get_ref<const std::string&>();
                const std::string full = header + text + footer;
                const std::string stored = storedTemplateText(type, name, text, header, footer);
                if (!bgFetch()) {
                    if (type == kOther)
                        setTemplateToDataSource(stored, key, name);
                    else
                        setTemplateToDataSource(full, type, name);
                }
                if (type == kTemplatesDynamicToolbars) {
                    ++mNoOfToolBarsDownloaded;
                    updateDynamicToolbarDownloadCount();
                    if (!bgFetch()) prepareDynamicToolBarWithTemplate(model(), full, name);
                }
                cache().storeTemplateOfType(type, name, stored);
                updateDownloadingStatus();
            }
            if (needToCache) writeTemplateNames(names, type);
        }
    }
    if (!toolbarsListed && !bgFetch()) {
        // No toolbar template in the design: none will render, so the launch does not wait for one.
        mNoOfToolBars = 0;
        mNoOfToolBarsDownloaded = 0;
        updateDynamicToolbarDownloadCount();
    }
}

// ---- Storing -------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::setTemplateToDataSource(const std::string& html, int templateType,
                                                    const std::optional<std::string>& templateName) {
    std::lock_guard<std::recursive_mutex> lock(templateLock());
    if (templateName && (templateType == kCategories || templateType == kArticles || templateType == kArticle)) {
        const Json pageControl = zvpage::getPageControllerInfoFromContent(html);
        const auto pageSettings = zvpage::registerSettings(html);
        setPageControlSettings(templateType, pageControl, *templateName);
        // Category templates record their page settings before the entry; the others after it.
        if (templateType == kCategories && pageSettings) model().setToolbarTemplateAttribute(*pageSettings, *templateName);
        model().setTemplateToDataSource(html, templateType, templateName);
        registerWithUserDefaultForkey(kindKey(templateType).value_or(""));
        if (templateType != kCategories && pageSettings) model().setToolbarTemplateAttribute(*pageSettings, *templateName);
        return;
    }
    if (templateName && templateType == kSections) {
        setTemplateToDataSource(html, kSections);
        if (launchFlags(*this)->categoryDataReady == 1) createAndLoadSectionPage(model());
        return;
    }
    if (templateName && templateType == kTemplatesDynamicToolbars) {
        const auto pageSettings = zvpage::registerSettings(html);
        if (isNonEmpty(pageSettings))
            model().setToolbarTemplateAttribute(*pageSettings, *templateName);
        else
            ZVLog("ERROR:: the toolbar template doesnot contain any settings");
        return;
    }
    const auto key = kindKey(templateType);
    if (!key) {
        ZVLog("[TEMPLATE_STATE] template of kind %d has no place in the store; not stored", templateType);
        return;
    }
    model().setTemplateDictionaryValue(Json(html), *key);
    if (templateType == kSearch) model().setSearchTemplateAttribute(zvpage::getPageControllerInfoFromContent(html));
    if (templateType == kFavorites) model().setFavoritesTemplateAttribute(zvpage::getPageControllerInfoFromContent(html));
    registerWithUserDefaultForkey(*key);
}

void Zelvo_IPadAppDelegate::setTemplateToDataSource(const std::string& html, const std::string& entity,
                                                    const std::string& templateName) {
    std::lock_guard<std::recursive_mutex> lock(templateLock());
    const Json store = model().templateDictionary();
    const Json* current = platform::objectForKey(store, entity);
    Json list = current && current->is_array() ? *current : Json::array();
    list.push_back(Json{{templateName, html}});
    model().setTemplateDictionaryValue(list, entity);
}

void Zelvo_IPadAppDelegate::setTemplateToDataSource(const std::string& html, int templateType) {
    std::lock_guard<std::recursive_mutex> lock(templateLock());
    if (templateType == kSections) {
        const auto pageSettings = zvpage::registerSettings(html);
        if (!pageSettings) {
            ZVLog("ERROR:: The Sections template doesnot contain any settings");
            return;
        }
        model().setSectionsTemplateAttribute(*pageSettings);
    }
    const auto key = kindKey(templateType);
    if (!key) {
        ZVLog("[TEMPLATE_STATE] template of kind %d has no place in the store; not stored", templateType);
        return;
    }
    model().setTemplateDictionaryValue(Json(html), *key);
    registerWithUserDefaultForkey(*key);
}

void Zelvo_IPadAppDelegate::registerWithUserDefaultForkey(const std::string& key) {
    if (key.empty()) return;
    templatesDefaults().setBool(true, key);
    templatesDefaults().synchronize();
}

// ---- Names lists ---------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::writeCategoryTemplateNames(const Json& names) { writeTemplateNames(names, kCategories); }
void Zelvo_IPadAppDelegate::writeArticlesTemplateNames(const Json& names) { writeTemplateNames(names, kArticles); }
void Zelvo_IPadAppDelegate::writeArticleTemplateNames(const Json& names) { writeTemplateNames(names, kArticle); }
void Zelvo_IPadAppDelegate::writeToolbarTemplateNames(const Json& names) { writeTemplateNames(names, kTemplatesDynamicToolbars); }

void Zelvo_IPadAppDelegate::writeTemplateNames(const Json& names, int templateType) {
    const auto namesFile = ZVUtilities::getTemplateNamesFileForType(templateType);
    if (!namesFile || !names.is_array()) return;
    // The templates of names the new list drops go; those it keeps stay until they are replaced,
    // so a template the new design still lists is never lost on the way.
    const auto folder = cache().getTemplatePathOfType(templateType);
    for (const auto& old : plainNames(cache().getArrayFromFileName(*namesFile), "the cached names list")) {
        const bool kept = std::any_of(names.begin(), names.end(), [&](const Json& name) { return name.is_string() && name == old; });
        if (kept || !folder) continue;
        if (auto path = platform::safeJoin(*folder, old)) removeArticlesTemplateFromCache(*path);
    }
    if (!cache().storeArray(names, *namesFile))
        ZVLog("[TEMPLATE_STATE] names list %s could not be stored; the previous one stays", namesFile->c_str());
}

void Zelvo_IPadAppDelegate::removeArticlesTemplateFromCache(const std::string& path) {
    std::string error;
    if (platform::fileExists(path)) (void)platform::removePath(path, &error);
}

// ---- Availability tests --------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isTemplateAvailableInCacheForType(int templateType) {
    if ((templateType >= kCategories && templateType <= kSections) || templateType == kTemplatesDynamicToolbars) {
        const auto namesFile = ZVUtilities::getTemplateNamesFileForType(templateType);
        if (!namesFile) return false;
        const auto names = cache().getArrayFromFileName(*namesFile);
        return names && names->is_array() && !names->empty();
    }
    if (templateType == kToolbarKind || templateType == kBottomToolbarKind) {
        const std::string key = templateType == kToolbarKind ? "Toolbar/Toolbar" : "Bottom_Toolbar/Bottom_Toolbar";
        const auto folder = cache().cachePathForType(ZVCacheDirectoryTemplates);
        const auto path = folder ? platform::safeJoin(*folder, key) : std::nullopt;
        return path && platform::isRegularFile(*path);
    }
    return cache().hasDataForPathOfTemplateType(ZVUtilities::getTemplateStoredFilePathForType(templateType), templateType);
}

namespace {

size_t storedCountOfKind(int type) {
    const Json store = model().templateDictionary();
    const Json* list = kindKey(type) ? platform::arrayForKey(store, *kindKey(type)) : nullptr;
    return list ? list->size() : 0;
}

}  // namespace

bool Zelvo_IPadAppDelegate::isAllArticleTemplateDownloaded() {
    // The bundle's copy on the first launch, the cached one afterwards.
    const auto names = cache().getArrayFromFileName(JSArticleNameURL);
    return names && names->is_array() && names->size() == storedCountOfKind(kArticle);
}

bool Zelvo_IPadAppDelegate::isAllArticlesTemplateDownloaded() {
    const auto folder = cache().cachePathForType(ZVCacheDirectoryTemplates);
    const auto path = folder ? platform::safeJoin(*folder, JSArticlesNameURL) : std::nullopt;
    if (!path || !platform::isRegularFile(*path)) return false;
    const auto names = platform::Bundle::propertyListWithContentsOfFile(*path);
    return names && names->is_array() && names->size() == storedCountOfKind(kArticles);
}

std::optional<std::string> Zelvo_IPadAppDelegate::getTemplateForType(int templateType) {
    const auto name = ZVUtilities::getTemplateNameForType(templateType);
    if (!name || !acceptName(*name, "the cached names list")) return std::nullopt;
    if (ZVUtilities::isFirstLaunchOfApp()) {
        auto seed = utf8Text(cache().getTemplateDataOfNameFromBundle(*name, templateType));
        return seed ? std::optional<std::string>(getBaseURLReplacedString(*seed)) : std::nullopt;
    }
    return utf8Text(cache().getTemplateDataOfName(*name, templateType));
}

bool Zelvo_IPadAppDelegate::isSectionTemplateAvailableFromBundle() {
    const auto names = cache().getArrayFromFileNameInBundle(KSectionTemplateNames);
    return names && names->is_array() && !names->empty();
}

// ---- Progress ------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::updateDynamicToolbarDownloadCount() {
    if (mNoOfToolBarsDownloaded.load() != mNoOfToolBars.load()) return;
    if (!isTopToolbarExist(model())) {
        topToolBarGetRender();
        ZVLog("No top tool bar exist");
    }
    if (!isBottomToolBarExist(model())) {
        bottomToolBarGetRender();
        ZVLog("No bottom tool bar exist");
    }
}

void Zelvo_IPadAppDelegate::updateDownloadingStatus() {
    if (!platform::MainLoop::main().isMainThread()) {
        platform::runOnMainAndWait([this] { updateDownloadingStatus(); });
        return;
    }
    const auto screen = tempViewController();
    const auto flags = launchFlags(*this);
    bool ready = false;
    // A template the screen names that is not in yet is the ordinary state while the design
    // arrives (a kind's names list is written once all its templates are in): nothing to say. Only
    // a names list that lacks it, with the template not stored, means the design does not hold it.
    auto reportMissingName = [](const std::string& name, int type) {
        if (ZVUtilities::isTemplatePresent(name, type) || ZVUtilities::isTemplateAvailabaleForType(type, name)) return;
        const auto names = cache().getTemplateNamesOftype(type);
        if (!names || !names->is_array() || names->empty()) return;
        ZVLog("[TEMPLATE_STATE] template %s of kind %d is not among the design's %zu templates of that kind; the page waits for it",
              name.c_str(), type, names->size());
    };
    auto requestContentOnce = [this] {
        if (mHomePageTemplateDidLoad.exchange(true)) return;
        requestSkeletonAndCategoryDataBasedOnPreload();
    };

    if (auto* home = dynamic_cast<ZVHomeViewController*>(screen.get())) {
        const std::string name = home->categoryTemplateName();
        if (!name.empty()) reportMissingName(name, kCategories);
        ready = name.empty() ? ZVUtilities::isTemplateAvailabaleForType(kCategories)
                             : ZVUtilities::isTemplateAvailabaleForType(kCategories, name);
        if (ready) requestContentOnce();
    } else if (auto* list = dynamic_cast<ZVArticlesViewController*>(screen.get())) {
        const std::string name = list->articlesTemplateName;
        if (!name.empty()) reportMissingName(name, kArticles);
        ready = name.empty() ? isAllArticlesTemplateDownloaded() : ZVUtilities::isTemplateAvailabaleForType(kArticles, name);
        if (ready && !mHomePageTemplateDidLoad.load()) {
            if (!list->multiArticlesTemplate.is_object()) list->multiArticlesTemplate = Json::object();
            const std::optional<std::string> settingsName =
                name.empty() ? getDefaultTemplateForType(kArticles) : std::optional<std::string>(name);
            const auto pageSettings = model().getTemplateSettingsForType(kArticles, settingsName);
            list->multiArticlesTemplate["0"] = pageSettings.value_or(Json(nullptr));
            requestContentOnce();
        }
    } else if (screen && screen->screenKind() == ZVScreenKind::Article) {
        ready = isAllArticleTemplateDownloaded();
        if (ready) requestContentOnce();
    } else {
        ready = true;
        if (screen && screen->screenKind() == ZVScreenKind::Generic && !mHomePageTemplateDidLoad.exchange(true)) {
            requestSkeletonAndCategoryDataBasedOnPreload();
            loadGenericHomePageIfNotLoaded();
            if (flags->templatesReady == 1 && flags->contentJsonReady == 1 && !mIsNotificationSend.exchange(true)) {
                if (!bgFetch()) ZVCommitPoint::commit("the launch's design and content are stored");
                platform::NotificationCenter::defaultCenter().postNotificationName(ZVDataSourceDidAvailable, this);
            }
        }
    }
    if (!ready) return;

    const bool articlesMissing = settings().isArticlesPageExists() && !ZVUtilities::isTemplateAvailabaleForType(kArticles);
    const bool announce = flags->contentJsonReady == 1 && !articlesMissing && !mIsNotificationSend.load() &&
                          flags->categoryDataReady == 1 && flags->adLogoFinished == 1 && mIsTopPageGetRendered.load() &&
                          mIsBottomPageGetRendered.load() && !mCategoryUpdateIsInProgress.load();
    if (!announce) return;
    if (mIsNotificationSend.exchange(true)) return;
    if (screen) screen->view();
    ZVLog("[APP_STATE] content of the launch is available");
    // The design and the content the new status announced are all stored: the status goes live.
    if (!bgFetch()) ZVCommitPoint::commit("the launch's design and content are stored");
    platform::NotificationCenter::defaultCenter().postNotificationName(ZVDataSourceDidAvailable, this);
}
