// Device identity and the small extensions: MD5 texts, model names, colours from text, shuffle,
// flattening, key paths with indexes, form encoding, tag stripping and markup sanitising.

#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "core/NSMutableArray+ArchUtils_Shuffle.h"
#include "core/NSMutableDictionary+Additions.h"
#include "core/NSObject+Additions.h"
#include "core/NSString+HTMLAdditions.h"
#include "core/NSString+MD5Addition.h"
#include "core/UIColor+Additions.h"
#include "core/UIDevice+IdentifierAddition.h"
#include "core/UIDevice+UIDevice_Hardware.h"
#include "core/UIImage+Scaling.h"
#include "core/UIView+Extended.h"
#include "platform/ui/ViewRendering.h"
#include "platform/FileUtil.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Regex.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"

using platform::Color;
using platform::Json;

namespace {

// Channels run from 0 to 1, hence the tolerance for quotients such as 128/255. A missing colour
// fails and leaves only this helper, so the calling test goes on with its next case; the text
// names the case that failed.
void expectColor(const std::optional<Color>& actual, double r, double g, double b, double a, const std::string& what) {
    ASSERT_TRUE(actual.has_value()) << what;
    EXPECT_NEAR(actual->red, r, 1e-9) << what;
    EXPECT_NEAR(actual->green, g, 1e-9) << what;
    EXPECT_NEAR(actual->blue, b, 1e-9) << what;
    EXPECT_NEAR(actual->alpha, a, 1e-9) << what;
}

// A fresh home folder (keychain file, user defaults) and the test bundle, as on a new install.
class DeviceIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle and the file backend are set before newRun() drops the stores, so the first
        // store opened afterwards sees both. The home folder already exists, as home_ is made with
        // the fixture.
        platform::Bundle::setMainBundlePath(std::string(ZV_TEST_FIXTURES) + "/B_bundle");
        platform::Keychain::useFileBackend(true);
        newRun();
    }
    void TearDown() override {
        // The home goes first and the stores are dropped after it, so nothing read from the
        // temporary folder stays in memory for the next test.
        home_.reset();
        newRun();
        platform::Keychain::useFileBackend(false);
        platform::Bundle::setMainBundlePath("");
    }
    // What a new process finds: the stores are read afresh from the home folder.
    static void newRun() {
        platform::Keychain::resetShared();
        platform::UserDefaults::resetStandardUserDefaults();
    }
    // Asked for at each use instead of being kept in a variable, because newRun() resets the
    // shared keychain.
    static platform::Keychain& keychain() { return platform::Keychain::shared(); }

    // The device id is filed with this text as both arguments of passwordForAccount(), and the
    // same text is appended to the vendor id before hashing.
    static constexpr const char* kBundleId = "com.example.testreader";
    std::unique_ptr<platform::TemporaryHome> home_ = std::make_unique<platform::TemporaryHome>();
};

platform::Image fixtureImage(const char* name, double scale = 1.0) {
    // A missing or unreadable fixture fails the test but still gives an empty image, so callers
    // can go on without testing an optional.
    auto bytes = platform::readFile(std::string(ZV_TEST_FIXTURES) + "/" + name);
    auto image = bytes ? platform::Image::withData(*bytes, scale) : std::nullopt;
    EXPECT_TRUE(image.has_value()) << name;
    return image.value_or(platform::Image());
}

platform::Size pngPixelSize(const std::optional<std::string>& png) {
    // No data gives a zero size without a failure of its own; data whose header is not that of a
    // PNG fails here. Only the header is read, so this says nothing about whether the pixels
    // decode.
    if (!png) return {};
    auto header = platform::Image::readHeader(*png);
    EXPECT_TRUE(header && header->mimeType == "image/png");
    return header ? header->pixelSize : platform::Size{};
}

bool fullMatch(const std::string& pattern, const std::string& text) {
    // A pattern that does not compile counts as no match, so a typing error in a pattern fails the
    // check instead of passing it.
    auto regex = platform::Regex::create(pattern);
    return regex && regex->matchesWhole(text);
}

