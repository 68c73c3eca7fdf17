// Images, the two cache-status files, hard-link backups with their restores, and the files kept
// across a reset.

#include "store_test_support.h"
#include "core/ZVCommitPoint.h"

#include "core/ZVConstants.h"
#include "platform/Log.h"

#include <sys/stat.h>

using platform::Json;

namespace {

// Runs the cache's file handling against real folders and checks the results on disk. Images are
// stored and found by URL and type. Status stamps go through ZVCommitPoint, where a status is
// staged first and becomes the live file on commit. Backups link the live folders to
// underscore-named neighbours and hold them until a step either commits or is undone. The later
// fixtures build on each other: BackupTest adds path helpers, and HeldCopyTest adds known files, a
// half-done replacement and a check that everything is back.
class ImagesTest : public StoreTest {
protected:
    std::string png() const { return read(fixture("dot.png")); }
};

TEST_F(ImagesTest, LocalPathsByImageType) {
    struct Case { std::string url; int type; std::optional<std::string> path; };
    // The type picks the folder: 0 is SplashImage, 1 is Kelmora, 3 is Ads, and 2 has none here.
    // Types 0 and 3 name the file by the last part of the URL, query included, so a.jpg and
    // a.jpg?x=1 are two files. Type 1 uses the key of the whole URL. A URL whose last part is
    // empty or ".." has no path.
    const Case cases[] = {
        {"http://h/img/a.jpg", 0, liveServer() + "/SplashImage/a.jpg"},
        {"http://h/img/a.jpg?x=1", 0, liveServer() + "/SplashImage/a.jpg?x=1"},
        {"http://h/img/a.jpg", 1, liveServer() + "/Kelmora/" + ZVCache::keyForURL("http://h/img/a.jpg")},
        {"http://h/ads/b.png", 3, liveServer() + "/Ads/b.png"},
        {"http://h/ads/b.png", 2, std::nullopt},
        {"http://h/img/..", 0, std::nullopt},
        {"http://h/img/", 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cache().getLocalPathOfImage(c.url, c.type), c.path) << c.url << " " << c.type;
}

TEST_F(ImagesTest, StoredImagesAreFoundAgain) {
    // Empty data, no data and a URL without a usable file name are all refused.
    EXPECT_FALSE(cache().storeImageData(std::string(), std::string("http://h/a.png")));
    EXPECT_FALSE(cache().storeImageData(std::nullopt, std::string("http://h/a.png")));
    EXPECT_FALSE(cache().storeImageData(png(), std::string("http://h/..")));
    ASSERT_TRUE(cache().storeImageData(png(), std::string("http://h/a.png")));
    EXPECT_TRUE(cache().hasSplashImageForPath(std::string("http://h/a.png"), 0));
    EXPECT_FALSE(cache().hasSplashImageForPath(std::nullopt, 0));
    EXPECT_FALSE(cache().hasSplashImageForPath(std::string("http://h/b.png"), 0));
    auto image = cache().splashImageForURL(std::string("http://h/a.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize().width, 1);
    // A remote URL becomes a file URL into the type's folder. One that is already a file URL and
    // an empty one pass through unchanged, and a type without a folder gives none.
    EXPECT_EQ(cache().getSplashImageKey(std::string("http://h/a.png"), 0), "file://" + liveServer() + "/SplashImage/a.png");
    EXPECT_EQ(cache().getSplashImageKey(std::string("file://localhost/x.png"), 0), "file://localhost/x.png");
    EXPECT_EQ(cache().getSplashImageKey(std::string(""), 0), "");
    EXPECT_EQ(cache().getSplashImageKey(std::string("http://h/a.png"), 2), std::nullopt);

    // An image elsewhere named by a file URL.
    write(home() + "/outside.png", png());
    EXPECT_TRUE(cache().splashImageForURL("file://" + home() + "/outside.png").has_value());
    // The file exists and is named like a picture, so what it contains decides.
    write(home() + "/text.png", "not an image");
    EXPECT_FALSE(cache().splashImageForURL("file://" + home() + "/text.png").has_value());

    // Type 1 also takes a path that names an existing file.
    EXPECT_TRUE(cache().hasSplashImageForPath(home() + "/outside.png", 1));
    // The localhost host is dropped and %2E is decoded to a dot before the file is looked up.
    EXPECT_TRUE(cache().hasSplashImageForPath("file://localhost" + home() + "/outside%2Epng", 1));
}

TEST_F(ImagesTest, SplashSponsorAndAdImages) {
    auto image = platform::Image::withData(png());
    ASSERT_TRUE(image);
    ASSERT_TRUE(cache().storeSplashScreenDefaultImage(image));
    EXPECT_TRUE(cache().getDefaultSplashImage().has_value());
    EXPECT_EQ(cache().getPathOfDefaultSplashImage(), liveServer() + "/SplashImage/DefaultSplashImage.png");
    ASSERT_TRUE(cache().storeSplashImage(image, std::string("http://h/s/splash.png")));
    // The image is written with exactly the bytes it was made from.
    EXPECT_EQ(read(liveServer() + "/SplashImage/splash.png"), png());
    EXPECT_FALSE(cache().storeSplashImage(std::nullopt, std::string("http://h/s/x.png")));

    EXPECT_FALSE(cache().isSponserImagePresent());
    ASSERT_TRUE(cache().storeSponserImageForData(png()));
    EXPECT_TRUE(cache().isSponserImagePresent());
    EXPECT_EQ(read(liveServer() + "/SponserPage/sponsor_large.png"), png());
    // Storing does not check the bytes and succeeds. The presence test does need a readable image,
    // so the sponsor image counts as absent although its file was written.
    ASSERT_TRUE(cache().storeSponserImageForData(std::string("garbage")));
    EXPECT_FALSE(cache().isSponserImagePresent());

    ASSERT_TRUE(cache().storeAdImageData(png(), std::string("http://h/ads/banner.png")));
    EXPECT_TRUE(cache().hasSplashImageForPath(std::string("http://h/ads/banner.png"), 3));
    EXPECT_TRUE(cache().deleteSplashImagesFolder());
    EXPECT_FALSE(cache().getDefaultSplashImage().has_value());
}

TEST_F(ImagesTest, ContentImagesAreDeletedByFieldExceptTheAppsOwn) {
    ASSERT_TRUE(cache().storeImageData(png(), std::string("http://h/i/photo.jpg")));
    // This name is one of the app's own pictures, which deletion must leave in place even when
    // content refers to it.
    ASSERT_TRUE(cache().storeImageData(png(), std::string("http://h/i/bg_circ_blue.png")));
    // Written straight into the image cache under its key, where the photoviewer field is expected
    // to find it.
    write(liveServer() + "/Kelmora/" + ZVCache::keyForURL("http://h/p.jpg"), png());
    platform::LogCapture log;
    EXPECT_FALSE(cache().removeFileFromThePath(std::string("http://h/i/bg_circ_blue.png"), "image_url"));
    EXPECT_TRUE(cache().hasSplashImageForPath(std::string("http://h/i/bg_circ_blue.png"), 0));
    EXPECT_TRUE(cache().removeFileFromThePath(std::string("http://h/i/photo.jpg"), "image_url"));
    EXPECT_FALSE(cache().hasSplashImageForPath(std::string("http://h/i/photo.jpg"), 0));
    EXPECT_TRUE(log.contains("The Deleted Path is http://h/i/photo.jpg ------ > image_url"));
    // The field name decides where to delete: image_url removed a file from the splash folder,
    // while photoviewer and link remove from the image cache.
    EXPECT_TRUE(cache().removeFileFromThePath(std::string("http://h/p.jpg"), "photoviewer"));
    EXPECT_FALSE(cache().hasSplashImageForPath(std::string("http://h/p.jpg"), 1));
    // The link of an image detail is kept in the image cache under its URL's MD5 too.
    write(liveServer() + "/Kelmora/" + ZVCache::keyForURL("http://h/detail/big.jpg"), png());
    EXPECT_TRUE(cache().removeFileFromThePath(std::string("http://h/detail/big.jpg"), "link"));
    EXPECT_FALSE(cache().hasSplashImageForPath(std::string("http://h/detail/big.jpg"), 1));
    // With no URL, or with one that has no usable file name, nothing is deleted and the answer is
    // false.
    EXPECT_FALSE(cache().removeFileFromThePath(std::nullopt, "image_url"));
    EXPECT_FALSE(cache().removeFileFromThePath(std::string("http://h/.."), "desc"));
}

class TimeStampTest : public StoreTest {};

TEST_F(TimeStampTest, TheFirstAcceptedStatusRotatesTheSeedsPreviousStatus) {
    // The rest of this test depends on the first-launch flag, so it is checked before anything is
    // saved.
    ASSERT_TRUE(ZVUtilities::isFirstLaunchOfApp());
    ASSERT_TRUE(cache().saveCacheStatusOfObject(R"({"cache":[{"tab":"3","updated_datetime":"n1"}]})"));
    EXPECT_EQ(cache().getCachedObjectForPath("old_timeStamp"), cache().getBundleObjectForPath("old_timeStamp"));
    // getPreviousStatusInfo returns the list of entries itself, whereas getLatestStatusInfo
    // returns the whole object with the list under "cache". Code that moves between the two must
    // allow for that.
    EXPECT_EQ(cache().getPreviousStatusInfo()->size(), 6u);
    EXPECT_EQ((*cache().getLatestStatusInfo())["cache"][0]["updated_datetime"], "n1");

    ZVUtilities::setFirstLaunchOfApp(true);
    // A status never committed is not what the next one rotates: the next starts from what was.
    ASSERT_TRUE(cache().saveCacheStatusOfObject(R"({"cache":[{"tab":"3","updated_datetime":"n2"}]})"));
    // The earlier n1 was saved but never committed, so there is no previous status to rotate in.
    EXPECT_FALSE(cache().getPreviousStatusInfo());
    ASSERT_TRUE(cache().saveCacheStatusOfObject(R"({"cache":[{"tab":"3","updated_datetime":"n1"}]})"));
    // From here n1 is committed, so saving n2 next makes n1 the previous status. Without this
    // commit the result would be as above.
    ASSERT_TRUE(ZVCommitPoint::commit("the launch's design and content are stored"));
    ASSERT_TRUE(cache().saveCacheStatusOfObject(R"({"cache":[{"tab":"3","updated_datetime":"n2"}]})"));
    EXPECT_EQ((*cache().getPreviousStatusInfo())[0]["updated_datetime"], "n1");
    ASSERT_TRUE(cache().bgFetchSaveCacheStatusOfObject(R"({"cache":[]})"));
    EXPECT_EQ((*cache().getPreviousStatusInfo())[0]["updated_datetime"], "n2");
    // No commit is called after the background save, yet its status is already in the live file
    // and n2 has become the previous one.
    EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), R"({"cache":[]})");
}

TEST_F(TimeStampTest, StatusFilesFollowABackgroundFetchIntoTheStagingTree) {
    // The flag alone sends the write to the staging tree. The live TimeStamp folder must not even
    // be created.
    ZVUtilities::getAppDelegate().setBgFetch(true);
    ASSERT_TRUE(cache().bgFetchSaveCacheStatusOfObject("{}"));
    EXPECT_TRUE(platform::isRegularFile(stagingServer() + "/TimeStamp/new_timeStamp"));
    EXPECT_FALSE(platform::fileExists(liveServer() + "/TimeStamp"));
}

// The stamp files' own write goes through the commit point: live at once, or with the step under
// way; any other name is refused.
TEST_F(TimeStampTest, WritingAStampFileCommitsItOrJoinsTheStepUnderWay) {
    struct Case { std::string name; bool written; };
    // Three names are accepted. The others, including an empty one and one that climbs out of the
    // folder, are refused and logged.
    const Case cases[] = {{"old_timeStamp", true}, {"new_timeStamp", true}, {"All_Template", true},
                          {"../escape", false}, {"other", false}, {"", false}};
    for (const auto& c : cases) {
        platform::LogCapture log;
        EXPECT_EQ(cache().writeCacheToDiskForObj(R"({"cache":[]})", c.name), c.written) << c.name;
        EXPECT_EQ(log.contains("The writing is failed"), !c.written) << c.name;
    }
    EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), R"({"cache":[]})");
    EXPECT_FALSE(platform::fileExists(liveServer() + "/TimeStamp/other"));

