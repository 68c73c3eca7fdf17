/*
 * Shows the stored articles' pictures as a slideshow in random order, with their texts and a zoom.
 * setSplashControllerAttributes fills splashDataSource, asks for the style and shows the first
 * slide; after that animationTimer calls performRecursiveAnimation, which moves itemNo on and has
 * performAnimation draw it. Showing a slide reads pictures from the device and fetches none. Style
 * and logo are fetched on a background queue and applied on the main thread if mStyleGeneration is
 * still the same. A separate download path stores pictures in the cache and restarts the timer
 * when the current slide's picture arrives.
 */
#include "screens/ZVSplashController.h"

#include "core/NSMutableArray+ArchUtils_Shuffle.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "networking/ZVDataSource.h"
#include "networking/ZVImageDownloader.h"
#include "networking/ZVDownloadGate.h"
#include "platform/Bundle.h"
#include "platform/Dates.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/FileUtil.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using platform::Json;

constexpr long long kSmallestSide = 351;
constexpr long long kLargestSide = 1499;
constexpr double kHeaderFontSize = 72;
constexpr double kTitleFontSize = 32;
constexpr double kTimeFontSize = 18;
constexpr double kLogoOrigin = 50;
// A quoted logo URL shorter than this names no logo.
constexpr size_t kShortestLogoText = 50;

// These keys alone are copied from an article, so a slide carries no other article data.
const char* const kSlideKeys[] = {"image_url", "network_title", "item_title", "item_addDateTime"};

bool equalsIgnoringCase(const std::string& a, const char* b) {
    const std::string other = b;
    // The sizes are compared first because std::equal reads as many characters of the second text
    // as the first one has. The unsigned char parameters keep std::tolower defined for bytes above
    // 127.
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// A value of the style JSON as JSON text: a text keeps its quotes; a missing value is empty.
std::string jsonText(const Json& dict, const char* key) {
    const Json* value = platform::objectForKey(dict, key);
    return value ? value->dump() : std::string();
}

// A quoted text without its first and last character.
std::string unquoted(const std::string& text) { return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string(); }

bool isWebAddress(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    const std::string name = url.substr(0, scheme);
    return equalsIgnoringCase(name, "http") || equalsIgnoringCase(name, "https");
}

}  // namespace

// ---- making and going ---------------------------------------------------------------------------

std::shared_ptr<ZVSplashController> ZVSplashController::create(const platform::Rect& frame) {
    std::shared_ptr<ZVSplashController> controller(new ZVSplashController());
    ZVLog("Slideshow page: interface %s", ZVUtilities::getNibNameForKey("ZVSplashController").c_str());
    controller->splashView = ZVSplashView::loadFromInterface(frame);
    // Needs the view in place, since the first slide is drawn into it, and a shared_ptr that
    // already owns the controller: the closures made here use weak_from_this(), which is still
    // empty inside a constructor.
    controller->setSplashControllerAttributes();
    // Comes after the first slide, so a halt decided there for want of pictures finds no timer to
    // stop. The timer starts regardless, and its first tick looks for pictures again.
    controller->startCustomTimer();
    controller->splashView->controller = controller.get();
    std::weak_ptr<ZVSplashController> weak = controller;
    controller->mClearCacheToken = platform::NotificationCenter::defaultCenter().addObserver(
        kClearCache, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->resetMembers();
        });
    return controller;
}

ZVSplashController::~ZVSplashController() {
    invalidateAnimationTimer();
    if (mZoomStart) mZoomStart->invalidate();
    if (mClearCacheToken) platform::NotificationCenter::defaultCenter().removeObserver(mClearCacheToken);
    // The view is shared with the container it was added to and may outlive the controller, so its
    // raw back pointer is cleared.
    if (splashView) splashView->controller = nullptr;
}

// ---- building -----------------------------------------------------------------------------------

void ZVSplashController::setSplashControllerAttributes() {
    // prepareDataDictionary appends to the list, so a rebuild that did not empty it first would
    // show the old slides as well as the new ones.
    splashDataSource = Json::array();
    defaultImage = ZVUtilities::getImageViewerDefaultImage();
    prepareDataDictionary();
    prepareStyleAttributes();
    itemNo = 0;
    performAnimation();
}

