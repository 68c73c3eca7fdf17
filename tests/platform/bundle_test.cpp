/*
 * Checks how Bundle turns a folder into settings, texts and file paths: Info.plist and other
 * property lists become Json, strings files become tables, and lookups answer with a fallback when
 * something is absent. Tests that need known contents make a BundleDir and fill it through put()
 * before they construct the Bundle on its path; the others read the shipped resources or the
 * fixtures. The main bundle's path is state of the whole process, so the test that changes it has
 * to set it back.
 */
#include <gtest/gtest.h>

#include <plist/plist.h>

#include "platform/Bundle.h"
#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "ZVBuildPaths.h"

using namespace platform;

namespace {

std::string fixture(const std::string& name) { return std::string(ZV_TEST_FIXTURES) + "/" + name; }

// A bundle folder of our own, filled by the test.
struct BundleDir {
    TemporaryHome home;
    std::string path = home.path() + "/App.bundle";
    BundleDir() { createDirectories(path); }
    void put(const std::string& rel, const std::string& bytes) {
        auto full = path + "/" + rel;
        createDirectories(full.substr(0, full.rfind('/')));
        writeFileAtomically(full, bytes);
    }
};

}  // namespace

TEST(Bundle, ShippedInfoPlistHoldsTheBuildSettings) {
    Bundle b(ZV_RESOURCES_DIR);
    ASSERT_FALSE(b.infoDictionaryError());
    EXPECT_EQ(b.bundleIdentifier(), "com.zelvo.reader");
    EXPECT_EQ(b.netId(), "40374");
    EXPECT_FALSE(b.shortVersionString().empty());
    EXPECT_FALSE(b.bundleVersion().empty());
    EXPECT_FALSE(b.displayName().empty());
    for (const char* key : {"ZVDomainURL", "ZVBasePNSURL", "ZVBaseResourceURL", "ZVAPIBaseURL"})
        EXPECT_EQ(b.infoText(key).rfind("http://127.0.0.1:", 0), 0u) << key;
    // Compares the last four characters only, since the port and path before them are left open;
    // the text must be at least that long, or substr throws.
    EXPECT_EQ(b.infoText("ZVDomainURL").substr(b.infoText("ZVDomainURL").size() - 4), "6.0/");
    EXPECT_EQ(b.infoText("ZVBaseResourceURL").substr(b.infoText("ZVBaseResourceURL").rfind('/')), "/resources_6.0.x");
    for (const char* key : {"enableHttpsJson", "handleCookies", "ForcedInterfaceOrientation", "disableSection",
                            "playYoutubeInWebView", "persistArticleDownload", "dynamicSplashScreen",
                            "EnableInAppNotificationForAPN", "booksEnabled", "customContentEnabled", "userFeedbackEnabled"}) {
        ASSERT_NE(b.objectForInfoDictionaryKey(key), nullptr) << key;
        EXPECT_TRUE(b.objectForInfoDictionaryKey(key)->is_boolean()) << key;
    }
    EXPECT_TRUE(b.objectForInfoDictionaryKey("SlowNwActions")->is_array());
    EXPECT_EQ(b.urlSchemes(), std::vector<std::string>{"zelvo40374"});
    EXPECT_EQ(b.objectForInfoDictionaryKey("noSuchKey"), nullptr);
    // Every message key the alerts need has a text of its own.
    for (const char* key : {"ConnectionErrorTitle", "ConnectionErrorMsg", "SlowNWErrorTitle", "SlowNWErrorMsg", "Try Again",
                            "TryAgain", "OK", "Ok", "cancel", "go_back", "NO_INTERNET", "NO_INTERNET_MESSAGE",
                            "PARSE_ERROR", "PARSE_ERROR_MESSAGE"}) {
        std::string text = b.localizedStringForKey(key);
        EXPECT_FALSE(text.empty()) << key;
    }
    // A missing key comes back as the key itself, so only an exact text like this one shows that
    // the table was read.
    EXPECT_EQ(b.localizedStringForKey("ConnectionErrorTitle"), "No connection");
}

