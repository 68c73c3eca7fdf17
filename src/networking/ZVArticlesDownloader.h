#pragma once
// Downloads the article list of one category or subcategory with a synchronous platform POST on
// the facade's articles queue and stores it in that category's dictionary (in the content model
// and the stored content JSON; during a background fetch in the staged copy only). Reports to the
// facade on the main thread, exactly once: finished, or failed (transport error, an answer outside
// 2xx, an answer that is not a JSON array, a list with fewer articles than the category keeps, or
// cancelled before or while it ran).

#include <atomic>
#include <optional>
#include <string>

#include "networking/ZVOperation.h"
#include "platform/Values.h"

class ZVArticlesDownloader : public ZVOperation {
public:
    bool isRootCategory = false;
    std::string categoryId;
    std::string rootCategoryId;

    void main() override;

    // `category` itself when its cid is the id, else its first direct subcategory with that cid.
    static std::optional<platform::Json> getCategoryForID(const std::string& categoryId, const platform::Json& category);
    // The request URL (a background fetch asks for as many items as the category holds, 20 when unknown).
    std::string articlesURL() const;
    // What a background fetch stores of a category's articles when the server answered its first
    // `asked` of them with `answer`: a page as full as asked may end before the category does, so
    // the kept articles (`kept`, null for none) it does not name follow it, in their order.
    static platform::Json listToStore(const platform::Json& answer, const platform::Json* kept, long long asked);
    // Reports the end to the facade once (later calls do nothing).
    void reportToFacade(bool success);

protected:
    bool listensForCancelNotification() const override { return false; }

private:
    bool storeArticles(const platform::Json& list);
    // The list that replaces the category's kept one (a background fetch's with the kept articles
    // its page did not reach), judged against the category kept: a list that holds less than is
    // kept while the server still lists the category is refused, whichever download brought it.
    std::optional<platform::Json> listReplacingTheKeptOne(const platform::Json& answer, std::string* why) const;
    std::atomic<bool> reported_{false};
};