void ZVSplashController::prepareDataDictionary() {
    // The closure uses a raw this, and the shuffle below counts on the list being filled when the
    // call returns.
    ZVDataSourceManager::sharedInstance().readDataSource([this](const Json& categories) {
        if (!categories.is_array()) return;
        for (const Json& category : categories) {
            if (!category.is_object()) continue;
            // An article list is recognised by its value being an array, under whatever key it
            // stands; the three keys named here are passed over even then.
            for (auto entry = category.begin(); entry != category.end(); ++entry) {
                const std::string& key = entry.key();
                if (equalsIgnoringCase(key, "articles_url") || equalsIgnoringCase(key, "cid") ||
                    equalsIgnoringCase(key, "timestamp") || !entry->is_array())
                    continue;
                for (const Json& item : *entry) {
                    if (!item.is_object()) continue;
                    const Json* width = platform::objectForKey(item, "image_width");
                    const Json* height = platform::objectForKey(item, "image_height");
                    // An article that lacks either size is left out, since its picture cannot be
                    // judged against the limits.
                    if (!width || !height || width->is_null() || height->is_null()) continue;
                    const long long w = platform::integerValue(*width), h = platform::integerValue(*height);
                    // Both sides must lie between 351 and 1499, ends included: 1024 x 768 stays,
                    // while 1024 x 350 and 1500 x 900 are left out.
                    if (w < kSmallestSide || w > kLargestSide || h < kSmallestSide || h > kLargestSide) continue;
                    Json slide = Json::object();
                    for (const char* name : kSlideKeys)
                        if (const Json* value = platform::objectForKey(item, name); value && !value->is_null()) slide[name] = *value;
                    splashDataSource.push_back(std::move(slide));
                }
            }
        }
    });
    // The show order is random, not by date or category.
    if (!splashDataSource.empty()) shuffle(splashDataSource);
}

void ZVSplashController::prepareStyleAttributes() {
    // Until the style is in (and when it never comes) the labels keep their default fonts.
    applyStyleJson(std::nullopt);
    // Each rebuild takes a new number, and the style and logo answers compare theirs with it on
    // the main thread. If a rebuild raises it from 2 to 3, an answer still carrying 2 is dropped
    // instead of overwriting the newer style.
    const unsigned generation = ++mStyleGeneration;
    platform::UrlRequest request = platform::UrlRequest::withString(ZVEndpoints::current().styleSettings());
    request.setKind(platform::RequestKind::Settings);
    request.timeoutInterval = ZVAppSettingsManager::sharedInstance().getRequestTimeOutTime();
    ZVLog("Slideshow page: style requested");
    std::weak_ptr<ZVSplashController> weak = weak_from_this();
    // The fetch runs off the main thread. The closure has its own copy of the request and a weak
    // pointer, so a slow answer does not keep a controller alive that the screen has let go.
    platform::DispatchQueue::global().async([weak, request, generation] {
        ZVJudgedAnswer answer = ZVDownloadGate::fetch(ZVDownloadKind::SlideshowStyle, request);
        std::optional<Json> style;
        if (answer.accepted())
            style = answer.takeValue();
        else
            ZVLog("Slideshow page: no style (%s); default fonts", answer.reason().c_str());
        // Labels and style fields are touched on the main thread, so the answer goes back there
        // before it is applied.
        platform::runOnMain([weak, style, generation] {
            auto self = weak.lock();
            if (self && self->mStyleGeneration == generation) self->applyStyleJson(style);
        });
    });
}

