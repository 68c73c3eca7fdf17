// The local event store: what events.ics holds after a save (escaping, folding, UTC times), what it
// reads back from files written elsewhere, the events of a span, access, and the saves that must
// leave the calendar as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/Dates.h"
#include "platform/DispatchQueue.h"
#include "platform/EventStore.h"
#include "platform/FileUtil.h"
#include "platform/Paths.h"

namespace {

using platform::CalendarEvent;
using platform::LocalEventStore;

// Reads the text in the machine's zone; it must fit the pattern, as the result is dereferenced at
// once.
double localTime(const char* text) {
    return *platform::parseDate(text, "yyyy-MM-dd HH:mm", platform::kTimeZoneLocal);
}

struct EventStoreTest : ::testing::Test {
    // Declared before the store, so the temporary home is in place when the store is made and
    // outlives it.
    platform::TemporaryHome home;
    LocalEventStore store;
    // The write-failure hook is global, so it is cleared here too: an ASSERT that ends a test
    // early would otherwise leave later tests unable to write.
    ~EventStoreTest() override { platform::setWriteFailureForTesting(nullptr); }

    // Saves an event of the given length and returns it as the store left it, with the identifier
    // that saveEvent fills in. start is local time, and minutes become seconds, so 90 gives an end
    // 5400 after the start.
    CalendarEvent saved(const std::string& title, const char* start, double minutes) {
        CalendarEvent event = store.newEvent();
        event.title = title;
        event.startDate = localTime(start);
        event.endDate = event.startDate + minutes * 60;
        std::optional<platform::Error> error;
        EXPECT_TRUE(store.saveEvent(event, error)) << (error ? error->localizedDescription() : "");
        return event;
    }
    static std::string fileText() { return platform::readFile(LocalEventStore::calendarFilePath()).value_or(""); }
    std::vector<CalendarEvent> between(const char* start, const char* end) {
        std::optional<platform::Error> error;
        auto events = store.eventsBetween(localTime(start), localTime(end), error);
        // The message is only evaluated when the check fails, so error is never dereferenced while
        // empty.
        EXPECT_FALSE(error) << error->localizedDescription();
        return events;
    }
    // Keeps the order of the store's answer, so comparing titles also checks the sorting.
    static std::vector<std::string> titles(const std::vector<CalendarEvent>& events) {
        std::vector<std::string> out;
        for (const auto& event : events) out.push_back(event.title);
        return out;
    }
};

TEST_F(EventStoreTest, ASavedEventIsWrittenAsICalendarAndReadsBackTheSame) {
    // Holds the comma, semicolon and line break that iCalendar escapes, and is long enough to be
    // folded, with letters of two bytes in UTF-8 near the end.
    const std::string title =
        "Harbour festival, boats; music\nand a long name that goes past the seventy-five octets of one line: "
        "Ærøskøbing–Świnoujście";
    const CalendarEvent first = saved(title, "2024-05-02 09:30", 90);
    ASSERT_EQ(first.eventIdentifier.size(), 36u);
    EXPECT_EQ(first.calendarIdentifier, store.defaultCalendarForNewEvents().calendarIdentifier);

    const std::string text = fileText();
    EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("VERSION:2.0"), std::string::npos);
    EXPECT_NE(text.find("PRODID:"), std::string::npos);
    EXPECT_NE(text.find("DTSTAMP:"), std::string::npos);
    // The piece searched for is 45 octets long and starts its line, so no fold at 75 can split it.
    EXPECT_NE(text.find("SUMMARY:Harbour festival\\, boats\\; music\\nand"), std::string::npos) << text;
    // Times in UTC, lines folded at 75 octets.
    const std::string utcStart = platform::formatDate(first.startDate, "yyyyMMdd'T'HHmmss'Z'");
    EXPECT_NE(text.find("DTSTART:" + utcStart + "\r\n"), std::string::npos) << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 76u) << line;  // 75 and the CR

    // Read back: the same title, times and identifier, read after read.
    auto events = between("2024-05-01 00:00", "2024-06-01 00:00");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, title);
    EXPECT_EQ(events[0].startDate, first.startDate);
    EXPECT_EQ(events[0].endDate, first.startDate + 5400);
    EXPECT_EQ(events[0].eventIdentifier, first.eventIdentifier);
    EXPECT_EQ(between("2024-05-01 00:00", "2024-06-01 00:00")[0].eventIdentifier, first.eventIdentifier);

    // A second event joins the first; saving the first again replaces it.
    const CalendarEvent second = saved("Regatta", "2024-05-01 08:00", 60);
    // The copy carries the identifier along, and that is what makes the save a replacement and not
    // a third event.
    CalendarEvent moved = first;
    moved.title = "Harbour festival";
    std::optional<platform::Error> error;
    ASSERT_TRUE(store.saveEvent(moved, error));
    EXPECT_EQ(moved.eventIdentifier, first.eventIdentifier);
    EXPECT_EQ(titles(between("2024-05-01 00:00", "2024-06-01 00:00")),
              (std::vector<std::string>{"Regatta", "Harbour festival"}));
    EXPECT_NE(second.eventIdentifier, first.eventIdentifier);
}

