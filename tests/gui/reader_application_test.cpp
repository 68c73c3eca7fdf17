// The window run's application: its id tells home folders apart, and the notifications' action
// sits on it when the notifier sends through it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GtkDesktopNotifier.h"
#include "GtkReaderApplication.h"
#include "web_support.h"

namespace {

using gui::GtkReaderApplication;

// The id depends on both arguments alone: the same pair gives the same id again, and another
// folder gives a different one.
TEST(ReaderApplication, ItsIdIsTheBundleIdentifierAndADigestOfTheHomeFolder) {
    const std::string one = GtkReaderApplication::applicationIdFor("com.zelvo.reader", "/home/a/.local/share/zelvo-reader");
    EXPECT_EQ(one, GtkReaderApplication::applicationIdFor("com.zelvo.reader", "/home/a/.local/share/zelvo-reader"));
    EXPECT_NE(one, GtkReaderApplication::applicationIdFor("com.zelvo.reader", "/home/b/.local/share/zelvo-reader"));
    ASSERT_EQ(one.rfind("com.zelvo.reader.h", 0), 0u) << one;
    // The prefix is 18 characters, so the whole id is 34. An element of an application id may not
    // begin with a digit; the leading "h" keeps the last one valid even if the digest starts with
    // one.
    EXPECT_EQ(one.size(), std::string("com.zelvo.reader.h").size() + 16);
    EXPECT_TRUE(g_application_id_is_valid(one.c_str()));
    // A bundle identifier that cannot name an application gives way, the digest staying.
    for (const char* bundle : {"", "no dots", "1com.zelvo", "com..zelvo"}) {
        SCOPED_TRACE(bundle);
        const std::string id = GtkReaderApplication::applicationIdFor(bundle, "/home/a");
        EXPECT_EQ(id.rfind("org.zelvo.Reader.h", 0), 0u) << id;
        EXPECT_TRUE(g_application_id_is_valid(id.c_str()));
    }
}

TEST(ReaderApplication, TheNotifierSendsThroughItAndItsActionOpensTheNotification) {
    // FAIL returns from the test, so a missing display counts as a failure, not a skip.
    if (!webtest::displayReady()) FAIL() << "no display: run under xvfb-run (xvfb-run -a test_gui)";
    std::string error;
    auto reader = GtkReaderApplication::create(
        GtkReaderApplication::applicationIdFor("com.zelvo.reader.test", testing::TempDir()), &error);
    ASSERT_TRUE(reader) << error;
    // If another process already owned this id, this instance would be remote; the test needs the
    // primary one.
    EXPECT_FALSE(reader->isRemote());
    std::vector<std::string> opened;
    // The callback holds `opened` by reference, so the vector is declared first and outlives the
    // notifier.
    auto notifier = gui::GtkDesktopNotifier::createFor(reader->application(), [&](const std::string& id) { opened.push_back(id); });
    ASSERT_TRUE(notifier);
    EXPECT_EQ(notifier->application(), reader->application());
    EXPECT_EQ(notifier->applicationId(), reader->applicationId());
    // The activation takes over the new variant's floating reference, and the callback has run by
    // the time it returns, so no loop is spun.
    g_action_group_activate_action(G_ACTION_GROUP(reader->application()), "open-notification", g_variant_new_string("n-7"));
    EXPECT_EQ(opened, std::vector<std::string>{"n-7"});
    // Alone, it hands nothing over.
    EXPECT_FALSE(reader->handOver({"zelvo40374://x/article/1/2"}, &error));
    // The application outlives the notifier, so the action has to leave with it.
    notifier.reset();
    EXPECT_FALSE(g_action_map_lookup_action(G_ACTION_MAP(reader->application()), "open-notification"));
}

}  // namespace
