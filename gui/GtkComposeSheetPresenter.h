#pragma once
// Compose sheets as modal dialogs over a window: the network, the text of the post (shown as
// text), its links and thumbnails of its pictures, with Cancel and Post. Post keeps the post (the
// sheet's Post), Cancel drops it; closing the dialog by the window manager or Escape is Cancel.
// The dialog goes when the sheet goes, whoever takes it away.
//
// Main thread only.

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

#include "CCallback.h"
#include "DialogWindow.h"
#include "GObjectPtr.h"
#include "platform/ui/ComposeSheet.h"

namespace gui {

class GtkComposeSheetPresenter : public platform::ComposeSheetPresenter {
public:
    explicit GtkComposeSheetPresenter(GtkWindow* parent);
    ~GtkComposeSheetPresenter() override;
    GtkComposeSheetPresenter(const GtkComposeSheetPresenter&) = delete;
    GtkComposeSheetPresenter& operator=(const GtkComposeSheetPresenter&) = delete;

    void showSheet(platform::ComposeSheet& sheet) override;
    void dismissSheet(platform::ComposeSheet& sheet) override;

    // The dialog of a shown sheet, its Post and Cancel buttons and its thumbnails (tests); nullptr
    // (or none) when the sheet is not shown.
    GtkWindow* dialogFor(const platform::ComposeSheet& sheet) const;
    GtkWidget* postButtonOf(const platform::ComposeSheet& sheet) const;
    GtkWidget* cancelButtonOf(const platform::ComposeSheet& sheet) const;
    GtkWidget* textViewOf(const platform::ComposeSheet& sheet) const;
    std::vector<GtkWidget*> thumbnailsOf(const platform::ComposeSheet& sheet) const;

private:
    struct Dialog {
        std::weak_ptr<platform::ComposeSheet> sheet;
        GObjectPtr<GtkWindow> window;
        GtkWidget* post = nullptr;
        GtkWidget* cancel = nullptr;
        GtkWidget* text = nullptr;
        std::vector<GtkWidget*> thumbnails;
        std::vector<SignalConnection> signals;
    };
    const Dialog* find(const platform::ComposeSheet& sheet) const;
    void answer(const platform::ComposeSheet* key, bool post);

    GtkWindow* parent_;
    DialogTable<platform::ComposeSheet, Dialog> dialogs_;
};

}  // namespace gui
