/*
 * Supplies a photo gallery with its bars, its caption panel and an extra page listing related
 * galleries, and passes taps on the controls back to the gallery. Related articles are looked up
 * when the gallery hands over its context JSON, so that has to precede the request for the custom
 * page, which in turn sets the photo count used in the position title. The current photo's entry
 * must be set before its caption panel is built. Building, tapping and rotating the caption share
 * one toggle flag and one remembered frame. Callbacks hold the controller weakly, so a shared
 * pointer must own it.
 */
#include "media/DefaultPhotoViewerCustomizationController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/DefaultCustomizationFactory.h"
#include "core/DefaultInAppBrowserCustomizationController.h"
#include "core/DefaultStatusBarCustomizationController.h"
#include "core/NSString+HTMLAdditions.h"
#include "core/UIColor+Additions.h"
#include "core/ZVConstants.h"
#include "core/ZVUtilities.h"
#include "media/ALThumbsViewController.h"
#include "media/KMURLRequestQueue.h"
#include "platform/Log.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cctype>

using platform::Button;
using platform::Color;
using platform::Image;
using platform::Json;
using platform::Label;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kCellIdentifier = "Cell";
constexpr double kThumbnailSize = 100;
const platform::Font kBarFont{"helvetica neue", 16, false};

Color defaultBackground() { return Color::blackColor().withAlpha(0.7); }

// A colour entry of the "PhotoViewer" dictionary; null when there is none or its "RGBA" is not four
// numbers in range (such an entry would give a bar of an unintended colour, possibly unreadable in
// its style: the default look is used instead).
Json colorEntry(const Json* photoViewer, const char* key) {
    // A missing "PhotoViewer" dictionary and a missing key both end in the null entry below, so
    // callers need no check of their own.
    const Json* entry = photoViewer ? platform::dictionaryForKey(*photoViewer, key) : nullptr;
    if (!entry) return nullptr;
    const auto rgba = platform::stringForKey(*entry, "RGBA");
    // Returns a copy of the entry, not a pointer into the property list, which the constructor
    // lets go when it ends.
    if (rgba && checkedColorFromRGBA(*rgba)) return *entry;
    ZVLog("[MEDIA] the photo viewer's colour \"%s\" has no readable \"RGBA\" (\"%s\"): the default look is used", key,
          rgba.value_or("").c_str());
    return nullptr;
}

Color backgroundOf(const Json& entry) {
    if (entry.is_null()) return defaultBackground();
    return checkedColorFromRGBA(platform::textForKey(entry, "RGBA")).value_or(defaultBackground());
}

bool isLight(const Json& entry) { return DefaultInAppBrowserCustomizationController::isLightStyle(entry); }

// A "light" entry is paired with white text here, so the word describes the look of the controls,
// not the brightness of the bar behind them. The caption's font colour follows the same pairing.
Color textColorOf(const Json& entry) { return isLight(entry) ? Color::whiteColor() : Color::blackColor(); }

// The marker may stand anywhere in "FilePath". An entry without that key is treated as a photo,
// provided the marker is not empty.
bool isCustomPageEntry(const Json& entry) {
    return platform::textForKey(entry, "FilePath").find(ALThumbsViewController::kCustomViewMarker) != std::string::npos;
}

std::string captionOf(const Json& entry) { return platform::stringForKey(entry, "FileCaption").value_or(""); }

std::string lowercase(std::string text) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Demands a host as well as the scheme, so a bare "https:" is refused. The scheme is lowercased
// first, and "HTTPS" therefore passes.
bool isWebScheme(const platform::Url& url) {
    const std::string scheme = lowercase(url.scheme().value_or(""));
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().value_or("").empty();
}

// "smallImageUrl" of the first member of "images" in the article's "images" JSON text.
std::optional<std::string> smallImageURLOf(const Json& article) {
    // The article's "images" value is itself JSON in a string, so it is parsed a second time. The
    // parsed object again has a member "images", this time a list. Text that does not parse, a
    // missing list and an empty list all give no address, and the row keeps its placeholder.
    const auto text = platform::stringForKey(article, "images");
    if (!text) return std::nullopt;
    const auto images = platform::parseJson(*text);
    const Json* list = images && images->is_object() ? platform::arrayForKey(*images, "images") : nullptr;
    if (!list || list->empty()) return std::nullopt;
    return platform::stringForKey(list->front(), "smallImageUrl");
}

// A row of the related table: thumbnail, title, arrow, and a button over the whole row that takes
// its tap.
class RelatedGalleryCell : public platform::TableViewCell {
public:
    RelatedGalleryCell() : platform::TableViewCell(kCellIdentifier) {}
    std::shared_ptr<platform::ImageView> arrow;
    std::shared_ptr<platform::ImageView> thumbnail;
    std::shared_ptr<Label> title;
    std::shared_ptr<Button> rowButton;
    // Rewritten whenever the cell is reused. The button's action reads it at the moment of the
    // tap, so a recycled cell reports the row it shows now and not the one it was created for.
    long row = 0;
    // The thumbnail the row waits for.
    std::string thumbnailURL;

