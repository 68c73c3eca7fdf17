// The toolbox: the build's identity, device kind and screen geometry, JSON text conversions,
// time stamps, cache folder names, device information and the request context of server calls.

#include "core/ZVUtilities.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/UIDevice+UIDevice_Hardware.h"
#include "core/ZVConstants.h"
#include "core/ZVPixbuf.h"
#include "platform/LazyPixbuf.h"
#include "platform/Bundle.h"
#include "platform/Dates.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Reachability.h"
#include "platform/Url.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/JavaScript.h"
#include "platform/ui/NavigationController.h"

#include <cstdio>

using platform::Json;

namespace {

// The stored flag reads the other way round from its key text: true means the first launch has
// been handled, so isFirstLaunchOfApp negates it.
const std::string kFirstLaunchKey = "ISFirstLaunch";
const std::string kDefaultProviderKey = "defaultProvider";
// The same text serves as the keychain account and as the older entry in the defaults file.
// Changing it would cut getOAuthProviderStore off from both.
const std::string kOAuthProviderKey = "oAuthProvider";
// Used for writing and for reading back, so timeSpentOnEvent can parse what getCurrentTimeString
// produced. The pattern has no fraction of a second, which is dropped.
const std::string kTimeStampPattern = "yyyy-MM-dd'T'HH:mm:ssZZZZZ";

// "%@" of an Info.plist entry; nullopt when the build has none.
std::optional<std::string> infoValue(std::string_view key) {
    const Json* value = platform::Bundle::main().objectForInfoDictionaryKey(key);
    // A missing entry and an explicit null both count as absent, so callers need only one test.
    if (!value || value->is_null()) return std::nullopt;
    return platform::textOf(*value);
}

platform::UserDefaults& standardDefaults() { return platform::UserDefaults::standardUserDefaults(); }

// Compact JSON text, nullopt (with the reason) when a text in the value is not UTF-8.
std::optional<std::string> compactJson(const Json& value, std::string* reason) {
    try {
        return value.dump();
    } catch (const std::exception& e) {
        // The reason is written only on failure, so a caller may preset a text of its own, as
        // getStringFromObject does.
        if (reason) *reason = e.what();
        return std::nullopt;
    }
}

}  // namespace

// ---- Application and device ----------------------------------------------------------------------

Zelvo_IPadAppDelegate& ZVUtilities::getAppDelegate() { return Zelvo_IPadAppDelegate::sharedInstance(); }

// In the viewer mode the app chosen from the list (or typed) runs: its id is the defaults'
// "Dynamic_netId" once one is set, and names the paths and cache folders from then on. Only a
// number is taken, since the id names folders.
std::optional<std::string> ZVUtilities::getNetId() {
    if (platform::Bundle::main().boolForInfoDictionaryKey("viewerMode")) {
        const auto dynamic = platform::UserDefaults::standardUserDefaults().stringForKey("Dynamic_netId");
        // At most 18 digits are taken, a length that fits a signed 64-bit integer. "1234" is used
        // as it is, while an empty value, "12a4" or a 19-digit number is passed over and the
        // build's own id applies.
        if (dynamic && !dynamic->empty() && dynamic->size() <= 18 &&
            dynamic->find_first_not_of("0123456789") == std::string::npos)
            return dynamic;
    }
    return infoValue(ZVNetId);
}

std::optional<std::string> ZVUtilities::getAppVersion() { return infoValue("CFBundleShortVersionString"); }

std::optional<std::string> ZVUtilities::getAppBuildNumber() { return infoValue("CFBundleVersion"); }

std::optional<std::string> ZVUtilities::bundleVersionString() { return infoValue("CFBundleVersion"); }

std::optional<std::string> ZVUtilities::getAppName() { return infoValue("CFBundleDisplayName"); }

std::optional<std::string> ZVUtilities::getAppBundleIdentifier() { return infoValue("CFBundleIdentifier"); }

// Gives the first scheme of the first URL type and ignores further ones. Each list is checked for
// being empty before its front is read, since front() on an empty array is undefined.
std::optional<std::string> ZVUtilities::urlScheme() {
    const Json* types = platform::Bundle::main().objectForInfoDictionaryKey("CFBundleURLTypes");
    if (!types || !types->is_array() || types->empty()) return std::nullopt;
    const Json* schemes = platform::arrayForKey(types->front(), "CFBundleURLSchemes");
    if (!schemes || schemes->empty() || schemes->front().is_null()) return std::nullopt;
    return platform::textOf(schemes->front());
}

