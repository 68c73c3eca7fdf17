/*
 * Runs a people picker from presentation to choice, whether a presenter draws it or a queued
 * answer plays the user. The shared registry tracks living and visible pickers, the presenter and
 * the queue. A drawn choice and a queued one end in the same selectPerson, selectValue and cancel,
 * which check visibility first and then tell the delegate. Selecting leaves the picker visible
 * until dismiss is called, while cancel dismisses it itself.
 */
#include "platform/ui/PeoplePicker.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/ui/ShownControllers.h"

namespace platform {

namespace {

using Pickers = ShownControllers<PeoplePickerController, PeoplePickerPresenter, PeoplePickerAnswer>;

Pickers& pickers() {
    static Pickers state;
    return state;
}

}  // namespace

// Runs while the derived delegate is already gone, so the pickers only compare the pointer and
// never call through it.
PeoplePickerDelegate::~PeoplePickerDelegate() { PeoplePickerController::forgetDelegate(this); }

std::shared_ptr<PeoplePickerController> PeoplePickerController::create() {
    // The constructor is private, which std::make_shared could not reach, hence the plain new. The
    // registry gets a raw pointer, which the destructor takes out again.
    std::shared_ptr<PeoplePickerController> picker(new PeoplePickerController());
    pickers().born(picker.get());
    return picker;
}

PeoplePickerController::~PeoplePickerController() { pickers().died(this); }

void PeoplePickerController::forgetDelegate(const PeoplePickerDelegate* delegate) {
    pickers().forEachLiving([delegate](PeoplePickerController& picker) {
        if (picker.delegate_ == delegate) picker.delegate_ = nullptr;
    });
}

// Empty until a book is set or present() makes the default one.
std::vector<Person> PeoplePickerController::people() const { return book_ ? book_->people() : std::vector<Person>{}; }

bool PeoplePickerController::isEnabled(const Person& person) const {
    return !predicateForEnablingPerson || predicateForEnablingPerson(person);
}

std::optional<Person> PeoplePickerController::listed(const std::string& recordId) const {
    if (!book_) return std::nullopt;
    return book_->personWithRecordId(recordId);
}

// A person with a first name and two e-mail entries, with displayedProperties holding only Email,
// yields two offers, each with its entry's own identifier. Name parts use identifier 0, which is
// also the default of selectValue.
std::vector<PeoplePickerController::Offer> PeoplePickerController::offeredValues(const Person& person) const {
    const auto shown = [this](PersonProperty property) {
        return displayedProperties.empty() ||
               std::find(displayedProperties.begin(), displayedProperties.end(), property) != displayedProperties.end();
    };
    std::vector<Offer> offers;
    for (PersonProperty property : {PersonProperty::FirstName, PersonProperty::MiddleName, PersonProperty::LastName}) {
        if (!shown(property)) continue;
        if (auto value = person.valueOf(property)) offers.push_back({property, 0, personPropertyName(property), *value});
    }
    for (PersonProperty property : {PersonProperty::Email, PersonProperty::Phone}) {
        if (!shown(property)) continue;
        for (const auto& entry : *person.multiValue(property))
            offers.push_back({property, entry.identifier, entry.label, entry.value});
    }
    return offers;
}

void PeoplePickerController::present(bool) {
    // A picker is good for one presentation: after dismiss, presentedOnce_ still blocks a second
    // one.
    if (visible_ || presentedOnce_) return;
    if (!book_) book_ = AddressBook::create();
    visible_ = true;
    presentedOnce_ = true;
    auto self = shared_from_this();
    pickers().shown(self);
    ZVLog("[UI] people picker shown");
    // An installed presenter takes over entirely, and queued answers are then left untouched.
    if (auto* presenter = pickers().presenter()) {
        presenter->showPicker(*this);
        return;
    }
    // The answer is drawn from the queue now, although it is acted on later, so answers match
    // pickers in the order of presentation.
    auto answer = pickers().nextAnswer();
    if (!answer) return;
    // A weak reference, so the pending answer does not keep the picker alive. If the picker is
    // gone by then, its answer is dropped and does not pass to the next one.
    std::weak_ptr<PeoplePickerController> weak = self;
    runOnMain([weak, answer = *answer] {
        if (auto picker = weak.lock()) picker->take(answer);
    });
}

// The results are ignored: an answer naming an unlisted person or a value not offered changes
// nothing, and the picker stays shown.
void PeoplePickerController::take(const PeoplePickerAnswer& answer) {
    switch (answer.kind) {
        case PeoplePickerAnswer::Kind::Person: selectPerson(answer.recordId); break;
        case PeoplePickerAnswer::Kind::Property: selectValue(answer.recordId, answer.property, answer.identifier); break;
        case PeoplePickerAnswer::Kind::Cancel: cancel(); break;
    }
}

void PeoplePickerController::dismiss(bool) {
    if (!visible_) return;
    auto self = shared_from_this();  // the visible list may hold the last reference
    // Cleared before the registry and the presenter are told, so a dismiss called from either of
    // them returns at once.
    visible_ = false;
    pickers().hidden(self);
    if (auto* presenter = pickers().presenter()) presenter->dismissPicker(*this);
    ZVLog("[UI] people picker closed");
}

// With continuesToProperties the choice is only recorded and shown, and the delegate hears nothing
// until a value is chosen. Without it the delegate hears of the person directly. The extra
// reference keeps the picker alive if the delegate lets go of it during the call.
bool PeoplePickerController::selectPerson(const std::string& recordId) {
    if (!visible_) return false;
    auto person = listed(recordId);
    if (!person || !isEnabled(*person)) return false;
    auto self = shared_from_this();
    if (continuesToProperties) {
        personShown_ = *person;
        if (auto* presenter = pickers().presenter()) presenter->showProperties(*this, *person);
        return true;
    }
    if (delegate_) delegate_->peoplePickerNavigationControllerDidSelectPerson(*this, *person);
    return true;
}

bool PeoplePickerController::selectValue(const std::string& recordId, PersonProperty property, int identifier) {
    if (!visible_) return false;
    // Skipped when this person's values are already listed, so a second value of the same person
    // does not show the list again.
    if (!personShown_ || personShown_->recordId != recordId) {
        // A value is reached through its person.
        const bool continues = continuesToProperties;
        // Forced on for this one call, so that selectPerson fills personShown_ and does not report
        // a finished choice to the delegate. The caller's setting is put back whether or not the
        // person could be chosen.
        continuesToProperties = true;
        const bool chosen = selectPerson(recordId);
        continuesToProperties = continues;
        if (!chosen) return false;
    }
    // A copy, so the delegate's argument stays valid even if the callback chooses another person
    // and replaces personShown_.
    const Person person = *personShown_;
    const auto offers = offeredValues(person);
    // Checked against the same list the user is offered: a name part the person lacks, or a
    // property left out of displayedProperties, is refused.
    const bool offered = std::any_of(offers.begin(), offers.end(), [&](const Offer& offer) {
        return offer.property == property && offer.identifier == identifier;
    });
    if (!offered) return false;
    auto self = shared_from_this();
    if (delegate_)
        delegate_->peoplePickerNavigationControllerDidSelectPersonPropertyIdentifier(*this, person, property, identifier);
    return true;
}

bool PeoplePickerController::cancel() {
    if (!visible_) return false;
    auto self = shared_from_this();
    // Dismissed first, so the delegate finds isVisible() false. The reference above keeps the
    // picker alive after the visible list lets go of it.
    dismiss(true);
    if (delegate_) delegate_->peoplePickerNavigationControllerDidCancel(*this);
    return true;
}

std::vector<std::shared_ptr<PeoplePickerController>> PeoplePickerController::visiblePickers() {
    return pickers().visible();
}

std::shared_ptr<PeoplePickerController> PeoplePickerController::topPicker() { return pickers().top(); }

void PeoplePickerController::setPresenter(PeoplePickerPresenter* presenter) { pickers().setPresenter(presenter); }

void PeoplePickerController::queueAnswer(PeoplePickerAnswer answer) { pickers().queue(std::move(answer)); }

void PeoplePickerController::resetForTesting() {
    // Only visible_ is cleared; a picker that a test still holds cannot be presented again.
    pickers().reset([](PeoplePickerController& picker) { picker.visible_ = false; });
}

}  // namespace platform

// A new process's people pickers (tests).
[[maybe_unused]] static const bool kPeoplePickerResetRegistered = platform::SharedInstances::registerReset(
    "PeoplePickerController", platform::ResetStage::Platform, &platform::PeoplePickerController::resetForTesting);
