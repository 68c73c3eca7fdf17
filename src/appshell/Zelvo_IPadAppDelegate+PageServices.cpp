// Small services of the delegate for template pages and the launch: the base-URL rewrite of seed
// templates, the download progress bar over the navigation view, the dynamic toolbar requests and
// their render flags, the keyboard flag, and a few helpers.

#include "appshell/Zelvo_IPadAppDelegate.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVCache.h"
#include "core/ZVConstants.h"
#include "core/ZVDataSourceManager+Toolbars.h"
#include "core/ZVDataSourceManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "media/ESHorizontalBrowserView.h"
#include "networking/ZVAllTemplateDownloader.h"
#include "networking/ZVDataSource.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/Regex.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "templates/ZVScreenServices.h"
#include "templates/ZVViewController.h"

using platform::Json;

namespace {

constexpr int kProgressViewTag = 1234;
constexpr int kBusyIndicatorTag = 12;
constexpr int kPageServicesDynamicToolbars = 12;

std::optional<std::string> firstMatch(const char* pattern, const std::string& text) {
    platform::Error error;
    const auto regex = platform::Regex::create(pattern, platform::Regex::CaseInsensitive, &error);
    if (!regex) {
        ZVLog("[TEMPLATE_STATE] cannot use the pattern %s: %s", pattern, error.localizedDescription().c_str());
        return std::nullopt;
    }
    const auto match = regex->firstMatch(text);
    if (!match) return std::nullopt;
    return match->text();
}

std::string replaceEvery(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

platform::View* navigationView(Zelvo_IPadAppDelegate& app) {
    auto nav = app.navController();
    return nav ? &nav->view() : nullptr;
}

}  // namespace

// ---- Base URL rewrite ----------------------------------------------------------------------------

std::string Zelvo_IPadAppDelegate::getBaseURLReplacedString(const std::string& html) {
    const auto tag = firstMatch("<[ ]*base[ ]*href[ ]*[=][ ]*[\"].*[\"].*>", html);
    if (!tag) return html;
    const auto quoted = firstMatch("[\"].*[\"]", *tag);
    if (!quoted) return html;
    const std::string url = replaceEvery(*quoted, "\"", "");
    // An empty value names nothing to replace; the page keeps its tag.
    if (url.empty()) return html;
    const std::string newTag = replaceEvery(*tag, url, ZVCache::sharedCache().getBaseURLOfBundle());
    return replaceEvery(html, *tag, newTag);
}

// ---- Toolbar progress bar ------------------------------------------------------------------------

std::shared_ptr<platform::View> Zelvo_IPadAppDelegate::getAndSetProgressView() {
    auto progress = std::make_shared<platform::ProgressView>(platform::ProgressViewStyle::Bar);
    progress->setTag(kProgressViewTag);
    ZVDataSource::sharedInstance().progressView = progress;
    return progress;
}

void Zelvo_IPadAppDelegate::removeProgresViewFromToolBar(const std::string& status) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const bool cachedAll = defaults.objectForKey("CatDownloaded").has_value() && defaults.boolForKey("appCache") &&
                           defaults.boolForKey("IsImageDownloadedForCategory");
    if (ZVUtilities::isInternetAvailable() && !cachedAll) return;

    auto& facade = ZVDataSource::sharedInstance();
    if (facade.progressView) {
        facade.progressView->removeFromSuperview();
        facade.progressView.reset();
    }
    if (auto* view = navigationView(*this)) {
        if (auto* busy = view->viewWithTag(kBusyIndicatorTag)) busy->removeFromSuperview();
    }
    std::string shown = status;
    if (defaults.boolForKey("ImageCaching_Reload")) {
        defaults.setBool(false, "ImageCaching_Reload");
        defaults.synchronize();
        if (platform::Reachability::sharedReachability().isReachable())
            ZVUtilities::displayInternetAlertMessageWithTag(0, nullptr, std::nullopt, std::string("cancel"));
        shown = "false";
    }
    if (auto top = zvscreens::topMostZVViewController()) top->view().setUserInteractionEnabled(true);
    ZVLog("--->> js called with download status value: %s", shown.c_str());
}

void Zelvo_IPadAppDelegate::removeProgresViewFromToolBarForFalse() {
    ZVUtilities::displayInternetAlertMessageWithTag(104, this, std::nullopt, std::string("OK"));
}

void Zelvo_IPadAppDelegate::bringProgressViewToFront() {
    auto* view = navigationView(*this);
    if (!view) return;
    if (auto* progress = view->viewWithTag(kProgressViewTag)) view->bringSubviewToFront(progress);
}

void Zelvo_IPadAppDelegate::showProgresViewOnTop() {
    const auto preload = ZVUtilities::getValueForKey("preloadImages", platform::UrlRequest::withString(homePageURLString()));
    auto* view = navigationView(*this);
    if (preload.value_or("") != "true" || !view || view->viewWithTag(kProgressViewTag)) return;
    auto progress = ZVDataSource::sharedInstance().progressView;
    if (!progress) progress = getAndSetProgressView();
    platform::Rect frame = progress->frame();
    frame.origin = {230, 30};
    frame.size.width = 400;
    progress->setFrame(frame);
    view->addSubview(progress);
}

