// Interface files with a toolbar and a web view: the bar's items with their outlets and actions,
// the web view made by the backend's factory, and the descriptions refused whole.

#include "UiTest.h"

#include "platform/ui/HeadlessWebView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"

namespace {

using platform::Json;

// Feeds InterfaceFile::fromJson descriptions built in memory and checks what comes back. Both
// tests pass their bar items through screenWithBar, so the view tree around the bar stays fixed
// and only the items vary. One test reads the views, outlets and actions of a good description;
// the other checks that a bad item list yields no file and an error naming the cause. The web view
// factory is static state, so the test that sets it also clears it.
struct InterfaceFileTest : uitest::UiTest {};

// The bar is the first subview, which the first test relies on to find it, and the web view
// already holds the outlet "page", so a bar item asking for that name collides with it.
Json screenWithBar(Json items) {
    return Json{{"view",
                 {{"class", "View"},
                  {"subviews",
                   Json::array({Json{{"class", "Toolbar"}, {"frame", {0, 0, 320, 44}}, {"items", std::move(items)}},
                                Json{{"class", "WebView"}, {"outlet", "page"}, {"frame", {0, 44, 320, 400}}}})}}}};
}

TEST_F(InterfaceFileTest, AToolbarKeepsItsItemsOutletsAndActionsAndTheWebViewComesFromTheFactory) {
    int made = 0;
    platform::WebView::setFactory([&made](const platform::Rect& frame) -> std::shared_ptr<platform::WebView> {
        ++made;
        auto view = std::make_shared<platform::HeadlessWebView>();
        view->setFrame(frame);
        return view;
    });
    const auto file = platform::InterfaceFile::fromJson(
        "bar", screenWithBar(Json::array({Json{{"system", "done"}, {"action", "doneTapped:"}},
                                          Json{{"system", "flexibleSpace"}},
                                          Json{{"title", "Share"}, {"outlet", "shareButton"}, {"action", "share:"}}})));
    // Cleared before the first ASSERT, which may leave the test early: the factory refers to the
    // local counter and must not outlive it.
    platform::WebView::setFactory(nullptr);
    ASSERT_TRUE(file);
    EXPECT_EQ(made, 1);
    auto page = file->outlet<platform::WebView>("page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->frame(), platform::Rect(0, 44, 320, 400));
    auto* bar = dynamic_cast<platform::Toolbar*>(file->view->subviews().front().get());
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->items().size(), 3u);
    EXPECT_EQ(bar->items()[0]->systemItem(), platform::BarButtonSystemItem::Done);
    EXPECT_TRUE(bar->items()[1]->isSpace());
    EXPECT_EQ(file->barItem("shareButton"), bar->items()[2]);
    EXPECT_EQ(bar->items()[2]->title(), "Share");
    // "page" names a view, and the lookup for bar items does not find views.
    EXPECT_EQ(file->barItem("page"), nullptr);
    // Three items but two actions: the flexible space has none, and the rest keep the order of the
    // items.
    ASSERT_EQ(file->barActions.size(), 2u);
    EXPECT_EQ(file->barActions[0], std::make_pair(bar->items()[0], std::string("doneTapped:")));
    EXPECT_EQ(file->barActions[1], std::make_pair(bar->items()[2], std::string("share:")));
}

TEST_F(InterfaceFileTest, BarItemsThatCannotBeMadeRefuseTheWholeFile) {
    struct Case {
        const char* name;
        Json items;
        const char* reason;
    };
    // Each reason is only a part of the expected message. The last case has 33 valid items, one
    // over the limit, so the count alone refuses it.
    const Case cases[] = {
        {"unknown system item", Json::array({Json{{"system", "teleport"}}}), "unknown system item teleport"},
        {"items not a list", Json{{"system", "done"}}, "\"items\" is not a list"},
        {"an item not an object", Json::array({"done"}), "a bar item is not an object"},
        {"an action on a space", Json::array({Json{{"system", "fixedSpace"}, {"action", "x:"}}}), "action x: on a space"},
        {"an outlet named by a view", Json::array({Json{{"system", "done"}, {"outlet", "page"}}}), "outlet page named twice"},
        {"too many items", Json(std::vector<Json>(33, Json{{"system", "done"}})), "more than 32 bar items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_FALSE(platform::InterfaceFile::fromJson("bar", screenWithBar(c.items), &error));
        EXPECT_NE(error.localizedDescription().find(c.reason), std::string::npos) << error.localizedDescription();
    }
}

}  // namespace
