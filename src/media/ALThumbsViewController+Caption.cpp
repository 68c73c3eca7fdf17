// The gallery's caption template and its built-in caption area.
//
// The template is one HTML text for all galleries, kept in the cache's templates folder once it
// has been fetched. Its fetch runs on a worker, never on the main thread: the gallery opens at
// once and the template, when it comes, is used from the next chrome update on.
//
// The built-in area is the gallery's own caption strip for customizers that make no caption
// panels: three labels stacked in a translucent strip above the bottom toolbar.

#include "media/ALThumbsViewController.h"

#include "core/ZVCache.h"
#include "core/ZVUtilities.h"
#include "media/ALPhotoSource.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "networking/ZVDownloadGate.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Reachability.h"
#include "platform/Url.h"

#include <algorithm>

namespace {

using Op = PhotoViewerCustomizationInterface::Operation;

// The strip's measures on a tablet and on a phone.
struct CaptionMetrics {
    double areaHeight;
    double margin;          // left of the labels; twice this is taken off their width
    double titleTop, titleHeight, titleFontSize;
    double imageTitleTop, imageTitleFontSize;
    double descriptionTop;
    double gap;             // between two stacked labels
};
constexpr CaptionMetrics kTabletCaption{127, 20, 15, 26, 24, 51, 16, 87, 10};
constexpr CaptionMetrics kPhoneCaption{92, 10, 0, 20, 20, 26, 14, 52, 6};
constexpr double kDescriptionHeight = 40;
constexpr double kDescriptionFontSize = 14;
constexpr int kDescriptionLines = 100;
constexpr double kCaptionMaximumHeight = 1200;
constexpr double kCaptionMinimumHeight = 60;

const CaptionMetrics& metrics() { return ZVUtilities::isIpadApp() ? kTabletCaption : kPhoneCaption; }

std::optional<std::string> storedCaptionPath() {
    return ZVCache::sharedCache().cachePathForKey(ALThumbsViewController::kCaptionTemplateFileName, ZVCacheDirectoryTemplates);
}

std::shared_ptr<platform::Label> captionLabel(const platform::Font& font) {
    auto label = std::make_shared<platform::Label>();
    label->setFont(font);
    label->setTextColor(platform::Color::whiteColor());
    label->setBackgroundColor(platform::Color::clearColor());
    label->setTextAlignment(platform::TextAlignment::Left);
    return label;
}

}  // namespace

// ---- the caption template -----------------------------------------------------------------------

std::optional<std::string> ALThumbsViewController::getStoredCaptionHtml() const {
    const auto path = storedCaptionPath();
    if (!path) return std::nullopt;
    auto text = platform::readFile(*path);
    if (!text || text->empty() || !platform::isValidUtf8(*text)) return std::nullopt;
    return text;
}

void ALThumbsViewController::downloadCaptionHTML(const std::string& url, double timeout) {
    captionHtmlUrl = url;
    captionHtml = getStoredCaptionHtml();
    // Once stored, the template is never fetched again; offline it is not fetched at all.
    if (captionHtml || !platform::Reachability::sharedReachability().isReachable()) return;
    const platform::Url address(url);
    if (address.scheme() != "http" && address.scheme() != "https") {
        ZVLog("[MEDIA] the caption template is not fetched: its address is not http(s)");
        return;
    }

    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    platform::DispatchQueue::global().async([weakSelf, url, timeout] {
        platform::UrlRequest request = platform::UrlRequest::withString(url);
        request.setKind(platform::RequestKind::Template);
        request.cachePolicy = platform::UrlRequestCachePolicy::ReloadIgnoringLocalCacheData;
        // The whole fetch, not only each wait, ends at the time-out: a trickling answer too.
        request.timeoutInterval = timeout;
        request.deadlineInterval = timeout;
        request.maximumBodyBytes = kCaptionTemplateMaximumBytes;
        ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::Template, request);
        std::string refusal = result.accepted() ? "" : result.reason();
        platform::runOnMain([weakSelf, url, refusal = std::move(refusal), body = result.takeBody()] {
            if (!refusal.empty()) {
                ZVLog("[MEDIA] the caption template of %s is not taken: %s", url.c_str(), refusal.c_str());
                return;
            }
            ZVLog("photo View Caption  received sucessfuly for URL - %s ", url.c_str());
            if (!ZVCache::sharedCache().storeStringOfTypeForKey(body, ZVCacheDirectoryTemplates, kCaptionTemplateFileName))
                ZVLog("[MEDIA] the caption template could not be stored; it serves this gallery only");
            if (auto self = std::dynamic_pointer_cast<ALThumbsViewController>(weakSelf.lock())) self->captionHtml = body;
        });
    });
}

// ---- the built-in caption area ------------------------------------------------------------------

