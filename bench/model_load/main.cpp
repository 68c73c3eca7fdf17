// Benchmark: the warm launch's way from the cache to the home page, in the program's own code:
// the stored content and skeleton read and parsed by the cache, taken by the content model, and
// the home screen built from them until its page's HTML is in the web view. Against its floor:
// reading and parsing the same files with the JSON library alone.
//
// The cache is the one the program itself leaves: a cold headless launch of the built reader
// against the local server with a generated publication (C categories of A articles). Rounds of
// the launch's way and of the floor take turns; each round's ratio is its own.
//
//   bench_model_load [--size CxA] [--rounds N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LaunchRun.h"
#include "PublicationGenerator.h"
#include "SampleServer.h"
#include "ServerOptions.h"
#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/SharedInstances.h"
#include "platform/Values.h"
#include "platform/ui/Application.h"
#include "platform/ui/HeadlessWebView.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVNewsArticleView.h"
#include "screens/ZVScreensShellSeam.h"
#include "screens/ZVTemplatePageFormat.h"

#ifdef ZV_HAVE_SIMDJSON
#include <simdjson.h>
#endif

using platform::Json;
using bench::Clock;
using bench::seconds;

namespace {

const std::string kHomeTemplate = "home.html";

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench_model_load: %s\n", why.c_str());
    std::exit(2);
}

// The app settings as the program takes them: through the download gate.
std::string postForSettings(const std::string& url) {
    platform::UrlRequest request = platform::UrlRequest::withString(url);
    request.httpMethod = "POST";
    const ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::AppSettings, request);
    if (!answer.accepted() || answer.statusCode() != 200) fail("the local server did not answer " + url);
    return answer.body();
}

// A process as the program starts it: fresh shared instances on a manual loop, the server's
// bases in the bundle, its app settings, and the templates the cache holds.
std::shared_ptr<platform::ManualMainLoop> freshProcess(const sampleserver::SampleServer& server, const Json& settings) {
    platform::MainLoop::setMain(std::make_shared<platform::ManualMainLoop>());
    platform::SharedInstances::resetAll();
    auto loop = std::make_shared<platform::ManualMainLoop>();
    platform::MainLoop::setMain(loop);
    platform::Reachability::setForcedStatus(platform::ReachableViaWiFiNetwork);
    platform::Bundle& bundle = platform::Bundle::main();
    bundle.setInfoValue(ZVNetId, server.publication().netId);
    bundle.setInfoValue("ZVDomainURL", server.domainURL());
    bundle.setInfoValue("ZVBaseResourceURL", server.resourceURL());
    bundle.setInfoValue("ZVBasePNSURL", server.pnsURL());
    bundle.setInfoValue("ZVAPIBaseURL", server.apiURL());
    ZVBuildSetting::reloadAll();
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    ZVAppSettingsManager::sharedInstance().setAppSettingsDict(settings);
    auto& app = ZVUtilities::getAppDelegate();
    app.setIsReachable(true);
    app.setDeviceOrientaion(1);
    app.setImageViewControllerType(2);  // the launch's set-up: no slideshow page on category screens
    ZVHomePageCalls::install(ZVHomePageCalls{});

    auto& model = ZVDataSourceManager::sharedInstance();
    model.reloadTemplateDataSourceFromDisk();
    const auto home = model.getCategoryTemplateContentForName(kHomeTemplate);
    if (!home) fail("the cache holds no home template");
    model.setCategoryTemplateAttribute(zvpage::getPageControllerInfoFromContent(*home), kHomeTemplate);
    return loop;
}

struct LaunchWay {
    double load = 0;   // cache → model
    double build = 0;  // model → the home page's HTML in its web view
    size_t htmlBytes = 0;
};

