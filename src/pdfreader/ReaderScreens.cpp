// The reader's line in the screen factory: the document viewers ask it for a screen showing a
// stored PDF file.

#include <filesystem>

#include "pdfreader/PDFDocument.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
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

}  // namespace

void installReaderScreens() { ZVScreenFactory::setReaderMaker(makeReader); }
