#pragma once
// The article-list screen. The shell tells it apart from other screens (a push of an article
// list resets the followed-link counter); its page and loading come with the template screens.

#include "platform/Values.h"
#include "templates/ZVViewController.h"

#include <string>

class ZVArticlesViewController : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    std::string className() const override { return "ZVArticlesViewController"; }

    ZVScreenKind screenKind() const override { return ZVScreenKind::Articles; }
    bool clearsStackOnPush() const override { return true; }
    void setListedCategory(const std::string& categoryId, const std::string& url) override {
        articleId = categoryId;
        urlString = url;
    }

    std::string urlString;
    std::string articlesTemplateName;
    // Template settings keyed by page number.
    platform::Json multiArticlesTemplate = platform::Json::object();
    bool isHomeViewController = false;
    std::string articleId;
};
