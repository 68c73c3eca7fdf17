/*
 * Makes the app's screens from fixed tables and a few dedicated functions, so that callers get
 * base-class pointers and need no concrete class. For a template kind, a maker set by a test is
 * asked first, then the table line unless the kind is withheld, and otherwise the answer is nil
 * with a log line. Viewer-mode screens follow the same path with tables of their own and no
 * withholding. The PDF reader has no table line: it exists once a maker has been registered. Test
 * makers, withheld kinds and the reader's maker are process-wide state that one registered reset
 * clears.
 */
#include "screens/ZVScreenFactory.h"

#include "core/ZVUtilities.h"
#include "accounts/LoginWebViewController.h"
#include "accounts/ZVDynamicNetID_Controller_Native.h"
#include "accounts/ZVForgotPassword_Controller_Native.h"
#include "accounts/ZVDynamicNetID_Controller_Webview.h"
#include "accounts/ZVListViewController.h"
#include "accounts/ZVSpringBoardViewController.h"
#include "accounts/ZVWorkSpace_Webview.h"
#include "engagement/BarcodeView.h"
#include "engagement/ZVSocialViewController.h"
#include "engagement/TwitterController.h"
#include "engagement/ZVFacebookFeedController.h"
#include "engagement/ZVPostingViewController.h"
#include "engagement/ZVSponserImageController.h"
#include "media/ALThumbsViewController.h"
#include "media/KMThumbsViewController.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/ui/PrintInteractionController.h"
#include "screens/GenericVC.h"
#include "screens/ZVArticleViewController.h"
#include "screens/ZVArticlesViewController.h"
#include "screens/ZLBookViewController.h"
#include "screens/ZVFavoriteViewController.h"
#include "screens/ZVGeneralViewController.h"
#include "screens/ZVHomeViewController.h"
#include "screens/ZVPDFViewController.h"
#include "screens/ZVSearchViewController.h"
#include "screens/ZLURLViewController.h"
#include "screens/ZVSectionsViewController.h"
#include "screens/ZVSettingsViewController.h"

#include <map>
#include <set>

