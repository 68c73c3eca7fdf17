#pragma once
// Mail composers as modal dialogs over a window: the recipients, the subject and the message's
// text (HTML shown as its text, never rendered), with Cancel, Open in Mail Program and Keep. Keep
// files the message in the outbox (the composer's Keep), Open in Mail Program files it and hands
// the file to the desktop's mail program, Cancel drops it; closing the dialog by the window manager or
// Escape is Cancel. The dialog goes when the composer finishes, whoever finishes it.
//
// Main thread only.

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

#include "CCallback.h"
#include "DialogWindow.h"
#include "GObjectPtr.h"
#include "platform/ui/MailComposer.h"

namespace gui {

class GtkMailComposerPresenter : public platform::MailComposerPresenter {
public:
    explicit GtkMailComposerPresenter(GtkWindow* parent);
    ~GtkMailComposerPresenter() override;
    GtkMailComposerPresenter(const GtkMailComposerPresenter&) = delete;
    GtkMailComposerPresenter& operator=(const GtkMailComposerPresenter&) = delete;

    void showComposer(platform::MailComposer& composer) override;
    void dismissComposer(platform::MailComposer& composer) override;

    // The dialog of a shown composer and its Keep and Cancel buttons (tests); nullptr when none.
    GtkWindow* dialogFor(const platform::MailComposer& composer) const;
    GtkWidget* keepButtonOf(const platform::MailComposer& composer) const;
    GtkWidget* openButtonOf(const platform::MailComposer& composer) const;
    GtkWidget* cancelButtonOf(const platform::MailComposer& composer) const;

private:
    struct Dialog {
        std::weak_ptr<platform::MailComposer> composer;
        GObjectPtr<GtkWindow> window;
        GtkWidget* keep = nullptr;
        GtkWidget* open = nullptr;
        GtkWidget* cancel = nullptr;
        std::vector<SignalConnection> signals;
    };
    const Dialog* find(const platform::MailComposer& composer) const;
    enum class Answer { Keep, Open, Cancel };
    void answer(const platform::MailComposer* key, Answer answer);

    GtkWindow* parent_;
    DialogTable<platform::MailComposer, Dialog> dialogs_;
};

}  // namespace gui
