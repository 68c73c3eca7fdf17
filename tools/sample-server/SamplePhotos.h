#pragma once
// The photos of the sample publication's gallery: twelve pictures of 1600 × 1200 pixels the server
// draws (with cairo, as PNG) the first time each is asked for, so that no large picture lives in
// the sample. They are served under "6.0/apps/<net>/images/gallery/<name>".

#include <optional>
#include <string>

namespace sampleserver {

inline constexpr int kGalleryPhotoCount = 12;
inline constexpr int kGalleryPhotoWidth = 1600;
inline constexpr int kGalleryPhotoHeight = 1200;

// "photo-01.png" … "photo-12.png".
std::string galleryPhotoName(int number);
// The PNG bytes of a gallery photo by its file name; nothing for any other name.
std::optional<std::string> galleryPhoto(const std::string& name);

}  // namespace sampleserver
