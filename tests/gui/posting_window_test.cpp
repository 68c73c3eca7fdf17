// The posting screen in a real window: typing in its GtkTextView goes through the screen's
// counter rule, the counter label follows every edit and caret move, and an insertion past 140
// characters is refused whole (the widget shows the text the screen kept).

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "view_support.h"

#include "engagement/ZVPostingViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace {

using platform::Rect;

struct PostingWindow : viewtest::HostedWindowTest {
    PostingWindow() : HostedWindowTest("posting", "posting-", Rect(0, 0, 640, 480)) {}
};

GtkWidget* focusedWidget() {
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        g_object_unref(window);
        if (GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window))) return focus;
    }
    return nullptr;
}

std::string bufferText(GtkTextBuffer* buffer) {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    char* raw = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    std::string text = raw ? raw : "";
    g_free(raw);
    return text;
}

TEST_F(PostingWindow, TypingUpdatesTheCounterAndThe141stCharacterIsRefused) {
    auto posting = std::make_shared<ZVPostingViewController>(kPostingScreenInterfaceFile, std::string(130, 'a'),
                                                             std::weak_ptr<ZVPostingDelegate>());
    root->presentViewController(posting, false);
    ASSERT_TRUE(posting->charCountLabel);
    EXPECT_EQ(posting->charCountLabel->text(), "Remaining:10");

    // A click in the text view gives it the keyboard.
    const platform::Rect field = posting->postTextView->convertRectToView(posting->postTextView->bounds(), nullptr);
    ASSERT_TRUE(viewtest::untilShown(*host));
    host->input().pointerDown(field.center(), 1.0);
    host->input().pointerUp(field.center(), 1.1);
    ASSERT_TRUE(viewtest::spinUntil([] { return focusedWidget() && GTK_IS_TEXT_VIEW(focusedWidget()); }));
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(focusedWidget()));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_place_cursor(buffer, &end);

    gtk_text_buffer_insert_at_cursor(buffer, "Fog lifts", -1);
    EXPECT_EQ(posting->charCountLabel->text(), "Remaining:1");
    gtk_text_buffer_insert_at_cursor(buffer, "!", -1);
    EXPECT_EQ(posting->charCountLabel->text(), "Remaining:0");
    // The 141st character: refused, the widget shows the 140 kept.
    gtk_text_buffer_insert_at_cursor(buffer, "?", -1);
    EXPECT_EQ(posting->charCountLabel->text(), "Remaining:0");
    EXPECT_EQ(posting->postTextView->text().size(), 140u);
    EXPECT_EQ(bufferText(buffer), posting->postTextView->text());

    // Deleting a selection of five: the counter shows 5, and a caret the person moves reaches the view.
    GtkTextIter from, to;
    gtk_text_buffer_get_iter_at_offset(buffer, &from, 0);
    gtk_text_buffer_get_iter_at_offset(buffer, &to, 5);
    gtk_text_buffer_select_range(buffer, &from, &to);
    EXPECT_EQ(posting->postTextView->selectedRange(), (platform::TextView::Range{0, 5}));
    gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
    EXPECT_EQ(posting->charCountLabel->text(), "Remaining:5");
    EXPECT_EQ(posting->postTextView->text().substr(0, 3), "aaa");
    ASSERT_TRUE(viewtest::spinUntil([&] { return picture("counter").width > 0; }));
}

}  // namespace
