#pragma once
// Template toolbars: HTML templates of kind 12, each shown in its own web page floating over the
// navigation controller's view at the top or the bottom of the screen. The server decides per
// device kind ("tablet", "smartphone") and orientation ("portrait", "landscape") where a toolbar
// sits, how large it is, whether it shows, whether it is transparent and which page events it
// listens to; those settings are the ones each toolbar template registers
// (`toolBarTemplateSettings` of the content model).
//
// The content model keeps the two toolbar pages (one top, one bottom) and acts for them as their
// web-view delegate until a screen adopts them. The pages are the screens' views, so these
// operations are made in the screens' folder (src/screens/ZVDataSourceManager+Toolbars.cpp) and
// the core does not know the page classes. The screen loaders from a content URL live there too.
//
// Main thread only, except the settings queries (which read the settings under the model's lock).

#include "core/ZVDataSourceManager.h"
#include "platform/UrlRequest.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class View;
class WebView;
class WebViewDelegate;
}  // namespace platform

class ZVViewController;

// ---- Settings of one toolbar template -------------------------------------------------------
// "tablet" on tablets, "smartphone" on phones.
std::string toolbarDeviceKey();
// "portrait" for portrait and upside-down (1, 2), "landscape" for both landscapes (3, 4); nil for
// any other orientation (face up, face down, unknown): no attribute is found then.
std::optional<std::string> toolbarOrientationKey(int orientation);

// NO only when the template's device settings say "display" "none".
bool shouldDisplayToolbar(const ZVDataSourceManager& manager, const std::string& templateName);
// The device settings' "position" ("top" or "bottom"); nil when missing.
std::optional<std::string> templatePostionForName(const ZVDataSourceManager& manager, const std::string& templateName);
// YES when the device settings say "transparent" "true".
bool isToolbarTransparent(const ZVDataSourceManager& manager, const std::string& templateName);
// YES when some toolbar template has position "top" (resp. "bottom") for this device.
bool isTopToolbarExist(const ZVDataSourceManager& manager);
bool isBottomToolBarExist(const ZVDataSourceManager& manager);
// The top page for a "top" template, the bottom page for a "bottom" one, else nil.
std::shared_ptr<ZVCustomWebPage> getToolBarForName(const ZVDataSourceManager& manager, const std::string& templateName);
// The events the template subscribes to, and the page function that handles one ("" none).
std::vector<std::string> getAllToolBarEventsForTemplateName(const std::string& templateName);
std::string getAllToolBarEventsHandlerForEvent(const std::string& event, const std::string& templateName);
// "x", "y", "width" or "height" of the toolbar template at `position` for this device and the
// orientation, as text; when several templates share the position the last one counts; nil when
// none has it.
std::optional<std::string> getDynamicToolBarDimensionAttributeForKey(const ZVDataSourceManager& manager,
                                                                     const std::string& key,
                                                                     const std::string& position, int orientation);
// For each key of `keys` (texts) the value a page stored under it, percent escapes removed, or ""
// when none. Only the values pages stored themselves are read: the app's own defaults (tokens,
// settings) never reach a page.
platform::Json getHashValuesFromDefaults(const platform::Json& keys);
// NO only when the content template's "displayAd" attribute is "false".
bool shouldShowAdForTemplate(const ZVDataSourceManager& manager, const std::optional<std::string>& templateName,
                             int type);
// The "paging" attribute: ZVDataSourceManager::isPagingEnabledForTemplate.

// ---- Toolbar pages -------------------------------------------------------------------------
// Makes the toolbar page of the template's position when missing (and there is room on the
// navigation controller's view) and loads the template into it. A template that is not displayed
// counts as rendered at once; one without a position makes nothing.
void prepareDynamicToolBarWithTemplate(ZVDataSourceManager& manager, const std::string& templateText,
                                       const std::string& templateName);
// A new toolbar page with the frame: clear, opaque unless transparent, named, not bouncing, with
// the model as its delegate, loaded with an empty page.
std::shared_ptr<ZVCustomWebPage> createToolbarWebViewWithFrame(ZVDataSourceManager& manager,
                                                               const platform::Rect& frame,
                                                               const std::string& templateName);
