/*
 * Keeps a small property-list record for each PDF file name and rebuilds a document object from
 * it. Opening goes through withDocumentFilePath, which reads the stored record and compares its
 * size and date with the file on disk, or makes a new record when none can be read. Fields are
 * checked one by one while reading, so one bad value costs that field and not the record. The GUID
 * ties a record to its thumbnail folder, so both are replaced together when the file changes.
 * Setters change memory alone; archiveDocumentProperties must be called to keep their values.
 */
#include "pdfreader/ReaderDocument.h"

#include <plist/plist.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <string_view>

#include "pdfreader/PDFDocument.h"
#include "pdfreader/ReaderThumbCache.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace {

const char* const kMetadataFolder = "Reader Metadata";

// Property-list dates count from 2001, the members from 1970, so the reference date is subtracted:
// a last-open time of 978307200 is stored as 0. Fractions are floored, which also rounds dates
// before 2001 downwards, and readDate gives back the same whole second.
plist_t plistDate(double secondsSince1970) {
    const double since2001 = std::floor(secondsSince1970 - ReaderDocument::kReferenceDate);
    return plist_new_date(int32_t(since2001), 0);
}

// A record's date as the property-list reader gives it, "2026-12-15T13:20:05Z" (UTC), read in
// place: an ICU formatter, the first of a run, cost milliseconds on the way to the first page.
// Only that form is taken, and only a date that exists.
std::optional<double> readDate(const platform::Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // A d stands for a digit and every other character for itself, so the fixed offsets used below
    // are known to hold digits once the loop has passed.
    static const std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kForm.size()) return std::nullopt;
    for (size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
    }
    auto number = [&text](size_t at, size_t length) {
        int n = 0;
        for (size_t i = at; i < at + length; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    std::tm parts{};
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(5, 2) - 1;
    parts.tm_mday = number(8, 2);
    parts.tm_hour = number(11, 2);
    parts.tm_min = number(14, 2);
    parts.tm_sec = number(17, 2);
    // timegm rewrites its argument, so a copy is kept to compare with. For 2026-04-31 it turns
    // month 3, day 31 into month 4, day 1; the fields differ and the date is refused.
    std::tm asked = parts;
    const time_t when = timegm(&parts);
    // timegm carries an impossible field over (the 31st of April is the 1st of May): refused.
    if (parts.tm_year != asked.tm_year || parts.tm_mon != asked.tm_mon || parts.tm_mday != asked.tm_mday ||
        parts.tm_hour != asked.tm_hour || parts.tm_min != asked.tm_min || parts.tm_sec != asked.tm_sec)
        return std::nullopt;
    return double(when);
}

// Empty for a missing key as well as for a value of another type, such as a string or a real, so
// callers leave the member at its default in both cases.
std::optional<long long> readInteger(const platform::Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

}  // namespace

std::string ReaderDocument::GUID() { return platform::newUuidString(); }

std::string ReaderDocument::applicationSupportPath() { return platform::Paths::supportDirectory(); }

std::string ReaderDocument::documentsPath() { return platform::Paths::documentsDirectory(); }

// The folder and the last extension are dropped: "/a/report.v2.pdf" gives "report.v2.plist". Files
// of the same name in different folders therefore share one record.
std::string ReaderDocument::archiveFilePath(const std::string& fileName) {
    const std::string folder = applicationSupportPath() + "/" + kMetadataFolder;
    platform::createDirectories(folder);  // a failure is met when writing
    std::string name = fileName;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in first place is part of the name, not the start of an extension: ".pdf" becomes
    // ".pdf.plist" rather than a bare ".plist".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return folder + "/" + name + ".plist";
}

bool ReaderDocument::isPDF(const std::string& filePath) { return isPDFFile(filePath); }

std::shared_ptr<ReaderDocument> ReaderDocument::unarchiveFromFileName(const std::string& filePath,
                                                                      const std::optional<std::string>& password) {
    const std::string archive = archiveFilePath(filePath);
    if (!platform::isRegularFile(archive)) return nullptr;
    auto record = platform::Bundle::propertyListWithContentsOfFile(archive);
    if (!record || !record->is_object()) {
        ZVLog("[ReaderDocument] the record %s cannot be read; a new one replaces it", archive.c_str());
        return nullptr;
    }
    auto document = std::make_shared<ReaderDocument>();
    // The GUID names the thumbnail folder, so a stored one is used only when it is a plain GUID;
    // otherwise a fresh one is taken, which reaches the disk with the next
    // archiveDocumentProperties.
    const auto guid = record->find("FileGUID");
    document->guid_ = guid != record->end() && guid->is_string() && ReaderThumbCache::isPlainGUID(guid->get<std::string>())
                          ? guid->get<std::string>()
                          : GUID();
    // An unreadable date becomes 0, which will not match a file with a modern date, so
    // fileHasChanged then has the record refreshed.
    if (auto it = record->find("FileDate"); it != record->end()) document->fileDate_ = readDate(*it).value_or(0);
    if (auto count = readInteger(*record, "PageCount"); count && *count >= 0) document->pageCount_ = int(*count);
    if (auto page = readInteger(*record, "PageNumber")) {
        // Clamped before narrowing, so that 3000000000 becomes 2147483647 instead of wrapping to a
        // negative page. The page count is not consulted here.
        document->pageNumber_ = int(std::clamp<long long>(*page, INT32_MIN, INT32_MAX));
    }
    if (auto it = record->find("Bookmarks"); it != record->end() && it->is_array()) {
        for (const auto& page : *it) {
            // Pages count from 1, so zero, negative and oversized entries are dropped one at a
            // time; the set merges duplicates and keeps the pages sorted.
            if (page.is_number_integer() && page.get<long long>() > 0 && page.get<long long>() <= INT32_MAX)
                document->bookmarks_.insert(int(page.get<long long>()));
        }
    }
    if (auto size = readInteger(*record, "FileSize"); size && *size >= 0) document->fileSize_ = std::uint64_t(*size);
    if (auto it = record->find("LastOpen"); it != record->end()) {
        if (auto when = readDate(*it)) document->lastOpen_ = *when;
    }
    // Neither path nor password is part of the written record, so both come from the caller on
    // each opening.
    document->filePath_ = filePath;
    document->password_ = password;
    return document;
}

std::shared_ptr<ReaderDocument> ReaderDocument::withDocumentFilePath(const std::string& filePath,
                                                                     const std::optional<std::string>& password) {
    auto document = unarchiveFromFileName(filePath, password);
    if (!document) return initWithFilePath(filePath, password);
    if (document->fileHasChanged()) {
        // A new file under the old name: its pages are not the ones the thumbnails show.
        const std::string old = document->guid_;
        // The old GUID must be saved before this line, since the old folder is removed by that
        // name.
        document->guid_ = GUID();
        ReaderThumbCache::removeThumbCacheWithGUID(old);
        // The new size and date have to be read before the record is written; otherwise the next
        // opening would find the file changed again and drop the new thumbnails too.
        document->updateDocumentProperties();
        document->archiveDocumentProperties();
        ZVLog("[ReaderDocument] %s has changed: new thumbnails under %s", document->fileName().c_str(),
              document->guid_.c_str());
    }
    return document;
}

std::shared_ptr<ReaderDocument> ReaderDocument::initWithFilePath(const std::string& filePath,
                                                                 const std::optional<std::string>& password) {
    if (!isPDF(filePath)) return nullptr;
    auto document = std::make_shared<ReaderDocument>();
    document->guid_ = GUID();
    document->password_ = password;
    document->filePath_ = filePath;
    document->pageNumber_ = 1;
    document->lastOpen_ = kReferenceDate;
    document->updateDocumentProperties();
    // The result is not checked: a record that cannot be written still gives a usable document in
    // memory.
    document->archiveDocumentProperties();
    return document;
}

bool ReaderDocument::archiveDocumentProperties() const {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "FileGUID", plist_new_string(guid_.c_str()));
    plist_dict_set_item(root, "FileDate", plistDate(fileDate_));
    // The key is left out while the count is unknown, so that reading the record gives an unset
    // count again and not zero pages.
    if (pageCount_) plist_dict_set_item(root, "PageCount", plist_new_uint(uint64_t(*pageCount_)));
    plist_dict_set_item(root, "PageNumber",
                        pageNumber_ >= 0 ? plist_new_uint(uint64_t(pageNumber_)) : plist_new_uint(0));
    plist_t marks = plist_new_array();
    for (int page : bookmarks_) plist_array_append_item(marks, plist_new_uint(uint64_t(page)));
    plist_dict_set_item(root, "Bookmarks", marks);
    plist_dict_set_item(root, "FileSize", plist_new_uint(fileSize_));
    plist_dict_set_item(root, "LastOpen", plistDate(lastOpen_));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // The dictionary owns the items set into it, so freeing the root releases them all. The XML
    // text is a separate buffer, copied into a string and then freed by its own call.
    plist_free(root);
    if (!xml) return false;
    const std::string bytes(xml, length);
    plist_to_xml_free(xml);
    std::string error;
    if (!platform::writeFileAtomically(archiveFilePath(filePath_), bytes, &error)) {
        ZVLog("[ReaderDocument] the record of %s is not written: %s", fileName().c_str(), error.c_str());
        return false;
    }
    return true;
}

