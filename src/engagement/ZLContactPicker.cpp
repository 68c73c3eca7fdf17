/*
 * Runs one contact request of a page, from its query values to the script that answers it.
 * processContactsRequest stores the callback, the field and the page, then sets up the system
 * picker with the filters. The delegate calls lead to one of three ends: a whole contact, a single
 * value or a cancel. Each of these dismisses the picker and calls finish, which releases the
 * reference the object holds on itself. Answers go through answerPage, which needs the callback
 * and the page to be still there.
 */
#include "engagement/ZLContactPicker.h"

#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "platform/UrlRequest.h"
#include "platform/ui/WebView.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeAnswer.h"

#include <glib.h>

#include <set>

namespace {

using platform::Json;

// Plain pointers that own nothing: a picker is entered when its request starts and taken out in
// finish, so the set serves only for counting.
std::set<ZLContactPicker*>& living() {
    static std::set<ZLContactPicker*> pickers;
    return pickers;
}

// The text folded for a comparison in any letter case (UTF-8; bytes that are not UTF-8 compare as
// they are).
std::string folded(const std::string& text) {
    // Text with a zero byte inside also fails this check, so the zero-terminated copy made below
    // cannot cut a text short.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    // Case folding goes beyond ASCII: "ÄRGER" and "ärger" become the same text. GLib allocates the
    // result, which must be released with g_free.
    gchar* fold = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    std::string out(fold);
    g_free(fold);
    return out;
}

}  // namespace

std::shared_ptr<ZLContactPicker> ZLContactPicker::create() { return std::shared_ptr<ZLContactPicker>(new ZLContactPicker()); }

size_t ZLContactPicker::livingPickers() { return living().size(); }

void ZLContactPicker::processContactsRequest(const platform::UrlRequest& request, platform::WebView* page) {
    callback = ZVUtilities::getValueForKey("callback", request);
    const auto contactFilter = unEscapedValueForKey(request, "contactFilter");
    const auto fieldFilter = unEscapedValueForKey(request, "fieldFilter");
    fieldLabel = ZVUtilities::getValueForKey("field", request);
    webView = page ? page->weak_from_this() : std::weak_ptr<platform::View>();
    // The picker knows its delegate only by a plain pointer, so the object must own itself while
    // the user chooses. This needs an object held by a shared_ptr, which create provides.
    keepAlive_ = shared_from_this();
    living().insert(this);
    showContactPickerWithPersonFiler(contactFilter, fieldFilter);
}

bool ZLContactPicker::personMatchesFilter(const platform::Person& person, const std::string& filter) {
    const std::string wanted = folded(filter);
    if (wanted.empty()) return true;
    // The filter has to lie within one single text: "ann" matches the first name "Joanne", but
    // "ann lee" matches only where one entry, such as the formatted name, holds both words
    // together.
    std::vector<const std::string*> texts = {&person.firstName, &person.middleName, &person.lastName,
                                             &person.formattedName};
    for (const auto& entry : person.emails) texts.push_back(&entry.value);
    for (const std::string* text : texts)
        if (folded(*text).find(wanted) != std::string::npos) return true;
    return false;
}

void ZLContactPicker::showContactPickerWithPersonFiler(const std::optional<std::string>& contactFilter,
                                                       const std::optional<std::string>& fieldFilter) {
    picker = platform::PeoplePickerController::create();
    if (contactFilter && !contactFilter->empty()) {
        // The predicate runs after this function has returned, so it owns a copy of the filter. It
        // captures no picker object, since personMatchesFilter is static.
        const std::string filter = *contactFilter;
        picker->predicateForEnablingPerson = [filter](const platform::Person& person) {
            return personMatchesFilter(person, filter);
        };
    }
    // With a field asked for, choosing a contact goes on to its values.
    picker->continuesToProperties = fieldLabel.has_value();
    if (fieldFilter && !fieldFilter->empty()) {
        if (auto property = platform::personPropertyNamed(*fieldFilter)) picker->displayedProperties = {*property};
        else ZVLog("[CONTACTS] the page's field filter names no contact field; every field is shown");
    }
    // Set before the picker is presented, so no choice can come in without a delegate to receive
    // it.
    picker->setPeoplePickerDelegate(this);
    picker->present(true);
}

