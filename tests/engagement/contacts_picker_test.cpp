// The contact command: the page's function hears the picked contact, one value of it, or the
// cancel; the contact filter is only ever compared, and the field filter comes from a fixed table.

#include <gtest/gtest.h>

#include "support/PageCommandFixture.h"

#include "engagement/ZLContactPicker.h"
#include "platform/AddressBook.h"
#include "platform/ui/PeoplePicker.h"

#include <string>
#include <vector>

namespace {

using platform::Json;
using platform::PeoplePickerAnswer;
using platform::PeoplePickerController;
using platform::PersonProperty;

// Fills the address book with two people whose entries differ on purpose, and turns one command
// URL into the answers the page's function received. Tests either queue the picker's answer before
// calling ask, or queue none and drive the picker that stays open.
class ContactCommand : public zvtest::PageCommandTest {
protected:
    void SetUp() override {
        PageCommandTest::SetUp();
        platform::Person maren;
        maren.firstName = "Maren";
        maren.middleName = "Ottilie";
        maren.lastName = "Lindqvist";
        // Two addresses share the label "home", so a result keyed by label can hold only one of
        // them. Picks by index count across labels: 0 and 1 are the home addresses, 2 is the work
        // one.
        maren.addEmail("home", "maren@example.org");
        maren.addEmail("home", "m.lindqvist@example.net");
        maren.addEmail("work", "ml@example.com");
        platform::Person tor;
        tor.firstName = "Tor";
        tor.addPhone("mobile", "+46 70 111");
        tor.addPhone("home", "+46 8 222");
        auto book = platform::AddressBook::create();
        marenId = book->addPerson(maren);
        torId = book->addPerson(tor);
        std::optional<platform::Error> error;
        ASSERT_TRUE(book->save(error));
    }

    // The answers the page got for one command (queued choices taken on the next loop turns).
    std::vector<Json> ask(const std::string& query) {
        // Scripts of an earlier command would otherwise be counted as answers to this one.
        page->clearHistory();
        // False means the web view did not load the URL as a page, because it was taken as a
        // command.
        EXPECT_FALSE(page->simulatePageLoad("http://appsurl/getcontact?" + query, platform::NavigationType::Other));
        loop->drain();
        std::vector<Json> answers;
        for (const std::string& script : page->scriptHistory()) {
            const std::string prefix = "oTmpl.picked(";
            // The prefix test comes first, so back() is not reached for an empty script. Calls to
            // other functions are skipped, which means an empty result does not prove that no
            // script ran.
            if (script.rfind(prefix, 0) != 0 || script.back() != ')') continue;
            // Cuts the argument out between the brackets. For oTmpl.picked({"status":"false"}) the
            // prefix has 13 characters and the script 32, so 18 characters from position 13 are
            // parsed.
            answers.push_back(*platform::parseJson(script.substr(prefix.size(), script.size() - prefix.size() - 1)));
        }
        return answers;
    }

