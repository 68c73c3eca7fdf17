// The headless run: the whole launch through the application delegate on a GLib main loop, with
// no window on screen. It ends when the home page is in the window (the home page's HTML is
// written to the home folder and a summary printed) or when the launch cannot go on: an alert
// that stops it, the sign-in page, or the time limit.
//
// Output: our own lines (progress, outcome, summary) go to the process's standard output; the
// launch log, which the program writes to standard output line by line, is moved to standard
// error or to the --log file, so that the two never mix.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <algorithm>
#include <fstream>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessRun.h"
#include "LaunchProgress.h"
#include "Run.h"
#include "RunTimeLimit.h"
#include "accounts/ZVAppListScreen.h"
#include "accounts/ZVViewerAccount.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "appshell/ZVMainWindow.h"
#include "core/ZVCache.h"
#include "core/ZVCommitPoint.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "documents/ZLOnDeviceSearchIndexer.h"
#include "engagement/ZVZelvoAnalytics.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVDownloadGate.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunEnd.h"
#include "platform/Shutdown.h"
#include "platform/Paths.h"
#include "platform/SearchableIndex.h"
#include "networking/ZLAppVersionUpdater.h"
#include "networking/ZLImageManager.h"
#include "networking/ZLUserDrivenDesignUpdater.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/PushTransport.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

namespace app {

namespace {

namespace fs = std::filesystem;

const std::string kFinishedCommand = "http://appsurl/finished";
// Alert tags of the application delegate (see the alert handler).
constexpr int kSlowNetworkAlertTag = 1;
// The launch says why it cannot go on (a wrong address, a refused sign-in, no connection).
constexpr int kLaunchFailureAlertTag = 1535;
// The same, when the server answered and its answer was refused (an error status, a wrong shape,
// a report of failure, too large).
constexpr int kLaunchRefusalAlertTag = 1536;
constexpr int kUpdateOfferAlertTag = 200;
// With nothing cached, launch requests that have not ended after this long make the runner ask
// whether the server answers at all.
constexpr double kStallCheckAfter = 2;
// How often the runner looks at the launch.
constexpr double kSampleInterval = 0.2;
// After the home page is shown, the downloads still running (template resources, images) get
// this long to end so the cache is complete for the next, offline start.
constexpr double kSettleLimit = 30;
// At the end, what the session's end sent (its analytics records) gets this long to be answered.
constexpr double kRecordsLimit = 5;
// (a moment when the run was asked to end: the desktop waits for no server at logout).
constexpr double kRecordsLimitOnRequest = 0.3;
// The latest end of a run once a termination request came, whatever holds it: it ends in order
// well within (0.1-0.4 s unloaded).
constexpr double kEndBoundAfterRequest = 1.5;
// The latest end of a run once its outcome is said: the records' wait, the search index's last
// writes and the queues' end (kShutdownBoundSeconds), with room for a busy machine.
constexpr double kEndBoundAfterOutcome = kRecordsLimit + 25;

// The design-update and version-update prompts: offers the user answers, not failures of the
// launch (the version prompt has the slow-network alert's tag; its delegate tells them apart).
bool isUpdatePrompt(const platform::AlertView& alert) {
    return alert.delegate() == &ZLUserDrivenDesignUpdater::shared() || alert.delegate() == &ZLAppVersionUpdater::shared();
}

// "; prompt shown: <title>" for each update prompt on screen.
std::string promptsText() {
    std::string text;
    for (const auto& alert : platform::AlertView::visibleAlerts())
        if (isUpdatePrompt(*alert)) text += "; prompt shown: " + (alert->title().empty() ? std::string("(untitled)") : alert->title());
    return text;
}

// A headless web view whose template pages report "finished" once their HTML has loaded, as the
// page's own script does on load where a script engine runs it.
class ReportingWebView : public platform::HeadlessWebView {
public:
    // A run keeps no record of each load, as a test's view does: a home page may be megabytes,
    // and a long run loads many pages.
    explicit ReportingWebView(const platform::Rect& frame) : HeadlessWebView(frame) { setRecordsHistory(false); }

protected:
    void loadHTMLStringImpl(const std::string& html, const platform::Url& baseURL) override {
        const unsigned generation = ++generation_;
        HeadlessWebView::loadHTMLStringImpl(html, baseURL);
        reportWhenLoaded(generation, 0);
    }
    void loadRequestImpl(const platform::UrlRequest& request) override {
        ++generation_;  // an outside page sends no report of ours
        HeadlessWebView::loadRequestImpl(request);
    }

private:
    void reportWhenLoaded(unsigned generation, int attempt) {
        std::weak_ptr<platform::View> weak = weak_from_this();
        platform::MainLoop::main().postAfter(attempt == 0 ? 0 : 0.01, [weak, generation, attempt] {
            auto self = std::static_pointer_cast<ReportingWebView>(weak.lock());
            if (!self || self->generation_ != generation) return;  // gone, or another page came
            if (self->isLoading() || self->hasPendingLoad()) {
                if (attempt < 3000) self->reportWhenLoaded(generation, attempt + 1);
                return;
            }
            self->simulatePageLoad(kFinishedCommand, platform::NavigationType::Other);
        });
    }

