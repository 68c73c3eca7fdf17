#pragma once
// The user's photo album: pictures the app saves for the user. On a desktop the album is the
// folder "Pictures" of the home folder (`<home>/Pictures/`); each picture is copied there as a new
// file named by us ("photo-<time>-<id>.<png|jpg|gif>", by what its bytes are), written whole
// (temporary file + rename), so that nothing a page sent names a file and no picture is replaced.
//
// Thread-safe (every call writes a new file).

#include <optional>
#include <string>

#include "platform/Error.h"
#include "platform/ui/Image.h"

namespace platform {

inline constexpr const char* kPhotoAlbumErrorDomain = "ZVPhotoAlbumErrorDomain";

class PhotoAlbum {
public:
    PhotoAlbum() = delete;

    // `<home>/Pictures` ("" when there is no home folder).
    static std::string albumDirectory();
    // Copies the picture into the album; the new file's path, or nullopt with the reason in
    // *error (a picture without bytes, a folder or file that cannot be written).
    static std::optional<std::string> saveImage(const Image& image, Error* error = nullptr);
};

}  // namespace platform
