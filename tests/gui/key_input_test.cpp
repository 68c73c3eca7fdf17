// Which desktop key stands for which touch, and when the focused widget keeps a key for itself;
// input that floods the loop never holds the web engine's work: an event source that is always
// ready (events coming faster than they are handled) steps back below the engine's priorities
// once they have waited, and takes its priority back after their turn.

#include <gtest/gtest.h>

#include <webkit/webkit.h>

#include "InputFairness.h"
#include "KeyInput.h"
#include "web_support.h"

namespace {

using gui::InputFairness;
using platform::KeyCommand;

TEST(KeyInputTest, KeysBecomeTheScreensCommands) {
    const struct {
        guint key;
        GdkModifierType state;
        std::optional<KeyCommand> command;
    } cases[] = {
        {GDK_KEY_Escape, GdkModifierType(0), KeyCommand::Close},
        {GDK_KEY_Left, GDK_ALT_MASK, KeyCommand::Back},
        {GDK_KEY_BackSpace, GdkModifierType(0), KeyCommand::Back},
        {GDK_KEY_Left, GdkModifierType(0), KeyCommand::Previous},
        {GDK_KEY_Up, GdkModifierType(0), KeyCommand::Previous},
        {GDK_KEY_Right, GdkModifierType(0), KeyCommand::Next},
        {GDK_KEY_Down, GdkModifierType(0), KeyCommand::Next},
        {GDK_KEY_Page_Down, GdkModifierType(0), KeyCommand::NextPage},
        {GDK_KEY_Page_Up, GdkModifierType(0), KeyCommand::PreviousPage},
        {GDK_KEY_Home, GdkModifierType(0), KeyCommand::First},
        {GDK_KEY_End, GdkModifierType(0), KeyCommand::Last},
        // Shift changes nothing; Ctrl and Super keys belong to the window's shortcuts; Alt only
        // with Left.
        {GDK_KEY_End, GDK_SHIFT_MASK, KeyCommand::Last},
        {GDK_KEY_Left, GDK_CONTROL_MASK, std::nullopt},
        {GDK_KEY_Escape, GDK_SUPER_MASK, std::nullopt},
        {GDK_KEY_Right, GDK_ALT_MASK, std::nullopt},
        {GDK_KEY_BackSpace, GDK_ALT_MASK, std::nullopt},
        {GDK_KEY_a, GdkModifierType(0), std::nullopt},
        {GDK_KEY_Return, GdkModifierType(0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gdk_keyval_name(c.key) + std::string(" state ") + std::to_string(c.state));
        EXPECT_EQ(gui::keyCommandFor(c.key, c.state), c.command);
    }
}

// Where a key goes with the focus in a field the person types into, in one that cannot be
// typed into, in a page where nothing is typed, and nowhere; first (before the focused widget)
// and again once the focused widget let it through.
TEST(KeyInputTest, KeysOfATypingFieldNeverLeaveTheScreen) {
    ASSERT_TRUE(webtest::displayReady()) << "no display: run under xvfb-run";
    using gui::KeyRoute;
    GtkWidget* entry = g_object_ref_sink(gtk_entry_new());
    GtkWidget* readOnly = g_object_ref_sink(gtk_entry_new());
    gtk_editable_set_editable(GTK_EDITABLE(readOnly), FALSE);
    GtkWidget* text = g_object_ref_sink(gtk_text_view_new());
    GtkWidget* label = g_object_ref_sink(gtk_label_new("page"));
    GtkWidget* page = g_object_ref_sink(webkit_web_view_new());
    // An entry's focus sits in its inner text widget: the walk up finds the entry.
    GtkWidget* inner = gtk_widget_get_first_child(entry);
    ASSERT_NE(inner, nullptr);
    const GdkModifierType none = GdkModifierType(0);
    const struct {
        const char* where;
        GtkWidget* focus;
        guint key;
        GdkModifierType state;
        KeyRoute first;
        KeyRoute declined;
    } cases[] = {
        {"field", inner, GDK_KEY_Escape, none, KeyRoute::EndTyping, KeyRoute::EndTyping},
        {"field", entry, GDK_KEY_BackSpace, none, KeyRoute::Focus, KeyRoute::Focus},
        {"field", entry, GDK_KEY_Left, GDK_ALT_MASK, KeyRoute::Command, KeyRoute::Command},
        {"field", entry, GDK_KEY_Left, none, KeyRoute::Focus, KeyRoute::Command},
        {"field", entry, GDK_KEY_Home, none, KeyRoute::Focus, KeyRoute::Command},
        {"field", entry, GDK_KEY_a, none, KeyRoute::Focus, KeyRoute::Focus},
        {"text view", text, GDK_KEY_Escape, none, KeyRoute::EndTyping, KeyRoute::EndTyping},
        {"text view", text, GDK_KEY_BackSpace, none, KeyRoute::Focus, KeyRoute::Focus},
        {"read-only field", readOnly, GDK_KEY_Escape, none, KeyRoute::Command, KeyRoute::Command},
        {"read-only field", readOnly, GDK_KEY_BackSpace, none, KeyRoute::Command, KeyRoute::Command},
        {"label", label, GDK_KEY_BackSpace, none, KeyRoute::Command, KeyRoute::Command},
        {"nothing", nullptr, GDK_KEY_Escape, none, KeyRoute::Command, KeyRoute::Command},
        // A page where nothing is typed has BackSpace first; the arrows and page keys go to the
        // screens first.
        {"page", page, GDK_KEY_BackSpace, none, KeyRoute::Focus, KeyRoute::Command},
        {"page", page, GDK_KEY_Escape, none, KeyRoute::Command, KeyRoute::Command},
        {"page", page, GDK_KEY_Right, none, KeyRoute::Command, KeyRoute::Command},
        {"page", page, GDK_KEY_End, none, KeyRoute::Command, KeyRoute::Command},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + gdk_keyval_name(c.key) + " state " + std::to_string(c.state));
        EXPECT_EQ(gui::keyRoute(c.key, c.state, c.focus, false), c.first);
        EXPECT_EQ(gui::keyRoute(c.key, c.state, c.focus, true), c.declined);
    }
    for (GtkWidget* w : {page, label, text, readOnly, entry}) g_object_unref(w);
}

// ---- input fairness -----------------------------------------------------------------------

// A source that is always ready, as the display's events are while they come faster than the
// window handles them; counts its dispatches.
struct Flood {
    GSource* source = g_idle_source_new();
    int dispatched = 0;
    explicit Flood(GMainContext* context) {
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_name(source, "flooding input");
        g_source_set_callback(source, +[](gpointer self) -> gboolean {
            ++static_cast<Flood*>(self)->dispatched;
            return G_SOURCE_CONTINUE;
        }, this, nullptr);
        g_source_attach(source, context);
    }
    ~Flood() {
        g_source_destroy(source);
        g_source_unref(source);
    }
};

// Iterates `context` until `done` or `seconds` have passed; whether `done` came.
template <class Done>
bool iterateUntil(GMainContext* context, Done done, double seconds) {
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    while (!done()) {
        if (g_get_monotonic_time() >= end) return false;
        g_main_context_iteration(context, FALSE);
    }
    return true;
}

// The engine's work at each of its priorities (its message dispatch, its timers) runs while
// input floods, within a few watch periods, and the input goes on being handled at its own
// priority afterwards.
TEST(InputFairnessTest, TheEnginesWorkRunsWhileInputFloods) {
    for (const int enginePriority : {G_PRIORITY_HIGH_IDLE, G_PRIORITY_HIGH_IDLE + 10}) {
        SCOPED_TRACE(enginePriority);
        GMainContext* context = g_main_context_new();
        {
            Flood input(context);
            InputFairness fairness(context, input.source);
            int engineRan = 0;
            GSource* engine = g_timeout_source_new(10);
            g_source_set_priority(engine, enginePriority);
            g_source_set_callback(engine, +[](gpointer ran) -> gboolean {
                ++*static_cast<int*>(ran);
                return G_SOURCE_CONTINUE;
            }, &engineRan, nullptr);
            g_source_attach(engine, context);

            EXPECT_TRUE(iterateUntil(context, [&] { return engineRan >= 3; }, 5))
                << "the engine ran " << engineRan << " times while input was handled " << input.dispatched << " times";
            EXPECT_GE(fairness.yields(), 1u);
            // Between the engine's turns the input keeps its own priority and is handled.
            EXPECT_TRUE(iterateUntil(context, [&] { return g_source_get_priority(input.source) == G_PRIORITY_DEFAULT; }, 5));
            const int before = input.dispatched;
            EXPECT_TRUE(iterateUntil(context, [&] { return input.dispatched > before + 100; }, 5));
            g_source_destroy(engine);
            g_source_unref(engine);
        }
        g_main_context_unref(context);
    }
}

// The window's events come from the display's event source, which is the one watched.
TEST(InputFairnessTest, TheDisplaysEventSourceIsFound) {
    ASSERT_TRUE(webtest::displayReady()) << "no display: run under xvfb-run";
    GSource* source = InputFairness::findDisplayEventSource(g_main_context_default());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(g_source_get_priority(source), G_PRIORITY_DEFAULT) << g_source_get_name(source);
}

}  // namespace
