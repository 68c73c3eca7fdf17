#pragma once
// What the horizontal pager asks of the article screen it pages for: the article list it pages
// through (the pager appends the articles of an incremental fetch to it), the article-view event
// of a page the reader leaves, whether scrolling may fetch more articles, and which pages are ad
// pages. The article screen implements it; the pager finds it on the visible or top screen of the
// application's navigation stack by this capability, never by the screen's class.
//
// Main thread only.

#include "platform/Values.h"

#include <cstdint>
#include <optional>
#include <string>

class ESHorizontalBrowserArticleScreen {
public:
    virtual ~ESHorizontalBrowserArticleScreen() = default;

    // The article dictionaries ("item_id", "category_id", "item_title", …) the screen pages
    // through, and their replacement.
    virtual platform::Json articlesDataSource() const = 0;
    virtual void setArticlesDataSource(platform::Json articles) = 0;
    // Sends the article-view event of `article`; without a start time the screen measures from
    // its own start time.
    virtual void sendArticleAnalyticsWithTime(const platform::Json& article, const std::optional<std::string>& startTime) = 0;
    // Scrolling must not fetch more articles.
    virtual bool incrementalFetchOnScrollDisabled() const = 0;
    // The page at `index` is an in-list ad page.
    virtual bool isAdIndex(int32_t index) = 0;
};