bool ZVUtilities::isPreviewLaunch() { return getAppDelegate().previewMode(); }

// Constant in this build, so code that asks takes the non-preview branch. It is separate from
// isPreviewLaunch, which reads the delegate's flag at run time.
bool ZVUtilities::isPreviewMacroEnabled() { return false; }

bool ZVUtilities::isWorkSpaceApp() { return false; }

// Stays true until setFirstLaunchOfApp(true) has stored the flag. Asking does not change the
// state, so the caller has to mark the launch as handled.
bool ZVUtilities::isFirstLaunchOfApp() { return !standardDefaults().boolForKey(kFirstLaunchKey); }

// The argument means "handled", not "is first launch": passing true makes isFirstLaunchOfApp
// answer false from then on, and passing false brings the first-launch state back.
void ZVUtilities::setFirstLaunchOfApp(bool firstLaunchHandled) {
    standardDefaults().setBool(firstLaunchHandled, kFirstLaunchKey);
    standardDefaults().synchronize();
}

bool ZVUtilities::isJsonDataAvailabel() { return standardDefaults().boolForKey(ZVJsonDataAvailable); }

// Any status other than NotReachable counts, whatever the kind of connection. It says nothing
// about whether a particular server answers.
bool ZVUtilities::isInternetAvailable() {
    return platform::Reachability::sharedReachability().currentReachabilityStatus() != platform::NotReachable;
}

// This and the category test compare the same delegate value, 1 here and 0 there, so they are
// never both true, and any other value turns both off.
bool ZVUtilities::isImageViewerEnableForArticlesPage() { return getAppDelegate().imageViewControllerType() == 1; }

bool ZVUtilities::isImageViewerEnableForCategoryPage() { return getAppDelegate().imageViewControllerType() == 0; }

// ---- Sign-in provider and request context -----------------------------------------------------------

namespace {

// The sign-in providers hold access tokens: they live in the keychain store (service = bundle
// identifier, account "oAuthProvider") as JSON text, never in the user-defaults file.
std::string keychainService() { return ZVUtilities::getAppBundleIdentifier().value_or("zelvo-reader"); }

}  // namespace

std::optional<Json> ZVUtilities::getOAuthProviderStore() {
    platform::Keychain& keychain = platform::Keychain::shared();
    // The keychain store is asked first and decides once it holds a text. An unreadable text ends
    // the search with nullopt and does not fall back to the defaults file.
    if (const auto text = keychain.passwordForAccount(kOAuthProviderKey, keychainService())) {
        auto providers = platform::parseJson(*text);
        if (providers && providers->is_object()) return providers;
        ZVLog("[SIGN_IN] the stored sign-in providers are unreadable and count as absent");
        return std::nullopt;
    }
    // Providers kept in the defaults file by an earlier version move to the keychain store.
    if (auto legacy = standardDefaults().dictionaryForKey(kOAuthProviderKey)) {
        // The old entry is removed only after the keychain store has accepted the copy. If storing
        // fails, the entry stays, the caller still gets the providers, and the next call tries the
        // move again.
        if (setOAuthProviderStore(*legacy)) standardDefaults().removeObjectForKey(kOAuthProviderKey);
        return legacy;
    }
    return std::nullopt;
}

// Returns whether the keychain operation succeeded. getOAuthProviderStore relies on that answer
// before it deletes the old copy, so a failure must not be reported as true.
bool ZVUtilities::setOAuthProviderStore(const std::optional<Json>& providers) {
    platform::Keychain& keychain = platform::Keychain::shared();
    platform::Error error;
    bool stored = false;
    // No value, or one that is not a dictionary, is the request to delete what is stored. An empty
    // dictionary is still a dictionary and is stored as "{}".
    if (!providers || !providers->is_object()) {
        stored = keychain.deletePassword(kOAuthProviderKey, keychainService(), &error);
    } else if (const auto text = compactJson(*providers, nullptr)) {
        stored = keychain.setPassword(*text, kOAuthProviderKey, keychainService(), &error);
    } else {
        // No keychain call is made on this branch, so providers stored before stay as they were.
        // The error is built by hand to give the log line below a reason.
        error = platform::Error(platform::kKeychainErrorDomain, platform::KeychainErrorStoreFailed,
                                Json{{"NSLocalizedDescription", "a text of the providers is not UTF-8"}});
    }
    if (!stored) ZVLog("[SIGN_IN] the sign-in providers could not be kept: %s", error.localizedDescription().c_str());
    return stored;
}

