// What changed: the current cache status compared with the previous one kept on disk.

#include "store_test_support.h"
#include "core/ZVCommitPoint.h"

#include "platform/Log.h"

using platform::Json;

namespace {

// The two sides of the comparison are put in place differently: the current status goes straight
// into the model through setCacheStatus, while the previous one is committed to disk by
// previous().
class CacheStatusTest : public StoreTest {
protected:
    // A null pointer must become JSON null explicitly, because building JSON text from a null char
    // pointer is not allowed.
    static Json stamp(const char* text) { return text ? Json(text) : Json(nullptr); }
    // The stamp key is written even when it is null, whereas category_id is left out unless given.
    // A test that needs an entry without a stamp key builds it by hand, as TimeStampReaders does
    // for tab 4.
    static Json entry(const std::string& tab, const char* updated, const char* category = nullptr) {
        Json e = {{"tab", tab}};
        if (category) e["category_id"] = category;
        e["updated_datetime"] = stamp(updated);
        return e;
    }
    void previous(const Json& entries) {
        // The list is wrapped under "cache" and committed as "old_timeStamp", the name the model
        // reads it back by. A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", platform::toJsonText(Json{{"cache", entries}})));
    }
};

TEST_F(CacheStatusTest, SkeletonTemplatesAdsAndForcedDesignCompareTheirStampsAsText) {
    struct Case { const char* current; const char* previous; long long count; bool updated; };
    // Stamps are compared for difference, not for age, and a null on either side means no change.
    // The last two rows bracket the limit on the category count: with equal stamps, 4 reports an
    // update and 3 does not.
    const Case cases[] = {
        {"2026-02-01 10:00:00", "2026-01-01 10:00:00", 0, true},
        {"2026-01-01 10:00:00", "2026-02-01 10:00:00", 0, true},  // earlier counts as a change too
        {"2026-01-01 10:00:00", "2026-01-01 10:00:00", 0, false},
        {"2026-01-01 10:00:00", nullptr, 0, false},
        {nullptr, "2026-01-01 10:00:00", 0, false},
        {"same", "same", 4, true},                                 // many categories: reload the skeleton
        {"same", "same", 3, false},
    };
    for (const auto& c : cases) {
        // The tab numbers stand for the checks: 3 the skeleton, 4 the templates, 2 the ads and 0
        // the forced design. Current list, count and previous list are set anew for each, so no
        // pass depends on the one before.
        for (const std::string tab : {"3", "4", "2", "0"}) {
            model().setCacheStatus(Json::array({entry(tab, c.current)}));
            model().setNumberOfCategoryUpdated(c.count);
            previous(Json::array({entry(tab, c.previous)}));
            // The category count is a rule of the skeleton only.
            bool expected = (tab == "3" || c.count <= 3) ? c.updated : false;
            // With equal stamps and a count of 4, tab 3 expects true while tabs 4, 2 and 0 expect
            // false. For counts up to 3 the four checks must agree.
            bool answer = tab == "3" ? model().isJsonSkeletonUpdated()
                        : tab == "4" ? model().isTemplatesDataUpdated()
                        : tab == "2" ? model().isAdUpdated()
                                     : model().isForceDesignUpdated();
            EXPECT_EQ(answer, expected) << "tab " << tab << " " << (c.current ? c.current : "null") << " / "
                                        << (c.previous ? c.previous : "null") << " count " << c.count;
        }
    }
    // No previous status at all: nothing is updated.
    ZVCommitPoint::commitNamed("old_timeStamp", "not json");
    // The count is put below the limit so that it cannot trigger the skeleton by itself; only the
    // unreadable previous status is left to decide.
    model().setNumberOfCategoryUpdated(0);
    model().setCacheStatus(Json::array({entry("3", "x")}));
    EXPECT_FALSE(model().isJsonSkeletonUpdated());
}

TEST_F(CacheStatusTest, AForcedDesignUpdateTakesOverTheTemplateCheckOutsideAPreview) {
    Json current = Json::array({entry("4", "new")});
    // The entry for tab 0 carries "enabled" as the text "true", not as a boolean. The helper does
    // not write that key, so in the tests that use the helper alone no forced design is on.
    current.push_back(Json{{"tab", "0"}, {"updated_datetime", "x"}, {"enabled", "true"}});
    model().setCacheStatus(current);
    previous(Json::array({entry("4", "old")}));
    EXPECT_TRUE(model().isForceDesignEnabled());
    EXPECT_FALSE(model().isTemplatesDataUpdated());
    // Only the preview flag changes here. The stamps "new" and "old" differed all along, so the
    // template check turns true as soon as the forced design no longer covers it.
    ZVUtilities::getAppDelegate().setPreviewMode(true);
    EXPECT_FALSE(model().isForceDesignEnabled());
    EXPECT_TRUE(model().isTemplatesDataUpdated());
}

class CategoryStatusTest : public CacheStatusTest {
protected:
    void SetUp() override {
        CacheStatusTest::SetUp();
        // Each category stands for one situation: 7 has a new stamp, 8 the same one, 9 is missing
        // from the previous list, 10 has lost its stamp, and 11 stands in the previous list alone.
        model().setCacheStatus(Json::array({entry("3", "s"), entry("5", "t2", "7"), entry("5", "t1", "8"),
                                            entry("5", "t1", "9"), entry("5", nullptr, "10")}));
        // Category 11, with its null stamp, is placed before 8 on purpose: a search that stopped
        // at the null would not find 8 and would take it for new.
        previous(Json::array({entry("3", "s"), entry("5", "t1", "7"), entry("5", "t1", "10"), entry("5", nullptr, "11"),
                              entry("5", "t1", "8")}));
    }
};

TEST_F(CategoryStatusTest, ChangedAndNewCategoriesAreUpdated) {
    // A null stamp on one previous entry does not hide the entries after it.
    EXPECT_EQ(model().getAllUpdatedCategory(), (std::vector<std::string>{"7", "9"}));
    EXPECT_TRUE(model().isAnyCategoryUpdated());
    // Id 12 is in neither list and must not count as new; a category has to be in the current list
    // to be updated.
    const std::pair<std::string, bool> cases[] = {{"7", true}, {"8", false}, {"9", true}, {"10", false}, {"11", false}, {"12", false}};
    for (const auto& [id, updated] : cases) EXPECT_EQ(model().isCategoryUpdated(id), updated) << id;
    // The map holds the categories found in both lists, so 9, although updated, is absent, and so
    // is 11. The values are the texts "true" and "false", not booleans.
    EXPECT_EQ(model().getUpdateStatusForAllCategories(), (Json{{"7", "true"}, {"8", "false"}, {"10", "false"}}));
}

TEST_F(CategoryStatusTest, TheDeltaNamesWhatChanged) {
    Json delta = model().calcCacheStatusDelta();
    // Tab 5 is "true" because at least one category changed. Tab 4 is in neither list and is still
    // reported, as "false".
    EXPECT_EQ(delta, (Json{{"tab3", "false"}, {"tab4", "false"}, {"tab5", "true"}, {"7", "true"}, {"8", "false"}, {"10", "false"}}));
    // Calculating the delta stores nothing. It can be read back only after
    // persistCacheStatusDelta, and then as JSON text.
    EXPECT_EQ(model().getCacheStatusDelta(), std::nullopt);
    model().persistCacheStatusDelta();
    EXPECT_EQ(model().getCacheStatusDelta(), platform::toJsonText(delta));
    // Only the text "true" counts as an update; a boolean true under "2" is not recognised.
    EXPECT_FALSE(ZVDataSourceManager::istab5Updated(Json{{"1", "false"}, {"2", true}}));
    EXPECT_TRUE(ZVDataSourceManager::istab5Updated(Json{{"1", "false"}, {"2", "true"}}));
}

TEST_F(CategoryStatusTest, ManyChangedCategoriesCountOnlyDuringABackgroundFetch) {
    // A count of 5 is over the limit of 3. Category 7 then answers false although its stamp
    // changed, and the skeleton check answers true in its place, so one full reload stands for the
    // single ones.
    model().setNumberOfCategoryUpdated(5);
    EXPECT_FALSE(model().isCategoryUpdated("7"));
    EXPECT_TRUE(model().isJsonSkeletonUpdated());
    // During a background fetch the staged previous status is read.
    ZVUtilities::getAppDelegate().setBgFetch(true);
    // The previous list is written again after the flag is set, since the one from SetUp was
    // stored before it. The count is still 5, so the true below shows that the limit does not hold
    // back categories during a fetch.
    previous(Json::array({entry("5", "t1", "7")}));
    EXPECT_TRUE(model().isCategoryUpdated("7"));
}

TEST_F(CategoryStatusTest, WithoutAPreviousStatusNoCategoryIsUpdated) {
    // SetUp has already stored a previous status, so the folder is removed to get the state of a
    // first run. Categories 7 and 9, updated in the tests above, must then not be reported.
    platform::removePath(cache().getTimeStampFolder());
    EXPECT_FALSE(model().isCategoryUpdated("7"));
    EXPECT_TRUE(model().getAllUpdatedCategory().empty());
    EXPECT_EQ(model().getUpdateStatusForAllCategories(), Json::object());
}

TEST_F(CacheStatusTest, TimeStampReaders) {
    // The list holds three cases the readers must tell apart: a stamp, a null stamp for tab 0,
    // and, added below, an entry for tab 4 without the key. Tab 3 has no entry at all.
    Json list = Json::array({entry("2", "ads"), entry("5", "c", "12"), entry("0", nullptr)});
    list.push_back(Json{{"tab", "4"}});
    EXPECT_EQ(ZVDataSourceManager::getAdsTimeStampFromStatusArray(list), Json("ads"));
    // A null stamp comes back as JSON null, while a missing key or a missing entry gives an empty
    // optional.
    EXPECT_EQ(ZVDataSourceManager::getForceDesignTimeStampFromStatusArray(list), Json(nullptr));
    EXPECT_EQ(ZVDataSourceManager::getTemplatesTimeStampFromStatusArray(list), std::nullopt);
    EXPECT_EQ(ZVDataSourceManager::getJsonSkeletonTimeStampFromStatusArray(list), std::nullopt);
    EXPECT_EQ(ZVDataSourceManager::getTimeStampForCatId("12", list), Json("c"));
    EXPECT_EQ(ZVDataSourceManager::getTimeStampForCatId("13", list), std::nullopt);
    EXPECT_EQ(ZVDataSourceManager::getAdsTimeStampFromStatusArray(std::nullopt), std::nullopt);
}

TEST_F(CacheStatusTest, TakingOverADesignChangeRewritesThePreviousStatus) {
    model().setCacheStatus(Json::array({entry("4", "new"), entry("0", "forced-new"), entry("5", "t2", "7")}));
    previous(Json::array({entry("4", "old"), entry("0", "forced-old"), entry("5", "t1", "7")}));
    // This is asserted first because the expectation after the reset would prove nothing if the
    // templates had not counted as updated before.
    ASSERT_TRUE(model().isTemplatesDataUpdated());
    // The reset copies the current stamp of tab 4 alone into the stored status: "old" becomes
    // "new". The forced design and category 7 keep their old stamps and must still be reported as
    // updated.
    ASSERT_TRUE(model().resetDesignUpdateTimeStamp());
    EXPECT_TRUE(platform::parseJson(*cache().getCachedObjectForPath("old_timeStamp")).has_value());
    EXPECT_FALSE(model().isTemplatesDataUpdated());
    EXPECT_TRUE(model().isForceDesignUpdated());
    EXPECT_TRUE(model().isCategoryUpdated("7"));

    // The pending flag is set beforehand so that its false value afterwards shows that the reset
    // cleared it.
    platform::UserDefaults::standardUserDefaults().setBool(true, "forceDesignPending");
    ASSERT_TRUE(model().resetForceDesignTimeStamp());
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey("forceDesignPending"));
    EXPECT_FALSE(model().isForceDesignUpdated());

