// The article screen: look-ups on its list, opening off screen and the push on "finished", an
// article that is not in its list, paging in virtual time, jumps, the bridge decision with its
// redirects and media check, scripts into pages and the list growing from a local server.

#include "article_fixture.h"
#include "media/ALThumbsViewController.h"

#include "core/ZVConstants.h"
#include "engagement/InAppBrowserController.h"
#include "media/AFKPageFlipper.h"
#include "core/ZVEndpoints.h"
#include "networking/ZVDataSource.h"
#include "media/ZVVideoPlayer.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "platform/ui/AlertView.h"
#include "screens/ZVCustomWebPage.h"
#include "screens/ZVScreenFactory.h"

#include <httplib.h>

#include <functional>
#include <thread>

namespace {

using Json = platform::Json;

platform::Notification swipe(const std::string& name) { return platform::Notification{name, nullptr, {}}; }

// A part of a script is enough, and the page's whole history is searched, so a script from an
// earlier step matches too. A test that must tell old from new clears the history or compares its
// size.
bool ranScript(platform::HeadlessWebView& page, const std::string& part) {
    for (const auto& script : page.scriptHistory())
        if (script.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

// ---- look-ups -------------------------------------------------------------------------------------

TEST_F(ArticleTest, LookUpsReadItemIdsAsTextTemplatesByRequestEntryOrDefault) {
    fillArticles(3, 3);
    auto& model = ZVDataSourceManager::sharedInstance();
    model.setTemplateToDataSource(kStory, 3, std::string("plain.html"));
    ZVArticleViewController screen;
    // Two entries share the id 12, once as a number and once as text. Looking up "12" has to find
    // the number at index 0, which shows that ids are compared as text and that the first match
    // wins.
    screen.setArticlesDataSource(Json::array({Json{{"item_id", 12}, {"article_tmpl", "x/deep.html"}},
                                              Json{{"item_id", "12"}, {"article_tmpl", ""}},
                                              Json{{"item_id", "30"}, {"article_tmpl", "story.html"}}}));
    const struct {
        std::optional<std::string> id;
        int64_t index;
    } ids[] = {{"12", 0}, {"30", 2}, {"31", -1}, {std::nullopt, -1}};
    for (const auto& c : ids) EXPECT_EQ(screen.getIndexForItemId(c.id), c.index) << c.id.value_or("nil");
    EXPECT_EQ(screen.getTemplateNameForId(std::string("12")), "deep.html") << "the last path component, first entry";
    // An unknown id gets no name at all, not the default template.
    EXPECT_EQ(screen.getTemplateNameForId(std::string("99")), std::nullopt);
    const auto fallback = model.getDefaultArticleTemplateName();
    ASSERT_TRUE(fallback);
    // By index the entry's template comes back whole, "x/deep.html", whereas the look-up by id
    // above cuts it down to "deep.html".
    EXPECT_EQ(screen.getArticleTemplateNameForIndex(0), "x/deep.html");
    EXPECT_EQ(screen.getArticleTemplateNameForIndex(1), fallback) << "empty names take the default";
    // The request is set only now, since its tmpl overrides the entry's own: entry 2 says
    // "story.html", yet both look-ups then answer "plain.html".
    screen.setWebRequest(platform::UrlRequest::withString(articleUrl("30") + "?tmpl=plain.html"));
    EXPECT_EQ(screen.getArticleTemplateNameForIndex(2), "plain.html") << "the request's tmpl wins";
    EXPECT_EQ(screen.getTemplateNameForId(std::string("30")), "plain.html");

    // An article opened from search is index 0 whatever its id.
    screen.searchArticleLoadURL = "http://h/search-hit";
    // The same look-up would give -1 without the search address, as the unknown "31" did above.
    EXPECT_EQ(screen.getIndexForItemId(std::string("none")), 0);
}

TEST_F(ArticleTest, PageCountsFollowTheListUnderMaxArticles) {
    ZVArticleViewController screen;
    // The limit cuts pages but not articles: 250 held under a limit of 100 make 100 pages and
    // still count as 250 articles. An empty list counts as one of each, and a limit of 0 means no
    // limit, so 30 held make 30 pages.
    const struct {
        int held, max;
        long long pages, articles;
    } cases[] = {{250, 100, 100, 250}, {0, 100, 1, 1}, {30, 0, 30, 30}, {7, 5, 5, 7}};
    for (const auto& c : cases) {
        Json list = Json::array();
        for (int i = 0; i < c.held; ++i) list.push_back(Json{{"item_id", std::to_string(i)}});
        screen.setArticlesDataSource(list);
        setSettings(Json{{"maxArticles", c.max}});
        EXPECT_EQ(screen.getTotalPageCountForArticlesCount(), c.pages) << c.held << " of max " << c.max;
        EXPECT_EQ(screen.articleCount(), c.articles) << c.held;
    }
    // The element at the index comes first: index 2 of 1, 2, 3 gives 3, 1, 2. Index 3 lies one
    // past the end and leaves the array as it is.
    EXPECT_EQ(ZVArticleViewController::getUpadtedArrayOfIndex(2, Json{1, 2, 3}), (Json{3, 1, 2}));
    EXPECT_EQ(ZVArticleViewController::getUpadtedArrayOfIndex(3, Json{1, 2, 3}), (Json{1, 2, 3}));
}

// ---- opening --------------------------------------------------------------------------------------

TEST_F(ArticleTest, AnArticleOpensOffScreenAndIsPushedWhenItsPageFinishes) {
    fillArticles(4, 4);
    auto screen = openArticle("2");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mCenterIndex, 1);
    EXPECT_EQ(screen->articlesID(), "7");
    ASSERT_NE(screen->currentArticleView(), nullptr);
    EXPECT_NE(web(screen->currentArticleView()).pageHTML().find("\"t2\""), std::string::npos);
    // While the page loads the opener takes no touches, so a second tap cannot start another
    // opening. The finished report gives the touches back and makes the opener let go of the
    // screen it held.
    EXPECT_FALSE(opener->view().isUserInteractionEnabled());
    EXPECT_EQ(nav->topViewController(), opener.get());

    finish(screen->currentArticleView());
    EXPECT_EQ(nav->topViewController(), screen.get());
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
    EXPECT_EQ(opener->articleController, nullptr);
    expectSlotsAround(*screen, 1);
    EXPECT_NE(screen->nextArticleView(), nullptr);
    EXPECT_NE(screen->previousArticleView(), nullptr);
    // The opening is over: its watch does not fire later.
    loop->advance(120);
    // Two minutes of virtual time give a watch that was still running the chance to fire, which
    // would show as an alert.
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

TEST_F(ArticleTest, AnArticleMissingFromItsListReportsTheFailureToItsOpenerAtOnce) {
    fillArticles(3, 3);
    auto screen = makeScreen("77", modelList());
    ASSERT_NE(screen, nullptr);
    // The opener is set up as if it were waiting: it holds the screen, is locked and counts as
    // loading. The failure has to undo all three, or the user would be left on a locked screen.
    opener->articleController = screen;
    opener->view().setUserInteractionEnabled(false);
    opener->stillLoading = true;
    screen->view();
    loop->drain();
    // Index -1 is the "not found" answer of the look-up, and no page may be made from it.
    EXPECT_EQ(screen->mCenterIndex, -1);
    EXPECT_EQ(screen->currentArticleView(), nullptr) << "no page is made";
    EXPECT_EQ(opener->articleController, nullptr) << "the pending screen is dropped";
    EXPECT_TRUE(opener->view().isUserInteractionEnabled());
    EXPECT_FALSE(opener->stillLoading);
    EXPECT_EQ(nav->topViewController(), opener.get());
}

TEST_F(ArticleTest, DisableSwipeLeavesTheOneArticle) {
    fillArticles(5, 5);
    auto screen = showArticle("3", "?disableSwipe=true");
    ASSERT_NE(screen, nullptr);
    // The list itself is cut down to the opened article. That is why its index is 0, not the 2 it
    // had among the five, and why there is no page on either side.
    EXPECT_EQ(listOf(*screen).size(), 1u);
    EXPECT_EQ(platform::textForKey(listOf(*screen)[0], "item_id"), "3");
    EXPECT_EQ(screen->mCenterIndex, 0);
    EXPECT_EQ(screen->nextArticleView(), nullptr);
    EXPECT_EQ(screen->previousArticleView(), nullptr);
}

// ---- paging ---------------------------------------------------------------------------------------

TEST_F(ArticleTest, SwipesWithinTheSettleTimeMoveOnceAndAMoveWaitsForALoadingPage) {
    fillArticles(5, 5);
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    // The next page is finished first, because a move onto a page that is still loading would
    // wait, as the second half of this test shows.
    finish(screen->nextArticleView());
    // Three swipes come within 0.15 seconds. Counted one by one they would lead from index 1 to 4,
    // which a list of five allows, so ending on 2 proves that they were taken as one.
    for (int i = 0; i < 3; ++i) {
        screen->swipeLeft(swipe(ZVLeftSwipNotification));
        loop->advance(0.05);
    }
    loop->advance(0.5);
    expectSlotsAround(*screen, 2);

    // The new next page has not finished: the move holds the view under the overlay until it has.
    ASSERT_NE(screen->nextArticleView(), nullptr);
    screen->swipeLeft(swipe(ZVLeftSwipNotification));
    loop->advance(0.5);
    // Half a second was enough for the move above, so the index still being 2 is due to the
    // loading page and not to the settle time.
    EXPECT_EQ(screen->mCenterIndex, 2);
    EXPECT_FALSE(screen->view().isUserInteractionEnabled());
    // The report alone completes the waiting move and gives the touches back; no further swipe is
    // sent.
    finish(screen->nextArticleView());
    expectSlotsAround(*screen, 3);
    EXPECT_TRUE(screen->view().isUserInteractionEnabled());

    // Back by a right swipe, onto the finished page before.
    finish(screen->previousArticleView());
    screen->swipeRight(swipe(ZVRightSwipNotification));
    loop->advance(0.5);
    expectSlotsAround(*screen, 2);
}

TEST_F(ArticleTest, NextAndPrevFromThePageMoveAndNextOnTheLastArticleDoesNothing) {
    fillArticles(2, 2);
    auto screen = showArticle("1");
    ASSERT_NE(screen, nullptr);
    finish(screen->nextArticleView());
    // This reference belongs to the page shown before the move. Later steps ask for the current
    // page again, since after a move another page is the current one.
    auto& page = web(screen->currentArticleView());
    EXPECT_FALSE(page.simulatePageLoad("http://appsurl/next", platform::NavigationType::LinkClicked));
    loop->drain();
    expectSlotsAround(*screen, 1);
    EXPECT_EQ(screen->nextArticleView(), nullptr);
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/next"));
    loop->drain();
    EXPECT_EQ(screen->mCenterIndex, 1) << "the last article: nothing";
    // What a share event reports: the article shown now.
    ASSERT_TRUE(screen->currentArticleItem());
    // The item must follow the move: it is compared with entry 1 of the list, not with the article
    // first opened.
    EXPECT_EQ(*screen->currentArticleItem(), listOf(*screen)[1]);
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/prev"));
    loop->drain();
    expectSlotsAround(*screen, 0);
}

TEST_F(ArticleTest, ALinkToAnArticleOfTheSameListJumpsAndTheNextMoveFollowsIt) {
    fillArticles(8, 8);
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad(articleUrl("6")));
    loop->drain();
    EXPECT_EQ(nav->topViewController(), screen.get()) << "no new screen";
    ASSERT_NE(screen->currentArticleView(), nullptr);
    EXPECT_EQ(screen->mCenterIndex, 5);
    // The screen's index and the index kept by the page are checked apart, because a jump could
    // change the first and leave the old page showing.
    EXPECT_EQ(indexOf(screen->currentArticleView()), 5) << "the page on screen follows the jump";
    EXPECT_NE(web(screen->currentArticleView()).pageHTML().find("\"t6\""), std::string::npos);
    finish(screen->currentArticleView());
    // Both the page jumped to and the one after it are finished, so the move that follows has
    // nothing to wait for and goes from 5 to 6.
    finish(screen->nextArticleView());
    screen->moveToNextArticle();
    expectSlotsAround(*screen, 6);
}

TEST_F(ArticleTest, ALinkToAnotherListOrTemplateOpensANewArticleScreen) {
    fillArticles(3, 3);
    auto& model = ZVDataSourceManager::sharedInstance();
    Json tree = model.dataSource();
    // A second category is added to the tree, with its articles under a key equal to its cid. The
    // link can then name a list that the open screen does not hold.
    tree.push_back(Json{{"cid", "9"}, {"9", Json::array({Json{{"item_id", "91"}, {"article_tmpl", "story.html"}}})}});
    model.setDataSource(tree);
    auto screen = showArticle("1");
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad(articleUrl("91", "9")));
    loop->drain();
    // The first screen now plays the opener's part: it holds the new screen and stays locked until
    // that screen's page reports finished.
    auto other = std::dynamic_pointer_cast<ZVArticleViewController>(screen->articleController);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(screen->view().isUserInteractionEnabled()) << "no touches until the new screen is pushed";
    EXPECT_EQ(other->articlesID(), "9");
    finish(other->currentArticleView());
    EXPECT_EQ(nav->topViewController(), other.get());
    EXPECT_TRUE(screen->view().isUserInteractionEnabled());
}

TEST_F(ArticleTest, FlipAndOtherModesMoveAndJumpWithThePushTransition) {
    // Neither mode builds a pager, so moves and jumps take the same path in both. They differ in
    // who feeds the flipper, which is present both times.
    for (const char* mode : {"1", "4"}) {
        SCOPED_TRACE(mode);
        setSettings(Json{{"Article_AnimationType", mode}});
        fillArticles(6, 6);
        auto screen = showArticle("2");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->mHorizontalBrowserView, nullptr) << "no pager outside scroll mode";
        AFKPageFlipper* flipper = screen->pageFlipper();
        ASSERT_NE(flipper, nullptr);
        EXPECT_EQ(flipper->dataSource() == screen.get(), std::string(mode) == "1") << "the flipper pages the list in flip mode";

        finish(screen->nextArticleView());
        EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/next"));
        loop->drain();
        expectSlotsAround(*screen, 2);

        EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad(articleUrl("6")));
        loop->drain();
        EXPECT_EQ(indexOf(screen->currentArticleView()), 5) << "the jump rebuilds the page";
        // The jump made new pages around index 5. The current and the previous one must finish
        // before "prev" can lead on to 4 without waiting.
        finish(screen->currentArticleView());
        finish(screen->previousArticleView());
        EXPECT_FALSE(web(screen->currentArticleView()).simulatePageLoad("http://appsurl/prev"));
        loop->drain();
        expectSlotsAround(*screen, 4);
        // Going back to the opener lets the next mode start from the same stack.
        nav->popToViewController(opener.get(), false);
        loop->drain();
    }
}