// Joins two stores: the defaults hold the name of the chosen provider, the keychain store holds
// the entries by name. Without the name the keychain is not read at all.
std::optional<Json> ZVUtilities::getOAuthProviderInfo() {
    const auto name = standardDefaults().stringForKey(kDefaultProviderKey);
    if (!name) return std::nullopt;
    const auto providers = getOAuthProviderStore();
    if (!providers) return std::nullopt;
    const Json* entry = platform::objectForKey(*providers, *name);
    if (!entry || entry->is_null()) return std::nullopt;
    // The entry points into the local providers value, which ends with this call, so a copy is
    // returned.
    return *entry;
}

// The id sits at profile, then _ZLUserId, in the chosen provider's entry. A gap at any step gives
// nullopt, which callers can read as nobody being signed in.
std::optional<std::string> ZVUtilities::loggedInUserID() {
    const auto entry = getOAuthProviderInfo();
    if (!entry) return std::nullopt;
    const Json* profile = platform::dictionaryForKey(*entry, "profile");
    const Json* userId = profile ? platform::objectForKey(*profile, "_ZLUserId") : nullptr;
    if (!userId || userId->is_null()) return std::nullopt;
    return platform::textOf(*userId);
}

// The device id is in the result with or without a sign-in, while "context" appears only when the
// chosen provider has a non-null one. Callers must therefore expect that key to be missing.
Json ZVUtilities::getAppContextDict() {
    Json context = Json::object();
    if (const auto entry = getOAuthProviderInfo()) {
        const Json* providerContext = platform::objectForKey(*entry, "context");
        if (providerContext && !providerContext->is_null()) context["context"] = *providerContext;
    }
    context["device_id"] = UIDevice::deviceUniqueIdentifier();
    return context;
}

// Collects the values into one dictionary and returns it as JSON text. The result is nullopt if
// one of the texts is not UTF-8, because getStringFromObject then fails for the whole dictionary.
std::optional<std::string> ZVUtilities::getDeviceInfo() {
    Json info = Json::object();
    info["device_id"] = UIDevice::deviceUniqueIdentifier();
    info["device_type"] = UIDevice::platformString();
    // Entries the build does not have are left out instead of being sent as empty texts or nulls.
    const std::pair<const char*, std::optional<std::string>> build[] = {
        {"app_version", getAppVersion()}, {"app_build_number", getAppBuildNumber()},
        {"app_bundle_id", getAppBundleIdentifier()}, {"app_name", getAppName()}};
    for (const auto& [key, value] : build)
        if (value) info[key] = *value;
    const auto languages = platform::Bundle::main().preferredLocalizations();
    if (!languages.empty()) info["lang"] = languages.front();

    const auto providerName = standardDefaults().stringForKey(kDefaultProviderKey);
    // The keychain store is read only when a provider name is set. Without a name, both "context"
    // and "oAuthProviderInfos" are missing from the result.
    const auto providers = providerName ? getOAuthProviderStore() : std::nullopt;
    if (providerName && providers) {
        const Json* entry = platform::objectForKey(*providers, *providerName);
        if (entry && entry->is_object()) {
            // The profile goes in as JSON text inside the JSON, so a reader has to parse "context"
            // a second time. A profile that is neither a dictionary nor an array is logged and
            // left out.
            const Json* profile = platform::objectForKey(*entry, "profile");
            if (profile)
                if (const auto text = getStringFromObject(*profile)) info["context"] = *text;
        }
        // Every page and every frame's page data gets this: sign-in tokens stay out of it.
        Json infos = providers->is_object() ? *providers : Json::object();
        // The loop erases from the copy made above, so the stored providers keep their tokens for
        // later calls.
        for (auto& [name, provider] : infos.items())
            if (provider.is_object())
                for (const char* secret : {"access_token", "refresh_token", "id_token", "token"}) provider.erase(secret);
        info["oAuthProviderInfos"] = Json{{"providerInfos", infos}, {"defaultProvider", *providerName}};
    }

    // "latitude,longitude" as the location service stored it; "0" for both otherwise.
    std::string latitude = "0", longitude = "0";
    const std::string location = getAppDelegate().locationInfo();
    const size_t comma = location.find(',');
    // Exactly one comma is required. "52.5,13.4" has it at index 4 and splits into "52.5" and
    // "13.4", while "1,2,3" or a text without a comma leaves both at "0".
    if (!location.empty() && comma != std::string::npos && location.find(',', comma + 1) == std::string::npos) {
        latitude = location.substr(0, comma);
        longitude = location.substr(comma + 1);
    }
    info["latitude"] = latitude;
    info["longitude"] = longitude;
    return getStringFromObject(info);
}

