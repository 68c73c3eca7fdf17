#pragma once
// Unpacking zip bundles (design updates, prefetched resources) into a folder of the cache.
//
// Every entry is checked before anything is written: the whole archive is read once, its data
// checked against the stored checksums, and each name must stay inside the destination (no
// absolute name, no "..", no "\\", no NUL, no link entry, nothing that lands outside through a link
// already in the folder). A hostile or damaged archive fails with a clear error and writes nothing.
// Files are written by temporary file + rename with mode 0600 (stored permission bits are ignored).
//
// Every unzip holds the bounds below (a caller may only narrow them): the number of entries, the
// bytes they unpack to and how many times the archive's own size that is. They are counted while
// the entries are read, from the bytes that come out of them, not from the sizes the archive's
// headers announce; an archive past a bound is refused before anything of it is written.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Error.h"

namespace platform {

// Told about an unzip as it runs; every method is optional.
class ZipArchiveDelegate {
public:
    virtual ~ZipArchiveDelegate() = default;
    // After the archive was checked, before the first entry is written.
    virtual void zipArchiveWillUnzipArchiveAtPath(const std::string& /*path*/, size_t /*totalEntries*/) {}
    // After each entry: `entryIndex` entries of `total` are done (1 ... total).
    virtual void zipArchiveProgressEvent(size_t /*entryIndex*/, size_t /*total*/) {}
    // After the last entry was written (successful unzips only).
    virtual void zipArchiveDidUnzipArchiveAtPath(const std::string& /*path*/, const std::string& /*destination*/) {}
};

inline const std::string kZipArchiveErrorDomain = "ZVZipArchiveErrorDomain";
enum ZipArchiveErrorCode : long {
    ZipArchiveErrorCannotOpen = -1,      // missing, not a zip, truncated
    ZipArchiveErrorCorrupt = -2,         // damaged entry data or headers
    ZipArchiveErrorUnsafeEntry = -3,     // a name that would leave the destination, or a link
    ZipArchiveErrorUnsupported = -4,     // encrypted entries
    ZipArchiveErrorCannotWrite = -5,     // the destination refused a folder or file
    ZipArchiveErrorTooManyEntries = -6,  // more entries than the bound
    ZipArchiveErrorTooLarge = -7,        // unpacks to more bytes than the bound, or too many times its size
};

// What one archive may unpack to. The standard bounds are those of the publication's bundles (a
// design or a set of common resources: some hundreds of files, some megabytes); the sample
// publication's bundles stay far below them.
struct ZipBounds {
    size_t maxEntries = 10000;
    uint64_t maxUnpackedBytes = 512ULL << 20;
    // The unpacked bytes may be at most this many times the archive file's size, once more than
    // `ratioFreeBytes` came out (a small archive of repetitive text packs very well).
    uint64_t maxRatio = 100;
    uint64_t ratioFreeBytes = 1ULL << 20;

    // `asked` within the standard bounds: each bound the smaller of the two.
    static ZipBounds within(const ZipBounds& asked);
};

class ZipArchive {
public:
    // Unpacks the archive at `path` into `destination` (created when missing); existing files of the
    // same names are replaced. False with *error when the archive is refused or a write failed; a
    // write that failed part way takes back what this unzip wrote. `bounds` may narrow the standard
    // bounds, never widen them.
    static bool unzipFileAtPath(const std::string& path, const std::string& destination, Error* error = nullptr,
                                ZipArchiveDelegate* delegate = nullptr, const ZipBounds& bounds = {});
};

}  // namespace platform
