// The favourites page layout: with paging on, each page is one of the favourites templates that
// hold a given number of items ("pObjCnt"), drawn at random, with a fitting rule for the last
// pages; with paging off, a plain page count by "objCnt".

#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "screens/ZVFavoriteViewController.h"

#include <cstdlib>

namespace {

using platform::Json;

// The entry's single key (the template name) and its settings.
std::optional<std::string> nameOfEntry(const Json& entry) {
    if (!entry.is_object() || entry.empty()) return std::nullopt;
    return entry.begin().key();
}

int64_t countOfEntry(const Json& entry) {
    if (!entry.is_object() || entry.empty()) return 0;
    return ZVFavoriteViewController::getArticlesTemplateItemsCount(entry.begin().value(), 1);
}

}  // namespace

int64_t ZVFavoriteViewController::getArticlesTemplateItemsCount(const Json& settings, int mode) {
    // A template without the key for this mode counts as holding 0 items, and
    // setGeneralFavoritesTemplate then leaves it out.
    const Json* value = platform::objectForKey(settings, ZVUtilities::getPageControllerKeyForMode(mode));
    return value ? platform::integerValue(*value) : 0;
}

// Splits the settings into entries of one key each, the shape that nameOfEntry and countOfEntry
// read. It appends without clearing, so a second call on its own would list each template twice.
void ZVFavoriteViewController::setGeneralFavoritesTemplate() {
    const auto attributes = ZVDataSourceManager::sharedInstance().getFavoritesTemplateArrtibutes();
    if (!attributes || !attributes->is_array()) return;
    for (const Json& entry : *attributes) {
        if (!entry.is_object()) continue;
        for (const auto& [key, settings] : entry.items()) {
            if (key.find("category_") != std::string::npos) continue;
            // A template that holds no item would never fill a page: the layout could not end.
            if (getArticlesTemplateItemsCount(settings, 1) < 1) {
                ZVLog("[TEMPLATE_STATE] Favourites template %s holds no item; not used for pages", key.c_str());
                continue;
            }
            articlesTemplates.push_back(Json{{key, settings}});
        }
    }
}

int64_t ZVFavoriteViewController::getArticlesRandomNoBound() const { return static_cast<int64_t>(articlesTemplates.size()); }

// Gives an index below bound, or -1 when there is nothing to draw from. A result of randomSource
// outside 0 to bound - 1 becomes 0, so a non-negative answer can index the templates directly.
int64_t ZVFavoriteViewController::getArticlesRandomNumberForIndex(int64_t bound) {
    if (bound < 1) return -1;
    const int64_t drawn = randomSource ? randomSource(bound) : std::rand() % bound;
    return drawn >= 0 && drawn < bound ? drawn : 0;
}

// Adds pages until count items are covered. Each round draws a template, but first tries to finish
// with one that fits the remainder exactly, then with the smart selection; failing both, it places
// the drawn one. With templates of 4 and 6 and 10 items, a drawn 4 leaves 6, which the other
// template closes. The loop ends because each admitted template holds at least 1 item, so placed
// keeps growing.
void ZVFavoriteViewController::randomizeTheTemplateArrayForCount(int64_t count) {
    if (articlesTemplates.empty() || count <= 0) return;
    int64_t placed = 0;
    for (;;) {
        const int64_t drawn = getArticlesRandomNumberForIndex(getArticlesRandomNoBound());
        if (isItemInRange(count - placed)) return;
        if (isSmartSelectionOfTemplateIsNeededOfCount(placed, count)) return;
        const Json& entry = articlesTemplates[static_cast<size_t>(drawn)];
        randomArticlesTemplateAttributes.push_back(entry);
        placed += countOfEntry(entry);
        if (placed >= count) return;
    }
}

// A hit also appends the page, so the caller must stop there. When several templates hold this
// count, the first in list order wins.
bool ZVFavoriteViewController::isItemInRange(int64_t count) {
    for (const Json& entry : articlesTemplates) {
        if (countOfEntry(entry) != count) continue;
        randomArticlesTemplateAttributes.push_back(entry);
        return true;
    }
    return false;
}

bool ZVFavoriteViewController::isSmartSelectionOfTemplateIsNeededOfCount(int64_t placed, int64_t total) {
    // Remainders of 3 to 7 are closed here with one or two templates. False means that nothing was
    // appended, so the caller can go on with its random draw.
    const int64_t remainder = total - placed;
    if (remainder < 3 || remainder > 7) return false;
    const auto counts = getSeperatedIndexForIndex(remainder);
    if (!counts) return false;
    for (int64_t c : *counts)
        if (auto entry = getDictinoryForIndex(c)) randomArticlesTemplateAttributes.push_back(*entry);
    return true;
}