// ---- Device kind and interface files ---------------------------------------------------------------

namespace {

// Taken off the height in the frame and size methods below, after any swap of width and height,
// since the bar lies along the top in either position.
constexpr double kStatusBarHeight = 20;

// Systems from 8 on turn the screen's bounds with the interface.
bool isIOS8OrLater() { return platform::intValue(platform::Application::shared().systemVersion()) >= 8; }

// The codes used throughout this code are 1 and 2 for portrait and 3 and 4 for landscape. Other
// values can occur and are handled by each method in its own way.
int statusBarOrientation() { return static_cast<int>(platform::Application::shared().statusBarOrientation()); }

// The main screen's bounds: turned with the interface from system 8 on, always portrait before.
platform::Size mainScreenSize() {
    const platform::Application& app = platform::Application::shared();
    // Callers have to know which kind they got: before system 8 they swap the sides themselves for
    // landscape, from 8 on a swap would turn the size back.
    return isIOS8OrLater() ? app.screenBounds().size : app.screenPortraitSize();
}

bool isPortraitCode(int orientation) { return orientation == 1 || orientation == 2; }

}  // namespace

// Every kind other than Phone counts as a tablet, so a device kind added later would get the
// tablet names and files.
bool ZVUtilities::isIpadApp() { return platform::Application::shared().deviceKind() != platform::DeviceKind::Phone; }

std::string ZVUtilities::getDeviceType() { return isIpadApp() ? "iPad" : "iPhone"; }

std::string ZVUtilities::getNibNameForKey(const std::string& baseName) {
    const std::string tabletName = baseName + "_iPad";
    if (isIpadApp()) return tabletName;
    // Only the heights 480 and 568 have phone names of their own. For the base name "Main", 568
    // gives "Main_iPhone_Widescreen", and any other height leaves the name empty and leads to
    // "Main_iPad".
    const double height = mainScreenSize().height;
    std::string phoneName;
    if (height == 480)
        phoneName = baseName + "_iPhone";
    else if (height == 568)
        phoneName = baseName + "_iPhone_Widescreen";
    // The phone name counts only if the bundle really has that nib. The tablet name is returned
    // without such a check, so a base name needs at least its "_iPad" file.
    if (!phoneName.empty() && platform::Bundle::main().pathForResource(phoneName, "nib")) return phoneName;
    return tabletName;
}

// ---- Screen geometry -------------------------------------------------------------------------------


platform::Rect ZVUtilities::getMainViewFrame() {
    // Before system 8 the size is the portrait one: 768 by 1024 with code 3 gives a frame of 1024
    // by 748, and with code 1 one of 768 by 1004.
    const platform::Size screen = mainScreenSize();
    const int orientation = statusBarOrientation();
    if (isIOS8OrLater() || isPortraitCode(orientation)) return {0, 0, screen.width, screen.height - kStatusBarHeight};
    if (orientation == 3 || orientation == 4) return {0, 0, screen.height, screen.width - kStatusBarHeight};
    // Reached only before system 8 with a code outside 1 to 4. The frame is then empty, whereas
    // screenSize treats such a code as landscape.
    return {};
}

// From system 8 on the argument has no effect, because the bounds have already turned. Before
// that, every code except 1 and 2 swaps the sides, so 320 by 480 becomes 480 by 320 for code 3.
platform::Size ZVUtilities::screenSize(int orientation) {
    const platform::Size screen = mainScreenSize();
    if (isIOS8OrLater() || isPortraitCode(orientation)) return screen;
    return {screen.height, screen.width};
}

platform::Size ZVUtilities::screenSize() { return screenSize(statusBarOrientation()); }

