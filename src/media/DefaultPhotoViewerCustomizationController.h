#pragma once
// The publication's look of the photo gallery: the customizer the customization factory hands the
// gallery (ALThumbsViewController), one per opening, kept for the gallery's lifetime.
//
// It builds the gallery's top bar (Close, the position "3 of 13", share), the thumbnail grid's bar,
// the caption panel (the photo's caption as HTML in a panel that slides up from the bottom edge and
// collapses to a 40-point strip, its open or closed state carried from photo to photo), and, when
// the page's context JSON names related articles found in the content, a "more GALLERIES" page
// after the last photo listing them; a tapped row opens the article's page on the platform's
// public page site (the build setting "ZVPublicPageSiteURL"), only as an http(s) address on that
// site.
//
// Colours come from the "PhotoViewer" dictionary of the customization property list
// ("TopToolbarColor", "BottomToolbarColor" (read, unused), "CaptionViewColor"): "RGBA" is
// "red,green,blue,alpha" (0-255 each, alpha 0-1) and "Style" 1 (or none) means light content
// (white text, "share_.png"), any other value dark content (black text, "black_share_.png").
// Without an entry the background is black at 0.7 in the light style; an entry whose "RGBA" is not
// four numbers in range counts as no entry (logged).
//
// The caption panel's web view shows the caption as it is (captions may hold HTML) and loads
// nothing but "about:blank": its links and frames do not open.
//
// A view controller only to own views; it is never shown. Main thread only; the related table's
// thumbnails load on the image request queue's threads.

#include "core/CustomizationFactoryInterface.h"
#include "platform/Values.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class ALThumbsViewController;


