#pragma once
// One user book on paged template pages: the article-list screen whose pages (template type 14,
// the template the screen URL's "tmpl" names, else "book.html") show the book record instead of a
// category's articles, and whose article links open the article screen over the book's items.
//
// Opened for a book URL ("…books/<N>/<owner>/<name>[?tmpl=…]") by the template screens' book
// navigation, which lets the screen find the record in the book store under the URL's last path
// component, or by a deep link, whose opener sets `bookInfoDict` first and leaves the user
// default "deepLinkUrl". A book that is neither supplied nor stored, or has no items, gives the
// "Book_Doesnt_Exist" alert and an empty screen. Every disappearance sends the book's view event.
//
// Main thread only.

#include "screens/ZVArticlesViewController.h"

class ZLBookViewController : public ZVArticlesViewController {
public:
    ZLBookViewController();
    explicit ZLBookViewController(std::string nibName);
    std::string className() const override { return "ZLBookViewController"; }

    // The book record shown (book_name, book_content, bookid, bitlyId).
    Json bookInfoDict = Json::object();

    void viewDidDisappear(bool animated) override;
    // Resolves the book record and sets the pages up over its items.
    void updateContentSize() override;
    void configurePageForIndex(ZVNewsArticleView& page, int64_t index) override;
    // The screen URL's "tmpl" value, or nil (the pages then take "book.html").
    std::optional<std::string> getTemplateName() override;
    // Every page shows the one book record.
    std::optional<Json> getItemForIndexForKey(long long index, const std::string& key) override;
    // Articles of the book open in the article screen over the book's items; other requests go
    // the list's way.
    void loadArticlePageForRequest(const std::optional<platform::UrlRequest>& request) override;
    // The book's view event so far ("ZelvoBookView").
    std::optional<ZVScreenAnalyticsEvent> activeScreenEvent() override;

    // Builds the view event and sends it through the book service.
    void createBookAnalyticsAndSend();
    // The view event's parameters; nullopt when no book is shown.
    std::optional<Json> bookViewEvent();
};