    unsigned generation_ = 0;
};

// After the home page, what a link of the command line (or a picked search result) opened:
// "opened: <screen>" once a screen is over the home page, "opened: nothing (<alert>)" when an
// alert came instead, "opened: nothing" when neither came in time.
std::string openedScreenLine(platform::MainLoop& loop, double timeLeft) {
    constexpr double kOpeningLimit = 20;
    auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
    auto overHome = [&delegate]() -> platform::ViewController* {
        auto nav = delegate.navController();
        return nav && nav->viewControllers().size() >= 2 ? nav->topViewController() : nullptr;
    };
    loop.runUntil([&] { return overHome() || !platform::AlertView::visibleAlerts().empty(); },
                  timeLeft < kOpeningLimit ? timeLeft : kOpeningLimit);
    if (auto* screen = overHome()) return "opened: " + screen->className();
    const auto alerts = platform::AlertView::visibleAlerts();
    if (!alerts.empty()) return "opened: nothing (" + alerts.front()->message() + ")";
    return "opened: nothing";
}

// Where our own lines go and where the launch log goes.
struct Output {
    std::FILE* out = nullptr;  // the original standard output
    bool terminal = false;
    std::string error;
};

Output routeOutput(const Options& options) {
    Output output;
    std::fflush(stdout);
    const int ownFd = ::dup(STDOUT_FILENO);
    if (ownFd < 0) {
        output.error = "cannot keep standard output";
        return output;
    }
    int logFd = -1;
    if (options.logFile) {
        logFd = ::open(options.logFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (logFd < 0) {
            ::close(ownFd);
            output.error = "cannot write the log file " + *options.logFile;
            return output;
        }
    } else {
        logFd = ::dup(STDERR_FILENO);
    }
    ::dup2(logFd, STDOUT_FILENO);
    ::close(logFd);
    ::fcntl(ownFd, F_SETFD, FD_CLOEXEC);
    output.out = ::fdopen(ownFd, "w");
    output.terminal = ::isatty(ownFd) == 1;
    return output;
}

size_t countFiles(const std::string& folder, int minDepth, bool imagesOnly) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return 0;
    size_t count = 0;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it.depth() < minDepth || !it->is_regular_file(ec)) continue;
        if (imagesOnly) {
            std::string ext = it->path().extension().string();
            for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".png" && ext != ".jpg" && ext != ".jpeg" && ext != ".gif" && ext != ".webp") continue;
        }
        ++count;
    }
    return count;
}

// Categories (with their sub-categories) in the content model, and how many hold their articles.
void countCategories(const platform::Json& categories, CacheCounts& counts) {
    if (!categories.is_array()) return;
    for (const auto& category : categories) {
        if (!category.is_object()) continue;
        ++counts.categories;
        const std::string id = platform::textForKey(category, "cid");
        if (!id.empty() && category.contains(id) && category[id].is_array()) {
            ++counts.categoriesWithArticles;
            counts.articles += category[id].size();
        }
        if (category.contains("subcats")) countCategories(category["subcats"], counts);
    }
}

// Templates in the content model's store (single kinds count one, listed kinds one per entry).
size_t templatesInStore() {
    size_t count = 0;
    const platform::Json store = ZVDataSourceManager::sharedInstance().templateDictionary();
    for (const auto& value : store) count += value.is_array() ? value.size() : (value.is_string() ? 1 : 0);
    return count;
}

// The articles a category keeps on disk beside the stored content (one file per category id).
size_t articlesInCategoryFile(const std::string& id) {
    const auto path = id.empty() ? std::nullopt : platform::safeJoin(ZVCache::sharedCache().getJSONDataStoredPathBase(), id);
    const auto stored = path ? ZVCache::sharedCache().storedJsonAtPath(*path, ZVCache::JsonShape::Object) : std::nullopt;
    if (!stored || !stored->contains(id) || !(*stored)[id].is_array()) return 0;
    return (*stored)[id].size();
}

// Counts the categories and articles of the stored content as it is read, without building its
// tree (the content may be megabytes, and the launch holds its own tree meanwhile). A category is
// an object in the top-level list or in a category's "subcats" list; its articles are the list
// under its own id ("cid"), or else the file it keeps them in. Keys given twice count once, the
// last as the content model reads them.
class StoredContentCounter {
public:
    using Json = platform::Json;
    explicit StoredContentCounter(CacheCounts& counts) : counts_(counts) {}

