#pragma once
// Printing in the window: GTK's print dialog for a shown print panel, and a print job that sends
// the file itself (a PDF: CUPS printers and "Print to File" take it as it is) to the printer the
// user picked, with the dialog's settings and pages. A job sent without a panel goes to a printer
// named by the caller. The controller hears when the job has gone out, failed or was cancelled.
//
// Main thread only.

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/ui/PrintInteractionController.h"

namespace gui {

class GtkPrintPresenter : public platform::PrintInteractionPresenter {
public:
    explicit GtkPrintPresenter(GtkWindow* parent);
    ~GtkPrintPresenter() override;
    GtkPrintPresenter(const GtkPrintPresenter&) = delete;
    GtkPrintPresenter& operator=(const GtkPrintPresenter&) = delete;

    void showPrintPanel(platform::PrintInteractionController& controller) override;
    void dismissPrintPanel(platform::PrintInteractionController& controller) override;
    void printToPrinter(platform::PrintInteractionController& controller, const std::string& printer,
                        const std::string& outputPath) override;

    // The dialog of a shown panel (tests); nullptr when none.
    GtkPrintUnixDialog* dialogFor(const platform::PrintInteractionController& controller) const;

    // The settings a panel starts from: duplex on the long edge, the job's name as the file name
    // of a file printer.
    static GObjectPtr<GtkPrintSettings> settingsFor(const platform::PrintInteractionController& controller);

private:
    struct Dialog {
        std::weak_ptr<platform::PrintInteractionController> controller;
        GObjectPtr<GtkPrintUnixDialog> dialog;
        std::vector<SignalConnection> signals;
    };
    void respond(const platform::PrintInteractionController* key, int response);
    // Sends the file to `printer`; the controller hears the end.
    static void send(const std::shared_ptr<platform::PrintInteractionController>& controller, GtkPrinter* printer,
                     GtkPrintSettings* settings, GtkPageSetup* setup);

    GtkWindow* parent_;
    std::map<const platform::PrintInteractionController*, std::unique_ptr<Dialog>> dialogs_;
};

}  // namespace gui