namespace {

using LineMaker = std::shared_ptr<ZVViewController> (*)(const std::string& nibName);

// Gives every ordinary screen class a plain function whose address fits the table. The class must
// derive from ZVViewController and be constructible from an interface file name.
template <class Screen>
std::shared_ptr<ZVViewController> make(const std::string& nibName) {
    return std::make_shared<Screen>(nibName);
}

// The book screen is an article-list screen and takes the list's interface file.
std::shared_ptr<ZVViewController> makeBook(const std::string&) {
    // The name passed in was looked up under the book's own class name and is ignored; the list's
    // key is looked up instead.
    return std::make_shared<ZLBookViewController>(ZVUtilities::getNibNameForKey("ZVArticlesViewController"));
}

// The sign-in page is the in-app browser and takes the browser's interface file.
std::shared_ptr<ZVViewController> makeSignInPage(const std::string&) {
    // As with the book, the name looked up for the line's own class is dropped in favour of
    // another key.
    return std::make_shared<LoginWebViewController>(ZVUtilities::getNibNameForKey("InAppBrowserController"));
}

// The sponsor screen's interface file is one for every device.
std::shared_ptr<ZVViewController> makeSponsor(const std::string&) {
    // The name is given literally and does not go through getNibNameForKey, so no lookup can
    // change it.
    return std::make_shared<ZVSponserImageController>("ZVSponserImageController");
}

// The scanner's interface file is one for every device.
std::shared_ptr<ZVViewController> makeBarcodeView(const std::string&) {
    return std::make_shared<BarcodeView>("BarcodeView");
}

// A line is found by kind or by class name, and both ways end in the same make function.
struct Line {
    ZVScreenKind kind;
    // Serves twice: as the name screenForClassName compares with, and as the key under which
    // makeFromLine looks up the interface file. Changing it affects both.
    const char* className;
    LineMaker make;
};

// One line per screen of this build; a kind without a line is refused before anything opens.
const Line kLines[] = {
    {ZVScreenKind::Home, "ZVHomeViewController", make<ZVHomeViewController>},
    {ZVScreenKind::Articles, "ZVArticlesViewController", make<ZVArticlesViewController>},
    {ZVScreenKind::Article, "ZVArticleViewController", make<ZVArticleViewController>},
    {ZVScreenKind::Favorites, "ZVFavoriteViewController", make<ZVFavoriteViewController>},
    {ZVScreenKind::General, "ZVGeneralViewController", make<ZVGeneralViewController>},
    {ZVScreenKind::Social, "ZVSocialViewController", make<ZVSocialViewController>},
    // Search results and outside pages.
    {ZVScreenKind::Search, "ZVSearchViewController", make<ZVSearchViewController>},
    {ZVScreenKind::Url, "ZLURLViewController", make<ZLURLViewController>},
    {ZVScreenKind::Sections, "ZVSectionsViewController", make<ZVSectionsViewController>},
    {ZVScreenKind::Settings, "ZVSettingsViewController", make<ZVSettingsViewController>},
    {ZVScreenKind::Book, "ZLBookViewController", makeBook},
    // Pages of generic entities.
    {ZVScreenKind::Generic, "GenericVC", make<GenericVC>},
    {ZVScreenKind::OAuthSignIn, "LoginWebViewController", makeSignInPage},
    {ZVScreenKind::Sponsor, "ZVSponserImageController", makeSponsor},
    {ZVScreenKind::Barcode, "BarcodeView", makeBarcodeView},
};

// One line per viewer-mode screen of this build.
struct ViewerLine {
    ZVViewerScreenKind kind;
    const char* className;
    std::shared_ptr<platform::ViewController> (*make)(const std::string& nibName);
};

// Viewer screens are returned as plain view controllers because they need not derive from
// ZVViewController, which is why they have a table and a template of their own.
template <class Screen>
std::shared_ptr<platform::ViewController> makeViewer(const std::string& nibName) {
    return std::make_shared<Screen>(nibName);
}

// Unlike the table above, these makers get the interface file name just as the caller passed it,
// with no lookup by class name here.
const ViewerLine kViewerLines[] = {
    {ZVViewerScreenKind::SignIn, "ZVDynamicNetID_Controller_Native", makeViewer<ZVDynamicNetID_Controller_Native>},
    {ZVViewerScreenKind::ForgotPassword, "ZVForgotPassword_Controller_Native",
     makeViewer<ZVForgotPassword_Controller_Native>},
    {ZVViewerScreenKind::AppList, "ZVListViewController", makeViewer<ZVListViewController>},
    {ZVViewerScreenKind::WorkSpace, "ZVWorkSpace_Webview", makeViewer<ZVWorkSpace_Webview>},
    {ZVViewerScreenKind::WebSignIn, "ZVDynamicNetID_Controller_Webview", makeViewer<ZVDynamicNetID_Controller_Webview>},
    {ZVViewerScreenKind::SpringBoard, "ZVSpringBoardViewController", makeViewer<ZVSpringBoardViewController>},
};

// A static inside a function is built at its first use, so code that runs while other files'
// globals are still being set up can already use it. The accessors below work the same way.
std::map<ZVViewerScreenKind, ZVScreenFactory::ViewerMaker>& viewerTestMakers() {
    static std::map<ZVViewerScreenKind, ZVScreenFactory::ViewerMaker> makers;
    return makers;
}

std::map<ZVScreenKind, ZVScreenFactory::Maker>& testMakers() {
    static std::map<ZVScreenKind, ZVScreenFactory::Maker> makers;
    return makers;
}

// The reader's line. The PDF reader screen sets it when it joins the build.
ZVScreenFactory::ReaderMaker& readerMaker() {
    // Starts empty, which readerScreen and canMakeReaderScreen take to mean that there is no
    // reader.
    static ZVScreenFactory::ReaderMaker maker;
    return maker;
}

// Kinds whose table line is to be passed over. The table itself is constant, so a line is hidden
// through this set and not removed.
std::set<ZVScreenKind>& withheldKinds() {
    static std::set<ZVScreenKind> kinds;
    return kinds;
}

// The constant exists so that its initialiser registers the reset when the program loads; its
// value is not read.
[[maybe_unused]] const bool kScreenFactoryResetRegistered = platform::SharedInstances::registerReset(
    "ZVScreenFactory test makers", platform::ResetStage::Model, [] {
        testMakers().clear();
        withheldKinds().clear();
        viewerTestMakers().clear();
        // This drops a reader registered by the app as well as one set by a test. Until
        // setReaderMaker is called again, readerScreen answers nil.
        readerMaker() = nullptr;
    });

// The withheld set is checked before the table, so a withheld kind looks just like one without a
// line. Template, Popover and Splash have no line and give null here. The first matching line
// wins, so a second line for the same kind would not be reached.
const Line* lineOfKind(ZVScreenKind kind) {
    if (withheldKinds().count(kind) != 0) return nullptr;
    for (const Line& line : kLines)
        if (line.kind == kind) return &line;
    return nullptr;
}

// The lookup runs for every line, even for those whose make function ignores the name it is given.
std::shared_ptr<ZVViewController> makeFromLine(const Line& line) {
    return line.make(ZVUtilities::getNibNameForKey(line.className));
}

}  // namespace