TEST_F(DeviceIdentityTest, DeviceIdIsTheMd5OfTheVendorIdAndBundleIdAndIsKeptInTheKeychain) {
    const std::string id = UIDevice::deviceUniqueIdentifier();
    EXPECT_TRUE(fullMatch("[0-9a-f]{32}", id)) << id;
    // The first call has also stored the id, which is what later calls and later runs depend on.
    EXPECT_EQ(keychain().passwordForAccount(kBundleId, kBundleId), id);

    auto vendor = UIDevice::identifierForVendor();
    ASSERT_TRUE(vendor.has_value());
    // The fixed 4 and the [89AB] are the version and variant digits of a random UUID.
    EXPECT_TRUE(fullMatch("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}", *vendor)) << *vendor;
    // The vendor id is filed under "com.example", which is the bundle id without its last part.
    EXPECT_EQ(keychain().passwordForAccount("identifierForVendor", "com.example"), vendor);
    // The two texts are joined with no separator, so changing either the order or the joint would
    // give every device a new id.
    EXPECT_EQ(id, stringFromMD5(*vendor + kBundleId));

    // The same id on the next call and in the next run.
    EXPECT_EQ(UIDevice::deviceUniqueIdentifier(), id);
    // Dropping the stores held in memory means that the next answers can only come from the files
    // in the home folder.
    newRun();
    EXPECT_EQ(UIDevice::deviceUniqueIdentifier(), id);
    EXPECT_EQ(UIDevice::identifierForVendor(), vendor);
}

// Run by the test below in a child process: prints the device id of the home folder it is given.
TEST(DeviceIdentityChild, PrintsTheDeviceId) {
    // In an ordinary run the variable is not set and the test is skipped; only the command built
    // below sets it.
    if (std::getenv("ZV_DEVICE_ID_CHILD") == nullptr) GTEST_SKIP() << "only run as a child process";
    std::printf("device-id=%s\n", UIDevice::deviceUniqueIdentifier().c_str());
}

TEST_F(DeviceIdentityTest, SeparateProcessesOnTheSameHomeAnswerTheSameId) {
    // The program starts itself again. The path uses this process's number because /proc/self
    // inside the command would mean the shell or the child. The quotes keep paths with blanks
    // whole, and 2>&1 brings the child's error output into the result.
    const std::string command = "ZV_DEVICE_ID_CHILD=1 ZV_KEYCHAIN=file ZV_HOME='" + home_->path() + "' ZV_BUNDLE_DIR='" +
                                std::string(ZV_TEST_FIXTURES) + "/B_bundle' /proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter=DeviceIdentityChild.* 2>&1";
    auto childId = [&command] {
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
            ::pclose(pipe);
        }
        // The child also prints the test runner's own lines, so the id is found by its marker.
        size_t at = output.find("device-id=");
        // The marker has 10 characters and an MD5 text has 32. Without the marker the whole output
        // is returned, which fails the pattern below and shows what the child said.
        return at == std::string::npos ? output : output.substr(at + 10, 32);
    };
    // This process has not asked for the id yet, so the first child has to make and store it; the
    // second child and then this process must find that one.
    const std::string first = childId();
    EXPECT_TRUE(fullMatch("[0-9a-f]{32}", first)) << first;
    EXPECT_EQ(childId(), first);
    EXPECT_EQ(UIDevice::deviceUniqueIdentifier(), first);  // this process reads the same keychain file
}

TEST_F(DeviceIdentityTest, AStoredIdIsAnsweredWithoutRecomputingIt) {
    // The planted text is not the digest of this home's vendor id, so getting it back shows that a
    // stored entry is taken as it is.
    ASSERT_TRUE(keychain().setPassword("0123456789abcdef0123456789abcdef", kBundleId, kBundleId));
    EXPECT_EQ(UIDevice::deviceUniqueIdentifier(), "0123456789abcdef0123456789abcdef");

    // The id survives a change of the vendor identifier while its entry survives ...
    const std::string id = UIDevice::deviceUniqueIdentifier();
    ASSERT_TRUE(keychain().deletePassword("identifierForVendor", "com.example"));
    EXPECT_EQ(UIDevice::deviceUniqueIdentifier(), id);
    // ... and a lost entry is made again from the vendor identifier.
    ASSERT_TRUE(keychain().deletePassword(kBundleId, kBundleId));
    // Both entries are gone by now, so a vendor id is made as well. Asking for it afterwards gives
    // the one that was just stored, and the digest can be checked against it.
    const std::string remade = UIDevice::deviceUniqueIdentifier();
    EXPECT_EQ(remade, stringFromMD5(*UIDevice::identifierForVendor() + kBundleId));
    EXPECT_EQ(keychain().passwordForAccount(kBundleId, kBundleId), remade);
}

