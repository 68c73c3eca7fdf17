#pragma once
// The event editor: an event of an event store shown to the user, who edits its title and times
// and saves it into the store or cancels. Its edit delegate hears which and takes the editor away
// (an editor without a delegate goes by itself).
//
// Saving keeps the event in the store and then hands the event's own calendar file to the
// desktop's calendar program (Application::openURL, the outside opener); when no program takes it
// the event is still saved. An event that cannot be saved (the times are wrong, the calendar cannot
// be written) leaves the editor open with the reason in an alert, nothing half stored; the user
// may cancel.
//
// While an editor is shown it is in the list of visible editors; the GUI installs a presenter
// that draws it as a dialog, and tests press Save or Cancel themselves.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/EventStore.h"

namespace platform {

class EventEditViewController;

// How the editor ended (the numbers are the platform's).
enum class EventEditViewAction { Canceled = 0, Saved = 1, Deleted = 2 };

// A delegate that goes away is taken off every editor that names it.
class EventEditViewDelegate {
public:
    virtual ~EventEditViewDelegate();
    virtual void eventEditViewControllerDidCompleteWithAction(EventEditViewController& editor,
                                                              EventEditViewAction action) = 0;
};

// Draws editors for a user (the GUI); headless there is none.
class EventEditViewPresenter {
public:
    virtual ~EventEditViewPresenter() = default;
    virtual void showEditor(EventEditViewController& editor) = 0;
    virtual void dismissEditor(EventEditViewController& editor) = 0;
};

class EventEditViewController : public std::enable_shared_from_this<EventEditViewController> {
public:
    static std::shared_ptr<EventEditViewController> create();
    virtual ~EventEditViewController();
    EventEditViewController(const EventEditViewController&) = delete;
    EventEditViewController& operator=(const EventEditViewController&) = delete;

    std::shared_ptr<EventStore> eventStore() const { return store_; }
    void setEventStore(std::shared_ptr<EventStore> store) { store_ = std::move(store); }
    const CalendarEvent& event() const { return event_; }
    void setEvent(CalendarEvent event) { event_ = std::move(event); }
    EventEditViewDelegate* editViewDelegate() const { return delegate_; }
    void setEditViewDelegate(EventEditViewDelegate* delegate) { delegate_ = delegate; }

    // Shows the editor (once).
    void present();
    bool isVisible() const { return visible_; }
    // Takes the editor away (its owner, once it has completed or to drop it); no delegate call.
    void dismiss();

    // The user's changes, as the fields show them: the title, the days as "yyyy-MM-dd" and the
    // times as "HH:mm", in the machine's time zone. Answers the problem to show, nothing when the
    // event took them.
    std::optional<std::string> updateEvent(const std::string& title, const std::string& startDay,
                                           const std::string& startTime, const std::string& endDay,
                                           const std::string& endTime);
    // The texts of a time for those fields.
    static std::string dayText(double seconds);
    static std::string timeText(double seconds);

    // The user's choices. Save keeps the event in the store (then Saved; when it cannot be kept,
    // the alert says why and the editor stays) and hands its file to the desktop's calendar.
    // Cancel keeps nothing (Canceled). False when the editor is not shown or has completed.
    bool save();
    bool cancel();

    std::optional<EventEditViewAction> action() const { return action_; }
    // The event's own calendar file once saved ("" when none could be written), and whether a
    // program of the desktop took it.
    const std::string& eventFilePath() const { return eventFilePath_; }
    bool handedToCalendarProgram() const { return handedOver_; }

    static std::vector<std::shared_ptr<EventEditViewController>> visibleEditors();
    static std::shared_ptr<EventEditViewController> topEditor();
    static void setPresenter(EventEditViewPresenter* presenter);
    // Forgets every visible editor without telling anyone (between tests).
    static void resetForTesting();
    static void forgetDelegate(const EventEditViewDelegate* delegate);

protected:
    EventEditViewController();

private:
    void complete(EventEditViewAction action);

    std::shared_ptr<EventStore> store_;
    CalendarEvent event_;
    EventEditViewDelegate* delegate_ = nullptr;
    bool visible_ = false;
    std::optional<EventEditViewAction> action_;
    std::string eventFilePath_;
    bool handedOver_ = false;
};

}  // namespace platform