// There is no default label, so a compiler that checks enum switches can point out a kind added
// without a word. The word after the switch covers values outside the enum. The results are
// literals and stay valid for the whole run.
const char* ZVScreenFactory::kindName(ZVScreenKind kind) {
    switch (kind) {
        case ZVScreenKind::Template: return "template";
        case ZVScreenKind::Home: return "home";
        case ZVScreenKind::Articles: return "article list";
        case ZVScreenKind::Article: return "article";
        case ZVScreenKind::Search: return "search";
        case ZVScreenKind::Favorites: return "favourites";
        case ZVScreenKind::Sections: return "sections";
        case ZVScreenKind::General: return "general page";
        case ZVScreenKind::Settings: return "settings";
        case ZVScreenKind::Social: return "social page";
        case ZVScreenKind::Generic: return "generic entity page";
        case ZVScreenKind::Popover: return "popover";
        case ZVScreenKind::Splash: return "splash";
        case ZVScreenKind::Url: return "outside page";
        case ZVScreenKind::Book: return "book";
        case ZVScreenKind::OAuthSignIn: return "sign-in page";
        case ZVScreenKind::Sponsor: return "sponsor page";
        case ZVScreenKind::Barcode: return "barcode scanner";
    }
    return "unknown";
}

// Asks the same two sources as screenOfKind, so the two agree on whether a kind is known. With
// Search withheld this is false; once a test maker is set for Search it is true again. It does not
// run the maker, so a true answer does not promise that the maker returns a screen.
bool ZVScreenFactory::canMakeScreenOfKind(ZVScreenKind kind) {
    return testMakers().count(kind) != 0 || lineOfKind(kind) != nullptr;
}

void ZVScreenFactory::withholdKindForTesting(ZVScreenKind kind, bool withheld) {
    if (withheld) withheldKinds().insert(kind);
    else withheldKinds().erase(kind);
}

// An empty maker is erased and not stored: a stored one would make canMakeScreenOfKind answer
// true, and calling it would throw.
void ZVScreenFactory::setMakerForTesting(ZVScreenKind kind, Maker maker) {
    if (maker) testMakers()[kind] = std::move(maker);
    else testMakers().erase(kind);
}

