#pragma once
// A compose sheet: a post to a social network prepared by the app (a text, links, pictures),
// shown to the user, who posts it or cancels. Its completion handler hears which.
//
// A desktop has no system account for the networks, so a posted message is kept: "Post" appends
// one JSON line to `<home>/social-posts.jsonl` (mode 0600) with the network, the text, the links
// and the pictures' sizes, then hands the network's own share page, filled with the text and the
// first link, to the desktop's opener, where the person sends it; nothing goes out behind the
// user's back. While a sheet is shown it
// stays in the list of visible sheets; the GUI installs a presenter that draws it as a dialog
// showing what goes out, and tests press Post or Cancel themselves.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Url.h"
#include "platform/ui/Image.h"

namespace platform {

// The networks a sheet posts to.
extern const std::string kServiceTypeFacebook;
extern const std::string kServiceTypeTwitter;

enum class ComposeSheetResult { Cancelled = 0, Done = 1 };

class ComposeSheet;

// Draws sheets for a user (the GUI); headless there is none.
class ComposeSheetPresenter {
public:
    virtual ~ComposeSheetPresenter() = default;
    virtual void showSheet(ComposeSheet& sheet) = 0;
    virtual void dismissSheet(ComposeSheet& sheet) = 0;
};

class ComposeSheet : public std::enable_shared_from_this<ComposeSheet> {
public:
    using CompletionHandler = std::function<void(ComposeSheetResult result)>;

    // Whether posts to the network can be kept (the home folder is writable).
    static bool isAvailableForServiceType(const std::string& serviceType);
    // A sheet for the network; nullptr for a network it does not know.
    static std::shared_ptr<ComposeSheet> composeViewControllerForServiceType(const std::string& serviceType);
    ~ComposeSheet();

    const std::string& serviceType() const { return serviceType_; }
    // The network's name as the dialog shows it ("Facebook", "Twitter").
    std::string serviceTitle() const;
    bool setInitialText(std::string text);
    bool addImage(Image image);
    bool addURL(Url url);
    const std::string& initialText() const { return text_; }
    const std::vector<Image>& images() const { return images_; }
    const std::vector<Url>& urls() const { return urls_; }
    void setCompletionHandler(CompletionHandler handler) { completion_ = std::move(handler); }

    // Shows the sheet (once).
    void present();
    bool isVisible() const { return visible_; }
    // The user's choices. Post keeps the post and hands the share page to the opener (Done; when
    // the post cannot be written the error is logged and the result is Cancelled, nothing
    // reported as posted or handed over; a page that no program takes is logged, the post stays
    // kept); Cancel drops it. Either takes the sheet away, then the completion handler runs.
    // False when the sheet is not shown.
    bool post();
    bool cancel();
    // The owner takes a sheet away without a choice (no completion).
    void dismiss();
    std::optional<ComposeSheetResult> result() const { return result_; }
    // The network's share page: the build setting "ZVFacebookSharePageURL" or
    // "ZVTwitterSharePageURL" (an http or https address) with the text and the first link as
    // form-encoded pairs ("u" and "quote" for Facebook, "text" and "url" for Twitter); nullopt when
    // the build names no web page for the network.
    std::optional<Url> sharePageURL() const;

    // Where kept posts go.
    static std::string postsFilePath();
    static std::vector<std::shared_ptr<ComposeSheet>> visibleSheets();
    static std::shared_ptr<ComposeSheet> topSheet();
    static void setPresenter(ComposeSheetPresenter* presenter);
    // Forgets every visible sheet without telling anyone (between tests).
    static void resetForTesting();

private:
    ComposeSheet() = default;
    void finish(ComposeSheetResult result);

    std::string serviceType_;
    std::string text_;
    std::vector<Image> images_;
    std::vector<Url> urls_;
    CompletionHandler completion_;
    bool visible_ = false;
    std::optional<ComposeSheetResult> result_;
};

}  // namespace platform
