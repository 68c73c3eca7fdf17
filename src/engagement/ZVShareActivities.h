#pragma once
// The app's own targets of the share sheet: Pinterest, LinkedIn, Print and PDF. Each gives the
// sheet a title, a type and an icon and finishes at once; the screen that opened the sheet does
// the work when the sheet's completion handler hears the type.

#include <optional>
#include <string>
#include <vector>

#include "platform/Url.h"
#include "platform/ui/ShareSheet.h"

// The shared parts of the four: the fixed texts and the icon by device kind.
class ZVShareActivity : public platform::Activity {
public:
    ZVShareActivity(std::string title, std::string type, std::string tabletIcon, std::string phoneIcon);
    std::string activityTitle() const override { return title_; }
    std::string activityType() const override { return type_; }
    // The tablet's icon on a tablet, the other one on every other device.
    std::optional<platform::Image> activityImage() const override;
    std::string activityImageName() const;
    bool canPerformWithActivityItems(const std::vector<platform::ActivityItem>&) const override { return true; }
    void performActivity() override;
    // Only logs what the user did; nothing calls it.
    void finishedSharing(bool shared);

private:
    std::string title_;
    std::string type_;
    std::string tabletIcon_;
    std::string phoneIcon_;
};

// Pinterest and PDF keep the last text and the last link they were handed.
class ZVItemKeepingActivity : public ZVShareActivity {
public:
    using ZVShareActivity::ZVShareActivity;
    void prepareWithActivityItems(const std::vector<platform::ActivityItem>& items) override;
    std::optional<std::string> text;
    std::optional<platform::Url> url;
};

class PinterestActivity : public ZVItemKeepingActivity {
public:
    PinterestActivity();
};

class PdfActivity : public ZVItemKeepingActivity {
public:
    PdfActivity();
};

class LinkedInActivity : public ZVShareActivity {
public:
    LinkedInActivity();
};

class PrintActivity : public ZVShareActivity {
public:
    PrintActivity();
};

// The system targets that a page's "disableShareOptions" ("mail,copy", …) leaves out of the sheet:
// "mail", "fb", "tw", "airdrop", "message", "print", "savetocameraroll", "addtoreadinglist",
// "assigntocontact", "flickr", "copy"; other names are ignored.
std::vector<std::string> excludedActivityTypesForShareOptions(const std::string& names);