    void setSelectedLook(bool selected) { setBackgroundColor(selected ? Color::grayColor() : Color::blackColor()); }
};

}  // namespace

// ---- creation -----------------------------------------------------------------------------------

DefaultPhotoViewerCustomizationController::DefaultPhotoViewerCustomizationController() {
    // The colours are read once, here. A change to the property list later does not reach an
    // existing controller. An entry left null makes its bar fall back to the default background.
    const auto list = DefaultStatusBarCustomizationController::customizationPlist();
    const Json* viewer = list ? platform::dictionaryForKey(*list, "PhotoViewer") : nullptr;
    topToolbarColorDict = colorEntry(viewer, "TopToolbarColor");
    bottomToolbarColorDict = colorEntry(viewer, "BottomToolbarColor");
    captionViewColorDict = colorEntry(viewer, "CaptionViewColor");
}

DefaultPhotoViewerCustomizationController::~DefaultPhotoViewerCustomizationController() {
    // The web view and the table may still be held by the gallery's view tree after this object is
    // gone, so their pointers back to it are cleared first.
    if (captionWebView) captionWebView->setDelegate(nullptr);
    if (tableView1) {
        tableView1->setDataSource(nullptr);
        tableView1->setTableDelegate(nullptr);
    }
    // Asks for an existing queue so that none is created merely to cancel on it. The requests are
    // found by the same pointer that loadThumbnail passes as their delegate.
    if (auto* queue = KMURLRequestQueue::existingMainQueue()) queue->cancelRequestsWithDelegate(this);
}

void DefaultPhotoViewerCustomizationController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    toggleCaption = false;
    isFirstIndex = false;
}

bool DefaultPhotoViewerCustomizationController::respondsTo(Operation) const { return true; }

bool DefaultPhotoViewerCustomizationController::shouldAutorotateToInterfaceOrientation(
    platform::InterfaceOrientation orientation) const {
    return orientation != platform::InterfaceOrientation::PortraitUpsideDown;
}

// ---- the gallery and its context ----------------------------------------------------------------

void DefaultPhotoViewerCustomizationController::setPhotoViewerDelegate(platform::ViewController* gallery,
                                                                       const std::optional<std::string>& json) {
    // A controller of another class gives null here. The button handlers test for that and then do
    // nothing.
    photoViewerDelegate = dynamic_cast<ALThumbsViewController*>(gallery);
    contextJson = json;
    ZVLog("--->> received context json: %s", json ? json->c_str() : "(null)");
    // Without JSON the list of related articles stays as it was. The list decides whether
    // getCustomViews adds its extra page, so this method must run before that one.
    if (json) jsonArray = getRelatedArticlesIds(*json);
}

// Returns whole article objects, not ids. It takes the ids named under "related" and picks the
// matching articles out of the category's list, keeping the order of the related entries.
Json DefaultPhotoViewerCustomizationController::getRelatedArticlesIds(const std::string& contextJsonText) {
    Json found = Json::array();
    const auto context = platform::parseJson(contextJsonText);
    const Json* related = context && context->is_object() ? platform::arrayForKey(*context, "related") : nullptr;
    if (!related) {
        if (!contextJsonText.empty()) ZVLog("[MEDIA] the page's context JSON names no list of related articles");
        return found;
    }
    if (related->empty()) return found;
    // The category of the first related entry stands for all of them. A related article that is
    // absent from that category's list is not found.
    const Json* category = platform::objectForKey(related->front(), "category_id");
    if (!category || category->is_null() || category->is_structured()) return found;
    const Json articles = ZVUtilities::getAppDelegate().getCatAndSubCatArticlesArrayForCatId(platform::textOf(*category));
    size_t matched = 0;
    for (const Json& entry : *related) {
        const Json* id = platform::objectForKey(entry, "item_id");
        // An id must be a plain value. Null, an object or a list is skipped here, and an entry
        // with empty text is skipped below, so neither can match an article that lacks an id.
        if (!id || id->is_null() || id->is_structured()) continue;
        const std::string itemId = platform::textOf(*id);
        if (itemId.empty()) continue;
        bool any = false;
        // The loop does not stop at the first match, so two articles with the same id are both
        // added, and an id listed twice under "related" adds its article twice.
        for (const Json& article : articles) {
            const Json* articleId = platform::objectForKey(article, "item_id");
            if (!articleId || articleId->is_structured() || platform::textOf(*articleId) != itemId) continue;
            found.push_back(article);
            any = true;
            ZVLog("--->> added article for id %s", itemId.c_str());
        }
        // Counts related entries, not articles found, so duplicates do not hide a gap. With
        // related ids 7, 8 and 9 and a category holding 7 and 9, two entries match and the log
        // reports one of three missing.
        if (any) ++matched;
    }
    // Asking the server for the missing ones is not built: the page lists the articles found.
    if (matched < related->size() && articles.size() < kRelatedRequestThreshold)
        ZVLog("[MEDIA] %zu of %zu related articles are not among the category's %zu; the page lists those found",
              related->size() - matched, related->size(), articles.size());
    return found;
}

// ---- the custom page: more galleries ------------------------------------------------------------

