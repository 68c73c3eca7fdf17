#pragma once
// The calendar's events: access to them, the calendar that new events go to, saving an event and
// the events between two times. One store serves the whole process (shared(), made when first
// asked for).
//
// The desktop has no calendar service that every program shares, so the local store keeps one
// calendar in the iCalendar file `<home>/calendar/events.ics`, read and written with libical
// (escaping, line folding and times as RFC 5545 has them). Access is granted when the folder
// `<home>/calendar` can be made and written; a refusal says why. Each saved event can also be
// written as a file of its own (`<home>/calendar/event-<uid>.ics`) for the desktop's calendar
// program to import. The file is replaced whole on every save, so a failed save leaves the last
// good file as it was; a file that is no iCalendar is kept aside, never overwritten.
//
// Times are seconds since 1970 (UTC); they are written in UTC. Floating times and all-day dates
// of files written elsewhere are read in the machine's time zone.
//
// Thread-safe: the access answer comes on a worker thread, and the store may be used from there.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace platform {

// The error domain of the store's failures.
extern const std::string kEventStoreErrorDomain;

enum class EntityType { Event = 0, Reminder = 1 };

struct Calendar {
    std::string calendarIdentifier;
    std::string title;
};

struct CalendarEvent {
    // The event's identifier in its calendar (its iCalendar UID); "" until it is saved. It stays
    // the same across reads.
    std::string eventIdentifier;
    std::string title;
    double startDate = 0;
    double endDate = 0;
    std::string calendarIdentifier;
};

class EventStore : public std::enable_shared_from_this<EventStore> {
public:
    using AccessCompletion = std::function<void(bool granted, const std::optional<Error>& error)>;

    virtual ~EventStore() = default;

    // Asks whether the events of `type` may be used. The answer comes later on a worker thread
    // (never inline, never on the main thread), with the reason when refused.
    void requestAccessToEntityType(EntityType type, AccessCompletion completion);
    // The same question answered at once, in the caller's thread.
    virtual bool hasAccess(EntityType type, std::optional<Error>& error) = 0;

    virtual Calendar defaultCalendarForNewEvents() = 0;
    // A new, unsaved event in the default calendar.
    CalendarEvent newEvent();

    // Adds the event, or replaces the saved event with the same identifier. A new event gets its
    // identifier here. False with the error when it cannot be kept (nothing is changed then).
    virtual bool saveEvent(CalendarEvent& event, std::optional<Error>& error) = 0;
    // Every event of every calendar that overlaps [start, end), by start time (ties in the order
    // they were saved). An unreadable calendar gives no events and the error.
    virtual std::vector<CalendarEvent> eventsBetween(double start, double end, std::optional<Error>& error) = 0;
    // The saved event as a calendar file of its own for other programs; its path, or nullopt
    // with the error.
    virtual std::optional<std::string> exportEvent(const CalendarEvent& event, std::optional<Error>& error) = 0;

    static EventStore& shared();
    static std::shared_ptr<EventStore> sharedStore();
    // nullptr goes back to a local store made when next asked for.
    static void setShared(std::shared_ptr<EventStore> store);
};

class LocalEventStore : public EventStore {
public:
    // The calendar file and its folder under the home folder.
    static std::string calendarDirectory();
    static std::string calendarFilePath();
    // The one local calendar.
    static const std::string kCalendarIdentifier;
    static const std::string kCalendarTitle;
    // The largest calendar file read (bytes).
    static constexpr size_t kMaxCalendarFileSize = 16 * 1024 * 1024;

    bool hasAccess(EntityType type, std::optional<Error>& error) override;
    Calendar defaultCalendarForNewEvents() override;
    bool saveEvent(CalendarEvent& event, std::optional<Error>& error) override;
    std::vector<CalendarEvent> eventsBetween(double start, double end, std::optional<Error>& error) override;
    std::optional<std::string> exportEvent(const CalendarEvent& event, std::optional<Error>& error) override;

    // The events of an iCalendar text in file order (tests, import); nullopt when it is no
    // calendar.
    static std::optional<std::vector<CalendarEvent>> eventsInText(const std::string& text);
    // A calendar text holding just this event.
    static std::string calendarTextForEvent(const CalendarEvent& event);

private:
    std::mutex mutex_;
};

}  // namespace platform
