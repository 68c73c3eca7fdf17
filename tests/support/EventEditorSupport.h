#pragma once
// Event editors for tests: a delegate that records how editors completed (and takes them away, as
// the screens do), and an editor of the shared store holding one sample event.

#include <memory>
#include <vector>

#include "platform/Dates.h"
#include "platform/EventStore.h"
#include "platform/ui/EventEditViewController.h"

namespace zvtest {

struct HeardEditor : platform::EventEditViewDelegate {
    std::vector<platform::EventEditViewAction> actions;
    void eventEditViewControllerDidCompleteWithAction(platform::EventEditViewController& editor,
                                                      platform::EventEditViewAction action) override {
        actions.push_back(action);
        editor.dismiss();
    }
};

// A new editor (not shown) of the shared store with `title`, from `start` (local "yyyy-MM-dd
// HH:mm") for `minutes`, telling `heard` (may be nullptr).
inline std::shared_ptr<platform::EventEditViewController> sampleEditor(platform::EventEditViewDelegate* heard,
                                                                       const char* title, const char* start,
                                                                       double minutes) {
    auto editor = platform::EventEditViewController::create();
    editor->setEventStore(platform::EventStore::sharedStore());
    platform::CalendarEvent event = platform::EventStore::shared().newEvent();
    event.title = title;
    event.startDate = *platform::parseDate(start, "yyyy-MM-dd HH:mm", platform::kTimeZoneLocal);
    event.endDate = event.startDate + minutes * 60;
    editor->setEvent(event);
    editor->setEditViewDelegate(heard);
    return editor;
}

}  // namespace zvtest