class DefaultPhotoViewerCustomizationController : public platform::ViewController,
                                                  public PhotoViewerCustomizationInterface,
                                                  public platform::TableViewDataSource,
                                                  public platform::TableViewDelegate,
                                                  public platform::WebViewDelegate {
public:
    // Tags of the views the gallery and the tests look for.
    static constexpr int kPositionLabelTag = 101;
    static constexpr int kShowHideButtonTag = 102;
    static constexpr int kShareButtonTag = 1022;
    static constexpr int kCaptionViewTag = 1233;
    static constexpr int kThumbnailTag = 111;
    static constexpr int kTitleLabelTag = 222;
    // The collapsed panel's strip, and the bars' heights.
    static constexpr double kCaptionStripHeight = 40;
    static constexpr double kTopToolbarHeight = 44;
    static constexpr double kThumbsToolbarHeight = 60;
    static constexpr double kRelatedRowHeight = 120;
    static constexpr double kCaptionAnimationDuration = 0.2;
    // Below this many articles in the category, related articles that are missing would be asked
    // of the server.
    static constexpr size_t kRelatedRequestThreshold = 100;

    // Reads the customization property list.
    DefaultPhotoViewerCustomizationController();
    ~DefaultPhotoViewerCustomizationController() override;
    std::string className() const override { return "DefaultPhotoViewerCustomizationController"; }

    // ---- state ----
    // The gallery (not owned: it owns this customizer).
    ALThumbsViewController* photoViewerDelegate = nullptr;
    std::optional<std::string> contextJson;
    // The related articles found (article dictionaries), the rows of the related table.
    platform::Json jsonArray = platform::Json::array();
    // The gallery's entries when the custom pages were made.
    platform::Json photoArray = platform::Json::array();
    // Photos plus custom pages.
    int totalViews = 0;
    // The photos alone: the position counts them, a custom page is named instead.
    int photoViews = 0;
    std::shared_ptr<platform::View> topToolbarView;
    std::shared_ptr<platform::View> topToolbarThumbsView;
    std::shared_ptr<platform::View> bottomToolbarView;
    std::shared_ptr<platform::View> bottomToolbarThumbsView;
    // The gallery entry on screen.
    platform::Json currentViewData;
    std::shared_ptr<platform::View> captionView;
    std::shared_ptr<platform::View> holderView;
    std::shared_ptr<platform::WebView> captionWebView;
    std::shared_ptr<platform::Button> showHideButton;
    // The panel's last frame; empty until the first panel.
    platform::Rect captionRect;
    // The next toggle opens the panel (true) or closes it (false).
    bool toggleCaption = false;
    bool isCaptionBeingDisplayed = false;
    bool isFirstIndex = false;
    std::shared_ptr<platform::TableView> tableView1;
    // The related table's thumbnails by image URL.
    std::map<std::string, platform::Image> tableImagesDict;
    // The colour entries of the property list; null when there is none (or it does not read).
    platform::Json topToolbarColorDict;
    platform::Json bottomToolbarColorDict;
    platform::Json captionViewColorDict;

    // ---- the gallery's calls ----
    bool respondsTo(Operation operation) const override;
    void setPhotoViewerDelegate(platform::ViewController* gallery, const std::optional<std::string>& contextJson) override;
    std::vector<CustomView> getCustomViews(const platform::Json& entries) override;
    std::shared_ptr<platform::View> getCustomTopToolbar() override;
    std::shared_ptr<platform::View> getCustomBottomToolbar() override { return nullptr; }
    std::shared_ptr<platform::View> getTopToolbarForThumbsView() override;
    std::shared_ptr<platform::View> getBottomToolbarForThumbsView() override;
    void setIndex(const std::string& index) override;
    void setCurrentViewData(const platform::Json& entry) override;
    std::shared_ptr<platform::View> getCaptionViewForIndex(long index, bool showCaption,
                                                           const std::optional<std::string>& captionHtml) override;
    void photoViewTapped() override;
    void displayCaptionView() override;
    void beforeOrientationChange(int orientation) override;
    void didOrientationChanged(int orientation) override;

    // ---- controls ----
    // Closes the gallery; the caption panel and its web view go first.
    void close();
    void shareItem();
    // Opens or closes the panel by `toggleCaption`; `sender` (the toggle button, or nullptr) first
    // sets the toggle's look.
    void showCaptionView(platform::Button* sender);
    void changeToggleImage(bool open);
    void prevItem();
    void nextItem();
    void seeAllThumbs();

    // The related entries of the context JSON found among the articles of their category and its
    // subcategories, in the order of "related"; empty for text that is no JSON dictionary or a
    // "related" that is no list.
    platform::Json getRelatedArticlesIds(const std::string& contextJsonText);
    // The page address of a related article: the public page site, "/4.0/", its "article_url";
    // nullopt (logged) unless that is an http(s) address on the site.
    static std::optional<std::string> relatedArticlePageURL(const platform::Json& article);

    // ---- the related table ----
    long tableViewNumberOfRowsInSection(platform::TableView& tableView, long section) override;
    std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& tableView,
                                                                            platform::IndexPath path) override;
    double tableViewHeightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kRelatedRowHeight; }
    // A row's tap (the row is a button over the whole cell, gray while pressed).
    void tableViewDidSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath path);

    // ---- the caption's web view ----
    bool shouldStartLoad(platform::WebView& webView, const platform::UrlRequest& request,
                         platform::NavigationType type) override;

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
    void viewDidLoad() override;

private:
    // The caption web view leaves its holder without its delegate and is forgotten.
    void detachCaptionWebView();
    void loadThumbnail(const std::shared_ptr<platform::TableViewCell>& cell, const std::string& url);
    std::shared_ptr<platform::Button> makeCloseButton(const platform::Rect& frame);
    // A control's action that calls `method` while the customizer lives.
    platform::Control::Action actionCalling(void (DefaultPhotoViewerCustomizationController::*method)());

    // The share button was hidden for a custom page (not by the gallery).
    bool shareHiddenForCustomPage_ = false;
    // The panel was hidden for a rotation.
    bool captionHiddenForRotation_ = false;
    // Thumbnails on their way.
    std::set<std::string> thumbnailsLoading_;
};

// Registers the customizer with the customization factory; called once at launch.
void installPhotoViewerCustomizer();
