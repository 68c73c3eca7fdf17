#pragma once
// The full-screen PDF viewer: the document's pages side by side in a paging scroll view, each
// zoomable, with the main toolbar on top and the page bar at the bottom. Only the page shown and
// its neighbours have views. The page shown and the bookmarks are kept in the document's record,
// which is written when the application resigns or ends and on Done.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "pdfreader/ReaderContentView.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderMainPagebar.h"
#include "pdfreader/ReaderMainToolbar.h"
#include "pdfreader/ThumbsViewController.h"
#include "pdfreader/ZLNotesView.h"
#include "platform/NotificationCenter.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/PrintInteractionController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "templates/ZVPDFReaderScreen.h"

class ReaderViewController;

class ReaderViewControllerDelegate {
public:
    virtual ~ReaderViewControllerDelegate() = default;
    // Never called by the viewer; openers may answer it.
    virtual void dismissReaderViewController(ReaderViewController& /*viewController*/) {}
};

class ReaderViewController : public platform::ViewController,
                             public platform::ScrollViewDelegate,
                             public platform::GestureRecognizerDelegate,
                             public ReaderMainToolbarDelegate,
                             public ReaderMainPagebarDelegate,
                             public ReaderContentViewDelegate,
                             public ThumbsViewControllerDelegate,
                             public platform::MailComposerDelegate,
                             public platform::DocumentInteractionControllerDelegate,
                             public ZLNotesTarget,
                             public ZVPDFReaderScreen {
public:
    // The side strips that step pages and the band that taps pass through, in points.
    static constexpr double kTapAreaSize = 48;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kPagebarHeight = 48;
    // Bars hidden by a touch come back on a tap only this long after.
    static constexpr double kBarsShowDelay = 0.75;
    // Done restores the opener's orientation this long after going back.
    static constexpr double kRotateBackDelay = 0.2;

    // Nothing without a document.
    static std::shared_ptr<ReaderViewController> initWithReaderDocument(std::shared_ptr<ReaderDocument> document);
    ~ReaderViewController() override;
    std::string className() const override { return "ReaderViewController"; }

    // ---- set by the opener ----
    std::weak_ptr<ReaderViewControllerDelegate> delegate;
    // The opener's page data: "item_id", "category_id", "item_title", "pdfUrl", "backIndex",
    // "shareParams", "shareParamsProvider" (all optional).
    platform::Json pdfInfo = platform::Json::object();
    // The interface orientation to restore after Done.
    platform::InterfaceOrientation lastScreenInterfaceOrientation = platform::InterfaceOrientation::Portrait;
    std::string startTimeString;

    void setPdfInfoDict(platform::Json info) { pdfInfo = std::move(info); }
    platform::Json pdfInfoDict() const override { return pdfInfo; }

    // ---- the screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool prefersStatusBarHidden() const override { return true; }
    platform::StatusBarStyle preferredStatusBarStyle() const override { return platform::StatusBarStyle::LightContent; }
    unsigned supportedInterfaceOrientations() const override { return platform::InterfaceOrientationMaskPortrait; }
    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override {
        return orientation == platform::InterfaceOrientation::Portrait;
    }
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;

    // ---- pages ----
    void showDocument();
    void showDocumentPage(int page);
    void updateContentSize(platform::ScrollView& scrollView);
    void updateContentViews(platform::ScrollView& scrollView);
    void layoutContentViews(platform::ScrollView& scrollView);
    void addContentView(platform::ScrollView& scrollView, int page);
    void handleScrollViewDidEnd(platform::ScrollView& scrollView);
    void incrementPageNumber();
    void decrementPageNumber();
    void closeDocument();
    void rotateBack();
    void applicationWillResign();

    // ---- taps ----
    void handleSingleTap(platform::GestureRecognizer& recognizer);
    void handleDoubleTap(platform::GestureRecognizer& recognizer);
    bool shouldReceiveTouch(platform::GestureRecognizer& recognizer, const platform::Touch& touch) override;

    // ---- delegates ----
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
    void contentViewTouchesBegan(ReaderContentView& contentView, const std::vector<platform::Touch>& touches) override;
    void tappedInToolbarDoneButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarThumbsButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarExportButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarPrintButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarEmailButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarMarkButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarShareButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarCommentButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void tappedInToolbarNoteButton(ReaderMainToolbar& toolbar, platform::Button& button) override;
    void pagebarGotoPage(ReaderMainPagebar& pagebar, int page) override;
    void thumbsViewControllerGotoPage(ThumbsViewController& controller, int page) override;
    void dismissThumbsViewController(ThumbsViewController& controller) override;

    // ---- actions: bookmarks as favourites, share, export, print, mail, analytics ----
    // (ReaderViewController+Actions.cpp)
    // Files of this size or more are not mailed.
    static constexpr std::uint64_t kMaximumMailFileSize = 15728640;
    void markItFavorite();
    void markItUnfavorite();
    // The favourite request ("addFav" or "removeFav") for the document's item: the item id is one
    // percent-encoded query value.
    platform::UrlRequest favoriteRequest(const std::string& command) const;
    // The page event, sent as a swipe comes to rest on another page, before it is taken over.
    void sendAnalyticsForPageChange();
    // The bookmark event; `operation` is "Add" or "Remove".
    void sendAnalyticsForBookmark(const std::string& operation);
    // The two events' parameters as they are handed over.
    platform::Json pageChangeAnalyticsParams() const;
    platform::Json bookmarkAnalyticsParams(const std::string& operation) const;
    // Share data from the current article page's provider script; nothing without an answer.
    std::optional<platform::Json> populateShareInfofmation();
    void mailComposeControllerDidFinish(platform::MailComposer& composer, platform::MailComposeResult result,
                                        const std::optional<platform::Error>& error) override;
    void documentInteractionControllerDidDismissOpenInMenu(platform::DocumentInteractionController& controller) override;
    // The window's print command (Ctrl+P): the print button's action.
    bool printCommand();
    const std::shared_ptr<platform::PrintInteractionController>& printInteraction() const { return printInteraction_; }
    const std::shared_ptr<platform::DocumentInteractionController>& documentInteraction() const {
        return documentInteraction_;
    }
    // ---- notes and comments (ReaderViewController+Notes.cpp) ----
    // Whether the opener named the document's article ("item_id" and "category_id"): notes and
    // comments need both, and their buttons are off without them.
    bool canTakeNotesAndComments() const;
    bool notesViewEnabled() const { return notesViewEnabled_; }
    // A tap at `point` (the viewer view's coordinates) on the page view in notes mode: a new note
    // there, unless the tap missed the page.
    void addNoteAtPoint(platform::Point point, ReaderContentView& pdfPage);
    void notePinTapped(ZLAnotation& pin) override;
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
    void saveNote(const std::shared_ptr<ZLAnotation>& pin, const std::string& text);
    void deleteNote(const std::shared_ptr<ZLAnotation>& pin);
    void updateNotesViewsForInterfaceOrientation(platform::InterfaceOrientation orientation);

    // ---- for the window and tests ----
    const std::shared_ptr<ReaderDocument>& document() const { return document_; }
    int currentPage() const { return currentPage_; }
    int minimumPage() const { return minimumPage_; }
    int maximumPage() const { return maximumPage_; }
    double scrollViewOutset() const { return scrollViewOutset_; }
    const std::map<int, std::shared_ptr<ReaderContentView>>& contentViews() const { return contentViews_; }
    platform::ScrollView* scrollView() const { return theScrollView_.get(); }
    ReaderMainToolbar* mainToolbar() const { return mainToolbar_.get(); }
    // The way back (platform/ui/WayBack.h): the toolbar's Done.
    platform::View* ownWayBackControl() override;
    bool leaveByOwnControl() override;
    ReaderMainPagebar* mainPagebar() const { return mainPagebar_.get(); }
    platform::TapGestureRecognizer* singleTapRecognizer() const { return singleTapOne_.get(); }
    platform::TapGestureRecognizer* doubleTapRecognizer() const { return doubleTapOne_.get(); }
    platform::TapGestureRecognizer* twoFingerDoubleTapRecognizer() const { return doubleTapTwo_.get(); }
    // The order page views were made in since the last call (tests).
    std::vector<int> takeAddedPages();

private:
    explicit ReaderViewController(std::shared_ptr<ReaderDocument> document);
    void updatePagebar();
    bool documentHasBookmark(int page) const;
    void setCurrentPage(int page);
    void resetZoomExcept(int page);
    platform::Rect frameForPage(int page, const platform::ScrollView& scrollView) const;
    void followLink(const platform::Url& url);
    // A tap in the strip at the right or left edge turns to the next or previous page.
    void stepAtEdge(platform::Point point);
    void dismissPrintPanel();
    platform::Json commonPageAnalyticsParams() const;
    void sendPdfEvent(const std::string& event, platform::Json params);
    // Shows the page view's notes (and, for the page shown, starts the item's first note).
    void enableNotesView(ReaderContentView& pdfPage);
    std::weak_ptr<ZLNotesTarget> notesTarget();

    std::shared_ptr<ReaderDocument> document_;
    std::shared_ptr<platform::ScrollView> theScrollView_;
    std::shared_ptr<ReaderMainToolbar> mainToolbar_;
    std::shared_ptr<ReaderMainPagebar> mainPagebar_;
    std::shared_ptr<platform::TapGestureRecognizer> singleTapOne_;
    std::shared_ptr<platform::TapGestureRecognizer> doubleTapOne_;
    std::shared_ptr<platform::TapGestureRecognizer> doubleTapTwo_;
    std::map<int, std::shared_ptr<ReaderContentView>> contentViews_;
    std::vector<int> addedPages_;
    int currentPage_ = 0;
    int minimumPage_ = 0;
    int maximumPage_ = 0;
    double scrollViewOutset_ = 4;
    bool isTablet_ = false;
    platform::Size lastAppearSize_;
    double lastHideTime_ = 0;
    bool ignoreDidScroll_ = false;
    bool notesViewEnabled_ = false;
    bool showScheduled_ = false;
    platform::ObserverToken resignObserver_;
    platform::ObserverToken terminateObserver_;
    std::shared_ptr<platform::PrintInteractionController> printInteraction_;
    std::shared_ptr<platform::DocumentInteractionController> documentInteraction_;
    std::shared_ptr<platform::MailComposer> mailComposer_;
};

// Installs the reader's line in the screen factory (the document viewers open PDFs through it).
void installReaderScreens();
