/*
 * Sends a controller's file to a printer, either chosen in a GTK print dialog or named by the
 * caller. showPrintPanel leads through respond() to send(); printToPrinter searches the printers
 * by name and joins the same path at send(). settingsFor gives both ways their starting settings,
 * and recordFor notes what the job went out with. The outcome goes to the controller as
 * finishPrinted, finishFailed or finishCancelled, and dismissPrintPanel takes the dialog down.
 */
#include "GtkPrintPresenter.h"

#include "platform/Log.h"
#include "platform/MainLoop.h"

#include <utility>

namespace gui {

namespace {

// How long a printer named by the caller is looked for among the desktop's printers.
constexpr double kPrinterSearchSeconds = 10;

// Failures reported from here share one domain and code, so the text alone tells them apart.
platform::Error printError(const std::string& why) {
    return platform::Error("ZVPrintErrorDomain", 1, {{"NSLocalizedDescription", why}});
}

// The job as it goes out, from the settings the dialog (or the caller) gave.
platform::PrintJobRecord recordFor(const platform::PrintInteractionController& controller, GtkPrinter* printer,
                                   GtkPrintSettings* settings) {
    // Starts from the controller's own record, so whatever the settings do not mention stays as
    // the controller gave it.
    platform::PrintJobRecord job = controller.jobRecord();
    job.printer = printer ? gtk_printer_get_name(printer) : "";
    if (settings && gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
        int count = 0;
        GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
        // GTK counts pages from 0 and the record from 1, both ends included: a range of 0 to 2
        // becomes 1 to 3.
        for (int i = 0; i < count; ++i) job.pageRanges.emplace_back(ranges[i].start + 1, ranges[i].end + 1);
        g_free(ranges);
    }
    if (const char* uri = settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr) {
        // Gives null for a URI that is not a local file, and outputPath then stays unchanged.
        if (gchar* path = g_filename_from_uri(uri, nullptr, nullptr)) {
            job.outputPath = path;
            g_free(path);
        }
    }
    return job;
}

}  // namespace

GtkPrintPresenter::GtkPrintPresenter(GtkWindow* parent) : parent_(parent) {}

GtkPrintPresenter::~GtkPrintPresenter() {
    // The table is emptied first, so a dismissPrintPanel set off by finishCancelled finds no entry
    // and the loop's map is not changed under it.
    auto dialogs = std::move(dialogs_);
    dialogs_.clear();
    for (auto& [key, dialog] : dialogs) {
        dialog->signals.clear();
        gtk_window_destroy(GTK_WINDOW(dialog->dialog.get()));
        // A panel whose window went is cancelled, so that the next print can show one.
        if (auto controller = dialog->controller.lock()) controller->finishCancelled();
    }
}

// Builds fresh settings from the controller's print info; the dialog shows them as its starting
// choice, while a print to a named printer uses them directly.
GObjectPtr<GtkPrintSettings> GtkPrintPresenter::settingsFor(const platform::PrintInteractionController& controller) {
    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    switch (controller.printInfo.duplex) {
        case platform::PrintInfoDuplex::LongEdge: gtk_print_settings_set_duplex(settings.get(), GTK_PRINT_DUPLEX_HORIZONTAL); break;
        case platform::PrintInfoDuplex::ShortEdge: gtk_print_settings_set_duplex(settings.get(), GTK_PRINT_DUPLEX_VERTICAL); break;
        default: gtk_print_settings_set_duplex(settings.get(), GTK_PRINT_DUPLEX_SIMPLEX); break;
    }
    // Colour is switched off for grayscale and otherwise left unset.
    if (controller.printInfo.outputType == platform::PrintInfoOutputType::Grayscale)
        gtk_print_settings_set_use_color(settings.get(), FALSE);
    // A file printer writes the document under its own name.
    std::string base = platform::printJobFileName(controller.printInfo.jobName);
    // Cuts a ".pdf" ending in either case, as the format is given separately: "Report.PDF" becomes
    // "Report". A name that is just ".pdf" is kept, since cutting it would leave nothing.
    if (base.size() > 4 && g_ascii_strcasecmp(base.c_str() + base.size() - 4, ".pdf") == 0) base.resize(base.size() - 4);
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_BASENAME, base.c_str());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    return settings;
}

