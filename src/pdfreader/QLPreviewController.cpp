/*
 * Shows one file from a data source as a picture, text, PDF pages or a plain card with its name,
 * type and size. Loading the view or calling for a reload fetches the item's path, and the display
 * step then sorts the file by its first bytes, and by its extension if those say nothing. A kind
 * that yields no view falls back to the card, so the screen has content even for an empty path.
 * PDF views come from a maker that must be set beforehand, shared by all controllers. Both open
 * buttons lead to one hand-over method, which checks permission itself.
 */
#include "pdfreader/QLPreviewController.h"

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "networking/ZVFailureWords.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

using platform::Color;
using platform::Rect;

// One maker for the whole process, built at the first call, so it can be set before any controller
// exists. While unset it tests false and PDFs get the details card.
QLPreviewController::PdfViewMaker& pdfViewMaker() {
    static QLPreviewController::PdfViewMaker maker;
    return maker;
}

// Only the last extension counts and its dot is dropped: "Notes.TXT" gives "txt", "a.tar.gz" gives
// "gz", and a name without one gives "". The lists compared with it are in lower case.
std::string lowercaseExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    // Taking the character as unsigned matters: tolower is undefined for the negative values that
    // bytes above 0x7F have where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension;
}

// The first bytes of a file ("" when it does not read).
std::string headOf(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // A file shorter than `count` sets the stream's fail state but still counts what it read, so
    // the string is cut to that count; a file that did not open counts 0.
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

bool isTextExtension(const std::string& extension) {
    static const char* const kText[] = {"txt", "text", "csv", "tsv", "md", "log", "json", "xml", "ini", "conf", "yaml", "yml"};
    return std::any_of(std::begin(kText), std::end(kText), [&](const char* e) { return extension == e; });
}

// The text with every byte sequence that is no UTF-8 character replaced by U+FFFD.
std::string validUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A stray
        // continuation byte such as 0x80 matches no pattern and gets 0, which counts as invalid.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length is checked against the end before the continuation bytes are read. 0xC0 and
        // 0xC1 are refused because they could only encode ASCII in two bytes.
        bool ok = length > 0 && i + length <= bytes.size() && !(length == 2 && c < 0xC2);
        for (size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (ok && c == 0) ok = false;  // NUL would end the text in the views
        if (ok) {
            out.append(bytes, i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a broken one survives: C3
            // 28 becomes U+FFFD and then "(". A three-byte character cut off after two bytes gives
            // two replacements.
            ++i;
        }
    }
    return out;
}

}  // namespace

QLPreviewController::QLPreviewController() = default;

void QLPreviewController::setPdfViewMaker(PdfViewMaker maker) { pdfViewMaker() = std::move(maker); }

// Content goes before the name: a PDF called "notes.txt" is still a PDF. The extension decides
// only for text, which has no signature to look for.
QLPreviewController::ItemKind QLPreviewController::itemKindForFile(const std::string& path) {
    // Picture headers give the size within the first few kilobytes.
    const std::string head = headOf(path, 8192);
    if (head.rfind("%PDF-", 0) == 0) return ItemKind::PDF;
    if (platform::Image::readHeader(head)) return ItemKind::Picture;
    if (isTextExtension(lowercaseExtension(path))) return ItemKind::Text;
    return ItemKind::Other;
}

// Goes by the name alone, unlike itemKindForFile, and does not open the file. An extension not in
// the table is shown in capitals, "xyz" as "XYZ file".
std::string QLPreviewController::typeDescriptionForFile(const std::string& path) {
    static const std::map<std::string, std::string> kTypes = {
        {"pdf", "PDF document"},       {"doc", "Word document"},       {"docx", "Word document"},
        {"odt", "Text document"},      {"rtf", "Rich text document"},  {"xls", "Spreadsheet"},
        {"xlsx", "Spreadsheet"},       {"ods", "Spreadsheet"},         {"ppt", "Presentation"},
        {"pptx", "Presentation"},      {"odp", "Presentation"},        {"zip", "ZIP archive"},
        {"epub", "E-book"},            {"mp3", "Audio file"},          {"m4a", "Audio file"},
        {"mp4", "Video file"},         {"mov", "Video file"},          {"png", "PNG picture"},
        {"jpg", "JPEG picture"},       {"jpeg", "JPEG picture"},       {"gif", "GIF picture"},
        {"txt", "Plain text"},         {"html", "Web page"},           {"htm", "Web page"},
    };
    const std::string extension = lowercaseExtension(path);
    if (const auto it = kTypes.find(extension); it != kTypes.end()) return it->second;
    if (extension.empty()) return "File";
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return upper + " file";
}

// Units are decimal, 1 KB being 1000 bytes. Kilobytes are rounded by adding half a unit before the
// integer division: 1499 gives "1 KB" and 1500 gives "2 KB".
std::string QLPreviewController::sizeDescription(unsigned long long bytes) {
    char text[64];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%llu byte%s", bytes, bytes == 1 ? "" : "s");
    } else if (bytes < 1000 * 1000) {
        std::snprintf(text, sizeof text, "%llu KB", (bytes + 500) / 1000);
    } else if (bytes < 1000ULL * 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    }
    return text;
}

void QLPreviewController::viewDidLoad() {
    view().setBackgroundColor(Color::whiteColor());
    reloadData();
}

// May be called before the view exists: then only the path is stored, and viewDidLoad calls this
// again to show it. With no data source, or an index past its last item, the path stays empty and
// the details card appears.
void QLPreviewController::reloadData() {
    itemPath_.clear();
    if (dataSource && dataSource->numberOfPreviewItemsInPreviewController(*this) > currentPreviewItemIndex)
        itemPath_ = dataSource->previewItemAtIndex(*this, currentPreviewItemIndex);
    if (isViewLoaded()) showItem();
}