// Runs twice in a rebuild: at once without a style, to put the labels in their default state, and
// again when the answer is in. A refused answer comes as an empty style and leaves that default
// state.
void ZVSplashController::applyStyleJson(const std::optional<Json>& style) {
    // Everything is emptied first, so a key the new style lacks does not keep its value from the
    // style before.
    hcolor = hfont = scolor = sfont = pcolor = pfont = logoURL = "";
    dhcolor = dhfont = dscolor = dsfont = dpcolor = dpfont = dlogoURL = "";
    if (style && style->is_object()) {
        if (const Json* settings = platform::objectForKey(*style, "color_settings"); settings && settings->is_object()) {
            // These values stay JSON text with their quotes, while the theme's below are plain: a
            // font "Arial" has seven characters here and five there. An empty text therefore has
            // length 2, which is what the font tests below look for.
            hcolor = jsonText(*settings, "hcolor");
            hfont = jsonText(*settings, "hfont");
            scolor = jsonText(*settings, "scolor");
            sfont = jsonText(*settings, "sfont");
            pcolor = jsonText(*settings, "pcolor");
            pfont = jsonText(*settings, "pfont");
            logoURL = jsonText(*settings, "lrglogo");
        }
        const Json* theme = platform::objectForKey(*style, "theme");
        const Json* colors = theme ? platform::objectForKey(*theme, "colors") : nullptr;
        if (colors && colors->is_object()) {
            dhcolor = platform::textForKey(*colors, "hcolor");
            dhfont = platform::textForKey(*colors, "hfont");
            dscolor = platform::textForKey(*colors, "scolor");
            dsfont = platform::textForKey(*colors, "sfont");
            dpcolor = platform::textForKey(*colors, "pcolor");
            dpfont = platform::textForKey(*colors, "pfont");
            dlogoURL = platform::textForKey(*colors, "lrglogo");
        }
    }
    if (!splashView) return;
    ZVSplashView& view = *splashView;
    // Goes back to the name without a logo, so a style that has none undoes an earlier one. The
    // two are swapped further down, after the address has passed both tests.
    view.logoImageView->setHidden(true);
    view.titleNamesLabel->setHidden(false);
    if (style) {
        // An empty quoted text (or none) names no font of its own: the theme's.
        view.titleNamesLabel->setFont(platform::Font{hfont.size() <= 2 ? dhfont : unquoted(hfont), kHeaderFontSize, false});
        view.articlesNamesLabel->setFont(platform::Font{pfont.size() <= 2 ? dpfont : unquoted(pfont), kTitleFontSize, false});
    } else {
        view.titleNamesLabel->setFont(platform::Font{});
        view.articlesNamesLabel->setFont(platform::Font{});
    }
    view.timesLabel->setFont(platform::Font::systemFont(kTimeFontSize));
    if (style) ZVLog("Slideshow page: style applied");
    // The length counts the two quotes, so a plain address of 47 characters stops here and one of
    // 48 goes on. A missing logo is an empty text and stops here too.
    if (logoURL.size() < kShortestLogoText) return;
    const std::string address = unquoted(logoURL);
    // The logo is a picture on the web; any other address (a file, a script) is not loaded.
    if (!isWebAddress(address)) {
        ZVLog("Slideshow page: logo address refused (not http or https)");
        return;
    }
    view.logoImageView->setHidden(false);
    view.titleNamesLabel->setHidden(true);
    const unsigned generation = mStyleGeneration;
    std::weak_ptr<ZVSplashController> weak = weak_from_this();
    platform::DispatchQueue::global().async([weak, address, generation] {
        platform::UrlRequest request = platform::UrlRequest::withString(address);
        request.setKind(platform::RequestKind::Image);
        const ZVJudgedAnswer result = ZVDownloadGate::fetch(ZVDownloadKind::Picture, request);
        std::optional<platform::Image> logo;
        // An accepted answer may still hold data that is not a picture, so an empty logo stands
        // for a refused fetch as well as for a failed decoding.
        if (result.accepted()) logo = platform::Image::withData(result.body());
        if (!logo) ZVLog("Slideshow page: logo not loaded (%s)", result.reason().c_str());
        platform::runOnMain([weak, logo, generation] {
            auto self = weak.lock();
            if (self && self->mStyleGeneration == generation) self->logoDidLoad(logo);
        });
    });
}

