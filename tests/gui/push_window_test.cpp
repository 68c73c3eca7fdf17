// Notifications in a real window: while the window is in use a notification shows as the in-app
// banner over the home page and the page hears the new count; while the window is minimized it goes
// to the desktop's notification service as a GNotification, and activating it there opens it in
// the reader. The desktop's service is a recording one on a private session bus (GLib's GTestDBus).
// Needs a display (run under xvfb-run).

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "GtkDesktopNotifier.h"
#include "engagement/ZLNotificationDataManager.h"
#include "platform/ui/PushTransport.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ToastView.h"
#include "reader_window_support.h"

namespace {

using platform::Json;
using webtest::spinUntil;

// The desktop's notification service on a bus of our own: it records every notification it is
// asked to show and can report one as activated, as a notification bubble does when clicked.
class RecordingNotificationService {
public:
    struct Shown {
        guint32 id;
        std::string summary, body;
        std::vector<std::string> actions;
    };

    explicit RecordingNotificationService(const std::string& address) {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!connection_) {
            error_ = error ? error->message : "no connection";
            if (error) g_error_free(error);
            return;
        }
        static const char* kIntrospection =
            "<node><interface name='org.freedesktop.Notifications'>"
            "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
            "<arg type='u' direction='out'/></method>"
            "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
            "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
            "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
            "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
            "</interface></node>";
        info_ = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable = {&RecordingNotificationService::call, nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                                          info_->interfaces[0], &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
            nullptr, &error);
        if (!reply) {
            error_ = error ? error->message : "the name was not given";
            if (error) g_error_free(error);
            return;
        }
        g_variant_unref(reply);
    }

    ~RecordingNotificationService() {
        if (connection_ && registration_) g_dbus_connection_unregister_object(connection_, registration_);
        if (connection_) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        if (info_) g_dbus_node_info_unref(info_);
    }

    const std::string& error() const { return error_; }
    const std::vector<Shown>& shown() const { return shown_; }

    // The user clicked the notification.
    void activate(guint32 id) {
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                      "ActionInvoked", g_variant_new("(us)", id, "default"), nullptr);
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }

private:
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<RecordingNotificationService*>(data);
        const std::string name = method;
        if (name == "Notify") {
            const gchar *appName, *icon, *summary, *body;
            guint32 replaces;
            GVariantIter* actions;
            GVariant* hints;
            gint32 timeout;
            g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &appName, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
            Shown shown{++self->nextId_, summary, body, {}};
            const gchar* action;
            while (g_variant_iter_next(actions, "&s", &action)) shown.actions.push_back(action);
            g_variant_iter_free(actions);
            g_variant_unref(hints);
            self->shown_.push_back(shown);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", shown.id));
        } else if (name == "GetCapabilities") {
            const gchar* caps[] = {"actions", "body", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "recorder", "test", "1", "1.2"));
        } else {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint registration_ = 0;
    guint32 nextId_ = 0;
    std::vector<Shown> shown_;
    std::string error_;
};

// The whole test process talks to a session bus of its own (GLib's GTestDBus), up before any test
// and so before anything opens the process's session bus: the desktop notification test puts its
// recording notification service there, and no test reaches the desktop's own bus or starts one.
class PrivateSessionBus : public ::testing::Environment {
public:
    std::string address;
    std::string failure;

    void SetUp() override {
        gchar* daemon = g_find_program_in_path("dbus-daemon");
        if (!daemon) {
            failure = "no dbus-daemon on this machine for a private session bus";
            return;
        }
        g_free(daemon);
        // Bringing the bus up clears the display, which the windows need.
        const char* display = g_getenv("DISPLAY");
        const std::string keptDisplay = display ? display : "";
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        if (!keptDisplay.empty()) g_setenv("DISPLAY", keptDisplay.c_str(), TRUE);
        address = g_test_dbus_get_bus_address(bus_) ? g_test_dbus_get_bus_address(bus_) : "";
        if (address.empty()) failure = "the private session bus did not start";
    }

    void TearDown() override {
        if (!bus_) return;
        // Connections the tests' windows made stay open: the process must not end when the bus goes.
        if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(session, FALSE);
            g_object_unref(session);
        }
        g_test_dbus_stop(bus_);
        g_object_unref(bus_);
        bus_ = nullptr;
    }

private:
    GTestDBus* bus_ = nullptr;
};

PrivateSessionBus& privateBus() {
    static PrivateSessionBus* bus = new PrivateSessionBus;
    return *bus;
}

[[maybe_unused]] ::testing::Environment* const kPrivateBus = ::testing::AddGlobalTestEnvironment(&privateBus());

class PushWindowTest : public readertest::ReaderWindowTest {
protected:
    void TearDown() override {
        platform::PushTransport::shared().setDesktopNotifier(nullptr);
        ReaderWindowTest::TearDown();
    }

    // The home page of the sample publication in the window, the banner switched on.
    void launchToHome() {
        startServer();
        makeBundle();
        newWindowedProcess();
        platform::Bundle::main().setInfoValue("EnableInAppNotificationForAPN", true);
        launchInWindow();
        ASSERT_TRUE(waitForHomePage());
    }