// The frame of the toolbar page at `position` when it is prepared: the size from the "width" and
// "height" attributes (else the screen's), the origin from "x" and "y" (else 0), the bottom page
// 20 points higher.
platform::Rect toolbarFrameForPosition(const ZVDataSourceManager& manager, const std::string& position,
                                       int orientation);
// Fills the template (page data, device info, skeleton, stored values, messages, URL mappings,
// cache-status delta as its settings ask) and loads it into the page of its position. Nothing for
// a missing text or a template that is not displayed.
void reloadToolbarContentForName(ZVDataSourceManager& manager, const std::string& templateName,
                                 const std::optional<std::string>& templateText);
// The HTML `reloadToolbarContentForName` loads (pure of its inputs but the model and the cache).
std::string mergedToolbarPage(const ZVDataSourceManager& manager, const std::string& templateName,
                              const std::string& templateText);
// Reloads every cached toolbar template ("ToolbarName") into its page.
void reloadDynamicToolbar(ZVDataSourceManager& manager);
// Lays both pages out again for the status-bar orientation (the argument is not used): the top
// page from its attributes, the bottom page at the bottom of the screen (above the keyboard when
// it follows it); a width or height below 1 gives a zero size.
void resetDynamicToolBarFrameForOrientaion(ZVDataSourceManager& manager, int orientation);
// Hides (alpha 0) or shows (alpha 1) the pages whose templates are displayed.
void hideToolbar(ZVDataSourceManager& manager, bool hide);
// Shows a hidden view (alpha 1), animated over 0.3 s when asked; nothing for a visible one.
void showToolbar(platform::View& view, bool animated);
// Hides a view: at once, or fading over 0.3 s and hidden when the fade ends.
void hideToolbar(platform::View& view, bool animated);

// ---- The model as the toolbar pages' delegate ------------------------------------------------
// YES when the "finished" time-out is set (above 0) and `webView` is a toolbar page's.
bool needToCreateLoadTimerForWebView(const ZVDataSourceManager& manager, const platform::WebView* webView);
// The page reported: its load timer goes, and the application delegate hears the toolbar of its
// position has rendered.
void webviewFinishLoadThroughCallback(ZVDataSourceManager& manager, platform::WebView& webView);
// The page did not report in time: it counts as rendered.
void loadTimeExpiredForPage(ZVDataSourceManager& manager, ZVCustomWebPage& page);
void loadTimeOutForPage(ZVDataSourceManager& manager, ZVCustomWebPage& page);
// The last "/" piece of the request's URL.
std::string getHashKeyFromRequest(const platform::UrlRequest& request);
// The web-view delegate the model gives its toolbar pages (the manager's own answers above).
platform::WebViewDelegate& toolbarPagesDelegate();

// ---- Screens from a content URL ----------------------------------------------------------------
// By the URL's "type": "categories" a home screen, "articles" an article list, "article" an
// article screen; nil for anything else. Each screen loads its view before it is returned.
std::shared_ptr<ZVViewController> loadViewControllerForRequest(ZVDataSourceManager& manager,
                                                               const std::string& urlString);
std::shared_ptr<ZVViewController> loadHomeViewControllerForRequest(ZVDataSourceManager& manager,
                                                                   const std::string& urlString);
std::shared_ptr<ZVViewController> loadArticlesViewControllerForRequest(ZVDataSourceManager& manager,
                                                                       const std::string& urlString);
std::shared_ptr<ZVViewController> loadArticleViewControllerForRequest(ZVDataSourceManager& manager,
                                                                      const std::string& urlString);
// The first article of `articles` whose "item_id", as text, is `itemId`; nil when none.
std::optional<platform::Json> getArticleOfId(const std::string& itemId, const platform::Json& articles);
// The article of the category; nil when not found or empty.
std::optional<platform::Json> article(const ZVDataSourceManager& manager, const std::string& itemId,
                                      const std::string& categoryId);