TEST_F(EventStoreTest, TheEventsOfASpanAreThoseThatOverlapIt) {
    // 23:00 plus 60 minutes ends exactly at the span's first moment, which doesn't count as
    // overlap; neither does an event that starts where the span ends. The one from 23:30 reaches
    // 00:30 and counts, as does one of no length at the start.
    saved("ends as the span starts", "2024-05-09 23:00", 60);
    saved("runs into the span", "2024-05-09 23:30", 60);
    saved("inside", "2024-05-10 12:00", 30);
    saved("a moment at the start", "2024-05-10 00:00", 0);
    saved("starts as the span ends", "2024-05-11 00:00", 60);
    EXPECT_EQ(titles(between("2024-05-10 00:00", "2024-05-11 00:00")),
              (std::vector<std::string>{"runs into the span", "a moment at the start", "inside"}));
    EXPECT_TRUE(between("2024-06-01 00:00", "2024-06-02 00:00").empty());
}

TEST_F(EventStoreTest, FilesWrittenElsewhereAreReadWithTheirZonesDatesAndDurations) {
    ASSERT_TRUE(platform::createDirectories(LocalEventStore::calendarDirectory()));
    // Four ways to give a time: with a zone defined in the file, in UTC with a duration for the
    // end, with no zone, and as a whole day. In the folded title the first blank after the break
    // belongs to the fold and the second to the text, which gives "Folded title".
    const std::string file =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Fixed+2\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:zoned@elsewhere\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Zoned\r\n"
        "DTSTART;TZID=Fixed+2:20240502T120000\r\nDTEND;TZID=Fixed+2:20240502T130000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:utc@elsewhere\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Folded\r\n  title\\, read whole\r\n"
        "DTSTART:20240502T100000Z\r\nDURATION:PT45M\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:floating@elsewhere\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Floating\r\n"
        "DTSTART:20240502T150000\r\nDTEND:20240502T160000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:day@elsewhere\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:All day\r\n"
        "DTSTART;VALUE=DATE:20240503\r\nDTEND;VALUE=DATE:20240504\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    ASSERT_TRUE(platform::writeFileAtomically(LocalEventStore::calendarFilePath(), file));
    // Without a zone argument parseDate reads GMT. 12:00 at +02:00 is the same moment, so two of
    // the events share this start.
    const double utc = *platform::parseDate("2024-05-02 10:00", "yyyy-MM-dd HH:mm");
    struct Case {
        const char* uid;
        const char* title;
        double start;
        double end;
    };
    // 45 minutes are 2700 seconds. A time with no zone, and a date on its own, are taken in the
    // machine's zone.
    const Case cases[] = {
        {"zoned@elsewhere", "Zoned", utc, utc + 3600},
        {"utc@elsewhere", "Folded title, read whole", utc, utc + 2700},
        {"floating@elsewhere", "Floating", localTime("2024-05-02 15:00"), localTime("2024-05-02 16:00")},
        {"day@elsewhere", "All day", localTime("2024-05-03 00:00"), localTime("2024-05-04 00:00")},
    };
    std::optional<platform::Error> error;
    const auto events = store.eventsBetween(localTime("2024-05-01 00:00"), localTime("2024-05-05 00:00"), error);
    ASSERT_FALSE(error);
    ASSERT_EQ(events.size(), std::size(cases));
    for (const Case& c : cases) {
        auto found = std::find_if(events.begin(), events.end(), [&](const CalendarEvent& e) { return e.eventIdentifier == c.uid; });
        ASSERT_NE(found, events.end()) << c.uid;
        EXPECT_EQ(found->title, c.title) << c.uid;
        EXPECT_EQ(found->startDate, c.start) << c.uid;
        EXPECT_EQ(found->endDate, c.end) << c.uid;
    }

    // A save keeps what the store does not know of (the time zone, the other events).
    saved("Ours", "2024-05-04 09:00", 30);
    // Saving adds to what the file already held, so the zone's definition is still there and the
    // count goes from four to five.
    EXPECT_NE(fileText().find("TZID:Fixed+2"), std::string::npos);
    EXPECT_EQ(between("2024-05-01 00:00", "2024-05-05 00:00").size(), std::size(cases) + 1);
}

