// The image picker (what a chosen file becomes, headless queued files, cancel, a delegate that
// goes away) and the photo album (new files in <home>/Pictures, never a picture replaced).

#include "UiTest.h"

#include "platform/FileUtil.h"
#include "platform/Paths.h"
#include "platform/ui/PhotoAlbum.h"
#include "platform/ui/ImagePicker.h"

#include <filesystem>
#include <fstream>

namespace {

using platform::ImagePickerController;
namespace fs = std::filesystem;

// Chooses files through image pickers, shown or headless, and saves pictures to the photo album,
// all inside a temporary home. HeardPicker turns each delegate call into one line of text, so a
// test compares a whole exchange as a list of strings. The fixture writes the files to pick and
// resets the pickers' shared state, the queue of files and the visible pickers, before and after
// each test. A picker must be presented before it takes a file; queued files are then delivered on
// the next turn of the loop.
struct HeardPicker : platform::ImagePickerControllerDelegate {
    std::vector<std::string> events;
    void imagePickerControllerDidFinishPickingImage(ImagePickerController&, const platform::Image& image,
                                                    const platform::Json& info) override {
        // The width is cut to an int so that it prints as "5" and not "5.000000"; it also tells
        // the test pictures apart.
        events.push_back("picked " + image.mimeType() + " " + std::to_string(int(image.pixelSize().width)) + " " +
                         info.value("path", ""));
    }
    void imagePickerControllerDidFailPicking(ImagePickerController&, const platform::Error& error) override {
        events.push_back("failed " + std::to_string(error.code));
    }
    void imagePickerControllerDidCancel(ImagePickerController&) override { events.push_back("cancelled"); }
};

struct ImagePickerTest : uitest::UiTest {
    platform::TemporaryHome home;
    ImagePickerTest() { ImagePickerController::resetForTesting(); }
    ~ImagePickerTest() override { ImagePickerController::resetForTesting(); }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = platform::Paths::tmpDirectory() + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(ImagePickerTest, ChosenFilesArePicturesOnlyByTheirBytes) {
    // For a picture, heard ends with a space because the path, known only once the file is
    // written, is appended in the check below.
    const struct {
        std::string name;
        std::string bytes;
        std::string heard;
    } cases[] = {
        {"a.png", uitest::pngHeader(5, 2), "picked image/png 5 "},
        {"b.jpg", uitest::pngHeader(7, 2), "picked image/png 7 "},  // the bytes decide, not the name
        {"c.png", "plain text", "failed 3"},
        {"d.png", "", "failed 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the picker, so the delegate outlives it in each round.
        HeardPicker heard;
        auto picker = ImagePickerController::create();
        picker->setDelegate(&heard);
        picker->present(true);
        const std::string path = file(c.name, c.bytes);
        EXPECT_TRUE(picker->chooseFile(path));
        ASSERT_EQ(heard.events.size(), 1u);
        // rfind with position 0 matches only at the start, so this asks whether the expected line
        // begins with "picked".
        EXPECT_EQ(heard.events[0], c.heard.rfind("picked", 0) == 0 ? c.heard + path : c.heard);
        picker->dismiss(true);
    }
    HeardPicker heard;
    auto picker = ImagePickerController::create();
    picker->setDelegate(&heard);
    // Not shown: nothing is chosen; a missing file fails.
    EXPECT_FALSE(picker->chooseFile(file("e.png", uitest::pngHeader(1, 1))));
    picker->present(true);
    picker->chooseFile(platform::Paths::tmpDirectory() + "/missing.png");
    // A file that cannot be read gives code 1, unlike the 3 for bytes that are no picture. The
    // single entry also shows that the refused choice above was not reported.
    EXPECT_EQ(heard.events, std::vector<std::string>{"failed 1"});
}

TEST_F(ImagePickerTest, HeadlessPickersTakeQueuedFilesInOrderOnTheNextTurn) {
    const std::string first = file("1.png", uitest::pngHeader(1, 1));
    const std::string second = file("2.png", uitest::pngHeader(2, 1));
    ImagePickerController::queuePickedFile(first);
    ImagePickerController::queuePickedFile(second);
    HeardPicker heard;
    std::vector<std::shared_ptr<ImagePickerController>> pickers;
    // Three pickers share two queued files and one delegate, so the order of the events shows
    // which file was handed out first.
    for (int i = 0; i < 3; ++i) {
        pickers.push_back(ImagePickerController::create());
        pickers.back()->setDelegate(&heard);
        pickers.back()->present(true);
    }
    // Presenting does not call the delegate at once, so a caller can finish its own work after
    // present before it hears of a picture.
    EXPECT_TRUE(heard.events.empty());
    loop->drain();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"picked image/png 1 " + first, "picked image/png 2 " + second}));
    // The third has nothing queued and stays until cancelled; a delegate that went away hears nothing.
    EXPECT_EQ(ImagePickerController::visiblePickers().size(), 3u);
    {
        HeardPicker gone;
        // gone is destroyed at the closing brace while the picker is still shown; cancel must then
        // work without calling it.
        pickers[2]->setDelegate(&gone);
    }
    EXPECT_TRUE(pickers[2]->cancel());
    EXPECT_FALSE(pickers[2]->isVisible());
    // The picker has already been answered and hidden, so a second cancel is refused.
    EXPECT_FALSE(pickers[2]->cancel());
}

TEST_F(ImagePickerTest, TheAlbumKeepsEveryPictureAsANewFile) {
    const auto picture = platform::Image::withData(uitest::pngHeader(3, 3));
    ASSERT_TRUE(picture);
    const auto a = platform::PhotoAlbum::saveImage(*picture);
    const auto b = platform::PhotoAlbum::saveImage(*picture);
    ASSERT_TRUE(a && b);
    // The same picture saved twice gets two names, so the second save cannot replace the first.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(fs::path(*a).parent_path(), fs::path(platform::Paths::homeDirectory()) / "Pictures");
    EXPECT_EQ(fs::path(*a).extension(), ".png");
    // The file holds exactly the bytes the image was made from; it is not encoded again.
    EXPECT_EQ(platform::readFile(*a), uitest::pngHeader(3, 3));

    platform::Error error;
    // An image without data is refused, and the reason is put into the error passed in.
    EXPECT_FALSE(platform::PhotoAlbum::saveImage(platform::Image(), &error));
    EXPECT_EQ(error.domain, platform::kPhotoAlbumErrorDomain);
    // A default directory_iterator is the end, so this counts the entries: the two saved pictures,
    // with nothing left behind by the refused one.
    EXPECT_EQ(std::distance(fs::directory_iterator(platform::PhotoAlbum::albumDirectory()), fs::directory_iterator()), 2);
}

}  // namespace
