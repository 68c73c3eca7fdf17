#pragma once
// The "open in" menu in the window: the desktop's application chooser for the file's type. The
// program picked opens the file; closing the chooser hands nothing over. The menu goes when the
// controller takes it away, whoever asks.
//
// Main thread only.

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/ui/DocumentInteractionController.h"

namespace gui {

class GtkOpenInPresenter : public platform::DocumentInteractionPresenter {
public:
    explicit GtkOpenInPresenter(GtkWindow* parent);
    ~GtkOpenInPresenter() override;
    GtkOpenInPresenter(const GtkOpenInPresenter&) = delete;
    GtkOpenInPresenter& operator=(const GtkOpenInPresenter&) = delete;

    void showOpenInMenu(platform::DocumentInteractionController& controller) override;
    void dismissOpenInMenu(platform::DocumentInteractionController& controller) override;

    // The chooser of a shown menu (tests); nullptr when none.
    GtkWidget* chooserFor(const platform::DocumentInteractionController& controller) const;

private:
    struct Chooser {
        std::weak_ptr<platform::DocumentInteractionController> controller;
        GObjectPtr<GtkWidget> dialog;
        std::vector<SignalConnection> signals;
    };
    void respond(const platform::DocumentInteractionController* key, int response);

    GtkWindow* parent_;
    std::map<const platform::DocumentInteractionController*, std::unique_ptr<Chooser>> choosers_;
};

}  // namespace gui
