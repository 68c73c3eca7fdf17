// With the favourites kept on the device, the list and the tag table follow the user through the
// cloud: every change is mirrored as a document, and a screen that loads copies back what another
// device wrote. With the server keeping the favourites nothing is mirrored.

#include "templates/favourites/favourites_fixture.h"

#include "accounts/ZVDocument.h"
#include "platform/CloudDocuments.h"
#include "platform/FileUtil.h"

namespace favtest {
namespace {

class FavouritesCloudTest : public FavouritesTest {
protected:
    static std::string container() {
        return platform::CloudDocuments::shared().containerURLForIdentifier(std::nullopt).value_or("");
    }
    // The text of the container's document `name`; "(none)" when there is none.
    static std::string document(const std::string& name) {
        const auto bytes = platform::CloudDocuments::shared().read(container(), name);
        ZVDocument read;
        if (!bytes || !read.loadFromContents(*bytes, "ZVDocument")) return "(none)";
        return read.content();
    }
};

TEST_F(FavouritesCloudTest, ChangesAreMirroredAndAnotherDevicesCopyComesBackWhenAScreenLoads) {
    EXPECT_FALSE(send("http://appsurl/addFav?item_id=31&tag=Work&callback=cb"));
    EXPECT_FALSE(send("http://appsurl/addFav?item_id=12&callback=cb"));
    EXPECT_EQ(document(iCloudAddFav), ZVViewController::getFavItemsList()->dump());
    EXPECT_EQ(document(iCloudTags), R"({"Work":["31"]})");

    // Another device keeps only article 40, tagged Home.
    auto& documents = platform::CloudDocuments::shared();
    ASSERT_TRUE(documents.save(container(), iCloudAddFav, ZVDocument(Json::array({article("40", "4")}).dump()).contentsForType("")));
    ASSERT_TRUE(documents.save(container(), iCloudTags, ZVDocument(R"({"Home":["40"]})").contentsForType("")));
    EXPECT_EQ(listIds(), (std::vector<std::string>{"31", "12"})) << "nothing comes in before a screen loads";
    auto next = std::make_shared<CommandScreen>("CommandScreen", "http://127.0.0.1:8089/6.0/categories/4");
    next->view();
    EXPECT_EQ(listIds(), std::vector<std::string>{"40"});
    EXPECT_EQ(tags().dump(), R"({"Home":["40"]})");
}

TEST_F(FavouritesCloudTest, WithTheServerKeepingTheFavouritesNothingIsMirroredOrCopied) {
    setDeviceMode(false);
    ASSERT_TRUE(ZVViewController::writeFavItemsList(Json::array({article("12", "1")}), false));
    ASSERT_TRUE(ZVViewController::writeTagsInfo(Json{{"Work", {"12"}}}));
    EXPECT_EQ(document(iCloudAddFav), "(none)");
    EXPECT_EQ(document(iCloudTags), "(none)");
    ASSERT_TRUE(platform::CloudDocuments::shared().save(container(), iCloudAddFav, ZVDocument("[]").contentsForType("")));
    auto next = std::make_shared<CommandScreen>("CommandScreen", "http://127.0.0.1:8089/6.0/categories/4");
    next->view();
    EXPECT_EQ(listIds(), std::vector<std::string>{"12"});
}

}  // namespace
}  // namespace favtest
