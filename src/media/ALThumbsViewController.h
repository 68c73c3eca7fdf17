#pragma once
// The full-screen photo gallery, as far as its openers configure it: the photos (gallery
// entries, see media/ALPhotoSource.h) and what the opening page asked for. The window's
// orientation answer tests for this class (every orientation while it shows).
//
// The gallery's own screen (paging, chrome, captions, closing) comes with the photo browser;
// until then an opener that has configured one logs it as pending and shows nothing.
//
// Main thread only.

#include "platform/Values.h"
#include "platform/ui/ViewController.h"

#include <optional>
#include <string>

class ALThumbsViewController : public platform::ViewController {
public:
    using platform::ViewController::ViewController;
    std::string className() const override { return "ALThumbsViewController"; }

    // The photos: a JSON array of gallery entries (null until an opener sets them).
    platform::Json imagePathArray;
    void setImagePathArray(platform::Json entries) { imagePathArray = std::move(entries); }
    // Position of the photo shown first.
    int centerIndex = 0;
    std::optional<std::string> albumbTitle;
    bool needToShowTopToolbar = false;
    bool needToShowBottomToolbar = false;
    bool needToShowShare = false;
    bool disableZoom = false;
    std::optional<std::string> contextJson;
    // The whole bridge URL text ("#" written "%23").
    std::optional<std::string> queryString;
    // Share data and the share popover's position.
    platform::Json shareDict;
    bool isPinterestEnabled = false;
    // Where the caption template comes from, as the page named it.
    std::optional<std::string> captionHtmlUrl;
    void downloadCaptionHTML(const std::string& url) { captionHtmlUrl = url; }
};