    // With a step open, the same call that wrote live above now only stages. The live file keeps
    // the empty list until the commit, while readers in this run already see "x".
    ZVCommitPoint::begin("a launch");
    ASSERT_TRUE(cache().writeCacheToDiskForObj(R"({"cache":[{"tab":"4","updated_datetime":"x"}]})", "new_timeStamp"));
    EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), R"({"cache":[]})") << "not before the step commits";
    EXPECT_EQ((*cache().getLatestStatusInfo())["cache"][0]["updated_datetime"], "x") << "the run sees its own stage";
    ASSERT_TRUE(ZVCommitPoint::commit("a launch"));
    EXPECT_EQ((*platform::parseJson(read(liveServer() + "/TimeStamp/new_timeStamp")))["cache"][0]["updated_datetime"], "x");
}

TEST_F(TimeStampTest, AFailedWriteIsLogged) {
    // Makes all writes fail, to reach the path where staging itself goes wrong.
    platform::setWriteFailureForTesting([](const std::string&) { return true; });
    platform::LogCapture log;
    EXPECT_FALSE(ZVCommitPoint::commitNamed("new_timeStamp", "{}"));
    // The hook is global, so it is removed before anything else needs to write.
    platform::setWriteFailureForTesting(nullptr);
    EXPECT_TRUE(log.contains("could not be staged"));
    // Writes work again here, so this refusal comes from the name.
    EXPECT_FALSE(ZVCommitPoint::commitNamed("../escape", "{}"));
}

