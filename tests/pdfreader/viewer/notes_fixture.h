/*
 * Supplies a viewer, a sample server and matching test data for the notes and comment tests.
 * reportInfo and storedItem agree on article 5006 and category 201, so stored entries belong to
 * the document that open() shows by default. A test fills the store, opens a viewer or a panel,
 * acts on it, then calls settle() or waitFor() so that background work and server answers reach
 * the main loop.
 */
#pragma once
// The PDF viewer on a tablet window, opened on a small document of the sample report's article,
// with the sample server behind the comments service.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/PDFFixtures.h"
#include "support/ReviewSupport.h"
#include "support/SamplePublication.h"

#include "accounts/ZLCommentWSCoordinator.h"
#include "accounts/ZLReviewStore.h"
#include "core/ZVCache.h"
#include "pdfreader/ReaderDocument.h"
#include "pdfreader/ReaderViewController.h"
#include "platform/DispatchQueue.h"
#include "platform/Keychain.h"
#include "platform/ui/Window.h"
#include "templates/screen/screen_fixture.h"
#include "viewer_fixture.h"

namespace notestest {

// The opener's page data for the report's article.
inline platform::Json reportInfo() {
    return platform::Json{{"item_id", "5006"}, {"category_id", "201"}, {"item_title", "Fishing quotas"}};
}

// A stored comment or note of the report's article.
inline platform::Json storedItem(int id, const std::string& type, const std::string& text, const std::string& added,
                                 int page = 1, double x = 100, double y = 100, const std::string& item = "5006") {
    platform::Json attributes = {{"data", ""}, {"categoryId", "201"}, {"articleId", item}, {"type", type}};
    // Page and position are stored for notes alone; for a comment those arguments are ignored. The
    // view and PDF coordinates get the same values.
    if (type == "notes") {
        attributes["page"] = page;
        attributes["viewX"] = attributes["pdfX"] = x;
        attributes["viewY"] = attributes["pdfY"] = y;
    }
    return platform::Json{{"id", id},          {"entity_id", item},       {"entity_type", "article"},
                          {"description", text}, {"added_datetime", added}, {"extended_attributes", attributes}};
}

class NotesFixture : public ScreenTest {
protected:
    void SetUp() override {
        // Switched on before the base set-up and off after the base tear-down, so both run with
        // the file backend.
        platform::Keychain::useFileBackend(true);
        ScreenTest::SetUp();
        // A fatal failure in the helper would otherwise end just the helper, and the set-up would
        // carry on without a server.
        ASSERT_NO_FATAL_FAILURE(zvtest::startSampleServer(server));
        // A static value shared by later tests, so TearDown puts 60 back.
        ZLCommentWSCoordinator::requestTimeout = 2;
        window = readertest::tabletWindow(*nav, *loop);
    }
    void TearDown() override {
        // The viewer goes first, and settle() then runs what it left behind while the server and
        // main loop still exist.
        viewer.reset();
        settle();
        ZLCommentWSCoordinator::requestTimeout = 60;
        server.reset();
        ScreenTest::TearDown();
        platform::Keychain::useFileBackend(false);
    }

    // Writes the same report.pdf on every call and replaces the viewer held by the fixture.
    std::shared_ptr<ReaderViewController> open(int pages, int page = 1, platform::Json info = reportInfo()) {
        const std::string path = home->path() + "/report.pdf";
        EXPECT_TRUE(zvtest::writeFixturePDF(path, std::vector<zvtest::FixturePage>(size_t(pages))));
        viewer = readertest::pushViewer(*nav, *loop, path, page, std::move(info));
        return viewer;
    }
    void settle() {
        // Background work comes first because it may post to the main loop, which is drained after
        // it.
        platform::DispatchQueue::awaitGlobalWork(10);
        loop->drain();
    }
    // Waits for the comments service's answers to come back.
    bool waitFor(const std::function<bool()>& condition) { return loop->runUntil(condition, 15); }

    std::vector<sampleserver::RequestRecord> reviewRequests() const { return zvtest::reviewRequests(*server); }
    static platform::Json storeFile() { return zvtest::reviewStoreFile(); }
    // Returns the first visible alert with this tag, or null if there is none.
    static std::shared_ptr<platform::AlertView> alertWithTag(int tag) {
        for (const auto& alert : platform::AlertView::visibleAlerts())
            if (alert->tag() == tag) return alert;
        return nullptr;
    }

    std::unique_ptr<sampleserver::SampleServer> server;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ReaderViewController> viewer;
};

}  // namespace notestest