TEST_F(ArticleTest, TheDlRuleAndTheInterstitialMove) {
    fillArticles(3, 3);
    // "dl=1": a finished page does not ask for the home page.
    auto deepLinked = showArticle("1", "?dl=1");
    ASSERT_NE(deepLinked, nullptr);
    EXPECT_EQ(pushes, 0);
    auto plain = showArticle("2");
    ASSERT_NE(plain, nullptr);
    loop->drain();
    EXPECT_EQ(pushes, 1);
    // An interstitial asked for before a move: no ad screen comes, so the move happens at once.
    finish(plain->nextArticleView());
    // The type asked for here stands for the move to the next article: the index goes from 1 to 2,
    // and the stored type is 99 again afterwards.
    plain->loadAdWithRequestType(0);
    loop->drain();
    EXPECT_EQ(plain->mCenterIndex, 2);
    EXPECT_EQ(plain->requestType, 99);
}

// ---- bridge decision ------------------------------------------------------------------------------

TEST_F(ArticleTest, TheFinishedReportRedirectsOnceAndOnlyAfterATap) {
    fillArticles(2, 2);
    auto screen = openArticle("1");
    ASSERT_NE(screen, nullptr);
    auto& app = ZVUtilities::getAppDelegate();
    auto& page = web(screen->currentArticleView());
    // The target is escaped once so that its own "?" and "=" stay inside the redirect value. It is
    // a pdf command without a link, which leaves a "no pdfLink" line in the log if it is ever
    // carried out.
    const std::string redirect = "http://appsurl/finished?redirect=http%3A%2F%2Fappsurl%2Fpdf%3Fx%3D1";
    platform::LogCapture log;
    // Without a tap: no redirect.
    EXPECT_FALSE(page.simulatePageLoad(redirect, platform::NavigationType::Other));
    loop->drain();
    // The report still does its main work, the push, even though its redirect is ignored.
    EXPECT_EQ(nav->topViewController(), screen.get());
    EXPECT_FALSE(log.contains("[BRIDGE] redirect"));
    // A second finished after a tap: the redirect is handled at the first only.
    app.setViewTapped(true);
    EXPECT_FALSE(page.simulatePageLoad(redirect, platform::NavigationType::Other));
    loop->drain();
    EXPECT_FALSE(log.contains("no pdfLink")) << "the tap came after the first finished";
    EXPECT_TRUE(screen->isAppsURLFinishCalled);
}

