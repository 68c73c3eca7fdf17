// Benchmark: load the cached content of a large publication (100 categories of 200 articles)
// into the content model, and read + parse the same files with the JSON library alone. Prints
// both times and their ratio; exits 1 when loading takes more than twice the plain parse.
//
//   bench_model_load [--rounds N]

#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "platform/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using platform::Json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRoots = 20;
constexpr int kSubcategoriesPerRoot = 4;  // 20 roots + 80 subcategories = 100 categories
constexpr int kArticlesPerCategory = 200;

Json articles(int categoryId) {
    Json list = Json::array();
    for (int i = 0; i < kArticlesPerCategory; ++i) {
        const std::string id = std::to_string(categoryId * 1000 + i);
        list.push_back(Json{
            {"item_id", id},
            {"category_id", categoryId},
            {"item_title", "Article " + id + " of category " + std::to_string(categoryId)},
            {"image_url", "http://127.0.0.1:8089/images/" + id + ".jpg"},
            {"item_description", "<p>Body of article " + id + ", long enough to look like a summary of a real "
                                 "story with <b>markup</b> and an <img src=\"http://127.0.0.1:8089/i/" + id + ".png\"></p>"},
            {"img_det", Json::array({Json{{"link", "http://127.0.0.1:8089/i/" + id + "-1.jpg"}, {"desc", "<p>caption</p>"}}})},
            {"link", "http://example.org/stories/" + id},
            {"media_url", ""},
            {"article_tmpl", i % 10 == 0 ? "feature.html" : ""},
            {"item_addDateTime", "2026-01-02 14:30:00"},
            {"total_records", kArticlesPerCategory},
        });
    }
    return list;
}

Json category(int id, bool withArticles) {
    Json node = {{"cid", id}, {"category_title", "Category " + std::to_string(id)}, {"category_order", std::to_string(id)},
                 {"category_image_url", "http://127.0.0.1:8089/c/" + std::to_string(id) + ".png"},
                 {"articles_tmpl", "articles_list.html"}, {"subcats", Json::array()}};
    if (withArticles) node[std::to_string(id)] = articles(id);
    return node;
}

std::pair<Json, Json> publication() {
    Json content = Json::array(), skeleton = Json::array();
    for (int r = 1; r <= kRoots; ++r) {
        Json root = category(r * 100, true), bare = category(r * 100, false);
        for (int s = 1; s <= kSubcategoriesPerRoot; ++s) {
            root["subcats"].push_back(category(r * 100 + s, true));
            bare["subcats"].push_back(category(r * 100 + s, false));
        }
        content.push_back(std::move(root));
        skeleton.push_back(std::move(bare));
    }
    return {std::move(content), std::move(skeleton)};
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The model's way in: the cache finds and reads the stored files, the model takes the parsed
// trees.
double loadIntoModel() {
    auto start = Clock::now();
    auto& cache = ZVCache::sharedCache();
    auto& model = ZVDataSourceManager::sharedInstance();
    auto content = platform::parseJson(cache.dataForPath(kJsonStoredPath, ZVCacheDirectoryJSONData).value_or(""));
    auto skeleton = platform::parseJson(cache.dataForPath(kSkeletonStoredPath, ZVCacheDirectoryJSONData).value_or(""));
    if (!content || !skeleton) {
        std::fprintf(stderr, "stored content unreadable\n");
        std::exit(2);
    }
    model.setDataSource(std::move(*content));
    model.setJsonSkeleton(std::move(*skeleton));
    double elapsed = seconds(Clock::now() - start);
    if (model.getArticlesCountForCategoryid(std::string("2004")) != kArticlesPerCategory) {
        std::fprintf(stderr, "model does not hold the publication\n");
        std::exit(2);
    }
    return elapsed;
}

// The JSON library alone on the same files.
// The parsed trees are handed out so that freeing them is not timed (the model keeps its trees
// too).
double parseAlone(const std::vector<std::string>& paths, std::vector<Json>& parsedTrees) {
    auto start = Clock::now();
    size_t total = 0;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::string bytes(static_cast<size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        parsedTrees.push_back(Json::parse(bytes));
        total += parsedTrees.back().size();
    }
    double elapsed = seconds(Clock::now() - start);
    if (total == 0) std::exit(2);
    return elapsed;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    }
    platform::TemporaryHome home;

    auto [content, skeleton] = publication();
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setDataSource(content);
    if (!model.saveJsonData() ||
        !ZVCache::sharedCache().storeDataOfTypeForPath(platform::toJsonText(skeleton), ZVCacheDirectoryJSONData,
                                                       kSkeletonStoredPath)) {
        std::fprintf(stderr, "cannot write the publication\n");
        return 2;
    }
    const std::vector<std::string> paths = {
        *ZVCache::sharedCache().cachePathForURL(kJsonStoredPath, ZVCacheDirectoryJSONData),
        *ZVCache::sharedCache().cachePathForURL(kSkeletonStoredPath, ZVCacheDirectoryJSONData)};

    std::vector<double> loads, parses;
    for (int r = 0; r < rounds; ++r) {
        ZVDataSourceManager::resetSharedInstanceForTesting();
        loads.push_back(loadIntoModel());
        std::vector<Json> parsedTrees;
        parses.push_back(parseAlone(paths, parsedTrees));
    }
    const double load = median(loads), parse = median(parses), ratio = load / parse;
    std::printf("publication: %d categories x %d articles\n", kRoots * (1 + kSubcategoriesPerRoot), kArticlesPerCategory);
    std::printf("load into model:   %.3f s (median of %d)\n", load, rounds);
    std::printf("JSON library only: %.3f s (median of %d)\n", parse, rounds);
    std::printf("ratio: %.2f (limit 2.00)\n", ratio);
    return ratio <= 2.0 ? 0 : 1;
}