void ALThumbsViewController::createCaptionView() {
    // The customizer's caption panels take its place.
    if (answers(Op::GetCaptionView)) return;
    if (!descriptionView) {
        const CaptionMetrics& m = metrics();
        descriptionView = std::make_shared<platform::View>();
        descriptionView->setBackgroundColor(platform::Color::rgba(40 / 255.0, 40 / 255.0, 40 / 255.0, 0.3));
        descriptionView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
        titleCaptionLabel = captionLabel({"Helvetica-Bold", m.titleFontSize, true});
        imageTitleLabel = captionLabel({"Helvetica-Bold", m.imageTitleFontSize, true});
        descriptionCaptionLabel = captionLabel({"Helvetica", kDescriptionFontSize, false});
        descriptionCaptionLabel->setNumberOfLines(kDescriptionLines);
        descriptionCaptionLabel->setLineBreakMode(platform::LineBreakMode::WordWrap);
        for (const auto& label : {titleCaptionLabel, imageTitleLabel, descriptionCaptionLabel}) descriptionView->addSubview(label);
        view().addSubview(descriptionView);
        resetDescriptionViewFrames();
    }
}

void ALThumbsViewController::resetDescriptionViewFrames() {
    if (!descriptionView) return;
    const CaptionMetrics& m = metrics();
    const platform::Rect bounds = view().bounds();
    const double width = bounds.width();
    descriptionView->setFrame({0, bounds.height() - getToolBarHeight() - m.areaHeight, width, m.areaHeight});
    const double labelWidth = width - 2 * m.margin;
    titleCaptionLabel->setFrame({m.margin, m.titleTop, labelWidth, m.titleHeight});
    imageTitleLabel->setFrame({m.margin, m.imageTitleTop, labelWidth, m.titleHeight});
    descriptionCaptionLabel->setFrame({m.margin, m.descriptionTop, labelWidth, kDescriptionHeight});
}

void ALThumbsViewController::captionTextsForIndex(int index, std::string& title, std::string& imageTitle,
                                                  std::string& caption) const {
    title = albumbTitle.value_or("");
    const auto photo = photoSource() ? std::dynamic_pointer_cast<ALPhoto>(photoSource()->photoAtIndex(index)) : nullptr;
    caption = photo ? photo->getCaption().value_or("") : "";
    const std::string escaped = photo ? photo->getImageTitle().value_or("") : "";
    // A title that does not decode is shown as it came.
    imageTitle = platform::removingPercentEncoding(escaped).value_or(escaped);
}

void ALThumbsViewController::resetCaptionViewAttributesForIndex(int index) {
    if (!answers(Op::GetCaptionView)) {
        createCaptionView();
        resetDescriptionViewFrames();
        std::string title, imageTitle, caption;
        captionTextsForIndex(index, title, imageTitle, caption);
        titleCaptionLabel->setText(title);
        imageTitleLabel->setText(imageTitle);
        descriptionCaptionLabel->setText(caption);
        platform::Rect description = descriptionCaptionLabel->frame();
        description.size.height = getHeightForString(caption, description.width());
        descriptionCaptionLabel->setFrame(description);

        // The labels with text stacked from the top; the others take no room.
        const CaptionMetrics& m = metrics();
        double next = m.titleTop;
        bool any = false;
        for (const auto& label : {titleCaptionLabel, imageTitleLabel, descriptionCaptionLabel}) {
            if (label->text().empty()) {
                label->setFrame({});
                continue;
            }
            platform::Rect frame = label->frame();
            frame.origin.y = next;
            label->setFrame(frame);
            next = frame.maxY() + m.gap;
            any = true;
        }
        if (!any) {
            // Nothing to say about this photo: the strip goes, and comes back with the next text.
            descriptionView->removeFromSuperview();
            descriptionView.reset();
            titleCaptionLabel.reset();
            imageTitleLabel.reset();
            descriptionCaptionLabel.reset();
        } else {
            const double height = next - m.gap + m.titleTop;
            const platform::Rect bounds = view().bounds();
            descriptionView->setFrame({0, bounds.height() - getToolBarHeight() - height, bounds.width(), height});
        }
    }
    resetShareButtonFrame();
}

double ALThumbsViewController::getHeightForString(const std::string& text, double width) const {
    const double height = platform::Label::heightForText(text, {"Helvetica", kDescriptionFontSize, false}, width);
    return std::max(kCaptionMinimumHeight, std::min(kCaptionMaximumHeight, height));
}

void ALThumbsViewController::hideBottomCaptionView(bool hide) {
    // A strip removed for a photo without texts is laid out again for the photo on screen rather
    // than shown empty.
    if (!descriptionView) resetCaptionViewAttributesForIndex(mCurrentIndex);
    if (descriptionView) descriptionView->setHidden(hide);
    if (closeButton_) closeButton_->setHidden(hide);
}

bool ALThumbsViewController::isDesciptionEmpty() const {
    const auto photo = getPhotoInfo();
    return !photo || (photo->getCaption().value_or("").empty() && photo->getTitle().value_or("").empty());
}