TEST(Bundle, PropertyListsInXmlAndBinaryGiveTheSameJson) {
    plist_t dict = plist_new_dict();
    // Added first although it sorts last, so that the order check at the end can tell file order
    // from alphabetical order.
    plist_dict_set_item(dict, "zeta", plist_new_string("last key first"));
    plist_dict_set_item(dict, "netId", plist_new_uint(40374));
    plist_dict_set_item(dict, "ratio", plist_new_real(0.5));
    plist_dict_set_item(dict, "on", plist_new_bool(1));
    plist_t arr = plist_new_array();
    plist_array_append_item(arr, plist_new_string("a"));
    // The cast wraps -2 to 18446744073709551614; both formats are expected to give the negative
    // number back.
    plist_array_append_item(arr, plist_new_uint(static_cast<uint64_t>(-2)));
    plist_dict_set_item(dict, "list", arr);
    plist_dict_set_item(dict, "when", plist_new_date(0, 0));
    plist_dict_set_item(dict, "bytes", plist_new_data("\x01\x02", 2));
    char* xml = nullptr;
    char* bin = nullptr;
    uint32_t xmlLen = 0, binLen = 0;
    plist_to_xml(dict, &xml, &xmlLen);
    plist_to_bin(dict, &bin, &binLen);
    // Frees the items too, since the dictionary and the array took them over; xml and bin are
    // separate buffers and stay usable.
    plist_free(dict);

    Json expected = {{"zeta", "last key first"}, {"netId", 40374}, {"ratio", 0.5}, {"on", true},
                     {"list", {"a", -2}}, {"when", "2001-01-01T00:00:00Z"},
                     {"bytes", Json::binary({1, 2})}};
    // The length is passed along because the binary form holds zero bytes, where a C string would
    // end.
    auto fromXml = Bundle::propertyListFromData(std::string_view(xml, xmlLen));
    auto fromBin = Bundle::propertyListFromData(std::string_view(bin, binLen));
    // Released before the assertions, so an early stop leaks nothing; the comparisons then also
    // rely on the parsed values owning their data.
    free(xml);
    free(bin);
    ASSERT_TRUE(fromXml);
    ASSERT_TRUE(fromBin);
    EXPECT_EQ(*fromXml, expected);
    EXPECT_EQ(*fromBin, expected);
    EXPECT_EQ(fromXml->begin().key(), "zeta");  // file order kept
}

TEST(Bundle, MalformedInfoPlistGivesAnErrorAndEmptySettings) {
    Error error;
    EXPECT_EQ(Bundle::propertyListWithContentsOfFile(fixture("malformed.plist"), &error), std::nullopt);
    EXPECT_EQ(error.domain, kBundleErrorDomain);
    EXPECT_NE(error.localizedDescription().find("malformed.plist"), std::string::npos);
    for (std::string_view bad : {std::string_view(""), std::string_view("bplist00\x01\x02"), std::string_view("not a plist at all")})
        EXPECT_EQ(Bundle::propertyListFromData(bad), std::nullopt) << bad;

    BundleDir dir;
    auto bytes = readFile(fixture("malformed.plist"));
    dir.put("Info.plist", *bytes);
    // In place before the Bundle is made, because the single expected line is logged while the
    // constructor loads the plist.
    LogCapture log;
    Bundle b(dir.path);
    EXPECT_EQ(log.lines().size(), 1u);
    ASSERT_TRUE(b.infoDictionaryError());
    // A failed load leaves an empty object, not a null, and the typed getters then answer with ""
    // and false.
    EXPECT_EQ(b.infoDictionary(), Json::object());
    EXPECT_EQ(b.netId(), "");
    EXPECT_FALSE(b.boolForInfoDictionaryKey("handleCookies"));

    BundleDir missing;
    EXPECT_TRUE(Bundle(missing.path).infoDictionaryError());
}

