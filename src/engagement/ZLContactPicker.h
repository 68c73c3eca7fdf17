#pragma once
// The page's contact command ("http://appsurl/getcontact"): the user picks a contact, or one value
// of a contact, from the address book, and the page's function hears it.
//
// Query values: "callback" (the page function), "contactFilter" (only contacts whose names or
// e-mail addresses hold this text, in any letter case, can be chosen; the text is only ever
// compared, never read as an expression), "fieldFilter" (the one value the picker shows: a word of
// the fixed table of platform::personPropertyNamed; any other word shows all values) and "field"
// (when present the user goes on to pick one value).
//
// Answers, as "oTmpl.<callback>(<answer>)":
//   whole contact  {"status":"true","contact":{"firstName":…,"middleName":…,"lastName":…,
//                   "email":{label: address},"phone":{label: number}}} (each only when there is one;
//                   a later entry with the same label replaces an earlier one)
//   one value      {"contact": text,"status":"true"}
//   cancelled      {"status":"false"}
//
// A new picker is made for each request and keeps itself alive until it has answered or been
// cancelled. The page's web view is not held: a page that went away gets no answer. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/Values.h"
#include "platform/ui/PeoplePicker.h"

namespace platform {
struct UrlRequest;
class View;
class WebView;
}  // namespace platform

class ZLContactPicker : public platform::PeoplePickerDelegate, public std::enable_shared_from_this<ZLContactPicker> {
public:
    static std::shared_ptr<ZLContactPicker> create();

    // The page function to answer (still percent-escaped, as the page sent it).
    std::optional<std::string> callback;
    // The query value "field": when present the user picks one value.
    std::optional<std::string> fieldLabel;
    // The page to answer, not retained.
    std::weak_ptr<platform::View> webView;
    // The picker on screen.
    std::shared_ptr<platform::PeoplePickerController> picker;

    void processContactsRequest(const platform::UrlRequest& request, platform::WebView* webView);
    void showContactPickerWithPersonFiler(const std::optional<std::string>& contactFilter,
                                          const std::optional<std::string>& fieldFilter);

    // Older systems' picker questions: whether the picker goes on after a choice.
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(platform::PeoplePickerController& picker,
                                                                           const platform::Person& person);
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
        platform::PeoplePickerController& picker, const platform::Person& person, platform::PersonProperty property,
        int identifier);
    // The picker's delegate.
    void peoplePickerNavigationControllerDidSelectPerson(platform::PeoplePickerController& picker,
                                                        const platform::Person& person) override;
    void peoplePickerNavigationControllerDidSelectPersonPropertyIdentifier(platform::PeoplePickerController& picker,
                                                                          const platform::Person& person,
                                                                          platform::PersonProperty property,
                                                                          int identifier) override;
    void peoplePickerNavigationControllerDidCancel(platform::PeoplePickerController& picker) override;

    // Answers the page with the whole contact, then forgets the page and the callback.
    void sendContactInfoOf(const platform::Person& person);
    // Forgets the callback and the field.
    void clearproperties();

    // The whole-contact answer.
    static platform::Json contactAnswer(const platform::Person& person);
    // Whether the person's names or e-mail addresses hold `filter`, in any letter case.
    static bool personMatchesFilter(const platform::Person& person, const std::string& filter);

    // Pickers waiting for the user (tests).
    static size_t livingPickers();

private:
    ZLContactPicker() = default;
    void answerPage(const platform::Json& answer);
    void finish();

    std::shared_ptr<ZLContactPicker> keepAlive_;
};