std::vector<PhotoViewerCustomizationInterface::CustomView> DefaultPhotoViewerCustomizationController::getCustomViews(
    const Json& entries) {
    // Anything other than a list counts as no photos.
    const size_t count = entries.is_array() ? entries.size() : 0;
    photoViews = static_cast<int>(count);
    // Without related articles there is no extra page, and the total equals the number of photos.
    // That equality is what keeps setIndex from showing the "More galleries" title.
    if (jsonArray.empty()) {
        totalViews = static_cast<int>(count);
        return {};
    }
    photoArray = entries.is_array() ? entries : Json::array();
    const platform::Size screen = ZVUtilities::screenSize();
    const double width = screen.width, height = screen.height;
    auto page = std::make_shared<View>(Rect(0, 0, width, height));
    page->setBackgroundColor(Color::clearColor());
    auto header = std::make_shared<View>(Rect(0, 40, width, 60));
    header->setBackgroundColor(Color::clearColor());
    auto line = std::make_shared<View>(Rect(0, 58, width, 1));
    line->setBackgroundColor(Color::lightGrayColor());
    header->addSubview(line);
    // Both heading labels share this setup. The first is aligned right and the second left, and
    // they meet at width / 2 - 30, so the two fonts read as one heading. The space that opens the
    // second text separates the words.
    auto addLabel = [&](const Rect& frame, const char* text, const char* font, platform::TextAlignment alignment) {
        auto label = std::make_shared<Label>(frame);
        label->setText(text);
        label->setFont(platform::Font{font, 22, false});
        label->setTextAlignment(alignment);
        label->setTextColor(Color::whiteColor());
        label->setBackgroundColor(Color::clearColor());
        header->addSubview(label);
    };
    addLabel(Rect(0, 10, width / 2 - 30, 50), "more", "Times", platform::TextAlignment::Right);
    addLabel(Rect(width / 2 - 30, 10, width / 2, 50), " GALLERIES", "Times-BoldItalic", platform::TextAlignment::Left);
    page->addSubview(header);

    // A second call builds a new table while the gallery may still hold the old page. The old
    // table is cut off so that it stops asking this object for rows.
    if (tableView1) {
        tableView1->setDataSource(nullptr);
        tableView1->setTableDelegate(nullptr);
    }
    // The table starts 5 points below the header, which ends at 100, and stops 50 points above the
    // bottom edge. At a height of 480 it runs from 105 to 430.
    tableView1 = std::make_shared<platform::TableView>(Rect(0, 105, width, height - 155), platform::TableViewStyle::Plain);
    tableView1->setBackgroundColor(Color::blackColor());
    tableView1->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin);
    tableView1->setDataSource(this);
    tableView1->setTableDelegate(this);
    page->addSubview(tableView1);
    // Comes after the data source is set, since the reload asks it for the rows.
    tableView1->reloadData();
    tableView1->setContentOffset({0, 0});

    // The extra page counts as one more view and takes the index after the last photo, counting
    // from zero. Twelve photos have indexes 0 to 11, so the page gets "12" and the total becomes
    // 13.
    totalViews = static_cast<int>(count) + 1;
    return {CustomView{page, std::to_string(count)}};
}

// ---- bars ---------------------------------------------------------------------------------------

platform::Control::Action DefaultPhotoViewerCustomizationController::actionCalling(
    void (DefaultPhotoViewerCustomizationController::*method)()) {
    // The controls may outlive the customizer (the gallery keeps its views): they hold it weakly.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // Locking gives a shared pointer that lives until the method returns, so the controller
    // survives a handler during which its other owners let go of it. If it is already gone, the
    // tap does nothing.
    return [weak, method](platform::Control&) {
        if (auto self = std::dynamic_pointer_cast<DefaultPhotoViewerCustomizationController>(weak.lock())) ((*self).*method)();
    };
}

std::shared_ptr<Button> DefaultPhotoViewerCustomizationController::makeCloseButton(const Rect& frame) {
    auto button = std::make_shared<Button>(frame, platform::ButtonType::Custom);
    button->setTitle(std::string("Close"));
    button->setTag(PhotoViewerCustomizationInterface::kCloseButtonTag);
    // Fires when the finger goes down, without waiting for it to lift.
    button->addAction(actionCalling(&DefaultPhotoViewerCustomizationController::close), platform::ControlEventTouchDown);
    return button;
}