TEST_F(DeviceIdentityTest, ANewInstallGetsANewIdAndThreadsRacingOnAFreshDeviceAgree) {
    // The vector has its full size before the threads start and each thread writes its own
    // element, so the results need no lock. They are read only after every join.
    std::vector<std::string> ids(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ids.size(); ++i) threads.emplace_back([&ids, i] { ids[i] = UIDevice::deviceUniqueIdentifier(); });
    for (auto& t : threads) t.join();
    // All six may find the keychain empty at the same moment; if each stored an id of its own, the
    // answers would differ.
    for (const auto& id : ids) EXPECT_EQ(id, ids[0]);

    home_ = std::make_unique<platform::TemporaryHome>();
    // Needed after the change of folder: stores still in memory would go on answering with the old
    // home's id.
    newRun();
    EXPECT_NE(UIDevice::deviceUniqueIdentifier(), ids[0]);
}

TEST_F(DeviceIdentityTest, GuidsAreFreshAndTheAppUuidIsMadeOnce) {
    // Looser than the vendor id's pattern above: it checks the grouping and the upper case, not
    // the version digit.
    const std::string uuidPattern = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";
    const std::string first = UIDevice::GUID();
    EXPECT_TRUE(fullMatch(uuidPattern, first)) << first;
    EXPECT_NE(UIDevice::GUID(), first);

    const std::string app = UIDevice::appUUID();
    EXPECT_TRUE(fullMatch(uuidPattern, app)) << app;
    EXPECT_EQ(UIDevice::appUUID(), app);
    // Unlike the device id, this one is kept in the user defaults, not in the keychain, and that
    // is where it is found after newRun().
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey("uniqueGlobalDeviceIdentifier"), app);
    newRun();
    EXPECT_EQ(UIDevice::appUUID(), app);
}

TEST(HardwareAddress, IsSixUpperCaseBytesOrNothingWithAReason) {
    // The capture must start before the call, since the reason for a missing address is looked up
    // in it. Which branch runs depends on the machine's network interfaces, so both are checked.
    platform::LogCapture log;
    auto address = UIDevice::macaddress();
    if (address) {
        EXPECT_TRUE(fullMatch("([0-9A-F]{2}:){5}[0-9A-F]{2}", *address)) << *address;
        // The digest is taken over the text with its colons, not over the six raw bytes.
        EXPECT_EQ(UIDevice::uniqueGlobalDeviceIdentifier(), stringFromMD5(*address));
    } else {
        EXPECT_TRUE(log.contains("Error: if_nametoindex error"));
        EXPECT_EQ(UIDevice::uniqueGlobalDeviceIdentifier(), std::nullopt);
    }
}

