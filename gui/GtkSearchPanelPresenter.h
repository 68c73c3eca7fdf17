#pragma once
// Search panels as modal dialogs over a window: a search entry, and below it the matches (title
// and kind) as rows. Typing searches again; the arrow keys in the entry choose a match; activating
// a row (click, Enter on it) or Enter in the entry picks one (the chosen match, else the first);
// Escape or closing the dialog closes the panel. The dialog goes when the panel closes, whoever
// closes it.
//
// Main thread only.

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/ui/SearchPanel.h"

namespace gui {

class GtkSearchPanelPresenter : public platform::SearchPanelPresenter {
public:
    explicit GtkSearchPanelPresenter(GtkWindow* parent);
    ~GtkSearchPanelPresenter() override;
    GtkSearchPanelPresenter(const GtkSearchPanelPresenter&) = delete;
    GtkSearchPanelPresenter& operator=(const GtkSearchPanelPresenter&) = delete;

    void showPanel(platform::SearchPanel& panel) override;
    void panelChanged(platform::SearchPanel& panel) override;
    void dismissPanel(platform::SearchPanel& panel) override;

    // The dialog of a shown panel, its entry and its list of matches (tests); nullptr when none.
    GtkWindow* dialogFor(const platform::SearchPanel& panel) const;
    GtkWidget* entryOf(const platform::SearchPanel& panel) const;
    GtkWidget* listOf(const platform::SearchPanel& panel) const;

private:
    struct Dialog {
        std::weak_ptr<platform::SearchPanel> panel;
        GObjectPtr<GtkWindow> window;
        GtkWidget* entry = nullptr;
        GtkWidget* list = nullptr;
        GtkWidget* status = nullptr;
        std::vector<SignalConnection> signals;
    };
    const Dialog* find(const platform::SearchPanel& panel) const;
    void fill(Dialog& dialog, const platform::SearchPanel& panel);
    void pick(const platform::SearchPanel* key, int row);
    // Chooses the match `step` rows below (above, when negative) the chosen one; false when the
    // panel has no dialog.
    bool moveChoice(const platform::SearchPanel* key, int step);

    GtkWindow* parent_;
    std::map<const platform::SearchPanel*, std::unique_ptr<Dialog>> dialogs_;
};

}  // namespace gui