std::shared_ptr<View> DefaultPhotoViewerCustomizationController::getCustomTopToolbar() {
    // Built once and then reused, because setIndex and setCurrentViewData find their label and
    // button inside this same view by tag. A later width change is applied by
    // didOrientationChanged.
    if (topToolbarView) return topToolbarView;
    const double width = ZVUtilities::screenSize().width;
    const Color text = textColorOf(topToolbarColorDict);
    auto bar = std::make_shared<View>(Rect(0, 0, width, kTopToolbarHeight));
    bar->setBackgroundColor(backgroundOf(topToolbarColorDict));

    auto close = makeCloseButton(Rect(10, 3, 60, 40));
    close->titleLabel().setFont(kBarFont);
    close->setTitleColor(text);
    bar->addSubview(close);

    // On systems before 6 the bar has no share button. A lookup by its tag then finds nothing,
    // which setCurrentViewData allows for.
    if (platform::intValue(platform::Application::shared().systemVersion()) >= 6) {
        auto share = std::make_shared<Button>(Rect(width - 50, 0, 44, 44), platform::ButtonType::Custom);
        share->setImage(Image::named(DefaultInAppBrowserCustomizationController::imageNameForStyle("share_.png", topToolbarColorDict)));
        // The flexible left margin keeps the button at the right edge when the bar is widened on
        // rotation. The position label below has both margins flexible and so stays centred.
        share->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin);
        share->setTag(kShareButtonTag);
        share->addAction(actionCalling(&DefaultPhotoViewerCustomizationController::shareItem), platform::ControlEventTouchDown);
        bar->addSubview(share);
    }

    auto position = std::make_shared<Label>(Rect(width / 2 - 100, 0, 200, kTopToolbarHeight));
    position->setTextAlignment(platform::TextAlignment::Center);
    position->setTextColor(text);
    position->setFont(kBarFont);
    position->setBackgroundColor(Color::clearColor());
    position->setTag(kPositionLabelTag);
    position->setAutoresizingMask(platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin);
    bar->addSubview(position);
    topToolbarView = bar;
    return bar;
}

std::shared_ptr<View> DefaultPhotoViewerCustomizationController::getTopToolbarForThumbsView() {
    if (topToolbarThumbsView) return topToolbarThumbsView;
    const double width = ZVUtilities::screenSize().width;
    auto bar = std::make_shared<View>(Rect(0, 0, width, kThumbsToolbarHeight));
    bar->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth);
    bar->setBackgroundColor(Color::rgba(66 / 255.0, 65 / 255.0, 67 / 255.0, 1));
    bar->addSubview(makeCloseButton(Rect(10, 10, 60, 40)));
    topToolbarThumbsView = bar;
    return bar;
}

std::shared_ptr<View> DefaultPhotoViewerCustomizationController::getBottomToolbarForThumbsView() {
    // The grid gets no bottom bar: this one is made once and kept, never handed out.
    if (!bottomToolbarThumbsView) {
        const platform::Size screen = ZVUtilities::screenSize();
        auto bar = std::make_shared<View>(Rect(0, screen.height - kThumbsToolbarHeight, screen.width, kThumbsToolbarHeight));
        bar->addSubview(makeCloseButton(Rect(10, 10, 60, 40)));
        bottomToolbarThumbsView = bar;
    }
    return nullptr;
}

void DefaultPhotoViewerCustomizationController::setIndex(const std::string& index) {
    // The related page after the photos is not a photo: "13 of 13" for twelve photos would be wrong.
    long position = 0;
    try {
        // std::stol throws on text that does not start with a number and on values too large for a
        // long. Both cases become position 0, so the text is then shown unchanged in front of the
        // count.
        position = std::stol(index);
    } catch (const std::exception&) {
        position = 0;
    }
    // The index counts from one here. With 12 photos and 13 views, "3" gives "3 of 12" and "13"
    // gives "More galleries". Both counts come from getCustomViews, which therefore has to run
    // first.
    const std::string title = position > photoViews && totalViews > photoViews
                                  ? std::string("More galleries")
                                  : index + " of " + std::to_string(photoViews);
    if (topToolbarView)
        if (auto* label = dynamic_cast<Label*>(topToolbarView->viewWithTag(kPositionLabelTag))) label->setText(title);
    ZVLog("--->> title: %s", title.c_str());
}

void DefaultPhotoViewerCustomizationController::setCurrentViewData(const Json& entry) {
    // Kept because the caption panel and photoViewTapped read the caption from this entry and not
    // from an index.
    currentViewData = entry;
    View* share = topToolbarView ? topToolbarView->viewWithTag(kShareButtonTag) : nullptr;
    if (share && isCustomPageEntry(entry)) {
        // Only what the custom page hid comes back for a photo: the gallery hides the button
        // itself when sharing is off.
        if (!share->isHidden()) {
            share->setHidden(true);
            shareHiddenForCustomPage_ = true;
        }
    } else if (share && shareHiddenForCustomPage_) {
        share->setHidden(false);
        shareHiddenForCustomPage_ = false;
    }
    ZVLog("--->> current view data: %s", platform::toJsonText(entry).c_str());
}

// ---- the caption panel --------------------------------------------------------------------------

void DefaultPhotoViewerCustomizationController::detachCaptionWebView() {
    if (!captionWebView) return;
    // The delegate is cleared before the view is removed, so a load still under way cannot call
    // back while the view is being taken down.
    captionWebView->setDelegate(nullptr);
    captionWebView->removeFromSuperview();
    captionWebView.reset();
}

