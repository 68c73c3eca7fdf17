/*
 * Chooses the colour of the strip behind the status bar and the bar's text style from the address
 * of the page being shown. initValues() loads one colour entry per kind of screen from the
 * customization property list; getUIView() and setCustomStatusBarStyle() then match the address
 * against the screen names and pick an entry. The strip is created on the first getUIView() call
 * and recoloured on later ones. isRefreshRequired() works from the address and one flag, without
 * the colour entries.
 */
#include "core/DefaultStatusBarCustomizationController.h"

#include "core/UIColor+Additions.h"
#include "core/ZVBridgeCommandUrl.h"
#include "core/ZVAppSettingsManager.h"
#include "core/ZVConstants.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"

namespace {

const std::string kAppList = "http://appsurl/applist";
const std::string kImageViewer = "http://appsurl/imageviewer";
const std::string kVideoViewer = "http://appsurl/videoviewer";
const std::string kInAppBrowser = "http://appsurl/inappbrowser";
const std::string kSplashScreen = "http://appsurl/splashscreen";
const std::string kAppsURL = "http://appsurl/";

bool contains(const std::string& text, const std::string& part) {
    // std::string::find would report an empty part as found in any text. serverOrigin() returns an
    // empty string for an unusable server address, and without this test every page would then
    // count as a page of that server.
    if (part.empty()) return false;
    // The screens' names are spelled as bridge addresses: an address spelled so names that screen
    // by its word (the prefix alone: any of them), wherever else the text might appear in another
    // address. A name, not a command: nothing runs.
    if (part.starts_with(ZVBridgeCommandUrl::kPrefix)) {
        const platform::Url url(text);
        if (!text.starts_with(ZVBridgeCommandUrl::kPrefix) || !platform::WebView::isBridgeUrl(url)) return false;
        return part == ZVBridgeCommandUrl::kPrefix ||
               platform::WebView::commandWordOf(url) == platform::WebView::commandWordOf(platform::Url(part));
    }
    return text.find(part) != std::string::npos;
}

// A customization file name from a server setting: plain letters, digits, "_" and "-" only.
bool isPlainName(const std::string& name) {
    // Refusing everything but these characters also keeps "/" and "." out, so the name cannot lead
    // to another folder. The cast matters because std::isalnum is undefined for negative char
    // values.
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// The content server's scheme and host (with its port), without the path.
std::string serverOrigin() {
    // An address without a scheme or host gives an empty string, which contains() treats as no
    // match.
    platform::Url url(ZVDomainURL.buildValue());
    if (!url.isValid() || !url.scheme() || !url.host()) return std::string();
    return *url.scheme() + "://" + url.authority();
}

}  // namespace

DefaultStatusBarCustomizationController& DefaultStatusBarCustomizationController::sharedInstance() {
    // Nothing here calls initValues() on this instance, so its colour entries stay empty until a
    // caller does.
    static DefaultStatusBarCustomizationController instance;
    return instance;
}

std::string DefaultStatusBarCustomizationController::customizationPlistName() {
    auto setting = ZVAppSettingsManager::sharedInstance().getObjectForKey("appCustomisation");
    // A missing setting and one of another type both end at the default name, without a log line;
    // only a refused name is logged.
    if (!setting.is_string()) return "newsfeed";
    const std::string name = setting.get<std::string>();
    if (isPlainName(name)) return name;
    ZVLog("[CUSTOMIZATION] refused customization file name \"%s\"", name.c_str());
    return "newsfeed";
}

std::optional<platform::Json> DefaultStatusBarCustomizationController::customizationPlist() {
    const auto path = platform::Bundle::main().pathForResource(customizationPlistName(), "plist");
    if (!path) return std::nullopt;
    auto list = platform::Bundle::propertyListWithContentsOfFile(*path);
    // A list whose root is not a dictionary is treated like a missing one, so callers can look up
    // keys without testing the type.
    if (!list || !list->is_object()) return std::nullopt;
    return list;
}

void DefaultStatusBarCustomizationController::initValues() {
    // CustomizationSingleton::getInstance() runs this on each call, so fetching the customizer
    // that way also clears a pending photo viewer flag.
    isPhotoViewerInvoked = false;
    dictionary = customizationPlist();
    const Json* statusBar = dictionary ? platform::dictionaryForKey(*dictionary, "StatusBar") : nullptr;
    if (!statusBar) {
        statusBarColorDict.reset();
        return;
    }
    statusBarColorDict = *statusBar;
    // Entries are copied because statusBar points into dictionary, which the next load replaces. A
    // key missing from the new list clears the entry of the previous load.
    auto entry = [&](const char* key) -> std::optional<Json> {
        const Json* value = platform::dictionaryForKey(*statusBar, key);
        return value ? std::optional<Json>(*value) : std::nullopt;
    };
    defaultColorDict = entry("DefaultView");
    splashViewColorDict = entry("SplashView");
    videoViewColorDict = entry("VideoView");
    photoViewColorDict = entry("PhotoView");
    inAppBrowserViewColorDict = entry("InAppBrowserView");
}

// Falls back in two steps: the built-in text is used when the default entry has no "RGBA", and the
// clear colour when the chosen text does not read as a colour.
platform::Color DefaultStatusBarCustomizationController::getCustomColor() const {
    std::string rgba = defualtRGBA;
    if (defaultColorDict)
        if (auto text = platform::stringForKey(*defaultColorDict, "RGBA")) rgba = *text;
    return colorFromRGBA(rgba).value_or(platform::Color::clearColor());
}

std::optional<std::string> DefaultStatusBarCustomizationController::getCustomImage() const { return std::nullopt; }

bool DefaultStatusBarCustomizationController::isHidden(const OptURL&) { return false; }

// An entry's "RGBA" colour; the default colour when the entry has none; nothing (a transparent
// strip) when the text does not read as a colour.
std::optional<platform::Color> DefaultStatusBarCustomizationController::colorForEntry(const std::optional<Json>& entry) const {
    auto text = entry ? platform::stringForKey(*entry, "RGBA") : std::nullopt;
    if (!text) return getCustomColor();
    return colorFromRGBA(*text);
}

std::optional<platform::Color> DefaultStatusBarCustomizationController::stripColorForURL(const OptURL& url) const {
    if (!url) return getCustomColor();
    const std::string& u = *url;
    // The order matters: the named screens are tested before the general kAppsURL prefix below,
    // which would otherwise claim them and give them the default colour. The app list's colour is
    // fixed here and does not come from the file.
    if (contains(u, kAppList)) return platform::Color::rgba(60 / 255.0, 53 / 255.0, 51 / 255.0, 1);
    if (contains(u, kImageViewer)) return colorForEntry(photoViewColorDict);
    if (contains(u, kVideoViewer)) return colorForEntry(videoViewColorDict);
    if (contains(u, kInAppBrowser)) return colorForEntry(inAppBrowserViewColorDict);
    if (contains(u, ZVDomainURL.buildValue()) || contains(u, ZVAPIBaseURL.buildValue()) || contains(u, kAppsURL)) {
        // The splash screen is a bridge address too, so it is picked out inside this branch.
        // Without a colour of its own it gets a clear strip, not the default colour.
        if (!contains(u, kSplashScreen)) return getCustomColor();
        auto text = splashViewColorDict ? platform::stringForKey(*splashViewColorDict, "RGBA") : std::nullopt;
        if (!text) return platform::Color::clearColor();
        return colorFromRGBA(*text);
    }
    // An address that is neither a known screen nor one of the app's own servers is an outside
    // page and takes the in-app browser's colour.
    return colorForEntry(inAppBrowserViewColorDict);
}

std::shared_ptr<platform::View> DefaultStatusBarCustomizationController::getUIView(const OptURL& url) {
    // The first call creates the strip, and makeStatusImageView() settles its colour; from the
    // second call on, the strip is recoloured for the given address.
    if (!statusImageView) {
        makeStatusImageView(url);
        return statusImageView;
    }
    statusImageView->setBackgroundColor(stripColorForURL(url).value_or(platform::Color::clearColor()));
    return statusImageView;
}

void DefaultStatusBarCustomizationController::makeStatusImageView(const OptURL& url) {
    // The strip starts in the default colour; only the app list gets its own colour at once.
    statusImageView = std::make_shared<platform::ImageView>(platform::Rect{0, 0, 1024, 20});
    // Its look is part of the status bar's, kept and given back as screens come and go: the
    // application is given it once, as it is made.
    platform::Application::shared().setStatusBarStrip(statusImageView);
    statusImageView->setBackgroundColor(getCustomColor());
    if (isHidden(url)) statusImageView->setAlpha(0);
    if (url && contains(*url, kAppList)) statusImageView->setBackgroundColor(stripColorForURL(url));
}

void DefaultStatusBarCustomizationController::setCustomStatusBarStyle(const OptURL& url) {
    // Starts from the default entry, which remains in force without an address and for the app's
    // own pages that match no special screen.
    std::optional<Json> entry = defaultColorDict;
    if (url) {
        const std::string& u = *url;
        if (contains(u, kImageViewer)) entry = photoViewColorDict;
        else if (contains(u, kVideoViewer)) entry = videoViewColorDict;
        else if (contains(u, kInAppBrowser)) entry = inAppBrowserViewColorDict;
        else if (!contains(u, ZVDomainURL.buildValue()) && !contains(u, kAppsURL)) entry = inAppBrowserViewColorDict;
        else if (contains(u, kSplashScreen)) entry = splashViewColorDict;
    }
    // Here "Style" is compared as text: "0" selects the default style, and anything else,
    // including a missing entry or key, gives light content.
    auto style = entry ? platform::stringForKey(*entry, "Style") : std::nullopt;
    platform::Application::shared().setStatusBarStyle(
        style == std::optional<std::string>("0") ? platform::StatusBarStyle::Default : platform::StatusBarStyle::LightContent,
        false);
}

// The first matching test decides, so the order is part of the result. The image viewer and splash
// screen come before the server test; a picture on the content server answers false because the
// server test precedes the picture extensions.
bool DefaultStatusBarCustomizationController::isRefreshRequired(const OptURL& url) {
    if (!url) return true;
    const std::string& u = *url;
    if (contains(u, kImageViewer) || contains(u, kSplashScreen)) return true;
    if (contains(u, serverOrigin())) return false;
    if (contains(u, "about:blank") || contains(u, ".jpg") || contains(u, "jpeg") || contains(u, ".png")) return true;
    if (contains(u, "http://appsurl/trigger") || contains(u, "http://appsurl/nativesharepopup")) {
        // The flag is used up by the answer: with it set, the first such address returns true and
        // a second one returns false, until the flag is set again.
        if (!isPhotoViewerInvoked) return false;
        isPhotoViewerInvoked = false;
        return true;
    }
    return !contains(u, "http://appsurl/finished");
}

// Leaves the bar in the default style whatever the page; the page's own style returns with the
// next setCustomStatusBarStyle() call.
void DefaultStatusBarCustomizationController::appGoesToBackground() {
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default, false);
}

void DefaultStatusBarCustomizationController::appGoesToForeground() {
    platform::Application::shared().setStatusBarStyle(platform::StatusBarStyle::Default, false);
}
