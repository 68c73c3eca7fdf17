#pragma once
// The general pasteboard: what the user copied, as a text, a URL or a picture.
//
// Headless the pasteboard keeps what was put on it (tests read it back). The window installs a
// backend that also hands each copy to the desktop's clipboard, so that other programs can paste it.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/Url.h"
#include "platform/ui/Image.h"

namespace platform {

// Where copies go besides the pasteboard itself (the window's clipboard).
class PasteboardBackend {
public:
    virtual ~PasteboardBackend() = default;
    virtual void copyText(const std::string& text) = 0;
    virtual void copyImage(const Image& image) = 0;
};

class Pasteboard {
public:
    static Pasteboard& generalPasteboard();
    // nullptr: copies stay in the reader (headless).
    static void setBackend(PasteboardBackend* backend);

    // Each call replaces what the pasteboard held.
    void setString(const std::string& text);
    void setURL(const Url& url);
    void setImage(const Image& image);

    std::optional<std::string> string() const { return string_; }
    std::optional<Url> url() const { return url_; }
    std::optional<Image> image() const { return image_; }
    // How many copies were made (tests).
    int changeCount() const { return changeCount_; }

    static void resetForTesting();

private:
    void clear();
    std::optional<std::string> string_;
    std::optional<Url> url_;
    std::optional<Image> image_;
    int changeCount_ = 0;
};

}  // namespace platform