// Builds a fresh panel for the entry last given to setCurrentViewData; the index argument is
// ignored. No caption means no panel, though the web view of the previous one is gone by then.
// Markup passed in by the gallery is loaded as given, and otherwise the caption is sanitized and
// wrapped here.
std::shared_ptr<View> DefaultPhotoViewerCustomizationController::getCaptionViewForIndex(
    long, bool showCaption, const std::optional<std::string>& captionHtml) {
    ZVLog("--->> caption view...");
    detachCaptionWebView();
    const std::string caption = captionOf(currentViewData);
    if (caption.empty()) return nullptr;
    const platform::Size screen = ZVUtilities::screenSizeWithoutStatusBar();
    // The open panel takes a quarter of the height plus 50 points. At a height of 400 that is 150.
    // showCaptionView and didOrientationChanged use the same formula, so all three must change
    // together.
    const double width = screen.width, height = screen.height, panelHeight = height * 0.25 + 50;

    holderView = std::make_shared<View>(Rect(0, kCaptionStripHeight, width, panelHeight));
    holderView->setBackgroundColor(backgroundOf(captionViewColorDict));
    bool open = false;
    // An empty remembered frame means no panel has been built yet. In that case showCaption
    // decides whether it starts open. Later panels take over the remembered frame, so an opened or
    // closed caption stays that way from photo to photo.
    if (captionRect.isEmpty()) {
        if (!showHideButton) {
            showHideButton = std::make_shared<Button>(platform::ButtonType::Custom);
            // The button is kept across photos and its action is added once, inside this branch.
            // Adding it for each panel would run the toggle several times per tap.
            std::weak_ptr<platform::ViewController> weak = weak_from_this();
            showHideButton->addAction(
                [weak](platform::Control& control) {
                    if (auto self = std::dynamic_pointer_cast<DefaultPhotoViewerCustomizationController>(weak.lock()))
                        self->showCaptionView(dynamic_cast<Button*>(&control));
                },
                platform::ControlEventTouchDown);
            // The toggle shows its image; its title ("show", "hide") names the state but, as the
            // image leaves it no room, is not drawn.
            showHideButton->titleLabel().setHidden(true);
        }
        captionRect = Rect(0, height - kCaptionStripHeight, width, panelHeight);
        captionView = std::make_shared<View>(captionRect);
        // showCaptionView moves the panel to the state held in the flag and then flips the flag.
        // Setting it to showCaption beforehand gives the wanted first state and leaves the flag
        // ready for the next tap.
        toggleCaption = showCaption;
        showCaptionView(nullptr);
        open = showCaption;
    } else {
        captionView = std::make_shared<View>(captionRect);
        // A remembered top within 50 points of the bottom is taken as closed and moved to the
        // current strip position. At a height of 400 this applies to tops below 350.
        if (captionRect.origin.y > height - 50) captionView->setFrame(Rect(0, height - kCaptionStripHeight, width, panelHeight));
        open = captionView->frame().origin.y != height - kCaptionStripHeight;
    }
    // Needs the new holder view to exist, since an open panel copies its background colour from
    // it.
    changeToggleImage(open);
    captionRect = captionView->frame();
    captionView->setTag(kCaptionViewTag);

    showHideButton->setFrame(Rect(width - kCaptionStripHeight, 0, kCaptionStripHeight, kCaptionStripHeight));
    showHideButton->setImageEdgeInsets({0, 4, 8, 4});
    showHideButton->setTag(kShowHideButtonTag);
    captionView->addSubview(showHideButton);

    // Captions come from the server and may hold formatting: only that is kept (the gallery puts
    // the same into its caption template); a script, a picture or a frame in one shows as text.
    const std::string html =
        captionHtml ? *captionHtml
                    : "<html><body><font size=\"3\" face=\"helvetica neue\" color=\"" +
                          std::string(isLight(captionViewColorDict) ? "white" : "black") + "\">" +
                          stringBySanitizingHTML(caption) + "</font></body></html>";
    const Rect panel = captionView->frame();
    captionWebView = platform::WebView::create(Rect(10, 0, panel.width() - 20, panel.height() - 45));
    captionWebView->setDelegate(this);
    captionWebView->setBackgroundColor(Color::clearColor());
    captionWebView->setOpaque(false);
    captionWebView->loadHTMLString(html, platform::Url());
    holderView->addSubview(captionWebView);
    captionView->addSubview(holderView);
    // The cast gives the braced list a single element type. Without it the loop could not deduce
    // one from the mixed pointers.
    for (View* v : {static_cast<View*>(captionWebView.get()), holderView.get(), captionView.get()}) v->setUserInteractionEnabled(true);
    captionWebView->setExclusiveTouch(true);
    return captionView;
}