std::shared_ptr<ZVViewController> ZVScreenFactory::screenOfKind(ZVScreenKind kind) {
    // The test maker's result is returned as it is. If it is nil, neither the table nor the log
    // line below is reached.
    if (auto found = testMakers().find(kind); found != testMakers().end()) return found->second();
    if (const Line* line = lineOfKind(kind)) return makeFromLine(*line);
    ZVLog("[APP_STATE] the %s screen is not part of this build", kindName(kind));
    return nullptr;
}

// Goes straight to the table by exact, case-sensitive name. Test makers and withheld kinds are
// keyed by kind and are not consulted here.
std::shared_ptr<ZVViewController> ZVScreenFactory::screenForClassName(const std::string& className) {
    for (const Line& line : kLines)
        if (className == line.className) return makeFromLine(line);
    ZVLog("[APP_STATE] the screen %s is not part of this build", className.c_str());
    return nullptr;
}

// The free functions forward to the class, so test makers and withheld kinds count for their
// callers too.
std::shared_ptr<ZVViewController> makeScreenOfKind(ZVScreenKind kind) { return ZVScreenFactory::screenOfKind(kind); }

bool canMakeScreenOfKind(ZVScreenKind kind) { return ZVScreenFactory::canMakeScreenOfKind(kind); }

const char* screenKindName(ZVScreenKind kind) { return ZVScreenFactory::kindName(kind); }

// ---- The PDF reader --------------------------------------------------------------------------------

std::shared_ptr<platform::ViewController> ZVScreenFactory::readerScreen(const ReaderRequest& request,
                                                                        platform::Error* error) {
    // Here *error is left untouched, so a caller that gets nil without a reason has met a build
    // with no reader, or a maker that gave none.
    if (!readerMaker()) {
        ZVLog("[APP_STATE] the PDF reader screen is not part of this build");
        return nullptr;
    }
    return readerMaker()(request, error);
}

bool ZVScreenFactory::canMakeReaderScreen() { return static_cast<bool>(readerMaker()); }

// Replaces whatever maker was there; an empty one takes the reader away.
void ZVScreenFactory::setReaderMaker(ReaderMaker maker) { readerMaker() = std::move(maker); }

// ---- The generated PDF screen ------------------------------------------------------------------

std::shared_ptr<ZVPDFViewController> ZVScreenFactory::pdfScreen(const std::string& nibName, const std::string& pdfPath,
                                                                std::weak_ptr<ZVPDFViewControllerDelegate> delegate) {
    // The window's Ctrl+P over the screen prints its file as the share panel's print button does.
    static const bool printInstalled = [] {
        // The surrounding static runs this once, at the first PDF screen made. Without it every
        // further screen would add another handler for the same command. The handler therefore
        // captures no screen and works on whichever one is on top when the command comes.
        platform::PrintCommand::addHandler([](platform::ViewController& top) {
            auto* screen = dynamic_cast<ZVPDFViewController*>(&top);
            if (!screen) return false;
            // The delegate is held weakly and may be gone by now; then nothing is asked to print.
            // The answer is whether the print controller is actually showing, not whether the
            // delegate was told.
            if (auto listener = screen->delegate.lock()) listener->previewPressed();
            return platform::PrintInteractionController::sharedPrintController()->isPresented();
        });
        return true;
    }();
    (void)printInstalled;
    auto screen = ZVPDFViewController::initWithNibName(nibName, pdfPath);
    screen->delegate = std::move(delegate);
    return screen;
}

std::shared_ptr<platform::ViewController> makePDFScreen(const std::string& nibName, const std::string& pdfPath,
                                                        std::weak_ptr<ZVPDFViewControllerDelegate> delegate) {
    return ZVScreenFactory::pdfScreen(nibName, pdfPath, std::move(delegate));
}

// ---- Page posting ------------------------------------------------------------------------------

std::shared_ptr<platform::ViewController> makePostingScreen(const std::string& text,
                                                            std::weak_ptr<ZVPostingDelegate> delegate) {
    // The constant is used as the interface file's name directly, as it is for the feed screen
    // below.
    return std::make_shared<ZVPostingViewController>(kPostingScreenInterfaceFile, text, std::move(delegate));
}