void GtkPrintPresenter::showPrintPanel(platform::PrintInteractionController& controller) {
    if (dialogs_.count(&controller)) return;
    auto dialog = std::make_unique<Dialog>();
    dialog->controller = controller.weak_from_this();
    GtkWidget* widget = gtk_print_unix_dialog_new(controller.printInfo.jobName.c_str(), parent_);
    // The dialog may be destroyed along with its parent; this reference keeps the pointer valid
    // until the entry goes.
    dialog->dialog = GObjectPtr<GtkPrintUnixDialog>::ref(GTK_PRINT_UNIX_DIALOG(widget));
    GtkPrintUnixDialog* print = dialog->dialog.get();
    gtk_window_set_modal(GTK_WINDOW(print), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(print), TRUE);
    // The file goes as it is: the printer itself picks pages, copies and sides; no preview, and a
    // file printer writes PDF only (the bytes are the document's).
    gtk_print_unix_dialog_set_manual_capabilities(print, GTK_PRINT_CAPABILITY_GENERATE_PDF);
    auto settings = settingsFor(controller);
    gtk_print_unix_dialog_set_settings(print, settings.get());
    gtk_print_unix_dialog_set_embed_page_setup(print, FALSE);

    const platform::PrintInteractionController* key = &controller;
    dialog->signals.push_back(SignalConnection::connect<void(GtkDialog*, int)>(
        print, "response", [this, key](GtkDialog*, int response) { respond(key, response); }));
    dialogs_[key] = std::move(dialog);
    gtk_window_present(GTK_WINDOW(print));
}

void GtkPrintPresenter::respond(const platform::PrintInteractionController* key, int response) {
    auto found = dialogs_.find(key);
    if (found == dialogs_.end()) return;
    auto controller = found->second->controller.lock();
    if (!controller) return;
    GtkPrintUnixDialog* print = found->second->dialog.get();
    if (response != GTK_RESPONSE_OK) {
        controller->finishCancelled();
        return;
    }
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print);
    // OK can arrive with no printer selected, which is reported as a failure and not as a cancel.
    if (!printer) {
        controller->finishFailed(printError("No printer was chosen."));
        return;
    }
    // The settings come as a new object owned here, whereas the printer and the page setup are
    // borrowed from the dialog.
    auto settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_unix_dialog_get_settings(print));
    GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(print);
    // The dialog goes when the job has gone out.
    gtk_widget_set_visible(GTK_WIDGET(print), FALSE);
    // The hidden dialog is still in dialogs_, which keeps the borrowed printer and page setup
    // alive; until it is dismissed, showing a panel for this controller again does nothing.
    send(controller, printer, settings.get(), setup);
}

void GtkPrintPresenter::send(const std::shared_ptr<platform::PrintInteractionController>& controller,
                             GtkPrinter* printer, GtkPrintSettings* settings, GtkPageSetup* setup) {
    // Fixed before the job goes out, so finishPrinted reports the settings actually sent, even if
    // the controller changes meanwhile.
    const platform::PrintJobRecord job = recordFor(*controller, printer, settings);
    // The job gets its own copy, apart from the dialog's; without a setup, as from printToPrinter,
    // GTK's defaults apply.
    auto pageSetup = GObjectPtr<GtkPageSetup>::adopt(setup ? gtk_page_setup_copy(setup) : gtk_page_setup_new());
    auto printJob = GObjectPtr<GtkPrintJob>::adopt(
        gtk_print_job_new(controller->printInfo.jobName.c_str(), printer, settings, pageSetup.get()));
    GError* error = nullptr;
    // A file that cannot be opened fails here and is reported at once; later failures come through
    // the callback.
    if (!gtk_print_job_set_source_file(printJob.get(), job.filePath.c_str(), &error)) {
        const std::string why = error && error->message ? error->message : "The file cannot be read.";
        if (error) g_error_free(error);
        controller->finishFailed(printError(why));
        return;
    }
    // A weak pointer lets the controller go while the job is running; the result is then dropped.
    std::weak_ptr<platform::PrintInteractionController> weak = controller;
    using Sent = BoxFor<void(const GError*)>;
    Sent::Box* box = Sent::make([weak, job](const GError* failure) {
        const std::string why = failure && failure->message ? failure->message : "";
        // Kept apart from the text, because a failure may carry no message and must still not
        // count as printed.
        const bool failed = failure != nullptr;
        // Heard on a later turn: the job's own call must have returned first.
        platform::MainLoop::main().post([weak, job, failed, why] {
            auto owner = weak.lock();
            if (!owner) return;
            if (failed) owner->finishFailed(printError(why.empty() ? "The job was not printed." : why));
            else owner->finishPrinted(job);
        });
    });
    // The box lives on the heap because the answer comes after this method has returned; GTK frees
    // it through the destroy function.
    gtk_print_job_send(
        printJob.get(), [](GtkPrintJob*, gpointer data, const GError* failure) { Sent::Box::call(failure, data); }, box,
        &Sent::Box::destroy);
}