// toggleCaption holds the state this call is to apply, not the present one: true opens, false
// closes. It is flipped at the end, so between calls it is true while the panel is closed. Callers
// that want a definite state set the flag first.
void DefaultPhotoViewerCustomizationController::showCaptionView(Button* sender) {
    // Must precede the flip, as the flag still names the state about to be shown. Callers that
    // pass null take care of the image themselves.
    if (sender) changeToggleImage(toggleCaption);
    const platform::Size screen = ZVUtilities::screenSizeWithoutStatusBar();
    const double width = screen.width, height = screen.height, panelHeight = height * 0.25 + 50;
    Rect frame = captionView ? captionView->frame() : Rect();
    std::string title;
    if (toggleCaption) {
        frame.size.height = panelHeight;
        // Puts the panel's lower edge on the bottom of the screen. At a height of 400 the panel is
        // 150 high and its top moves to 250.
        frame.origin.y = height - panelHeight;
        title = "hide";
    } else {
        if (!isFirstIndex && captionView) isFirstIndex = true;
        // Closing moves the panel down and leaves its height alone, so just the strip with the
        // toggle button remains above the bottom edge.
        frame.origin.y = height - kCaptionStripHeight;
        title = "show";
    }
    frame.size.width = width;
    // The block captures the local frame and title by reference, so it has to run before this
    // method returns.
    View::animate(kCaptionAnimationDuration, 0, platform::AnimationOptionCurveEaseOut, [&] {
        if (captionView) captionView->setFrame(frame);
        if (captionWebView) {
            Rect web = captionWebView->frame();
            web.size.width = width - 20;
            captionWebView->setFrame(web);
        }
        if (holderView) {
            Rect holder = holderView->frame();
            holder.size.width = width;
            holderView->setFrame(holder);
        }
        if (showHideButton) showHideButton->setTitle(title);
    });
    // Remembered for the panel of the next photo, which is created at this position.
    if (captionView) captionRect = frame;
    toggleCaption = !toggleCaption;
    ZVLog("--->> show/hide caption...");
}

void DefaultPhotoViewerCustomizationController::changeToggleImage(bool open) {
    // Records the state directly, unlike toggleCaption, which runs one step ahead.
    // displayCaptionView relies on this value.
    isCaptionBeingDisplayed = open;
    if (open) {
        // The strip takes the holder's colour while open, so that strip and text form one surface.
        // Closed, it is transparent and the photo shows behind the button.
        if (captionView) captionView->setBackgroundColor(holderView ? holderView->backgroundColor() : std::nullopt);
        if (showHideButton) showHideButton->setImage(Image::named("close.png"));
    } else {
        if (captionView) captionView->setBackgroundColor(Color::clearColor());
        if (showHideButton) showHideButton->setImage(Image::named(isLight(captionViewColorDict) ? "imageUp_.png" : "white_imageUp_.png"));
    }
}

// Closes the panel whatever its state was. The flag is set to false for showCaptionView, which
// flips it to true, so the next toggle opens the panel again.
void DefaultPhotoViewerCustomizationController::photoViewTapped() {
    if (captionOf(currentViewData).empty()) return;
    toggleCaption = false;
    changeToggleImage(false);
    showCaptionView(nullptr);
}

void DefaultPhotoViewerCustomizationController::displayCaptionView() {
    // Closes an open panel, opens a closed one.
    toggleCaption = !isCaptionBeingDisplayed;
    // Passing the button makes showCaptionView update the image as well as the frame.
    showCaptionView(showHideButton.get());
}

bool DefaultPhotoViewerCustomizationController::shouldStartLoad(platform::WebView&, const platform::UrlRequest& request,
                                                                platform::NavigationType) {
    // The caption's own page only: no link or redirect of the caption opens.
    const bool blank = request.url.absoluteString() == "about:blank";
    if (!blank) ZVLog("--->> request disabled: %s", platform::WebView::commandWordOf(request.url).c_str());
    return blank;
}

// ---- rotation -----------------------------------------------------------------------------------

void DefaultPhotoViewerCustomizationController::beforeOrientationChange(int) {
    // A true flag means the panel is closed, so it is the strip that is hidden during the turn.
    // The second flag records that the hiding was done here, so a panel hidden by someone else is
    // not revealed afterwards.
    if (captionView && toggleCaption && !captionView->isHidden()) {
        captionView->setHidden(true);
        captionHiddenForRotation_ = true;
    }
}

void DefaultPhotoViewerCustomizationController::didOrientationChanged(int orientation) {
    // Measures for the orientation passed in, which need not match what the screen reports at this
    // moment.
    const platform::Size screen = ZVUtilities::screenSizeWithoutStatusBar(orientation);
    const double width = screen.width, height = screen.height, panelHeight = height * 0.25 + 50;
    if (topToolbarView) {
        const Rect bar = topToolbarView->frame();
        topToolbarView->setFrame(Rect(bar.origin.x, bar.origin.y, width, kTopToolbarHeight));
    }
    if (showHideButton) showHideButton->setFrame(Rect(width - kCaptionStripHeight, 0, kCaptionStripHeight, kCaptionStripHeight));
    if (!captionView) return;
    Rect frame = captionView->frame();
    if (toggleCaption) {
        // The closed strip spans the new width too, so that its toggle stays inside it.
        frame = Rect(frame.origin.x, height - kCaptionStripHeight, width, frame.height());
    } else {
        // The open panel is recomputed from the new height, and its inner views are resized with
        // it. For a height of 300 the panel is 125 high with its top at 175, and the web view gets
        // 80.
        frame = Rect(frame.origin.x, height - panelHeight, width, panelHeight);
        if (holderView) holderView->setFrame(Rect(0, kCaptionStripHeight, width, panelHeight));
        if (captionWebView) captionWebView->setFrame(Rect(10, 0, frame.width() - 20, panelHeight - 45));
    }
    captionView->setFrame(frame);
    // Without this the next photo's panel would be created at the position from before the
    // rotation.
    captionRect = frame;
    if (captionHiddenForRotation_) {
        captionView->setHidden(false);
        captionHiddenForRotation_ = false;
    }
}

