#include "screens/richtext/ZLNativeArticleView.h"

#include "screens/ZVTemplatePageFormat.h"
#include "screens/richtext/ZLNativeArticleContent.h"

ZLNativeArticleView::ZLNativeArticleView(const platform::Rect& frame) : ZLNativeUIView(frame) {
    mTextView = std::make_shared<ZelvoTextView>(platform::Rect(0, 0, frame.size.width, frame.size.height));
    mTextView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    mTextView->setBackgroundColor(platform::Color::whiteColor());
    // Pages scrolled past its edges stay inside it, not under the toolbars and the status bar.
    mTextView->setClipsToBounds(true);
    mTextView->textViewDelegate = this;
    addSubview(mTextView);
}

ZLNativeArticleView::~ZLNativeArticleView() { mTextView->textViewDelegate = nullptr; }

void ZLNativeArticleView::draw() {
    const auto settings = zvpage::registerSettings(templateString);
    const platform::Json* native = settings ? platform::dictionaryForKey(*settings, "nativeUI") : nullptr;
    const ZLNativeArticleContent page = makeNativeArticleContent(jsonDict, native ? *native : platform::Json());
    photoViewerUrl.reset();
    if (!page.photoViewerUrl.empty()) photoViewerUrl = platform::Url(page.photoViewerUrl);
    ZelvoTextView& view = *mTextView;
    // The pages lie between the toolbars; a page too short for both insets keeps the whole height.
    const double height = bounds().size.height;
    const bool insetsFit = page.insetTop + page.insetBottom < height / 2;
    const double top = insetsFit ? page.insetTop : 0;
    view.setFrame(platform::Rect(0, top, bounds().size.width, height - (insetsFit ? page.insetTop + page.insetBottom : 0)));
    view.categoryTitle = page.categoryTitle;
    view.articleTitle = page.articleTitle;
    view.authorName = page.authorName.empty() ? std::nullopt : std::optional<std::string>(page.authorName);
    view.publicationDateString =
        page.publicationDateString.empty() ? std::nullopt : std::optional<std::string>(page.publicationDateString);
    view.themeColor = page.themeColor;
    view.featuredImageUrl = page.featuredImageUrl;
    view.numberOfColumnsInPortrait = page.numberOfColumnsInPortrait;
    view.numberOfColumnsInLandscape = page.numberOfColumnsInLandscape;
    view.setAttString(page.bodyText, page.images, page.sidebars);
    mTotalPages = 0;
    view.buildFrames();
    mDrawnSize = bounds().size;
}

void ZLNativeArticleView::refreshView() {
    draw();
    ZLNativeUIView::refreshView();
}

void ZLNativeArticleView::layoutSubviews() {
    ZLNativeUIView::layoutSubviews();
    // A new size lays the columns out again (a rotation also refreshes, a quarter second later).
    if (bounds().size != mDrawnSize && jsonDict.is_object()) draw();
}
