/*
 * Takes one print request from start to end: checks that the item is a PDF, passes it to the
 * installed presenter or leaves it waiting, records the job and tells the caller the outcome. A
 * request starts in presentAnimated or printToPrinter, and each sets a flag that bars a second
 * request. The finish methods all end in complete, which clears both flags before it calls the
 * completion. The shared controller, presenter, job list and command handlers live in one static
 * state.
 */
#include "platform/ui/PrintInteractionController.h"

#include <fstream>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"

namespace platform {

namespace {

struct PrintState {
    std::shared_ptr<PrintInteractionController> shared;
    // Not owned: whoever installs it must set nullptr before destroying it, since complete still
    // calls it.
    PrintInteractionPresenter* presenter = nullptr;
    std::vector<PrintJobRecord> jobs;
    std::vector<PrintCommand::Handler> commands;
};

// Built on first use, so handlers added during static initialization find it ready.
PrintState& printState() {
    static PrintState state;
    return state;
}

const char* duplexName(PrintInfoDuplex duplex) {
    switch (duplex) {
        case PrintInfoDuplex::LongEdge: return "long edge";
        case PrintInfoDuplex::ShortEdge: return "short edge";
        default: return "none";
    }
}

}  // namespace

// Bytes of 0x80 and up are kept, so UTF-8 names survive. "../a/b.pdf" becomes "..-a-b.pdf" and,
// once the leading dots go, "-a-b.pdf".
std::string printJobFileName(const std::string& jobName) {
    constexpr size_t kMaximumBytes = 200;
    std::string name;
    for (const char c : jobName) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') name += '-';
        else if (byte >= 0x20 && byte != 0x7f) name += c;
    }
    const size_t first = name.find_first_not_of(" .");
    name = first == std::string::npos ? std::string() : name.substr(first);
    if (name.size() > kMaximumBytes) {
        // With 199 letters and then a two-byte character the name has 201 bytes. Byte 200 is a
        // continuation byte, so the cut moves back to 199 and the whole character goes.
        size_t cut = kMaximumBytes;
        // Not inside a character: back to its first byte.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name.empty() ? std::string("Document") : name;
}

bool PrintInteractionController::canPrintURL(const Url& url) {
    const auto path = url.fileSystemPath();
    if (!path) return false;
    std::ifstream file(*path, std::ios::binary);
    if (!file) return false;
    char head[1024] = {};
    file.read(head, sizeof head);
    const std::string start(head, size_t(file.gcount()));
    // The printer gets the file as it is: only a PDF goes.
    const size_t at = start.find("%PDF");
    // The marker may come after byte 0, but no zero byte may precede it. Without a zero byte find
    // gives npos, which is greater than any position.
    return at != std::string::npos && start.find('\0') > at;
}

std::shared_ptr<PrintInteractionController> PrintInteractionController::sharedPrintController() {
    auto& state = printState();
    if (!state.shared) state.shared = std::make_shared<PrintInteractionController>();
    return state.shared;
}

bool PrintInteractionController::presentAnimated(bool, Completion completion) {
    if (presented_ || sending_) return false;
    if (!canPrintURL(printingItem)) {
        ZVLog("[UI] print: the item is not a printable file");
        return false;
    }
    // Set before the presenter is called, so one that answers from inside showPrintPanel finds the
    // request open. A refused call never runs its completion.
    presented_ = true;
    completion_ = std::move(completion);
    if (auto* shown = printState().presenter) shown->showPrintPanel(*this);
    return true;
}

bool PrintInteractionController::presentFromRect(const Rect&, View&, bool animated, Completion completion) {
    return presentAnimated(animated, std::move(completion));
}

bool PrintInteractionController::printToPrinter(const std::string& printer, const std::string& outputPath,
                                                Completion completion) {
    if (presented_ || sending_ || !canPrintURL(printingItem)) return false;
    sending_ = true;
    completion_ = std::move(completion);
    if (auto* shown = printState().presenter) {
        shown->printToPrinter(*this, printer, outputPath);
        return true;
    }
    // Without a presenter the job counts as sent at once, and the completion runs before this
    // returns.
    PrintJobRecord job = jobRecord();
    job.printer = printer;
    job.outputPath = outputPath;
    finishPrinted(std::move(job));
    return true;
}

void PrintInteractionController::dismissAnimated(bool) {
    // A job started by printToPrinter is not presented, so this does not cancel it.
    if (!presented_) return;
    finishCancelled();
}

bool PrintInteractionController::print(std::vector<std::pair<int, int>> pageRanges, const std::string& printer) {
    if (!presented_) return false;
    PrintJobRecord job = jobRecord();
    job.pageRanges = std::move(pageRanges);
    job.printer = printer;
    finishPrinted(std::move(job));
    return true;
}

PrintJobRecord PrintInteractionController::jobRecord() const {
    PrintJobRecord job;
    job.filePath = printingItem.fileSystemPath().value_or(printingItem.absoluteString());
    job.jobName = printInfo.jobName;
    job.duplex = printInfo.duplex;
    job.outputType = printInfo.outputType;
    return job;
}

void PrintInteractionController::finishPrinted(PrintJobRecord job) {
    ZVLog("[UI] print job '%s' sent to '%s' (duplex %s, %zu page ranges)", job.jobName.c_str(), job.printer.c_str(),
          duplexName(job.duplex), job.pageRanges.size());
    printState().jobs.push_back(std::move(job));
    complete(true, std::nullopt);
}

void PrintInteractionController::finishCancelled() { complete(false, std::nullopt); }

void PrintInteractionController::finishFailed(const Error& error) {
    ZVLog("[UI] print job '%s' failed: %s", printInfo.jobName.c_str(), error.localizedDescription().c_str());
    complete(false, error);
}

void PrintInteractionController::complete(bool completed, const std::optional<Error>& error) {
    const bool wasPresented = presented_;
    presented_ = false;
    sending_ = false;
    if (wasPresented)
        if (auto* shown = printState().presenter) shown->dismissPrintPanel(*this);
    // Moved out first, so the completion may start another request and store its own; a second
    // finish finds none to call.
    if (auto completion = std::move(completion_)) {
        completion_ = nullptr;
        completion(*this, completed, error);
    }
}

std::vector<PrintJobRecord> PrintInteractionController::printedJobs() { return printState().jobs; }

void PrintInteractionController::setPresenter(PrintInteractionPresenter* presenter) {
    printState().presenter = presenter;
}

PrintInteractionPresenter* PrintInteractionController::presenter() { return printState().presenter; }

void PrintInteractionController::resetForTesting() {
    auto& state = printState();
    if (state.shared) {
        // Others may still hold the controller, so its state is cleared too. The presenter and the
        // command handlers stay.
        state.shared->presented_ = false;
        state.shared->sending_ = false;
        state.shared->completion_ = nullptr;
    }
    state.shared.reset();
    state.jobs.clear();
}

void PrintCommand::addHandler(Handler handler) {
    if (handler) printState().commands.push_back(std::move(handler));
}

bool PrintCommand::perform(ViewController& top) {
    // Asked in the order they were added, up to the first that answers true. A handler must not
    // add another from here, as that may move the vector's storage.
    for (const auto& handler : printState().commands)
        if (handler(top)) return true;
    return false;
}

}  // namespace platform

[[maybe_unused]] static const bool kPrintInteractionControllerResetRegistered = platform::SharedInstances::registerReset(
    "PrintInteractionController", platform::ResetStage::Platform, &platform::PrintInteractionController::resetForTesting);
