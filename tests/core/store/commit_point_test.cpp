// The commit point at a start: whatever the journal and the stages hold (a commit a killed run left
// half done, names that lead out of the cache, damaged files of any kind, a copied home), the start
// goes on, nothing outside the cache is touched and the next commit works.

#include "store_test_support.h"
#include "core/ZVCommitPoint.h"

#include "platform/Log.h"

#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Json;

namespace {

class CommitPointTest : public StoreTest {
public:
    std::string stamps() const { return liveServer() + "/TimeStamp"; }
    std::string journal() const { return stamps() + "/commit-journal"; }
    std::string staged() const { return stamps() + "/staged"; }
    std::string outside() const { return home() + "/outside"; }

protected:
    // A committed status, a stage that was never committed and a file outside the cache.
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", "live"));
        write(staged() + "/new_timeStamp", "staged");
        write(outside() + "/victim", "victim");
    }
    // Everything below `folder`, with each file's bytes, links not followed.
    static std::map<std::string, std::string> treeOf(const std::string& folder) {
        std::map<std::string, std::string> tree;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = fs::relative(it->path(), folder).string();
            tree[name] = it->is_symlink() ? "link" : it->is_regular_file() ? read(it->path().string()) : "folder";
        }
        return tree;
    }
};

// Each journal is what a start may find; `completed` when it names the stage's move inside the
// cache, which the start then completes.
TEST_F(CommitPointTest, AStartCompletesOnlyWhatStaysInsideAndClearsEverythingElse) {
    const std::string inside = "40374/TimeStamp/staged/new_timeStamp";
    const std::string live = "40374/TimeStamp/new_timeStamp";
    auto movesOf = [](const std::string& from, const std::string& to) {
        return Json{{"what", "a test"}, {"moves", Json::array({Json{{"from", from}, {"to", to}}})}}.dump();
    };
    struct Case {
        std::string name;
        std::function<void(CommitPointTest&)> place;
        bool completed;
    };
    auto journalText = [](std::string text) { return [text](CommitPointTest& t) { t.write(t.journal(), text); }; };
    const std::string huge = R"({"what":")" + std::string(ZVCommitPoint::kMaximumJournalBytes, 'x') + R"(","moves":[]})";
    const Case cases[] = {
        {"relative names below the cache", journalText(movesOf(inside, live)), true},
        {"an absolute source outside", journalText(movesOf(home() + "/outside/victim", live)), false},
        {"an absolute target outside", journalText(movesOf(inside, home() + "/outside/made/new")), false},
        {"an absolute source inside", journalText(movesOf(stamps() + "/staged/new_timeStamp", live)), false},
        {"a source through ..", journalText(movesOf("40374/../../../../../outside/victim", live)), false},
        {"a target through ..", journalText(movesOf(inside, "40374/../../../../../outside/made")), false},
        {"a target through a link", [&](CommitPointTest& t) {
             fs::create_directory_symlink(t.outside(), t.stamps() + "/out");
             t.write(t.journal(), movesOf(inside, "40374/TimeStamp/out/new_timeStamp"));
         }, false},
        {"a source that is a link", [&](CommitPointTest& t) {
             fs::create_symlink(t.outside() + "/victim", t.staged() + "/evil");
             t.write(t.journal(), movesOf("40374/TimeStamp/staged/evil", live));
         }, false},
        {"a removal outside", journalText(R"({"moves":[],"removals":["../../../../outside/victim"]})"), false},
        {"a removal through a link", [&](CommitPointTest& t) {
             fs::create_directory_symlink(t.outside(), t.stamps() + "/out");
             t.write(t.journal(), R"({"moves":[],"removals":["40374/TimeStamp/out/victim"]})");
         }, false},
        {"a number for a move", journalText(R"({"moves":[1]})"), false},
        {"null for a move", journalText(R"({"moves":[null]})"), false},
        {"a number for a name", journalText(R"({"moves":[{"from":1,"to":"x"}]})"), false},
        {"moves that are no list", journalText(R"({"moves":{"from":"a","to":"b"}})"), false},
        {"a list for a journal", journalText(R"([{"from":"a","to":"b"}])"), false},
        {"no JSON", journalText("{\"moves\":[{\"from\":\"4"), false},
        {"a journal too large", journalText(huge), false},
        {"a folder in the journal's place", [](CommitPointTest& t) { t.write(t.journal() + "/inner", "x"); }, false},
        {"a link in the journal's place", [](CommitPointTest& t) {
             fs::create_symlink(t.outside() + "/victim", t.journal());
         }, false},
        {"a file in the stage's place", [](CommitPointTest& t) {
             platform::removePath(t.staged());
             t.write(t.staged(), "not a folder");
         }, false},
        {"a link in the stage's place", [](CommitPointTest& t) {
             platform::removePath(t.staged());
             fs::create_directory_symlink(t.outside(), t.staged());
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::removePath(journal());
        platform::removePath(stamps() + "/out");
        platform::removePath(outside());
        write(outside() + "/victim", "victim");
        platform::removePath(staged());
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", "live"));
        write(staged() + "/new_timeStamp", "staged");
        c.place(*this);
        const auto outsideBefore = treeOf(outside());

        EXPECT_NO_THROW(ZVCommitPoint::recover());
        EXPECT_EQ(treeOf(outside()), outsideBefore) << "nothing outside the cache is touched";
        EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), c.completed ? "staged" : "live");
        EXPECT_FALSE(platform::fileExists(journal()));
        EXPECT_FALSE(platform::fileExists(staged()));

        // The next step commits as ever.
        ZVCommitPoint::begin("the next launch");
        ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::LatestStatus, "next"));
        EXPECT_TRUE(ZVCommitPoint::commit("the next launch"));
        EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), "next");
    }
}

