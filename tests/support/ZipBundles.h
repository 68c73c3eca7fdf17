#pragma once
// Zip bundles that a server should never send: one of very many entries, and one that unpacks to
// far more than its own size. Written with minizip's writer; `first` entries (name, bytes) come
// before the others, so that a bundle can also be an honest one (a design's templates).

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

namespace detail {

// Level 0 stores the entry as it is (many small entries are written fast that way).
inline bool addEntry(zipFile zf, const std::string& name, const std::string& body, int level) {
    zip_fileinfo info{};
    const int method = level == 0 ? 0 : Z_DEFLATED;
    return zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 0) == ZIP_OK &&
           (body.empty() || zipWriteInFileInZip(zf, body.data(), static_cast<unsigned>(body.size())) == ZIP_OK) &&
           zipCloseFileInZip(zf) == ZIP_OK;
}

}  // namespace detail

// Writes to `path` a zip of `count` small entries ("many/00001.css", …, stored) after `first`:
// 50,000 of them make some 6 MB.
inline bool writeZipOfManyEntries(const std::string& path, int count, const ZipEntries& first = {}) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto& [name, body] : first) ok = ok && detail::addEntry(zf, name, body, Z_DEFAULT_COMPRESSION);
    for (int i = 0; ok && i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/%05d.css", i);
        ok = detail::addEntry(zf, name, "p{margin:" + std::to_string(i) + "px}", 0);
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// Writes to `path` a zip whose entry "zeros/big.css", after `first`, is `unpackedBytes` zero bytes:
// it packs about a thousand to one.
inline bool writeZipOfZeros(const std::string& path, unsigned long long unpackedBytes, const ZipEntries& first = {}) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto& [name, body] : first) ok = ok && detail::addEntry(zf, name, body, Z_DEFAULT_COMPRESSION);
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zf, "zeros/big.css", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_BEST_COMPRESSION, 1) == ZIP_OK;
    const std::string chunk(1 << 20, '\0');
    for (unsigned long long left = unpackedBytes; ok && left > 0;) {
        const unsigned n = static_cast<unsigned>(std::min<unsigned long long>(left, chunk.size()));
        ok = zipWriteInFileInZip(zf, chunk.data(), n) == ZIP_OK;
        left -= n;
    }
    ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// The two bundles past the standard bounds: 50,000 entries, and 128 MiB of zeros (a thousand
// times its size). `write` writes it to `path` (its entries after `first`); `refusal` is the
// unzip's reason.
struct BundlePastBounds {
    std::string name;
    std::function<bool()> write;
    std::string refusal;
};

inline std::vector<BundlePastBounds> bundlesPastTheirBounds(const std::string& path, const ZipEntries& first = {}) {
    return {{"many.zip", [=] { return writeZipOfManyEntries(path, 50000, first); },
             "the archive holds more than 10000 entries"},
            {"zeros.zip", [=] { return writeZipOfZeros(path, 128ULL << 20, first); },
             "the archive unpacks to more than 100 times its size"}};
}

}  // namespace testsupport
