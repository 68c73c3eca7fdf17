#pragma once
// Share sheets as modal dialogs over a window: one button per offered target (its icon and title)
// and Cancel. A target's button picks it (the sheet then goes and the target runs); Cancel,
// Escape or closing the dialog cancels the share. The dialog goes when the sheet goes.
//
// Main thread only.

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CCallback.h"
#include "DialogWindow.h"
#include "GObjectPtr.h"
#include "platform/ui/ShareSheet.h"

namespace gui {

class GtkShareSheetPresenter : public platform::ShareSheetPresenter {
public:
    explicit GtkShareSheetPresenter(GtkWindow* parent);
    ~GtkShareSheetPresenter() override;
    GtkShareSheetPresenter(const GtkShareSheetPresenter&) = delete;
    GtkShareSheetPresenter& operator=(const GtkShareSheetPresenter&) = delete;

    void showSheet(platform::ShareSheet& sheet) override;
    void dismissSheet(platform::ShareSheet& sheet) override;

    // The dialog of a shown sheet and the button of one of its targets (tests); nullptr when none.
    GtkWindow* dialogFor(const platform::ShareSheet& sheet) const;
    GtkWidget* buttonFor(const platform::ShareSheet& sheet, const std::string& activityType) const;
    GtkWidget* cancelButtonOf(const platform::ShareSheet& sheet) const;

private:
    struct Dialog {
        std::weak_ptr<platform::ShareSheet> sheet;
        GObjectPtr<GtkWindow> window;
        std::map<std::string, GtkWidget*> buttons;
        GtkWidget* cancel = nullptr;
        std::vector<SignalConnection> signals;
    };
    const Dialog* find(const platform::ShareSheet& sheet) const;
    void choose(const platform::ShareSheet* key, const std::string& type);

    GtkWindow* parent_;
    DialogTable<platform::ShareSheet, Dialog> dialogs_;
};

}  // namespace gui