TEST(Md5Text, DigestsUtf8BytesAsLowercaseHexAndNothingForEmpty) {
    // MD5 is defined for empty input too, but here an empty text means that there is nothing to
    // identify, so callers must handle a missing result.
    EXPECT_EQ(stringFromMD5(""), std::nullopt);
    EXPECT_EQ(stringFromMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The letter is the two bytes C3 A9 in UTF-8; hashing it as a single Latin-1 byte would give
    // another digest.
    EXPECT_EQ(stringFromMD5("\xC3\xA9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");  // "é"
    EXPECT_EQ(stringFromMD5("http://127.0.0.1:8089/img/a.png"), "6f2a6457a9aa2ac6a50f709215d29251");
}

TEST(DeviceModel, KnownCodesGetTheirNamesAndOthersStayAsTheyAre) {
    const std::pair<const char*, const char*> cases[] = {
        {"iPhone1,1", "iPhone 1G"},    {"iPhone3,3", "Verizon iPhone 4"}, {"iPhone4,1", "iPhone 4S"},
        {"iPod4,1", "iPod Touch 4G"},  {"iPad1,1", "ipad1"},             {"iPad2,3", "ipad2"},
        {"iPad3,2", "ipad3"},          {"i386", "Simulator"},            {"x86_64", "Simulator"},
        {"iPad4,1", "iPad4,1"},        {"aarch64", "aarch64"},           {"", ""},
        {"iphone1,1", "iphone1,1"},
    };
    // The lookup is exact and depends on case: "iphone1,1" is not "iPhone1,1" and comes back
    // unchanged, as do an unlisted code and the empty text.
    for (const auto& [code, name] : cases) EXPECT_EQ(UIDevice::platformStringForCode(code), name) << code;
    EXPECT_FALSE(UIDevice::platform().empty());
    EXPECT_EQ(UIDevice::platformString(), UIDevice::platformStringForCode(UIDevice::platform()));
}

TEST(ColorText, HexTextsReadAsTheRulesSay) {
    const Color black = Color::blackColor();
    struct Case {
        const char* text;
        double r, g, b;
    };
    // Expected values are written from 0 to 255 and divided in the loop. In "1G2H3Z" the pairs
    // "1G", "2H" and "3Z" stop at the letter and give 1, 2 and 3, not 16, 32 and 48.
    const Case cases[] = {
        {"  #ff8000 \n", 255, 128, 0},
        {"FF8000", 255, 128, 0},
        {"#FF8000", 255, 128, 0},
        {"#FFF", 0, 0, 0},         // five characters or fewer: black
        {"#FFFFF", 0, 0, 0},       // five digits after "#": black
        {"#FF80001", 0, 0, 0},     // seven digits: black
        {"1G2H3Z", 1, 2, 3},       // each pair read as far as it is hexadecimal
        {"ZZ00FF", 0, 0, 255},     // a pair that does not begin with a digit counts as 0
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        expectColor(colorForHex(c.text), c.r / 255, c.g / 255, c.b / 255, 1, c.text);
    }
    // Unreadable text gives black and not a missing colour, so callers cannot tell it from a real
    // "#000000".
    EXPECT_EQ(colorForHex("nonsense!"), black);
}

TEST(ColorText, RgbaAndShortHexTexts) {
    // The three colours are divided by 255 but the fourth number is used as it is: 1 means opaque
    // and 0.5 half transparent.
    expectColor(colorFromRGBA("66,65,67,1"), 66.0 / 255, 65.0 / 255, 67.0 / 255, 1, "default status bar");
    expectColor(colorFromRGBA("255, 0,127.5,0.5"), 1, 0, 127.5 / 255, 0.5, "blanks and fractions");
    // Exactly four parts are needed; three or five give no colour instead of a default.
    EXPECT_EQ(colorFromRGBA("66,65,67"), std::nullopt);
    EXPECT_EQ(colorFromRGBA("1,2,3,4,5"), std::nullopt);
    EXPECT_EQ(colorFromRGBA(""), std::nullopt);

    expectColor(colorWithHexString("#ff8000"), 1, 128.0 / 255, 0, 1, "seven characters");
    // Unlike in CSS, a single digit is not doubled: "f" gives 15/255, not 255/255, so "#f80" is
    // nearly black.
    expectColor(colorWithHexString("#f80"), 15.0 / 255, 8.0 / 255, 0, 1, "four characters: digit over 255");
    EXPECT_EQ(colorWithHexString(std::nullopt), std::nullopt);
    EXPECT_EQ(colorWithHexString("#ff80"), std::nullopt);
}

TEST(Shuffle, GivesAPermutationAndLeavesTinyArraysAlone) {
    std::vector<int> empty;
    shuffle(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<int> one{7};
    shuffle(one);
    EXPECT_EQ(one, std::vector<int>{7});

    std::vector<int> original(20);
    std::iota(original.begin(), original.end(), 0);
    bool moved = false;
    // A correct shuffle may return the original order, though for 20 values the chance is 1 in
    // 20!. One changed round out of five is enough, so the test does not fail by chance.
    for (int round = 0; round < 5; ++round) {
        std::vector<int> values = original;
        shuffle(values);
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        // Equal after sorting means that no value was lost or doubled, which the check for
        // movement alone would not show.
        EXPECT_EQ(sorted, original);
        moved = moved || values != original;
    }
    EXPECT_TRUE(moved);

    Json array = Json::array({"a", "b", "c", "d"});
    shuffle(array);
    ASSERT_EQ(array.size(), 4u);
    // Four items, with each of the four different texts found among them, can only be a
    // permutation.
    for (const char* item : {"a", "b", "c", "d"}) EXPECT_NE(std::find(array.begin(), array.end(), item), array.end());

    // The bound is exclusive, so for 1 the only possible draw is 0; a draw equal to the bound
    // would point past the end of the range.
    for (size_t i = 1; i <= 40; ++i) EXPECT_LT(shuffleDrawIndexBelow(i), i);
}

TEST(DictionaryOfArrays, FlattensInTheDictionaryOrder) {
    const Json reviews = Json::parse(R"({"b": [1, 2], "a": [3], "skip": "x", "c": []})");
    // "b" comes before "a" in the text and its items come first. In sorted key order the result
    // would be 3, 1, 2. The text value is left out and the empty array adds nothing.
    EXPECT_EQ(toMutableArray(reviews), Json::parse("[1, 2, 3]"));
    // Anything that is not a dictionary gives an empty array, not null.
    EXPECT_EQ(toMutableArray(Json::array({1})), Json::array());
}

TEST(KeyPathWithIndexes, FollowsKeysAndIndexes) {
    const Json object = Json::parse(R"({"items": [{"title": "first"}, {"title": "second", "tags": ["x", "y"]}],
                                        "meta": {"count": 2}})");
    struct Case {
        const char* path;
        Json expected;
    };
    const Case cases[] = {
        {"meta.count", 2},
        {"items[1].title", "second"},
        {"items[1].tags[0]", "x"},
        {"items[0]", Json::parse(R"({"title": "first"})")},
        {"items[2].title", nullptr},  // out of range
        {"items[x].title", nullptr},  // not a number
        {"items[-1]", nullptr},
        {"meta[0]", nullptr},         // not an array
        {"missing.key", nullptr},
        {"meta.count.deeper", nullptr},
    };
    // Every path that cannot be followed gives JSON null without throwing, so a missing value
    // looks the same as a stored null.
    for (const Case& c : cases) EXPECT_EQ(valueForKeyPathWithIndexes(object, c.path), c.expected) << c.path;
}

TEST(FormEncoding, EncodesEveryByteOutsideTheKeptSet) {
    const std::pair<const char*, const char*> cases[] = {
        {"a b&c=d", "a+b%26c%3Dd"},
        {"A-z.0_9~", "A-z.0_9~"},
        {"\xC3\xA9", "%C3%A9"},
        {"100%+/?", "100%25%2B%2F%3F"},
        {"", ""},
    };
    // This is form encoding, so a blank becomes "+" and a real "+" has to become "%2B" to stay
    // distinct. The work is done byte by byte: the two bytes C3 A9 give two escapes.
    for (const auto& [text, encoded] : cases) EXPECT_EQ(urlencode(text), encoded) << text;
}

TEST(TagStripping, RemovesPairedAndSelfClosingTagsAndTagsThatFormAfterRemoval) {
    const std::pair<const char*, const char*> cases[] = {
        {"<p>Hello <b>world</b></p>", "Hello world"},
        {"line<br/>break<img src=\"a.png\" />", "linebreak"},
        {"a <> b", "a <> b"},                   // "<>" is no tag
        {"1 < 2 and 3 > 2", "1  2"},            // what the pattern sees as a tag goes too
        {"<<b>x>", "x>"},
        {"<a\nhref='x'>link</a>", "link"},
        {"no tags", "no tags"},
        {"unclosed <b", "unclosed <b"},
    };
    // A match runs from a "<" to the next ">" with at least one character between, line breaks
    // included. In "<<b>x>" it takes "<<b>" and leaves "x>"; in "1 < 2 and 3 > 2" it takes "< 2
    // and 3 >" and leaves two blanks.
    for (const auto& [html, text] : cases) EXPECT_EQ(stringByStrippingHTML(html), text) << html;
}

// Markup from the server put into a page: formatting stays, anything that runs or loads is text.
TEST(MarkupSanitising, KeepsFormattingAndTurnsEverythingThatRunsOrLoadsIntoText) {
    // A refused tag is escaped, not deleted, and so is its closing tag. In the case with a ">" in
    // the title, "<b" never opens, so the later "</b>" closes nothing and is dropped. In
    // "<b><i>x</b>y" the inner "i" is closed first, which keeps the nesting right.
    const std::pair<const char*, const char*> cases[] = {
        {"<b>Fog</b> on the <i>pier</i>", "<b>Fog</b> on the <i>pier</i>"},
        {"<script>fetch('/x')</script>", "&lt;script&gt;fetch('/x')&lt;/script&gt;"},
        {"<img src=x onerror=\"location='http://h/'\">", "&lt;img src=x onerror=\"location='http://h/'\"&gt;"},
        {"<IMG SRC=x>", "&lt;IMG SRC=x&gt;"},
        {"<svg onload=alert(1)>", "&lt;svg onload=alert(1)&gt;"},
        {"<iframe src=\"http://h/\"></iframe>", "&lt;iframe src=\"http://h/\"&gt;&lt;/iframe&gt;"},
        {"<style>body{background:url(http://h/)}</style>", "&lt;style&gt;body{background:url(http://h/)}&lt;/style&gt;"},
        {"<!-- x -->", "&lt;!-- x --&gt;"},
        // Kept tags lose every attribute that could run or load.
        {"<b onclick=\"x()\" style=\"background:url(http://h/)\">a</b>", "<b>a</b>"},
        {"<p onmouseover=x>a</p>", "<p>a</p>"},
        {"<a href=\"javascript:alert(1)\">a</a>", "<a>a</a>"},
        {"<a href='http://example.org/p?a=1'>a</a>", "<a href=\"http://example.org/p?a=1\">a</a>"},
        {"<font color=\"#fff\" size=3 face=\"helvetica neue\">a</font>", "<font color=\"#fff\" size=\"3\" face=\"helvetica neue\">a</font>"},
        {"<font color=\"red;x:url(h)\">a</font>", "<font>a</font>"},
        {"<span class=\"credit\">AP</span>", "<span class=\"credit\">AP</span>"},
        // Balanced: what is left open is closed, a closing tag of nothing open goes.
        {"<b>open", "<b>open</b>"},
        {"</div></p>text", "text"},
        {"<b><i>x</b>y", "<b><i>x</i></b>y"},
        {"a<br>b<br/>c", "a<br>b<br>c"},
        // Text: lone "&" and "<" are escaped, character references stay.
        {"1 < 2 & 3 > 2", "1 &lt; 2 &amp; 3 &gt; 2"},
        {"caf&eacute; &#233; &#xE9; &amp;", "caf&eacute; &#233; &#xE9; &amp;"},
        {"<b title=\"a>b\">x</b>", "&lt;b title=\"a&gt;b\"&gt;x"},  // no ">" inside a tag
        {"<b <i>x</i>", "&lt;b <i>x</i>"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"", ""},
    };
    for (const auto& [html, safe] : cases) EXPECT_EQ(stringBySanitizingHTML(html), safe) << html;

    // Linear: a long run of tags that never end costs no more than its length.
    std::string hostile;
    // Each piece opens a quote and has no ">". Over 200000 pieces of 6 characters, code that
    // searched to the end of the text for each "<" would take quadratic time.
    for (int i = 0; i < 200000; ++i) hostile += "<a b='";
    const std::string sanitised = stringBySanitizingHTML(hostile);
    // None of the pieces is a complete tag, so every "<" must have been escaped.
    EXPECT_EQ(sanitised.find('<'), std::string::npos);
}

TEST(ImageScaling, TargetSizesKeepTheAspectRatio) {
    const platform::Image image = fixtureImage("B_200x50.png");
    // The fixture is four times as wide as it is high: width 100 gives 50 × 100 / 200 = 25, and in
    // the next check height 100 gives 200 × 100 / 50 = 400.
    EXPECT_EQ(scaleToWidth(image, 100, 0), (platform::Size{100, 25}));
    EXPECT_EQ(scaleToWidth(image, 0, 100), (platform::Size{400, 100}));
    EXPECT_EQ(scaleToWidth(image, 100, 100), (platform::Size{100, 25}));  // width wins
    EXPECT_EQ(scaleToWidth(image, 0, 0), (platform::Size{0, 0}));
    // When neither number is positive, both come back as given, without scaling, so a caller must
    // be ready for a size that cannot be drawn.
    EXPECT_EQ(scaleToWidth(image, -5, -7), (platform::Size{-5, -7}));
}

TEST(ImageScaling, RulesGivePngDataOfTheAskedSize) {
    struct Case {
        const char* image;
        const char* rule;
        platform::Size pixels;  // empty: no data
    };
    // "maxD_" sets the width and "maxH_" the height. "other20" works like a height: 20 gives a
    // width of 200 × 20 / 50 = 80. A zero, missing or unreadable number gives no data, and so does
    // one far too large to draw.
    const Case cases[] = {
        {"B_200x50.png", "maxD_100", {100, 25}},
        {"B_200x50.png", "maxH_10", {40, 10}},
        {"B_200x50.jpg", "maxD_50", {50, 12.5}},
        {"B_200x50.jpg", "other20", {80, 20}},
        {"B_200x50.png", "maxD_0", {}},
        {"B_200x50.png", "maxD_abc", {}},
        {"B_200x50.png", "maxD", {}},
        {"B_200x50.png", "maxD_99999999", {}},
    };
    for (const Case& c : cases) {
        auto png = scaleBasedOn(fixtureImage(c.image), c.rule);
        // A width of zero in the table marks the cases that must give nothing; without the
        // continue, the ASSERT below would fail on them.
        if (c.pixels.width == 0) {
            EXPECT_EQ(png, std::nullopt) << c.image << " " << c.rule;
            continue;
        }
        ASSERT_TRUE(png.has_value()) << c.image << " " << c.rule;
        const platform::Size size = pngPixelSize(png);
        EXPECT_EQ(size.width, std::round(c.pixels.width)) << c.rule;
        // Pixels are whole, so the height of 12.5 for "maxD_50" is expected as 13: std::round
        // takes halves away from zero.
        EXPECT_EQ(size.height, std::round(c.pixels.height)) << c.rule;
    }

    // A header that reads well but a body that does not decode.
    const std::string png = fixtureImage("B_200x50.png").data();
    // A PNG's signature and header chunk take 33 bytes, so the first 40 keep the size readable
    // while the filler after them is no image data. withData() accepts this, so the failure has to
    // be caught when the image is scaled.
    auto damaged = platform::Image::withData(png.substr(0, 40) + std::string(200, '\x7f'));
    ASSERT_TRUE(damaged.has_value());
    EXPECT_EQ(scaleBasedOn(*damaged, "maxD_100"), std::nullopt);
}

TEST(ImageScaling, RedrawKeepsTheScaleAndIsOpaque) {
    // The size asked for is in points. At scale 2 an image of 50 × 10 points has 100 × 20 pixels,
    // and both are checked below.
    auto resized = resizeImageTo(fixtureImage("B_200x50.png", 2.0), {50, 10});
    ASSERT_TRUE(resized.has_value());
    EXPECT_EQ(resized->scale(), 2.0);
    EXPECT_EQ(resized->pixelSize(), (platform::Size{100, 20}));
    EXPECT_EQ(resized->size(), (platform::Size{50, 10}));

    // A fully transparent image comes out as opaque black: the redraw has no alpha channel.
    auto clear = resizeImageTo(fixtureImage("B_clear_40x20.png"), {4, 2});
    ASSERT_TRUE(clear.has_value());
    platform::TemporaryHome home;
    const std::string path = home.path() + "/clear.png";
    ASSERT_TRUE(saveImage(*clear, path));
    auto saved = platform::Image::withContentsOfFile(path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pixelSize(), (platform::Size{4, 2}));
    GError* error = nullptr;
    // The saved file is opened with the graphics library directly, so the missing alpha channel is
    // seen in the file itself and not through the Image class under test.
    GdkPixbuf* pixels = gdk_pixbuf_new_from_file(path.c_str(), &error);
    ASSERT_NE(pixels, nullptr);
    EXPECT_FALSE(gdk_pixbuf_get_has_alpha(pixels));
    const guchar* first = gdk_pixbuf_get_pixels(pixels);
    // The first three bytes are red, green and blue of the top left pixel. They are unsigned, so
    // the sum is 0 only if each of them is.
    EXPECT_EQ(first[0] + first[1] + first[2], 0);
    g_object_unref(pixels);

    // A width of zero gives no image, and an image without data cannot be saved; both are reported
    // by the result and not by an exception.
    EXPECT_EQ(resizeImageTo(fixtureImage("B_200x50.png"), {0, 10}), std::nullopt);
    EXPECT_FALSE(saveImage(platform::Image(), path + ".none"));
}

// The RGBA pixel at (x, y) of a PNG image.
std::array<int, 4> pixelAt(const platform::Image& image, int x, int y) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data().data()), image.data().size(), nullptr);
    // Closing ends the decoding, so the pixels must not be read before this.
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // No channel can be -1, so an image that does not decode or has no alpha channel fails every
    // comparison instead of looking like a black pixel.
    std::array<int, 4> rgba{-1, -1, -1, -1};
    if (pixbuf != nullptr && gdk_pixbuf_get_has_alpha(pixbuf)) {
        // Rows may be padded, so the step from row to row is the rowstride and not width × 4;
        // within a row, a pixel with alpha takes 4 bytes. The caller must keep x and y inside the
        // image.
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * 4;
        rgba = {p[0], p[1], p[2], p[3]};
    }
    // The pixbuf belongs to the loader and goes with it, which is why the bytes were copied into
    // the array first.
    g_object_unref(loader);
    return rgba;
}