void ZVSplashController::logoDidLoad(const std::optional<platform::Image>& logo) {
    if (!splashView) return;
    platform::ImageView& view = *splashView->logoImageView;
    view.setImage(logo);
    // The view takes the picture's own size, so the logo is not scaled. Without a logo the old
    // picture is cleared and the view shrinks to 0 x 0.
    const platform::Size size = logo ? logo->size() : platform::Size{};
    view.setFrame(platform::Rect(kLogoOrigin, kLogoOrigin, size.width, size.height));
    ZVLog("Slideshow page: logo in place (%.0f x %.0f)", size.width, size.height);
}

// ---- showing ------------------------------------------------------------------------------------

std::optional<std::string> ZVSplashController::slideText(long long index, const char* key) const {
    // itemNo can stand outside the list, at the slide count after the last slide or at -1 in
    // iconDownloadDidFinish, so the range is tested before the index becomes unsigned.
    if (index < 0 || index >= static_cast<long long>(splashDataSource.size())) return std::nullopt;
    const Json& slide = splashDataSource[static_cast<size_t>(index)];
    const Json* value = platform::objectForKey(slide, key);
    if (!value || value->is_null()) return std::nullopt;
    return platform::textOf(*value);
}

std::optional<std::string> ZVSplashController::pictureFileForIndex(long long index) const {
    const auto url = slideText(index, "image_url");
    if (!url) return std::nullopt;
    auto& cache = ZVCache::sharedCache();
    // The slideshow's own pictures, then the article pictures the content preload keeps in the
    // image cache (or the local file a preloaded item names).
    for (int type : {ZVCacheImageSplash, ZVCacheImageURLCache}) {
        // The cache knowing the picture is not enough: a path is returned only when a regular file
        // is there, as the file may have gone since.
        if (!cache.hasSplashImageForPath(url, type)) continue;
        if (auto path = cache.getLocalPathOfImage(url, type); path && platform::isRegularFile(*path)) return path;
        std::string local = *url;
        const std::string prefix = "file://localhost";
        if (local.rfind(prefix, 0) == 0) local.erase(0, prefix.size());
        if (auto decoded = platform::removingPercentEncoding(local); decoded && platform::isRegularFile(*decoded)) return decoded;
        // Tried last with the text as it stands, for a plain path whose name would be changed by
        // the decoding.
        if (platform::isRegularFile(*url)) return url;
    }
    return std::nullopt;
}

bool ZVSplashController::isImageOnDevice(long long index) const { return pictureFileForIndex(index).has_value(); }

std::optional<platform::Image> ZVSplashController::getImageForIndex(long long index) const {
    if (index < 0 || index >= static_cast<long long>(splashDataSource.size())) return std::nullopt;
    // A file that is there but cannot be read as a picture falls through to the default image. An
    // index outside the list gives nothing at all, and performAnimation then leaves the old
    // picture up.
    if (const auto file = pictureFileForIndex(index))
        if (auto picture = platform::Image::withContentsOfFile(*file)) return picture;
    return defaultImage;
}

void ZVSplashController::resetTheViewAttribute() {
    if (!splashView) return;
    // The picture view goes back to filling the slideshow view, which undoes the size the last
    // slide left, before performAnimation fits it to the next picture.
    const platform::Size size = splashView->bounds().size;
    splashView->imageView->setBounds(platform::Rect(0, 0, size.width, size.height));
    splashView->imageView->setCenter({size.width / 2, size.height / 2});
}

