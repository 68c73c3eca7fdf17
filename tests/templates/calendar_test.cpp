// A page's "addToCal": the dates it sends, the editor shown once the calendar grants access, what
// the page, the alerts and "calendarEntries" get when the editor closes, and the requests that
// never reach an editor.

#include "templates/commands/commands_fixture.h"

#include "core/ZVLocalizedString.h"
#include "platform/Bundle.h"
#include "platform/Dates.h"
#include "platform/EventStore.h"
#include "platform/FileUtil.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/EventEditViewController.h"
#include "platform/ui/OutsideOpener.h"
#include "templates/ZVEventEditViewController.h"

#include <set>

namespace {

using platform::AlertView;
using platform::EventEditViewController;
using platform::Json;

// Date and time are parted by two blanks (%20%20), the only spacing the command reads; one or
// three are refused further down. The event runs from 09:30 to 11:00, which is 5400 seconds. Tests
// append their own parameters to this string, each beginning with "&".
const std::string kAdd = "http://appsurl/addToCal?title=Harbour%20festival&startDate=2024-05-02%20%2009%3A30"
                         "&endDate=2024-05-02%20%2011%3A00";

class CalendarTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        platform::Application::shared().setOutsideOpener(
            std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"file"}));
    }
    void TearDown() override {
        // The top editor is static state, and add() stops waiting as soon as one exists. An editor
        // left over from one test would therefore end the next test's wait before its own answer
        // came.
        EventEditViewController::resetForTesting();
        CommandsTest::TearDown();
    }
    // Sends the command and waits for the calendar's answer: the editor, or an alert.
    std::shared_ptr<ZVEventEditViewController> add(const std::string& url) {
        // Script calls and alerts of an earlier command are dropped first, so exact comparisons
        // see this command alone and an old alert cannot end the wait below. An open editor is not
        // dropped: a test that calls add() again must have saved or cancelled the last one.
        screen->listPage->clearHistory();
        AlertView::resetForTesting();
        EXPECT_FALSE(send(url));
        // The answer comes through the main loop, not from send() itself. The wait ends at
        // whichever appears first, or at its limit of 10, so a refused command returns null and
        // the caller then looks at the alert.
        loop->runUntil([] { return EventEditViewController::topEditor() || AlertView::topAlert(); }, 10);
        return std::dynamic_pointer_cast<ZVEventEditViewController>(EventEditViewController::topEditor());
    }
    static Json entries() {
        // Before the first save the key may be missing; an empty array then lets callers ask for
        // size() and empty() without a check.
        return platform::UserDefaults::standardUserDefaults().arrayForKey("calendarEntries").value_or(Json::array());
    }
    static std::pair<std::string, std::string> alertShown() {
        // With no alert up, the marker pair makes a comparison fail with readable text instead of
        // reading through a null pointer.
        auto alert = AlertView::topAlert();
        if (!alert) return {"(no alert)", ""};
        return {alert->title(), alert->message()};
    }
};

TEST_F(CalendarTest, TheEditorShowsThePagesEventAndSavingAnswersTrue) {
    auto editor = add(kAdd + "&callback=added&msg=See%20you%20there");
    ASSERT_TRUE(editor);
    EXPECT_EQ(screen->eventEditor, editor);
    EXPECT_EQ(editor->event().title, "Harbour festival");
    // The expected start is read as local time, with the single blank of its own format. The end
    // is 90 minutes later, 90 * 60 = 5400.
    const double start = *platform::parseDate("2024-05-02 09:30", "yyyy-MM-dd HH:mm", platform::kTimeZoneLocal);
    EXPECT_EQ(editor->event().startDate, start);
    EXPECT_EQ(editor->event().endDate, start + 5400);
    EXPECT_EQ(editor->event().calendarIdentifier, platform::EventStore::shared().defaultCalendarForNewEvents().calendarIdentifier);
    EXPECT_EQ(editor->callBackOnEventSuccess, "added");
    EXPECT_EQ(editor->msgOnEventSuccess, "See you there");
    // Until the editor closes the page has heard nothing; showing the editor is not yet an answer.
    EXPECT_TRUE(screen->listPage->scriptHistory().empty());

    // No turn of the loop follows: the alert, the page's script, the stored identifier and the
    // closing are all expected by the time save() returns.
    ASSERT_TRUE(editor->save());
    EXPECT_EQ(alertShown(), (std::pair<std::string, std::string>{"Success", "See you there"}));
    EXPECT_EQ(AlertView::topAlert()->buttonTitleAtIndex(0), ZVLocalizedString("Ok"));
    EXPECT_EQ(screen->listPage->scriptHistory(), std::vector<std::string>{"oTmpl.added(true)"});
    EXPECT_EQ(entries(), Json::array({editor->event().eventIdentifier}));
    EXPECT_FALSE(editor->isVisible());
    // The screen gives up its reference on closing. The local pointer keeps the editor alive for
    // the identifier checks below.
    EXPECT_EQ(screen->eventEditor, nullptr);
    std::optional<platform::Error> error;
    // The one-second window from the start is enough to find the event, and finding exactly one
    // shows that it was stored once.
    const auto stored = platform::EventStore::shared().eventsBetween(start, start + 1, error);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].eventIdentifier, editor->event().eventIdentifier);
}

