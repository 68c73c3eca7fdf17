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

TEST(KeyInputTest, TextFieldsKeepTheirKeysButNotEscapeOrAltLeft) {
    ASSERT_TRUE(webtest::displayReady()) << "no display: run under xvfb-run";
    GtkWidget* entry = g_object_ref_sink(gtk_entry_new());
    GtkWidget* label = g_object_ref_sink(gtk_label_new("page"));
    // An entry's focus sits in its inner text widget: the walk up finds the entry.
    GtkWidget* inner = gtk_widget_get_first_child(entry);
    ASSERT_NE(inner, nullptr);
    const GdkModifierType none = GdkModifierType(0);
    EXPECT_TRUE(gui::focusTakesKeyFirst(GDK_KEY_BackSpace, none, inner));
    EXPECT_TRUE(gui::focusTakesKeyFirst(GDK_KEY_Left, none, entry));
    EXPECT_TRUE(gui::focusTakesKeyFirst(GDK_KEY_Home, none, entry));
    EXPECT_FALSE(gui::focusTakesKeyFirst(GDK_KEY_Escape, none, entry));
    EXPECT_FALSE(gui::focusTakesKeyFirst(GDK_KEY_Left, GDK_ALT_MASK, entry));
    EXPECT_FALSE(gui::focusTakesKeyFirst(GDK_KEY_a, none, entry)) << "no command at all";
    EXPECT_FALSE(gui::focusTakesKeyFirst(GDK_KEY_BackSpace, none, label));
    EXPECT_FALSE(gui::focusTakesKeyFirst(GDK_KEY_BackSpace, none, nullptr));
    // A page keeps BackSpace for its fields; the arrows and page keys go to the screens first.
    GtkWidget* page = g_object_ref_sink(webkit_web_view_new());
    EXPECT_TRUE(gui::focusTakesKeyFirst(GDK_KEY_BackSpace, none, page));
    EXPECT_FALSE(gui::focusTakesKeyFirst(GDK_KEY_Right, none, page));
    EXPECT_FALSE(gui::focusTakesKeyFirst(GDK_KEY_End, none, page));
    g_object_unref(page);
    g_object_unref(label);
    g_object_unref(entry);
}

}  // namespace
