/*
 * Takes a contact form from being shown to being answered and closed. The registry behind forms()
 * is shared by all forms: it knows the living and the visible ones, the presenter and the queued
 * answers. present() hands the form to the presenter or, without one, posts a queued answer to the
 * main loop. save() and cancel() work only while the form is visible and leave it so; closing it
 * takes a separate dismiss().
 */
#include "platform/ui/NewPersonView.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/ui/ShownControllers.h"

namespace platform {

namespace {

using Forms = ShownControllers<NewPersonViewController, NewPersonViewPresenter, NewPersonViewController::Answer>;

Forms& forms() {
    static Forms state;
    return state;
}

}  // namespace

NewPersonViewDelegate::~NewPersonViewDelegate() { NewPersonViewController::forgetDelegate(this); }

std::shared_ptr<NewPersonViewController> NewPersonViewController::create() {
    std::shared_ptr<NewPersonViewController> form(new NewPersonViewController());
    // Registered at birth rather than when shown, so forgetDelegate() also reaches forms that were
    // never presented.
    forms().born(form.get());
    return form;
}

NewPersonViewController::~NewPersonViewController() { forms().died(this); }

void NewPersonViewController::forgetDelegate(const NewPersonViewDelegate* delegate) {
    // Reached from the delegate's base destructor, when its derived part is already gone, so the
    // pointer is compared and never called through.
    forms().forEachLiving([delegate](NewPersonViewController& form) {
        if (form.delegate_ == delegate) form.delegate_ = nullptr;
    });
}

void NewPersonViewController::present(bool) {
    // presentedOnce_ stays set after dismiss(), so a closed form cannot be shown a second time.
    if (visible_ || presentedOnce_) return;
    visible_ = true;
    presentedOnce_ = true;
    auto self = shared_from_this();
    forms().shown(self);
    ZVLog("[UI] new contact form shown");
    if (auto* presenter = forms().presenter()) {
        presenter->showForm(*this);
        return;
    }
    const auto answer = forms().nextAnswer();
    if (!answer) return;
    // The posted task does not keep the form alive. If the form is gone by then, nothing happens;
    // if it was dismissed, save() and cancel() return false.
    std::weak_ptr<NewPersonViewController> weak = self;
    runOnMain([weak, answer = *answer] {
        auto form = weak.lock();
        if (!form) return;
        if (answer == Answer::Save) form->save();
        else form->cancel();
    });
}

void NewPersonViewController::dismiss(bool) {
    if (!visible_) return;
    auto self = shared_from_this();  // the visible list may hold the last reference
    // Cleared before the presenter is called, so a dismiss() from inside that call returns at
    // once.
    visible_ = false;
    forms().hidden(self);
    if (auto* presenter = forms().presenter()) presenter->dismissForm(*this);
    ZVLog("[UI] new contact form closed");
}

bool NewPersonViewController::edit(Person person) {
    if (!visible_) return false;
    person.recordId = person_.recordId;
    person_ = std::move(person);
    return true;
}

bool NewPersonViewController::save() {
    if (!visible_) return false;
    // The delegate may let go of the form during its callback; this reference keeps it alive until
    // the return.
    auto self = shared_from_this();
    if (!book_) book_ = AddressBook::create();
    // The book holds the person as it was added; the form's changes replace it.
    book_->revert();
    // The delegate receives this copy, which carries the id the book gave on adding. person_ takes
    // the same id, so the form goes on naming the right record even when the save fails.
    Person kept = person_;
    kept.recordId = book_->addPerson(person_);
    person_.recordId = kept.recordId;
    std::optional<Error> error;
    // On failure the delegate hears nothing and visible_ stays true, so the user can edit and save
    // again.
    if (!book_->save(error)) {
        saveError_ = error;
        ZVLog("[UI] new contact not kept: %s", error ? error->localizedDescription().c_str() : "no reason given");
        if (auto* presenter = forms().presenter()) presenter->showSaveError(*this);
        return false;
    }
    saveError_.reset();
    ZVLog("[UI] new contact kept");
    // The pointer is to a local copy, valid only during the call.
    if (delegate_) delegate_->newPersonViewControllerDidCompleteWithNewPerson(*this, &kept);
    return true;
}

bool NewPersonViewController::cancel() {
    if (!visible_) return false;
    auto self = shared_from_this();
    // There is no book when none was set and no save was tried.
    if (book_) book_->revert();
    ZVLog("[UI] new contact dropped");
    if (delegate_) delegate_->newPersonViewControllerDidCompleteWithNewPerson(*this, nullptr);
    return true;
}

std::vector<std::shared_ptr<NewPersonViewController>> NewPersonViewController::visibleForms() {
    return forms().visible();
}

std::shared_ptr<NewPersonViewController> NewPersonViewController::topForm() { return forms().top(); }

void NewPersonViewController::setPresenter(NewPersonViewPresenter* presenter) { forms().setPresenter(presenter); }

void NewPersonViewController::queueAnswer(Answer answer) { forms().queue(answer); }

void NewPersonViewController::resetForTesting() {
    forms().reset([](NewPersonViewController& form) { form.visible_ = false; });
}

}  // namespace platform

// A new process's contact forms (tests).
[[maybe_unused]] static const bool kNewPersonViewResetRegistered = platform::SharedInstances::registerReset(
    "NewPersonViewController", platform::ResetStage::Platform, &platform::NewPersonViewController::resetForTesting);