TEST(Bundle, StringsTableFormsAndErrors) {
    auto table = Bundle::stringsTableFromData(*readFile(fixture("Sample.strings")));
    ASSERT_TRUE(table);
    EXPECT_EQ(*table, Json({{"plain", "Plain text"},
                            {"escaped", "Say \"hi\"\n\ttab \\ back"},
                            {"unicode", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
                            {"bare_key", "bare"},
                            {"multi\nline", "kept"},
                            {"self", "self"},
                            {"empty", ""}}));
    Error error;
    EXPECT_EQ(Bundle::stringsTableFromData(*readFile(fixture("Broken.strings")), &error), std::nullopt);
    EXPECT_NE(error.localizedDescription().find("line"), std::string::npos);
    for (std::string_view bad : {"\"a\" = \"b\"", "\"a\" \"b\";", "/* open", "= \"b\";"})
        EXPECT_EQ(Bundle::stringsTableFromData(bad), std::nullopt) << bad;
    // UTF-16 with a byte-order mark, as some tools write it.
    std::string utf16 = "\xFF\xFE";
    // Each ASCII character becomes its own byte and then a zero, which is little-endian UTF-16 as
    // the FF FE mark announces: k is 6B 00.
    for (char c : std::string("\"k\" = \"v\";")) { utf16.push_back(c); utf16.push_back('\0'); }
    EXPECT_EQ(Bundle::stringsTableFromData(utf16), Json({{"k", "v"}}));
}

TEST(Bundle, LocalizedLookupOrderAndMissingKeys) {
    BundleDir dir;
    // The key shared has a different text in each file, so the answer tells which file it came
    // from.
    dir.put("Localizable.strings", "\"top\" = \"from top\"; \"shared\" = \"top\";");
    dir.put("en.lproj/Localizable.strings", "\"shared\" = \"english\"; \"blank\" = \"\";");
    // The literal is split after \xA7 because the a of the next part is a hex digit and would be
    // read into the escape.
    dir.put("fr.lproj/Localizable.strings", "\"shared\" = \"fran\xC3\xA7" "ais\";");
    dir.put("en.lproj/Other.strings", "\"shared\" = \"other table\";");
    Bundle b(dir.path);
    b.setPreferredLocalizations({"fr"});
    EXPECT_EQ(b.localizedStringForKey("shared"), "fran\xC3\xA7" "ais");
    b.setPreferredLocalizations({"de"});
    // There is no de.lproj, so the lookup goes on to en.lproj, and it does so before the top-level
    // file, which has shared as well.
    EXPECT_EQ(b.localizedStringForKey("shared"), "english");
    EXPECT_EQ(b.localizedStringForKey("top"), "from top");
    EXPECT_EQ(b.localizedStringForKey("blank"), "");
    EXPECT_EQ(b.localizedStringForKey("shared", "", "Other"), "other table");
    // A key found nowhere gives the fallback, or the key itself when the fallback is empty or left
    // out.
    EXPECT_EQ(b.localizedStringForKey("nowhere"), "nowhere");
    EXPECT_EQ(b.localizedStringForKey("nowhere", "fallback"), "fallback");
    EXPECT_EQ(b.localizedStringForKey("shared", "", "../escape"), "shared");
}

TEST(Bundle, PathForResourceStaysInsideTheBundle) {
    BundleDir dir;
    dir.put("newsfeed.plist", "x");
    dir.put("templates/home.html", "x");
    dir.put("en.lproj/Splash.png", "x");
    Bundle b(dir.path);
    b.setPreferredLocalizations({"en"});
    EXPECT_EQ(b.pathForResource("newsfeed", "plist"), dir.path + "/newsfeed.plist");
    EXPECT_EQ(b.pathForResource("newsfeed.plist", ""), dir.path + "/newsfeed.plist");
    EXPECT_EQ(b.pathForResource("home", "html", "templates"), dir.path + "/templates/home.html");
    EXPECT_EQ(b.pathForResource("Splash", "png"), dir.path + "/en.lproj/Splash.png");
    EXPECT_EQ(b.pathForResource("missing", "plist"), std::nullopt);
    EXPECT_EQ(b.pathForResource("templates", ""), std::nullopt);  // a folder is not a resource
    // This path leads back to a file that exists, so the nullopt comes from refusing the climb,
    // not from a failed search.
    EXPECT_EQ(b.pathForResource("../App.bundle/newsfeed", "plist"), std::nullopt);
    EXPECT_EQ(b.pathForResource("/etc/passwd", ""), std::nullopt);
    EXPECT_EQ(b.pathForResource("x", "plist", ".."), std::nullopt);
}

TEST(Bundle, MainBundleCanBeRedirected) {
    BundleDir dir;
    dir.put("Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>netId</key><integer>77</integer></dict></plist>");
    Bundle::setMainBundlePath(dir.path);
    EXPECT_EQ(Bundle::main().netId(), "77");
    // An empty path goes back to the shipped bundle; without this, later tests in the process
    // would still be redirected.
    Bundle::setMainBundlePath("");
    EXPECT_EQ(Bundle::main().netId(), "40374");
}