// What the launch does with a complete cache (Zelvo_IPadAppDelegate's
// requestSkeletonAndCategoryDataBasedOnPreload, then the home screen's first render).
LaunchWay launchWay(const sampleserver::SampleServer& server, const Json& settings) {
    auto loop = freshProcess(server, settings);
    LaunchWay way;
    const auto start = Clock::now();
    auto& cache = ZVCache::sharedCache();
    auto& model = ZVDataSourceManager::sharedInstance();
    {
        const auto content = cache.storedJsonForPath(kJsonStoredPath, ZVCacheDirectoryJSONData, ZVCache::JsonShape::Array);
        const auto skeleton =
            cache.storedJsonForPath(kSkeletonStoredPath, ZVCacheDirectoryJSONData, ZVCache::JsonShape::Array);
        if (!content || !skeleton) fail("the stored content or skeleton is unreadable");
        model.setDataSource(*content);
        model.setJsonSkeleton(*skeleton);
        model.checkDownloadedCat();
    }
    const auto loaded = Clock::now();
    auto screen = std::make_shared<ZVHomeViewController>();
    screen->setCategoryTemplateName(kHomeTemplate);
    screen->setWebRequest(platform::UrlRequest::withString(server.domainURL() + "categories/" + server.publication().netId));
    screen->isDelayLoadingEnabled = true;
    ZVUtilities::getAppDelegate().setTempViewController(screen);
    screen->view();
    loop->drain();
    ZVNewsArticleView* page = screen->currentArticleView();
    auto* web = page ? dynamic_cast<platform::HeadlessWebView*>(&page->webView()) : nullptr;
    if (!web || web->pageHTML().empty()) fail("the home screen made no page");
    way.load = seconds(loaded - start);
    way.build = seconds(Clock::now() - loaded);
    way.htmlBytes = web->pageHTML().size();
    ZVUtilities::getAppDelegate().setTempViewController(nullptr);
    return way;
}

// The JSON library alone on the same files; the trees are handed out so that freeing them is
// not timed (the model keeps its trees too).
double parseAlone(const std::vector<std::string>& paths, std::vector<Json>& trees) {
    const auto start = Clock::now();
    for (const auto& path : paths) {
        auto bytes = platform::readFile(path);
        if (!bytes) fail("cannot read " + path);
        trees.push_back(Json::parse(*bytes));
    }
    return seconds(Clock::now() - start);
}

#ifdef ZV_HAVE_SIMDJSON
// The same value tree built from simdjson's parse: what adopting it for the content would cost.
Json treeOf(simdjson::dom::element element) {
    switch (element.type()) {
        case simdjson::dom::element_type::ARRAY: {
            Json array = Json::array();
            for (simdjson::dom::element item : element.get_array()) array.push_back(treeOf(item));
            return array;
        }
        case simdjson::dom::element_type::OBJECT: {
            Json object = Json::object();
            for (simdjson::dom::key_value_pair field : element.get_object())
                object.emplace(std::string(field.key), treeOf(field.value));
            return object;
        }
        case simdjson::dom::element_type::INT64: return int64_t(element);
        case simdjson::dom::element_type::UINT64: return uint64_t(element);
        case simdjson::dom::element_type::DOUBLE: return double(element);
        case simdjson::dom::element_type::STRING: return std::string(std::string_view(element));
        case simdjson::dom::element_type::BOOL: return bool(element);
        case simdjson::dom::element_type::NULL_VALUE: return nullptr;
    }
    return nullptr;
}

struct SimdFigures {
    double parse = 0;  // simdjson's own tree
    double tree = 0;   // simdjson's parse and our value tree built from it
};

