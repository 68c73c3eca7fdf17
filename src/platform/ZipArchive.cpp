#include "platform/ZipArchive.h"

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

// Reads the current entry's data, handing each chunk to `sink` (which may refuse by answering false).
// The checksum is verified at the end. An empty text on success, else the reason.
template <typename Sink>
std::string readCurrent(unzFile zip, Sink sink) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return "cannot open entry data";
    std::vector<char> buf(1 << 16);
    for (;;) {
        int n = unzReadCurrentFile(zip, buf.data(), static_cast<unsigned>(buf.size()));
        if (n < 0) {
            unzCloseCurrentFile(zip);
            return "damaged entry data";
        }
        if (n == 0) break;
        if (!sink(buf.data(), static_cast<size_t>(n))) {
            unzCloseCurrentFile(zip);
            return "write failed";
        }
    }
    int closed = unzCloseCurrentFile(zip);
    if (closed == UNZ_CRCERROR) return "checksum mismatch";
    if (closed != UNZ_OK) return "damaged entry data";
    return "";
}

// Pass one: names, kinds and data of every entry, before anything is written.
bool checkArchive(unzFile zip, const std::string& destination, std::vector<ZipEntry>& entries, Error* error) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        if (error) *error = zipError(ZipArchiveErrorCorrupt, "unreadable archive directory");
        return false;
    }
    int status = unzGoToFirstFile(zip);
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (status != UNZ_OK) {
            if (error) *error = zipError(ZipArchiveErrorCorrupt, "archive directory ends early");
            return false;
        }
        unz_file_info64 info{};
        char nameBuf[4096];
        if (unzGetCurrentFileInfo64(zip, &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof nameBuf) {
            if (error) *error = zipError(ZipArchiveErrorCorrupt, "unreadable entry header");
            return false;
        }
        std::string name(nameBuf, info.size_filename);
        auto refuse = [&](long code, const std::string& why) {
            if (error) *error = zipError(code, "entry \"" + name + "\" refused: " + why);
            return false;
        };
        if (name.find('\0') != std::string::npos) return refuse(ZipArchiveErrorUnsafeEntry, "NUL in its name");
        unsigned long host = (info.version >> 8) & 0xff;
        mode_t mode = static_cast<mode_t>((info.external_fa >> 16) & 0xffff);
        if (host == kHostUnix && S_ISLNK(mode)) return refuse(ZipArchiveErrorUnsafeEntry, "it is a link");
        if (info.flag & kFlagEncrypted) return refuse(ZipArchiveErrorUnsupported, "encrypted entries are not supported");
        ZipEntry entry;
        entry.name = name;
        entry.isFolder = !name.empty() && name.back() == '/';
        std::string relative = entry.isFolder ? name.substr(0, name.size() - 1) : name;
        auto target = safeJoin(destination, relative);
        if (!target) return refuse(ZipArchiveErrorUnsafeEntry, "its path would leave the destination");
        entry.target = *target;
        if (!entry.isFolder) {
            std::string why = readCurrent(zip, [](const char*, size_t) { return true; });
            if (!why.empty()) return refuse(ZipArchiveErrorCorrupt, why);
        }
        entries.push_back(std::move(entry));
        status = unzGoToNextFile(zip);
    }
    return true;
}

bool writeEntry(unzFile zip, const ZipEntry& entry, Error* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = zipError(ZipArchiveErrorCannotWrite, "cannot write \"" + entry.name + "\": " + why);
        return false;
    };
    std::string why;
    if (entry.isFolder) return createDirectories(entry.target, &why) || fail(why);
    std::string folder = std::filesystem::path(entry.target).parent_path().string();
    if (!createDirectories(folder, &why)) return fail(why);
    std::string tmp = entry.target + ".unzip.XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    why = readCurrent(zip, [fd](const char* p, size_t n) {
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
    bool ok = why.empty() && ::fchmod(fd, 0600) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), entry.target.c_str()) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(why.empty() ? "write failed" : why);
    }
    return true;
}

}  // namespace

bool ZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination, Error* error,
                                 ZipArchiveDelegate* delegate) {
    auto report = [&](const Error& e) {
        ZVLog("[LOCAL_CACHE_STATE] unzip of %s failed: %s", path.c_str(), e.localizedDescription().c_str());
        if (error) *error = e;
        return false;
    };
    if (destination.empty()) return report(zipError(ZipArchiveErrorCannotWrite, "no destination folder"));
    UnzPtr zip(unzOpen64(path.c_str()));
    if (!zip) return report(zipError(ZipArchiveErrorCannotOpen, "not a readable zip archive: " + path));

    std::string dest = std::filesystem::path(destination).lexically_normal().string();
    while (dest.size() > 1 && dest.back() == '/') dest.pop_back();
    std::vector<ZipEntry> entries;
    Error failure;
    if (!checkArchive(zip.get(), dest, entries, &failure)) return report(failure);

    std::string why;
    if (!createDirectories(dest, &why)) return report(zipError(ZipArchiveErrorCannotWrite, why));
    if (delegate) delegate->zipArchiveWillUnzipArchiveAtPath(path, entries.size());
    int status = unzGoToFirstFile(zip.get());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (status != UNZ_OK) return report(zipError(ZipArchiveErrorCorrupt, "archive directory changed while reading"));
        // Re-check against links that may have been made inside the destination meanwhile.
        if (!safeJoin(dest, entries[i].isFolder ? entries[i].name.substr(0, entries[i].name.size() - 1) : entries[i].name))
            return report(zipError(ZipArchiveErrorUnsafeEntry, "entry \"" + entries[i].name + "\" would leave the destination"));
        if (!writeEntry(zip.get(), entries[i], &failure)) return report(failure);
        if (delegate) delegate->zipArchiveProgressEvent(i + 1, entries.size());
        status = unzGoToNextFile(zip.get());
    }
    if (delegate) delegate->zipArchiveDidUnzipArchiveAtPath(path, dest);
    return true;
}

}  // namespace platform
