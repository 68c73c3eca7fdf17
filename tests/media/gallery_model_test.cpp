// The photo gallery's model: photos made from gallery entries, their versions, and positions
// inside and outside the list.

#include <gtest/gtest.h>

#include "support/ProcessState.h"

#include "core/ZVLocalizedString.h"
#include "media/ALPhotoSource.h"
#include "platform/MainLoop.h"
#include "platform/Paths.h"

namespace {

using platform::Json;

// Resets process-wide state before a test and releases it afterwards; the reset also fills in the
// loop and the temporary home. The tests hand JSON entries to an ALPhotoSource, or build an
// ALPhoto directly, and read the photos back without a server or a screen.
class GalleryModelTest : public ::testing::Test {
protected:
    void SetUp() override { zvtest::resetProcessState(loop, home); }
    void TearDown() override { zvtest::releaseProcessState(); }
    // Uses one path for both FilePath and HttpUrl. FileCaption is left out when the caption is
    // empty, so such an entry lacks the key instead of holding an empty text.
    static Json entry(const std::string& path, const std::string& caption = "") {
        Json e{{"FilePath", path}, {"HttpUrl", path}, {"FileSize", "1*1"}};
        if (!caption.empty()) e["FileCaption"] = caption;
        return e;
    }

    std::shared_ptr<platform::ManualMainLoop> loop;
    std::unique_ptr<platform::TemporaryHome> home;
};

class CountingDelegate : public KMModelDelegate {
public:
    void modelDidFinishLoad(KMModel&) override { ++finished; }
    int finished = 0;
};

TEST_F(GalleryModelTest, EntriesWithoutAPathLeaveNoGapAndEveryPhotoKnowsItsPlace) {
    // Of the six elements, the empty path, the missing path and the plain string are dropped, so
    // the elements at 0, 4 and 5 become photos 0, 1 and 2.
    const Json entries = Json::array({entry("http://h/1.jpg", "One"), Json{{"FilePath", ""}}, Json{{"FileCaption", "lost"}},
                                      "not a dictionary", entry("http://h/2.jpg"),
                                      Json{{"FilePath", "http://h/3.jpg"}, {"FileTitle", "T"}, {"imageTitle", "I%20T"}}});
    ALPhotoSource source(entries);
    EXPECT_EQ(source.numberOfPhotos(), 3);
    EXPECT_EQ(source.maxPhotoIndex(), 2);
    EXPECT_EQ(source.title(), ZVLocalizedString("AllPhotos"));
    for (long i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto photo = source.alPhotoAtIndex(i);
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->index(), i);
        EXPECT_EQ(photo->photoSource(), &source);
    }
    EXPECT_EQ(source.alPhotoAtIndex(0)->getCaption(), "One");
    EXPECT_EQ(source.alPhotoAtIndex(1)->getURL(), "http://h/2.jpg");
    EXPECT_EQ(source.alPhotoAtIndex(1)->httpUrl, "http://h/2.jpg");
    // A missing caption is nullopt, which callers can tell from an empty one.
    EXPECT_EQ(source.alPhotoAtIndex(1)->getCaption(), std::nullopt);
    EXPECT_EQ(source.alPhotoAtIndex(2)->getTitle(), "T");
    // The escape stays in place: the model hands titles on as they came.
    EXPECT_EQ(source.alPhotoAtIndex(2)->getImageTitle(), "I%20T");
}

TEST_F(GalleryModelTest, PositionsOutsideTheListAnswerNothing) {
    ALPhotoSource source(Json::array({entry("http://h/1.jpg"), entry("http://h/2.jpg")}));
    // Two photos make 0 and 1 the valid positions, so 2 is the first one past the end. The
    // extremes catch narrowing: with a 64-bit long, the smallest value cut to 32 bits would be 0
    // and would find a photo.
    for (long index : {-1L, -2L, 2L, 3L, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(source.photoAtIndex(index), nullptr);
    }
    EXPECT_NE(source.photoAtIndex(1), nullptr);

    // An empty array, null and an object all count as no entries, and the highest index is then
    // -1, one less than the count.
    for (const Json& none : {Json::array(), Json(), Json::object()}) {
        ALPhotoSource empty(none);
        EXPECT_EQ(empty.numberOfPhotos(), 0);
        EXPECT_EQ(empty.maxPhotoIndex(), -1);
        EXPECT_EQ(empty.photoAtIndex(0), nullptr);
        EXPECT_EQ(empty.viewState(), KMModelViewState::Empty);
    }
}

TEST_F(GalleryModelTest, VersionsOfAPhoto) {
    ALPhoto made("http://h/large.jpg", "http://h/small.jpg", platform::Size{}, std::string("c"));
    EXPECT_EQ(made.index(), KMPhotoNoIndex);
    EXPECT_EQ(made.photoSource(), nullptr);
    // Versions 1 and 2 give the large address, 3 and 4 the small one; numbers outside 1 to 4 give
    // none.
    const struct {
        int32_t version;
        std::optional<std::string> url;
    } cases[] = {{0, std::nullopt},          {1, "http://h/large.jpg"}, {2, "http://h/large.jpg"},
                 {3, "http://h/small.jpg"}, {4, "http://h/small.jpg"}, {5, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(made.URLForVersion(static_cast<KMPhotoVersion>(c.version)), c.url);
    }
    ALPhotoSource source(Json::array({entry("http://h/1.jpg")}));
    const auto photo = source.photoAtIndex(0);
    // An entry brings a single address, so small and large are the same.
    EXPECT_EQ(photo->URLForVersion(KMPhotoVersionSmall), photo->URLForVersion(KMPhotoVersionLarge));
    EXPECT_EQ(photo->URLForVersion(KMPhotoVersionThumbnail), "http://h/1.jpg");
}

TEST_F(GalleryModelTest, LoadingTellsTheDelegatesAtOnce) {
    ALPhotoSource source(Json::array({entry("http://h/1.jpg")}));
    CountingDelegate first, second;
    source.addDelegate(&first);
    source.addDelegate(&second);
    // A second add must not register the delegate twice: one load counts once, and one removal is
    // enough to silence it.
    source.addDelegate(&first);
    // The loop is not run before the counts are read, so the delegates must be told inside load().
    source.load(KMURLRequestCachePolicyDefault, false);
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(second.finished, 1);
    source.removeDelegate(&first);
    source.load(KMURLRequestCachePolicyNetwork, true);
    EXPECT_EQ(first.finished, 1);
    EXPECT_EQ(second.finished, 2);
    EXPECT_EQ(source.viewState(), KMModelViewState::Data);
}

}  // namespace
