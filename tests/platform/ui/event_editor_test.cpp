// The event editor: the fields a person fills, Save into the store and on to the desktop's
// calendar, a save the calendar refuses, Cancel, and editors without a delegate.

#include "UiTest.h"

#include "support/EventEditorSupport.h"

#include "platform/Dates.h"
#include "platform/EventStore.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/EventEditViewController.h"
#include "platform/ui/OutsideOpener.h"

#include <set>

namespace {

using platform::EventEditViewAction;
using platform::EventEditViewController;

using Heard = zvtest::HeardEditor;

// Takes event editors from filled fields to Save or Cancel and checks three receivers: the
// delegate, the shared event store and a recording opener in place of the desktop. shown presents
// a sample editor, and stored reads the store back. Editors, store, opener and write-failure hook
// are shared by the whole process, so the constructor sets a known start and the destructor clears
// editors, store and hook again. A save goes to the store first and on to the opener only if the
// store could keep the event.
struct EventEditorTest : uitest::UiTest {
    platform::TemporaryHome home;
    // A saved event is handed over as a file URL, so the recording opener is set up with the
    // "file" scheme.
    std::shared_ptr<platform::RecordingOutsideOpener> opener =
        std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"file"});
    EventEditorTest() {
        EventEditViewController::resetForTesting();
        platform::EventStore::setShared(nullptr);
        platform::Application::shared().setOutsideOpener(opener);
    }
    ~EventEditorTest() override {
        EventEditViewController::resetForTesting();
        platform::EventStore::setShared(nullptr);
        platform::setWriteFailureForTesting(nullptr);
    }
    // The editor does not own heard. A null pointer gives an editor without a delegate.
    static std::shared_ptr<EventEditViewController> shown(Heard* heard) {
        auto editor = zvtest::sampleEditor(heard, "Regatta", "2024-05-20 14:00", 60);
        editor->present();
        return editor;
    }
    static std::vector<platform::CalendarEvent> stored() {
        std::optional<platform::Error> error;
        // The range only has to be wide enough to take in the sample event of 2024, so that every
        // event a test saves is counted.
        return platform::EventStore::shared().eventsBetween(0, 4e9, error);
    }
};

TEST_F(EventEditorTest, TheFieldsTakeDaysAndTimesOrSayWhatIsWrong) {
    Heard heard;
    auto editor = shown(&heard);
    EXPECT_EQ(EventEditViewController::dayText(editor->event().startDate), "2024-05-20");
    EXPECT_EQ(EventEditViewController::timeText(editor->event().startDate), "14:00");
    struct Case {
        const char* startDay;
        const char* startTime;
        const char* endDay;
        const char* endTime;
        bool taken;
    };
    // An end equal to the start is taken, an end before it is not. The other refused rows have a
    // day in another form, a time that is not HH:MM, and an empty day.
    const Case cases[] = {
        {"2024-05-21", "09:00", "2024-05-21", "10:30", true},
        {"2024-05-21", "09:00", "2024-05-21", "09:00", true},
        {"21.05.2024", "09:00", "2024-05-21", "10:30", false},
        {"2024-05-21", "9 am", "2024-05-21", "10:30", false},
        {"2024-05-21", "09:00", "", "10:30", false},
        {"2024-05-21", "09:00", "2024-05-20", "10:30", false},
    };
    for (const Case& c : cases) {
        // The same editor goes through all the rows, so the event is copied afresh each time: a
        // refused row must leave what the rows before it set.
        const platform::CalendarEvent before = editor->event();
        const auto problem = editor->updateEvent("Changed", c.startDay, c.startTime, c.endDay, c.endTime);
        // updateEvent returns what is wrong, or nothing when the fields were taken, hence the
        // negation.
        EXPECT_EQ(!problem, c.taken) << c.startDay << " " << c.startTime << " – " << c.endDay << " " << c.endTime;
        if (problem) {
            EXPECT_EQ(editor->event().startDate, before.startDate);
            EXPECT_EQ(editor->event().title, before.title);
        } else {
            EXPECT_EQ(EventEditViewController::dayText(editor->event().endDate), c.endDay);
            EXPECT_EQ(EventEditViewController::timeText(editor->event().endDate), c.endTime);
            EXPECT_EQ(editor->event().title, "Changed");
        }
    }
}

TEST_F(EventEditorTest, SaveKeepsTheEventAndHandsItsFileToTheDesktopsCalendar) {
    Heard heard;
    auto editor = shown(&heard);
    ASSERT_EQ(EventEditViewController::topEditor(), editor);
    ASSERT_TRUE(editor->save());
    EXPECT_EQ(heard.actions, std::vector<EventEditViewAction>{EventEditViewAction::Saved});
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(EventEditViewController::visibleEditors().empty());
    EXPECT_FALSE(editor->save());  // completed: no second save

    const auto events = stored();
    ASSERT_EQ(events.size(), 1u);
    // The editor's own event carries the identifier under which the store keeps it, so the two can
    // be matched after a save.
    EXPECT_EQ(events[0].eventIdentifier, editor->event().eventIdentifier);
    ASSERT_FALSE(editor->eventFilePath().empty());
    EXPECT_TRUE(editor->handedToCalendarProgram());
    // Comparing the whole list also shows that the file was handed over just once.
    EXPECT_EQ(opener->opened(), std::vector<std::string>{platform::Url::fileUrlWithPath(editor->eventFilePath()).absoluteString()});
}

TEST_F(EventEditorTest, AnEventTheCalendarRefusesKeepsTheEditorOpenUntilCancelled) {
    Heard heard;
    auto editor = shown(&heard);
    // From here on every write fails, whatever its path. It is set after the editor is shown, so
    // only the save meets it.
    platform::setWriteFailureForTesting([](const std::string&) { return true; });
    // save returns true although nothing was kept: the attempt was made, and its failure shows in
    // the alert, the silent delegate and the editor that stays open.
    ASSERT_TRUE(editor->save());
    EXPECT_TRUE(heard.actions.empty());
    EXPECT_TRUE(editor->isVisible());
    auto alert = platform::AlertView::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Event not saved");
    EXPECT_NE(alert->message().find("cannot be written"), std::string::npos) << alert->message();
    EXPECT_TRUE(opener->opened().empty());

    // A refused save does not complete the editor, so Cancel is still accepted, and it is the only
    // action the delegate hears.
    ASSERT_TRUE(editor->cancel());
    EXPECT_EQ(heard.actions, std::vector<EventEditViewAction>{EventEditViewAction::Canceled});
    platform::setWriteFailureForTesting(nullptr);
    // The event must not linger in the store after the refused save, even once writes work again.
    EXPECT_TRUE(stored().empty());
}

TEST_F(EventEditorTest, AnEditorWithoutADelegateGoesByItselfAndOneWhoseDelegateWentToo) {
    auto alone = shown(nullptr);
    ASSERT_TRUE(alone->cancel());
    EXPECT_FALSE(alone->isVisible());
    EXPECT_EQ(alone->action(), EventEditViewAction::Canceled);

    // Held by a unique pointer so that the delegate can be destroyed while its editor is still
    // shown.
    auto heard = std::make_unique<Heard>();
    auto orphan = shown(heard.get());
    heard.reset();
    // The editor notices that its delegate is gone and returns null rather than a dangling
    // pointer, which lets the save below run as if there had been none.
    EXPECT_EQ(orphan->editViewDelegate(), nullptr);
    ASSERT_TRUE(orphan->save());
    EXPECT_FALSE(orphan->isVisible());
    // The one event comes from orphan; the cancelled editor before it added none.
    EXPECT_EQ(stored().size(), 1u);
}

}  // namespace
