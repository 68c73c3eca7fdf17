// Calendar events a page adds: the dates a page sent, the calendar's access, the event editor and
// the page's answer once it closes.

#include "templates/ZVViewController.h"

#include "appshell/Zelvo_IPadAppDelegate.h"
#include "core/ZVLocalizedString.h"
#include "networking/ZVFailureWords.h"
#include "platform/Bundle.h"
#include "platform/EventStore.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "templates/ZVBridgeAnswer.h"
#include "templates/ZVEventEditViewController.h"

namespace {

// Holds an array of event identifiers, extended by saveCalendarEventIdentifier.
constexpr const char* kCalendarEntriesKey = "calendarEntries";
constexpr const char* kDefaultSuccessMessage = "Entry added successfully to the calendar";
// The pause between the editor going and the screen's pages being told they show again.
constexpr double kDismissNoticeDelay = 0.1;

// The text of the "Calendar Event" alert: the app's name and where access comes from here (the
// calendar's folder must be writable); the reason the store gave follows it.
std::string accessRefusedMessage() {
    return "Please make sure your \"" + platform::Bundle::main().displayName() +
           "\" app has permission to access your Calendar. It keeps its events in the folder " +
           platform::LocalEventStore::calendarDirectory() + ", which must be writable.";
}

}  // namespace

// The editor tells the screen through this: the screen is the editor's delegate in all but name.
class ZVViewController::CalendarEditDelegate : public platform::EventEditViewDelegate {
public:
    // Keeps a plain reference, so it must not be called after the screen is gone. The screen owns
    // this object through calendarEditDelegate.
    explicit CalendarEditDelegate(ZVViewController& screen) : screen_(screen) {}
    void eventEditViewControllerDidCompleteWithAction(platform::EventEditViewController& editor,
                                                      platform::EventEditViewAction action) override {
        screen_.eventEditViewController(editor, action);
    }

private:
    ZVViewController& screen_;
};

namespace {

// The page's answer when no editor was shown or it closed without a saved event.
void answerCalendarPage(ZVViewController& screen, const std::optional<std::string>& callBack, bool saved) {
    // Without a callback name the page expects no answer.
    if (!callBack) return;
    // Looked up at answer time, because the current page may have changed while the editor was
    // open.
    platform::WebView* page = screen.currentPageWebView();
    if (!page) {
        ZVLog("[CALENDAR] no current page to answer %s", callBack->c_str());
        return;
    }
    ZVBridgeAnswer::answer(*page, *callBack, platform::Json(saved));
}

}  // namespace

void ZVViewController::createEvent(const std::string& title, std::optional<double> start, std::optional<double> end,
                                   const std::optional<std::string>& callBack, const std::optional<std::string>& msg) {
    // Both dates are required. A missing one ends here, before the store is touched, and the page
    // still gets its false.
    if (!start || !end) {
        ZVFailureWords::showAlert(ZVFailureWords::wordsFor(ZVLocalFailure::CalendarDatesInvalid), nullptr, 0, std::string("Ok"));
        answerCalendarPage(*this, callBack, false);
        return;
    }
    std::shared_ptr<platform::EventStore> store = platform::EventStore::sharedStore();
    // What follows may run after this method has returned, so the values are captured by copy and
    // the screen weakly; a screen that has gone gets no editor.
    std::weak_ptr<platform::ViewController> weakScreen = weak_from_this();
    // Made and shown on the main thread, which owns the screens and the editors.
    auto showEditor = [weakScreen, store, title, start, end, callBack, msg] {
        auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock());
        if (!screen) return;
        platform::CalendarEvent event = store->newEvent();
        event.title = title;
        event.startDate = *start;
        event.endDate = *end;
        auto editor = ZVEventEditViewController::create();
        editor->setEventStore(store);
        editor->setEvent(std::move(event));
        // Made on first use and shared by later editors of this screen.
        if (!screen->calendarEditDelegate) screen->calendarEditDelegate = std::make_shared<CalendarEditDelegate>(*screen);
        // The editor receives a raw pointer; the screen's member is what keeps the delegate alive.
        editor->setEditViewDelegate(screen->calendarEditDelegate.get());
        // The message and callback travel on the editor because the closing call brings nothing
        // but the editor and the action.
        editor->msgOnEventSuccess = msg;
        editor->callBackOnEventSuccess = callBack;
        // Stored before it is presented, so the screen owns the editor while it is open.
        screen->eventEditor = editor;
        screen->loadEventAdderController(editor);
    };
    // Where no access has to be requested, the editor is shown directly on the calling thread,
    // which must therefore be the main one.
    if (!Zelvo_IPadAppDelegate::isIOS6()) {
        showEditor();
        return;
    }
    store->requestAccessToEntityType(
        platform::EntityType::Event,
        [weakScreen, showEditor, callBack](bool granted, const std::optional<platform::Error>& error) {
            if (granted) {
                // The reply may arrive on another thread, so showing the editor is handed to the
                // main thread.
                platform::runOnMain(showEditor);
                return;
            }
            ZVLog("[CALENDAR] access refused: %s", error ? error->localizedDescription().c_str() : "no reason given");
            const ZVFailureText words = ZVFailureWords::wordsFor(
                ZVSystemFailure::CalendarNotOpened, accessRefusedMessage() + (error ? " (" + error->localizedDescription() + ")" : std::string()));
            // The block captures words and callBack by reference, which holds only because this
            // call waits for it to finish; a merely posted block would need copies.
            platform::runOnMainAndWait([&] {
                auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock());
                if (!screen) return;
                ZVFailureWords::showAlert(words, nullptr, 0, std::string("Ok"));
                answerCalendarPage(*screen, callBack, false);
            });
        });
}

