#pragma once
// The links an outside page may follow and what the outside pages' one link rule makes of each.
// The URL screen's tests and the in-app browser's run this same table against their own screen.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/MailComposer.h"
#include "platform/ui/OutsideOpener.h"

namespace zvtest {

struct OutsidePageLinkCase {
    const char* what;
    std::string link;
    bool loads;          // the page loads it in place
    std::string opened;  // what the desktop was handed ("" for nothing)
    std::string mailTo;  // the recipient of the composer it shows ("" for none)
    std::string told;    // words of the alert telling it did not open ("" for no alert)
};

// `site`: the outside site's root, ending in "/"; `storeHost`: the store's web host of the build.
inline std::vector<OutsidePageLinkCase> outsidePageLinkCases(const std::string& site, const std::string& storeHost) {
    return {
        {"a page of the site", site + "second", true, "", "", ""},
        {"a mail link", "mailto:desk@example.org?subject=Hello", false, "", "desk@example.org", ""},
        {"a mail link in capitals", "MAILTO:desk@example.org", false, "", "desk@example.org", ""},
        {"the store's link", "itms-apps://" + storeHost + "/app/zelvo/id123456", false, "https://" + storeHost + "/app/id123456", "", ""},
        {"the store's web link", "https://" + storeHost + "/app/zelvo/id77", false, "https://" + storeHost + "/app/id77", "", ""},
        {"a page for the desktop's browser", site + "external?external=true", false, site + "external?external=true", "", ""},
        {"another program's link", "gopher://old.example.org/", false, "", "", "The \"gopher\" link"},
        {"another program's link marked external", "ssh://host.example.org/?external=true", false, "", "", "The \"ssh\" link"},
    };
}

// Follows every link of the table: `show` puts the screen with its outside page on top, `follow`
// has the page follow the link (a click), lets the loop settle and answers whether the page
// loads it.
inline void expectTheOutsidePageLinkRule(const std::vector<OutsidePageLinkCase>& cases, platform::RecordingOutsideOpener& opener,
                                         const std::function<void()>& show,
                                         const std::function<bool(const std::string&)>& follow) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        show();
        const size_t openedBefore = opener.opened().size();
        EXPECT_EQ(follow(c.link), c.loads);
        const std::vector<std::string> opened(opener.opened().begin() + static_cast<long>(openedBefore), opener.opened().end());
        EXPECT_EQ(opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
        auto composer = platform::MailComposer::topComposer();
        if (c.mailTo.empty()) {
            EXPECT_FALSE(composer && composer->isVisible()) << "a composer shows";
        } else {
            ASSERT_TRUE(composer && composer->isVisible()) << "no composer";
            EXPECT_EQ(composer->message().toRecipients, std::vector<std::string>{c.mailTo});
            composer->cancel();
        }
        const auto alerts = platform::AlertView::visibleAlerts();
        if (c.told.empty()) {
            EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts.back()->title() + ": " + alerts.back()->message());
        } else {
            ASSERT_EQ(alerts.size(), 1u) << "nothing told";
            EXPECT_EQ(alerts.back()->title(), "Not opened");
            EXPECT_NE(alerts.back()->message().find(c.told), std::string::npos) << alerts.back()->message();
        }
        for (const auto& alert : alerts) alert->dismissWithClickedButtonIndex(0, false);
    }
}

}  // namespace zvtest
