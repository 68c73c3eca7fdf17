#pragma once
// The document previewer: one file on a screen of its own. What it shows depends on the file:
//   a picture (PNG, JPEG, GIF)   the picture, fitted to the screen
//   a text file                  its text in a read-only, scrolling text view
//   a PDF                        its pages, through the maker the PDF reader installs
//   anything else                the file's name, type and size, and an "Open with…" button
//                                that hands the file to the desktop's program for it
// While it loads its item it puts an "Open with…" button in its navigation bar too. The subclass
// QLViewController keeps both away from documents that must not leave the reader.
//
// The data source names the file (its path); the delegate hears when the previewer goes. The
// previewer keeps whoever made it (`owner`) alive while it shows. It shows no template page:
// webRequest answers nothing, so screens that look for a page request along the navigation stack
// pass over it.
//
// Main thread only.

#include "platform/UrlRequest.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Button;
class View;
}  // namespace platform

class QLPreviewController;

class QLPreviewControllerDataSource {
public:
    virtual ~QLPreviewControllerDataSource() = default;
    virtual long numberOfPreviewItemsInPreviewController(QLPreviewController& controller) = 0;
    // The path of the file to show.
    virtual std::string previewItemAtIndex(QLPreviewController& controller, long index) = 0;
};

class QLPreviewControllerDelegate {
public:
    virtual ~QLPreviewControllerDelegate() = default;
    virtual void previewControllerWillDismiss(QLPreviewController& /*controller*/) {}
    virtual void previewControllerDidDismiss(QLPreviewController& /*controller*/) {}
};

class QLPreviewController : public platform::ViewController {
public:
    enum class ItemKind { Picture, Text, PDF, Other };
    // Text files are shown up to this many bytes; the rest is cut off with a note.
    static constexpr size_t kLongestText = 2 * 1024 * 1024;
    static constexpr int kOpenWithButtonTag = 6101;

    QLPreviewController();
    std::string className() const override { return "QLPreviewController"; }

    // Held weakly: the owner clears them or is kept alive through `owner`.
    QLPreviewControllerDataSource* dataSource = nullptr;
    QLPreviewControllerDelegate* delegate = nullptr;
    long currentPreviewItemIndex = 0;
    // Kept alive while the previewer lives (the data source and delegate's owner).
    std::shared_ptr<void> owner;

    // The file shown ("" before the view has loaded or without a data source).
    const std::string& itemPath() const { return itemPath_; }
    ItemKind itemKind() const { return itemKind_; }
    // The view showing the item (picture, text, pages or details).
    platform::View* contentView() const { return content_.get(); }
    // Re-reads the item from the data source.
    void reloadData();

    // What kind of file this is: by its first bytes for pictures and PDFs, by its name for text.
    static ItemKind itemKindForFile(const std::string& path);
    // The type as the details show it ("PDF document", "Word document", "ZIP file", "File").
    static std::string typeDescriptionForFile(const std::string& path);
    // "512 bytes", "12 KB", "3.4 MB".
    static std::string sizeDescription(unsigned long long bytes);

    // PDF pages come from the PDF reader: it installs a maker of a view showing the file's pages
    // (nullptr when the file does not open). Without one, a PDF shows its details.
    using PdfViewMaker = std::function<std::shared_ptr<platform::View>(const std::string& path, const platform::Rect& frame)>;
    static void setPdfViewMaker(PdfViewMaker maker);

    // No template page.
    virtual std::optional<platform::UrlRequest> webRequest() const { return std::nullopt; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    // Whether the item may leave the reader (the "Open with…" buttons); the subclass says no.
    virtual bool offersOpenWith() const { return true; }
    // Hands the file to the desktop.
    void openWithDesktop();

private:
    void showItem();
    std::shared_ptr<platform::View> makeDetailsView(const platform::Rect& frame);

    std::string itemPath_;
    ItemKind itemKind_ = ItemKind::Other;
    std::shared_ptr<platform::View> content_;
};
