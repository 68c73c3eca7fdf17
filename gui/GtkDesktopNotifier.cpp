/*
 * Sends notifications through a GApplication and tells a callback which one the user activated.
 * Both factories store the application and callback and then add an action that takes a string;
 * each notification carries its id as that action's target, so activation brings the id back.
 * Before sending, the session bus is asked whether a notification service runs or can be started.
 * The destructor takes the action out again, since a borrowed application can outlive the
 * notifier.
 */
#include "GtkDesktopNotifier.h"

#include "platform/Log.h"

namespace gui {

namespace {

constexpr const char* kFallbackId = "org.zelvo.Reader";
// Has to match the action name in show(), where the "app." prefix stands for the application's
// action map.
constexpr const char* kActionName = "open-notification";
// How long the bus may take to say whether a notification service runs.
constexpr int kBusQueryMilliseconds = 500;

}  // namespace

std::shared_ptr<GtkDesktopNotifier> GtkDesktopNotifier::create(const std::string& applicationId, Activation onActivate,
                                                               std::string* error) {
    std::shared_ptr<GtkDesktopNotifier> notifier(new GtkDesktopNotifier());
    // g_application_new requires a valid id, so an invalid one is replaced before it gets there.
    notifier->applicationId_ = g_application_id_is_valid(applicationId.c_str()) ? applicationId : kFallbackId;
    notifier->onActivate_ = std::move(onActivate);
    // Not unique: a second reader (a test, a preview) must not hand its work to the first.
    notifier->application_ = GObjectPtr<GApplication>::adopt(
        g_application_new(notifier->applicationId_.c_str(), G_APPLICATION_NON_UNIQUE));
    // The action is added before registration, so it is in place once the application is on the
    // bus.
    notifier->addAction();
    GError* failure = nullptr;
    if (!g_application_register(notifier->application_.get(), nullptr, &failure)) {
        if (error) *error = failure ? failure->message : "the application cannot register";
        if (failure) g_error_free(failure);
        return nullptr;
    }
    return notifier;
}

std::shared_ptr<GtkDesktopNotifier> GtkDesktopNotifier::createFor(GApplication* application, Activation onActivate) {
    if (!application) return nullptr;
    std::shared_ptr<GtkDesktopNotifier> notifier(new GtkDesktopNotifier());
    const char* id = g_application_get_application_id(application);
    notifier->applicationId_ = id ? id : kFallbackId;
    notifier->onActivate_ = std::move(onActivate);
    // Takes a reference of its own because the caller owns this application; create() adopts the
    // one it has just made.
    notifier->application_ = GObjectPtr<GApplication>::ref(application);
    notifier->addAction();
    return notifier;
}

void GtkDesktopNotifier::addAction() {
    action_ = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kActionName, G_VARIANT_TYPE_STRING));
    // A plain pointer, as a shared one held by the handler would keep the notifier alive through
    // its own connection. The destructor therefore has to disconnect.
    GtkDesktopNotifier* self = this;
    activated_ = SignalConnection::connect<void(GSimpleAction*, GVariant*)>(
        action_.get(), "activate", [self](GSimpleAction*, GVariant* parameter) {
            if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
            const std::string id = g_variant_get_string(parameter, nullptr);
            if (self->onActivate_) self->onActivate_(id);
        });
    g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(action_.get()));
}

GtkDesktopNotifier::~GtkDesktopNotifier() {
    // Disconnected first, so that no activation can reach a notifier that is being destroyed.
    activated_.disconnect();
    if (application_) g_action_map_remove_action(G_ACTION_MAP(application_.get()), kActionName);
}

bool GtkDesktopNotifier::serviceAvailable() const {
    // The names GIO sends notifications to outside a sandbox; the freedesktop one may also be
    // started on demand by the bus.
    GDBusConnection* bus = application_ ? g_application_get_dbus_connection(application_.get()) : nullptr;
    if (!bus) return false;
    // Each question blocks the caller for at most 500 ms, and three can be asked, so a silent bus
    // may cost about 1.5 seconds. A failure or an answer of another type comes back as null.
    auto ask = [bus](const char* method, GVariant* parameters, const char* answerType) -> GVariant* {
        return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                           method, parameters, G_VARIANT_TYPE(answerType), G_DBUS_CALL_FLAGS_NONE,
                                           kBusQueryMilliseconds, nullptr, nullptr);
    };
    for (const char* name : {"org.gtk.Notifications", "org.freedesktop.Notifications"}) {
        GVariant* answer = ask("NameHasOwner", g_variant_new("(s)", name), "(b)");
        // A failed question does not settle the matter; the next name is still tried.
        if (!answer) continue;
        gboolean owned = FALSE;
        g_variant_get(answer, "(b)", &owned);
        g_variant_unref(answer);
        if (owned) return true;
    }
    bool activatable = false;
    if (GVariant* answer = ask("ListActivatableNames", nullptr, "(as)")) {
        GVariantIter* names = nullptr;
        g_variant_get(answer, "(as)", &names);
        const gchar* name = nullptr;
        // "&s" lends the string from the answer without copying, so the answer is released only
        // after the loop.
        while (names && g_variant_iter_next(names, "&s", &name))
            if (g_strcmp0(name, "org.freedesktop.Notifications") == 0) activatable = true;
        if (names) g_variant_iter_free(names);
        g_variant_unref(answer);
    }
    return activatable;
}

// True means that the notification was handed to GIO, not that the user has seen it.
bool GtkDesktopNotifier::show(const std::string& id, const std::string& title, const std::string& body) {
    if (!serviceAvailable()) return false;
    GObjectPtr<GNotification> notification = GObjectPtr<GNotification>::adopt(g_notification_new(title.c_str()));
    g_notification_set_body(notification.get(), body.c_str());
    g_notification_set_default_action_and_target_value(notification.get(), "app.open-notification",
                                                       g_variant_new_string(id.c_str()));
    // The id also names the notification for the desktop: sending the same id again replaces the
    // earlier one, and withdraw() uses it to take it back.
    g_application_send_notification(application_.get(), id.c_str(), notification.get());
    return true;
}

void GtkDesktopNotifier::withdraw(const std::string& id) {
    g_application_withdraw_notification(application_.get(), id.c_str());
}

}  // namespace gui
