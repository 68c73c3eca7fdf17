// The scanner: a picture's QR code opens its web address in the in-app browser or offers its vCard
// for the address book; anything else is one message at a time.

#include <gtest/gtest.h>

#include "support/PageCommandFixture.h"

#include "ZVBuildPaths.h"
#include "engagement/BarcodeView.h"
#include "engagement/InAppBrowserController.h"
#include "platform/AddressBook.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/NewPersonView.h"

#include <algorithm>
#include <string>

namespace {

using platform::AlertView;
using platform::Barcode;
using platform::BarcodeType;
using platform::NewPersonViewController;

// The sample pictures are read straight from the source tree, so the tests need that tree at the
// path given at build time.
std::string picture(const std::string& name) { return std::string(ZV_SOURCE_DIR) + "/samples/publication/images/" + name; }

class Scanner : public zvtest::PageCommandTest {
protected:
    // The page asks for the scanner; it is pushed over the page's screen.
    BarcodeView& open() {
        // Reachability is set before the page asks. The load itself must be refused, since the
        // address is a command to the app and not a page to show; the loop is then drained before
        // the top controller is read, so that a push still queued has happened.
        ZVUtilities::getAppDelegate().setIsReachable(true);
        EXPECT_FALSE(page->simulatePageLoad("http://appsurl/QRReader", platform::NavigationType::LinkClicked));
        loop->drain();
        auto* scanner = dynamic_cast<BarcodeView*>(nav->topViewController());
        EXPECT_TRUE(scanner);
        scanner->view();  // loaded as when shown
        return *scanner;
    }
    // Gives null when another kind of screen is on top, so a test can use it to check whether the
    // scanner is still open.
    BarcodeView* scannerOnTop() const { return dynamic_cast<BarcodeView*>(nav->topViewController()); }
    InAppBrowserController* browserOnTop() const { return dynamic_cast<InAppBrowserController*>(nav->topViewController()); }
    // The messages on screen.
    static std::vector<std::string> messages() {
        // Joins tag and text, as in "9009 Try scanning QR-Code only", so one comparison checks the
        // kind of alert, its words and how many are showing.
        std::vector<std::string> texts;
        for (const auto& alert : AlertView::visibleAlerts())
            texts.push_back(std::to_string(alert->tag()) + " " + alert->message());
        return texts;
    }
    // Opens the address book anew for each count, so the number does not come from an object the
    // scanner holds.
    static size_t contactFiles() { return platform::AddressBook::create()->people().size(); }
};

TEST_F(Scanner, TheScannerComesFromTheFactoryAndItsSessionRuns) {
    platform::LogCapture log;
    BarcodeView& scanner = open();
    EXPECT_TRUE(scanner.session.running);
    EXPECT_FALSE(scanner.alertOpenAlready);
    ASSERT_TRUE(scanner.livevideo && scanner.barcode && scanner.camCancelButton && scanner.openPictureButton);
    EXPECT_EQ(scanner.openPictureButton->currentTitle(), "Open picture…");
    const auto lines = log.lines();
    // Looks for a log line that is exactly "4"; a search for the character alone could also match
    // part of another line.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "4"), lines.end()) << "the number of kinds read";
    for (const char* kind : {"EAN-13", "EAN-8", "UPC-E", "QR"}) EXPECT_TRUE(log.contains(kind)) << kind;
}

TEST_F(Scanner, ALinkOpensInTheInAppBrowserAfterTheScannerCloses) {
    platform::LogCapture log;
    BarcodeView& scanner = open();
    scanner.scanPictureAtPath(picture("scan-link.png"));
    loop->drain();
    ASSERT_TRUE(browserOnTop());
    EXPECT_EQ(browserOnTop()->webRequest()->url.absoluteString(), "http://127.0.0.1:8090/");
    // The page's screen and the browser make two. A scanner left underneath would make three, and
    // closing the browser would lead back to it.
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "the scanner is gone from the stack";
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(log.contains("Read QRCode http://127.0.0.1:8090/"));
    EXPECT_TRUE(log.contains("--->> QRCode received: http://127.0.0.1:8090/"));
}

TEST_F(Scanner, TextsThatAreNoWebAddressAndRetailCodesGiveTheirMessage) {
    struct Case {
        const char* name;
        std::vector<Barcode> codes;
        const char* message;
    };
    // The codes go straight into the capture callback, so no picture is needed. A QR code that is
    // neither a web address with a host nor a well-formed vCard gets the "No valid VCard or URL"
    // message; retail codes, or an empty list, get the one asking for a QR code.
    const Case cases[] = {
        {"plain words", {{BarcodeType::QRCode, "plain words on a label"}}, "No valid VCard or URL received"},
        {"a file URL", {{BarcodeType::QRCode, "file:///etc/passwd"}}, "No valid VCard or URL received"},
        {"a script URL", {{BarcodeType::QRCode, "javascript:alert(1)"}}, "No valid VCard or URL received"},
        {"a web address without a host", {{BarcodeType::QRCode, "http:///path"}}, "No valid VCard or URL received"},
        {"a vCard without its end", {{BarcodeType::QRCode, "BEGIN:VCARD\nN:A;B;;;\n"}}, "No valid VCard or URL received"},
        {"a broken vCard", {{BarcodeType::QRCode, "END:VCARD\nBEGIN:VCARD"}}, "No valid VCard or URL received"},
        {"EAN-13 alone", {{BarcodeType::EAN13, "4006381333931"}}, "Try scanning QR-Code only"},
        {"retail codes", {{BarcodeType::EAN8, "96385074"}, {BarcodeType::UPCE, "01234565"}}, "Try scanning QR-Code only"},
        {"nothing", {}, "Try scanning QR-Code only"},
    };
    BarcodeView& scanner = open();
    for (const auto& c : cases) {
        scanner.captureOutputDidOutputMetadataObjects(c.codes);
        // Compares the whole list, so the row with two retail codes also proves that they produce
        // one message and not two.
        EXPECT_EQ(messages(), std::vector<std::string>{std::string("9009 ") + c.message}) << c.name;
        EXPECT_EQ(scannerOnTop(), &scanner) << c.name;
        EXPECT_TRUE(scanner.session.running) << c.name;
        // Pressing the button clears alertOpenAlready. Without that the next row's message would
        // be held back, because the same scanner serves the whole table.
        AlertView::topAlert()->pressButtonAtIndex(0);
        EXPECT_FALSE(scanner.alertOpenAlready) << c.name;
    }
    EXPECT_EQ(contactFiles(), 0u);
}

TEST_F(Scanner, PictureFixturesGiveOneMessageAtATime) {
    BarcodeView& scanner = open();
    scanner.scanPictureAtPath(picture("scan-ean13.png"));
    EXPECT_EQ(messages(), std::vector<std::string>{"9009 Try scanning QR-Code only"});
    EXPECT_TRUE(scanner.alertOpenAlready);
    // While the message is open further scans show nothing.
    scanner.scanPictureAtPath(picture("scan-words.png"));
    scanner.scanPictureAtPath(picture("scan-ean13.png"));
    EXPECT_EQ(messages().size(), 1u);
    // The label is updated even while a message is open. It shows the words although an EAN-13
    // picture was scanned after them, so a retail code leaves the last QR text in place.
    EXPECT_EQ(scanner.barcode->text(), "plain words on a label");
    AlertView::topAlert()->pressButtonAtIndex(0);
    scanner.scanPictureAtPath(picture("scan-words.png"));
    EXPECT_EQ(messages(), std::vector<std::string>{"9009 No valid VCard or URL received"});
    AlertView::topAlert()->pressButtonAtIndex(0);

    // A file that is no picture says so; a picture without a code asks for a QR code.
    const std::string notAPicture = home->path() + "/notes.png";
    // The file has a picture's name but holds vCard text. It must fail as a picture and not be
    // taken for a contact.
    ASSERT_TRUE(platform::writeFileAtomically(notAPicture, "BEGIN:VCARD\r\nEND:VCARD\r\n"));
    scanner.scanPictureAtPath(notAPicture);
    ASSERT_EQ(messages().size(), 1u);
    // Only the start of the message is checked (rfind at position 0), so what follows those words
    // is left open.
    EXPECT_EQ(messages()[0].rfind("9009 The picture cannot be read", 0), 0u) << messages()[0];
    AlertView::topAlert()->pressButtonAtIndex(0);
    scanner.scanPictureAtPath(std::string(ZV_RESOURCES_DIR) + "/close.png");
    EXPECT_EQ(messages(), std::vector<std::string>{"9009 Try scanning QR-Code only"});
}

TEST_F(Scanner, AScannedVcardIsOfferedAndKeptOnlyWhenTheUserSaves) {
    // Cancel comes first on purpose: it leaves the address book empty, so the check for no
    // contacts before the answer holds in both rounds. After Save there is one contact, and a
    // later round would fail that check.
    for (const auto answer : {NewPersonViewController::Answer::Cancel, NewPersonViewController::Answer::Save}) {
        BarcodeView& scanner = open();
        scanner.scanPictureAtPath(picture("scan-vcard.png"));
        // The session stops once a vCard is offered, unlike the error messages above, during which
        // it keeps running.
        EXPECT_FALSE(scanner.session.running);
        auto form = NewPersonViewController::topForm();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->displayedPerson().displayName(), "Maren Ottilie Lindqvist");
        EXPECT_EQ(form->displayedPerson().emails.size(), 3u);
        EXPECT_TRUE(form->displayedPerson().phones.empty());
        EXPECT_EQ(contactFiles(), 0u) << "nothing is stored before the user answers";
        if (answer == NewPersonViewController::Answer::Save) EXPECT_TRUE(form->save());
        else EXPECT_TRUE(form->cancel());
        loop->drain();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(nav->topViewController(), screen.get()) << "the scanner closes with the form";
        EXPECT_EQ(contactFiles(), answer == NewPersonViewController::Answer::Save ? 1u : 0u);
        // The form's shared state is reset so that the next round finds only the form it opens
        // itself.
        NewPersonViewController::resetForTesting();
    }
}