std::shared_ptr<platform::ViewController> makeFeedScreen(const std::string& text,
                                                         std::weak_ptr<ZVPostingDelegate> delegate) {
    return std::make_shared<ZVFacebookFeedController>(kFeedScreenInterfaceFile, text, std::move(delegate));
}

std::shared_ptr<platform::ViewController> makeTwitterPage(const platform::UrlRequest& request,
                                                          std::weak_ptr<ZVPostingDelegate> delegate) {
    // Here the constant is a key and has to be turned into a file name first, unlike those of the
    // two screens above.
    auto page = std::make_shared<TwitterController>(ZVUtilities::getNibNameForKey(kTwitterPageInterfaceKey));
    // This hands over the request without starting it; loadTwitterPage does that in a separate
    // step.
    page->setWebRequest(request);
    page->controllerDelegate = std::move(delegate);
    return page;
}

void loadTwitterPage(platform::ViewController& page) {
    // A page of another class is left alone, so callers can pass the plain view controller they
    // got from makeTwitterPage.
    if (auto* twitter = dynamic_cast<TwitterController*>(&page)) {
        // Called for its effect, the result being dropped: the view has to exist before the
        // request is loaded into it.
        twitter->view();
        twitter->loadWebRequest();
    }
}

// ---- Photo screens ------------------------------------------------------------------------------

std::shared_ptr<KMThumbsViewController> ZVScreenFactory::thumbsScreen(std::shared_ptr<KMPhotoSource> photoSource,
                                                                      KMThumbsViewControllerDelegate* delegate) {
    // The grid gets a bare pointer, so the delegate has to stay alive for as long as the grid may
    // report to it.
    auto grid = std::make_shared<KMThumbsViewController>(delegate);
    grid->setPhotoSource(std::move(photoSource));
    return grid;
}

std::shared_ptr<ALThumbsViewController> ZVScreenFactory::galleryScreen(platform::Json entries) {
    auto gallery = std::make_shared<ALThumbsViewController>();
    // Null leaves the gallery as its constructor made it, whereas an empty array is still handed
    // over as the list of entries.
    if (!entries.is_null()) gallery->setImagePathArray(std::move(entries));
    return gallery;
}

std::shared_ptr<ALThumbsViewController> makeGalleryScreen() { return ZVScreenFactory::galleryScreen(); }

// ---- Viewer-mode screens ------------------------------------------------------------------------

std::shared_ptr<platform::ViewController> ZVScreenFactory::viewerScreenOfKind(ZVViewerScreenKind kind,
                                                                              const std::string& nibName) {
    // The test maker is given the interface file name too, so a test can check what the caller
    // asked for.
    if (auto found = viewerTestMakers().find(kind); found != viewerTestMakers().end()) return found->second(nibName);
    for (const ViewerLine& line : kViewerLines)
        if (line.kind == kind) return line.make(nibName);
    // kindName covers template kinds and not these, so the number is logged: SignIn is 0 and
    // SpringBoard is 5.
    ZVLog("[SCREENS] no viewer-mode screen of kind %d in this build", static_cast<int>(kind));
    return nullptr;
}

// Looks at the same sources in the same order as viewerScreenOfKind, but makes nothing and logs
// nothing.
bool ZVScreenFactory::canMakeViewerScreenOfKind(ZVViewerScreenKind kind) {
    if (viewerTestMakers().count(kind) != 0) return true;
    for (const ViewerLine& line : kViewerLines)
        if (line.kind == kind) return true;
    return false;
}

// An empty maker is erased, which brings the table's line back into use for that kind.
void ZVScreenFactory::setViewerMakerForTesting(ZVViewerScreenKind kind, ViewerMaker maker) {
    if (maker)
        viewerTestMakers()[kind] = std::move(maker);
    else
        viewerTestMakers().erase(kind);
}