TEST_F(ArticleTest, AVideoRedirectParksItsPlayerOtherKindsParkNothingAndUnsafeTargetsAreDropped) {
    fillArticles(2, 2);
    auto& app = ZVUtilities::getAppDelegate();
    {
        // A video parks its full-screen player until the article is shown.
        auto screen = openArticle("1");
        ASSERT_NE(screen, nullptr);
        app.setViewTapped(true);
        // The video's address is escaped twice, once as the link value and once more inside the
        // redirect value: "http%253A" turns into "http%3A" and then into "http:". One decoding too
        // few or too many would show in the player's contentURL.
        web(screen->currentArticleView())
            .simulatePageLoad("http://appsurl/finished?redirect=http%3A%2F%2Fappsurl%2Fvideoviewer%3Flink%3Dhttp%253A%252F%252Fv.example%252Fa.mp4",
                              platform::NavigationType::Other);
        // The player waits in the app delegate, not in the screen, so it is read from there before
        // the loop drains.
        auto* player = dynamic_cast<ZVVideoPlayer*>(app.redirectController().get());
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->moviePlayer()->contentURL(), "http://v.example/a.mp4");
        EXPECT_TRUE(screen->canPushRedirectController);
        // The delegate is shared and the cases below expect nothing parked, so the player and the
        // flag are cleared here. This comes before the drain, so what is still queued runs without
        // a player to show.
        app.setRedirectController(nullptr);
        app.setIsAppsUrlFinishRedirect(false);
        loop->drain();
        nav->popToViewController(opener.get(), false);
    }
    // None of these targets may leave a screen waiting. They are a command that shows no screen, a
    // pdf command without its link, a script address, a video whose link is a local file, and two
    // bytes that are not valid UTF-8. The log text tells which branch turned the target down.
    const struct {
        const char* target;  // percent-escaped as the page sends it
        const char* logged;
        const char* answered = nullptr;  // the reason the article's page then hears at its "fail"
    } cases[] = {
        // The document's refusal goes to the article's page that sent it.
        {"http%3A%2F%2Fappsurl%2Fdocument%2Fdownload%3Furl%3Dx%26failureCallback%3Dfail", "redirect to the document parks nothing",
         "resourceDownloadFailed"},
        {"http%3A%2F%2Fappsurl%2Fpdf%3Furl%3Dx", "---> no pdfLink url..."},
        {"javascript%3Aalert(1)", "neither a web page nor a bridge command"},
        {"http%3A%2F%2Fappsurl%2Fvideoviewer%3Flink%3Dfile%253A%252F%252F%252Fetc%252Fpasswd", "not a web address"},
        {"%FF%FE", "[BRIDGE] redirect"},
    };
    for (const auto& c : cases) {
        auto screen = openArticle("1");
        ASSERT_NE(screen, nullptr);
        // The tap has to come before the report, because a tap after the first finished is too
        // late for a redirect.
        app.setViewTapped(true);
        platform::LogCapture log;
        web(screen->currentArticleView())
            .simulatePageLoad(std::string("http://appsurl/finished?redirect=") + c.target, platform::NavigationType::Other);
        loop->drain();
        EXPECT_TRUE(log.contains(c.logged)) << c.target;
        EXPECT_FALSE(screen->canPushRedirectController) << c.target << ": nothing parked";
        EXPECT_FALSE(app.isAppsUrlFinishRedirect()) << c.target;
        // Dropping the target must not hold up the article: it is pushed as if there had been no
        // redirect.
        EXPECT_EQ(nav->topViewController(), screen.get()) << c.target << ": the page still completes";
        if (c.answered) {
            const auto& heard = web(screen->currentArticleView()).scriptHistory();
            // The script has to begin with the callback named in the target and hold the reason
            // somewhere in its arguments, so the rest of its form may change without breaking the
            // test.
            EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [&](const std::string& s) {
                return s.rfind("oTmpl.fail(", 0) == 0 && s.find(c.answered) != std::string::npos;
            }))
                << c.target << ": the article's page did not hear the answer";
        }
        nav->popToViewController(opener.get(), false);
    }
}

