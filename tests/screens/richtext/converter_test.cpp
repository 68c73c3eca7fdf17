// The article-text converter: font tags from styles, the style of a field per device kind, the
// deck, the body with its first letter, sidebar texts, sidebar and callout placeholders, strong,
// image, paragraph and span tags, entities, and hostile or huge input.

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "screens/richtext/ZLJsonToHTMLConverter.h"

using platform::Json;
using C = ZLJsonToHTMLConverter;

namespace {

// Expected tags are compared as whole strings, so the order of the attributes, the quotes and the
// single spaces are part of what is tested.
std::string fontTag(const std::string& color, int size, const std::string& face) {
    return "<font color=\"" + color + "\" size=\"" + std::to_string(size) + "\" face=\"" + face + "\">";
}

// The tag for a style that is absent, empty or unreadable. A style that sets some of the values
// takes the others from here.
const std::string kDefaultTag = fontTag("#000000", 17, "Verdana");

// A style dictionary with one style per field for tablets and other ones for phones.
Json styles() {
    // The gaps matter as much as the entries: tablets have no title or callout and phones have
    // nothing but a body, so a lookup of an absent field can be tested on both.
    return Json{
        {"tablet",
         {{"body", {{"color", "#333333"}, {"font-family", "Georgia"}, {"font-size", "15px"}}},
          {"sub-title", {{"color", "#666666"}, {"font-family", "Helvetica"}, {"font-size", "20px"}, {"font-weight", "italic"}}},
          {"sidebar", {{"color", "#0000ff"}, {"font-family", "Arial"}, {"font-size", "13px"}}}}},
        {"smartphone", {{"body", {{"color", "#111111"}, {"font-family", "Palatino"}, {"font-size", "12px"}}}}},
    };
}

// The device kind is held by the shared application object and decides which half of a style
// dictionary is read, so it is set before a test and put back after it.
class ZLJsonToHTMLConverterTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet); }
    // Undoes the switch to a phone that one of the tests makes, even when a failed ASSERT ends
    // that test early.
    void TearDown() override { platform::Application::shared().setDeviceKind(platform::DeviceKind::Tablet); }

    const std::string bodyTag = fontTag("#333333", 15, "Georgia");
    // Strong text in the body keeps the body's colour and size; just the face gets the "-Bold"
    // ending.
    const std::string bodyBoldTag = fontTag("#333333", 15, "Georgia-Bold");
};

TEST_F(ZLJsonToHTMLConverterTest, FontTagFromStyle) {
    struct Case {
        const char* name;
        // Without a value there is no style at all, which is a different input from an empty
        // dictionary or one holding nulls.
        std::optional<Json> style;
        std::string tag;
    };
    // A weight is joined to the family with a hyphen and a capital: "bold" makes "Verdana-Bold". A
    // family that already ends in "Bold" or "bold" gets no ending but grows by 2, whatever the
    // weight: 20 becomes 22, the default 17 becomes 19. Without a weight it stays as it is. Null
    // means the default, while an empty value is used, so an empty size reads as 0. Quotes and
    // angle brackets are taken out, so a value cannot end its attribute.
    const Case cases[] = {
        {"no style", std::nullopt, kDefaultTag},
        {"empty style", Json::object(), kDefaultTag},
        {"14px", Json{{"font-size", "14px"}}, fontTag("#000000", 14, "Verdana")},
        {"size as a number", Json{{"font-size", 21}}, fontTag("#000000", 21, "Verdana")},
        {"bold Georgia", Json{{"font-family", "Georgia"}, {"font-weight", "bold"}}, fontTag("#000000", 17, "Georgia-Bold")},
        {"italic", Json{{"font-weight", "italic"}}, fontTag("#000000", 17, "Verdana-Italic")},
        {"weight already capital", Json{{"font-weight", "Bold"}}, fontTag("#000000", 17, "Verdana-Bold")},
        {"family ending in Bold", Json{{"font-family", "GeorgiaBold"}, {"font-weight", "bold"}, {"font-size", "20px"}},
         fontTag("#000000", 22, "GeorgiaBold")},
        {"family ending in bold", Json{{"font-family", "Futura-bold"}, {"font-weight", "italic"}}, fontTag("#000000", 19, "Futura-bold")},
        {"bold family without weight", Json{{"font-family", "GeorgiaBold"}}, fontTag("#000000", 17, "GeorgiaBold")},
        {"null values take defaults", Json{{"color", nullptr}, {"font-family", nullptr}, {"font-size", nullptr}}, kDefaultTag},
        {"empty values are used", Json{{"color", ""}, {"font-family", ""}, {"font-size", ""}}, fontTag("", 0, "")},
        {"colour kept as given", Json{{"color", "#FF8800"}}, fontTag("#FF8800", 17, "Verdana")},
        {"no tag from a family", Json{{"font-family", "Verdana\"><img src=\"x"}}, fontTag("#000000", 17, "Verdanaimg src=x")},
        {"no tag from a colour", Json{{"color", "#fff\" size=\"90"}}, fontTag("#fff size=90", 17, "Verdana")},
        {"style that is no dictionary", Json("bold"), kDefaultTag},
    };
    for (const Case& c : cases) EXPECT_EQ(C::createFontTagWithInfo(c.style), c.tag) << c.name;
}