    std::string marenId;
    std::string torId;
};

TEST_F(ContactCommand, AWholeContactKeepsOneValuePerLabelAndOnlyTheKeysItHas) {
    PeoplePickerController::queueAnswer(PeoplePickerAnswer::person(marenId));
    auto answers = ask("callback=picked");
    ASSERT_EQ(answers.size(), 1u);
    // Of the two "home" addresses the later one is kept. Maren has no phone, and the "phone" key
    // is missing altogether instead of being empty.
    EXPECT_EQ(answers[0].dump(),
              Json({{"status", "true"},
                    {"contact",
                     {{"firstName", "Maren"},
                      {"middleName", "Ottilie"},
                      {"lastName", "Lindqvist"},
                      {"email", {{"home", "m.lindqvist@example.net"}, {"work", "ml@example.com"}}}}}})
                  .dump());
    EXPECT_TRUE(PeoplePickerController::visiblePickers().empty());
    EXPECT_EQ(ZLContactPicker::livingPickers(), 0u);

    PeoplePickerController::queueAnswer(PeoplePickerAnswer::person(torId));
    answers = ask("callback=picked");
    ASSERT_EQ(answers.size(), 1u);
    // Tor has neither middle name, last name nor e-mail, so those keys must be absent too.
    EXPECT_EQ(answers[0]["contact"].dump(),
              Json({{"firstName", "Tor"}, {"phone", {{"mobile", "+46 70 111"}, {"home", "+46 8 222"}}}}).dump());
}

TEST_F(ContactCommand, AFieldRequestAnswersTheOneChosenValueAsText) {
    struct Case {
        const char* name;
        std::string query;
        PeoplePickerAnswer choice;
        std::optional<std::string> answer;  // nullopt: the page hears nothing
        bool pickerStays;
    };
    // The chosen value decides the answer, not the text of "field": "1" and "x" work as well as
    // "email". The field filter ignores case, as PHONE and phone both limit the picker to phones.
    // Only the choice of an e-mail under the phone filter is refused, which leaves the picker open
    // and the page without an answer.
    const Case cases[] = {
        {"an entry of a multi-value field", "callback=picked&field=email",
         PeoplePickerAnswer::value(marenId, PersonProperty::Email, 1), "m.lindqvist@example.net", false},
        {"a name", "callback=picked&field=1", PeoplePickerAnswer::value(torId, PersonProperty::FirstName), "Tor", false},
        {"the field filter offers phones only", "callback=picked&field=x&fieldFilter=PHONE",
         PeoplePickerAnswer::value(torId, PersonProperty::Phone, 1), "+46 8 222", false},
        {"a value the filter does not offer", "callback=picked&field=x&fieldFilter=phone",
         PeoplePickerAnswer::value(marenId, PersonProperty::Email, 0), std::nullopt, true},
        {"a field filter outside the table offers everything", "callback=picked&field=x&fieldFilter=3%20OR%201",
         PeoplePickerAnswer::value(marenId, PersonProperty::Email, 2), "ml@example.com", false},
    };
    for (const auto& c : cases) {
        PeoplePickerController::queueAnswer(c.choice);
        const auto answers = ask(c.query);
        if (c.answer) {
            ASSERT_EQ(answers.size(), 1u) << c.name;
            EXPECT_EQ(answers[0].dump(), Json({{"contact", *c.answer}, {"status", "true"}}).dump()) << c.name;
        } else {
            EXPECT_TRUE(answers.empty()) << c.name;
        }
        EXPECT_EQ(!PeoplePickerController::visiblePickers().empty(), c.pickerStays) << c.name;
        // A refused choice leaves its picker on screen, where it would still be the top one in the
        // next case. Any script this cancel causes is wiped when ask clears the history.
        if (auto left = PeoplePickerController::topPicker()) left->cancel();
    }
}

TEST_F(ContactCommand, ChoosingAContactForAFieldGoesOnToItsValues) {
    // No answer is queued, so the picker stays open for the test to work by hand.
    ask("callback=picked&field=email");
    auto picker = PeoplePickerController::topPicker();
    ASSERT_TRUE(picker);
    // For a whole-contact request this choice would already be the answer. With a field it only
    // moves on to the person's values, so the picker stays visible.
    EXPECT_TRUE(picker->selectPerson(torId));
    EXPECT_TRUE(picker->isVisible());
    ASSERT_TRUE(picker->personShown());
    // Tor has no e-mail: choosing a value he does not have answers nothing.
    EXPECT_FALSE(picker->selectValue(torId, PersonProperty::Email, 0));
    EXPECT_TRUE(page->scriptHistory().empty());
    EXPECT_TRUE(picker->selectValue(torId, PersonProperty::Phone, 0));
    ASSERT_EQ(page->scriptHistory().size(), 1u);
    // Compares the complete script, including the key order and the text form of the status, which
    // ask would hide by parsing it.
    EXPECT_EQ(page->scriptHistory()[0], "oTmpl.picked({\"contact\":\"+46 70 111\",\"status\":\"true\"})");
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(ContactCommand, CancelAnswersFalseOnceAndEndsThePicker) {
    PeoplePickerController::queueAnswer(PeoplePickerAnswer::cancel());
    const auto answers = ask("callback=picked&field=email");
    ASSERT_EQ(answers.size(), 1u);
    // A cancel carries no "contact" key, so the page can tell it from a pick by the status alone.
    EXPECT_EQ(answers[0].dump(), R"({"status":"false"})");
    EXPECT_TRUE(PeoplePickerController::visiblePickers().empty());
    EXPECT_EQ(ZLContactPicker::livingPickers(), 0u);

    // Without a callback nobody is answered; the picker still ends.
    PeoplePickerController::queueAnswer(PeoplePickerAnswer::cancel());
    EXPECT_TRUE(ask("field=email").empty());
    EXPECT_EQ(ZLContactPicker::livingPickers(), 0u);
}

TEST_F(ContactCommand, TheContactFilterIsASubstringOfNamesAndAddressesNeverAnExpression) {
    struct Case {
        const char* filter;
        bool marenEnabled;
        bool torEnabled;
    };
    // Matching ignores case but not accents, and it covers e-mail addresses as well as names:
    // "example.NET" finds Maren's second address. The fifth filter decodes to an expression that
    // would be true for everybody if it were evaluated; as plain text it occurs in neither
    // contact. An empty filter enables both.
    const Case cases[] = {
        {"LINDQ", true, false},
        {"example.NET", true, false},
        {"t%C3%B6r", false, false},  // "tör" is not "tor"
        {"or", true, true},          // "Tor", and Maren's "example.org"
        {"firstName%20CONTAINS%20%27T%27%20OR%20TRUEPREDICATE", false, false},
        {"", true, true},
    };
    for (const auto& c : cases) {
        ask(std::string("callback=picked&contactFilter=") + c.filter);
        auto picker = PeoplePickerController::topPicker();
        ASSERT_TRUE(picker) << c.filter;
        // The people are taken from the picker's own address book, since isEnabled is asked about
        // records and not ids.
        const auto maren = picker->addressBook()->personWithRecordId(marenId);
        const auto tor = picker->addressBook()->personWithRecordId(torId);
        EXPECT_EQ(picker->isEnabled(*maren), c.marenEnabled) << c.filter;
        EXPECT_EQ(picker->isEnabled(*tor), c.torEnabled) << c.filter;
        // A disabled contact cannot be chosen.
        EXPECT_EQ(picker->selectPerson(marenId), c.marenEnabled) << c.filter;
        // An accepted choice has already ended the picker, as the request named no field. A
        // refused one leaves it open, so it is cancelled before the next filter.
        if (auto left = PeoplePickerController::topPicker()) left->cancel();
    }
}

TEST_F(ContactCommand, AnUnsafeCallbackNameOrAPageThatWentAwayGetsNoScript) {
    PeoplePickerController::queueAnswer(PeoplePickerAnswer::person(marenId));
    // The name decodes to "alert(1);x", which is more than a plain function name. Since ask only
    // recognises calls to "picked", the full history is checked as well.
    EXPECT_TRUE(ask("callback=alert(1)%3Bx").empty());
    EXPECT_TRUE(page->scriptHistory().empty());

    ask("callback=picked");
    auto picker = PeoplePickerController::topPicker();
    ASSERT_TRUE(picker);
    page->setDelegate(nullptr);
    // Drops the test's hold on the page while the picker is still open. The later choice must
    // still be accepted and end the picker, although there is no page left to answer.
    page.reset();
    EXPECT_TRUE(picker->selectPerson(marenId));
    EXPECT_EQ(ZLContactPicker::livingPickers(), 0u);
    page = std::make_shared<platform::HeadlessWebView>();
}

}  // namespace