TEST(ViewSnapshot, DrawsBackgroundsAndImagesWithAlphaHiddenViewsAndClipping) {
    // The root does not sit at the origin, yet the pixels below are counted from its own top left
    // corner: a snapshot leaves out the view's position in its parent.
    auto root = std::make_shared<platform::View>(platform::Rect(100, 100, 40, 20));
    root->setBackgroundColor(Color::rgba(1, 0, 0));
    auto half = std::make_shared<platform::View>(platform::Rect(20, 0, 20, 10));
    half->setBackgroundColor(Color::rgba(0, 0, 1));
    half->setAlpha(0.5);
    auto hidden = std::make_shared<platform::View>(platform::Rect(0, 0, 10, 10));
    hidden->setBackgroundColor(Color::rgba(0, 1, 0));
    hidden->setHidden(true);
    auto image = std::make_shared<platform::ImageView>(fixtureImage("B_200x50.png"));
    image->setFrame(platform::Rect(0, 10, 20, 10));
    auto clipper = std::make_shared<platform::View>(platform::Rect(20, 10, 10, 10));
    clipper->setClipsToBounds(true);
    auto wide = std::make_shared<platform::View>(platform::Rect(0, 0, 100, 100));  // clipped to 10 × 10
    wide->setBackgroundColor(Color::rgba(0, 1, 0));
    clipper->addSubview(wide);
    // Views added later are drawn over earlier ones. The cast is there because all elements of the
    // braced list must have the same pointer type.
    for (const auto& v : {half, hidden, std::static_pointer_cast<platform::View>(image), clipper}) root->addSubview(v);

    auto snapshot = imageByRenderingView(*root);
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->pixelSize(), (platform::Size{40, 20}));
    EXPECT_EQ(snapshot->scale(), 1.0);
    EXPECT_EQ(pixelAt(*snapshot, 5, 5), (std::array<int, 4>{255, 0, 0, 255}));     // hidden view not drawn
    // Half of 255 is 127.5, rounded to 128, for the red left over and for the blue laid on it. The
    // result is still opaque because the red beneath is.
    EXPECT_EQ(pixelAt(*snapshot, 30, 5), (std::array<int, 4>{128, 0, 128, 255}));  // half blue over red
    // The 200 × 50 image fills a frame of 20 × 10, so its aspect ratio is not kept.
    EXPECT_EQ(pixelAt(*snapshot, 5, 15), (std::array<int, 4>{255, 128, 0, 255}));  // the image, stretched
    EXPECT_EQ(pixelAt(*snapshot, 25, 15), (std::array<int, 4>{0, 255, 0, 255}));   // inside the clip
    // The wide view would reach this point if it were not clipped, so the red of the root shows
    // that clipsToBounds took effect.
    EXPECT_EQ(pixelAt(*snapshot, 35, 15), (std::array<int, 4>{255, 0, 0, 255}));   // outside it

    // A view without area gives no image, so callers must check the result.
    EXPECT_EQ(imageByRenderingView(platform::View(platform::Rect(0, 0, 0, 10))), std::nullopt);

    // A front end that draws for real replaces the headless drawing for the views it draws.
    const auto drawn = platform::Image::withPixels({1, 1, 4, {1, 2, 3, 255}});
    // An empty result from the renderer means that it does not draw this view, and the built-in
    // drawing takes over. The lambda refers to locals of this test, so it must be removed before
    // they go.
    platform::setViewRenderer([&](const platform::View& view) {
        return &view == root.get() ? drawn : std::optional<platform::Image>();
    });
    EXPECT_EQ(imageByRenderingView(*root), drawn);
    EXPECT_EQ(imageByRenderingView(*half), imageByRenderingView(*half)) << "the others as before";
    // The replacement picture is a single pixel, so the full size of 20 × 10 shows that this view
    // did not get it.
    EXPECT_EQ(imageByRenderingView(*half)->pixelSize(), half->bounds().size);
    platform::setViewRenderer(nullptr);
    // With the renderer gone the root has its full 40 × 20 pixels again, so the replacement
    // picture was not kept for later calls.
    EXPECT_EQ(imageByRenderingView(*root)->pixelSize(), (platform::Size{40, 20}));
}

}  // namespace