// ---- controls -----------------------------------------------------------------------------------

void DefaultPhotoViewerCustomizationController::close() {
    // The caption's views go first and the gallery is told last. The remembered frame is kept, so
    // a panel built later follows the path for an existing one.
    detachCaptionWebView();
    if (captionView) captionView->removeFromSuperview();
    captionView.reset();
    if (photoViewerDelegate) photoViewerDelegate->backButton();
}

void DefaultPhotoViewerCustomizationController::shareItem() {
    if (photoViewerDelegate) photoViewerDelegate->share();
}

void DefaultPhotoViewerCustomizationController::prevItem() {
    if (photoViewerDelegate) photoViewerDelegate->previousAction();
}

void DefaultPhotoViewerCustomizationController::nextItem() {
    if (photoViewerDelegate) photoViewerDelegate->nextAction();
}

void DefaultPhotoViewerCustomizationController::seeAllThumbs() {
    if (photoViewerDelegate) photoViewerDelegate->showThumbnails();
}

// ---- the related table --------------------------------------------------------------------------

long DefaultPhotoViewerCustomizationController::tableViewNumberOfRowsInSection(platform::TableView&, long) {
    return static_cast<long>(jsonArray.size());
}

std::shared_ptr<platform::TableViewCell> DefaultPhotoViewerCustomizationController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath path) {
    // Building a row has the side effect of dropping the caption's web view. The caption and
    // rotation code tests that pointer before each use for this reason.
    detachCaptionWebView();
    const double width = table.bounds().width();
    auto cell = std::dynamic_pointer_cast<RelatedGalleryCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = std::make_shared<RelatedGalleryCell>();
        cell->setSelectedLook(false);
        cell->arrow = std::make_shared<platform::ImageView>(Image::named("arrow-white_.png"));
        cell->thumbnail = std::make_shared<platform::ImageView>(Rect(5, 10, kThumbnailSize, kThumbnailSize));
        cell->thumbnail->setTag(kThumbnailTag);
        cell->title = std::make_shared<Label>(Rect(115, 10, width - 135, 100));
        cell->title->setTag(kTitleLabelTag);
        cell->title->setTextAlignment(platform::TextAlignment::Left);
        cell->title->setTextColor(Color::whiteColor());
        cell->title->setBackgroundColor(Color::clearColor());
        cell->title->setOpaque(false);
        cell->title->setNumberOfLines(0);
        cell->title->setLineBreakMode(platform::LineBreakMode::WordWrap);
        cell->rowButton = std::make_shared<Button>(platform::ButtonType::Custom);
        std::weak_ptr<platform::ViewController> weak = weak_from_this();
        // The actions capture a plain pointer because the cell owns the button. A shared pointer
        // would make the cell own itself through its own action, and it would never be freed.
        RelatedGalleryCell* raw = cell.get();
        cell->rowButton->addAction([raw](platform::Control&) { raw->setSelectedLook(true); }, platform::ControlEventTouchDown);
        // Covers touches that end without a selection. A completed tap has its highlight removed
        // in tableViewDidSelectRowAtIndexPath.
        cell->rowButton->addAction([raw](platform::Control&) { raw->setSelectedLook(false); },
                                   platform::ControlEventTouchUpOutside | platform::ControlEventTouchCancel);
        cell->rowButton->addAction(
            [weak, raw](platform::Control&) {
                auto self = std::dynamic_pointer_cast<DefaultPhotoViewerCustomizationController>(weak.lock());
                if (self && self->tableView1) self->tableViewDidSelectRowAtIndexPath(*self->tableView1, {0, raw->row});
            },
            platform::ControlEventTouchUpInside);
        // The button is added last so that it lies above the other parts and receives the touch.
        for (const auto& part : std::vector<std::shared_ptr<View>>{cell->thumbnail, cell->title, cell->arrow, cell->rowButton})
            cell->contentView().addSubview(part);
    }
    cell->setFrame(Rect(0, 0, width, kRelatedRowHeight));
    cell->arrow->setFrame(Rect(width - 35, 38, 44, 44));
    cell->rowButton->setFrame(Rect(0, 0, width, kRelatedRowHeight));
    // From here on everything depends on the row, so a recycled cell is reset. Clearing the
    // awaited address stops a download for the cell's former article from landing in it, and the
    // placeholder replaces the old picture.
    cell->row = path.row;
    cell->thumbnailURL.clear();
    cell->thumbnail->setImage(Image::named("placeHolderImg.jpg"));
    if (path.row < 0 || path.row >= static_cast<long>(jsonArray.size())) return cell;

    const Json& article = jsonArray[static_cast<size_t>(path.row)];
    const std::string title = platform::stringForKey(article, "title").value_or("");
    cell->title->setText(title);
    // The title starts at 115 and leaves 20 points free on the right. In a table 320 wide it is
    // 185 wide and ends at 300. Its height follows the text up to 100 points.
    const double titleWidth = width - 135;
    cell->title->setFrame(Rect(115, 10, titleWidth, std::min(100.0, Label::heightForText(title, cell->title->font(), titleWidth))));

    const auto url = smallImageURLOf(article);
    ZVLog("---> small img urls: %s", url.value_or("(null)").c_str());
    if (!url) return cell;
    // Pictures already downloaded are set at once, without a request. No code here removes
    // entries, so the cache grows with the number of distinct addresses.
    if (auto cached = tableImagesDict.find(*url); cached != tableImagesDict.end()) cell->thumbnail->setImage(cached->second);
    else loadThumbnail(cell, *url);
    return cell;
}