// The bar is subtracted from the side that ends up as the height. For 768 by 1024 in landscape
// before system 8, the result is 1024 by 748, not 1004 by 768.
platform::Size ZVUtilities::screenSizeWithoutStatusBar(int orientation) {
    const platform::Size screen = mainScreenSize();
    if (isIOS8OrLater() || isPortraitCode(orientation)) return {screen.width, screen.height - kStatusBarHeight};
    return {screen.height, screen.width - kStatusBarHeight};
}

platform::Size ZVUtilities::screenSizeWithoutStatusBar() { return screenSizeWithoutStatusBar(statusBarOrientation()); }

// For use before the turn, with the orientation to come. From system 8 on the bounds still have
// the old shape, so they are swapped whatever the argument: 768 by 1024 gives 1024 by 748. Before
// 8 the bounds stay portrait, and the coming orientation decides.
platform::Size ZVUtilities::screenSizeWithoutStatusBarBeforeRotation(int orientation) {
    const platform::Size screen = mainScreenSize();
    if (!isIOS8OrLater() && isPortraitCode(orientation)) return {screen.width, screen.height - kStatusBarHeight};
    return {screen.height, screen.width - kStatusBarHeight};
}

// Only the size is swapped; the origin stays, so the rectangle is not turned about its centre.
platform::Rect ZVUtilities::swapWidthAndHeightInRect(const platform::Rect& rect) {
    return {rect.origin.x, rect.origin.y, rect.size.height, rect.size.width};
}

// Measures the navigation controller's view, not the screen. It is 0 while there is no controller,
// so a caller that divides by it has to check first.
double ZVUtilities::getDeviceCurrentWidth() {
    const auto navController = getAppDelegate().navController();
    return navController ? navController->view().bounds().size.width : 0;
}

double ZVUtilities::getDeviceCurrentHeight() {
    const auto navController = getAppDelegate().navController();
    return navController ? navController->view().bounds().size.height : 0;
}

// ---- Screen orientation kept by the delegate -------------------------------------------------------

int ZVUtilities::getDeviceCurrentOrientaion() {
    // Reduces the kept code to a mode, 0 for landscape and 1 for portrait. Anything but 3 and 4,
    // including a value never set, counts as portrait. These are the modes getKeyForMode tells
    // apart.
    const long long stored = getAppDelegate().deviceOrientaion();
    return stored == 3 || stored == 4 ? 0 : 1;
}

void ZVUtilities::setInterfaceOrientaion(int orientation) {
    // Other codes are dropped, so the delegate keeps the last real portrait or landscape
    // orientation.
    if (orientation >= 1 && orientation <= 4) getAppDelegate().setDeviceOrientaion(orientation);
}

std::string ZVUtilities::getKeyForMode(int mode) { return mode != 0 ? ZVPortraitItems : ZVLandScapeItems; }

// Stricter than getKeyForMode: a mode of 2 gives the portrait key there but an empty text here,
// which callers must not use as a key.
std::string ZVUtilities::getPageControllerKeyForMode(int mode) {
    if (mode == 1) return KPortaitNoOfRows;
    if (mode == 0) return KLandscapeNoOfRows;
    return "";
}

// ---- Orientation redraw ----------------------------------------------------------------------------

