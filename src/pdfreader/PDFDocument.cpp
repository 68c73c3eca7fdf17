#include "pdfreader/PDFDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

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

thread_local int urgentDrawings = 0;

}  // namespace

PDFUrgentDrawing::PDFUrgentDrawing() { ++urgentDrawings; }
PDFUrgentDrawing::~PDFUrgentDrawing() { --urgentDrawings; }
bool PDFUrgentDrawing::active() { return urgentDrawings > 0; }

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

// The documents open now, so that the page views, thumbnail jobs and records of one file share
// one handle rather than each reading the file again. A handle is known by the file's identity
// and version (device, inode, size, change time) and the password it was opened with: a file
// replaced on disk opens anew.
struct OpenDocumentKey {
    std::string path;
    std::string password;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long changedSeconds = 0;
    long changedNanoseconds = 0;
    bool operator<(const OpenDocumentKey& other) const {
        return std::tie(path, password, device, inode, size, changedSeconds, changedNanoseconds) <
               std::tie(other.path, other.password, other.device, other.inode, other.size, other.changedSeconds,
                        other.changedNanoseconds);
    }
};

std::mutex& openDocumentsMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<OpenDocumentKey, std::weak_ptr<PDFDocument>>& openDocuments() {
    static std::map<OpenDocumentKey, std::weak_ptr<PDFDocument>> documents;
    return documents;
}

// Never destroyed: a thumbnail job may still open a file while the process exits.
PDFDocumentRef& lastDocument() {
    static auto* document = new PDFDocumentRef();
    return *document;
}

std::optional<OpenDocumentKey> keyOf(const std::string& path, const std::optional<std::string>& password) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return OpenDocumentKey{path,         password.value_or(""), info.st_dev,          info.st_ino,
                           info.st_size, info.st_ctim.tv_sec,   info.st_ctim.tv_nsec};
}

PDFDocumentRef openFresh(const std::string& path, const std::optional<std::string>& password, platform::Error* failure) {
    PDFDocumentRef document = poppler_backend::open(path, "", failure);
    if (!document && failure->code == ReaderPDFErrorLocked && password && !password->empty())
        document = poppler_backend::open(path, boundedPassword(*password), failure);
    return document;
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
    } else if (const auto key = keyOf(path, password)) {
        std::lock_guard<std::mutex> lock(openDocumentsMutex());
        auto& documents = openDocuments();
        auto found = documents.find(*key);
        if (found != documents.end()) document = found->second.lock();
        if (!document) {
            document = openFresh(path, password, &failure);
            // Handles no longer used are forgotten as new ones come.
            std::erase_if(documents, [](const auto& entry) { return entry.second.expired(); });
            if (document) documents[*key] = document;
        }
        // The last file asked for stays open between its users: opening a document asks for it
        // three times in a row (its record made, the record read by the viewer, the first page
        // view), each of which let it go before the next, and each open read the file again.
        if (document) lastDocument() = document;
    } else {
        document = openFresh(path, password, &failure);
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