void ReaderDocument::updateDocumentProperties() {
    // When the file does not open, for instance for want of the right password, the earlier page
    // count stays; size and date likewise stay when the file cannot be examined.
    if (auto document = CGPDFDocumentCreateUsingUrl(filePath_, password_)) pageCount_ = document->pageCount();
    if (auto facts = factsOf(filePath_)) {
        fileDate_ = facts->date;
        fileSize_ = facts->size;
    }
}

void ReaderDocument::setFilePath(std::string path) { filePath_ = std::move(path); }

std::string ReaderDocument::fileName() const {
    const size_t slash = filePath_.find_last_of('/');
    return slash == std::string::npos ? filePath_ : filePath_.substr(slash + 1);
}

platform::Url ReaderDocument::fileURL() const { return platform::Url::fileUrlWithPath(filePath_); }

std::optional<ReaderDocument::FileFacts> ReaderDocument::factsOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    // Whole seconds: the record keeps dates to the second.
    return FileFacts{std::uint64_t(info.st_size), double(info.st_mtim.tv_sec)};
}

bool ReaderDocument::fileHasChanged() const {
    const auto facts = factsOf(filePath_);
    // A file that cannot be examined counts as unchanged, so its GUID and thumbnails survive while
    // it is out of reach.
    if (!facts) return false;
    // Any difference counts, an earlier date included, as when an older copy is put back.
    return facts->size != fileSize_ || facts->date != std::floor(fileDate_);
}
