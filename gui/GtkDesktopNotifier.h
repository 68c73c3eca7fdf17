#pragma once
// Notifications on the desktop: a GApplication (its own, named by the bundle identifier, or the
// window run's application) sends each one as a
// GNotification whose default action ("app.open-notification" with the notification's id) comes
// back here when the user activates it. The desktop's notification service (on the session bus)
// decides how it shows; without one nothing is sent and the caller hears so.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CCallback.h"
#include "GObjectPtr.h"
#include "platform/ui/PushTransport.h"

namespace gui {

class GtkDesktopNotifier : public platform::DesktopNotifier {
public:
    using Activation = std::function<void(const std::string& id)>;

    // Registers the application on the session bus. `applicationId` must be a valid application
    // id (else "org.zelvo.Reader" is used). nullptr, with the reason, when there is no session bus.
    static std::shared_ptr<GtkDesktopNotifier> create(const std::string& applicationId, Activation onActivate,
                                                      std::string* error = nullptr);
    // Sends through `application`, already registered (the window run's own), whose action map
    // takes the notifications' action.
    static std::shared_ptr<GtkDesktopNotifier> createFor(GApplication* application, Activation onActivate);
    ~GtkDesktopNotifier() override;
    GtkDesktopNotifier(const GtkDesktopNotifier&) = delete;
    GtkDesktopNotifier& operator=(const GtkDesktopNotifier&) = delete;

    // False, sending nothing, while no notification service runs on the session bus.
    bool show(const std::string& id, const std::string& title, const std::string& body) override;
    void withdraw(const std::string& id) override;

    GApplication* application() const { return application_.get(); }
    const std::string& applicationId() const { return applicationId_; }

private:
    GtkDesktopNotifier() = default;
    void addAction();
    bool serviceAvailable() const;

    std::string applicationId_;
    GObjectPtr<GApplication> application_;
    GObjectPtr<GSimpleAction> action_;
    SignalConnection activated_;
    Activation onActivate_;
};

}  // namespace gui
