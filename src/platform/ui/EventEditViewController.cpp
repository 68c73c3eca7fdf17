/*
 * Runs an event editor from being shown to being saved or cancelled. Field texts are checked and
 * copied into the event by updateEvent; save then stores the event, exports its file and asks the
 * desktop to open that file. Completion sets the action, which blocks any further save, cancel or
 * present, and leaves the dismissal to the delegate if there is one. Process-wide state holds the
 * shown editors, which it co-owns, and plain pointers to every living editor, so that a dying
 * delegate can be cleared from all of them.
 */
#include "platform/ui/EventEditViewController.h"

#include <algorithm>

#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/SharedInstances.h"
#include "platform/Url.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

constexpr std::string_view kDayPattern = "yyyy-MM-dd";
constexpr std::string_view kTimePattern = "HH:mm";

struct EditorState {
    std::vector<std::shared_ptr<EventEditViewController>> visible;
    // Not owning: the constructor adds each editor and the destructor removes it, shown or not.
    std::vector<EventEditViewController*> living;
    EventEditViewPresenter* presenter = nullptr;
};

EditorState& editorState() {
    static EditorState state;
    return state;
}

// Joins day and time with one blank and parses them with the two patterns joined the same way, so
// the two formats must change together.
std::optional<double> localTime(const std::string& day, const std::string& time) {
    return parseDate(day + " " + time, std::string(kDayPattern) + " " + std::string(kTimePattern), kTimeZoneLocal);
}

}  // namespace

// Runs from the base destructor, so forgetDelegate may only compare the pointer and must not call
// the delegate.
EventEditViewDelegate::~EventEditViewDelegate() { EventEditViewController::forgetDelegate(this); }

std::shared_ptr<EventEditViewController> EventEditViewController::create() {
    return std::shared_ptr<EventEditViewController>(new EventEditViewController());
}

// No shared_ptr owns the object yet, so shared_from_this is unusable here and the raw pointer is
// stored.
EventEditViewController::EventEditViewController() { editorState().living.push_back(this); }

EventEditViewController::~EventEditViewController() {
    auto& living = editorState().living;
    living.erase(std::remove(living.begin(), living.end(), this), living.end());
}

void EventEditViewController::forgetDelegate(const EventEditViewDelegate* delegate) {
    for (EventEditViewController* editor : editorState().living)
        if (editor->delegate_ == delegate) editor->delegate_ = nullptr;
}

void EventEditViewController::present() {
    // An editor dismissed without a choice has no action and may be shown again; a completed one
    // may not.
    if (visible_ || action_) return;
    visible_ = true;
    editorState().visible.push_back(shared_from_this());
    ZVLog("[UI] event editor shown");
    if (editorState().presenter) editorState().presenter->showEditor(*this);
}

void EventEditViewController::dismiss() {
    if (!visible_) return;
    auto self = shared_from_this();  // the visible list may hold the last reference
    visible_ = false;
    auto& list = editorState().visible;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (editorState().presenter) editorState().presenter->dismissEditor(*this);
}

std::string EventEditViewController::dayText(double seconds) { return formatDate(seconds, kDayPattern, kTimeZoneLocal); }

// Seconds are not shown: a start at 09:30:45 reads "09:30", and passing that text back through
// updateEvent drops the 45 seconds.
std::string EventEditViewController::timeText(double seconds) {
    return formatDate(seconds, kTimePattern, kTimeZoneLocal);
}

std::optional<std::string> EventEditViewController::updateEvent(const std::string& title, const std::string& startDay,
                                                                 const std::string& startTime,
                                                                 const std::string& endDay,
                                                                 const std::string& endTime) {
    const auto start = localTime(startDay, startTime);
    if (!start) return "The start is no day (yyyy-MM-dd) and time (HH:mm).";
    const auto end = localTime(endDay, endTime);
    if (!end) return "The end is no day (yyyy-MM-dd) and time (HH:mm).";
    // Equal times are accepted: 09:00 to 09:00 passes, while 09:00 to 08:59 on the same day is
    // refused. The event is written only after every check, so a refused edit leaves it as it was.
    if (*end < *start) return "The event ends before it starts.";
    event_.title = title;
    event_.startDate = *start;
    event_.endDate = *end;
    return std::nullopt;
}

