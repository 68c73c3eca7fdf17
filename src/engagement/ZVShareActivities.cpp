/*
 * Supplies share sheet entries that do no sharing themselves, and turns a page's list of names
 * into the system entries to leave out. The entries differ in their fixed texts and icons, and two
 * of them also store the items handed to them beforehand. Performing an entry reports completion
 * at once, which leaves the real work to whoever listens for its activity type.
 */
#include "engagement/ZVShareActivities.h"

#include "core/ZVUtilities.h"
#include "platform/Log.h"

#include <sstream>

ZVShareActivity::ZVShareActivity(std::string title, std::string type, std::string tabletIcon, std::string phoneIcon)
    : title_(std::move(title)), type_(std::move(type)), tabletIcon_(std::move(tabletIcon)), phoneIcon_(std::move(phoneIcon)) {}

std::string ZVShareActivity::activityImageName() const { return ZVUtilities::isIpadApp() ? tabletIcon_ : phoneIcon_; }

std::optional<platform::Image> ZVShareActivity::activityImage() const { return platform::Image::named(activityImageName()); }

void ZVShareActivity::performActivity() {
    ZVLog("--->> performActivity...");
    activityDidFinish(true);
}

void ZVShareActivity::finishedSharing(bool shared) { ZVLog("%s", shared ? "User successfully shared!" : "User didn't share."); }

void ZVItemKeepingActivity::prepareWithActivityItems(const std::vector<platform::ActivityItem>& items) {
    // Later items overwrite earlier ones of the same kind and other kinds are skipped; a kind
    // missing from the items leaves the value of an earlier call in place.
    for (const auto& item : items) {
        if (const auto* s = std::get_if<std::string>(&item)) text = *s;
        else if (const auto* u = std::get_if<platform::Url>(&item)) url = *u;
    }
}

PinterestActivity::PinterestActivity()
    : ZVItemKeepingActivity("Pinterest", "com.zelvo.pinterestSharing", "ipad_pinterest_share.png",
                            "iphone_pinterest_share.png") {}

PdfActivity::PdfActivity() : ZVItemKeepingActivity("PDF", "com.zelvo.pdfSharing", "pdf_ipad.png", "pdf_iphone.png") {}

LinkedInActivity::LinkedInActivity()
    : ZVShareActivity("LinkedIn", "com.zelvo.LinkedInSharing", "ipad_linkedin_share.png", "iphone_linkedin_share.png") {}

PrintActivity::PrintActivity() : ZVShareActivity("Print", "com.zelvo.Print", "print_ipad.png", "print_iphone.png") {}

std::vector<std::string> excludedActivityTypesForShareOptions(const std::string& names) {
    using namespace platform;
    static const std::pair<const char*, const std::string*> types[] = {
        {"mail", &kActivityTypeMail},
        {"fb", &kActivityTypePostToFacebook},
        {"tw", &kActivityTypePostToTwitter},
        {"airdrop", &kActivityTypeAirDrop},
        {"message", &kActivityTypeMessage},
        {"print", &kActivityTypePrint},
        {"savetocameraroll", &kActivityTypeSaveToCameraRoll},
        {"addtoreadinglist", &kActivityTypeAddToReadingList},
        {"assigntocontact", &kActivityTypeAssignToContact},
        {"flickr", &kActivityTypePostToFlickr},
        {"copy", &kActivityTypeCopyToPasteboard},
    };
    std::vector<std::string> excluded;
    std::stringstream list(names);
    // Names are compared exactly, with no trimming or change of case: "mail,copy" gives two types,
    // but "mail, copy" gives just the mail type, because the second piece starts with a space. An
    // empty list excludes nothing, and a repeated name is added twice.
    for (std::string name; std::getline(list, name, ',');)
        for (const auto& [word, type] : types)
            if (name == word) excluded.push_back(*type);
    return excluded;
}
