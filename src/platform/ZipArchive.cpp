#include "platform/ZipArchive.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <unzip.h>

#include "platform/FileUtil.h"
#include "platform/Log.h"

namespace platform {

namespace {

constexpr unsigned long kHostUnix = 3;
constexpr unsigned long kFlagEncrypted = 1;

struct UnzCloser {
    void operator()(void* z) const { unzClose(z); }
};
using UnzPtr = std::unique_ptr<void, UnzCloser>;

struct ZipEntry {
    std::string name;
    std::string target;  // absolute path inside the destination
    bool isFolder = false;
};

Error zipError(long code, const std::string& what) {
    return Error(kZipArchiveErrorDomain, code, {{"NSLocalizedDescription", what}});
}

// "512 MiB", "64 KiB", "1000 bytes".
std::string sizeText(uint64_t bytes) {
    if (bytes >= (1ULL << 20) && bytes % (1ULL << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1ULL << 10) && bytes % (1ULL << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// What an unzip has unpacked so far, held against its bounds.
class Budget {
public:
    Budget(const ZipBounds& bounds, uint64_t archiveBytes) : bounds_(bounds), archiveBytes_(archiveBytes) {}

    // Counts one more entry; false with *error past the bound.
    bool takeEntry(Error* error) { return ++entries_ <= bounds_.maxEntries || tooManyEntries(error); }
    // Whether as many entries as the archive's directory announces are within the bound.
    bool allowsEntries(uint64_t announced, Error* error) const {
        return announced <= bounds_.maxEntries || tooManyEntries(error);
    }
    // Counts `bytes` more unpacked bytes (as they come out, or as the headers announce them:
    // `announced`); false with *error past a bound.
    bool takeBytes(uint64_t bytes, Error* error, bool announced = false) {
        uint64_t& total = announced ? announced_ : unpacked_;
        total = bytes > UINT64_MAX - total ? UINT64_MAX : total + bytes;
        if (total > bounds_.maxUnpackedBytes) {
            *error = zipError(ZipArchiveErrorTooLarge, "the archive unpacks to more than " + sizeText(bounds_.maxUnpackedBytes));
            return false;
        }
        if (total > bounds_.ratioFreeBytes && total / bounds_.maxRatio > archiveBytes_) {
            *error = zipError(ZipArchiveErrorTooLarge,
                              "the archive unpacks to more than " + std::to_string(bounds_.maxRatio) + " times its size");
            return false;
        }
        return true;
    }

private:
    bool tooManyEntries(Error* error) const {
        *error = zipError(ZipArchiveErrorTooManyEntries,
                          "the archive holds more than " + std::to_string(bounds_.maxEntries) + " entries");
        return false;
    }

    ZipBounds bounds_;
    uint64_t archiveBytes_;
    size_t entries_ = 0;
    uint64_t unpacked_ = 0;
    uint64_t announced_ = 0;
};

// Reads the current entry's data, counting it against `budget` and handing each chunk to `sink`
// (which may refuse by answering false). The checksum is verified at the end. True when the entry
// was read whole; else *error says why (`name` names the entry).
template <typename Sink>
bool readCurrent(unzFile zip, const std::string& name, Budget& budget, Error* error, Sink sink) {
    auto refuse = [&](long code, const std::string& why) {
        *error = zipError(code, "entry \"" + name + "\" refused: " + why);
        return false;
    };
    if (unzOpenCurrentFile(zip) != UNZ_OK) return refuse(ZipArchiveErrorCorrupt, "cannot open entry data");
    std::vector<char> buf(1 << 16);
    for (;;) {
        int n = unzReadCurrentFile(zip, buf.data(), static_cast<unsigned>(buf.size()));
        if (n < 0) {
            unzCloseCurrentFile(zip);
            return refuse(ZipArchiveErrorCorrupt, "damaged entry data");
        }
        if (n == 0) break;
        if (!budget.takeBytes(static_cast<uint64_t>(n), error)) {
            unzCloseCurrentFile(zip);
            return false;
        }
        if (!sink(buf.data(), static_cast<size_t>(n))) {
            unzCloseCurrentFile(zip);
            *error = zipError(ZipArchiveErrorCannotWrite, "cannot write \"" + name + "\": " + std::strerror(errno));
            return false;
        }
    }
    int closed = unzCloseCurrentFile(zip);
    if (closed == UNZ_CRCERROR) return refuse(ZipArchiveErrorCorrupt, "checksum mismatch");
    if (closed != UNZ_OK) return refuse(ZipArchiveErrorCorrupt, "damaged entry data");
    return true;
}

// Pass one: names, kinds and data of every entry, before anything is written.
bool checkArchive(unzFile zip, const std::string& destination, Budget& budget, std::vector<ZipEntry>& entries,
                  Error* error) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        *error = zipError(ZipArchiveErrorCorrupt, "unreadable archive directory");
        return false;
    }
    // A directory that announces more entries than the bound is refused without reading them;
    // the entries are counted again as they are met.
    if (!budget.allowsEntries(global.number_entry, error)) return false;
    int status = unzGoToFirstFile(zip);
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (!budget.takeEntry(error)) return false;
        if (status != UNZ_OK) {
            *error = zipError(ZipArchiveErrorCorrupt, "archive directory ends early");
            return false;
        }
        unz_file_info64 info{};
        char nameBuf[4096];
        if (unzGetCurrentFileInfo64(zip, &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof nameBuf) {
            *error = zipError(ZipArchiveErrorCorrupt, "unreadable entry header");
            return false;
        }
        std::string name(nameBuf, info.size_filename);
        auto refuse = [&](long code, const std::string& why) {
            *error = zipError(code, "entry \"" + name + "\" refused: " + why);
            return false;
        };
        if (name.find('\0') != std::string::npos) return refuse(ZipArchiveErrorUnsafeEntry, "NUL in its name");
        unsigned long host = (info.version >> 8) & 0xff;
        mode_t mode = static_cast<mode_t>((info.external_fa >> 16) & 0xffff);
        if (host == kHostUnix && S_ISLNK(mode)) return refuse(ZipArchiveErrorUnsafeEntry, "it is a link");
        if (info.flag & kFlagEncrypted) return refuse(ZipArchiveErrorUnsupported, "encrypted entries are not supported");
        // What the headers announce past the bounds is refused without unpacking it; what they
        // announce within them is not taken on trust: the bytes are counted as they come out.
        if (!budget.takeBytes(info.uncompressed_size, error, true)) return false;
        ZipEntry entry;
        entry.name = name;
        entry.isFolder = !name.empty() && name.back() == '/';
        std::string relative = entry.isFolder ? name.substr(0, name.size() - 1) : name;
        auto target = safeJoin(destination, relative);
        if (!target) return refuse(ZipArchiveErrorUnsafeEntry, "its path would leave the destination");
        entry.target = *target;
        if (!entry.isFolder && !readCurrent(zip, name, budget, error, [](const char*, size_t) { return true; }))
            return false;
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(zip);
    }
    return true;
}

// What one unzip wrote: the files, and the folders it made (the outermost of each), so that a
// write that fails part way can take them back.
struct Written {
    std::vector<std::string> files;
    std::vector<std::string> folders;

    // Makes `folder` and the folders above it that are missing, noting the outermost it made.
    bool makeFolder(const std::string& folder, std::string* why) {
        std::filesystem::path outermost;
        std::error_code ec;
        for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
            outermost = p;
            if (p == p.parent_path()) break;
        }
        if (!createDirectories(folder, why)) return false;
        if (!outermost.empty()) folders.push_back(outermost.string());
        return true;
    }
    void takeBack() const {
        std::error_code ec;
        for (auto it = files.rbegin(); it != files.rend(); ++it) std::filesystem::remove(*it, ec);
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) std::filesystem::remove_all(*it, ec);
    }
};

bool writeEntry(unzFile zip, const ZipEntry& entry, Budget& budget, Written& written, Error* error) {
    auto fail = [&](const std::string& why) {
        *error = zipError(ZipArchiveErrorCannotWrite, "cannot write \"" + entry.name + "\": " + why);
        return false;
    };
    std::string why;
    if (entry.isFolder) return written.makeFolder(entry.target, &why) || fail(why);
    std::string folder = std::filesystem::path(entry.target).parent_path().string();
    if (!written.makeFolder(folder, &why)) return fail(why);
    if (leadsOutOfTheHome(entry.target)) return fail("a link on its way leads out of the home folder");
    std::string tmp = entry.target + ".unzip.XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    bool ok = readCurrent(zip, entry.name, budget, error, [fd](const char* p, size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    });
    // What is unpacked is the user's alone, as everything in the home folder.
    if (ok && ::fchmod(fd, 0600) != 0) ok = fail(std::strerror(errno));
    if (::close(fd) != 0 && ok) ok = fail(std::strerror(errno));
    if (ok && !movePath(tmp, entry.target, &why)) ok = fail(why);
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    written.files.push_back(entry.target);
    return true;
}

}  // namespace