    bool null() { return value([] { return Json(nullptr); }); }
    bool boolean(bool v) { return value([v] { return Json(v); }); }
    bool number_integer(Json::number_integer_t v) { return value([v] { return Json(v); }); }
    bool number_unsigned(Json::number_unsigned_t v) { return value([v] { return Json(v); }); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return value([v] { return Json(v); }); }
    bool string(Json::string_t& v) { return value([&v] { return Json(std::move(v)); }); }
    bool binary(Json::binary_t&) { return value([] { return Json(nullptr); }); }
    bool key(Json::string_t& name) {
        Frame& frame = open_.back();
        frame.key = std::move(name);
        frame.listSizes.erase(frame.key);
        if (frame.key == "cid") frame.cid.clear();
        return true;
    }
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_array() {
        const Frame done = std::move(open_.back());
        open_.pop_back();
        if (!open_.empty() && !open_.back().isList && open_.back().isCategory)
            open_.back().listSizes[open_.back().key] = done.items;
        return true;
    }
    bool end_object() {
        const Frame done = std::move(open_.back());
        open_.pop_back();
        if (!done.isCategory) return true;
        ++counts_.categories;
        const auto inline_ = done.cid.empty() ? done.listSizes.end() : done.listSizes.find(done.cid);
        if (inline_ != done.listSizes.end()) {
            ++counts_.categoriesWithArticles;
            counts_.articles += inline_->second;
        } else {
            kept_.push_back(done.cid);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The ids of the categories whose articles are not in the content itself.
    const std::vector<std::string>& categoriesKeptApart() const { return kept_; }

private:
    struct Frame {
        bool isList = false;
        bool isCategory = false;     // an object in a list of categories
        bool listsCategories = false;  // a list of categories
        size_t items = 0;            // a list's items
        std::string key;             // an object's key being read
        std::string cid;
        std::map<std::string, size_t> listSizes;  // a category's lists, by key
    };

    // A value in the open list or object: counted, and a category's "cid" taken as text (the
    // only value made into JSON).
    template <typename Make>
    bool value(const Make& make) {
        if (open_.empty()) return true;
        Frame& frame = open_.back();
        if (frame.isList) ++frame.items;
        else if (frame.isCategory && frame.key == "cid") frame.cid = platform::textOf(make());
        return true;
    }
    bool open(bool list) {
        if (open_.size() >= static_cast<size_t>(platform::kMaximumJsonDepth)) return false;
        Frame frame;
        frame.isList = list;
        if (open_.empty()) {
            frame.listsCategories = list;  // the top level: the list of categories
        } else {
            Frame& parent = open_.back();
            if (parent.isList) {
                ++parent.items;
                frame.isCategory = !list && parent.listsCategories;
            } else {
                if (parent.isCategory && parent.key == "cid") parent.cid.clear();  // not a text id
                frame.listsCategories = list && parent.isCategory && parent.key == "subcats";
            }
        }
        open_.push_back(std::move(frame));
        return true;
    }

    CacheCounts& counts_;
    std::vector<Frame> open_;
    std::vector<std::string> kept_;
};

// A file's bytes, read a block at a time, as the characters the JSON reader takes one by one
// (its own file reader takes each through a locked getc). Copies share the one reader.
class FileBlocks {
public:
    explicit FileBlocks(std::FILE* file) : file_(file), block_(64 * 1024) {}
    bool fill() {
        at_ = 0;
        size_ = std::fread(block_.data(), 1, block_.size(), file_);
        return size_ > 0;
    }
    char current() const { return block_[at_]; }
    bool advance() { return ++at_ < size_ || fill(); }

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;
        Iterator() = default;
        explicit Iterator(FileBlocks* blocks) : blocks_(blocks && blocks->fill() ? blocks : nullptr) {}
        char operator*() const { return blocks_->current(); }
        Iterator& operator++() {
            if (!blocks_->advance()) blocks_ = nullptr;
            return *this;
        }
        bool operator==(const Iterator& other) const { return blocks_ == other.blocks_; }
        bool operator!=(const Iterator& other) const { return blocks_ != other.blocks_; }

    private:
        FileBlocks* blocks_ = nullptr;
    };

private:
    std::FILE* file_;
    std::vector<char> block_;
    size_t at_ = 0, size_ = 0;
};

void countStoredContent(CacheCounts& counts) {
    const auto path = ZVCache::sharedCache().cachePathForURL(kJsonStoredPath, ZVCacheDirectoryJSONData);
    std::FILE* file = path ? std::fopen(path->c_str(), "rb") : nullptr;
    if (!file) return;
    CacheCounts found;
    StoredContentCounter counter(found);
    bool sound = false;
    try {
        FileBlocks blocks(file);
        sound = platform::Json::sax_parse(FileBlocks::Iterator(&blocks), FileBlocks::Iterator(), &counter);
    } catch (const std::exception&) {
        sound = false;
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed) return;
    if (!sound) return;  // a damaged file counts as missing, as the launch reads it
    counts.categories += found.categories;
    counts.categoriesWithArticles += found.categoriesWithArticles;
    counts.articles += found.articles;
    // Categories whose articles were kept in a file of their own.
    for (const std::string& id : counter.categoriesKeptApart()) {
        if (const size_t articles = articlesInCategoryFile(id)) {
            ++counts.categoriesWithArticles;
            counts.articles += articles;
        }
    }
}

enum class PictureNames { FileName, Md5, AnyByContent };

// Whether the file begins as a picture does (the header the picture decoder reads; a JPEG whose
// size comes after the first bytes still starts with its marker).
bool isPictureFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string head(64 * 1024, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    if (platform::Image::readHeader(head)) return true;
    return head.size() >= 3 && static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xD8 &&
           static_cast<unsigned char>(head[2]) == 0xFF;
}

// Pictures in one image folder of the cache: article pictures are named by the MD5 of their URL
// (no extension), category pictures keep the URL's file name, and the ads folder holds the ads
// JSON beside pictures of both kinds of names (told apart by their first bytes). With `byContent`
// every file is also read: only what is a picture counts (the progress line, sampled five times a
// second, goes by the names alone).
size_t countPictures(const fs::path& folder, PictureNames names, bool byContent) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    size_t count = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        bool named = names == PictureNames::AnyByContent;
        if (names == PictureNames::Md5) named = name.size() == 32 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (names == PictureNames::FileName) {
            std::string ext = it->path().extension().string();
            for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            named = name != "DefaultSplashImage.png" &&
                    (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".webp");
        }
        const bool readContent = byContent || names == PictureNames::AnyByContent;
        if (named && (!readContent || isPictureFile(it->path()))) ++count;
    }
    return count;
}

// The template files and the pictures of the cache. Templates sit in one folder per page kind;
// the name lists beside those folders. Pictures: category, article and ad pictures.
void countTemplateAndImageFiles(CacheCounts& counts, bool picturesByContent = false) {
    auto& cache = ZVCache::sharedCache();
    if (const auto templates = cache.cachePathForType(ZVCacheDirectoryTemplates))
        counts.templates = countFiles(*templates, 1, false);
    const fs::path server = cache.getServerPath();
    counts.images = countPictures(server / ZVCache::kSplashImageFolder, PictureNames::FileName, picturesByContent) +
                    countPictures(server / ZVCache::kImageCacheFolder, PictureNames::Md5, picturesByContent) +
                    countPictures(server / ZVCache::kAdsFolder, PictureNames::AnyByContent, picturesByContent);
}

// The categories and articles the content model holds.
CacheCounts countHeld() {
    CacheCounts held;
    ZVDataSourceManager::sharedInstance().readDataSource(
        [&](const platform::Json& categories) { countCategories(categories, held); });
    return held;
}

// What the launch has reached, as one reading of the progress line.
ProgressReading sampleLaunch() {
    auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
    // The progress follows the launch: templates as the cache files them, content as the model
    // takes it (reading the stored content again five times a second would cost too much).
    CacheCounts counts = countHeld();
    countTemplateAndImageFiles(counts);
    ProgressReading reading;
    const int templatesInFlight = ZVDataSource::sharedInstance().noOfTemplatesDownloaded();
    reading.templatesDone = static_cast<int>(counts.templates);
    if (templatesInFlight > 0 || reading.templatesDone > 0)
        reading.templatesTotal = reading.templatesDone + (templatesInFlight > 0 ? templatesInFlight : 0);
    reading.resourcesDone = delegate.mTemplateAttributeDownloadedCount.load();
    reading.resourcesTotal = delegate.mTemplateAttributeToDownloadCount.load();
    reading.categoriesDone = static_cast<int>(counts.categoriesWithArticles);
    reading.categoriesTotal = counts.categories > 0 ? static_cast<int>(counts.categories) : -1;
    reading.images = static_cast<int>(counts.images);
    auto& facade = ZVDataSource::sharedInstance();
    if (const int total = facade.preloadRunTotal(); total > 0) {
        reading.imagesTotal = total;
        reading.images = total - std::max(0, facade.getPreloadedImageCount());
    }
    const auto flags = delegate.requestType();
    if (delegate.isViewAddedToWindow()) reading.stage = LaunchStage::HomePage;
    else if (flags && flags->templatesReady) reading.stage = LaunchStage::Content;
    else if (delegate.doneOneTimeSetUp() || templatesInFlight > 0) reading.stage = LaunchStage::Templates;
    return reading;
}