SimdFigures simdjsonOn(const std::vector<std::string>& paths, std::vector<Json>& trees) {
    SimdFigures figures;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Once untimed: the parser sizes its buffers on its first document.
    for (const auto& path : paths)
        if (parser.load(path).get(root)) fail("simdjson cannot read " + path);
    // Read from the file as the floor reads it.
    for (const auto& path : paths) {
        auto start = Clock::now();
        if (parser.load(path).get(root)) fail("simdjson cannot read " + path);
        figures.parse += seconds(Clock::now() - start);
        start = Clock::now();
        if (parser.load(path).get(root)) fail("simdjson cannot read " + path);
        trees.push_back(treeOf(root));
        figures.tree += seconds(Clock::now() - start);
    }
    return figures;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::pair<int, int> size = {200, 200};
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--rounds") == 0 && hasValue) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--size") == 0 && hasValue) {
            const auto parsed = sampleserver::parseGenerateSize(argv[++i]);
            if (!parsed) fail(std::string("--size: '") + argv[i] + "' is not CxA");
            size = *parsed;
        } else {
            std::fprintf(stderr, "usage: bench_model_load [--size CxA] [--rounds N]\n");
            return 2;
        }
    }
    std::string error;
    const auto design = sampleserver::Publication::load(sampleserver::defaultPublicationDir(), &error);
    if (!design) fail("cannot read the sample publication: " + error);

    // The publication, with the server's address written in as it is made (see bench_launch).
    const int port = bench::freePort();
    sampleserver::PublicationGenerator generator(*design);
    generator.setServerRoot("http://127.0.0.1:" + std::to_string(port));
    sampleserver::SampleServer server(generator.generate(size.first, size.second));
    server.setLogRequests(false);
    if (port == 0 || !server.start(port, &error)) fail("the local server did not start: " + error);

    // The cache as the program leaves it.
    const std::string home = bench::makeTempFolder("model-load");
    if (home.empty()) fail("no temporary folder");
    std::fprintf(stderr, "a cold launch of %dx%d makes the cache...\n", size.first, size.second);
    const bench::ReaderRun cold = bench::runReader(ZV_READER_PATH, home, server.domainURL(), std::chrono::seconds(600));
    if (!cold.ok()) fail("the cold launch failed: " + cold.lastLine());
    platform::Paths::setHomeRoot(home);
    const auto settings = platform::parseJson(
        postForSettings(server.domainURL() + "settings/getSettings/" + server.publication().netId + "/tablet"));
    if (!settings) fail("the app settings are no JSON");
    auto& cache = ZVCache::sharedCache();
    const std::vector<std::string> paths = {
        cache.cachePathForURL(kJsonStoredPath, ZVCacheDirectoryJSONData).value_or(""),
        cache.cachePathForURL(kSkeletonStoredPath, ZVCacheDirectoryJSONData).value_or("")};
    size_t contentBytes = 0;
    for (const auto& path : paths) contentBytes += platform::readFile(path).value_or("").size();

    std::vector<double> loads, builds, launches, floors, ratios;
    size_t htmlBytes = 0;
    platform::LogCapture quiet;  // the launch's log lines stay off the figures
    for (int r = 0; r < rounds; ++r) {
        std::fprintf(stderr, "round %d/%d\n", r + 1, rounds);
        quiet.clear();
        const LaunchWay way = launchWay(server, *settings);
        std::vector<Json> trees;
        const double floor = parseAlone(paths, trees);
        loads.push_back(way.load);
        builds.push_back(way.build);
        launches.push_back(way.load + way.build);
        floors.push_back(floor);
        ratios.push_back((way.load + way.build) / floor);
        htmlBytes = way.htmlBytes;
    }
    platform::MainLoop::setMain(std::make_shared<platform::ManualMainLoop>());
    platform::SharedInstances::resetAll();

    std::printf("publication: %d categories x %d articles; stored content and skeleton %.1f MB; home page %.1f MB\n",
                size.first, size.second, contentBytes / 1e6, htmlBytes / 1e6);
    std::printf("median of %d rounds:\n", rounds);
    std::printf("  cache -> model (read, parse, hand over):   %8.3f s\n", median(loads));
    std::printf("  model -> home page HTML in its web view:   %8.3f s\n", median(builds));
    std::printf("  the launch's way, both:                    %8.3f s\n", median(launches));
    std::printf("  floor: the same files, JSON library alone: %8.3f s\n", median(floors));
    std::printf("  ratio (median of the rounds' ratios):      %8.2fx\n", median(ratios));
#ifdef ZV_HAVE_SIMDJSON
    std::vector<double> simdParse, simdTree;
    for (int r = 0; r < rounds; ++r) {
        std::vector<Json> trees;
        const SimdFigures figures = simdjsonOn(paths, trees);
        simdParse.push_back(figures.parse);
        simdTree.push_back(figures.tree);
    }
    std::printf("simdjson on the same files (median of %d):\n", rounds);
    std::printf("  its own tree:                              %8.3f s\n", median(simdParse));
    std::printf("  its parse and our value tree built from it: %7.3f s\n", median(simdTree));
#endif
    bench::removeFolder(home);
    return 0;
}
