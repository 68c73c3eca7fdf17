/*
 * Checks the reading of contact cards into Person values and the writing of a Person back to card
 * text. Reading first joins folded lines, then splits properties, undoes escapes and derives a
 * label for each address and phone; failures come back through an error argument with an empty
 * list. The later tests feed the writer's output to the reader, so the two sides have to agree on
 * escaping and folding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Vcard.h"

using namespace platform;

namespace {

// For text that has to parse without an error. The message after the check is evaluated just when
// the check fails, so the empty optional is not dereferenced on success.
std::vector<Person> parsed(const std::string& text) {
    std::optional<Error> error;
    auto people = Vcard::parse(text, error);
    EXPECT_FALSE(error) << error->localizedDescription();
    return people;
}

}  // namespace

// The N parts come in the order last, first, middle, prefix, suffix. Labels are found in TYPE
// lists in either case and in bare parameters such as TEL;HOME, with types like INTERNET and VOICE
// passed over; CELL becomes "mobile" and a phone without a type "other". The "item1." group in
// front of a property is ignored.
TEST(VcardTest, ReadsNamePartsAddressesAndPhonesWithTheirLabels) {
    const auto people = parsed(
        "BEGIN:VCARD\r\nVERSION:3.0\r\n"
        "N:Lindqvist;Maren;Ottilie;Dr.;\r\n"
        "FN:Dr. Maren Ottilie Lindqvist\r\n"
        "item1.EMAIL;TYPE=INTERNET,HOME,pref:maren@example.org\r\n"
        "EMAIL;type=work:m@example.com\r\n"
        "TEL;TYPE=CELL:+46 70 123\r\n"
        "TEL;HOME;VOICE:+46 8 555\r\n"
        "TEL:112\r\n"
        "NOTE:passed over\r\n"
        "END:VCARD\r\n");
    ASSERT_EQ(people.size(), 1u);
    const Person& p = people[0];
    EXPECT_EQ(p.lastName, "Lindqvist");
    EXPECT_EQ(p.firstName, "Maren");
    EXPECT_EQ(p.middleName, "Ottilie");
    EXPECT_EQ(p.prefix, "Dr.");
    EXPECT_EQ(p.formattedName, "Dr. Maren Ottilie Lindqvist");
    // The leading number is the position in its own list, so the phones start again at 0.
    EXPECT_EQ(p.emails, (std::vector<LabeledValue>{{0, "home", "maren@example.org"}, {1, "work", "m@example.com"}}));
    EXPECT_EQ(p.phones,
              (std::vector<LabeledValue>{{0, "mobile", "+46 70 123"}, {1, "home", "+46 8 555"}, {2, "other", "112"}}));
}

TEST(VcardTest, UnfoldsContinuedLinesAndUndoesEscapes) {
    // A folded line goes on after a space or a tab, with any line ending.
    const auto people = parsed(
        "BEGIN:VCARD\nN:O\\;Brien;Ann\\, the \n  first;;;\r\n"
        "FN:Ann\\nO'Brien\\\\x\r"
        "EMAIL;TYPE=\"home,work\":ann@exa\n\tmple.org\n"
        "END:VCARD");
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].lastName, "O;Brien");
    // Unfolding drops the line break and one blank after it. The space before the break and the
    // second blank after it belong to the value, hence two spaces.
    EXPECT_EQ(people[0].firstName, "Ann, the  first");
    EXPECT_EQ(people[0].formattedName, "Ann\nO'Brien\\x");
    ASSERT_EQ(people[0].emails.size(), 1u);
    EXPECT_EQ(people[0].emails[0].value, "ann@example.org");
    // A quoted list of types is split like a plain one, and the first known type gives the label.
    EXPECT_EQ(people[0].emails[0].label, "home");
}

TEST(VcardTest, ACardWithOnlyAFormattedNameKeepsItAsTheFirstName) {
    const auto people = parsed("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Harbour Office\r\nTEL;VALUE=uri:tel:+1-555\r\nEND:VCARD\r\n"
                               "BEGIN:VCARD\r\nN:Two;;;;\r\nEND:VCARD\r\n");
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].firstName, "Harbour Office");
    // The value is a URI here, and its "tel:" scheme is taken off.
    EXPECT_EQ(people[0].phones[0].value, "+1-555");
    EXPECT_EQ(people[1].lastName, "Two");
}

// An error anywhere empties the whole result: in the second case the first card is complete, yet
// it is not returned. The oversized text passes the limit through its note alone, which is already
// kMaxBytes long.
TEST(VcardTest, RefusesTextThatIsNoCompleteCard) {
    struct Case {
        const char* name;
        std::string text;
        int code;
    };
    const Case cases[] = {
        {"no END:VCARD", "BEGIN:VCARD\r\nN:A;B;;;\r\nEMAIL:a@b.org\r\n", VcardErrorUnended},
        {"a second card not ended", "BEGIN:VCARD\r\nN:A;;;;\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:B;;;;\r\n", VcardErrorUnended},
        {"nested", "BEGIN:VCARD\r\nBEGIN:VCARD\r\nEND:VCARD\r\nEND:VCARD\r\n", VcardErrorMalformed},
        {"END without BEGIN", "N:A;;;;\r\nEND:VCARD\r\n", VcardErrorMalformed},
        {"too large", "BEGIN:VCARD\r\nNOTE:" + std::string(Vcard::kMaxBytes, 'x') + "\r\nEND:VCARD\r\n",
         VcardErrorTooLarge},
    };
    for (const auto& c : cases) {
        std::optional<Error> error;
        EXPECT_TRUE(Vcard::parse(c.text, error).empty()) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, c.code) << c.name;
    }
    std::optional<Error> error;
    // Text without any card is not an error, just an empty result.
    EXPECT_TRUE(Vcard::parse("plain words", error).empty());
    EXPECT_FALSE(error);
}

TEST(VcardTest, WrittenPeopleReadBackTheSame) {
    Person person;
    person.firstName = "Jörg";
    // Semicolon, comma, line break and backslash have a meaning in the format, so the name comes
    // back intact only if writer and reader treat them alike.
    person.lastName = "Ek; the \"elder\", of\nGävle\\";
    person.middleName = "Å";
    person.addEmail("home", "j@example.org");
    person.addEmail("home", "j2@example.org");
    person.addPhone("mobile", "+46 70");
    person.addPhone("work; x", "+46 8");
    // Long enough to need folding, with a two-byte character among the single-byte ones.
    person.formattedName = std::string(120, 'a') + "ä" + std::string(100, 'b');
    const std::string text = Vcard::write(person);
    // No physical line is longer than 75 bytes, and none starts inside a UTF-8 character.
    size_t start = 0;
    while (start < text.size()) {
        // The length measured here leaves out the line ending but includes the blank that begins a
        // continued line. A missing final line ending fails the next check.
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        if (end > start) {
            EXPECT_NE(static_cast<unsigned char>(text[start]) & 0xC0, 0x80);
        }
        start = end + 2;
    }
    auto back = parsed(text);
    ASSERT_EQ(back.size(), 1u);
    Person expected = person;
    expected.phones[1].label = "workx";  // only letters, digits and "-" go into a parameter
    EXPECT_EQ(back[0], expected);
}

// The 305 bytes do not fit into one 75-byte line, so fold has to split them and unfold has to
// return a single line again.
TEST(VcardTest, FoldsAndUnfoldsLongLinesLosslessly) {
    const std::string line = "NOTE:" + std::string(300, 'z');
    const auto lines = Vcard::unfold(Vcard::fold(line));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], line);
}
