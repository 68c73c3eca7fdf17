#pragma once
// What the reader keeps about one PDF file between runs: the identifier that names its thumbnail
// folder, its page count, the page last shown, the bookmarked pages, the file's date and size and
// when it was last opened. One record per file name, kept as a property list in
// "<application support>/Reader Metadata/<name>.plist".

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/Url.h"

class ReaderDocument {
public:
    // Seconds from 1970 to the reference date 2001-01-01 00:00:00 UTC, which a new record holds as
    // its last-open time.
    static constexpr double kReferenceDate = 978307200;

    // ---- class calls ----
    static std::string GUID();
    static std::string applicationSupportPath();
    static std::string documentsPath();
    // The record file of a PDF file name; creates "Reader Metadata" on every call.
    static std::string archiveFilePath(const std::string& fileName);
    // The stored record of the file named like `filePath`, with this path and password; null when
    // there is none or it cannot be read.
    static std::shared_ptr<ReaderDocument> unarchiveFromFileName(const std::string& filePath,
                                                                 const std::optional<std::string>& password);
    // The stored record, else a new one (written at once); null when the file is not a PDF. A
    // stored record whose file has changed size or date since gets a new GUID and its old
    // thumbnail folder is removed (page and bookmarks stay).
    static std::shared_ptr<ReaderDocument> withDocumentFilePath(const std::string& filePath,
                                                                const std::optional<std::string>& password);
    static bool isPDF(const std::string& filePath);

    // A new record for a PDF file, written at once; null when the file is not a PDF.
    static std::shared_ptr<ReaderDocument> initWithFilePath(const std::string& filePath,
                                                            const std::optional<std::string>& password);

    // ---- instance calls ----
    // Writes the record (replacing its file whole). False when it cannot be written; the record then
    // lives in memory only.
    bool archiveDocumentProperties() const;
    // Reads page count (when the file opens), date and size again; does not write.
    void updateDocumentProperties();

    const std::string& guid() const { return guid_; }
    double fileDate() const { return fileDate_; }
    double lastOpen() const { return lastOpen_; }
    void setLastOpen(double when) { lastOpen_ = when; }
    std::uint64_t fileSize() const { return fileSize_; }
    // Unset while the file has never opened (locked or damaged).
    std::optional<int> pageCount() const { return pageCount_; }
    int pageNumber() const { return pageNumber_; }
    void setPageNumber(int page) { pageNumber_ = page; }
    // Bookmarked pages, counted from 1; the viewer adds and removes them.
    std::set<int>& bookmarks() { return bookmarks_; }
    const std::set<int>& bookmarks() const { return bookmarks_; }
    const std::optional<std::string>& password() const { return password_; }
    void setPassword(std::optional<std::string> password) { password_ = std::move(password); }
    const std::string& filePath() const { return filePath_; }
    void setFilePath(std::string path);
    std::string fileName() const;
    platform::Url fileURL() const;
    bool canEmail() const { return true; }
    bool canExport() const { return true; }
    bool canPrint() const { return true; }

private:
    // Size and modification date of the file as the file system reports them.
    struct FileFacts {
        std::uint64_t size = 0;
        double date = 0;
    };
    static std::optional<FileFacts> factsOf(const std::string& path);
    // Whether the stored facts no longer describe the file.
    bool fileHasChanged() const;

    std::string guid_;
    double fileDate_ = 0;
    double lastOpen_ = kReferenceDate;
    std::uint64_t fileSize_ = 0;
    std::optional<int> pageCount_;
    int pageNumber_ = 1;
    std::set<int> bookmarks_;
    std::optional<std::string> password_;
    std::string filePath_;
};