// ---- Dynamic toolbars ----------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::requestDynamicToolbar() {
    if (!ZVAppSettingsManager::sharedInstance().isToolBarExists()) {
        topToolBarGetRender();
        bottomToolBarGetRender();
        return;
    }
    mIsTopPageGetRendered = false;
    mIsBottomPageGetRendered = false;
    mNoOfToolBars = 0;
    mNoOfToolBarsDownloaded = 0;
    if (!isTemplateAvailableInCacheForType(kPageServicesDynamicToolbars)) {
        requestToolbarTemplatesName();
        setDownloadInProgress(true);
        return;
    }
    auto& cache = ZVCache::sharedCache();
    std::vector<std::string> names;
    if (auto list = cache.getArrayFromFileName("ToolbarName"); list && list->is_array()) {
        for (const auto& entry : *list) {
            // Only names that can name a file count: any other entry would be waited for in vain.
            if (entry.is_string() && ZVAllTemplateDownloader::isPlainTemplateName(entry.get<std::string>()))
                names.push_back(entry.get<std::string>());
            else
                ZVLog("[TEMPLATE_STATE] refused toolbar name %s", platform::toJsonText(entry).c_str());
        }
    }
    mNoOfToolBars = static_cast<int>(names.size());
    for (const auto& name : names) {
        const auto text = cache.getTemplateDataOfName(name, kPageServicesDynamicToolbars);
        if (!text || text->empty()) {
            requestDynamicToolBarTemplateWithName(name);
            setDownloadInProgress(true);
            continue;
        }
        const auto toolbarSettings = getToolBarAttributeInfoFromContent(*text);
        if (toolbarSettings && !toolbarSettings->is_null() && !toolbarSettings->empty())
            ZVDataSourceManager::sharedInstance().setToolbarTemplateAttribute(*toolbarSettings, name);
        else
            ZVLog("ERROR:: the toolbar template doesnot contain any settings");
        prepareDynamicToolBarWithTemplate(ZVDataSourceManager::sharedInstance(), *text, name);
        ++mNoOfToolBarsDownloaded;
        updateDynamicToolbarDownloadCount();
    }
    // An empty list: no toolbar will arrive.
    if (names.empty()) updateDynamicToolbarDownloadCount();
}

void Zelvo_IPadAppDelegate::requestDynamicToolBarTemplateWithName(const std::string& name) {
    ZVDataSource::sharedInstance().getTemplateForURL(ZVEndpoints::current().toolbarTemplateNamed(name), kPageServicesDynamicToolbars,
                                                     name, sharedPointer());
}

void Zelvo_IPadAppDelegate::resetToolBarFrameOnOrientationChange(int orientation) {
    const int supported = ZVAppSettingsManager::sharedInstance().getSupportedOrientation();
    if (supported == 2 || supported == 3) return;
    resetDynamicToolBarFrameForOrientaion(ZVDataSourceManager::sharedInstance(), orientation);
}

void Zelvo_IPadAppDelegate::topToolBarGetRender() {
    mIsTopPageGetRendered = true;
    updateDownloadingStatus();
}

void Zelvo_IPadAppDelegate::bottomToolBarGetRender() {
    mIsBottomPageGetRendered = true;
    updateDownloadingStatus();
}

// ---- Keyboard ------------------------------------------------------------------------------------

void Zelvo_IPadAppDelegate::registerKeyboardNotifiction() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // Each launch registers again; one registration per notification is kept.
    center.removeObserver(this, platform::kKeyboardWillShowNotification);
    center.removeObserver(this, platform::kKeyboardWillHideNotification);
    // Delegates live as long as the process (a test's reset keeps the old one alive).
    center.addObserver(this, platform::kKeyboardWillShowNotification, nullptr,
                       [this](const platform::Notification& notification) { willShowKeyBoard(notification); });
    center.addObserver(this, platform::kKeyboardWillHideNotification, nullptr,
                       [this](const platform::Notification& notification) { willHideKeyBoard(notification); });
}

void Zelvo_IPadAppDelegate::willShowKeyBoard(const platform::Notification&) { setIsKeyBoardPresented(true); }

void Zelvo_IPadAppDelegate::willHideKeyBoard(const platform::Notification&) { setIsKeyBoardPresented(false); }

// ---- Helpers -------------------------------------------------------------------------------------

bool Zelvo_IPadAppDelegate::isIpadApp() { return ZVUtilities::isIpadApp(); }

std::string Zelvo_IPadAppDelegate::getCurrentTime() {
    return platform::formatDate(platform::currentTime(), "yyyy/MM/dd HH:mm:ss:SSS", platform::kTimeZoneLocal);
}

void Zelvo_IPadAppDelegate::swipeFetchFinished(const platform::Json& items) {
    ZVLog("--->> appdel swipe finish...");
    if (auto browser = horizontalBrowser()) browser->fetchFinished(items);
}