void ZVSplashController::performAnimation() {
    resetTheViewAttribute();
    const long long count = static_cast<long long>(splashDataSource.size());
    // Stays false when itemNo is outside the list, so neither an empty list nor the position after
    // the last slide halts the timer.
    bool missing = itemNo >= 0 && itemNo < count && !isImageOnDevice(itemNo);
    if (missing) {
        // A slide whose picture is not on the device gives way to the next one that is (from the
        // start again after the last); the slideshow halts only when no picture is there at all.
        for (long long step = 1; step < count; ++step) {
            // With 5 slides and itemNo 3 the search goes 4, 0, 1, 2. It stops one short of a full
            // round, as slide 3 itself has already failed.
            const long long candidate = (itemNo + step) % count;
            if (isImageOnDevice(candidate)) {
                itemNo = candidate;
                missing = false;
                break;
            }
        }
    }
    // Read after the search, because itemNo may have moved to another slide.
    const std::optional<platform::Image> picture = getImageForIndex(itemNo);
    if (missing) {
        // The slideshow now stands still until scheduleTimer runs again, through restartAnimation
        // for example.
        invalidateAnimationTimer();
        ZVLog("Slideshow page: no slide picture on the device; the slideshow halts on the default picture");
    }
    setViewAttributeForIndex(itemNo);
    // No picture means a position after the last slide, an empty list or no default image; the
    // picture already shown stays.
    if (!picture || !splashView) return;
    splashView->setImageViewFrame(platform::Rect(0, 0, picture->size().width, picture->size().height));
    if (missing) {
        // A zoom still waiting belongs to the slide before and would otherwise start on the
        // default picture, which is set without transition or zoom.
        if (mZoomStart) mZoomStart->invalidate();
        if (isSplashImagesPresent()) setViewAttributeForIndex(0);
        splashView->imageView->setImage(picture);
        return;
    }
    setImageForImageView(picture);
}

void ZVSplashController::setImageForImageView(const std::optional<platform::Image>& image) {
    if (!image || !splashView) return;
    setImageWithTransitionAnimation(*splashView->imageView, image, true);
    // One zoom waits at a time: a slide shown before the last one's zoom has begun takes its
    // place.
    if (mZoomStart) mZoomStart->invalidate();
    std::weak_ptr<ZVSplashController> weak = weak_from_this();
    mZoomStart = platform::MainLoop::main().scheduleTimer(kZoomDelay, false, [weak](platform::Timer&) {
        auto self = weak.lock();
        if (self && self->splashView) self->splashView->performAnimation();
    });
}

void ZVSplashController::setViewAttributeForIndex(long long index) {
    // For an index outside the list the labels keep their texts, so they still fit the picture
    // that stays on screen.
    if (!splashView || index < 0 || index >= static_cast<long long>(splashDataSource.size())) return;
    splashView->titleNamesLabel->setText(slideText(index, "network_title").value_or(""));
    splashView->articlesNamesLabel->setText(slideText(index, "item_title").value_or(""));
    // A slide without a time shows none (not the age of the slide before).
    splashView->timesLabel->setText(getPublishedDuration(slideText(index, "item_addDateTime")).value_or(""));
}

// ---- the timer ----------------------------------------------------------------------------------

long long ZVSplashController::getNextImageIndex() const {
    const long long count = static_cast<long long>(splashDataSource.size());
    const long long next = itemNo + 1;
    // After the last slide this gives the slide count itself, a position outside the list that
    // performRecursiveAnimation takes as the sign to begin again.
    if (next >= count) return next;
    // With 4 slides, itemNo 1 and a picture for slide 3 alone, this gives 3. If no later slide has
    // one it gives 2, and performAnimation goes on searching from the start of the list.
    for (long long i = next; i < count; ++i)
        if (isImageOnDevice(i)) return i;
    return next;
}

void ZVSplashController::performRecursiveAnimation() {
    // With 4 slides the positions run 0, 1, 2, 3, 4, 0. At 4 there is nothing to draw, so the last
    // slide stays up for a second interval. An empty list keeps itemNo at 0.
    itemNo = itemNo == static_cast<long long>(splashDataSource.size()) ? 0 : getNextImageIndex();
    performAnimation();
}

void ZVSplashController::scheduleTimer(bool fireNow) {
    // The old timer has to go first, or two repeating timers would both move itemNo on.
    invalidateAnimationTimer();
    std::weak_ptr<ZVSplashController> weak = weak_from_this();
    animationTimer = platform::MainLoop::main().scheduleTimer(kSlideInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->performRecursiveAnimation();
    });
    // The slide it shows may stop the timer: held here while it fires.
    if (fireNow) std::shared_ptr<platform::Timer>(animationTimer)->fire();
}

void ZVSplashController::startCustomTimer() {
    ZVLog("Timer started");
    scheduleTimer(false);
}

// Fires at once, so the next slide shows now and the full interval counts from here.
void ZVSplashController::restartAnimation() { scheduleTimer(true); }

