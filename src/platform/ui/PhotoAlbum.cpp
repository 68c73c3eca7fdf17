/*
 * Saves a picture's own bytes as a new file in the album folder, without encoding them again. The
 * bytes are checked first, then the folder is made and the file written, so a picture of unknown
 * format leaves no folder behind. Each failing step returns through one helper with its own code.
 */
#include "platform/ui/PhotoAlbum.h"

#include "platform/Crypto.h"
#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// The time of the copy in the file's name (UTC).
std::string photoFileStamp() { return formatDate(currentTime(), "yyyyMMdd-HHmmss"); }

// Lets a caller log, fill the error and return nullopt in one statement. `error` may be null; the
// reason is then only logged.
std::optional<std::string> fail(Error* error, int code, const std::string& reason) {
    ZVLog("[UI] picture not saved to the album: %s", reason.c_str());
    if (error) *error = Error(kPhotoAlbumErrorDomain, code, {{"NSLocalizedDescription", reason}});
    return std::nullopt;
}

}  // namespace

std::string PhotoAlbum::albumDirectory() {
    const std::string home = Paths::homeDirectory();
    return home.empty() ? std::string() : home + "/Pictures";
}

std::optional<std::string> PhotoAlbum::saveImage(const Image& image, Error* error) {
    // The bytes are the picture's own: a picture read from a file holds them too.
    const auto header = Image::readHeader(image.data());
    if (!header) return fail(error, 1, "the picture has no PNG, JPEG or GIF bytes");
    const std::string album = albumDirectory();
    std::string reason;
    if (album.empty() || !createDirectories(album, &reason)) return fail(error, 2, "the album folder cannot be made: " + reason);
    // The stamp counts whole seconds, so eight characters of a fresh UUID tell apart pictures
    // saved within the same second. The extension follows the type read from the bytes.
    const std::string path =
        album + "/photo-" + photoFileStamp() + "-" + newUuidString().substr(0, 8) + "." + fileExtensionForPicture(header->mimeType);
    if (!writeFileAtomically(path, image.data(), &reason, 0644)) return fail(error, 3, "the picture cannot be written: " + reason);
    ZVLog("[UI] picture saved to the album");
    return path;
}

}  // namespace platform