ZipBounds ZipBounds::within(const ZipBounds& asked) {
    const ZipBounds standard;
    ZipBounds bounds;
    bounds.maxEntries = std::min(asked.maxEntries, standard.maxEntries);
    bounds.maxUnpackedBytes = std::min(asked.maxUnpackedBytes, standard.maxUnpackedBytes);
    bounds.maxRatio = std::max<uint64_t>(1, std::min(asked.maxRatio, standard.maxRatio));
    bounds.ratioFreeBytes = std::min(asked.ratioFreeBytes, standard.ratioFreeBytes);
    return bounds;
}

bool ZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination, Error* error,
                                 ZipArchiveDelegate* delegate, const ZipBounds& bounds) {
    auto report = [&](const Error& e) {
        ZVLog("[LOCAL_CACHE_STATE] unzip of %s failed: %s", path.c_str(), e.localizedDescription().c_str());
        if (error) *error = e;
        return false;
    };
    if (destination.empty()) return report(zipError(ZipArchiveErrorCannotWrite, "no destination folder"));
    struct stat archive {};
    UnzPtr zip(unzOpen64(path.c_str()));
    if (!zip || ::stat(path.c_str(), &archive) != 0)
        return report(zipError(ZipArchiveErrorCannotOpen, "not a readable zip archive: " + path));
    const ZipBounds held = ZipBounds::within(bounds);
    const uint64_t archiveBytes = static_cast<uint64_t>(archive.st_size);

    std::string dest = std::filesystem::path(destination).lexically_normal().string();
    while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
    std::vector<ZipEntry> entries;
    Error failure;
    Budget checked(held, archiveBytes);
    if (!checkArchive(zip.get(), dest, checked, entries, &failure)) return report(failure);

    Written written;
    std::string why;
    if (!written.makeFolder(dest, &why)) return report(zipError(ZipArchiveErrorCannotWrite, why));
    auto takeBack = [&](const Error& e) {
        written.takeBack();
        return report(e);
    };
    if (delegate) delegate->zipArchiveWillUnzipArchiveAtPath(path, entries.size());
    // The entries are counted again as they are written: the file is read a second time.
    Budget writing(held, archiveBytes);
    int status = unzGoToFirstFile(zip.get());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (status != UNZ_OK) return takeBack(zipError(ZipArchiveErrorCorrupt, "archive directory changed while reading"));
        // Re-check against links that may have been made inside the destination meanwhile.
        if (!safeJoin(dest, entries[i].isFolder ? entries[i].name.substr(0, entries[i].name.size() - 1) : entries[i].name))
            return takeBack(
                zipError(ZipArchiveErrorUnsafeEntry, "entry \"" + entries[i].name + "\" would leave the destination"));
        if (!writing.takeEntry(&failure) || !writeEntry(zip.get(), entries[i], writing, written, &failure))
            return takeBack(failure);
        if (delegate) delegate->zipArchiveProgressEvent(i + 1, entries.size());
        status = unzGoToNextFile(zip.get());
    }
    if (delegate) delegate->zipArchiveDidUnzipArchiveAtPath(path, dest);
    return true;
}

}  // namespace platform
