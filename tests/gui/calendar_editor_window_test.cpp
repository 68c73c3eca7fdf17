// The event editor in a window: a dialog with the event's fields over it; Save takes what the
// person typed into events.ics, a field that does not read is named and saves nothing, and closing
// the dialog cancels.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <set>

#include "GtkWindowHost.h"
#include "view_support.h"
#include "support/EventEditorSupport.h"
#include "platform/Dates.h"
#include "platform/EventStore.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventEditViewController.h"
#include "platform/ui/OutsideOpener.h"
#include "platform/ui/Window.h"

namespace {

using platform::EventEditViewAction;
using platform::EventEditViewController;

using Heard = zvtest::HeardEditor;

// Drives the event editor's dialog with GTK signals over a real window, in a temporary home. A
// test shows a window host, presents an editor, and reaches its dialog and fields through the
// host's presenter. It then reads the outcome from the listener's recorded actions, the calendar
// file and the shared event store. Editor and store state is shared, so it is cleared both before
// and after a test.
struct CalendarEditorWindowTest : viewtest::WindowTest {
    platform::TemporaryHome home;
    std::shared_ptr<platform::RecordingOutsideOpener> opener =
        std::make_shared<platform::RecordingOutsideOpener>(std::set<std::string>{"file"});
    void SetUp() override {
        // FAIL returns from SetUp at once; googletest then skips the test body but still runs
        // TearDown.
        if (!viewtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
        EventEditViewController::resetForTesting();
        platform::EventStore::setShared(nullptr);
        platform::Application::shared().setOutsideOpener(opener);
    }
    void TearDown() override {
        EventEditViewController::resetForTesting();
        platform::EventStore::setShared(nullptr);
    }
    // The event starts at 09:30 and lasts 90 minutes, which is where the 11:00 in the end field
    // comes from. The listener is called on later clicks, so it has to outlive the editor.
    static std::shared_ptr<EventEditViewController> editor(Heard& heard) {
        return zvtest::sampleEditor(&heard, "Harbour festival", "2024-05-02 09:30", 90);
    }
    static void type(GtkWidget* entry, const char* text) { gtk_editable_set_text(GTK_EDITABLE(entry), text); }
    static std::string textOf(GtkWidget* entry) { return gtk_editable_get_text(GTK_EDITABLE(entry)); }
    static std::string calendarFile() {
        // A missing file reads as empty text, so a search in it fails with a plain message.
        return platform::readFile(platform::LocalEventStore::calendarFilePath()).value_or("");
    }
};

TEST_F(CalendarEditorWindowTest, SaveWritesWhatWasTypedIntoTheCalendar) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 240));
    gui::GtkWindowHost host(window, "calendar");
    host.show();

    Heard heard;
    auto shown = editor(heard);
    shown->present();
    GtkWindow* dialog = host.eventEditorPresenter().dialogFor(*shown);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    EXPECT_EQ(gtk_window_get_transient_for(dialog), host.gtkWindow());
    const auto* fields = host.eventEditorPresenter().fieldsOf(*shown);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(textOf(fields->title), "Harbour festival");
    EXPECT_EQ(textOf(fields->startDay), "2024-05-02");
    EXPECT_EQ(textOf(fields->startTime), "09:30");
    EXPECT_EQ(textOf(fields->endTime), "11:00");

    // A time that does not read: named under the fields, nothing saved, the dialog stays.
    type(fields->endTime, "eleven");
    // The signal's handlers run before this call returns, so the checks below need no main loop.
    g_signal_emit_by_name(fields->save, "clicked");
    EXPECT_TRUE(gtk_widget_get_visible(fields->problem));
    EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(fields->problem))).find("end"), std::string::npos);
    EXPECT_TRUE(heard.actions.empty());
    EXPECT_FALSE(platform::fileExists(platform::LocalEventStore::calendarFilePath()));

    type(fields->title, "Harbour festival, night boats");
    type(fields->endTime, "23:15");
    g_signal_emit_by_name(fields->save, "clicked");
    // Comparing the whole list also shows that the refused attempt was not reported later.
    EXPECT_EQ(heard.actions, std::vector<EventEditViewAction>{EventEditViewAction::Saved});
    EXPECT_EQ(host.eventEditorPresenter().dialogFor(*shown), nullptr);

    const std::string text = calendarFile();
    // iCalendar text escapes a comma with a backslash, so the typed comma comes back as "\,".
    EXPECT_NE(text.find("SUMMARY:Harbour festival\\, night boats"), std::string::npos) << text;
    EXPECT_NE(text.find("UID:" + shown->event().eventIdentifier), std::string::npos) << text;
    std::optional<platform::Error> error;
    // The range only has to be wide enough to take in the 2024 event.
    const auto events = platform::EventStore::shared().eventsBetween(0, 4e9, error);
    ASSERT_EQ(events.size(), 1u);
    // 23:15 can only come from the typed text, as the sample ends at 11:00.
    EXPECT_EQ(EventEditViewController::timeText(events[0].endDate), "23:15");
    EXPECT_EQ(opener->opened().size(), 1u);

    // Closing the dialog is Cancel.
    auto dropped = editor(heard);
    dropped->present();
    ASSERT_NE(host.eventEditorPresenter().dialogFor(*dropped), nullptr);
    gtk_window_close(host.eventEditorPresenter().dialogFor(*dropped));
    // Both editors report to the same listener, so the list already holds Saved and the newest
    // action is at the back.
    EXPECT_EQ(heard.actions.back(), EventEditViewAction::Canceled);
    EXPECT_EQ(host.eventEditorPresenter().dialogFor(*dropped), nullptr);
    EXPECT_EQ(platform::EventStore::shared().eventsBetween(0, 4e9, error).size(), 1u);
}

}  // namespace