platform::ViewController* windowRoot() {
    auto window = Zelvo_IPadAppDelegate::sharedInstance().window();
    return window ? window->rootViewController() : nullptr;
}

// After a failure with nothing cached: whether the server answers at all. Unknown (nullopt) when
// the question was stopped before it had an answer: the run's own end stopped it, which says
// nothing of the server.
std::optional<std::optional<std::string>> unreachableReason(const std::string& server) {
    platform::UrlRequest request = platform::UrlRequest::withString(server);
    request.timeoutInterval = 5;
    request.setKind(platform::RequestKind::Settings);
    // Judged as a probe's answer: any status says the server is there.
    const ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::ReachabilityProbe, request);
    if (answer.accepted()) return std::optional<std::string>();
    const auto& error = answer.transportError();
    if (error && error->code == platform::URLErrorCancelled) return std::nullopt;
    const std::string why = error ? error->localizedDescription() : answer.reason();
    return std::optional<std::string>("server unreachable: " + server + " (" + why + ") and nothing is cached yet");
}

// The question "does the server answer at all", asked on a thread of its own: a server that
// trickles or stays silent holds up neither the main loop nor the time limit.
class ServerProbe {
public:
    explicit ServerProbe(std::string server) : server_(std::move(server)) {}

    // Asks anew unless a question is still out.
    void start() {
        if (answer_ && !answer_->done.load()) return;
        answer_ = std::make_shared<Answer>();
        std::thread([answer = answer_, server = server_] {
            std::optional<std::optional<std::string>> reason = unreachableReason(server);
            {
                std::lock_guard<std::mutex> lock(answer->mutex);
                answer->known = reason.has_value();
                if (reason) answer->reason = std::move(*reason);
            }
            answer->done.store(true);
            platform::runOnMain([] {});  // wakes the loop to look at the answer
        }).detach();
    }
    bool asked() const { return answer_ != nullptr; }
    // Once answered: the reason the server cannot be reached, or nullopt when it answers. A
    // question the run's end stopped has no answer.
    std::optional<std::optional<std::string>> answer() const {
        if (!answer_ || !answer_->done.load()) return std::nullopt;
        std::lock_guard<std::mutex> lock(answer_->mutex);
        if (!answer_->known) return std::nullopt;
        return answer_->reason;
    }

private:
    struct Answer {
        std::atomic<bool> done{false};
        std::mutex mutex;
        bool known = false;
        std::optional<std::string> reason;
    };
    std::string server_;
    std::shared_ptr<Answer> answer_;
};

// The viewer mode's entry in the window: its sign-in screen, or the stored account's app list
// (with the apps' titles).
std::optional<LaunchOutcome> viewerModeEntry(platform::ViewController* root) {
    auto* navigation = dynamic_cast<platform::NavigationController*>(root);
    platform::ViewController* top = navigation ? navigation->topViewController() : nullptr;
    if (!top) return std::nullopt;
    if (top->className() == "ZVDynamicNetID_Controller_Native")
        return LaunchOutcome{HeadlessExit::ViewerModeEntry, "the sign-in screen (no account stored)"};
    if (!dynamic_cast<ZVAppListScreen*>(top)) return std::nullopt;
    const auto text = platform::UserDefaults::standardUserDefaults().stringForKey(ZVViewerAccount::kAppListKey).value_or("");
    std::string titles;
    for (const ZVAppInfo& app : ZVDataSource::createDataSourceFromJsonString(text))
        if (!app.appTitle.empty()) titles += (titles.empty() ? "" : ", ") + app.appTitle;
    return LaunchOutcome{HeadlessExit::ViewerModeEntry,
                         "the app list of " + ZVViewerAccount::storedUserName() + ": " + (titles.empty() ? "no apps" : titles)};
}

// Decides when and how the launch has ended.
class LaunchJudge {
public:
    LaunchJudge(bool cacheWasEmpty, std::string server)
        : cacheWasEmpty_(cacheWasEmpty), probe_(std::move(server)), startedAt_(platform::MainLoop::main().now()) {}

    // The launch's end, once there is one.
    std::optional<LaunchOutcome> judge() {
        if (failure_) return failureOnceProbed();
        auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
        platform::ViewController* root = windowRoot();
        if (delegate.isViewAddedToWindow() && root && root->className() == "ZVContainerViewController")
            return LaunchOutcome{HeadlessExit::HomePagePushed, "home page shown"};
        if (auto entry = viewerModeEntry(root)) return entry;
        // The delegate installs full-window screens as the window's root: during the launch the
        // splash (inside its navigation controller), then either the root container or, when the
        // server asks for a sign-in, the sign-in page. Its address is said without the device id
        // the page's request carries.
        if (auto* screen = dynamic_cast<ZVViewController*>(root)) {
            const std::string page = screen->screenKind() == ZVScreenKind::OAuthSignIn ? delegate.signInOAuthURL() : "";
            return LaunchOutcome{HeadlessExit::SignInRequired, "sign-in required: the server asks the user to sign in" +
                                                                   (page.empty() ? "" : " at " + page) + " (" +
                                                                   screen->className() + ")"};
        }
        for (const auto& alert : platform::AlertView::visibleAlerts()) {
            if (alert->tag() == kUpdateOfferAlertTag) continue;  // an offer; the launch goes on
            if (isUpdatePrompt(*alert)) continue;                  // the same: named in the summary
            std::string text = alert->title();
            if (!alert->message().empty()) text += (text.empty() ? "" : ": ") + alert->message();
            std::replace(text.begin(), text.end(), '\n', ' ');
            if (alert->tag() == kLaunchFailureAlertTag) return failure(HeadlessExit::NetworkError, "launch failed: " + text);
            if (alert->tag() == kLaunchRefusalAlertTag)
                return failure(HeadlessExit::RefusedAnswer, "launch failed, its answer refused: " + text);
            if (alert->tag() == kSlowNetworkAlertTag)
                return failure(HeadlessExit::SlowNetwork, "slow network: the launch did not end in 40 s (" + text + ")");
            return failure(HeadlessExit::NetworkError, "network error (alert " + std::to_string(alert->tag()) + "): " + text);
        }
        // With nothing cached, a launch whose cache status could not be fetched has stopped: it only
        // waits for the slow-network alert. A server that does not answer at all is said as soon as
        // the probe knows: asked when the cache status has failed, or when the launch requests have
        // not ended in a while.
        const bool stalled = platform::MainLoop::main().now() - startedAt_ > kStallCheckAfter;
        if (cacheWasEmpty_ && !probe_.asked() && !delegate.doneOneTimeSetUp() && (delegate.isTimeStampFetchFailed() || stalled))
            probe_.start();
        if (auto unreachable = unreachableAnswer()) return LaunchOutcome{HeadlessExit::ServerUnreachable, *unreachable};
        return std::nullopt;
    }