// Replaces whatever was shown, so it can run repeatedly. Each case either sets content_ or leaves
// it null to ask for the details card.
void QLPreviewController::showItem() {
    if (content_) content_->removeFromSuperview();
    content_.reset();
    const Rect frame = view().bounds();
    itemKind_ = itemPath_.empty() ? ItemKind::Other : itemKindForFile(itemPath_);
    setTitle(fs::path(itemPath_).filename().string());
    switch (itemKind_) {
        case ItemKind::Picture: {
            auto image = platform::Image::withContentsOfFile(itemPath_);
            // A readable header does not promise a picture that decodes; when it fails, the
            // details are shown.
            if (!image) break;
            auto picture = std::make_shared<platform::ImageView>(frame);
            picture->setImage(std::move(image));
            picture->setContentMode(platform::ContentMode::ScaleAspectFit);
            content_ = picture;
            break;
        }
        case ItemKind::Text: {
            std::error_code sizeError;
            const auto size = fs::file_size(itemPath_, sizeError);
            std::string bytes = headOf(itemPath_, kLongestText);
            // No bytes from a file that is not empty means it could not be read. A failed
            // file_size returns the largest value, so a missing file ends here too, while a truly
            // empty file gets an empty text view.
            if (bytes.empty() && size > 0) break;
            std::string text = validUtf8(bytes);
            if (size > kLongestText) text += "\n\n[… the rest of the file is not shown]";
            auto textView = std::make_shared<platform::TextView>(frame);
            textView->setText(std::move(text));
            textView->setEditable(false);
            content_ = textView;
            break;
        }
        case ItemKind::PDF:
            if (pdfViewMaker()) content_ = pdfViewMaker()(itemPath_, frame);
            if (!content_) ZVLog("[PREVIEW] the pages of %s cannot be shown here; its details are", fs::path(itemPath_).filename().c_str());
            break;
        case ItemKind::Other:
            break;
    }
    if (!content_) content_ = makeDetailsView(frame);
    content_->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    view().addSubview(content_);
    // The previewer's own bar button for the item, as it has it while it loads.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // The handler holds the controller weakly, since the controller's own navigation item keeps
    // the button and a strong reference would form a cycle. The button is set even when
    // offersOpenWith() is false.
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        platform::BarButtonSystemItem::Action, [weak](platform::BarButtonItem&) {
            if (auto self = std::static_pointer_cast<QLPreviewController>(weak.lock())) self->openWithDesktop();
        }));
}

std::shared_ptr<platform::View> QLPreviewController::makeDetailsView(const Rect& frame) {
    auto details = std::make_shared<platform::View>(frame);
    details->setBackgroundColor(Color::whiteColor());
    std::error_code sizeError;
    // The error_code form does not throw, so a missing file or an empty path still gets a card,
    // with "size unknown".
    const auto size = fs::file_size(itemPath_, sizeError);
    const std::string lines[] = {
        fs::path(itemPath_).filename().string(),
        typeDescriptionForFile(itemPath_),
        sizeError ? std::string("size unknown") : sizeDescription(size),
    };
    // The stack starts 80 above the middle. In a frame 600 high the labels sit at 220, 254 and
    // 280, and the button at 306 + 16 = 322.
    double y = frame.size.height / 2 - 80;
    for (size_t i = 0; i < 3; ++i) {
        auto label = std::make_shared<platform::Label>(Rect(20, y, frame.size.width - 40, i == 0 ? 28 : 22));
        label->setText(lines[i]);
        label->setFont(i == 0 ? platform::Font::boldSystemFont(20) : platform::Font::systemFont(15));
        label->setTextColor(i == 0 ? Color::blackColor() : Color::grayColor());
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
        details->addSubview(label);
        y += i == 0 ? 34 : 26;
    }
    if (offersOpenWith()) {
        auto button = std::make_shared<platform::Button>(Rect(frame.size.width / 2 - 80, y + 16, 160, 40),
                                                         platform::ButtonType::System);
        button->setTag(kOpenWithButtonTag);
        button->setTitle(std::string("Open with\xE2\x80\xA6"));
        button->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin);
        std::weak_ptr<platform::ViewController> weak = weak_from_this();
        button->addAction(
            [weak](platform::Control&) {
                if (auto self = std::static_pointer_cast<QLPreviewController>(weak.lock())) self->openWithDesktop();
            },
            platform::ControlEventTouchUpInside);
        details->addSubview(button);
    }
    return details;
}

void QLPreviewController::openWithDesktop() {
    // A document that must not leave the reader never does, whatever button asked.
    if (!offersOpenWith() || itemPath_.empty()) return;
    const platform::Url url = platform::Url::fileUrlWithPath(itemPath_);
    ZVFailureWords::handOver(url, ZVHandOver::Document);
}

// Also runs when another screen merely covers this one; the delegate hears of it only when the
// controller is leaving its parent.
void QLPreviewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    if (isMovingFromParentViewController() && delegate) delegate->previewControllerWillDismiss(*this);
}

void QLPreviewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    if (!isMovingFromParentViewController()) return;
    // Keeps the controller alive to the end of this method, as the delegate's callback or the
    // release of the owner may drop the last other reference.
    auto self = shared_from_this();
    if (delegate) delegate->previewControllerDidDismiss(*this);
    // The owner may go now; the data source and delegate go with it.
    dataSource = nullptr;
    // Both pointers are cleared before the owner is released, so neither is left pointing at an
    // object that went with it. The delegate has had its last call by then.
    delegate = nullptr;
    owner.reset();
}