void GtkPrintPresenter::printToPrinter(platform::PrintInteractionController& controller, const std::string& printer,
                                       const std::string& outputPath) {
    // State shared by the timer and the printer search. Whichever comes first sets done, and the
    // other then does nothing, so the controller gets one outcome from the search.
    struct Search {
        std::weak_ptr<platform::PrintInteractionController> controller;
        std::string name;
        std::string outputPath;
        bool done = false;
        SourceHandle timeout;
    };
    auto search = std::make_shared<Search>();
    search->controller = controller.weak_from_this();
    search->name = printer;
    search->outputPath = outputPath;
    // Capturing the shared pointer keeps the search alive after this method returns.
    search->timeout = SourceHandle::timeout(kPrinterSearchSeconds, [search]() {
        if (!search->done) {
            search->done = true;
            if (auto owner = search->controller.lock())
                owner->finishFailed(printError("The printer '" + search->name + "' was not found."));
        }
        return false;
    });
    using Found = BoxFor<gboolean(GtkPrinter*)>;
    Found::Box* box = Found::make(
        [search](GtkPrinter* candidate) -> gboolean {
            // FALSE asks GTK for the next printer and TRUE ends the search. The name must match
            // exactly, including case.
            if (search->done || !candidate || search->name != gtk_printer_get_name(candidate)) return FALSE;
            search->done = true;
            search->timeout.cancel();
            auto owner = search->controller.lock();
            // With the controller gone there is nobody to print for, so the search stops and
            // nothing is sent.
            if (!owner) return TRUE;
            auto settings = settingsFor(*owner);
            gtk_print_settings_set_printer(settings.get(), search->name.c_str());
            if (!search->outputPath.empty()) {
                // The path travels as a URI in the settings, and recordFor turns it back into the
                // job's outputPath. A path that cannot be converted leaves the setting out.
                if (gchar* uri = g_filename_to_uri(search->outputPath.c_str(), nullptr, nullptr)) {
                    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
                    g_free(uri);
                }
            }
            // The handler captures the search and not the presenter, so it does not depend on the
            // presenter still being there.
            send(owner, candidate, settings.get(), nullptr);
            return TRUE;
        },
        FALSE);
    // The last argument asks GTK not to wait for the printers, so they may arrive after this
    // returns; that is why a missing one is settled by the timer.
    gtk_enumerate_printers(&Found::Box::call, box, &Found::Box::destroy, FALSE);
}

void GtkPrintPresenter::dismissPrintPanel(platform::PrintInteractionController& controller) {
    auto found = dialogs_.find(&controller);
    if (found == dialogs_.end()) return;
    // Taken out of the map before the window is destroyed, so a repeated dismissal finds nothing.
    // The handler goes first too, so the closing window cannot call respond().
    std::unique_ptr<Dialog> dialog = std::move(found->second);
    dialogs_.erase(found);
    dialog->signals.clear();
    gtk_window_destroy(GTK_WINDOW(dialog->dialog.get()));
}

GtkPrintUnixDialog* GtkPrintPresenter::dialogFor(const platform::PrintInteractionController& controller) const {
    auto found = dialogs_.find(&controller);
    return found == dialogs_.end() ? nullptr : found->second->dialog.get();
}

}  // namespace gui
