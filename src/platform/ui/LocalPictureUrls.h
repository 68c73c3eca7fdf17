#pragma once
// Pictures of the cache reach template pages as file URLs once preloading has pointed the content
// at them, but a page without a file base may not load files. The window's web views therefore
// hand such URLs to the page as http URLs of one reserved host, which the loopback proxy answers
// through the URL cache from the cache's picture folders only.

#include <functional>
#include <string>

namespace platform {

// "http://zv-cache-pictures.invalid/": the host no network resolves (RFC 2606).
extern const std::string kLocalPictureBase;

// `text` with every file URL below the caches folder's "ZVCache" tree ("file:///…" or
// "file://localhost/…") written as kLocalPictureBase + the path below that tree, when the filter
// takes that file: other files (a document kept for the page, say) keep their file URL, the
// place the page is told of.
std::string withLocalPictureUrls(const std::string& text);

// Which files the proxy serves as pictures: given the absolute path of a file below the tree.
// The URL cache that answers the reserved host installs it; without one every file is taken.
using LocalPictureFilter = std::function<bool(const std::string& path)>;
void setLocalPictureFilter(LocalPictureFilter filter);

}  // namespace platform