void DefaultPhotoViewerCustomizationController::loadThumbnail(const std::shared_ptr<platform::TableViewCell>& tableCell,
                                                              const std::string& url) {
    auto cell = std::dynamic_pointer_cast<RelatedGalleryCell>(tableCell);
    if (!cell) return;
    if (!isWebScheme(platform::Url(url))) {
        ZVLog("[MEDIA] a related article's thumbnail is no http(s) address: the placeholder stays");
        return;
    }
    // Set before the check for a running download. A second row with the same picture starts no
    // request, but is still found by its address when the first one finishes.
    cell->thumbnailURL = url;
    // One download per picture, however often its rows are shown meanwhile.
    if (!thumbnailsLoading_.insert(url).second) return;
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    // Off the main thread; the answer comes back on it.
    KMURLRequestQueue::mainQueue().loadImage(
        url, platform::Size{kThumbnailSize * 2, kThumbnailSize * 2}, this, [weak, url](const KMImageResult& result) {
            auto self = std::dynamic_pointer_cast<DefaultPhotoViewerCustomizationController>(weak.lock());
            if (!self) return;
            // Done before the result is examined, so a failed download can be tried again the next
            // time its row is shown.
            self->thumbnailsLoading_.erase(url);
            if (!result.image || !self->tableView1) return;
            self->tableImagesDict[url] = *result.image;
            // The rows that wait for it now (a row may show another article by now).
            for (long row = 0; row < self->tableView1->numberOfRows(); ++row) {
                // A row without a cell gives null and is skipped. It finds the picture in the
                // cache when it is built later.
                auto cell = std::dynamic_pointer_cast<RelatedGalleryCell>(self->tableView1->cellForRowAtIndexPath({0, row}));
                if (cell && cell->thumbnailURL == url) cell->thumbnail->setImage(result.image);
            }
        });
}

std::optional<std::string> DefaultPhotoViewerCustomizationController::relatedArticlePageURL(const Json& article) {
    // Trailing slashes are removed so that the join below adds exactly one. A site made up of
    // slashes alone ends up empty and is refused.
    std::string site = ZVPublicPageSiteURL.value();
    while (!site.empty() && site.back() == '/') site.pop_back();
    const auto path = platform::stringForKey(article, "article_url");
    if (site.empty() || !path || path->empty()) {
        ZVLog("[MEDIA] a related article without a page address (or no public page site): not opened");
        return std::nullopt;
    }
    const std::string page = site + "/4.0/" + *path;
    // The joined text is parsed again and compared with the site by scheme, host and port, so what
    // counts is the address as it will be read. Scheme and host ignore case, as they do in URLs.
    const platform::Url url(page), base(site);
    const bool onSite = isWebScheme(url) && isWebScheme(base) && lowercase(url.scheme().value_or("")) == lowercase(base.scheme().value_or("")) &&
                        lowercase(url.host().value_or("")) == lowercase(base.host().value_or("")) && url.port() == base.port();
    if (!onSite) {
        ZVLog("[MEDIA] a related article's page %s is not an http(s) address on the public page site: not opened",
              platform::WebView::commandWordOf(url).c_str());
        return std::nullopt;
    }
    return page;
}

// Reached from the row button's action as well as from the table itself. The highlight is removed
// before the checks, so a row that opens nothing does not stay grey.
void DefaultPhotoViewerCustomizationController::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                                                 platform::IndexPath path) {
    if (auto cell = std::dynamic_pointer_cast<RelatedGalleryCell>(table.cellForRowAtIndexPath(path)))
        View::animate(0.3, [cell] { cell->setSelectedLook(false); });
    ZVLog("---> title: %s", photoViewerDelegate && photoViewerDelegate->albumbTitle ? photoViewerDelegate->albumbTitle->c_str() : "(null)");
    // Guards the list access, as the row comes from a cell or table that may be older than the
    // current list.
    if (path.row < 0 || path.row >= static_cast<long>(jsonArray.size())) return;
    const auto url = relatedArticlePageURL(jsonArray[static_cast<size_t>(path.row)]);
    if (!url) return;
    ZVLog("--->> url clicked: %s", url->c_str());
    ZVUtilities::getAppDelegate().navigateToRequest(*url);
}

void installPhotoViewerCustomizer() {
    // Registers a maker and not an instance, so a controller is built when the maker is called. It
    // must go on using make_shared: without a shared owner, weak_from_this yields an empty pointer
    // and the buttons would do nothing.
    DefaultCustomizationFactory::setPhotoViewerCustomizerMaker(
        [] { return std::make_shared<DefaultPhotoViewerCustomizationController>(); });
}
