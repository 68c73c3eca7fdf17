#pragma once
// Publications of any size, for benchmarks and load runs: C root categories of A articles each,
// built on a design publication (samples/publication). The design's settings, message table,
// ads, favourites, templates, resources and images are kept as they are; the design's own
// categories and articles serve as patterns for the made ones, so every field the reader reads
// is present in the same form, and the pictures are the design's images reused by name. The
// cache status keeps the design's tabs 0, 2, 3 and 4 (and its home page and app info) and gets
// one tab-5 entry per made category, stamped with the category's newest article.

#include <string>
#include <vector>

#include "Publication.h"

namespace sampleserver {

class PublicationGenerator {
public:
    explicit PublicationGenerator(const Publication& design);

    // `categoryCount` root categories without subcategories, `articlesPerCategory` articles in
    // each, newest first. Counts below zero are taken as zero.
    Publication generate(int categoryCount, int articlesPerCategory) const;

    // The made categories and articles name this server root ("http://127.0.0.1:PORT") where
    // they would hold the server placeholder, so that a server started on that port has nothing
    // to fill in in the large content answers. Empty (the default) keeps the placeholder.
    void setServerRoot(std::string root) { serverRoot_ = std::move(root); }

private:
    Json makeCategory(int index) const;
    Json makeArticle(int categoryIndex, int articleIndex, int articlesPerCategory, const std::string& cid) const;
    std::string pictureURL(const std::vector<std::string>& pictures, long n) const;

    Publication design_;
    std::vector<Json> categoryPatterns_;
    std::vector<Json> articlePatterns_;
    std::vector<std::string> categoryPictures_;  // image file names
    std::vector<std::string> articlePictures_;
    std::string listTemplate_;
    std::string pageTemplate_;
    std::string serverRoot_;
};

}  // namespace sampleserver
