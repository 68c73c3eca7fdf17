#pragma once
// The native article page: a template whose "nativeUI" settings name "ZLNativeArticleView" has
// its article drawn as text columns instead of a web page — category header, title, featured
// picture, author and date, then the deck and the body with its pictures and boxes, paged
// vertically with the columns a page that the orientation gives (ZLNativeArticleContent.h names
// every field and setting it reads).
//
// It reports "finished" to its page view after each drawing, as a template page does, and a tap
// on the featured picture opens the article's gallery through the page's bridge.
//
// Main thread only.

#include <memory>

#include "screens/ZLNativeUIView.h"
#include "screens/richtext/ZelvoTextView.h"

class ZLNativeArticleView : public ZLNativeUIView, public ZelvoTextViewProtocol {
public:
    static constexpr const char* kClassName = "ZLNativeArticleView";
    explicit ZLNativeArticleView(const platform::Rect& frame = {});
    ~ZLNativeArticleView() override;
    std::string className() const override { return kClassName; }

    void refreshView() override;
    void layoutSubviews() override;

    const std::shared_ptr<ZelvoTextView>& textView() const { return mTextView; }
    // Pages of the last drawing, and the one shown (zero-based).
    int64_t totalPages() const { return mTotalPages; }
    int64_t currentPage() const { return mCurrentPage; }

    // ZelvoTextViewProtocol
    void updateTotalPages(int64_t pages) override { mTotalPages = pages; }
    void currentPageChangedToPage(int64_t page) override { mCurrentPage = page; }
    void openPhotoViewer() override { ZLNativeUIView::openPhotoViewer(); }

private:
    void draw();

    std::shared_ptr<ZelvoTextView> mTextView;
    platform::Size mDrawnSize;
    int64_t mTotalPages = 0;
    int64_t mCurrentPage = 0;
};
