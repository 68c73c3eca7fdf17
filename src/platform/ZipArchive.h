#pragma once
// Unpacking zip bundles (design updates, prefetched resources) into a folder of the cache.
//
// Every entry is checked before anything is written: the whole archive is read once, its data
// checked against the stored checksums, and each name must stay inside the destination (no
// absolute name, no "..", no "\\", no NUL, no link entry, nothing that lands outside through a link
// already in the folder). A hostile or damaged archive fails with a clear error and writes nothing.
// Files are written by temporary file + rename with mode 0644 (stored permission bits are ignored).

#include <cstddef>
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
};

class ZipArchive {
public:
    // Unpacks the archive at `path` into `destination` (created when missing); existing files of the
    // same names are replaced. False with *error when the archive is refused or a write failed.
    static bool unzipFileAtPath(const std::string& path, const std::string& destination, Error* error = nullptr,
                                ZipArchiveDelegate* delegate = nullptr);
};

}  // namespace platform
