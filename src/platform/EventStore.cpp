/*
 * Keeps events in one iCalendar file, events.ics, and holds the process-wide store through which
 * they are reached. A save parses the whole file, swaps in one entry and writes the whole text
 * back; a query parses it afresh, so no event is cached between calls. Saves, queries and exports
 * hold the store's mutex for their whole length. libical is reached through a lazily opened table,
 * and prepareLibical() must have answered true before other code uses it. Failures come back as an
 * Error with a readable description.
 */
#include "platform/EventStore.h"

#include <libical/ical.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>

#include "platform/Crypto.h"
#include "platform/DispatchQueue.h"
#include "platform/FileUtil.h"
#include "platform/LazyLibrary.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"

namespace platform {

const std::string kEventStoreErrorDomain = "ZVEventStoreErrorDomain";
const std::string LocalEventStore::kCalendarIdentifier = "local";
const std::string LocalEventStore::kCalendarTitle = "Calendar";

namespace {

constexpr const char* kProductId = "-//Zelvo Reader//Calendar//EN";

// Numbered from 1, so that no code equals the 0 of a default Error.
enum ErrorCode { kNoAccess = 1, kNotWritten = 2, kBadTimes = 3, kNotRead = 4, kNotSaved = 5 };

Error storeError(ErrorCode code, const std::string& description) {
    return Error(kEventStoreErrorDomain, code, {{"NSLocalizedDescription", description}});
}

// The calendar library is opened at the first calendar read or written, so that runs which keep
// no event do not load it.
#define ZV_ICAL_CALLS(X) \
    X(icalcomponent_add_component) \
    X(icalcomponent_add_property) \
    X(icalcomponent_as_ical_string_r) \
    X(icalcomponent_free) \
    X(icalcomponent_get_dtend) \
    X(icalcomponent_get_dtstart) \
    X(icalcomponent_get_first_component) \
    X(icalcomponent_get_next_component) \
    X(icalcomponent_get_summary) \
    X(icalcomponent_get_uid) \
    X(icalcomponent_isa) \
    X(icalcomponent_new_vcalendar) \
    X(icalcomponent_new_vevent) \
    X(icalcomponent_remove_component) \
    X(icalcomponent_set_dtend) \
    X(icalcomponent_set_dtstamp) \
    X(icalcomponent_set_dtstart) \
    X(icalcomponent_set_summary) \
    X(icalcomponent_set_uid) \
    X(icalerror_set_errors_are_fatal) \
    X(icalmemory_free_buffer) \
    X(icalparser_parse_string) \
    X(icalproperty_new_prodid) \
    X(icalproperty_new_version) \
    X(icalproperty_new_x) \
    X(icalproperty_set_x_name) \
    X(icaltime_as_timet_with_zone) \
    X(icaltime_from_timet_with_zone) \
    X(icaltime_is_date) \
    X(icaltime_is_null_time) \
    X(icaltimezone_get_utc_timezone)
// A libical function used below has to be listed above, as it is called through a member of this
// table.
ZV_LAZY_TABLE(IcalCalls, ZV_ICAL_CALLS)

const IcalCalls* icalCalls() { return lazyTable<IcalCalls>(ZV_ICAL_SONAME, "calendar files"); }
// The calls, once prepareLibical() answered true.
const IcalCalls& ical() { return *icalCalls(); }

// libical ends the process on a malformed input unless told otherwise. False when the library
// is missing.
bool prepareLibical() {
    // Tested first because ical() dereferences the table's pointer without a test of its own.
    if (!icalCalls()) return false;
    static std::once_flag once;
    // The setting belongs to the library, so once is enough; call_once also holds a second thread
    // back until it is in force.
    std::call_once(once, [] { ical().icalerror_set_errors_are_fatal(0); });
    return true;
}

// A component freed with its owner's end of scope.
struct ComponentPtr {
    // May be assigned later, as saveEvent does, but only while it is null: an assignment does not
    // free what was there.
    icalcomponent* component = nullptr;
    explicit ComponentPtr(icalcomponent* c = nullptr) : component(c) {}
    ~ComponentPtr() {
        // The test also keeps ical() from being reached when the library is missing, since
        // parseCalendar gives nullptr then.
        if (component) ical().icalcomponent_free(component);
    }
    // A copy would free the same component twice.
    ComponentPtr(const ComponentPtr&) = delete;
    ComponentPtr& operator=(const ComponentPtr&) = delete;
    icalcomponent* get() const { return component; }
};

std::string textOf(icalcomponent* component) {
    // The _r call gives a buffer the caller owns, so it is copied into the string before it is
    // freed.
    char* text = ical().icalcomponent_as_ical_string_r(component);
    std::string out = text ? text : "";
    ical().icalmemory_free_buffer(text);
    return out;
}

// UTC and zoned times are absolute; floating times and dates are the machine's local clock.
double secondsOf(icaltimetype time) {
    // The epoch itself is 0 too, so a caller that must tell a missing time from it tests the time
    // first, as eventOf does for the end.
    if (ical().icaltime_is_null_time(time)) return 0;
    if (!ical().icaltime_is_date(time) && time.zone) return static_cast<double>(ical().icaltime_as_timet_with_zone(time, time.zone));
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0: 5 March 2024 becomes 124, 2, 5.
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    // A date leaves the hour, minute and second at zero and so means local midnight.
    if (!ical().icaltime_is_date(time)) {
        parts.tm_hour = time.hour;
        parts.tm_min = time.minute;
        parts.tm_sec = time.second;
    }
    // Lets mktime find out whether summer time holds on that day; the 0 from the initialiser would
    // declare standard time for every date.
    parts.tm_isdst = -1;
    return static_cast<double>(std::mktime(&parts));
}

icaltimetype utcTime(double seconds) {
    // Whole seconds only, rounded down on both sides of the epoch: 10.7 gives 10 and -0.5 gives
    // -1, where a bare cast would give 0. The value must be finite, as the cast is undefined for
    // NaN and infinities.
    return ical().icaltime_from_timet_with_zone(static_cast<time_t>(std::floor(seconds)), 0, ical().icaltimezone_get_utc_timezone());
}

CalendarEvent eventOf(icalcomponent* vevent) {
    CalendarEvent event;
    const char* uid = ical().icalcomponent_get_uid(vevent);
    const char* summary = ical().icalcomponent_get_summary(vevent);
    event.eventIdentifier = uid ? uid : "";
    event.title = summary ? summary : "";
    const icaltimetype start = ical().icalcomponent_get_dtstart(vevent);
    event.startDate = secondsOf(start);
    const icaltimetype end = ical().icalcomponent_get_dtend(vevent);
    // An event without an end becomes an instant, which eventsBetween then matches by its start
    // alone.
    event.endDate = ical().icaltime_is_null_time(end) ? event.startDate : secondsOf(end);
    event.calendarIdentifier = LocalEventStore::kCalendarIdentifier;
    return event;
}

// The caller owns the result until it adds it to a calendar, which then frees it with itself. Only
// the properties set here are written, so anything else an older entry carried is not taken over
// by a save.
icalcomponent* newVevent(const CalendarEvent& event) {
    icalcomponent* vevent = ical().icalcomponent_new_vevent();
    ical().icalcomponent_set_uid(vevent, event.eventIdentifier.c_str());
    // The stamp is the moment of writing, so saving an event again renews it.
    ical().icalcomponent_set_dtstamp(vevent, utcTime(std::time(nullptr)));
    ical().icalcomponent_set_summary(vevent, event.title.c_str());
    ical().icalcomponent_set_dtstart(vevent, utcTime(event.startDate));
    ical().icalcomponent_set_dtend(vevent, utcTime(event.endDate));
    return vevent;
}

icalcomponent* newVcalendar() {
    icalcomponent* calendar = ical().icalcomponent_new_vcalendar();
    ical().icalcomponent_add_property(calendar, ical().icalproperty_new_prodid(kProductId));
    ical().icalcomponent_add_property(calendar, ical().icalproperty_new_version("2.0"));
    // An X property is made from its value alone and named afterwards; the line in the file reads
    // X-WR-CALNAME:Calendar.
    icalproperty* name = ical().icalproperty_new_x(LocalEventStore::kCalendarTitle.c_str());
    ical().icalproperty_set_x_name(name, "X-WR-CALNAME");
    ical().icalcomponent_add_property(calendar, name);
    return calendar;
}

// The calendar of a text; nullptr when the text is no calendar.
icalcomponent* parseCalendar(const std::string& text) {
    if (!prepareLibical()) return nullptr;
    icalcomponent* root = ical().icalparser_parse_string(text.c_str());
    if (!root) return nullptr;
    // A lone VEVENT parses without complaint as well, so the kind of the root decides. A refused
    // root is freed here, as no caller will see it.
    if (ical().icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
        ical().icalcomponent_free(root);
        return nullptr;
    }
    return root;
}

// Collected before use because libical keeps the position of such a walk inside the calendar, and
// saveEvent removes entries as it goes. The pointers are borrowed: they hold only while the
// calendar does.
std::vector<icalcomponent*> veventsOf(icalcomponent* calendar) {
    std::vector<icalcomponent*> events;
    for (icalcomponent* c = ical().icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
         c = ical().icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        events.push_back(c);
    return events;
}

// Identifiers we give are UUIDs; only those name files.
bool isOurIdentifier(const std::string& identifier) {
    // 32 hexadecimal digits and 4 dashes, grouped 8-4-4-4-12.
    if (identifier.size() != 36) return false;
    for (size_t i = 0; i < identifier.size(); ++i) {
        const char ch = identifier[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // With digits, letters a to f and dashes alone, no slash or dot can get into the path
        // exportEvent builds. The cast is needed because isxdigit is undefined for a negative
        // char.
        if (dash ? ch != '-' : !std::isxdigit(static_cast<unsigned char>(ch))) return false;
    }
    return true;
}

// The mutex guards the pointer, not the work of the store it points to.
struct StoreState {
    std::mutex mutex;
    std::shared_ptr<EventStore> store;
};

StoreState& storeState() {
    // Built at first use, so it is ready whichever static initialiser asks for it first.
    static StoreState state;
    return state;
}

}  // namespace

// ---- the store -----------------------------------------------------------------------------------

void EventStore::requestAccessToEntityType(EntityType type, AccessCompletion completion) {
    // The store stays alive until its answer is given.
    std::shared_ptr<EventStore> self = weak_from_this().lock();
    // The check may open a library and make a folder, so it runs on a worker, and the completion
    // is called on that thread, not the caller's. When no shared_ptr owns the store, `self` is
    // null and the caller must keep the store alive until the answer.
    DispatchQueue::global().async([this, self, type, completion = std::move(completion)] {
        std::optional<Error> error;
        const bool granted = hasAccess(type, error);
        if (completion) completion(granted, error);
    });
}

// The identifier is left unset; saveEvent gives one to an event whose identifier is empty.
CalendarEvent EventStore::newEvent() {
    CalendarEvent event;
    event.calendarIdentifier = defaultCalendarForNewEvents().calendarIdentifier;
    return event;
}

std::shared_ptr<EventStore> EventStore::sharedStore() {
    std::lock_guard<std::mutex> lock(storeState().mutex);
    if (!storeState().store) storeState().store = std::make_shared<LocalEventStore>();
    return storeState().store;
}

// The reference holds only while something owns the store: setShared can let it go. Code that
// keeps the store across such a change takes sharedStore() instead.
EventStore& EventStore::shared() { return *sharedStore(); }

void EventStore::setShared(std::shared_ptr<EventStore> store) {
    std::lock_guard<std::mutex> lock(storeState().mutex);
    // After a null store the next sharedStore() makes a new LocalEventStore. The old one may be
    // destroyed right here with the mutex held, so its destructor must not call sharedStore().
    storeState().store = std::move(store);
}

// ---- the local calendar file ---------------------------------------------------------------------

std::string LocalEventStore::calendarDirectory() {
    const std::string home = Paths::homeDirectory();
    // Without a home the path stays empty instead of turning into "/calendar" at the root; callers
    // take empty as no calendar.
    return home.empty() ? std::string() : home + "/calendar";
}

std::string LocalEventStore::calendarFilePath() {
    const std::string folder = calendarDirectory();
    return folder.empty() ? std::string() : folder + "/events.ics";
}

// More than a question: it opens the library and makes the folder, which saveEvent and exportEvent
// rely on. They call it with mutex_ held, so it must not lock that itself.
bool LocalEventStore::hasAccess(EntityType type, std::optional<Error>& error) {
    if (type != EntityType::Event) {
        error = storeError(kNoAccess, "this calendar keeps events only");
        return false;
    }
    if (!prepareLibical()) {
        error = storeError(kNoAccess, "calendar files cannot be read or written: the calendar library is missing");
        return false;
    }
    const std::string folder = calendarDirectory();
    std::string reason;
    if (folder.empty() || !createDirectories(folder, &reason)) {
        error = storeError(kNoAccess, "the calendar folder " + folder + " cannot be made: " + reason);
        return false;
    }
    // Creating a file in a folder takes both write and search permission, and a folder that was
    // already there may lack either.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = storeError(kNoAccess, "the calendar folder " + folder + " is not writable");
        return false;
    }
    return true;
}

Calendar LocalEventStore::defaultCalendarForNewEvents() { return {kCalendarIdentifier, kCalendarTitle}; }

std::optional<std::vector<CalendarEvent>> LocalEventStore::eventsInText(const std::string& text) {
    ComponentPtr calendar(parseCalendar(text));
    // No calendar gives nullopt, while a calendar without events gives an empty list. A missing
    // library gives nullopt too, so eventsBetween rules that out first to report it by its own
    // message.
    if (!calendar.get()) return std::nullopt;
    std::vector<CalendarEvent> events;
    for (icalcomponent* vevent : veventsOf(calendar.get())) events.push_back(eventOf(vevent));
    return events;
}

std::string LocalEventStore::calendarTextForEvent(const CalendarEvent& event) {
    if (!prepareLibical()) return "";
    ComponentPtr calendar(newVcalendar());
    // The calendar takes the new entry over, so freeing the calendar frees both.
    ical().icalcomponent_add_component(calendar.get(), newVevent(event));
    return textOf(calendar.get());
}

bool LocalEventStore::saveEvent(CalendarEvent& event, std::optional<Error>& error) {
    // Held from the read to the write: two saves on this store that overlapped would otherwise
    // start from the same text, and the later write would lose the other's event.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasAccess(EntityType::Event, error)) return false;
    // Finiteness is tested apart because each comparison with NaN is false and would let it
    // through. Equal times pass: 100 to 100 is an instant, 100 to 99 is refused.
    if (!std::isfinite(event.startDate) || !std::isfinite(event.endDate) || event.endDate < event.startDate) {
        error = storeError(kBadTimes, "the event ends before it starts");
        return false;
    }
    const std::string path = calendarFilePath();
    std::string reason;
    ComponentPtr calendar;
    if (fileExists(path)) {
        auto text = readFile(path, &reason);
        if (!text) {
            error = storeError(kNotRead, "the calendar cannot be read: " + reason);
            return false;
        }
        if (text->size() > kMaxCalendarFileSize) {
            error = storeError(kNotRead, "the calendar file is larger than the reader takes");
            return false;
        }
        calendar.component = parseCalendar(*text);
        // An empty file is not damage and is simply started anew. The library cannot be the cause
        // of a null here, since hasAccess has already prepared it.
        if (!calendar.get() && !text->empty()) {
            // Kept for the person to look at; the calendar starts again.
            auto aside = keepAside(path, &reason);
            // Stops here because the write below would replace the only copy of the person's file.
            if (!aside) {
                error = storeError(kNotRead, "the calendar is damaged and cannot be moved aside: " + reason);
                return false;
            }
            ZVLog("[CALENDAR] events.ics was no calendar; kept as %s", aside->c_str());
        }
    }
    // Reached with nothing parsed in three cases: no file yet, an empty one, or a damaged one
    // moved aside.
    if (!calendar.get()) calendar.component = newVcalendar();

    // Changes go to a copy, so that a failed save leaves the caller's event, its identifier
    // included, as it was.
    CalendarEvent saved = event;
    if (saved.eventIdentifier.empty()) saved.eventIdentifier = newUuidString();
    saved.calendarIdentifier = kCalendarIdentifier;
    // Saving under a known identifier replaces: every entry carrying it goes, so duplicates in the
    // file shrink to one. This has to come before the new entry is added, or it would be removed
    // as well.
    for (icalcomponent* vevent : veventsOf(calendar.get())) {
        const char* uid = ical().icalcomponent_get_uid(vevent);
        if (uid && saved.eventIdentifier == uid) {
            ical().icalcomponent_remove_component(calendar.get(), vevent);
            // Removal only detaches the entry; the calendar no longer frees it.
            ical().icalcomponent_free(vevent);
        }
    }
    ical().icalcomponent_add_component(calendar.get(), newVevent(saved));
    if (!writeFileAtomically(path, textOf(calendar.get()), &reason, 0600)) {
        error = storeError(kNotWritten, "the calendar cannot be written: " + reason);
        return false;
    }
    event = saved;
    ZVLog("[CALENDAR] event %s saved", saved.eventIdentifier.c_str());
    return true;
}

std::vector<CalendarEvent> LocalEventStore::eventsBetween(double start, double end, std::optional<Error>& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string path = calendarFilePath();
    // A calendar not yet begun is no error, and reading does not make its folder. An empty answer
    // is therefore a failure only when `error` is set.
    if (path.empty() || !fileExists(path)) return {};
    if (!prepareLibical()) {
        error = storeError(kNotRead, "the calendar cannot be read: the calendar library is missing");
        return {};
    }
    std::string reason;
    auto text = readFile(path, &reason);
    if (!text) {
        error = storeError(kNotRead, "the calendar cannot be read: " + reason);
        return {};
    }
    if (text->size() > kMaxCalendarFileSize) {
        error = storeError(kNotRead, "the calendar file is larger than the reader takes");
        return {};
    }
    auto all = eventsInText(*text);
    if (!all) {
        // Unlike a save, a query leaves a damaged file where it is.
        if (!text->empty()) error = storeError(kNotRead, "events.ics is no calendar");
        return {};
    }
    std::vector<CalendarEvent> events;
    for (const CalendarEvent& event : *all) {
        // The range includes `start` and excludes `end`. For 100 to 200, an event of 90 to 110
        // counts, while 50 to 100 and 200 to 250 only touch it and do not. An instant at 100 would
        // fail the test for longer events, as its end is not past 100, so it is judged by its
        // start: 100 is in, 200 is out.
        const bool instant = event.endDate <= event.startDate;
        const bool overlaps = instant ? event.startDate >= start && event.startDate < end
                                      : event.startDate < end && event.endDate > start;
        if (overlaps) events.push_back(event);
    }
    // Stable, so events that start together keep the order of the file.
    std::stable_sort(events.begin(), events.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.startDate < b.startDate; });
    return events;
}

std::optional<std::string> LocalEventStore::exportEvent(const CalendarEvent& event, std::optional<Error>& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The file's name is ours: only an identifier this store gave names it.
    if (!isOurIdentifier(event.eventIdentifier)) {
        error = storeError(kNotSaved, "the event is not saved in this calendar");
        return std::nullopt;
    }
    // Also ensures that the folder is known and the library is there, without which
    // calendarTextForEvent would give an empty text.
    if (!hasAccess(EntityType::Event, error)) return std::nullopt;
    // The same event gets the same path each time, so a new export takes the place of the earlier
    // one.
    const std::string path = calendarDirectory() + "/event-" + event.eventIdentifier + ".ics";
    std::string reason;
    if (!writeFileAtomically(path, calendarTextForEvent(event), &reason, 0600)) {
        error = storeError(kNotWritten, "the event file cannot be written: " + reason);
        return std::nullopt;
    }
    return path;
}

}  // namespace platform

// A new process's store (tests).
[[maybe_unused]] static const bool kEventStoreResetRegistered = platform::SharedInstances::registerReset(
    "EventStore", platform::ResetStage::Platform, [] { platform::EventStore::setShared(nullptr); });
