#pragma once
// The event editor a template screen shows for a page's "addToCal" command: the platform's editor
// with the two texts of the page's request, the confirmation to show once the event is saved and
// the page function to answer.
//
// It lives beside the base template screen, its only maker and delegate, which holds it in its
// `eventEditor` field and reads its texts when it completes.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/EventEditViewController.h"

class ZVEventEditViewController : public platform::EventEditViewController {
public:
    static std::shared_ptr<ZVEventEditViewController> create();

    // The page function told whether the event was saved; nothing when the page gave none.
    std::optional<std::string> callBackOnEventSuccess;
    // The confirmation shown once saved; nothing when the page gave none (an empty text is one).
    std::optional<std::string> msgOnEventSuccess;

private:
    ZVEventEditViewController() = default;
};