// Picks counts in this order: an exact single, an exact pair, the first larger single, the first
// larger pair. j starts at i, so a template may pair with itself: counts 3 and 5 give 3 + 3 for 6.
// Counts 2 and 5 give 2 + 5 for 6, one place too many. Counts 2 and 3 cannot reach 7, so there is
// no answer.
std::optional<std::vector<int64_t>> ZVFavoriteViewController::getSeperatedIndexForIndex(int64_t remainder) const {
    std::vector<int64_t> counts;
    for (const Json& entry : articlesTemplates) counts.push_back(countOfEntry(entry));
    for (int64_t c : counts)
        if (c == remainder) return std::vector<int64_t>{c};
    for (size_t i = 0; i < counts.size(); ++i)
        for (size_t j = i; j < counts.size(); ++j)
            if (counts[i] + counts[j] == remainder) return std::vector<int64_t>{counts[i], counts[j]};
    for (int64_t c : counts)
        if (c > remainder) return std::vector<int64_t>{c};
    for (size_t i = 0; i < counts.size(); ++i)
        for (size_t j = i; j < counts.size(); ++j)
            if (counts[i] + counts[j] > remainder) return std::vector<int64_t>{counts[i], counts[j]};
    return std::nullopt;
}

// The last template with this count wins, while isItemInRange takes the first, so the two rules
// can place different templates of equal size.
std::optional<Json> ZVFavoriteViewController::getDictinoryForIndex(int64_t count) const {
    std::optional<Json> last;
    for (const Json& entry : articlesTemplates)
        if (countOfEntry(entry) == count) last = entry;
    return last;
}

// ---- page counts and slices ------------------------------------------------------------------------

int64_t ZVFavoriteViewController::getFavoritesPageCount() const {
    return static_cast<int64_t>(randomArticlesTemplateAttributes.size());
}

int64_t ZVFavoriteViewController::favoritesCount() const {
    const int64_t n = mFavoritesDataSource.is_array() ? static_cast<int64_t>(mFavoritesDataSource.size()) : 0;
    if (n == 0) return 1;
    int64_t perPage = 2;
    const auto attributes = ZVDataSourceManager::sharedInstance().getFavoritesTemplateArrtibutes();
    if (attributes && attributes->is_array() && !attributes->empty()) {
        const Json* settings = platform::objectForKey((*attributes)[0], "ZVFavorites");
        const Json* value = settings ? platform::objectForKey(*settings, KGeneralNoOfRows) : nullptr;
        if (value) perPage = platform::integerValue(*value);
    }
    // A template that claims no item per page would divide by zero: it shows two.
    if (perPage < 1) perPage = 2;
    // Rounds up so that a part-filled last page counts: 7 favourites at 3 per page give (7 + 2) /
    // 3 = 3 pages.
    return std::max<int64_t>(1, (n + perPage - 1) / perPage);
}

// Adds up the counts of the earlier pages: after pages of 4 and 6 items, page 2 starts at item 10.
// The key has to name the same count that countOfEntry reads for the page length, or slices would
// overlap or leave gaps.
int64_t ZVFavoriteViewController::getStaringItemIndexForItemIndex(int64_t page, const std::string& key) const {
    if (page <= 0 || page >= getFavoritesPageCount()) return 0;
    int64_t start = 0;
    for (int64_t p = 0; p < page; ++p) {
        const Json& entry = randomArticlesTemplateAttributes[static_cast<size_t>(p)];
        if (entry.is_object() && !entry.empty()) {
            const Json* value = platform::objectForKey(entry.begin().value(), key);
            if (value) start += platform::integerValue(*value);
        }
    }
    return start;
}

Json ZVFavoriteViewController::getItemForIndexRange(int64_t start, int64_t length) const {
    const int64_t n = mFavoritesDataSource.is_array() ? static_cast<int64_t>(mFavoritesDataSource.size()) : 0;
    Json slice = Json::array();
    if (start < 0 || start >= n || length <= 0) return slice;
    // The slice stops at the end of the list, as the last template may hold more than remains:
    // with 5 favourites, start 4 and length 3 give one item.
    for (int64_t i = start; i < std::min(n, start + length); ++i) slice.push_back(mFavoritesDataSource[static_cast<size_t>(i)]);
    return slice;
}

std::optional<Json> ZVFavoriteViewController::getItemForIndex(long long page) {
    const int64_t start = getStaringItemIndexForItemIndex(page, KPortaitNoOfRows);
    int64_t length = 0;
    if (page >= 0 && page < getFavoritesPageCount()) length = countOfEntry(randomArticlesTemplateAttributes[static_cast<size_t>(page)]);
    return getItemForIndexRange(start, length);
}

std::optional<std::string> ZVFavoriteViewController::getTemplateNameForIndex(long long page) {
    if (page < 0 || page >= getFavoritesPageCount()) return std::nullopt;
    return nameOfEntry(randomArticlesTemplateAttributes[static_cast<size_t>(page)]);
}

std::optional<std::string> ZVFavoriteViewController::getRandomArticlesTemplate() {
    const int64_t index = getArticlesRandomNumberForIndex(getArticlesRandomNoBound());
    if (index < 0) return std::nullopt;
    return nameOfEntry(articlesTemplates[static_cast<size_t>(index)]);
}