// Calling a refresh off makes both stamps say the status the kept data was fetched for: the latest
// committed one. A status saved for the refresh goes with it; a finished step's status stays, so
// the data and its stamps never part.
TEST_F(TimeStampTest, NeutralizingARefreshLeavesBothStampsAtTheKeptDatasStatus) {
    const auto status = [](const char* stamp) {
        return std::string(R"({"cache":[{"tab":"4","updated_datetime":")") + stamp + R"("}]})";
    };
    struct Case {
        const char* name;
        const char* abandoned;  // a status saved for the refresh and not committed; nullptr: none
        bool putBack;           // a copy set aside by the refresh is put back first
    };
    // The rows combine two questions: was a newer status saved, and was a copy set aside and put
    // back. Whatever the answers, both stamps must end at "new", the status that the kept data was
    // fetched for.
    const Case cases[] = {
        {"after a finished step (an offline start)", nullptr, false},
        {"a saved status whose refresh is abandoned", "newer", false},
        {"a refresh's copy put back, its status saved", "newer", true},
        {"a refresh's copy put back before any status", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZVUtilities::setFirstLaunchOfApp(false);
        // The cases share one tree, so both stamps, the data file and the model's status are set
        // again at the start of each.
        ASSERT_TRUE(ZVCommitPoint::commitNamed("old_timeStamp", status("old")));
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", status("new")));
        write(liveServer() + "/JSON Data/a", "data fetched for new");
        model().setCacheStatus(*platform::parseJson(R"([{"tab":"4","updated_datetime":"new"}])"));
        if (c.putBack) {
            // The copy is taken before the refresh saves its status or changes the data, so it
            // holds the state to return to.
            ASSERT_TRUE(cache().backUpNecessaryData());
        }
        if (c.abandoned) {
            ASSERT_TRUE(cache().saveCacheStatusOfObject(status(c.abandoned)));
            model().setCacheStatus((*platform::parseJson(status(c.abandoned)))["cache"]);
            // Confirms that the saved status really looks like an update, since the same question
            // must answer false after the refresh is called off.
            ASSERT_TRUE(model().isTemplatesDataUpdated());
        }
        if (c.putBack) {
            // The copy is a hard link to this file. The old data can come back only if this write
            // makes a new file and does not change the shared one in place.
            write(liveServer() + "/JSON Data/a", "part of the refresh");
            ASSERT_TRUE(cache().restoreNecessaryData());
        }
        // Both flags are raised so that clearing them below can be seen.
        model().setIsAppReloading(true);
        ZVUtilities::getAppDelegate().setRefreshInProgress(true);

        cache().nuetralizeRefresh();
        EXPECT_FALSE(model().isAppReloading());
        EXPECT_FALSE(ZVUtilities::getAppDelegate().refreshInProgress());
        EXPECT_EQ(read(liveServer() + "/JSON Data/a"), "data fetched for new");
        EXPECT_EQ(cache().getCachedObjectForPath("new_timeStamp"), status("new"));
        // The previous stamp moves from "old" to "new", so comparing the two stamps no longer
        // reports anything to update.
        EXPECT_EQ(cache().getCachedObjectForPath("old_timeStamp"), status("new"));
        // Reads the committed file and not the staged one, so a status that was merely staged
        // would not pass.
        EXPECT_EQ(ZVCommitPoint::readCommitted(ZVCommitPoint::Stamp::LatestStatus), status("new"));
        EXPECT_FALSE(ZVCommitPoint::isOpen());
        EXPECT_EQ(model().cacheStatus()[0]["updated_datetime"], "new");
        EXPECT_FALSE(model().isTemplatesDataUpdated());
        // The stored delta must have been worked out again from the restored status; one left from
        // "newer" would differ from a fresh calculation.
        EXPECT_EQ(model().getCacheStatusDelta(), platform::toJsonText(model().calcCacheStatusDelta()));
    }
}

class BackupTest : public StoreTest {
protected:
    std::string json() const { return liveServer() + "/JSON Data"; }
    // Two paths with the same inode number on one file system are the same file, which tells a
    // link from a copy. The struct starts zeroed, so a path that cannot be read gives 0.
    static ino_t inode(const std::string& path) {
        struct stat st{};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }
};

// The four folders a replacing step sets aside, each with a file, as they were before the step.
struct Kept {
    std::string live, bytes;
};

class HeldCopyTest : public BackupTest {
protected:
    // Five files in the four folders. The one in "sub" shows that nested folders are set aside and
    // put back too.
    std::vector<Kept> kept() const {
        return {{liveRoot() + "/resources_6.0.x/40374/app.js", "old js"},
                {json() + "/a", "old a"},
                {json() + "/sub/b", "old b"},
                {liveServer() + "/App Settings/s", "old settings"},
                {liveServer() + "/Ads/ad", "old ad"}};
    }
    void writeKept() {
        for (const auto& file : kept()) write(file.live, file.bytes);
    }
    // What a step does after setting the cache aside: empties it and brings part of the new.
    void replacePartly() {
        // The folders are removed before new files are written. The backup shares its files with
        // the live tree, so writing into them in place could change the copy as well. Afterwards
        // "a" differs, "c" is new, and "sub/b" and the script are missing.
        platform::removePath(json());
        platform::removePath(liveRoot() + "/resources_6.0.x");
        write(json() + "/a", "new a");
        write(json() + "/c", "new c");
    }
    // The end state after a full restore. File "c" must be gone, because whole folders are put
    // back and not merged. No underscore folder, hold or journal may remain, or a later start
    // would find work to do.
    void expectKeptLiveAndNothingHeld() {
        for (const auto& file : kept()) EXPECT_EQ(read(file.live), file.bytes) << file.live;
        EXPECT_FALSE(platform::fileExists(json() + "/c")) << "what the step brought is gone";
        for (const std::string& backup : {liveRoot() + "/_resources_6.0.x", liveServer() + "/_JSON Data",
                                          liveServer() + "/_App Settings", liveServer() + "/_Ads"})
            EXPECT_FALSE(platform::fileExists(backup)) << backup;
        EXPECT_FALSE(ZVCommitPoint::isHeld());
        EXPECT_FALSE(platform::fileExists(liveServer() + "/TimeStamp/commit-journal"));
    }
};

TEST_F(HeldCopyTest, ACopySetAsideIsLinkedHeldAndPutBackByAFailure) {
    writeKept();
    ASSERT_TRUE(cache().backUpNecessaryData());
    EXPECT_EQ(inode(json() + "/a"), inode(liveServer() + "/_JSON Data/a"));  // linked, not copied
    EXPECT_TRUE(ZVCommitPoint::isHeld());
    replacePartly();
    // A second step before the first committed keeps the state before the first attempt.
    ASSERT_TRUE(cache().backUpNecessaryData());
    // The live file already says "new a" at this point. Had the second call made a fresh copy, the
    // original data would be lost.
    EXPECT_EQ(read(liveServer() + "/_JSON Data/a"), "old a");
    // Deleting is refused and reported as false while the hold lasts.
    EXPECT_FALSE(cache().deleteAllBackUpFile()) << "a held copy stays until its step commits";
    EXPECT_EQ(read(liveServer() + "/_JSON Data/a"), "old a");

    ASSERT_TRUE(cache().restoreNecessaryData());
    expectKeptLiveAndNothingHeld();
    // The second call succeeds without touching the live files, so a caller may restore without
    // asking first whether anything is held.
    EXPECT_TRUE(cache().restoreNecessaryData()) << "nothing held: nothing to do";
    EXPECT_EQ(read(json() + "/a"), "old a");
}

// A run ended at any point of a step that set the cache aside (before its restore, or part way
// through it) leaves the last whole cache at the next start.
TEST_F(HeldCopyTest, AStartPutsBackACopyHeldAtEveryPointOfItsRestore) {
    // The note lists the folders that are set aside. The journal lists work a start has to finish.
    // Either can be present without the other, and the cases below cover those combinations.
    const std::string journal = liveServer() + "/TimeStamp/commit-journal";
    const std::string note = liveServer() + "/TimeStamp/held-folders";
    struct Case {
        std::string name;
        int foldersMovedBack;  // of the restore journal's folders, -1: no journal
        bool noteLeft;
    };
    // The numbers walk through the restore's order: journal written, folders moved one by one,
    // then the note removed. With -1 the start has the note alone to go by, and in the last row
    // the journal alone.
    const Case cases[] = {
        {"the step ended before any restore", -1, true},
        {"the restore's journal written", 0, true},
        {"the restore's first folder back", 1, true},
        {"every folder back, the note left", 4, true},
        {"every folder back, the note gone", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeKept();
        // The case before ended with nothing held, so this makes a fresh copy of the files just
        // written.
        ASSERT_TRUE(cache().backUpNecessaryData());
        replacePartly();
        if (c.foldersMovedBack >= 0) {
            // The note is readable as a journal and already names the four moves. Writing its text
            // to the journal's place gives the state of a restore that has just begun.
            auto text = platform::readFile(note);
            ASSERT_TRUE(text);
            auto restore = ZVCommitPoint::readJournal(*text);
            ASSERT_TRUE(restore);
            ASSERT_EQ(restore->restores.size(), 4u);
            write(journal, *text);
            // Carries out the first moves by hand, in the journal's order. With 1, the first
            // folder is live again and the other three still wait in their backups.
            for (int i = 0; i < c.foldersMovedBack; ++i) {
                const std::string from = liveRoot() + "/" + restore->restores[i].from;
                const std::string to = liveRoot() + "/" + restore->restores[i].to;
                // A rename cannot replace a folder that has files in it, so the partly new one is
                // removed first.
                platform::removePath(to);
                ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0);
            }
            if (!c.noteLeft) platform::removePath(note);
        }
        // A non-empty answer means that recovery found something to do. It must also cope with
        // moves whose source is already gone, as when all 4 folders are back.
        EXPECT_NE(ZVCommitPoint::recover(), "");
        expectKeptLiveAndNothingHeld();
    }
}

// The commit that makes the step's data live ends the hold in the same journal as its stamps: a
// start after it (or after its journal alone) keeps the new data; a commit that puts the previous
// status back does not end it.
TEST_F(HeldCopyTest, TheStepsCommitEndsTheHoldWithItsStamps) {
    for (const bool cutAfterJournal : {false, true}) {
        SCOPED_TRACE(cutAfterJournal ? "killed once the commit's journal was written" : "committed");
        writeKept();
        // Gives the step a committed status to replace, so that "new status" at the end shows the
        // commit took effect.
        ASSERT_TRUE(ZVCommitPoint::commitNamed("new_timeStamp", "old status"));
        ASSERT_TRUE(cache().backUpNecessaryData());
        replacePartly();
        ZVCommitPoint::begin("the step");
        ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::LatestStatus, "new status"));
        // This commit completes but leaves the hold in place, as one that puts earlier data back
        // must: the copy may still be needed.
        EXPECT_TRUE(ZVCommitPoint::commit("the previous put back", ZVCommitPoint::Hold::Stays));
        EXPECT_TRUE(ZVCommitPoint::isHeld());
        ZVCommitPoint::begin("the step");
        // The commit above closed the step, so the status is staged again in a new one.
        ASSERT_TRUE(ZVCommitPoint::stage(ZVCommitPoint::Stamp::LatestStatus, "new status"));
        if (cutAfterJournal) {
            // Imitates a run that ended with the journal written and none of its work done.
            // Recovery then has to move the staged status into place and remove the held-folders
            // note, which ends the hold.
            write(liveServer() + "/TimeStamp/commit-journal",
                  Json{{"moves", Json::array({Json{{"from", "40374/TimeStamp/staged/new_timeStamp"}, {"to", "40374/TimeStamp/new_timeStamp"}}})},
                       {"removals", Json::array({"40374/TimeStamp/held-folders"})}}
                      .dump());
        } else {
            ASSERT_TRUE(ZVCommitPoint::commit("the step's data is whole"));
        }
        // In the cut case this finishes the journal. In the committed case it must change nothing,
        // so both cases share the checks below.
        ZVCommitPoint::recover();
        EXPECT_FALSE(ZVCommitPoint::isHeld());
        EXPECT_EQ(read(liveServer() + "/TimeStamp/new_timeStamp"), "new status");
        EXPECT_EQ(read(json() + "/c"), "new c") << "the committed data stays";
        // The hold is over, so the same call that was refused during a step now deletes the
        // backups.
        EXPECT_TRUE(cache().deleteAllBackUpFile());
        EXPECT_FALSE(platform::fileExists(liveServer() + "/_JSON Data"));
        // Clears "c" and the other new data, which writeKept would not remove before the next
        // case.
        platform::removePath(json());
    }
}

