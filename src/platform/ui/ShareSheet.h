#pragma once
// The share sheet: the user picks where a shared article or picture goes, and the sheet asks its
// item providers for what to hand that target.
//
// Targets the desktop offers: Mail (the mail composer, with the picture attached), Copy (the
// general pasteboard) and Open in Browser (the link through the outside opener). The sheet also
// offers the app's own activities; they finish at once and leave the work to the completion
// handler. The other activity types below are the platform's names for targets this desktop does
// not have: providers are still asked about them, the sheet never offers them.
//
// Providers answer on a worker thread (they may fetch a picture or a short link); the main thread
// never waits for them. Their answers come back to the main thread, where the target runs and the
// completion handler hears the chosen type and whether the share completed.
//
// Main thread only, except ActivityItemProvider::item().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/MailComposer.h"

namespace platform {

// Activity types.
extern const std::string kActivityTypeMail;
extern const std::string kActivityTypePostToFacebook;
extern const std::string kActivityTypePostToTwitter;
extern const std::string kActivityTypeMessage;
extern const std::string kActivityTypeAirDrop;
extern const std::string kActivityTypePrint;
extern const std::string kActivityTypeCopyToPasteboard;
extern const std::string kActivityTypeAssignToContact;
extern const std::string kActivityTypeSaveToCameraRoll;
extern const std::string kActivityTypeAddToReadingList;
extern const std::string kActivityTypePostToFlickr;
// The desktop's browser: a target of this platform's own.
extern const std::string kActivityTypeOpenInBrowser;

// What a provider hands a target: nothing, a text, a link or a picture.
using ActivityItem = std::variant<std::monostate, std::string, Url, Image>;

// One item of a share, made for the chosen target when it is chosen.
class ActivityItemProvider {
public:
    explicit ActivityItemProvider(ActivityItem placeholder) : placeholderItem_(std::move(placeholder)) {}
    virtual ~ActivityItemProvider() = default;

    // What the provider was made with; tells the sheet the kind of item before a target is chosen.
    const ActivityItem& placeholderItem() const { return placeholderItem_; }
    virtual ActivityItem activityViewControllerPlaceholderItem() const { return placeholderItem_; }
    // The item for `activityType()`; runs on a worker thread.
    virtual ActivityItem item() = 0;

    // The chosen target, set by the sheet before it asks for the item.
    const std::string& activityType() const { return activityType_; }
    void setActivityType(std::string type) { activityType_ = std::move(type); }

private:
    ActivityItem placeholderItem_;
    std::string activityType_;
};

class ShareSheet;

// A target of the app's own. It is offered when canPerformWithActivityItems says so, is handed
// the items, and reports once with activityDidFinish.
class Activity {
public:
    virtual ~Activity() = default;
    virtual std::string activityTitle() const = 0;
    virtual std::string activityType() const = 0;
    virtual std::optional<Image> activityImage() const = 0;
    virtual bool canPerformWithActivityItems(const std::vector<ActivityItem>& items) const = 0;
    virtual void prepareWithActivityItems(const std::vector<ActivityItem>&) {}
    virtual void performActivity() = 0;
    void activityDidFinish(bool completed);

private:
    friend class ShareSheet;
    std::weak_ptr<ShareSheet> sheet_;
};

// Draws sheets for a user (the GUI); headless there is none.
class ShareSheetPresenter {
public:
    virtual ~ShareSheetPresenter() = default;
    virtual void showSheet(ShareSheet& sheet) = 0;
    virtual void dismissSheet(ShareSheet& sheet) = 0;
};

class ShareSheet : public std::enable_shared_from_this<ShareSheet>, private MailComposerDelegate {
public:
    using CompletionHandler = std::function<void(const std::string& activityType, bool completed)>;

    // A target as the sheet shows it.
    struct Target {
        std::string type;
        std::string title;
        std::optional<Image> image;
    };

    static std::shared_ptr<ShareSheet> create(std::vector<std::shared_ptr<ActivityItemProvider>> items,
                                              std::vector<std::shared_ptr<Activity>> applicationActivities);
    ~ShareSheet() override;

    // The mail's subject.
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string& subject() const { return subject_; }
    void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
    const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
    void setCompletionHandler(CompletionHandler handler) { completion_ = std::move(handler); }
    const std::vector<std::shared_ptr<ActivityItemProvider>>& activityItems() const { return items_; }
    const std::vector<std::shared_ptr<Activity>>& applicationActivities() const { return activities_; }

    // The targets offered, in order: Mail (when mail can be kept), Copy, Open in Browser, then the
    // app's activities; excluded types left out.
    std::vector<Target> offeredTargets() const;

    // Shows the sheet (once).
    void present();
    bool isVisible() const { return visible_; }
    // The user picks an offered target: the sheet goes, the providers are asked on a worker and
    // the target runs on the main thread afterwards. False for a target that is not offered or
    // when the sheet is not shown.
    bool choose(const std::string& activityType);
    // The user closes the sheet: the completion handler hears no type, not completed.
    bool cancel();
    // Whether a chosen target is still at work (providers asked, or its composer open).
    bool isBusy() const { return busy_; }
    // The composer a Mail share opened (nullptr before or after).
    std::shared_ptr<MailComposer> mailComposer() const { return composer_; }

    static std::vector<std::shared_ptr<ShareSheet>> visibleSheets();
    static std::shared_ptr<ShareSheet> topSheet();
    static void setPresenter(ShareSheetPresenter* presenter);
    // Forgets every sheet without telling anyone; answers to work still on a worker are dropped.
    static void resetForTesting();

    // The target's title as the sheet shows it ("" for a type it does not know).
    static std::string titleForActivityType(const std::string& type);

private:
    friend class Activity;
    ShareSheet() = default;
    void dismiss();
    void gatherThen(const std::string& type, std::function<void(std::vector<ActivityItem>)> then);
    void perform(const std::string& type, const std::vector<ActivityItem>& items);
    void performMail(const std::vector<ActivityItem>& items);
    void performCopy(const std::vector<ActivityItem>& items);
    void performOpenInBrowser(const std::vector<ActivityItem>& items);
    void activityFinished(Activity& activity, bool completed);
    void finish(const std::string& type, bool completed);
    void mailComposeControllerDidFinish(MailComposer& composer, MailComposeResult result,
                                        const std::optional<Error>& error) override;

    std::vector<std::shared_ptr<ActivityItemProvider>> items_;
    std::vector<std::shared_ptr<Activity>> activities_;
    std::string subject_;
    std::vector<std::string> excluded_;
    CompletionHandler completion_;
    bool visible_ = false;
    bool busy_ = false;
    bool finished_ = false;
    std::string chosen_;
    std::shared_ptr<MailComposer> composer_;
    uint64_t generation_ = 0;
};

}  // namespace platform