    // A launch that ended without its home page. With nothing cached, the probe says whether the
    // server was there at all; the outcome waits for its answer (judge() gives it).
    std::optional<LaunchOutcome> failure(HeadlessExit code, std::string reason) {
        failure_ = LaunchOutcome{code, std::move(reason)};
        if (cacheWasEmpty_) probe_.start();
        return failureOnceProbed();
    }

    // The time limit: it holds whatever the probe is doing. What was known when it passed
    // decides; what its stopping of the transfers sets off afterwards (failed downloads, alerts, a
    // probe stopped half way) is no cause of the launch's end.
    LaunchOutcome timeLimit(std::string reason) {
        if (auto unreachable = unreachableAnswer()) return LaunchOutcome{HeadlessExit::ServerUnreachable, *unreachable};
        if (failure_) return *failure_;
        return LaunchOutcome{HeadlessExit::TimeLimit, std::move(reason)};
    }

private:
    std::optional<std::string> unreachableAnswer() const {
        const auto answer = cacheWasEmpty_ ? probe_.answer() : std::nullopt;
        return answer ? *answer : std::nullopt;
    }

    std::optional<LaunchOutcome> failureOnceProbed() const {
        if (!cacheWasEmpty_) return failure_;
        const auto answer = probe_.answer();
        if (!answer) return std::nullopt;
        if (*answer) return LaunchOutcome{HeadlessExit::ServerUnreachable, **answer};
        return failure_;
    }

    bool cacheWasEmpty_;
    ServerProbe probe_;
    double startedAt_;
    std::optional<LaunchOutcome> failure_;
};

ZVViewController* homeScreen() {
    auto nav = Zelvo_IPadAppDelegate::sharedInstance().navController();
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return dynamic_cast<ZVViewController*>(nav->viewControllers().front().get());
}

// Whether the home screen shows its page in a web view of its own, whose launch callback then
// sends the launch event (a slideshow before the home screen's pages shows none).
bool homeShowsItsPage() {
    ZVViewController* home = homeScreen();
    return home && home->currentPageWebView();
}

// The HTML the home screen's web view was given (read in place: it may be megabytes).
const std::string& homePageHTML() {
    static const std::string none;
    auto* home = homeScreen();
    platform::WebView* web = home ? home->currentPageWebView() : nullptr;
    // A slideshow before the home screen's pages shows no web view: the page beside it is the
    // home page.
    if (!web && home) web = zvscreens::webViewOfPageView(home->nextArticleView());
    return web ? web->pageHTML() : none;
}

// How the work a run does once its home page is shown — a --background-fetch or a --step — ended.
enum class WorkEnd {
    Done,        // it ended and the home page is shown (a fetch: what it staged, if anything, is applied)
    Failed,      // a fetch ended failed: nothing of it is applied
    NotOffered,  // an install step with no design on offer
    Alert,       // a step ended on an alert (said)
    Late,        // the time limit passed before it had ended
    Terminated,  // a termination request came: nothing more of it is made live
};

// A termination request during a fetch: the fetch is given up (its parts are cancelled; its
// staging goes once they have ended, so none of them writes into the live cache), for at most a
// moment: its transfers have been stopped already.
WorkEnd fetchTerminated(platform::MainLoop& loop, const std::function<void(const std::string&)>& say, bool applied = false) {
    constexpr double kDroppedFetchLimit = 1;
    auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
    if (delegate.isBackgroundFetchRunning()) {
        delegate.abandonBackgroundFetch("the run was asked to end");
        loop.runUntil([&] { return !delegate.isBackgroundFetchRunning(); }, kDroppedFetchLimit);
    }
    say(applied ? "background fetch apply: the restart ended by the termination request; the applied data stays for the next launch\n"
                : "background fetch: ended by the termination request; nothing of it is applied\n");
    return WorkEnd::Terminated;
}