bool ZLContactPicker::peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
    platform::PeoplePickerController& chooser, const platform::Person& person) {
    // With a field asked for, nothing is answered yet; the answer follows when the user picks a
    // value.
    if (fieldLabel) return true;
    // finish gives up the object's own reference, so this one keeps it alive until the function
    // returns.
    auto self = shared_from_this();
    sendContactInfoOf(person);
    chooser.dismiss(true);
    finish();
    return false;
}

void ZLContactPicker::peoplePickerNavigationControllerDidSelectPerson(platform::PeoplePickerController& chooser,
                                                                      const platform::Person& person) {
    // The picker only reports a person when it does not go on to the values.
    peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(chooser, person);
}

bool ZLContactPicker::peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(
    platform::PeoplePickerController& chooser, const platform::Person& person, platform::PersonProperty property,
    int identifier) {
    auto self = shared_from_this();
    // The identifier tells apart several values of the same property, such as two phone numbers.
    const auto value = person.valueOf(property, identifier);
    if (value) {
        const Json answer = {{"contact", *value}, {"status", "true"}};
        answerPage(answer);
    } else {
        ZVLog("[CONTACTS] the chosen field has no value; the page is not answered");
    }
    // Comes after the answer, because answerPage needs the callback. Without it a later cancel or
    // choice has nothing to answer.
    clearproperties();
    chooser.dismiss(true);
    finish();
    return false;
}

void ZLContactPicker::peoplePickerNavigationControllerDidSelectPersonPropertyIdentifier(
    platform::PeoplePickerController& chooser, const platform::Person& person, platform::PersonProperty property,
    int identifier) {
    peoplePickerNavigationControllerShouldContinueAfterSelectingPersonPropertyIdentifier(chooser, person, property,
                                                                                        identifier);
}

void ZLContactPicker::peoplePickerNavigationControllerDidCancel(platform::PeoplePickerController& chooser) {
    auto self = shared_from_this();
    // Without a callback there is nobody to tell, but the picker is still dismissed and finished.
    if (callback) {
        answerPage(Json{{"status", "false"}});
        clearproperties();
    }
    chooser.dismiss(true);
    finish();
}

Json ZLContactPicker::contactAnswer(const platform::Person& person) {
    // Starts as an object, so a person with no names, addresses or numbers is still answered with
    // "contact":{} and the status "true".
    Json contact = Json::object();
    if (!person.firstName.empty()) contact["firstName"] = person.firstName;
    if (!person.middleName.empty()) contact["middleName"] = person.middleName;
    if (!person.lastName.empty()) contact["lastName"] = person.lastName;
    // One value per label: the later entry replaces the earlier.
    const auto byLabel = [](const std::vector<platform::LabeledValue>& entries) {
        Json out = Json::object();
        // For two entries labelled "home" with the values A and then B, the result is {"home": B}.
        for (const auto& entry : entries) out[entry.label] = entry.value;
        return out;
    };
    if (!person.emails.empty()) contact["email"] = byLabel(person.emails);
    if (!person.phones.empty()) contact["phone"] = byLabel(person.phones);
    return Json{{"status", "true"}, {"contact", contact}};
}

void ZLContactPicker::sendContactInfoOf(const platform::Person& person) {
    auto self = shared_from_this();
    // The answer must go out before the page and the callback are forgotten. A second call then
    // finds no callback and sends nothing.
    answerPage(contactAnswer(person));
    webView.reset();
    callback.reset();
}

void ZLContactPicker::clearproperties() {
    callback.reset();
    fieldLabel.reset();
}

void ZLContactPicker::answerPage(const Json& answer) {
    // The callback query value is optional; a request without one is carried through silently.
    if (!callback) return;
    const auto script = ZVBridgeAnswer::callbackScript(*callback, answer);
    if (!script) return;  // a callback name that is no plain name: refused and logged by the encoder
    ZVLog("script=%s", script->text().c_str());
    // The page is known only weakly; the locked reference keeps it alive while the script is
    // handed over.
    auto page = std::dynamic_pointer_cast<platform::WebView>(webView.lock());
    if (!page) {
        ZVLog("[CONTACTS] the page that asked for a contact is gone; no answer");
        return;
    }
    page->evaluateJavaScript(*script, nullptr);
}

// Must come last in each ending, after the answer and the dismissal, since it may release the
// object. Calling it again changes nothing: the set no longer holds the pointer and keepAlive_ is
// already empty.
void ZLContactPicker::finish() {
    living().erase(this);
    if (picker) picker->setPeoplePickerDelegate(nullptr);
    // The last reference may go with this call: it ends when the function does.
    auto last = std::move(keepAlive_);
}