void ZVSplashController::invalidateAnimationTimer() {
    if (!animationTimer) return;
    animationTimer->invalidate();
    animationTimer.reset();
}

// ---- housekeeping -------------------------------------------------------------------------------

void ZVSplashController::releaseAllImages() {
    for (Json& slide : splashDataSource)
        if (slide.is_object()) slide.erase("Image");
}

void ZVSplashController::resetMembers() {
    // The slideshow is left still, with an empty list. ZVSlideshowPage::showIn builds the slides
    // again, and restartAnimation sets the timer going.
    splashDataSource = Json::array();
    itemNo = 0;
    isDefaultImageAvailable = false;
    // The mark belongs to the old list; kept, it would make requestImageForDownloadingOfIndex skip
    // the first slides of the next one.
    downloadPosition() = -1;
    invalidateAnimationTimer();
    defaultImage = ZVUtilities::getImageViewerDefaultImage();
    if (splashView) splashView->imageView->setImage(defaultImage);
    ZVCache::sharedCache().deleteSplashImagesFolder();
}

// ---- texts --------------------------------------------------------------------------------------

std::optional<std::string> ZVSplashController::getPublishedDuration(const std::optional<std::string>& time, double now) {
    // No time gives an empty text and an unusable one gives nullopt; setViewAttributeForIndex
    // shows both as an empty label.
    if (!time) return std::string();
    const char* start = time->c_str();
    char* end = nullptr;
    // strtod stops at the first character it cannot use, so the test on the end pointer turns away
    // "12abc" and an empty text, and isfinite turns away "inf" and "nan".
    const double published = std::strtod(start, &end);
    // Only a number of seconds is a publication time.
    if (end == start || *end != '\0' || !std::isfinite(published)) return std::nullopt;
    const double elapsed = std::floor(now) - published;
    // The comparison is negated so that a NaN fails it too. The upper bound keeps the cast to long
    // long within range.
    if (!(elapsed >= 1) || elapsed > 1e15) return std::nullopt;  // no time, or a time in the future
    const long long seconds = static_cast<long long>(elapsed);
    const long long days = seconds / 86400;
    const auto plural = [](bool many) { return std::string(many ? "s" : ""); };
    std::string text;
    if (days == 1) return std::string("Yesterday");
    // Whole months of 30 days: 45 days give "1 month ago" and 75 give "2 months ago". The plural
    // starts at 60, the first count whose division gives 2.
    if (days >= 30 && days <= 365) {
        text = std::to_string(days / 30) + " month" + plural(days >= 60);
    } else if (days >= 367) {
        // 800 days divide to 2 and give "2 years ago"; 730 is the first count that gives 2.
        text = std::to_string(days / 365) + " year" + plural(days >= 730);
    } else if (days >= 2) {
        // Needs no singular, as one day has already returned "Yesterday".
        text = std::to_string(days) + " days";
    } else {
        const long long hours = seconds / 3600;
        // The minutes left after the whole hours: 7500 seconds are 125 minutes, or 2 hours and 5
        // minutes. The largest unit alone is shown, so the text is "2 hours ago".
        const long long minutes = seconds / 60 - 60 * hours;
        if (hours >= 1) text = std::to_string(hours) + " hour" + plural(hours >= 2);
        else if (minutes >= 1) text = std::to_string(minutes) + " min" + plural(minutes >= 2);
        else if (seconds % 60 >= 1) text = std::to_string(seconds % 60) + " sec" + plural(seconds % 60 >= 2);
    }
    if (text.empty()) return std::nullopt;
    return text + " ago";
}

std::optional<std::string> ZVSplashController::getPublishedDuration(const std::optional<std::string>& time) {
    return getPublishedDuration(time, platform::currentTime());
}

platform::Color ZVSplashController::colorWithHexString(const std::string& text) {
    std::string s = text;
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // The text is in capitals by now, so "0x1A2B3C" loses its prefix as well. A leading "#" is not
    // removed: "#1A2B3C" has seven characters and gives black.
    if (s.size() >= 6 && s.rfind("0X", 0) == 0) s = s.substr(2);
    if (s.size() != 6 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return platform::Color::blackColor();
    // The digits were checked above, so stoi cannot throw. "FF8000" gives 255, 128 and 0, that is
    // 1.0, about 0.5 and 0.
    const auto channel = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0; };
    return platform::Color::rgba(channel(0), channel(2), channel(4), 1.0);
}