TEST_F(ArticleTest, ARedirectToTheGalleryOrAnOutsidePageParksItsScreenUntilTheArticleIsPushed) {
    fillArticles(2, 2);
    auto& app = ZVUtilities::getAppDelegate();
    const struct {
        const char* name;
        const char* target;  // escaped as the page sends it
        // Each case brings its own look at the parked screen. A failed ASSERT inside such a
        // function leaves only that function, so the clean-up at the end of the round still runs.
        std::function<void(const std::shared_ptr<platform::ViewController>&)> check;
    } cases[] = {
        {"the gallery",
         "http%3A%2F%2Fappsurl%2Fimageviewer%3Flist%3Dhttp%253A%252F%252Fh.example%252Fa.jpg%2523%25231*1%26index%3D0",
         [](const std::shared_ptr<platform::ViewController>& parked) {
             auto gallery = std::dynamic_pointer_cast<ALThumbsViewController>(parked);
             ASSERT_TRUE(gallery);
             // The list is escaped twice, so "%2523" turns into "%23" and then into "#". The marks
             // behind the file name belong to the one entry and must not split it into more
             // images.
             EXPECT_EQ(gallery->imagePathArray.size(), 1u);
         }},
        {"the in-app browser", "https%3A%2F%2Felsewhere.example%2Fpage%23part",
         [](const std::shared_ptr<platform::ViewController>& parked) {
             auto browser = std::dynamic_pointer_cast<InAppBrowserController>(parked);
             ASSERT_TRUE(browser);
             // The "#" of the target reaches the request as "%23": it is kept as part of the path
             // and not read as the start of a fragment.
             EXPECT_EQ(browser->webRequest()->url.absoluteString(), "https://elsewhere.example/page%23part");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = openArticle("1");
        ASSERT_NE(screen, nullptr);
        app.setViewTapped(true);
        web(screen->currentArticleView())
            .simulatePageLoad(std::string("http://appsurl/finished?redirect=") + c.target, platform::NavigationType::Other);
        loop->drain();
        const auto parked = app.redirectController();
        // Unlike the video case above, the loop has already drained here, so the screen is still
        // parked after the queued work has run.
        ASSERT_TRUE(parked) << "the screen waits for the article to be pushed";
        c.check(parked);
        EXPECT_NE(nav->topViewController(), parked.get()) << "not pushed yet";
        EXPECT_TRUE(screen->canPushRedirectController);
        // The parked screen and its flag live in the shared delegate and would otherwise be met by
        // the next round's article.
        app.setRedirectController(nullptr);
        app.setIsAppsUrlFinishRedirect(false);
        nav->popToViewController(opener.get(), false);
    }
}

TEST_F(ArticleTest, LargeMediaIsRefusedOnAMeteredConnectionAsThePageThatAskedSays) {
    fillArticles(1, 1);
    auto screen = showArticle("1");
    ASSERT_NE(screen, nullptr);
    auto& page = web(screen->currentArticleView());
    // The screen learns about the media by asking the page through scripts, so the answers are
    // prepared here: the tag once, the length anew in each round.
    page.setScriptAnswer("tagForMedia();", "media");
    const struct {
        const char* length;
        platform::NetworkStatus network;
        // The limit is 5 * 1024 * 1024 = 5242880 bytes, and it is itself refused: one byte less
        // loads. On Wi-Fi a larger file loads as well, and an empty length counts as small enough.
        bool loads;
    } cases[] = {
        {"5242880", platform::ReachableViaCarrierDataNetwork, false}, {"5242879", platform::ReachableViaCarrierDataNetwork, true},
        {"9000000", platform::ReachableViaWiFiNetwork, true},         {"", platform::ReachableViaCarrierDataNetwork, true},
    };
    for (const auto& c : cases) {
        platform::Reachability::setForcedStatus(c.network);
        page.setScriptAnswer("getMediaFileLength()", c.length);
        // Alerts outlive a round, so one left by a refusal would spoil the check of the next case.
        platform::AlertView::resetForTesting();
        EXPECT_EQ(page.simulatePageLoad("http://media.example/clip.mp4"), c.loads) << c.length;
        // The alert and the load exclude each other: a refusal must tell the user why, and a load
        // must stay silent.
        EXPECT_EQ(platform::AlertView::visibleAlerts().empty(), c.loads) << c.length;
    }
    // The forced status is static and would stay in force for the tests that run after this one.
    platform::Reachability::setForcedStatus(std::nullopt);
}

// ---- scripts into pages ---------------------------------------------------------------------------

TEST_F(ArticleTest, BackupPageGetsItsArticleThenTheDeviceIdAndTheRefreshTestChecksTemplates) {
    fillArticles(3, 3);
    auto screen = showArticle("2");
    ASSERT_NE(screen, nullptr);
    auto& page = web(screen->currentArticleView());
    // Opening the article already ran scripts in the page; clearing them makes the history show
    // what renderArticleContent sends.
    page.clearHistory();
    screen->renderArticleContent();
    // This has to be an ASSERT: with fewer than two scripts, size() - 2 below would wrap around
    // and read outside the vector.
    ASSERT_GE(page.scriptHistory().size(), 2u);
    const auto& scripts = page.scriptHistory();
    EXPECT_EQ(scripts[scripts.size() - 2].rfind("_callback([{", 0), 0u) << scripts[scripts.size() - 2];
    EXPECT_EQ(scripts.back().rfind("_setArtDevID('", 0), 0u) << scripts.back();
    EXPECT_TRUE(screen->isJsonDataConsistentAfterJsonRefresh());
    // The refresh removed the last article while the next page showed it.
    auto& model = ZVDataSourceManager::sharedInstance();
    Json category = model.dataSource()[0];
    // Index 2 is article "3", which the next page shows while "2" is the current one. Removing it
    // leaves that page without an entry in the model, and this makes the check answer false.
    category["7"].erase(2);
    model.setDataSource(Json::array({category}));
    EXPECT_FALSE(screen->isJsonDataConsistentAfterJsonRefresh());
}

TEST_F(ArticleTest, RefreshCallbacksAreRefusedUnlessPlainNames) {
    fillArticles(1, 1);
    auto screen = showArticle("1");
    ASSERT_NE(screen, nullptr);
    auto& page = web(screen->currentArticleView());
    screen->performRefreshPullDown("pullDownCallback");
    // A plain name is called as a function of the page's oTmpl object.
    EXPECT_TRUE(ranScript(page, "oTmpl.pullDownCallback()"));
    const size_t before = page.scriptHistory().size();
    // Put into a script as it stands, this name would close the call and start another one. It is
    // refused whole, so the history does not grow, not even by a shortened call.
    screen->performIncrementalFetch("x);alert(1");
    EXPECT_EQ(page.scriptHistory().size(), before);
}

// ---- the list growing -----------------------------------------------------------------------------

class ArticleGrowthTest : public ArticleTest {
protected:
    // Binding comes before the thread starts, so the port is known when the base address is built.
    // The handler runs on the server's thread and answers with the fixture's status and body, so a
    // test sets these before it asks and reads the paths after settle.
    void SetUp() override {
        ArticleTest::SetUp();
        server.Post(R"(/6.0/getjson/articles/.*)", [this](const httplib::Request& r, httplib::Response& res) {
            paths.push_back(r.path);
            res.status = status;
            res.set_content(body, "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        useBase("http://127.0.0.1:" + std::to_string(port) + "/6.0/");
    }
    // The server is stopped first, because its thread ends only when listening does and join would
    // wait forever. The joinable check covers a set-up that broke off before the thread started.
    // The base fixture goes last, when no handler can run any more.
    void TearDown() override {
        server.stop();
        if (thread.joinable()) thread.join();
        ArticleTest::TearDown();
    }
    // mArticlesDownloaded is true while a fetch is under way. If no request was made the wait ends
    // at once, so this also serves the cases that expect none; the 10 seconds bound the wait for
    // an answer that does not come.
    void settle(ZVArticleViewController& screen) {
        loop->runUntil([&] { return !screen.mArticlesDownloaded; }, 10);
        loop->drain();
    }
    // A screen on article `centre` + 1 of 20 held, its next page made.
    std::shared_ptr<ZVArticleViewController> screenAt(int centre) {
        auto screen = std::make_shared<ZVArticleViewController>();
        // Ids count from 1, so centre 13 opens article "14".
        screen->setOpenedArticle(std::to_string(centre + 1), "7");
        screen->setArticlesDataSource(modelList());
        nav->pushViewController(screen, false);
        screen->view();
        screen->mNextArticleView = screen->getNextNewsArticle();
        // The next page's index is set by hand because the tests steer the request for more
        // articles by it. At the end of the list there is no next page and nothing to set.
        if (screen->mNextArticleView) screen->mNextArticleView->index = static_cast<uint64_t>(centre + 1);
        return screen;
    }
    // Both ends are included, so items(21, 35) holds 15 articles.
    static std::string items(int from, int to) {
        Json list = Json::array();
        for (int i = from; i <= to; ++i) list.push_back(Json{{"item_id", std::to_string(i)}, {"category_id", "7"}});
        return list.dump();
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    int status = 200;
    std::string body = "[]";
    std::vector<std::string> paths;
};

TEST_F(ArticleGrowthTest, TheNextBatchIsAskedNearTheEndUnderMaxArticles) {
    fillArticles(20, 40);
    // With 20 held, centre 12 puts the next page at 13, still too early, and centre 13 puts it at
    // 14, which asks. The path ends in the number held and the batch size: 15 as a rule, but 25 -
    // 20 = 5 under a limit of 25. At a limit of 20 nothing is left to ask for.
    const struct {
        int centre;
        int max;
        const char* path;  // nullptr: no request
    } cases[] = {{12, 100, nullptr}, {13, 100, "/6.0/getjson/articles/40374/7/20/15"}, {13, 25, "/6.0/getjson/articles/40374/7/20/5"},
                 {13, 20, nullptr}};
    for (const auto& c : cases) {
        setSettings(Json{{"Article_AnimationType", "2"}, {"maxArticles", c.max}});
        paths.clear();
        auto screen = screenAt(c.centre);
        screen->requestMoreArticlesIfRequired();
        settle(*screen);
        if (c.path) {
            // The ASSERT guards paths[0] and also shows that the batch is asked for once.
            ASSERT_EQ(paths.size(), 1u) << c.centre;
            EXPECT_EQ(paths[0], c.path);
        } else {
            EXPECT_TRUE(paths.empty()) << c.centre << " max " << c.max;
        }
    }
}

TEST_F(ArticleGrowthTest, AnswersGrowTheListTheModelAndItsCacheFileOrLeaveItAsItWas) {
    fillArticles(20, 40);
    // The cases build on each other, since one screen serves them all: 20 + 15 = 35, then two more
    // from an answer that is an object of entries and not an array, 37. The rest must change
    // nothing, and the one with status 500 carries usable articles to show that the status
    // decides.
    const struct {
        int status;
        std::string body;
        size_t held;
    } cases[] = {{200, items(21, 35), 35},
                 {200, Json{{"a", Json{{"item_id", "36"}}}, {"b", Json{{"item_id", "37"}}}}.dump(), 37},
                 {500, items(38, 40), 37},
                 {200, "<html>oops</html>", 37},
                 {200, "{}", 37}};
    auto screen = screenAt(13);
    for (const auto& c : cases) {
        status = c.status;
        body = c.body;
        // The list has grown since the last round, so the next page is moved to the fifth place
        // from the end again: 15 of 20, then 30 of 35. Otherwise no new request would be made.
        screen->mNextArticleView->index = listOf(*screen).size() - 5;
        screen->requestMoreArticlesIfRequired();
        settle(*screen);
        EXPECT_EQ(listOf(*screen).size(), c.held) << c.body;
        EXPECT_EQ(modelList().size(), c.held) << "the model follows: " << c.body;
        // This holds after the failed answers too, so a refused batch does not leave the screen
        // locked.
        EXPECT_TRUE(screen->view().isUserInteractionEnabled());
    }
    // The model's cache file holds the grown list.
    EXPECT_NE(ZVCache::sharedCache().dataForPath(std::string("JsonPath"), 0).value_or("").find("\"37\""), std::string::npos);
}

TEST_F(ArticleGrowthTest, RelatedArticlesGoToThePageAfterAFetch) {
    fillArticles(20, 40);
    body = items(21, 22);
    auto screen = showArticle("14");
    ASSERT_NE(screen, nullptr);
    // The flag is set before the request and read when the answer is in. It serves one fetch:
    // after the articles have gone to the page it is false again.
    ZVUtilities::getAppDelegate().setIsLoadRelatedArticles(true);
    // The request is made directly, so the test does not depend on how near the end of the list
    // the article is.
    screen->requestJsonItemsForRequest(screen->getArtclesRequestForItems(2));
    settle(*screen);
    // The "[{" at the end shows that the page is given an array with at least one article in it.
    EXPECT_TRUE(ranScript(web(screen->currentArticleView()), "oTmpl.loadRelatedArticlesIOS([{"));
    EXPECT_FALSE(ZVUtilities::getAppDelegate().isLoadRelatedArticles());
}

TEST(ArticleBatchUrl, IsOneEncodedSegmentPerDeviceKind) {
    ZVArticleViewController screen;
    // The id holds a slash and a question mark, which would otherwise start a new path segment and
    // a query. They have to arrive as "%2F" and "%3F", followed by 0 for the empty list and by the
    // 15 asked for.
    screen.setArticlesID("a/b?c");
    const std::string url = screen.getArtclesRequestForItems(15).url.absoluteString();
    EXPECT_NE(url.find("getjson/articles/"), std::string::npos) << url;
    EXPECT_NE(url.find("/a%2Fb%3Fc/0/15"), std::string::npos) << url;
}