bool EventEditViewController::save() {
    if (!visible_ || action_) return false;
    // The shared store is only a fallback for this save; eventStore() goes on returning null.
    std::shared_ptr<EventStore> store = store_ ? store_ : EventStore::sharedStore();
    std::optional<Error> error;
    // The store works on a copy, so a failed save leaves the editor's event untouched.
    CalendarEvent event = event_;
    if (!store->saveEvent(event, error)) {
        const std::string reason = error ? error->localizedDescription() : std::string("no reason given");
        ZVLog("[UI] event not saved: %s", reason.c_str());
        AlertView::create("Event not saved", reason, nullptr, "OK")->show();
        // True although nothing was saved: the choice was handled, and with no action set the user
        // can correct the event and save again.
        return true;
    }
    event_ = event;
    // The desktop's calendar gets the event too; the saved event does not depend on it.
    if (auto path = store->exportEvent(event_, error)) {
        eventFilePath_ = *path;
        // Handed over only once the program answered that it opened the event; a failure is told.
        std::weak_ptr<EventEditViewController> weak = weak_from_this();
        Application::shared().openURL(Url::fileUrlWithPath(*path), [weak](bool opened) {
            if (auto self = weak.lock()) self->handedOver_ = opened;
            if (opened) {
                ZVLog("[UI] event handed to the calendar program");
                return;
            }
            ZVLog("[UI] no calendar program opened the event; it stays in the reader's calendar");
            AlertView::create("Not handed over", "No calendar program opened the event; it stays in the reader's calendar.", nullptr, "OK")
                ->show();
        });
    } else {
        ZVLog("[UI] the event's file for the calendar program was not written: %s",
              error ? error->localizedDescription().c_str() : "no reason given");
    }
    // Reached whether or not the export worked, and without waiting for the calendar program, so
    // handedToCalendarProgram may still be false when the delegate hears of the save.
    complete(EventEditViewAction::Saved);
    return true;
}

bool EventEditViewController::cancel() {
    if (!visible_ || action_) return false;
    complete(EventEditViewAction::Canceled);
    return true;
}

void EventEditViewController::complete(EventEditViewAction action) {
    // The delegate may dismiss the editor and drop its own reference during the call, so this one
    // keeps the object alive until the call returns.
    auto self = shared_from_this();
    action_ = action;
    if (delegate_) {
        // The editor stays on the visible list until the delegate, or another owner, calls
        // dismiss.
        delegate_->eventEditViewControllerDidCompleteWithAction(*this, action);
    } else {
        dismiss();
    }
}

std::vector<std::shared_ptr<EventEditViewController>> EventEditViewController::visibleEditors() {
    return editorState().visible;
}

std::shared_ptr<EventEditViewController> EventEditViewController::topEditor() {
    const auto& list = editorState().visible;
    return list.empty() ? nullptr : list.back();
}

void EventEditViewController::setPresenter(EventEditViewPresenter* presenter) { editorState().presenter = presenter; }

void EventEditViewController::resetForTesting() {
    // Only visibility is reset. The list of living editors stays, since editors held elsewhere
    // must still be found by forgetDelegate.
    for (auto& editor : editorState().visible) editor->visible_ = false;
    editorState().visible.clear();
}

}  // namespace platform

// A new process's editors (tests).
[[maybe_unused]] static const bool kEventEditViewControllerResetRegistered = platform::SharedInstances::registerReset(
    "EventEditViewController", platform::ResetStage::Platform, &platform::EventEditViewController::resetForTesting);