TEST_F(EventStoreTest, AFailedSaveLeavesTheCalendarAsItWas) {
    const CalendarEvent kept = saved("Kept", "2024-05-02 09:00", 60);
    const std::string before = fileText();

    // The disk refuses the write: nothing changes, the event gets no identifier.
    platform::setWriteFailureForTesting([](const std::string&) { return true; });
    CalendarEvent lost = store.newEvent();
    lost.title = "Lost";
    lost.startDate = localTime("2024-05-03 09:00");
    lost.endDate = lost.startDate + 60;
    std::optional<platform::Error> error;
    EXPECT_FALSE(store.saveEvent(lost, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, platform::kEventStoreErrorDomain);
    // The identifier is only handed out with a save that worked, so an empty one still marks an
    // event that isn't in the calendar.
    EXPECT_TRUE(lost.eventIdentifier.empty());
    // Cleared before the next case, so that its refusal comes from the dates and not from the
    // disk.
    platform::setWriteFailureForTesting(nullptr);
    EXPECT_EQ(fileText(), before);

    // An event that ends before it starts is refused.
    lost.endDate = lost.startDate - 1;
    // An error left from the first failure would make the check below pass by itself.
    error.reset();
    EXPECT_FALSE(store.saveEvent(lost, error));
    EXPECT_TRUE(error);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(titles(between("2024-05-01 00:00", "2024-06-01 00:00")), std::vector<std::string>{kept.title});
}

TEST_F(EventStoreTest, ACalendarFileThatIsNoCalendarIsKeptAsideNotOverwritten) {
    ASSERT_TRUE(platform::createDirectories(LocalEventStore::calendarDirectory()));
    const std::string path = LocalEventStore::calendarFilePath();
    ASSERT_TRUE(platform::writeFileAtomically(path, "<html>not a calendar</html>"));
    std::optional<platform::Error> error;
    // The span from 0 to 4e9 runs from 1970 into 2096, so the empty answer is due to the file, and
    // the error sets it apart from an empty calendar.
    EXPECT_TRUE(store.eventsBetween(0, 4e9, error).empty());
    EXPECT_TRUE(error);

    saved("After the damage", "2024-05-02 09:00", 60);
    // The save puts the unreadable content in a .corrupt file beside the calendar and starts a new
    // one, which holds the new event alone.
    EXPECT_EQ(platform::readFile(path + ".corrupt").value_or(""), "<html>not a calendar</html>");
    EXPECT_EQ(titles(between("2024-05-01 00:00", "2024-06-01 00:00")), std::vector<std::string>{"After the damage"});
}

TEST_F(EventStoreTest, AccessIsAnsweredOffTheCallingThreadAndNeedsAWritableFolder) {
    struct Answer {
        // Set last by the callback: the store to this atomic makes the plain fields below readable
        // by the thread that sees it true.
        std::atomic<bool> done{false};
        bool granted = false;
        std::optional<platform::Error> error;
        std::thread::id thread;
    };
    const auto ask = [](platform::EventStore& s) {
        // Shared with the callback, so it stays alive even if the answer comes after the wait has
        // run out.
        auto answer = std::make_shared<Answer>();
        s.requestAccessToEntityType(platform::EntityType::Event, [answer](bool granted, const std::optional<platform::Error>& e) {
            answer->granted = granted;
            answer->error = e;
            answer->thread = std::this_thread::get_id();
            answer->done = true;
        });
        EXPECT_TRUE(platform::DispatchQueue::awaitGlobalWork(10));
        EXPECT_TRUE(answer->done);
        return answer;
    };
    auto granted = ask(store);
    EXPECT_TRUE(granted->granted);
    EXPECT_NE(granted->thread, std::this_thread::get_id());
    EXPECT_TRUE(platform::isDirectory(LocalEventStore::calendarDirectory()));

    // A calendar "folder" that is a file cannot be written: refused with the reason, nothing saved.
    ASSERT_TRUE(platform::removePath(LocalEventStore::calendarDirectory()));
    // A plain file now takes the folder's place, so the next request can't create or write the
    // folder.
    ASSERT_TRUE(platform::writeFileAtomically(LocalEventStore::calendarDirectory(), "in the way"));
    auto refused = ask(store);
    EXPECT_FALSE(refused->granted);
    ASSERT_TRUE(refused->error);
    EXPECT_NE(refused->error->localizedDescription().find("calendar"), std::string::npos);
    CalendarEvent event = store.newEvent();
    std::optional<platform::Error> error;
    EXPECT_FALSE(store.saveEvent(event, error));
}

TEST_F(EventStoreTest, AnEventsOwnFileIsNamedByTheStoreOnly) {
    const CalendarEvent event = saved("Regatta", "2024-05-20 14:00", 60);
    std::optional<platform::Error> error;
    const auto path = store.exportEvent(event, error);
    ASSERT_TRUE(path) << error->localizedDescription();
    // The identifier becomes part of the file name, which is why the cases below have to be
    // refused.
    EXPECT_EQ(*path, LocalEventStore::calendarDirectory() + "/event-" + event.eventIdentifier + ".ics");
    const auto alone = LocalEventStore::eventsInText(platform::readFile(*path).value_or(""));
    ASSERT_TRUE(alone);
    ASSERT_EQ(alone->size(), 1u);
    EXPECT_EQ((*alone)[0].eventIdentifier, event.eventIdentifier);

    // An identifier from elsewhere (a file's UID) never names a file.
    for (const std::string uid : {"../../outside", "zoned@elsewhere", ""}) {
        // The rest of the event stays as it was exported, so the identifier alone causes the
        // refusal.
        CalendarEvent other = event;
        other.eventIdentifier = uid;
        error.reset();
        EXPECT_FALSE(store.exportEvent(other, error)) << uid;
        EXPECT_TRUE(error) << uid;
    }
}

}  // namespace