TEST_F(CalendarTest, TheConfirmationTheAnswerAndTheEntriesFollowWhatThePageGave) {
    struct Case {
        const char* query;
        bool save;
        const char* message;  // nullptr: no alert
        std::vector<std::string> answers;
    };
    const Case cases[] = {
        // Only a missing text gives the default confirmation; an empty one is shown empty.
        {"&callback=cb", true, "Entry added successfully to the calendar", {"oTmpl.cb(true)"}},
        {"&callback=cb&msg=", true, "", {"oTmpl.cb(true)"}},
        // Without a callback the page is told nothing.
        {"&msg=Saved", true, "Saved", {}},
        {"&callback=cb&msg=Saved", false, nullptr, {"oTmpl.cb(false)"}},
        {"&msg=Saved", false, nullptr, {}},
        // A callback that is no plain name never reaches the page.
        {"&callback=alert(1)", true, "Entry added successfully to the calendar", {}},
    };
    // Entries pile up over the cases, since add() does not clear them. Three saves, two cancels
    // and one more save give the counts 1, 2, 3, 3, 3, 4.
    size_t saves = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto editor = add(kAdd + c.query);
        ASSERT_TRUE(editor);
        ASSERT_TRUE(c.save ? editor->save() : editor->cancel());
        if (c.save) ++saves;
        if (c.message) {
            EXPECT_EQ(alertShown(), (std::pair<std::string, std::string>{"Success", c.message}));
        } else {
            // add() has cleared older alerts, so none here means that cancelling shows no alert,
            // even when the page sent a text.
            EXPECT_EQ(AlertView::topAlert(), nullptr);
        }
        EXPECT_EQ(screen->listPage->scriptHistory(), c.answers);
        EXPECT_EQ(entries().size(), saves);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(screen->eventEditor, nullptr);
    }
    // One identifier per saved event, in the order saved.
    std::optional<platform::Error> error;
    // The window is wide enough to take in the events of all saved cases. They share one start
    // date, so the comparison below rests on the store returning them in the order saved.
    const auto stored = platform::EventStore::shared().eventsBetween(0, 4e9, error);
    ASSERT_EQ(stored.size(), saves);
    for (size_t i = 0; i < saves; ++i) EXPECT_EQ(entries()[i], stored[i].eventIdentifier);
}

TEST_F(CalendarTest, DatesThatDoNotReadGiveTheWarningAndAFalseAnswer) {
    const std::string one = "http://appsurl/addToCal?title=t&callback=cb";
    const char* dates[] = {
        "&startDate=2024-05-02%2009%3A30&endDate=2024-05-02%20%2011%3A00",  // one blank
        "&startDate=2024-05-02%20%20%2009%3A30&endDate=2024-05-02%20%2011%3A00",  // three blanks
        "&startDate=2024-05-02%20%2009%3A30",                                // no end
        "&endDate=2024-05-02%20%2011%3A00",                                  // no start
        "&startDate=tomorrow&endDate=2024-05-02%20%2011%3A00",
    };
    for (const char* query : dates) {
        SCOPED_TRACE(query);
        // Null means that no editor came up; the wait in add() was ended by the warning.
        EXPECT_EQ(add(one + query), nullptr);
        EXPECT_EQ(alertShown(), (std::pair<std::string, std::string>{ZVLocalizedString("Warning"),
                                                                      ZVLocalizedString("Incorrect_start_or_end_dates_are_sent")}));
        EXPECT_EQ(screen->listPage->scriptHistory(), std::vector<std::string>{"oTmpl.cb(false)"});
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(CalendarTest, ACalendarThatCannotBeWrittenRefusesAccessWithTheAppsNameAndAFalseAnswer) {
    // The calendar's folder is a file: it can neither be made nor written.
    ASSERT_TRUE(platform::writeFileAtomically(platform::LocalEventStore::calendarDirectory(), "in the way"));
    // The dates in kAdd are readable, so this refusal comes from the calendar and carries another
    // title than the date warning.
    EXPECT_EQ(add(kAdd + "&callback=cb"), nullptr);
    const auto [title, message] = alertShown();
    EXPECT_EQ(title, "Calendar Event");
    // rfind with position 0 can match only at the very start, so this checks the beginning of the
    // message and leaves its ending free. The next check wants the folder's path somewhere in it.
    EXPECT_EQ(message.rfind("Please make sure your \"" + platform::Bundle::main().displayName() +
                                "\" app has permission to access your Calendar.",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(platform::LocalEventStore::calendarDirectory()), std::string::npos) << message;
    EXPECT_EQ(screen->listPage->scriptHistory(), std::vector<std::string>{"oTmpl.cb(false)"});
    EXPECT_TRUE(entries().empty());
}

}  // namespace
