#include "pdfreader/PDFDocument.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "pdfreader/PopplerBackend.h"

bool isPDFFile(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 1) {
        if (fd == 0) ::close(fd);
        return false;
    }
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) return false;
    // The signature counts only before the first NUL, as a C string search would see it.
    const size_t length = strnlen(buffer, size_t(got));
    return std::string_view(buffer, length).find("%PDF") != std::string_view::npos;
}

namespace {

// The longest password passed on: 125 bytes and its terminator fit the 128-byte buffer the
// unlock call was always given. A longer one is cut at the last whole UTF-8 character.
std::string boundedPassword(const std::string& password) {
    constexpr size_t kLimit = 125;
    if (password.size() <= kLimit) return password;
    size_t end = kLimit;
    while (end > 0 && (static_cast<unsigned char>(password[end]) & 0xC0) == 0x80) --end;
    return password.substr(0, end);
}

}  // namespace

PDFDocumentRef CGPDFDocumentCreateUsingUrl(const std::string& path, const std::optional<std::string>& password,
                                           platform::Error* error) {
    platform::Error failure;
    PDFDocumentRef document;
    if (path.empty() || access(path.c_str(), R_OK) != 0) {
        failure = platform::Error(kReaderPDFErrorDomain, ReaderPDFErrorUnreadable,
                                  {{"NSLocalizedDescription", "The file cannot be read."}, {"path", path}});
    } else if (!isPDFFile(path)) {
        failure = platform::Error(kReaderPDFErrorDomain, ReaderPDFErrorNotPDF,
                                  {{"NSLocalizedDescription", "The file is not a PDF document."}, {"path", path}});
    } else {
        document = poppler_backend::open(path, "", &failure);
        if (!document && failure.code == ReaderPDFErrorLocked && password && !password->empty()) {
            document = poppler_backend::open(path, boundedPassword(*password), &failure);
        }
    }
    if (!document && error) *error = failure;
    return document;
}

const PDFLink* linkAtPoint(const std::vector<PDFLink>& links, platform::Point point) {
    for (const auto& link : links) {
        if (link.rect.contains(point)) return &link;
    }
    return nullptr;
}