TEST_F(ZLJsonToHTMLConverterTest, StyleOfAFieldPerDeviceKind) {
    // The expected side reads the same dictionary by hand, which shows the path: device kind
    // first, then the field's key.
    EXPECT_EQ(C::createStyleInfoDictForFieldType(C::kFieldBody, styles()), styles()["tablet"]["body"]);
    // The dictionary may come as its JSON text.
    EXPECT_EQ(C::createStyleInfoDictForFieldType(C::kFieldSidebar, Json(styles().dump())), styles()["tablet"]["sidebar"]);
    // A valid field that the tablet's styles leave out gives no value, just as the numbers 0 and 6
    // outside the range do.
    EXPECT_EQ(C::createStyleInfoDictForFieldType(C::kFieldTitle, styles()), std::nullopt);
    EXPECT_EQ(C::createStyleInfoDictForFieldType(0, styles()), std::nullopt);
    EXPECT_EQ(C::createStyleInfoDictForFieldType(6, styles()), std::nullopt);

    platform::Application::shared().setDeviceKind(platform::DeviceKind::Phone);
    EXPECT_EQ(C::createStyleInfoDictForFieldType(C::kFieldBody, styles()), styles()["smartphone"]["body"]);
    // The tablet has a sidebar style, but a phone does not fall back to it.
    EXPECT_EQ(C::createStyleInfoDictForFieldType(C::kFieldSidebar, styles()), std::nullopt);
}

TEST_F(ZLJsonToHTMLConverterTest, UnreadableStyleDictionariesGiveDefaults) {
    // Has to exist before the calls below, so that it can catch the line they log.
    platform::LogCapture log;
    // In order: broken JSON text, text that is no JSON, null, an array, a device entry and then a
    // field entry that are strings, and a text one byte over the limit.
    for (const Json& dict : {Json("{\"tablet\": {\"body\": "), Json("not json"), Json(nullptr), Json::array({1, 2}),
                             Json{{"tablet", "body"}}, Json{{"tablet", {{"body", "bold"}}}},
                             Json(std::string(C::kMaximumStyleTextBytes + 1, ' '))}) {
        // The message is cut to 60 characters because the last dictionary is longer than the whole
        // style limit.
        EXPECT_EQ(C::createStyleInfoDictForFieldType(C::kFieldBody, dict), std::nullopt) << dict.dump().substr(0, 60);
        // A bad dictionary does not cost the reader the text: the body is still split into its
        // first letter and the rest, in the default font.
        EXPECT_EQ(C::formatBodyString("Hello", dict, std::nullopt),
                  fontTag("#000000", 17, "Verdana-Bold") + "H" + kDefaultTag + "ello")
            << dict.dump().substr(0, 60);
    }
    // Satisfied by a single logged line; it does not tell which of the dictionaries caused it.
    EXPECT_TRUE(log.contains("[RICH_TEXT] style dictionary not read"));
}

