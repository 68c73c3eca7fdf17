// The reader's line in the screen factory: the document viewers ask it for a screen showing a
// stored PDF file. The previewer shows a PDF on the reader too, as a view of its own screen.

#include <filesystem>

#include "pdfreader/PDFDocument.h"
#include "pdfreader/QLPreviewController.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/Log.h"
#include "screens/ZVScreenFactory.h"

namespace {

std::shared_ptr<platform::ViewController> makeReader(const ZVScreenFactory::ReaderRequest& request,
                                                     platform::Error* error) {
    // The file is opened once here so that a file that is no PDF, locked or damaged is refused
    // with its reason, before anything is shown.
    platform::Error why;
    if (!CGPDFDocumentCreateUsingUrl(request.filePath, std::nullopt, &why)) {
        ZVLog("[READER] %s does not open: %s", std::filesystem::path(request.filePath).filename().c_str(),
              why.localizedDescription().c_str());
        if (error) *error = why;
        return nullptr;
    }
    auto document = ReaderDocument::withDocumentFilePath(request.filePath, std::nullopt);
    auto viewer = ReaderViewController::initWithReaderDocument(document);
    if (!viewer) {
        if (error) *error = platform::Error(kReaderPDFErrorDomain, ReaderPDFErrorUnreadable,
                                            {{"NSLocalizedDescription", "The file cannot be read."}});
        return nullptr;
    }
    viewer->lastScreenInterfaceOrientation =
        static_cast<platform::InterfaceOrientation>(request.lastScreenInterfaceOrientation);
    viewer->setPdfInfoDict(request.pdfInfo.is_object() ? request.pdfInfo : platform::Json::object());
    return viewer;
}

// The reader inside the previewer: its pages and page bar under the previewer's own bar, which
// closes it (the reader's toolbar, with its Done, is left out). The page and bookmarks are kept
// when the view leaves the window, as on Done.
class ReaderPreviewView : public platform::View {
public:
    ReaderPreviewView(const platform::Rect& frame, std::shared_ptr<ReaderViewController> viewer)
        : platform::View(frame), viewer_(std::move(viewer)) {
        platform::View& pages = viewer_->view();
        pages.setFrame(bounds());
        pages.setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        if (auto* toolbar = viewer_->mainToolbar()) toolbar->removeFromSuperview();
        addSubview(viewer_->view().shared_from_this());
    }
    ~ReaderPreviewView() override {
        if (shown_) viewer_->closeDocument();
    }
    std::string className() const override { return "ReaderPreviewView"; }
    ReaderViewController& viewer() const { return *viewer_; }

    void didMoveToWindow() override {
        platform::View::didMoveToWindow();
        if (window() && !shown_) {
            shown_ = true;
            viewer_->beginAppearanceTransition(true, false);
            viewer_->endAppearanceTransition();
        } else if (!window() && shown_) {
            shown_ = false;
            viewer_->beginAppearanceTransition(false, false);
            viewer_->endAppearanceTransition();
            viewer_->closeDocument();
        }
    }

private:
    std::shared_ptr<ReaderViewController> viewer_;
    bool shown_ = false;
};

std::shared_ptr<platform::View> makePreviewPages(const std::string& path, const platform::Rect& frame) {
    ZVScreenFactory::ReaderRequest request;
    request.filePath = path;
    auto viewer = std::static_pointer_cast<ReaderViewController>(makeReader(request, nullptr));
    if (!viewer) return nullptr;
    return std::make_shared<ReaderPreviewView>(frame, std::move(viewer));
}

}  // namespace

void installReaderScreens() {
    ZVScreenFactory::setReaderMaker(makeReader);
    QLPreviewController::setPdfViewMaker(makePreviewPages);
    // The window's Ctrl+P prints the document the viewer shows.
    static const bool printInstalled = [] {
        platform::PrintCommand::addHandler([](platform::ViewController& top) {
            auto* viewer = dynamic_cast<ReaderViewController*>(&top);
            return viewer && viewer->printCommand();
        });
        return true;
    }();
    (void)printInstalled;
}
