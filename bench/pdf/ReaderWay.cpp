// The reader's way to a page: the document's record (read, or made on a first open), a handle of
// its own through the one opener, and the stored page drawn fitted into the view.

#include <chrono>
#include <cmath>
#include <string>

#include "Ways.h"
#include "pdfreader/PDFDocument.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderThumbCache.h"
#include "platform/Paths.h"

namespace benchpdf {

namespace {

struct Opened {
    std::shared_ptr<ReaderDocument> record;
    PDFDocumentRef document;
};

Opened open(const std::string& file, const std::string& home, std::string& why) {
    platform::Paths::setHomeRoot(home);
    Opened opened;
    opened.record = ReaderDocument::withDocumentFilePath(file, std::nullopt);
    if (!opened.record) {
        why = "the reader made no record of the file";
        return opened;
    }
    ReaderThumbCache::touchThumbCacheWithGUID(opened.record->guid());
    platform::Error error;
    opened.document = CGPDFDocumentCreateUsingUrl(opened.record->filePath(), opened.record->password(), &error);
    if (!opened.document) why = "the reader did not open the file: " + error.localizedDescription();
    return opened;
}

std::optional<platform::Image> draw(const PDFDocument& document, int page, ViewSize view) {
    const platform::Size size = document.pageSize(page);
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    const double scale = std::min(view.width / size.width, view.height / size.height);
    return document.renderPage(page, platform::Rect(0, 0, size.width, size.height), scale);
}

}  // namespace

FirstPage readerFirstPage(const std::string& file, const std::string& home, ViewSize view) {
    FirstPage result;
    const auto start = Clock::now();
    Opened opened = open(file, home, result.why);
    if (!opened.document) return result;
    const int count = opened.document->pageCount();
    const int page = std::clamp(opened.record->pageNumber(), 1, std::max(1, count));
    auto image = draw(*opened.document, page, view);
    result.ms = msSince(start);
    if (!image) {
        result.why = "the reader did not draw page " + std::to_string(page);
        return result;
    }
    opened.record->archiveDocumentProperties();
    result.residentKB = residentKB();
    result.ok = true;
    return result;
}

Paging readerPaging(const std::string& file, const std::string& home, ViewSize view) {
    Paging result;
    result.startKB = residentKB();
    Opened opened = open(file, home, result.why);
    if (!opened.document) return result;
    const PDFDocument& document = *opened.document;
    return pageThrough<platform::Image>(
        document.pageCount(), [&](int page) { return draw(document, page, view); }, result);
}

}  // namespace benchpdf