// --background-fetch: the app goes to the background, runs one fetch to its end, comes back (the
// activation reports the fetch to the page) and applies what the fetch staged; the content then
// restarts and the home page is shown again. Each step is printed. Every wait of it ends at a
// termination request, which ends the fetch where it stands: what is not applied yet never is,
// and at the run's time limit, which ends it the same way (its waits are left and its transfers
// stopped: what fails then is the limit's doing, not the fetch's).
WorkEnd runOneBackgroundFetch(platform::MainLoop& loop, const std::function<void(const std::string&)>& say,
                               const RunTimeLimit& limit) {
    auto& application = platform::Application::shared();
    auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
    const auto asked = [] { return platform::isTerminationRequested(); };
    const auto late = [&](const char* step) {
        say(std::string("background fetch: ") + step + " within the time limit\n");
        if (delegate.isBackgroundFetchRunning()) delegate.abandonBackgroundFetch("the run's time limit passed");
        return WorkEnd::Late;
    };
    // The waits below end at the limit: it leaves them (a wait of the loop is for its condition).
    const auto ended = [&](const std::function<bool()>& condition) {
        loop.runUntil([&] { return condition() || asked() || limit.hasPassed(); }, 24 * 3600);
        return !asked() && !limit.hasPassed();
    };
    if (asked()) return fetchTerminated(loop, say);
    if (limit.hasPassed()) return late("not begun");
    application.resignActive();
    application.enterBackground();
    say("background fetch: started\n");
    std::optional<platform::BackgroundFetchResult> result;
    application.performBackgroundFetch([&result](platform::BackgroundFetchResult r) { result = r; });
    // The fetch asks for its cache status in line: the limit stops that transfer, and the fetch
    // then ends failed, after the limit.
    const bool fetched = ended([&] { return result.has_value(); });
    if (asked()) return fetchTerminated(loop, say);
    if (!fetched) return late("did not end");
    // A failed fetch cancels its other parts and drops their staging once they have ended.
    const bool settled = ended([&] { return !delegate.isBackgroundFetchRunning(); });
    if (asked()) return fetchTerminated(loop, say);
    if (!settled) return late("did not end");
    say(std::string("background fetch: ") + platform::backgroundFetchResultName(*result) + "\n");
    const std::string report = delegate.bgFetchCallBackContent();
    say("background fetch report: " + (report.empty() ? std::string("(nothing to report)") : report) + "\n");
    application.enterForeground();
    if (!report.empty())
        say(delegate.bgFetchCallBackContent().empty() ? "background fetch report: handed to the page\n"
                                                      : "background fetch report: the page names no \"bgFetchStatus\" function\n");
    if (asked()) return fetchTerminated(loop, say);
    if (*result == platform::BackgroundFetchResult::Failed) return WorkEnd::Failed;
    if (!platform::UserDefaults::standardUserDefaults().boolForKey("bgFetched")) {
        say("background fetch apply: nothing staged\n");
        return WorkEnd::Done;
    }
    delegate.applyBgFetch();
    say("background fetch apply: the staged data is in the live cache; the content restarts\n");
    const bool shown = ended([&] {
        platform::ViewController* root = windowRoot();
        return !delegate.refreshInProgress() && delegate.isViewAddedToWindow() && root &&
               root->className() == "ZVContainerViewController";
    });
    // The apply is committed; the restart it began is the next launch's to finish.
    if (asked()) return fetchTerminated(loop, say, true);
    if (!shown) say("background fetch apply: the home page did not come back within the time limit\n");
    return shown ? WorkEnd::Done : WorkEnd::Late;
}

// What the step still waits for: its transfers, its staged or held state, the pictures it queued,
// the home page; "" when nothing is left running and the home page is shown.
std::string stepWaitsFor() {
    auto& delegate = Zelvo_IPadAppDelegate::sharedInstance();
    platform::ViewController* root = windowRoot();
    if (delegate.refreshInProgress()) return "the content's restart";
    if (!delegate.isViewAddedToWindow() || !root || root->className() != "ZVContainerViewController") return "the home page";
    if (ZVCommitPoint::isOpen()) return "its stamps' commit";
    if (ZVCommitPoint::isHeld()) return "its commit (the last state is held)";
    if (platform::BackgroundWork::inFlight() > 0) return "its transfers";
    if (!ZLImageManager::backgroundRunQueued() || ZVDataSource::sharedInstance().getPreloadedImageCount() > 0) return "its pictures";
    return "";
}

// An alert the step ended on (the update prompts are offers, not ends), as one line.
std::optional<std::string> stepAlert() {
    for (const auto& alert : platform::AlertView::visibleAlerts()) {
        if (isUpdatePrompt(*alert) || alert->tag() == kUpdateOfferAlertTag) continue;
        std::string text = alert->title();
        if (!alert->message().empty()) text += (text.empty() ? "" : ": ") + alert->message();
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    }
    return std::nullopt;
}

// --step: once the home page is shown, the step a person sets off there — Install on the offered
// design, the home page's Refresh, or its Refresh from scratch — runs to its end: the home page
// shown again with nothing of the step left running. Each wait ends at a termination request and
// at the run's time limit.
WorkEnd runOneStep(platform::MainLoop& loop, const std::string& step, const std::function<void(const std::string&)>& say,
                   const RunTimeLimit& limit) {
    const auto asked = [] { return platform::isTerminationRequested(); };
    if (asked()) return WorkEnd::Terminated;
    if (limit.hasPassed()) return WorkEnd::Late;
    if (step == "install") {
        std::shared_ptr<platform::AlertView> prompt;
        for (const auto& alert : platform::AlertView::visibleAlerts())
            if (alert->delegate() == &ZLUserDrivenDesignUpdater::shared()) prompt = alert;
        if (!prompt) {
            say("step install: no design is offered\n");
            return WorkEnd::NotOffered;
        }
        say("step install: " + prompt->title() + " → button 1\n");
        prompt->pressButtonAtIndex(0);
    } else {
        ZVViewController* home = homeScreen();
        platform::WebView* page = home ? home->currentPageWebView() : nullptr;
        auto* headless = dynamic_cast<platform::HeadlessWebView*>(page);
        if (!headless) {
            say("step " + step + ": the home page has no page to send it\n");
            return WorkEnd::Alert;
        }
        say("step " + step + ": sent by the home page\n");
        headless->simulatePageLoad(std::string(kRefreshURL) + (step == "restart" ? "?type=0&tab=all" : "?type=1&tab=all"));
    }
    // The step has begun once something of it runs; one that finds nothing to do has ended
    // within a few seconds of the loop.
    bool begun = false;
    const double sentAt = loop.now();
    loop.runUntil(
        [&] {
            if (asked() || limit.hasPassed() || stepAlert()) return true;
            const bool settled = stepWaitsFor().empty();
            if (!settled) begun = true;
            return settled && (begun || loop.now() - sentAt > 3);
        },
        24 * 3600);
    if (asked()) return WorkEnd::Terminated;
    if (auto alert = stepAlert()) {
        say("step " + step + ": ended on the alert \"" + *alert + "\"\n");
        return WorkEnd::Alert;
    }
    if (limit.hasPassed()) {
        say("step " + step + ": did not end within the time limit (it waits for " + stepWaitsFor() + ")\n");
        return WorkEnd::Late;
    }
    say("step " + step + ": the home page is shown again\n");
    return WorkEnd::Done;
}

