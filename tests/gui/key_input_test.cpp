// Which desktop key stands for which touch, and when the focused widget keeps a key for itself.

#include <gtest/gtest.h>

#include <webkit/webkit.h>

#include "KeyInput.h"
#include "web_support.h"

namespace {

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

}  // namespace