    // A tab the current list lacks loses its stamp.
    model().setCacheStatus(Json::array());
    ASSERT_TRUE(model().resetDesignUpdateTimeStamp());
    auto stored = platform::parseJson(*cache().getCachedObjectForPath("old_timeStamp"));
    // Entry 0 is the one for tab 4, first in the list stored above. Its key is removed, not set to
    // null.
    EXPECT_FALSE((*stored)["cache"][0].contains("updated_datetime"));
}

TEST_F(CacheStatusTest, AnUnreadablePreviousStatusIsKeptAsideNotRewritten) {
    const std::string path = cache().getTimeStampFolder() + "/old_timeStamp";
    // Committed as it stands, this text is no JSON. The reset must then report failure and move
    // the file to a ".corrupt" name, leaving nothing under the old one.
    ZVCommitPoint::commitNamed("old_timeStamp", "{broken");
    platform::LogCapture log;
    EXPECT_FALSE(model().resetDesignUpdateTimeStamp());
    EXPECT_EQ(platform::readFile(path + ".corrupt"), "{broken");
    EXPECT_FALSE(platform::fileExists(path));
    // This one is valid JSON, but "cache" is not a list, which counts as unreadable too. The
    // second file kept aside gets the suffix ".1", so the first is not overwritten.
    ZVCommitPoint::commitNamed("old_timeStamp", "{\"cache\": 5}");
    EXPECT_FALSE(model().resetForceDesignTimeStamp());
    EXPECT_EQ(platform::readFile(path + ".corrupt.1"), "{\"cache\": 5}");
    EXPECT_FALSE(platform::fileExists(path));
}