// What a fetch or step (`work`) that did not end done makes of the run; nothing when it did, or
// when a termination request ended it (the run is terminated then).
std::optional<LaunchOutcome> failureOfWork(WorkEnd end, const std::string& work, const char* limitText) {
    switch (end) {
        case WorkEnd::Done:
        case WorkEnd::Terminated: return std::nullopt;
        case WorkEnd::Failed: return LaunchOutcome{HeadlessExit::Failed, "the " + work + " failed; nothing of it is applied (see the launch log)"};
        case WorkEnd::NotOffered: return LaunchOutcome{HeadlessExit::Failed, "no design is offered to install"};
        case WorkEnd::Alert: return LaunchOutcome{HeadlessExit::NetworkError, "the " + work + " ended on an alert (see above)"};
        case WorkEnd::Late:
            return LaunchOutcome{HeadlessExit::TimeLimit, "time limit: the " + work + " did not end within " + std::string(limitText) + " s (see the launch log)"};
    }
    return std::nullopt;
}

}  // namespace

namespace {

std::string notStoredText(const CacheCounts& counts) {
    std::string parts;
    const auto add = [&](size_t count, const char* what) {
        if (count) parts += (parts.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(counts.templatesNotStored, "templates");
    add(counts.categoriesNotStored, "categories");
    add(counts.articlesNotStored, "articles");
    return parts.empty() ? std::string() : "; writing to the cache failed: " + parts + " not stored";
}

}  // namespace

CacheCounts countCache() {
    CacheCounts counts;
    countTemplateAndImageFiles(counts, true);
    countStoredContent(counts);
    const CacheCounts held = countHeld();
    const auto missing = [](size_t inLaunch, size_t onDisk) { return inLaunch > onDisk ? inLaunch - onDisk : 0; };
    counts.templatesNotStored = missing(templatesInStore(), counts.templates);
    counts.categoriesNotStored = missing(held.categories, counts.categories);
    counts.articlesNotStored = missing(held.articles, counts.articles);
    return counts;
}

std::string summaryLine(const CacheCounts& counts, double secondsToHomePage) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", secondsToHomePage);
    return "summary: " + std::to_string(counts.templates) + " templates, " + std::to_string(counts.categories) +
           " categories, " + std::to_string(counts.articles) + " articles, " + std::to_string(counts.images) +
           " images cached; home page in " + seconds + " s" + notStoredText(counts) + promptsText();
}

int runHeadless(const Options& options) {
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    Output output = routeOutput(options);
    if (!output.out) {
        std::fprintf(stderr, "zelvo-reader: %s\n", output.error.c_str());
        return static_cast<int>(HeadlessExit::Failed);
    }
    std::FILE* out = output.out;
    auto say = [out](const std::string& text) {
        std::fputs(text.c_str(), out);
        std::fflush(out);
    };

    auto loop = std::make_shared<platform::GLibMainLoop>();
    platform::MainLoop::setMain(loop);
    // A termination request ends the launch as it stands: what waits for a server is left at once.
    const auto terminated = [] {
        return LaunchOutcome{HeadlessExit::Terminated, "ended by a termination request (signal " +
                                                           std::to_string(platform::terminationSignal()) + ")"};
    };
    platform::setTerminationHandler([] {
        platform::abandonMainThreadWaits();
        platform::stopAllTransfers("the run was asked to end");
    });
    // The main thread makes some of the launch's requests in line (the background fetch's cache
    // status): a request stops them the moment it comes, not when the loop next turns. And
    // whatever holds the run then, it has left with its code within the bound.
    platform::stopTransfersAtTerminationRequest();
    platform::leaveWithinOfTerminationRequest(kEndBoundAfterRequest, static_cast<int>(HeadlessExit::Terminated));
    if (platform::isTerminationRequested()) {
        say("zelvo-reader: launch failed (" + exitReasonName(HeadlessExit::Terminated) + "): " + terminated().reason + "\n");
        return static_cast<int>(HeadlessExit::Terminated);
    }
    platform::WebView::setFactory(
        [](const platform::Rect& frame) -> std::shared_ptr<platform::WebView> { return std::make_shared<ReportingWebView>(frame); });

    // Before any stamp is read: a step the last run left is completed or put back.
    ZVCommitPoint::recover();
    const bool cacheWasEmpty = !ZVCache::sharedCache().getLatestStatusInfo().has_value();
    const std::string server = ZVDomainURL.value();
    say(std::string("launch: ") + (cacheWasEmpty ? "empty cache" : "from the cache") + ", server " + server + "\n");

    auto& application = platform::Application::shared();
    // Without a desktop, outside URLs are recorded in the log.
    application.setOutsideOpener(std::make_shared<platform::RecordingOutsideOpener>());
    application.setDelegate(Zelvo_IPadAppDelegate::sharedPointer());
    // Notifications come through the push inbox; without a desktop, their desktop form is recorded.
    auto& push = platform::PushTransport::shared();
    push.setDesktopNotifier(std::make_shared<platform::RecordingDesktopNotifier>());
    push.setWatchesInboxOnRegistration(true);
    platform::Json launchOptions = platform::Json::object();
    if (auto opened = push.takeLaunchNotification()) launchOptions["remoteNotification"] = *opened;
    if (options.openSearchResult)
        launchOptions[platform::kLaunchOptionsUserActivityKey] =
            platform::SearchableIndex::userActivityForIdentifier(*options.openSearchResult);
    application.finishLaunching(launchOptions);
    // Links of the command line arrive as links opened from outside do: after the launch began.
    for (const std::string& url : options.urls)
        if (!application.deliverOpenURL(platform::Url(url))) say("zelvo-reader: the link " + url + " is not taken\n");

    LaunchProgress progress(say, output.terminal);
    progress.update(sampleLaunch());
    LaunchJudge judge(cacheWasEmpty, server);
    std::optional<LaunchOutcome> outcome;
    char limitText[32];
    std::snprintf(limitText, sizeof limitText, "%g", options.timeLimit);
    const std::string timeLimitReason = std::string("time limit: no home page after ") + limitText + " s (see the launch log)";
    // The time limit holds also over a wait of the main thread for a worker or a transfer.
    auto limit = scheduleTimeLimit(*loop, options.timeLimit);
    // A termination request ends the launch before anything the judge would read; the time limit,
    // once passed, before anything its stopping of the transfers sets off.
    const auto judgeNow = [&] {
        if (!outcome && platform::isTerminationRequested()) outcome = terminated();
        if (!outcome && limit->hasPassed()) outcome = judge.timeLimit(timeLimitReason);
        if (!outcome) outcome = judge.judge();
    };
    auto ticker = loop->scheduleTimer(kSampleInterval, true, [&](platform::Timer&) {
        progress.update(sampleLaunch());
        // The ticker also runs while the main thread waits for a transfer: a launch that has
        // failed (an alert, the sign-in page) leaves such a wait at once instead of after it.
        judgeNow();
        if (outcome && outcome->code != HeadlessExit::HomePagePushed) platform::abandonMainThreadWaits();
    });
    const bool ended = loop->runUntil(
        [&] {
            judgeNow();
            return outcome.has_value();
        },
        options.timeLimit);
    const double toHomePage = elapsed();
    // The progress shows the home page at once, not at the next sample.
    progress.update(sampleLaunch());
    if (!ended || !outcome) outcome = judge.timeLimit(timeLimitReason);

    if (outcome->code == HeadlessExit::HomePagePushed) {
        // Let what still downloads for the cache end, within the time left.
        const double left = options.timeLimit - toHomePage;
        // The picture preloading that follows the home page is part of what the next start needs;
        // the home page's launch callback, which sends the launch or install event, comes shortly
        // after the page finished (a home screen that shows no page of its own runs none).
        loop->runUntil(
            [] {
                if (platform::isTerminationRequested()) return true;
                return platform::BackgroundWork::inFlight() == 0 && ZLImageManager::backgroundRunQueued() &&
                       ZVDataSource::sharedInstance().getPreloadedImageCount() <= 0 &&
                       (ZVUtilities::getAppDelegate().quitToLanchString().empty() || !homeShowsItsPage());
            },
            left < kSettleLimit ? left : kSettleLimit);
    }
    progress.update(sampleLaunch());
    progress.finish();
    ticker->invalidate();
    if (outcome->code == HeadlessExit::HomePagePushed && (!options.urls.empty() || options.openSearchResult) &&
        !platform::isTerminationRequested())
        say(openedScreenLine(*loop, options.timeLimit - elapsed()) + "\n");

    int code = static_cast<int>(outcome->code);
    // Work that failed or met the time limit is the run's end: the home page it followed is still
    // written and summed up.
    std::optional<LaunchOutcome> workFailure;
    if (outcome->code == HeadlessExit::HomePagePushed && (options.backgroundFetch || options.step)) {
        // The work asked for is part of the run: a request before or during it ends the run as
        // terminated, with nothing of it made live that was not applied whole.
        const WorkEnd end = options.step ? runOneStep(*loop, *options.step, say, *limit) : runOneBackgroundFetch(*loop, say, *limit);
        if (end == WorkEnd::Terminated)
            outcome = terminated();
        else
            workFailure = failureOfWork(end, options.step ? "step" : "fetch", limitText);
    }
    // From here a termination request changes the outcome no more: it only shortens the end.
    ZVLog("[APP_STATE] the run's outcome is decided: %s", exitReasonName(outcome->code).c_str());
    if (outcome->code == HeadlessExit::HomePagePushed) {
        const std::string& html = homePageHTML();
        const std::string path = (fs::path(platform::Paths::homeRoot()) / "home.html").string();
        std::string error;
        if (html.empty()) {
            say("zelvo-reader: the home page was shown but its web view holds no HTML\n");
            code = static_cast<int>(HeadlessExit::Failed);
        } else if (!platform::writeFileAtomically(path, html, &error)) {
            say("zelvo-reader: cannot write " + path + ": " + error + "\n");
            code = static_cast<int>(HeadlessExit::Failed);
        } else {
            say("home page written to " + path + "\n");
        }
        say(summaryLine(countCache(), toHomePage) + "\n");
        if (workFailure) {
            code = static_cast<int>(workFailure->code);
            say(std::string("zelvo-reader: ") + (options.step ? "step" : "background fetch") + " ended (" + exitReasonName(workFailure->code) + "): " + workFailure->reason + "\n");
        }
    } else if (outcome->code == HeadlessExit::ViewerModeEntry) {
        say("viewer mode: " + outcome->reason + "\n");
    } else {
        code = static_cast<int>(outcome->code);
        say("zelvo-reader: launch failed (" + exitReasonName(outcome->code) + "): " + outcome->reason + "\n");
    }
    // The outcome is said: whatever the end below waits for, the run has left within its bound.
    platform::leaveWithin(kEndBoundAfterOutcome, code, "the run did not end within its bound after its outcome");

    // The run ends as closing the window does: the app resigns and goes to the background, which
    // closes the analytics session. Downloads still running are stopped; the session's records
    // get a few seconds to reach the server, within the time limit (a moment when the run was
    // asked to end). The program's end (main) then ends the queues' work and leaves.
    application.resignActive();
    application.enterBackground();
    ZVDataSource::sharedInstance().cancelAllOperation();
    const double timeLeft = options.timeLimit - elapsed();
    const double recordsLimit = platform::isTerminationRequested() ? kRecordsLimitOnRequest : kRecordsLimit;
    if (timeLeft > 0)
        loop->runUntil([] { return ZVZelvoAnalytics::recordsInFlight() == 0; }, timeLeft < recordsLimit ? timeLeft : recordsLimit);
    platform::UserDefaults::standardUserDefaults().synchronize();
    // The search index written after the home page is complete before the run leaves (a run asked
    // to end leaves a re-index not yet begun to the next launch).
    if (!platform::isTerminationRequested()) ZLOnDeviceSearchIndexer::finishPendingIndexing();
    platform::setTerminationHandler(nullptr);
    std::fflush(out);
    return code;
}

}  // namespace app
