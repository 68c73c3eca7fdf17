/*
 * Carries a social post from draft to shown sheet to a single outcome. Presenting puts the sheet
 * on a process-wide visible list, which shares ownership of it while it is up, and tells the
 * presenter if one is installed. Posting appends a JSON line to the posts file first and asks for
 * the share page to be opened only when that write succeeded. Post and cancel both end in finish,
 * which records the result, takes the sheet down and then calls the completion handler. Once a
 * result is recorded, the sheet can be neither edited nor presented again.
 */
#include "platform/ui/ComposeSheet.h"

#include <algorithm>
#include <cstdint>

#include "platform/Bundle.h"
#include "platform/Dates.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"
#include "platform/Values.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace platform {

const std::string kServiceTypeFacebook = "platform.social.facebook";
const std::string kServiceTypeTwitter = "platform.social.twitter";

namespace {

// The list is in order of presentation, newest last. The presenter is a plain pointer, so whoever
// installs it must set it back to null before it goes away.
struct SheetState {
    std::vector<std::shared_ptr<ComposeSheet>> visible;
    ComposeSheetPresenter* presenter = nullptr;
};

// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
SheetState& sheetState() {
    static SheetState state;
    return state;
}

bool isKnownService(const std::string& serviceType) {
    return serviceType == kServiceTypeFacebook || serviceType == kServiceTypeTwitter;
}

// The post as one line of the posts file.
std::string postLine(const ComposeSheet& sheet) {
    Json urls = Json::array();
    for (const auto& url : sheet.urls()) urls.push_back(url.absoluteString());
    Json images = Json::array();
    // Only the pixel sizes of the pictures are recorded, not the pictures themselves.
    for (const auto& image : sheet.images())
        images.push_back({{"width", static_cast<int64_t>(image.pixelSize().width)},
                          {"height", static_cast<int64_t>(image.pixelSize().height)}});
    // The dump is compact and JSON escapes a line break inside the text, so a post of several
    // lines still takes one line of the file.
    const Json line = {{"service", sheet.serviceTitle()},
                       {"text", sheet.initialText()},
                       {"urls", std::move(urls)},
                       {"images", std::move(images)},
                       {"time", formatDate(currentTime(), "yyyy-MM-dd'T'HH:mm:ssZZZZZ")}};
    // A page's broken UTF-8 is replaced, never a reason to lose the post.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// A value of a form-encoded pair: unreserved characters stay, a blank is "+", the rest escaped.
std::string formEncoded(const std::string& value) {
    // The blank is kept here only so that the replace below can turn it into a plus. A plus typed
    // by the user is not in the set and gets escaped, so the two stay distinct: "a b+c" becomes
    // "a+b%2Bc".
    static const CharacterSet kKept = CharacterSet::alphanumerics().adding("-._~ ");
    std::string escaped = addingPercentEncoding(value, kKept);
    std::replace(escaped.begin(), escaped.end(), ' ', '+');
    return escaped;
}

}  // namespace

bool ComposeSheet::isAvailableForServiceType(const std::string& serviceType) {
    return isKnownService(serviceType) && !Paths::homeDirectory().empty();
}

std::shared_ptr<ComposeSheet> ComposeSheet::composeViewControllerForServiceType(const std::string& serviceType) {
    if (!isKnownService(serviceType)) return nullptr;
    // The constructor is private, so make_shared cannot reach it. Sheets must be owned by a
    // shared_ptr because present, dismiss and finish call shared_from_this.
    std::shared_ptr<ComposeSheet> sheet(new ComposeSheet());
    sheet->serviceType_ = serviceType;
    return sheet;
}

ComposeSheet::~ComposeSheet() = default;

std::string ComposeSheet::serviceTitle() const {
    if (serviceType_ == kServiceTypeFacebook) return "Facebook";
    if (serviceType_ == kServiceTypeTwitter) return "Twitter";
    return serviceType_;
}

// What goes out is fixed once the user sees it.
bool ComposeSheet::setInitialText(std::string text) {
    // A sheet dismissed without a choice has no result, so it can be edited and presented again;
    // the same test guards pictures and links.
    if (visible_ || result_) return false;
    text_ = std::move(text);
    return true;
}

bool ComposeSheet::addImage(Image image) {
    if (visible_ || result_) return false;
    images_.push_back(std::move(image));
    return true;
}

bool ComposeSheet::addURL(Url url) {
    if (visible_ || result_) return false;
    urls_.push_back(std::move(url));
    return true;
}

std::string ComposeSheet::postsFilePath() {
    const std::string home = Paths::homeDirectory();
    return home.empty() ? std::string() : home + "/social-posts.jsonl";
}

void ComposeSheet::present() {
    if (visible_ || result_) return;
    // The flag and the list are set before the presenter is called, so a presenter that posts or
    // cancels from within showSheet finds the sheet already shown.
    visible_ = true;
    sheetState().visible.push_back(shared_from_this());
    // Never the text: it is the user's.
    ZVLog("[UI] compose sheet shown: %s", serviceTitle().c_str());
    if (sheetState().presenter) sheetState().presenter->showSheet(*this);
}

std::optional<Url> ComposeSheet::sharePageURL() const {
    // The factory admits just two services, so anything that is not Facebook is treated as Twitter
    // here and in the choices below.
    const bool facebook = serviceType_ == kServiceTypeFacebook;
    const Json* setting =
        Bundle::main().objectForInfoDictionaryKey(facebook ? "ZVFacebookSharePageURL" : "ZVTwitterSharePageURL");
    // A setting that is absent or not a string becomes an empty page and ends in nullopt, as does
    // an address that is not a web one.
    const std::string page = setting && setting->is_string() ? setting->get<std::string>() : std::string();
    if (page.empty() || !Url(page).isWebUrl()) return std::nullopt;
    const std::string link = urls_.empty() ? std::string() : urls_.front().absoluteString();
    // A missing link still sends its key with an empty value: for Facebook, the text "a b" without
    // links gives "u=&quote=a+b". Links after the first go only into the posts file.
    const std::string pairs = facebook ? "u=" + formEncoded(link) + "&quote=" + formEncoded(text_)
                                       : "text=" + formEncoded(text_) + "&url=" + formEncoded(link);
    // A page that already carries a query, such as one ending in "?x=1", is continued with "&"
    // instead of a second "?".
    return Url(page + (page.find('?') == std::string::npos ? "?" : "&") + pairs);
}

bool ComposeSheet::post() {
    if (!visible_) return false;
    const std::string path = postsFilePath();
    // This reason is the one logged when the path is empty, since the && below then skips the
    // append that could replace it.
    std::string reason = "the home folder cannot be made";
    // The mode is octal: read and write for the file's owner, nothing for group or others.
    if (!path.empty() && appendToFile(path, postLine(*this), &reason, 0600)) {
        ZVLog("[UI] %s post kept in %s", serviceTitle().c_str(), path.c_str());
        // The network's page sends it: the person finishes the post there.
        const auto page = sharePageURL();
        if (!page) {
            ZVLog("[UI] the build names no %s share page; the post stays kept", serviceTitle().c_str());
        } else {
            // Known only once the program answered: a page no program opened is told.
            Application::shared().openURL(*page, [service = serviceTitle()](bool opened) {
                if (opened) {
                    ZVLog("[UI] %s share page handed to the desktop", service.c_str());
                    return;
                }
                ZVLog("[UI] no program opened the %s share page; the post stays kept", service.c_str());
                AlertView::create("Not opened", "No program of the desktop opened the " + service + " page; the post stays kept.",
                                  nullptr, "OK")
                    ->show();
            });
        }
        finish(ComposeSheetResult::Done);
    } else {
        ZVLog("[UI] %s post not kept: %s", serviceTitle().c_str(), reason.c_str());
        finish(ComposeSheetResult::Cancelled);
    }
    // True means that the choice was taken, not that the post was kept; result() tells Done from
    // Cancelled.
    return true;
}

bool ComposeSheet::cancel() {
    if (!visible_) return false;
    finish(ComposeSheetResult::Cancelled);
    return true;
}

void ComposeSheet::dismiss() {
    if (!visible_) return;
    auto self = shared_from_this();  // the visible list may hold the last reference
    // Cleared before the presenter is called, so a presenter that dismisses the sheet again
    // returns at the guard above.
    visible_ = false;
    auto& list = sheetState().visible;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (sheetState().presenter) sheetState().presenter->dismissSheet(*this);
}

void ComposeSheet::finish(ComposeSheetResult result) {
    // Held for the whole method, because dismiss drops the list's reference and the completion
    // handler may drop the caller's.
    auto self = shared_from_this();
    // Recorded before dismiss, so the presenter can already read the outcome and a present call
    // made during the dismissal is refused.
    result_ = result;
    dismiss();
    // Heard once; the handler may hold the sheet, so it is let go of here.
    CompletionHandler completion = std::move(completion_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    completion_ = nullptr;
    if (completion) completion(result);
}

// Returns a copy, so a caller can post or dismiss sheets while walking the result without
// disturbing its iteration.
std::vector<std::shared_ptr<ComposeSheet>> ComposeSheet::visibleSheets() { return sheetState().visible; }

std::shared_ptr<ComposeSheet> ComposeSheet::topSheet() {
    const auto& list = sheetState().visible;
    return list.empty() ? nullptr : list.back();
}

void ComposeSheet::setPresenter(ComposeSheetPresenter* presenter) { sheetState().presenter = presenter; }

void ComposeSheet::resetForTesting() {
    // Sheets may outlive the list through other owners, so their flags are cleared too; otherwise
    // they would still accept post or cancel. The presenter stays installed.
    for (auto& sheet : sheetState().visible) sheet->visible_ = false;
    sheetState().visible.clear();
}

}  // namespace platform

// A new process's compose sheets (tests).
[[maybe_unused]] static const bool kComposeSheetResetRegistered = platform::SharedInstances::registerReset(
    "ComposeSheet", platform::ResetStage::Platform, &platform::ComposeSheet::resetForTesting);
