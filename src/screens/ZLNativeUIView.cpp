/*
 * Lets a page drawn with native labels behave like a web page towards its owner. Data is placed in
 * `jsonDict`, `refreshView` draws it, and the base then reports the finished address and the end
 * of loading to the page delegate, in that order. A rotation runs the same refresh again after a
 * short delay. The plain page adds a title and a text, reduced from HTML to words, and sizes the
 * scrolling area to fit them.
 */
#include "screens/ZLNativeUIView.h"

#include "core/NSString+HTMLAdditions.h"
#include "core/ZVConstants.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/TextReplace.h"
#include "platform/ui/Application.h"
#include "screens/richtext/ZLNativeArticleContent.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace {

// The reserved "finished" report of template pages.
const char* const kFinishedUrl = "http://appsurl/finished";

}  // namespace

ZLNativeUIView::ZLNativeUIView(const platform::Rect& frame) : platform::ScrollView(frame) {
    setBackgroundColor(platform::Color::whiteColor());
    // The observer holds only a weak reference: a rotation after the view went refreshes nothing.
    mOrientationObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kDeviceOrientationDidChangeNotification, nullptr, [this](const platform::Notification&) {
            // The weak reference is taken when the notification arrives, not in the constructor,
            // where no shared pointer owns the view yet and the reference would be empty.
            std::weak_ptr<platform::View> weakSelf = weak_from_this();
            platform::MainLoop::main().postAfter(kRotationRefreshDelay, [weakSelf] {
                if (auto self = std::dynamic_pointer_cast<ZLNativeUIView>(weakSelf.lock())) self->refreshView();
            });
        });
}

ZLNativeUIView::~ZLNativeUIView() {
    // The observer's callback holds a plain pointer to this view, so it must be removed before the
    // view is gone.
    platform::NotificationCenter::defaultCenter().removeObserver(mOrientationObserver);
    mPageDelegate = nullptr;
}

void ZLNativeUIView::refreshView() { loadingFinished(); }

void ZLNativeUIView::loadingFinished() {
    ZLNativeUIViewDelegate* delegate = mPageDelegate;
    if (!delegate || !delegate->handlesWebViewRequests()) return;
    // The delegate may drop this page while it hears the report.
    std::shared_ptr<platform::View> keepAlive = weak_from_this().lock();
    // The answer is ignored: the request is a signal, and there is no load to allow or refuse.
    delegate->shouldStartLoad(*this, platform::UrlRequest::withString(kFinishedUrl), platform::NavigationType::Other);
    // The member is read again, not the local copy, because the delegate may have detached itself
    // during the first call.
    if (mPageDelegate) mPageDelegate->didFinishLoad(*this);
}

void ZLNativeUIView::openPhotoViewer() {
    if (!photoViewerUrl || !mPageDelegate || !mPageDelegate->handlesWebViewRequests()) return;
    std::shared_ptr<platform::View> keepAlive = weak_from_this().lock();
    mPageDelegate->shouldStartLoad(*this, platform::UrlRequest(*photoViewerUrl), platform::NavigationType::Other);
}

// The whole address has to match, so a finished address with a query added is not taken for this
// page's own report.
std::optional<ZVBridgeCommandUrl> ZLNativeUIView::reportOf(const platform::UrlRequest& request) const {
    const bool own = request.url == platform::Url(kFinishedUrl) || (photoViewerUrl && request.url == *photoViewerUrl);
    return own ? ZVBridgeCommandUrl::spelled(request) : std::nullopt;
}

std::string ZLNativeUIView::baseUrlStr() const { return ZVDomainURL.value(); }

// ---- the plain native page ------------------------------------------------------------------------

namespace {

constexpr double kMargin = 20;
constexpr double kTitleHeight = 60;

// The first of `keys` the data holds, as plain text: article texts are HTML, and a label shows
// their words, a paragraph's end as a blank line.
std::string firstText(const platform::Json& data, std::initializer_list<const char*> keys) {
    // The first key with a non-null value decides, even if its text turns out empty; later keys
    // are then not tried.
    for (const char* key : keys) {
        const platform::Json* value = platform::objectForKey(data, key);
        if (!value || value->is_null()) continue;
        // The line breaks go in before the tags are stripped, since the paragraph ends are lost
        // after that. "<p>One</p><p>Two</p>" becomes One, a blank line, Two, with the trailing
        // breaks trimmed below.
        std::string text = platform::replaceAll(platform::textOf(*value), "</p>", "</p>\n\n");
        // Entities are decoded after stripping, so an escaped "&lt;b&gt;" survives as the visible
        // text "<b>" and is not removed as a tag.
        text = stringByDecodingHTMLEntities(stringByStrippingHTML(text));
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        return text;
    }
    return std::string();
}

}  // namespace

std::string ZLNativeUIView::pageTitle() const {
    return jsonDict.is_object() ? firstText(jsonDict, {"item_title", "title"}) : std::string();
}

ZLPlainNativePageView::ZLPlainNativePageView(const platform::Rect& frame) : ZLNativeUIView(frame) {
    mTitle = std::make_shared<platform::Label>();
    mTitle->setFont(platform::Font::boldSystemFont(26));
    mTitle->setTextColor(platform::Color::blackColor());
    mTitle->setNumberOfLines(2);
    mText = std::make_shared<platform::Label>();
    mText->setFont(platform::Font::systemFont(17));
    mText->setTextColor(platform::Color::rgba(0.2, 0.2, 0.2, 1));
    // Zero means no limit on lines; the label's height is measured from its text in
    // `layoutSubviews`.
    mText->setNumberOfLines(0);
    addSubview(mTitle);
    addSubview(mText);
    layoutSubviews();
}

// Stacks title and text and derives the scrolling height. With insets of 44 and 50 and a text 500
// high, the title starts at 64, the text at 134, and the content is 64 + 60 + 10 + 500 + 20 + 50 =
// 704 high.
void ZLPlainNativePageView::layoutSubviews() {
    ZLNativeUIView::layoutSubviews();
    // The title and text begin below what the toolbars cover and end above it.
    const double top = mInsets.top + kMargin;
    // A view narrower than the two margins, 40 in all, gives a width of zero and not a negative
    // one.
    const double width = std::max(0.0, bounds().size.width - 2 * kMargin);
    mTitle->setFrame(platform::Rect(kMargin, top, width, kTitleHeight));
    const double textHeight = platform::Label::heightForText(mText->text(), mText->font(), width);
    mText->setFrame(platform::Rect(kMargin, top + kTitleHeight + 10, width, textHeight));
    setContentSize(platform::Size(bounds().size.width, top + kTitleHeight + 10 + textHeight + kMargin + mInsets.bottom));
}

void ZLPlainNativePageView::refreshView() {
    // Read again at each refresh, so a template set after construction takes effect.
    const ZLNativePageInsets insets = nativePageInsetsOfTemplate(templateString);
    mInsets.top = insets.top;
    mInsets.bottom = insets.bottom;
    const bool object = jsonDict.is_object();
    mTitle->setText(pageTitle());
    mText->setText(object ? firstText(jsonDict, {"item_description", "text"}) : std::string());
    // Laid out directly, so the frames and content size fit the new text before the base reports
    // the page finished.
    layoutSubviews();
    ZLNativeUIView::refreshView();
}