bool ZVSplashController::isSplashImagesPresent() {
    std::error_code error;
    // The error_code form does not throw: a folder that is missing or cannot be read counts as
    // holding no pictures. Any entry in it counts as one.
    std::filesystem::directory_iterator files(ZVCache::sharedCache().getSplashImageFolder(), error);
    return !error && files != std::filesystem::directory_iterator();
}

// ---- operations nothing in the reader calls -----------------------------------------------------

void ZVSplashController::performFirstAnimation(const std::optional<platform::Image>& image) {
    if (!image || !splashView) return;
    std::shared_ptr<platform::ImageView> picture = splashView->imageView;
    const platform::Size size = image->size();
    picture->setFrame(platform::Rect(0, 0, size.width, size.height));
    setImageWithTransitionAnimation(*picture, image, true);
    // The closure shares ownership of the picture view, so the animation does not depend on the
    // controller. The picture doubles in size from its top left corner, as the origin stays at 0,
    // 0.
    platform::View::animate(11.0, 0, platform::AnimationOptionCurveLinear, [picture, size] {
        picture->setFrame(platform::Rect(0, 0, 2 * size.width, 2 * size.height));
    });
}

void ZVSplashController::reversedArray() { std::reverse(splashDataSource.begin(), splashDataSource.end()); }

std::optional<platform::Image> ZVSplashController::getRandomSplashImage() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ZVCache::sharedCache().getSplashImageFolder(), error))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    // Reached with an empty list also when the folder cannot be opened, since the error ends the
    // loop before its first turn.
    if (files.empty()) {
        auto path = platform::Bundle::main().pathForResource("Default", "png");
        return path ? platform::Image::withContentsOfFile(*path) : std::nullopt;
    }
    std::mt19937 generator(static_cast<unsigned>(platform::currentTime()));
    // The distribution includes both ends, hence size() - 1, which would wrap round for an empty
    // list; the return above rules that out.
    return platform::Image::withContentsOfFile(files[std::uniform_int_distribution<size_t>(0, files.size() - 1)(generator)]);
}

std::shared_ptr<platform::ImageView> ZVSplashController::getImageView() const {
    const platform::Rect bounds = splashView ? splashView->bounds() : platform::Rect();
    auto view = std::make_shared<platform::ImageView>(platform::Rect(0, 0, bounds.size.width, bounds.size.height));
    view->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    return view;
}

platform::Rect ZVSplashController::centeredFrameForScrollView(const platform::View& scroll, const platform::View& view) {
    const platform::Size bounds = scroll.bounds().size;
    platform::Rect frame = view.frame();
    // A view 400 wide in a scroll view 1000 wide starts at x = 300. One as wide as the scroll view
    // or wider starts at 0, so its left edge can still be reached.
    frame.origin.x = frame.size.width < bounds.width ? (bounds.width - frame.size.width) / 2 : 0;
    frame.origin.y = frame.size.height < bounds.height ? (bounds.height - frame.size.height) / 2 : 0;
    return frame;
}

void ZVSplashController::performImageViewAnim(const std::optional<platform::Image>& image) {
    if (splashView) setImageWithTransitionAnimation(*splashView->imageView, image, true);
}

void ZVSplashController::swipeToNext() {
    // Pauses the running zoom and leaves the move to the next slide to whoever observes the
    // notification.
    if (splashView) ZVSplashView::pauseLayerAnimation(*splashView->imageView);
    platform::NotificationCenter::defaultCenter().postNotificationName(kAnimatemageViewer, nullptr);
}

// ---- the download path --------------------------------------------------------------------------

long long& ZVSplashController::downloadPosition() {
    // One mark for all controllers in the process: the highest position already dealt with when
    // slides are taken in order, or -1 for none. As a function's static it is set up on first use,
    // whatever order the file-level objects are made in.
    static long long position = -1;
    return position;
}