void ZVViewController::loadEventAdderController(const std::shared_ptr<ZVEventEditViewController>& editor) {
    if (editor) editor->present();
}

void ZVViewController::showAlertWithInfo(const platform::Json& info) {
    auto alert = platform::AlertView::create(platform::textForKey(info, "title"), platform::textForKey(info, "msg"),
                                             nullptr, ZVLocalizedString("Ok"));
    alert->show();
}

void ZVViewController::eventEditViewController(platform::EventEditViewController& editor,
                                               platform::EventEditViewAction action) {
    // Keeps the editor alive to the end of this method: resetting eventEditor below may drop the
    // last other reference while the editor is still inside this call.
    auto kept = editor.shared_from_this();
    // An editor of another class carries no message or callback, so a save shows the default text
    // and the page gets no answer.
    const auto* ours = dynamic_cast<const ZVEventEditViewController*>(&editor);
    const std::optional<std::string> callBack = ours ? ours->callBackOnEventSuccess : std::nullopt;
    // Any action other than Saved, such as a cancel, is answered with false and stores nothing.
    if (action == platform::EventEditViewAction::Saved) {
        const std::string message =
            ours && ours->msgOnEventSuccess ? *ours->msgOnEventSuccess : std::string(kDefaultSuccessMessage);
        showAlertWithInfo({{"title", "Success"}, {"msg", message}});
        saveCalendarEventIdentifier(editor.event().eventIdentifier);
        answerCalendarPage(*this, callBack, true);
    } else {
        answerCalendarPage(*this, callBack, false);
    }
    editor.dismiss();
    std::weak_ptr<platform::ViewController> weakScreen = weak_from_this();
    // The screen may go away during the pause, so it is held weakly and the notice is then
    // dropped.
    platform::MainLoop::main().postAfter(kDismissNoticeDelay, [weakScreen] {
        if (auto screen = std::dynamic_pointer_cast<ZVViewController>(weakScreen.lock())) screen->didDismissController();
    });
    // Cleared only if it is still this editor; a later createEvent may already have put a new one
    // here.
    if (eventEditor.get() == &editor) eventEditor.reset();
}

void ZVViewController::saveCalendarEventIdentifier(const std::string& identifier) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The first save finds no array and starts an empty one. The whole list is then read, extended
    // and written back, so saves must not overlap.
    platform::Json entries = defaults.arrayForKey(kCalendarEntriesKey).value_or(platform::Json::array());
    entries.push_back(identifier);
    defaults.setObject(entries, kCalendarEntriesKey);
    defaults.synchronize();
}