TEST_F(CommitPointTest, AJournalOfTheWrongShapeIsLoggedAndDropped) {
    write(journal(), R"({"moves":[{"from":1,"to":"x"}]})");
    platform::LogCapture log;
    EXPECT_EQ(ZVCommitPoint::recover(), "what the last run staged and never committed was dropped");
    EXPECT_TRUE(log.contains("the commit journal is damaged (a move is not two names)"));
}

// A commit whose journal cannot take its place (a folder stands there) clears that place and
// commits; one whose journal cannot be written at all commits nothing and keeps its stage.
TEST_F(CommitPointTest, ACommitClearsWhatStandsInTheJournalsPlace) {
    platform::removePath(staged());
    write(journal() + "/inner", "x");
    EXPECT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", "after a folder"));
    EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), "after a folder");

    platform::setWriteFailureForTesting([this](const std::string& path) { return path == journal(); });
    EXPECT_FALSE(ZVCommitPoint::commitNamed("new_timeStamp", "not committed"));
    platform::setWriteFailureForTesting(nullptr);
    EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), "after a folder");
    EXPECT_TRUE(ZVCommitPoint::isOpen());
}

// The design's resources staged beside the live ones become live only through a journalled step.
// A start that finds them staged with no journal (a run ended before they were whole, or anything
// else in the stage's place) drops them, keeps the live ones and no longer claims the design, so
// the next status names it changed and the launch asks for it again. A start that finds the
// journal of their step completes it and keeps the design's stamp.
TEST_F(CommitPointTest, AResourceStageNoJournalCoversIsDroppedAndTheDesignAskedForAgain) {
    const std::string resources = liveRoot() + "/resources_6.0.x/40374";
    const std::string stage = liveRoot() + "/resources_6.0.x.new";
    const std::string status = R"({"cache":[{"tab":"4","updated_datetime":"2026-01-01 10:00:00"},{"tab":"3","updated_datetime":"c1"}]})";
    ZVUtilities::setFirstLaunchOfApp(true);
    struct Case {
        std::string name;
        std::function<void(CommitPointTest&)> place;
        bool completed;
    };
    const Case cases[] = {
        {"a half-filled stage", [&](CommitPointTest& t) { t.write(stage + "/40374/css/gazette.css", "/* half */"); }, false},
        {"an empty stage", [&](CommitPointTest&) { platform::createDirectories(stage); }, false},
        {"a file in the stage's place", [&](CommitPointTest& t) { t.write(stage, "not a folder"); }, false},
        {"a link in the stage's place", [&](CommitPointTest& t) { fs::create_directory_symlink(t.outside(), stage); }, false},
        {"the stage's step cut short", [&](CommitPointTest& t) {
             t.write(stage + "/40374/css/gazette.css", "new css");
             t.write(t.journal(), R"({"what":"the new design's resources","moves":[{"from":"resources_6.0.x.new/40374/css/gazette.css",)"
                                  R"("to":"resources_6.0.x/40374/css/gazette.css"}],"removals":["resources_6.0.x/40374/js/gone.js"]})");
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::removePath(staged());
        write(resources + "/css/gazette.css", "whole css");
        write(resources + "/js/gone.js", "old js");
        ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", status));
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", status));
        c.place(*this);
        const auto outsideBefore = treeOf(outside());

        ZVCommitPoint::recover();
        EXPECT_FALSE(platform::fileExists(stage));
        EXPECT_FALSE(cache().isTemplateResourceUpdatePending());
        EXPECT_EQ(treeOf(outside()), outsideBefore);
        EXPECT_EQ(read(resources + "/css/gazette.css"), c.completed ? "new css" : "whole css");
        EXPECT_EQ(platform::fileExists(resources + "/js/gone.js"), !c.completed);
        const auto latest = platform::parseJson(read(liveServer() + "/TimeStamp/new_timeStamp"));
        ASSERT_TRUE(latest);
        EXPECT_EQ((*latest)["cache"][0]["updated_datetime"], c.completed ? "2026-01-01 10:00:00" : "");
        EXPECT_EQ((*latest)["cache"][1]["updated_datetime"], "c1") << "the content's stamps stay";

        // The next launch's status, the same as before: the design shows as changed unless its
        // resources were made live.
        ASSERT_TRUE(cache().saveCacheStatusOfObject(status));
        model().setCacheStatus((*platform::parseJson(status))["cache"]);
        EXPECT_EQ(model().isTemplatesDataUpdated(), !c.completed);
        ZVCommitPoint::discard("the next case");
    }
}

// A read of a stamp takes a stage only as the commit point makes it: a link in the stage's place
// (or in a staged file's) is never followed, so nothing outside the cache is read or set aside as
// damaged, even before the start's recovery has run.
TEST_F(CommitPointTest, AReadOfAStampFollowsNoLinkOutOfTheCache) {
    const std::string status = R"({"cache":[{"tab":"3","updated_datetime":"c1"}]})";
    for (const bool folderLink : {true, false}) {
        SCOPED_TRACE(folderLink ? "the stage is a link" : "a staged file is a link");
        platform::removePath(staged());
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", status));
        platform::removePath(outside());
        write(outside() + "/new_timeStamp", "{ damaged");
        if (folderLink) {
            fs::create_directory_symlink(outside(), staged());
        } else {
            platform::createDirectories(staged());
            fs::create_symlink(outside() + "/new_timeStamp", staged() + "/new_timeStamp");
        }
        const auto outsideBefore = treeOf(outside());
        EXPECT_EQ(ZVCommitPoint::read(ZVCommitPoint::Stamp::LatestStatus), status);
        EXPECT_TRUE(cache().getLatestStatusInfo()) << "the live status is read";
        EXPECT_EQ(treeOf(outside()), outsideBefore);
        ZVCommitPoint::recover();
        EXPECT_EQ(treeOf(outside()), outsideBefore);
        EXPECT_FALSE(platform::fileExists(staged()));
    }
}

// A file committed where something else stands, for the design's resources and for the stamps:
// what is in the way (a folder where the file belongs, a file where a folder on its way belongs, a
// link where the file belongs) is cleared and logged, and the file takes its place. A link on the
// way is never followed nor cleared: then nothing is moved, the commit fails and says so, and what
// was staged stays staged. No "committed" for a move not made.
TEST_F(CommitPointTest, WhatStandsInACommittedFilesWayIsClearedOrTheCommitFails) {
    const std::string resources = liveRoot() + "/resources_6.0.x/40374";
    const std::string latest = stamps() + "/new_timeStamp";
    const std::string templates = *cache().getTemplatePathOfType(ZVCommitPoint::kTemplatesListKind);
    enum class Road { Resources, Stamps };
    struct Case {
        std::string name;
        Road road;
        std::function<void(CommitPointTest&)> place;
        bool committed;
    };
    auto folderAt = [](std::string path) {
        return [path](CommitPointTest& t) {
            platform::removePath(path);
            t.write(path + "/inner/old.css", "old");
        };
    };
    auto fileAt = [](std::string path) { return [path](CommitPointTest& t) { t.write(path, "a file"); }; };
    auto linkAt = [](std::string path, bool folder) {
        return [path, folder](CommitPointTest& t) {
            platform::createDirectories(path.substr(0, path.rfind('/')));
            platform::removePath(path);
            if (folder) fs::create_directory_symlink(t.outside(), path);
            else fs::create_symlink(t.outside() + "/victim", path);
        };
    };
    const Case cases[] = {
        {"a folder where the style sheet belongs", Road::Resources, folderAt(resources + "/css/gazette.css"), true},
        {"a file where the style sheet's folder belongs", Road::Resources, fileAt(resources + "/css"), true},
        {"a link where the style sheet belongs", Road::Resources, linkAt(resources + "/css/gazette.css", false), true},
        {"a link where the style sheet's folder belongs", Road::Resources, linkAt(resources + "/css", true), false},
        {"a folder where the latest status belongs", Road::Stamps, folderAt(latest), true},
        {"a folder where the templates list belongs", Road::Stamps, folderAt(templates + "/All_Template"), true},
        {"a link where the latest status belongs", Road::Stamps, linkAt(latest, false), true},
        {"a link where the templates list belongs", Road::Stamps, linkAt(templates + "/All_Template", false), true},
        {"a link where the templates list's folder belongs", Road::Stamps, linkAt(templates, true), false},
        {"a file where the stamps' folder belongs", Road::Stamps,
         [](CommitPointTest& t) {
             platform::removePath(t.stamps());
             t.write(t.stamps(), "a file");
         },
         true},
        {"a link where the stamps' folder belongs", Road::Stamps,
         [](CommitPointTest& t) {
             platform::removePath(t.stamps());
             fs::create_directory_symlink(t.outside(), t.stamps());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::removePath(liveRoot());
        platform::removePath(outside());
        write(outside() + "/victim", "victim");
        write(resources + "/js/gone.js", "old js");
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", "live"));
        c.place(*this);
        const auto outsideBefore = treeOf(outside());
        platform::LogCapture log;
        bool committed = false;
        if (c.road == Road::Resources) {
            ASSERT_TRUE(cache().beginTemplateResourceUpdate());
            write(cache().templateResourceStagingFolder() + "/40374/css/gazette.css", "new css");
            cache().templateResourceBundleArrived();
            committed = cache().finishTemplateResourceUpdate([] { return true; });
            EXPECT_EQ(cache().isTemplateResourceUpdatePending(), !c.committed) << "the stage stays until it is live";
            EXPECT_EQ(platform::isRegularFile(resources + "/css/gazette.css"), c.committed);
            if (c.committed) {
                EXPECT_EQ(read(resources + "/css/gazette.css"), "new css");
            }
            EXPECT_EQ(platform::fileExists(resources + "/js/gone.js"), !c.committed);
            EXPECT_EQ(log.contains("resource file(s) committed"), c.committed);
        } else {
            ZVCommitPoint::begin("a test");
            ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::LatestStatus, "new status"));
            ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::TemplatesList, "new list"));
            committed = ZVCommitPoint::commit("a test");
            EXPECT_EQ(ZVCommitPoint::isOpen(), !c.committed) << "the stage stays until it is live";
            EXPECT_EQ(read(latest), c.committed ? "new status" : "live") << "all of the stage or none of it";
            EXPECT_EQ(ZVCommitPoint::read(ZVCommitPoint::Stamp::TemplatesList), "new list");
            if (c.committed) {
                EXPECT_EQ(read(templates + "/All_Template"), "new list");
            }
            EXPECT_EQ(log.contains("stamp file(s) committed"), c.committed);
        }
        EXPECT_EQ(committed, c.committed);
        EXPECT_EQ(log.contains("is cleared: it stands where"), c.committed) << "what stood in the way is cleared";
        EXPECT_EQ(log.contains("stay staged"), !c.committed) << "a refused commit says so";
        EXPECT_EQ(treeOf(outside()), outsideBefore) << "nothing outside the cache is touched";
        ZVCommitPoint::discard("the next case");
        platform::removePath(cache().templateResourceStagingFolder());
    }
}

// A home copied while a commit was half done recovers itself from its own journal; the home it
// was copied from keeps its stamps, journal and stage.
TEST_F(CommitPointTest, ACopiedHomeRecoversOnlyItself) {
    write(journal(), Json{{"what", "a test"},
                          {"moves", Json::array({Json{{"from", "40374/TimeStamp/staged/new_timeStamp"},
                                                      {"to", "40374/TimeStamp/new_timeStamp"}}})}}
                         .dump());
    const std::string original = home();
    const auto originalTree = treeOf(original);
    {
        platform::TemporaryHome copy;
        fs::copy(original, copy.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        ZVCache::resetSharedCacheForTesting();
        ASSERT_EQ(cache().getRootPath().rfind(copy.path(), 0), 0u);
        EXPECT_NE(ZVCommitPoint::recover(), "");
        EXPECT_EQ(read(cache().getTimeStampFolder() + "/new_timeStamp"), "staged");
    }
    ZVCache::resetSharedCacheForTesting();
    EXPECT_EQ(treeOf(original), originalTree);
    EXPECT_NE(ZVCommitPoint::recover(), "");
    EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), "staged");
}

}  // namespace
