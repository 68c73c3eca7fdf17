#pragma once
// Printing a file: the print panel, where the user picks a printer and pages, and the job that
// goes out.
//
// The controller prints a file the printer takes as it is (PDF: CUPS and GTK's "Print to File"
// both take it), so nothing is drawn again on the way. While the panel is shown the controller is
// presented; the GUI installs a presenter that shows GTK's print dialog and sends the job. Headless
// the panel stays presented until a test prints or cancels, and every job that goes out, in the
// window or headless, is kept in the list of jobs (file, job name, duplex, printer, pages) with a
// log line.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/Url.h"
#include "platform/ui/Geometry.h"

namespace platform {

class View;
class ViewController;
class PrintInteractionController;

// A print job's name as a file printer proposes it for its file: a path separator ("/", "\\")
// becomes "-", control characters go, as do the spaces around the name and the dots it starts
// with; at most 200 bytes (cut between characters). "Document" when nothing is left.
std::string printJobFileName(const std::string& jobName);

enum class PrintInfoDuplex { None = 0, LongEdge = 1, ShortEdge = 2 };
enum class PrintInfoOutputType { General = 0, Photo = 1, Grayscale = 2 };

struct PrintInfo {
    std::string jobName;
    PrintInfoDuplex duplex = PrintInfoDuplex::None;
    PrintInfoOutputType outputType = PrintInfoOutputType::General;
};

// A job as it went out.
struct PrintJobRecord {
    std::string filePath;
    std::string jobName;
    PrintInfoDuplex duplex = PrintInfoDuplex::None;
    PrintInfoOutputType outputType = PrintInfoOutputType::General;
    std::string printer;                        // "" when the panel did not say
    std::vector<std::pair<int, int>> pageRanges;  // 1-based, inclusive; empty: every page
    std::string outputPath;                     // a file printer's file, else ""
};

// Draws the panel and sends jobs for a user (the GUI); headless there is none.
class PrintInteractionPresenter {
public:
    virtual ~PrintInteractionPresenter() = default;
    virtual void showPrintPanel(PrintInteractionController& controller) = 0;
    virtual void dismissPrintPanel(PrintInteractionController& controller) = 0;
    // Sends the job to the named printer without a panel; ends with controller.finish().
    virtual void printToPrinter(PrintInteractionController& controller, const std::string& printer,
                                const std::string& outputPath) = 0;
};

class PrintInteractionController : public std::enable_shared_from_this<PrintInteractionController> {
public:
    // Whether a job went out (false: cancelled, or failed with the error).
    using Completion = std::function<void(PrintInteractionController& controller, bool completed,
                                          const std::optional<Error>& error)>;

    static bool isPrintingAvailable() { return true; }
    // A local file that is a PDF the printer can take.
    static bool canPrintURL(const Url& url);
    // The one controller of the run.
    static std::shared_ptr<PrintInteractionController> sharedPrintController();

    PrintInfo printInfo;
    Url printingItem;
    bool showsPageRange = false;

    // Shows the panel (tablets anchor it at a rectangle of a view; the GUI shows one dialog
    // either way). False when the item is not printable or a panel is shown already.
    bool presentAnimated(bool animated, Completion completion);
    bool presentFromRect(const Rect& rect, View& view, bool animated, Completion completion);
    // Prints without a panel to the named printer; `outputPath` is the file of a file printer.
    bool printToPrinter(const std::string& printer, const std::string& outputPath, Completion completion);
    // Takes the panel away: the completion hears a cancel.
    void dismissAnimated(bool animated);
    bool isPresented() const { return presented_; }

    // The panel's answers (the presenter; tests headless): the job went out as `job`, or the user
    // cancelled, or it failed. Each ends the presentation and calls the completion once.
    void finishPrinted(PrintJobRecord job);
    void finishCancelled();
    void finishFailed(const Error& error);
    // Headless: the user prints from the shown panel with these pages (none: all) to `printer`.
    bool print(std::vector<std::pair<int, int>> pageRanges = {}, const std::string& printer = "");

    // The job the controller would send now, before the panel's choices.
    PrintJobRecord jobRecord() const;

    // Every job that went out in this run, oldest first.
    static std::vector<PrintJobRecord> printedJobs();
    static void setPresenter(PrintInteractionPresenter* presenter);
    static PrintInteractionPresenter* presenter();
    // Forgets the shown panel and the jobs without telling anyone (between tests).
    static void resetForTesting();

private:
    void complete(bool completed, const std::optional<Error>& error);

    bool presented_ = false;
    bool sending_ = false;
    Completion completion_;
};

// The window's print command (Ctrl+P), for the screen on top. Screens that print register a
// handler (it answers whether it took the screen); the window asks them in turn.
class PrintCommand {
public:
    using Handler = std::function<bool(ViewController& top)>;
    static void addHandler(Handler handler);
    static bool perform(ViewController& top);
};

}  // namespace platform
