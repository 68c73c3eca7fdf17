/*
 * Offers targets for a set of items, gathers the items on a worker queue once a target is chosen,
 * and then performs it on the main loop. A sheet goes from present through choose, gatherThen and
 * perform to finish, which calls the completion handler once; cancel goes straight to finish.
 * Shared lists own the sheet while it is visible and while its target works, so methods that leave
 * a list first take a reference to themselves. The flags visible_, busy_ and finished_ decide
 * which calls still have an effect.
 */
#include "platform/ui/ShareSheet.h"

#include "platform/HtmlReferences.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/SharedInstances.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Pasteboard.h"

namespace platform {

// The sheet itself offers only mail, copy and open in browser. Another of these types appears as a
// target only when an application activity reports it as its own.
const std::string kActivityTypeMail = "platform.activity.mail";
const std::string kActivityTypePostToFacebook = "platform.activity.postToFacebook";
const std::string kActivityTypePostToTwitter = "platform.activity.postToTwitter";
const std::string kActivityTypeMessage = "platform.activity.message";
const std::string kActivityTypeAirDrop = "platform.activity.airDrop";
const std::string kActivityTypePrint = "platform.activity.print";
const std::string kActivityTypeCopyToPasteboard = "platform.activity.copyToPasteboard";
const std::string kActivityTypeAssignToContact = "platform.activity.assignToContact";
const std::string kActivityTypeSaveToCameraRoll = "platform.activity.saveToCameraRoll";
const std::string kActivityTypeAddToReadingList = "platform.activity.addToReadingList";
const std::string kActivityTypePostToFlickr = "platform.activity.postToFlickr";
const std::string kActivityTypeOpenInBrowser = "platform.activity.openInBrowser";

namespace {

// A sheet is in visible from present to dismiss and in working from choose to finish. Both lists
// own their sheets.
struct ShareSheetState {
    std::vector<std::shared_ptr<ShareSheet>> visible;
    // Sheets whose chosen target is still at work keep themselves alive here.
    std::vector<std::shared_ptr<ShareSheet>> working;
    ShareSheetPresenter* presenter = nullptr;
    // Answers of workers started before a reset are dropped.
    std::atomic<uint64_t> epoch{1};
};

ShareSheetState& shareSheetState() {
    static ShareSheetState state;
    return state;
}

// Erasing may destroy the sheet, so a caller that goes on using it must hold its own reference.
void removeFrom(std::vector<std::shared_ptr<ShareSheet>>& list, const ShareSheet* sheet) {
    list.erase(std::remove_if(list.begin(), list.end(), [sheet](const auto& s) { return s.get() == sheet; }),
               list.end());
}

bool isWebLink(const Url& url) {
    const std::string scheme = lowercaseScheme(url);
    return url.isValid() && (scheme == "http" || scheme == "https");
}

// Skips leading white space and compares five characters without regard to case: "  <HTML lang"
// counts as HTML, while a fragment such as "<p>Hi</p>" does not.
bool startsWithHtml(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::string head = text.substr(at, 5);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return head == "<html";
}

}  // namespace

// ---- activities -----------------------------------------------------------------------------------

void Activity::activityDidFinish(bool completed) {
    // An activity that finishes after its sheet is gone has no one to tell, and nothing happens.
    if (auto sheet = sheet_.lock()) sheet->activityFinished(*this, completed);
}

// ---- sheet ----------------------------------------------------------------------------------------

std::shared_ptr<ShareSheet> ShareSheet::create(std::vector<std::shared_ptr<ActivityItemProvider>> items,
                                               std::vector<std::shared_ptr<Activity>> applicationActivities) {
    std::shared_ptr<ShareSheet> sheet(new ShareSheet());
    sheet->items_ = std::move(items);
    sheet->activities_ = std::move(applicationActivities);
    // The link back to the sheet is what lets activityDidFinish reach it, so it is set before any
    // activity can run. Null entries are tolerated here and wherever the list is walked.
    for (auto& activity : sheet->activities_)
        if (activity) activity->sheet_ = sheet;
    return sheet;
}

ShareSheet::~ShareSheet() {
    // The composer can outlive the sheet, so its pointer back is cleared, but only if it still
    // points to this sheet.
    if (composer_ && composer_->mailComposeDelegate() == this) composer_->setMailComposeDelegate(nullptr);
}

std::string ShareSheet::titleForActivityType(const std::string& type) {
    if (type == kActivityTypeMail) return "Mail";
    if (type == kActivityTypeCopyToPasteboard) return "Copy";
    if (type == kActivityTypeOpenInBrowser) return "Open in Browser";
    return "";
}

std::vector<ShareSheet::Target> ShareSheet::offeredTargets() const {
    const auto excluded = [this](const std::string& type) {
        return std::find(excluded_.begin(), excluded_.end(), type) != excluded_.end();
    };
    std::vector<Target> targets;
    // Built-in targets come first in this fixed order, then the application's activities in the
    // order they were given.
    for (const std::string* type : {&kActivityTypeMail, &kActivityTypeCopyToPasteboard, &kActivityTypeOpenInBrowser}) {
        if (excluded(*type)) continue;
        if (*type == kActivityTypeMail && !MailComposer::canSendMail()) continue;
        targets.push_back({*type, titleForActivityType(*type), std::nullopt});
    }
    // Activities judge placeholders here, because the real items are produced only after a choice,
    // on a worker queue.
    std::vector<ActivityItem> placeholders;
    for (const auto& provider : items_)
        if (provider) placeholders.push_back(provider->activityViewControllerPlaceholderItem());
    for (const auto& activity : activities_) {
        if (!activity || excluded(activity->activityType())) continue;
        if (!activity->canPerformWithActivityItems(placeholders)) continue;
        targets.push_back({activity->activityType(), activity->activityTitle(), activity->activityImage()});
    }
    return targets;
}

void ShareSheet::present() {
    // A sheet that has finished cannot be shown again, nor can one whose target is still at work.
    if (visible_ || finished_ || busy_) return;
    visible_ = true;
    shareSheetState().visible.push_back(shared_from_this());
    ZVLog("[UI] share sheet shown (%zu targets)", offeredTargets().size());
    if (shareSheetState().presenter) shareSheetState().presenter->showSheet(*this);
}

// Only hides the sheet; the completion handler is not called here, so choose can hide it and carry
// on.
void ShareSheet::dismiss() {
    if (!visible_) return;
    auto self = shared_from_this();  // the visible list may hold the last reference
    visible_ = false;
    removeFrom(shareSheetState().visible, this);
    if (shareSheetState().presenter) shareSheetState().presenter->dismissSheet(*this);
}

bool ShareSheet::cancel() {
    if (!visible_) return false;
    // dismiss may drop the last shared reference, and finish still has to run afterwards.
    auto self = shared_from_this();
    dismiss();
    // The completion handler receives an empty type when the sheet is cancelled.
    finish("", false);
    return true;
}

bool ShareSheet::choose(const std::string& activityType) {
    if (!visible_) return false;
    // Worked out afresh, so a type that is excluded or unavailable by now is refused, whatever the
    // presenter listed earlier.
    const auto targets = offeredTargets();
    const bool offered = std::any_of(targets.begin(), targets.end(),
                                     [&](const Target& t) { return t.type == activityType; });
    if (!offered) return false;
    auto self = shared_from_this();
    chosen_ = activityType;
    // Set before dismiss calls the presenter, so that a present from there is refused. Joining the
    // working list first also keeps the sheet owned while it leaves the visible one.
    busy_ = true;
    shareSheetState().working.push_back(self);
    dismiss();
    // Capturing this is enough because gatherThen locks the sheet before it calls the function.
    gatherThen(activityType, [this, activityType](std::vector<ActivityItem> items) { perform(activityType, items); });
    return true;
}

void ShareSheet::gatherThen(const std::string& type, std::function<void(std::vector<ActivityItem>)> then) {
    // Two marks guard the late answer: the epoch changes when all sheets are reset, the generation
    // when this sheet gathers again.
    const uint64_t epoch = shareSheetState().epoch.load();
    const uint64_t generation = ++generation_;
    std::weak_ptr<ShareSheet> weak = weak_from_this();
    // The worker gets its own copy of the list, so it does not touch the sheet from another
    // thread.
    auto providers = items_;
    DispatchQueue::global(DispatchQueue::Priority::High).async([weak, providers, type, then, epoch, generation] {
        std::vector<ActivityItem> items;
        for (const auto& provider : providers) {
            if (!provider) continue;
            // Set before item is called, so that a provider can fit what it returns to the target.
            provider->setActivityType(type);
            try {
                items.push_back(provider->item());
            } catch (const std::exception& e) {
                ZVLog("[UI] a share item failed: %s", e.what());
                // A failed provider leaves a default item in its place, and the others are still
                // shared.
                items.emplace_back();
            }
        }
        runOnMain([weak, items = std::move(items), then, epoch, generation] {
            if (epoch != shareSheetState().epoch.load()) return;
            // This reference keeps the sheet alive for the whole call to then, even if finish
            // removes it from the working list.
            auto sheet = weak.lock();
            if (!sheet || sheet->generation_ != generation || sheet->finished_) return;
            then(items);
        });
    });
}

void ShareSheet::perform(const std::string& type, const std::vector<ActivityItem>& items) {
    // An application activity wins over a built-in target of the same type, and the first match is
    // the one used. The sheet then stays busy until that activity reports through
    // activityDidFinish.
    for (const auto& activity : activities_) {
        if (!activity || activity->activityType() != type) continue;
        std::vector<ActivityItem> present;
        for (const auto& item : items)
            if (!std::holds_alternative<std::monostate>(item)) present.push_back(item);
        activity->prepareWithActivityItems(present);
        activity->performActivity();
        return;
    }
    if (type == kActivityTypeMail) return performMail(items);
    if (type == kActivityTypeCopyToPasteboard) return performCopy(items);
    if (type == kActivityTypeOpenInBrowser) return performOpenInBrowser(items);
    // A type that nothing handles still ends the sheet, otherwise it would stay in the working
    // list.
    finish(type, false);
}

void ShareSheet::performMail(const std::vector<ActivityItem>& items) {
    std::optional<std::string> body;
    std::vector<std::string> extras;
    std::optional<Image> picture;
    for (const auto& item : items) {
        if (const auto* text = std::get_if<std::string>(&item)) {
            if (text->empty()) continue;
            // The first text that is not empty becomes the body; later texts and all links are
            // added after it. Only the first picture with data is attached.
            if (!body) body = *text;
            else extras.push_back(*text);
        } else if (const auto* url = std::get_if<Url>(&item)) {
            extras.push_back(url->absoluteString());
        } else if (const auto* image = std::get_if<Image>(&item)) {
            if (!picture && !image->data().empty()) picture = *image;
        }
    }
    std::string text = body.value_or("");
    const bool html = startsWithHtml(text);
    for (const auto& extra : extras) {
        // A link the message already carries is not repeated.
        if (text.find(extra) != std::string::npos) continue;
        if (html) {
            const std::string link = "<br><a href=\"" + escapedHtml(extra) + "\">" + escapedHtml(extra) + "</a>";
            // Each addition goes just before the closing tag, so several keep their order and stay
            // inside the body: "<body>Hi</body>" gets its link after "Hi". Without a lower-case
            // closing tag it goes at the very end.
            const size_t end = text.rfind("</body>");
            text.insert(end == std::string::npos ? text.size() : end, link);
        } else {
            // The line break only separates: "Hi" and a link become two lines, while a link with
            // no text before it starts the message.
            text += (text.empty() ? "" : "\n") + extra;
        }
    }
    composer_ = MailComposer::create();
    composer_->setSubject(subject_);
    composer_->setMessageBody(text, html);
    if (picture) composer_->addAttachmentData(picture->data(), picture->mimeType(), "picture." + fileExtensionForPicture(picture->mimeType()));
    // Set before present, so that a result reported at once still reaches the sheet.
    composer_->setMailComposeDelegate(this);
    composer_->present();
}

void ShareSheet::mailComposeControllerDidFinish(MailComposer& composer, MailComposeResult result,
                                                const std::optional<Error>&) {
    // Only the composer this sheet currently holds may finish it.
    if (composer_.get() != &composer) return;
    auto self = shared_from_this();
    composer_->setMailComposeDelegate(nullptr);
    composer_.reset();
    // A message saved as a draft counts as completed, the same as one sent.
    finish(kActivityTypeMail, result == MailComposeResult::Sent || result == MailComposeResult::Saved);
}

void ShareSheet::performCopy(const std::vector<ActivityItem>& items) {
    auto& pasteboard = Pasteboard::generalPasteboard();
    // One thing on the pasteboard: the link where there is one, else the picture, else the text.
    for (const auto& item : items)
        if (const auto* url = std::get_if<Url>(&item)) {
            pasteboard.setURL(*url);
            return finish(kActivityTypeCopyToPasteboard, true);
        }
    for (const auto& item : items)
        if (const auto* image = std::get_if<Image>(&item)) {
            pasteboard.setImage(*image);
            return finish(kActivityTypeCopyToPasteboard, true);
        }
    for (const auto& item : items)
        if (const auto* text = std::get_if<std::string>(&item); text && !text->empty()) {
            pasteboard.setString(*text);
            return finish(kActivityTypeCopyToPasteboard, true);
        }
    ZVLog("[UI] nothing to copy");
    finish(kActivityTypeCopyToPasteboard, false);
}

void ShareSheet::performOpenInBrowser(const std::vector<ActivityItem>& items) {
    std::optional<Url> link;
    for (const auto& item : items) {
        if (const auto* url = std::get_if<Url>(&item); url && isWebLink(*url)) link = *url;
        if (link) break;
    }
    // Texts are tried only when no item is itself a web link, and then the text as a whole is read
    // as the address.
    for (const auto& item : items) {
        if (link) break;
        if (const auto* text = std::get_if<std::string>(&item); text && isWebLink(Url(*text))) link = Url(*text);
    }
    if (!link) {
        ZVLog("[UI] no web link to open in the browser");
        return finish(kActivityTypeOpenInBrowser, false);
    }
    // Done only when a browser took the link; otherwise the person is told why nothing opened.
    std::weak_ptr<ShareSheet> weak = weak_from_this();
    // The working list owns the sheet until finish, so the weak pointer matters when a reset has
    // dropped the sheet in the meantime. The alert does not depend on the sheet and is shown
    // either way.
    Application::shared().openURL(*link, [weak](bool opened) {
        if (!opened)
            AlertView::create("Not opened", "No browser could open the link.", nullptr, "OK")->show();
        if (auto sheet = weak.lock()) sheet->finish(kActivityTypeOpenInBrowser, opened);
    });
}

void ShareSheet::activityFinished(Activity& activity, bool completed) {
    // Ignores an activity that was not the chosen one, and a second report, since finish clears
    // busy_.
    if (!busy_ || activity.activityType() != chosen_) return;
    finish(chosen_, completed);
}

void ShareSheet::finish(const std::string& type, bool completed) {
    if (finished_) return;
    // Leaving the working list may release the last shared reference while this method is still
    // running.
    auto self = shared_from_this();
    finished_ = true;
    busy_ = false;
    removeFrom(shareSheetState().working, this);
    ZVLog("[UI] share sheet finished (%s)", completed ? "completed" : "not completed");
    if (completion_) {
        // Moved out and cleared before the call, so the handler cannot run twice, and whatever it
        // captured is released when it returns, even if that is the sheet itself.
        auto handler = std::move(completion_);
        completion_ = nullptr;
        handler(type, completed);
    }
}

// Returns a copy, so a caller can dismiss sheets while going through the result.
std::vector<std::shared_ptr<ShareSheet>> ShareSheet::visibleSheets() { return shareSheetState().visible; }

std::shared_ptr<ShareSheet> ShareSheet::topSheet() {
    const auto& list = shareSheetState().visible;
    // Sheets are appended as they are presented, so the last one is the most recent.
    return list.empty() ? nullptr : list.back();
}

void ShareSheet::setPresenter(ShareSheetPresenter* presenter) { shareSheetState().presenter = presenter; }

void ShareSheet::resetForTesting() {
    auto& state = shareSheetState();
    // Raised first, so that gathered items still on their way to the main loop are dropped when
    // they arrive.
    ++state.epoch;
    // The sheets are held in local lists until the end, so none is destroyed while the shared
    // lists are being emptied.
    auto visible = std::move(state.visible);
    auto working = std::move(state.working);
    state.visible.clear();
    state.working.clear();
    for (auto& sheet : visible) sheet->visible_ = false;
    for (auto& sheet : working) {
        sheet->busy_ = false;
        sheet->finished_ = true;
        // The handler is dropped without being called, and with finished_ set a late finish does
        // nothing.
        sheet->completion_ = nullptr;
    }
}

}  // namespace platform

// A new process's share sheets (tests).
[[maybe_unused]] static const bool kShareSheetResetRegistered = platform::SharedInstances::registerReset(
    "ShareSheet", platform::ResetStage::Platform, &platform::ShareSheet::resetForTesting);