// A background fetch stages in a tree of its own and replaces nothing live: nothing is set aside.
TEST_F(HeldCopyTest, ABackgroundFetchSetsNothingAside) {
    writeKept();
    ZVUtilities::getAppDelegate().setBgFetch(true);
    // Returns true although no copy is made, so a caller does not take it for a failure.
    EXPECT_TRUE(cache().backUpNecessaryData());
    // The flag is cleared first, so the checks below look at the live side.
    ZVUtilities::getAppDelegate().setBgFetch(false);
    EXPECT_FALSE(ZVCommitPoint::isHeld());
    EXPECT_FALSE(platform::fileExists(liveServer() + "/_JSON Data"));
}

TEST_F(BackupTest, FavouritesAndTagsSurviveAReset) {
    ASSERT_TRUE(cache().storeDataOfTypeForPath("[\"fav\"]", 0, kFavoritePath));
    ASSERT_TRUE(cache().storeDataOfTypeForPath("{\"t\":1}", 0, kAppTagsJsonDataPath));
    // Ordinary content, stored to show that the reset does remove what is not on the kept list.
    ASSERT_TRUE(cache().storeDataOfTypeForPath("content", 0, kJsonStoredPath));
    // This has to come before the two deletions, and moving the files back after them; in any
    // other order the favourites and tags would be lost.
    ASSERT_TRUE(cache().backupFilesBeforeReset());
    cache().deleteAllAppData();
    cache().deleteAllTheFilesRespectToNetId();
    ASSERT_TRUE(cache().moveBackedUpFilesToCache());
    EXPECT_EQ(cache().dataForPath(kFavoritePath, 0), "[\"fav\"]");
    EXPECT_EQ(cache().dataForPath(kAppTagsJsonDataPath, 0), "{\"t\":1}");
    EXPECT_FALSE(cache().hasDataForPath(kJsonStoredPath, 0));
    // The favourites return under the type they were stored with, 0, and do not appear under type
    // 6.
    EXPECT_FALSE(cache().hasDataForPath(kFavoritePath, 6));
}

}  // namespace