std::optional<platform::Image> ZVUtilities::rotateImage(const platform::Image& image, int toOrientation) {
    // The platform's image orientations: 1 down (half turn), 2 left (quarter turn counter-clockwise),
    // 3 right (clockwise), 4 up mirrored (left-right), 5 down mirrored (top-bottom), 6 left mirrored
    // and 7 right mirrored (mirrored left-right, then turned clockwise / counter-clockwise), as the
    // transforms of the redraw place the pixels.
    if (toOrientation < 1 || toOrientation > 7) {
        ZVLog("[IMAGE] no redraw for image orientation %d", toOrientation);
        return std::nullopt;
    }
    // Turning works on decoded pixels, so the image is decoded, redrawn and encoded again as PNG.
    // The pixbuf owns its memory, and each reset below frees the previous stage.
    ZVPixbuf pixbuf = ZVDecodePixbuf(image);
    if (!pixbuf) {
        ZVLog("[IMAGE] the image to turn cannot be decoded");
        return std::nullopt;
    }
    // Per code: the mirroring first (0 none, 1 left-right, 2 top-bottom), then the turn.
    static const std::pair<int, GdkPixbufRotation> redraws[] = {
        {0, GDK_PIXBUF_ROTATE_NONE},
        {0, GDK_PIXBUF_ROTATE_UPSIDEDOWN}, {0, GDK_PIXBUF_ROTATE_COUNTERCLOCKWISE}, {0, GDK_PIXBUF_ROTATE_CLOCKWISE},
        {1, GDK_PIXBUF_ROTATE_NONE}, {2, GDK_PIXBUF_ROTATE_NONE},
        {1, GDK_PIXBUF_ROTATE_CLOCKWISE}, {1, GDK_PIXBUF_ROTATE_COUNTERCLOCKWISE}};
    // The code is the index into the table, which the range check above keeps within 1 to 7; row 0
    // only fills the place. Code 6 gives mirror 1 and a clockwise turn.
    const auto [mirror, turn] = redraws[toOrientation];
    // The flip must come before the turn, because swapping them gives a different picture for
    // codes 6 and 7. The new pixbuf is made before reset releases the old one. Flip and turn can
    // return null when memory runs out, hence the tests that follow.
    if (mirror != 0) pixbuf.reset(gdk_pixbuf_flip(pixbuf.get(), mirror == 1));
    if (pixbuf && turn != GDK_PIXBUF_ROTATE_NONE) pixbuf.reset(gdk_pixbuf_rotate_simple(pixbuf.get(), turn));
    const auto png = pixbuf ? ZVEncodePng(pixbuf.get()) : std::nullopt;
    if (!png) return std::nullopt;
    // The scale is carried over so the image keeps its density: 200 by 100 pixels at scale 2
    // become 100 by 200 at scale 2 after a quarter turn.
    return platform::Image::withData(*png, image.scale());
}

// ---- JSON and texts --------------------------------------------------------------------------------

std::optional<Json> ZVUtilities::objectWithData(const std::string& data) {
    std::string reason;
    auto value = platform::parseJson(data, &reason);
    if (!value) ZVLog("Error while creating json object from data, Error = %s", reason.c_str());
    return value;
}

std::optional<Json> ZVUtilities::objectFromString(const std::optional<std::string>& text) {
    // Missing or empty text is an ordinary case and gives nullopt without a log line; only text
    // that fails to parse is logged, by objectWithData.
    if (!text || text->empty()) return std::nullopt;
    return objectWithData(*text);
}

std::optional<std::string> ZVUtilities::getStringFromObject(const std::optional<Json>& object) {
    if (!object) return std::nullopt;
    // This preset reason is logged when the kind of value is refused. If the conversion itself
    // fails, compactJson replaces it with its own.
    std::string reason = "the top-level value is neither a dictionary nor an array";
    std::optional<std::string> text;
    if (object->is_object() || object->is_array()) text = compactJson(*object, &reason);
    if (!text) ZVLog("Error while creating string  from object, Error = %s", reason.c_str());
    return text;
}

// Unlike getStringFromObject, this does not check the kind of the value, so a bare number or text
// is converted too.
std::optional<std::string> ZVUtilities::jsonFromNSDict(const Json& dictionary) {
    auto text = compactJson(dictionary, nullptr);
    if (!text) ZVLog("jsonFromNSDict Error");
    return text;
}

// Elements are joined as they are, without quoting: [1,2,3] gives "1,2,3". An empty array gives an
// empty text, nullopt comes back only when there is no value, and a value that is not an array is
// returned as its own text.
std::optional<std::string> ZVUtilities::getCSVStringFromArray(const std::optional<Json>& array) {
    if (!array) return std::nullopt;
    if (!array->is_array()) return platform::textOf(*array);
    std::string csv;
    bool first = true;
    for (const Json& element : *array) {
        if (!first) csv += ",";
        csv += platform::textOf(element);
        first = false;
    }
    return csv;
}