TEST(CacheStatusTimeStampTest, StampsReadOnTheTwentyFourHourClock) {
    struct Case { std::string text; std::optional<double> date; };
    // The numbers are seconds since 1970 with the stamp read as UTC. The two dates lie 14 hours 25
    // minutes apart, and 1767364200 - 1767312300 = 51900 seconds agrees. A 12-hour time or text
    // left over after the seconds makes the whole stamp unreadable.
    const Case cases[] = {
        {"2026-01-02 14:30:00", 1767364200.0},  // afternoon
        {"2026-01-02 00:05:00", 1767312300.0},
        {"2026-01-02 2:30 PM", std::nullopt},
        {"", std::nullopt},
        {"not a date", std::nullopt},
        {"2026-01-02 14:30:00 extra", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ZVDataSourceManager::dateFromTimeStamp(c.text), c.date) << c.text;
    EXPECT_EQ(ZVDataSourceManager::timeStampFromDate(1767364200.0), "2026-01-02 14:30:00");
}

// The previous status is asked for once per category; it is read again whenever it was rewritten,
// however quickly and with however equal a size.
TEST_F(CacheStatusTest, EveryRewriteOfThePreviousStatusIsSeen) {
    model().setNumberOfCategoryUpdated(0);
    model().setCacheStatus(Json::array({entry("5", "2026-01-01 10:00:01", "7")}));
    for (int round = 0; round < 50; ++round) {
        const bool same = round % 2 == 0;
        // Even rounds store the stamp of the current list, odd rounds one that differs in its last
        // digit. Both texts are equally long, so the file size gives no hint, and quick rounds may
        // share a modification time.
        previous(Json::array({entry("5", same ? "2026-01-01 10:00:01" : "2026-01-01 10:00:02", "7")}));
        EXPECT_EQ(model().isCategoryUpdated("7"), !same) << "round " << round;
        // Nothing was written since the first question, so an answer remembered from it must be
        // the same.
        EXPECT_EQ(model().isCategoryUpdated("7"), !same) << "round " << round << ", asked again";
    }
}

}  // namespace