void ZVSplashController::requestImageForDownloadingOfIndex(long long index, long long offset) {
    std::vector<long long> positions;
    // Index 0 asks for the first three slides at once; another index asks for one slide ahead, so
    // index 4 with offset 2 asks for slide 6.
    if (index == 0) positions = {0, 1, 2};
    else positions = {index + offset};
    const long long count = static_cast<long long>(splashDataSource.size());
    for (long long p : positions) {
        // Positions at or below the mark are skipped: a first call with index 0 on five slides
        // takes 0, 1 and 2 and leaves the mark at 2, so the same call again does nothing.
        if (p < 0 || p >= count || p <= downloadPosition()) continue;
        if (!isImageOnDevice(p)) {
            ZVLog("Image absent");
            ZVDataSource::sharedInstance().getIconForURL(slideText(p, "image_url"), shared_from_this(),
                                                         splashDataSource[static_cast<size_t>(p)]);
        }
        // Counts a picture that was already on the device as well as one just requested.
        ++downloadPosition();
    }
}

void ZVSplashController::iconDownloadDidFinish(ZVIconDownloader& operation) {
    // The slide is found by its address, not by a remembered position, because the list may have
    // been rebuilt and shuffled since the request. When several slides share an address the first
    // is taken; with none, index stays -1 and the updates below ignore it.
    const std::string url = platform::textForKey(operation.modelObject, "image_url");
    long long index = -1;
    for (size_t i = 0; i < splashDataSource.size(); ++i)
        if (platform::textForKey(splashDataSource[i], "image_url") == url) {
            index = static_cast<long long>(i);
            break;
        }
    const std::optional<std::string> data = operation.responseData();
    std::optional<platform::Image> picture;
    if (!operation.error() && data) picture = platform::Image::withData(*data);
    if (!picture) {
        // Set to true after a failure as well, so the status says that the download has ended, not
        // that a picture is there.
        updateImageStatus(true, index);
        if (index == itemNo) {
            if (splashView) splashView->activityIndiactor->stopAnimating();
            // The slide on show has no picture to wait for any more, so the slideshow moves on at
            // once.
            restartAnimation();
        }
        return;
    }
    // Has to come before the restart below, which looks for the picture on the device.
    updateImage(*picture, index);
    updateImageStatus(true, index);
    // The first picture to arrive becomes the stored default; the flag keeps later ones from
    // replacing it until resetMembers clears it.
    if (!isDefaultImageAvailable) {
        ZVCache::sharedCache().storeSplashScreenDefaultImage(picture);
        defaultImage = picture;
        isDefaultImageAvailable = true;
    }
    if (index == itemNo) {
        // restartAnimation fires at once and moves on by one, so itemNo steps back first: from 2
        // to 1, and the tick then finds slide 2 with its picture now stored.
        itemNo -= 1;
        restartAnimation();
    }
}

void ZVSplashController::updateImage(const platform::Image& image, long long index) {
    const auto url = slideText(index, "image_url");
    // A picture already stored for this address is kept and not written again.
    if (url && !ZVCache::sharedCache().hasSplashImageForPath(url, ZVCacheImageSplash))
        ZVCache::sharedCache().storeSplashImage(image, url);
}

void ZVSplashController::updateImageStatus(bool status, long long index) {
    if (index < 0 || index >= static_cast<long long>(splashDataSource.size())) return;
    splashDataSource[static_cast<size_t>(index)]["ImageDownloadStatus"] = status;
}

bool ZVSplashController::getDownloadStatusOfImageForIndex(long long index) const {
    // An index outside the list and a slide without a status both count as done; a stored false is
    // what makes the answer false.
    if (index < 0 || index >= static_cast<long long>(splashDataSource.size())) return true;
    const Json* status = platform::objectForKey(splashDataSource[static_cast<size_t>(index)], "ImageDownloadStatus");
    return !status || platform::boolValue(*status);
}

// A new process's download position (tests).
[[maybe_unused]] static const bool kSplashControllerResetRegistered = platform::SharedInstances::registerReset(
    "ZVSplashController download position", platform::ResetStage::Model, [] { ZVSplashController::downloadPosition() = -1; });