std::optional<std::string> ZVUtilities::createPostBodyDataFromDict(const Json& dictionary) {
    // Keys and values are form-encoded: only unreserved characters stay, so "&", "=", "+" and
    // blanks in either can never split or change a pair.
    static const platform::CharacterSet unreserved = platform::CharacterSet::alphanumerics().adding("-._~");
    std::string body;
    if (dictionary.is_object()) {
        for (const auto& [key, value] : dictionary.items()) {
            // Stays empty for null, arrays and dictionaries, so the key is still sent:
            // {"a":1,"b":null} becomes "a=1&b=".
            std::string text;
            if (value.is_string())
                text = platform::addingPercentEncoding(value.get<std::string>(), unreserved);
            else if (value.is_number() || value.is_boolean())
                text = platform::textOf(value);
            body += platform::addingPercentEncoding(key, unreserved) + "=" + text + "&";
        }
    }
    // Each pair adds at least "=" and "&", so a shorter body means there was none, and nullopt is
    // returned. Otherwise the last "&" is cut off.
    if (body.size() < 2) return std::nullopt;
    body.pop_back();
    return body;
}

std::string ZVUtilities::htmlEntityDecode(const std::string& text) {
    // The text goes into a single-quoted script string: escaped as a JSON string (backslashes,
    // quotes, control characters, U+2028/2029, "</"), and the apostrophe escaped as well. Bytes
    // that are not UTF-8 become U+FFFD.
    const std::string literal = platform::javaScriptLiteral(Json(text));
    std::string escaped;
    escaped.reserve(literal.size());
    // Starts at 1 and stops before the last character to drop the literal's own double quotes,
    // since the caller supplies single ones. The text it's comes out as it\'s. Writing the bound
    // as i + 1 avoids wrapping below zero for a short literal.
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] == '\'') escaped += '\\';
        escaped += literal[i];
    }
    return escaped;
}

// ---- Time stamps -------------------------------------------------------------------------------------

std::string ZVUtilities::getCurrentTimeString() {
    return platform::formatDate(platform::currentTime(), kTimeStampPattern, platform::kTimeZoneGMT);
}

std::string ZVUtilities::timeSpentOnEvent(const std::string& startTime) {
    // Both ends go through the same text, so the difference is in whole seconds.
    const auto start = platform::parseDate(startTime, kTimeStampPattern, platform::kTimeZoneGMT);
    // The current time is written and parsed again to lose its fraction like the start did: from
    // 10:00:00 to 10:00:42.7 counts as 42 seconds.
    const auto now = platform::parseDate(getCurrentTimeString(), kTimeStampPattern, platform::kTimeZoneGMT);
    // Remains 0 when either end cannot be parsed, so the caller still gets a number as text. A
    // start later than now gives a negative one.
    double seconds = 0;
    if (start && now)
        seconds = *now - *start;
    else
        ZVLog("[ANALYTICS] start time \"%s\" is not a time stamp; no time spent counted", startTime.c_str());
    char text[64];
    // "%f" prints six decimals, so 42 seconds become "42.000000".
    std::snprintf(text, sizeof text, "%f", seconds);
    return text;
}

// ---- Cache path names ----------------------------------------------------------------------------

std::string ZVUtilities::getServerStructuredPath() {
    // A missing id becomes an empty text, so the path keeps its shape. With id 42 the result is
    // "bgFetch_42/42" while the delegate's background fetch flag is set and "cache_42/42"
    // otherwise.
    const std::string netId = getNetId().value_or("");
    return std::string(getAppDelegate().bgFetch() ? "bgFetch" : "cache") + "_" + netId + "/" + netId;
}

// Gives the background fetch folder whatever the delegate's flag says, and must build the same
// text as getServerStructuredPath does while the flag is set.
std::string ZVUtilities::getBgfetchPath() {
    const std::string netId = getNetId().value_or("");
    return "bgFetch_" + netId + "/" + netId;
}

// Shares the "cache_" folder of the same id with getServerStructuredPath but uses "system" as its
// subfolder.
std::string ZVUtilities::getSystemStructuredPath() { return "cache_" + getNetId().value_or("") + "/system"; }

std::string ZVUtilities::getSplashImagePath(const std::string& name) {
    // Unlike the relative paths above, this one is absolute, with separate folders per device type
    // and app id.
    const std::string path = platform::Paths::cachesDirectory() + "/ZVCache/" + getDeviceType() + "/" +
                             getNetId().value_or("") + "/SplashImage/" + name;
    const std::string url = platform::Url::fileUrlWithPath(path).absoluteString();
    // Making the URL encodes characters such as blanks, and this turns them back, so the result is
    // a file URL with a plain, unencoded path. If decoding fails, the encoded URL is returned.
    return platform::removingPercentEncoding(url).value_or(url);
}