    static Json payload(const std::string& id, const std::string& alert) {
        return Json{{"id", id}, {"aps", {{"alert", alert}}}, {"params", Json::object()}};
    }

    static size_t storedCount() {
        const auto file = ZLNotificationDataManager::readStoredNotificationsFromFile();
        return file && file->contains(kNotifArrayKey) ? (*file)[kNotifArrayKey].size() : 0;
    }
};

TEST_F(PushWindowTest, WhileTheWindowIsInUseANotificationShowsAsTheBanner) {
    ASSERT_NO_FATAL_FAILURE(launchToHome());
    ASSERT_EQ(platform::Application::shared().applicationState(), platform::ApplicationState::Active);
    platform::PushTransport::shared().deliver({payload("w1", "The evening ferry leaves at 21:40"), false, false});

    auto window = delegate().window();
    ASSERT_TRUE(window);
    auto* toast = dynamic_cast<platform::ToastView*>(window->viewWithTag(platform::ToastView::kTag));
    ASSERT_TRUE(toast) << "no banner";
    EXPECT_EQ(toast->textLabel().text(), "The evening ferry leaves at 21:40");
    EXPECT_EQ(storedCount(), 1u);
    // The home page registered "notificationCallback" and heard the count.
    ASSERT_TRUE(spinUntil([this] { return pageValue("document.getElementById('notification-count').textContent") == "1 new"; }, 10))
        << pageValue("document.getElementById('notification-count').textContent");

    const std::string path = webtest::outputPath("push-banner-window.png");
    ASSERT_TRUE(spinUntil([&] { host_->sync(); return gui::waitForFrames(host_->contentWidget(), 2, 2) && !host_->saveScreenshot(path); }, 10));
    const auto picture = viewtest::Picture::load(path);
    ASSERT_TRUE(picture);
    // The banner's dark band across the top, below the status bar, over the page.
    const platform::Rect band(200, 30, 368, 20);
    EXPECT_GT(picture->count(band, 0x000000, 90), 368 * 20 / 3) << "the banner is not drawn at the top";
    toast->dismiss();

    // The icon badge shows in the window's title (the window names itself at the end of its next frame).
    platform::Application::shared().setApplicationIconBadgeNumber(2);
    EXPECT_TRUE(spinUntil([&] { return host_->title().find("(2)") != std::string::npos; }, 10)) << host_->title();
    platform::Application::shared().setApplicationIconBadgeNumber(0);
    EXPECT_TRUE(spinUntil([&] { return host_->title().find("(") == std::string::npos; }, 10)) << host_->title();
}

TEST_F(PushWindowTest, MinimizedTheDesktopShowsItAndActivatingItOpensIt) {
    if (privateBus().address.empty()) GTEST_SKIP() << privateBus().failure;
    const std::string address = privateBus().address;
    {
        RecordingNotificationService service(address);
        ASSERT_TRUE(service.error().empty()) << service.error();
        ASSERT_NO_FATAL_FAILURE(launchToHome());

        std::vector<std::string> opened;
        std::string error;
        auto notifier = gui::GtkDesktopNotifier::create(
            platform::Bundle::main().bundleIdentifier(),
            [&](const std::string& id) {
                opened.push_back(id);
                platform::PushTransport::shared().activateDesktopNotification(id);
            },
            &error);
        ASSERT_TRUE(notifier) << error;
        auto& transport = platform::PushTransport::shared();
        transport.setDesktopNotifier(notifier);
        transport.registerUserNotificationSettings(platform::PushTransport::Badge | platform::PushTransport::Alert);

        // Minimized: the application goes to the background, as the windowed run has it.
        host_->setDrivesApplicationLifecycle(true);
        host_->windowMinimizedChanged(true);
        ASSERT_EQ(platform::Application::shared().applicationState(), platform::ApplicationState::Background);
        transport.deliver({payload("m1", "Storm warning for the outer harbour"), false, false});
        ASSERT_TRUE(spinUntil([&] { return !service.shown().empty(); }, 10)) << "the desktop service was not asked";
        EXPECT_EQ(service.shown()[0].body, "Storm warning for the outer harbour");
        EXPECT_EQ(service.shown()[0].summary, platform::Bundle::main().displayName());
        EXPECT_NE(std::find(service.shown()[0].actions.begin(), service.shown()[0].actions.end(), "default"),
                  service.shown()[0].actions.end());
        // Not opened yet: it waits on the desktop.
        EXPECT_EQ(storedCount(), 0u);

        service.activate(service.shown()[0].id);
        ASSERT_TRUE(spinUntil([&] { return storedCount() == 1; }, 10)) << "activating it did not open it";
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(kLaunchSource).value_or(""), "Notification");
        EXPECT_EQ(platform::Application::shared().applicationState(), platform::ApplicationState::Active);

        host_->setDrivesApplicationLifecycle(false);
        transport.setDesktopNotifier(nullptr);
        notifier.reset();
        viewtest::spinFor(0.2);
    }
}

}  // namespace
