/*
 * Runs the print dialog and turns what the engine signals into one completion call. The job's
 * state is shared: it holds itself while the job runs, and the signal handlers reach it through
 * weak pointers. The finished signal, or a dialog answer other than print, leads to complete(),
 * which posts the teardown and the callback to the main loop.
 */
#include "PagePrint.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"

namespace gui {

namespace {

// One job from the dialog to its end. It holds itself (and the operation) until then.
struct PrintOutcome {
    platform::WebView::PrintCompletion completion;
    std::string jobName;
    std::optional<std::string> failure;
    std::vector<SignalConnection> connections;
    GObjectPtr<WebKitPrintOperation> operation;
    // A deliberate cycle that keeps the job alive after runPrintDialog returns; the task posted by
    // complete() breaks it.
    std::shared_ptr<PrintOutcome> self;
    bool done = false;
};

void complete(const std::shared_ptr<PrintOutcome>& outcome, bool printed) {
    // Should a cancelled dialog and a finished signal both come, the first one decides and the
    // completion is not called twice.
    if (outcome->done) return;
    outcome->done = true;
    // Heard on a later turn: the engine's own signal must have returned first.
    platform::MainLoop::main().post([outcome, printed] {
        auto completion = std::move(outcome->completion);
        outcome->connections.clear();
        outcome->operation.reset();
        // The task's own captured pointer still holds the outcome, so it can be read below.
        outcome->self.reset();
        std::optional<platform::Error> failure;
        if (outcome->failure) {
            ZVLog("[UI] printing '%s' failed: %s", outcome->jobName.c_str(), outcome->failure->c_str());
            failure = platform::Error("WebKitPrintError", 1, {{"NSLocalizedDescription", *outcome->failure}});
        }
        // After a failure, "finished" still passes printed as true; the stored failure turns the
        // answer to false.
        if (completion) completion(printed && !failure, failure);
    });
}

}  // namespace

void runPrintDialog(WebKitPrintOperation* operation, GtkWindow* parent, const std::string& jobName,
                    platform::WebView::PrintCompletion completion) {
    auto outcome = std::make_shared<PrintOutcome>();
    outcome->completion = std::move(completion);
    outcome->jobName = jobName;
    outcome->operation = GObjectPtr<WebKitPrintOperation>::ref(operation);
    // A strong pointer in the handlers would be a second cycle, through the connections the
    // outcome owns.
    std::weak_ptr<PrintOutcome> weak = outcome;
    // The engine reports a failure and then the end.
    outcome->connections.push_back(SignalConnection::connect<void(WebKitPrintOperation*, GError*)>(
        operation, "failed", [weak](WebKitPrintOperation*, GError* error) {
            if (auto o = weak.lock()) o->failure = error && error->message ? error->message : "The page was not printed.";
        }));
    outcome->connections.push_back(SignalConnection::connect<void(WebKitPrintOperation*)>(
        operation, "finished", [weak](WebKitPrintOperation*) {
            if (auto o = weak.lock()) complete(o, true);
        }));
    // Set before the dialog runs, because signals may come while it is open.
    outcome->self = outcome;
    if (webkit_print_operation_run_dialog(operation, parent) != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT)
        complete(outcome, false);
}

}  // namespace gui
