#pragma once
// Pictures of the cache reach template pages as file URLs once preloading has pointed the content
// at them, but a page without a file base may not load files. The window's web views therefore
// hand such URLs to the page as http URLs of one reserved host, which the loopback proxy answers
// through the URL cache from the cache's picture folders only.

#include <string>

namespace platform {

// "http://zv-cache-pictures.invalid/": the host no network resolves (RFC 2606).
extern const std::string kLocalPictureBase;

// `text` with every file URL below the caches folder's "ZVCache" tree ("file:///…" or
// "file://localhost/…") written as kLocalPictureBase + the path below that tree.
std::string withLocalPictureUrls(const std::string& text);

}  // namespace platform