TEST_F(Scanner, WithoutAccessToTheContactsTheAlertSaysSoAndNothingIsAdded) {
    // The contacts folder cannot be made where a file stands.
    ASSERT_TRUE(platform::writeFileAtomically(home->path() + "/contacts", "in the way"));
    BarcodeView& scanner = open();
    scanner.scanPictureAtPath(picture("scan-vcard.png"));
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    // The refused contacts access has its own tag, 9229, apart from the 9009 of the scan messages.
    // No form is made and the scanner stays on top.
    EXPECT_EQ(AlertView::topAlert()->tag(), 9229);
    EXPECT_EQ(AlertView::topAlert()->message(),
              "please goto device settings and provide permission for the app to access contacts.");
    EXPECT_FALSE(NewPersonViewController::topForm());
    EXPECT_EQ(scannerOnTop(), &scanner);
}

TEST_F(Scanner, OpenPictureChoosesAFileAndCancelStopsTheSessionThenCloses) {
    BarcodeView& scanner = open();
    // The file is queued before the button is pressed, since the picker takes its answer from the
    // queue instead of asking a user.
    platform::ImagePickerController::queuePickedFile(picture("scan-words.png"));
    scanner.openPictureButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    loop->drain();
    EXPECT_EQ(scanner.session.picturePath, picture("scan-words.png"));
    EXPECT_TRUE(scanner.pictureView->image());
    EXPECT_EQ(messages(), std::vector<std::string>{"9009 No valid VCard or URL received"});
    AlertView::topAlert()->pressButtonAtIndex(0);

    // Keeps the scanner alive after it leaves the stack. The lines below still use the reference
    // to it, which would dangle if the navigation controller held the last owner.
    std::shared_ptr<platform::ViewController> held = nav->topViewControllerShared();
    scanner.camCancelButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(scanner.session.running);
    EXPECT_EQ(nav->topViewController(), screen.get());
    // A code read after the scanner closed does nothing.
    scanner.captureOutputDidOutputMetadataObjects({{BarcodeType::QRCode, "http://127.0.0.1:8090/"}});
    EXPECT_EQ(nav->topViewController(), screen.get());
}

}  // namespace