TEST_F(ZLJsonToHTMLConverterTest, KeysAndValidValues) {
    // Fields are numbered from 1 to 5, and the neighbours on both sides of the range, like a
    // negative number, have no key.
    const std::pair<int, std::optional<std::string>> keys[] = {
        {1, "body"}, {2, "title"}, {3, "sub-title"}, {4, "callout"}, {5, "sidebar"}, {0, std::nullopt}, {6, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [type, key] : keys) EXPECT_EQ(C::keyForField(type), key) << type;

    // Named variables, because isValidString takes a pointer to the value.
    const Json empty = "";
    const Json null = nullptr;
    const Json number = 12;
    // Valid here means present and not null: an empty string passes, and so does a number.
    EXPECT_TRUE(C::isValidString(&empty));
    EXPECT_TRUE(C::isValidString(&number));
    EXPECT_FALSE(C::isValidString(&null));
    // A null pointer, such as a lookup that found nothing would give, is accepted as an argument
    // and counts as not valid.
    EXPECT_FALSE(C::isValidString(nullptr));

    // The text looked for comes first and the text searched second. Case counts, and an empty text
    // is not found, unlike with std::string::find, which finds it at 0.
    EXPECT_TRUE(C::doesContainsSubString("Side", "{Sidebar1}"));
    EXPECT_FALSE(C::doesContainsSubString("side", "{Sidebar1}"));
    EXPECT_FALSE(C::doesContainsSubString("", "{Sidebar1}"));
}

TEST_F(ZLJsonToHTMLConverterTest, Deck) {
    // The deck takes its style from "sub-title", whose italic weight turns Helvetica into
    // "Helvetica-Italic".
    const std::string deckTag = fontTag("#666666", 20, "Helvetica-Italic");
    struct Case {
        const char* name;
        std::string deck;
        std::string markup;
    };
    // Tags are removed when the deck begins with a complete one, and then later ones go as well; a
    // deck that begins with text keeps its tags. Each closing paragraph leaves two line feeds, the
    // last one included.
    const Case cases[] = {
        {"opening span", "<span class=\"deck\">A quiet <em>harbour</em></span>", deckTag + "A quiet harbour"},
        {"paragraphs", "<p>First</p><p>Second</p>", deckTag + "First\n\nSecond\n\n"},
        {"no tag at all", "Plain deck", deckTag + "Plain deck"},
        {"a later tag only", "Plain <b>deck</b>", deckTag + "Plain <b>deck</b>"},
        {"an opening tag never closed", "<span class=\"deck\" Plain", deckTag + "<span class=\"deck\" Plain"},
        {"empty", "", deckTag},
    };
    for (const Case& c : cases) EXPECT_EQ(C::formatDeckString(c.deck, styles()), c.markup) << c.name;
    // No deck gives no markup, while the empty deck above still gives its font tag.
    EXPECT_EQ(C::formatDeckString(std::nullopt, styles()), std::nullopt);
}

TEST_F(ZLJsonToHTMLConverterTest, BodyWithItsFirstLetter) {
    // The first letter takes the theme's colour and the bold face of the body's family. Its size
    // is 17 while the body has 15, and it is also 17 when there is no body style.
    const std::string redFirst = fontTag("#ff0000", 17, "Georgia-Bold");
    struct Case {
        const char* name;
        std::string body;
        // Without a theme colour the first letter is black, not the body's #333333.
        std::optional<std::string> theme;
        // No value means that nothing was left to show once tags and space entities were gone;
        // callers get no empty string in that case.
        std::optional<std::string> markup;
    };
    // The usual result is the first letter's tag, the letter, the body's tag and the rest. The
    // letter is taken as a whole character, so the two bytes C3 84 stay together. With an image in
    // front the search goes on behind it; with nothing but an image there is no letter, and the
    // body's tag goes in front.
    const Case cases[] = {
        {"five letters, red theme", "Hello", "#ff0000", redFirst + "H" + bodyTag + "ello"},
        {"no theme colour", "Hello", std::nullopt, fontTag("#000000", 17, "Georgia-Bold") + "H" + bodyTag + "ello"},
        {"one letter", "H", "#ff0000", redFirst + "H" + bodyTag},
        {"a letter of two bytes", "\xC3\x84pfel", "#ff0000", redFirst + "\xC3\x84" + bodyTag + "pfel"},
        {"paragraphs, spans and entities", "<p><span class=\"lead\">Caf&eacute;&nbsp;&amp; &ldquo;bar&rdquo;</span></p>", "#ff0000",
         redFirst + "C" + bodyTag + "af&eacute;& \u201Cbar\u201D</span>\n"},
        {"strong", "Hi <strong>there</strong> you", "#ff0000", redFirst + "H" + bodyTag + "i " + bodyBoldTag + "there" + bodyTag + " you"},
        // The tags before the first letter stay before it, and the strong style holds after it.
        {"starting in strong", "<p><strong>Bold</strong> start</p>", "#ff0000",
         bodyBoldTag + redFirst + "B" + bodyTag + bodyBoldTag + "old" + bodyTag + " start\n"},
        {"starting with an image", "<img src=\"a.jpg\"/>Text", "#ff0000",
         "<img src=\"a.jpg\"width=\"300\" height=\"200\"/>" + redFirst + "T" + bodyTag + "ext"},
        {"only an image", "<img src=\"a.jpg\"/>", "#ff0000", bodyTag + "<img src=\"a.jpg\"width=\"300\" height=\"200\"/>"},
        {"a stray < first", "< 5 apples", "#ff0000", redFirst + "<" + bodyTag + " 5 apples"},
        {"empty", "", "#ff0000", std::nullopt},
        {"nothing but a space entity", "&nbsp;", "#ff0000", std::nullopt},
        {"nothing but opening tags", "<p><span class=\"x\">", "#ff0000", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(C::formatBodyString(c.body, styles(), c.theme), c.markup) << c.name;
    // A missing body is treated like an empty one, unlike the deck, where the two differ.
    EXPECT_EQ(C::formatBodyString(std::nullopt, styles(), "#ff0000"), std::nullopt);
}

TEST_F(ZLJsonToHTMLConverterTest, SidebarText) {
    const std::string sidebarTag = fontTag("#0000ff", 13, "Arial");
    const std::string sidebarBoldTag = fontTag("#0000ff", 13, "Arial-Bold");
    // No font tag is put in front here, so the text begins in whatever style its reader is in.
    // After strong text the sidebar's own tag is written again, since a font style holds until the
    // next tag. The space entity leaves nothing between "Note" and "this".
    EXPECT_EQ(C::formatSideBarString("<p><span style=\"x\">Note&nbsp;<strong>this</strong></span></p>", styles()),
              "Note" + sidebarBoldTag + "this" + sidebarTag + "</span>\n");
    // Without a sidebar style the strong tags take the defaults.
    EXPECT_EQ(C::formatSideBarString("<strong>A</strong>", Json::object()), fontTag("#000000", 17, "Verdana-Bold") + "A" + kDefaultTag);
    // An empty string, not a missing value as with the body.
    EXPECT_EQ(C::formatSideBarString("", styles()), "");
}

TEST_F(ZLJsonToHTMLConverterTest, SidebarAndCalloutPlaceholders) {
    const Json theme{{"ColorTheme", "#00aa00"}};
    // The key comes from the placeholder and the stroke colour from "ColorTheme", while the 300 ×
    // 300 is fixed.
    const std::string sidebar1 = "<sidebar dictKey=\"Sidebar1\" width=\"300\" height=\"300\" strokeColor=\"#00aa00\">";
    const std::string callout2 = "<sidebar dictKey=\"Callout2\" width=\"300\" height=\"300\" strokeColor=\"#00aa00\">";
    struct Case {
        const char* name;
        std::string body;
        Json dict;
        std::string markup;
    };
    // A kind is recognised anywhere between the braces, and the whole placeholder is replaced,
    // words around the kind included. An unknown kind such as Sidebar3 is removed with its braces.
    // Without a closing brace the text stays untouched, even after a placeholder that was
    // replaced. The theme loses its quotes and angle brackets, so it stays inside its attribute.
    const Case cases[] = {
        {"one sidebar", "Before {Sidebar1} after", theme, "Before " + sidebar1 + " after"},
        {"sidebar and callout", "{Callout2}a{Sidebar1}b{Sidebar1}", theme, callout2 + "a" + sidebar1 + "b" + sidebar1},
        {"unknown kind", "x{Sidebar3}y", theme, "xy"},
        {"kind inside a longer placeholder", "{Sidebar box Sidebar2 here}", theme,
         "<sidebar dictKey=\"Sidebar2\" width=\"300\" height=\"300\" strokeColor=\"#00aa00\">"},
        {"never closed", "a {Sidebar1 and the rest of the body", theme, "a {Sidebar1 and the rest of the body"},
        {"one closed, one not", "{Sidebar1} and {Sidebar2", theme, sidebar1 + " and {Sidebar2"},
        {"no placeholder", "Sidebars aside", theme, "Sidebars aside"},
        {"no theme", "{Sidebar1}", Json::object(), "<sidebar dictKey=\"Sidebar1\" width=\"300\" height=\"300\" strokeColor=\"\">"},
        {"no tag from the theme", "{Sidebar1}", Json{{"ColorTheme", "#fff\"><img src=\"x"}},
         "<sidebar dictKey=\"Sidebar1\" width=\"300\" height=\"300\" strokeColor=\"#fffimg src=x\">"},
    };
    for (const Case& c : cases) EXPECT_EQ(C::formatSidebarAndCalloutTagsAndAttachToBodyText(c.body, c.dict), c.markup) << c.name;

    EXPECT_EQ(C::createSidebarTag("{Callout1}", theme), "<sidebar dictKey=\"Callout1\" width=\"300\" height=\"300\" strokeColor=\"#00aa00\">");
    // An unknown kind gives an empty tag, which matches "x{Sidebar3}y" becoming "xy" above.
    EXPECT_EQ(C::createSidebarTag("{Note}", theme), "");
}

TEST_F(ZLJsonToHTMLConverterTest, ImageTagsGetTheirSize) {
    // No space in front: the size is put straight after the last quote of the tag, and the
    // expected strings below show them joined.
    const std::string size = "width=\"300\" height=\"200\"";
    struct Case {
        const char* name;
        std::string text;
        std::string sized;
    };
    // The size goes before "/>" or ">", whichever ends the tag, and at the end of the text if the
    // tag never ends. A replacement by the tag's text would size the second of two equal tags
    // twice.
    const Case cases[] = {
        {"self-closing", "a<img src=\"x.jpg\"/>b", "a<img src=\"x.jpg\"" + size + "/>b"},
        {"not self-closing", "<img src=\"x.jpg\">b", "<img src=\"x.jpg\"" + size + ">b"},
        {"the same tag twice", "<img src=\"x\"/><img src=\"x\"/>", "<img src=\"x\"" + size + "/><img src=\"x\"" + size + "/>"},
        // A tag that begins like another one is sized once, at its own end.
        {"one tag the start of another", "<img src=\"x\"/><img src=\"xy\"/>", "<img src=\"x\"" + size + "/><img src=\"xy\"" + size + "/>"},
        {"never ends", "text <img src=\"x\"", "text <img src=\"x\"" + size},
        {"no image", "<p>text</p>", "<p>text</p>"},
    };
    for (const Case& c : cases) EXPECT_EQ(C::processImgTag(c.text), c.sized) << c.name;
}

TEST_F(ZLJsonToHTMLConverterTest, ParagraphSpanAndEntities) {
    // An opening tag goes in either case, even with its letter doubled, but stays if it has an
    // attribute. A closing tag becomes a line feed in lowercase and stays as it is in capitals.
    const std::pair<std::string, std::string> paragraphs[] = {
        {"<p>a</p><P>b</p>", "a\nb\n"}, {"<pp>a", "a"}, {"<p class=\"x\">a</p>", "<p class=\"x\">a\n"}, {"</P>", "</P>"}, {"a <p", "a <p"}};
    for (const auto& [text, out] : paragraphs) EXPECT_EQ(C::stringByRemovingParagraphTag(text), out) << text;

    // Just opening tags that carry attributes are removed, in either case. A bare "<span>" and the
    // closing tags stay in the text.
    const std::pair<std::string, std::string> spans[] = {{"<span style=\"x\">a</span>", "a</span>"},
                                                         {"<SPAN class=\"y\">a", "a"},
                                                         {"<span>a", "<span>a"},
                                                         {"a <span class=", "a <span class="}};
    for (const auto& [text, out] : spans) EXPECT_EQ(C::stringByRemovingSpanTag(text), out) << text;

    // The space entity is dropped, not turned into a space. "&lt;" and "&gt;" stay as they are, so
    // text that spells a tag does not become one.
    const std::pair<std::string, std::string> entities[] = {
        {"a&nbsp;b", "ab"},
        {"&quot;q&quot;", "\"q\""},
        {"&ldquo;&rdquo;&lsquo;&rsquo;", "\u201C\u201D\u2018\u2019"},
        {"a&mdash;b", "a\u2014b"},
        {"M&auml;rz", "M\u00E4rz"},
        {"Tom &amp; Jerry", "Tom & Jerry"},
        // "&amp;" comes last, so what it leaves is not read again.
        {"&amp;nbsp;", "&nbsp;"},
        {"&lt;b&gt; &eacute;", "&lt;b&gt; &eacute;"},
    };
    for (const auto& [text, out] : entities) EXPECT_EQ(C::stringByRemovingHTMLSpecialCharacters(text), out) << text;
}

TEST_F(ZLJsonToHTMLConverterTest, HugeAndHostileTextsFinish) {
    platform::LogCapture log;
    // Many openings that never close would make every tag expression try each against the rest.
    std::string openings;
    while (openings.size() < 2u << 20) openings += "<span<p<img {Sidebar1 ";
    // `openings` has at least 2 << 20 = 2,097,152 bytes, as the shift binds before the comparison.
    // No time is measured: an expression that tried every opening against the rest would show as a
    // test that does not come to an end.
    const std::optional<std::string> body = C::formatBodyString(openings, styles(), "#ff0000");
    ASSERT_TRUE(body.has_value());
    // Openings that never close are kept as text, not cut out.
    EXPECT_NE(body->find("<span<p<img"), std::string::npos);
    EXPECT_EQ(C::formatSidebarAndCalloutTagsAndAttachToBodyText(openings, Json::object()), openings);

    // Texts above the limit are cut at a character's start, with a log line.
    std::string huge(C::kMaximumTextBytes - 1, 'a');
    // The first byte of this letter is the last one the limit allows and the second lies beyond
    // it, so a plain cut at the limit would leave half a character.
    huge += "\xC3\x84tail";
    const std::optional<std::string> deck = C::formatDeckString(huge, Json::object());
    ASSERT_TRUE(deck.has_value());
    // One byte less than the limit: the cut moves back in front of the letter. The font tag is
    // added afterwards and does not count toward the limit.
    EXPECT_EQ(deck->size(), kDefaultTag.size() + C::kMaximumTextBytes - 1);
    EXPECT_TRUE(log.contains("[RICH_TEXT] deck of"));
}

}  // namespace
