#pragma once
// The window run's application (a GApplication handling "open"): one reader per home folder on
// the desktop. Its id is the
// bundle identifier followed by a digest of the home folder, so that readers on two homes are two
// applications. The first reader to register on the session bus is the one that runs; a later
// one (`isRemote`) hands its links over the bus to the first one's "open" signal, or, without
// links, asks it to come to the front ("activate"), and exits. Without a session bus every reader
// runs alone and nothing fails.
//
// Main thread: the signals come from the default main context, which the platform's loop runs.
// A plain GApplication, not a GtkApplication: the loop is the platform's, never
// g_application_run, and a GtkApplication registered outside it keeps its start-up's hold on the
// session bus and warns when it goes; the window needs none of what GtkApplication adds.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CCallback.h"
#include "GObjectPtr.h"

namespace gui {

class GtkReaderApplication {
public:
    using OpenHandler = std::function<void(const std::vector<std::string>& uris)>;
    using ActivateHandler = std::function<void()>;

    // "<bundle id>.h<first 16 hex digits of the SHA-256 of the home folder>"; a bundle identifier
    // that is no valid application id gives way to "org.zelvo.Reader".
    static std::string applicationIdFor(const std::string& bundleIdentifier, const std::string& homeFolder);

    // Makes and registers the application. nullptr, with the reason, only when the
    // registration itself fails; a missing session bus is no failure.
    static std::unique_ptr<GtkReaderApplication> create(const std::string& applicationId, std::string* error = nullptr);
    ~GtkReaderApplication();
    GtkReaderApplication(const GtkReaderApplication&) = delete;
    GtkReaderApplication& operator=(const GtkReaderApplication&) = delete;

    // Another reader on the same home folder runs already.
    bool isRemote() const;
    // In the reader that is not the first: sends `uris` to the first one ("open"), or an
    // activation when there are none, and waits until the bus has taken the message.
    bool handOver(const std::vector<std::string>& uris, std::string* error = nullptr);
    // In the first reader: what the others' hand-overs do here.
    void setHandlers(OpenHandler onOpen, ActivateHandler onActivate);

    GApplication* application() const { return application_.get(); }
    const std::string& applicationId() const { return applicationId_; }

private:
    GtkReaderApplication() = default;

    std::string applicationId_;
    GObjectPtr<GApplication> application_;
    SignalConnection opened_;
    SignalConnection activated_;
    OpenHandler onOpen_;
    ActivateHandler onActivate_;
};

}  // namespace gui
