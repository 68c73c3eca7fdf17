#pragma once
// Composing a mail for the user: recipients, a subject and an HTML body that a page prepared,
// shown to the user, who keeps the message or cancels it. Its delegate hears the result.
//
// A desktop has no system mail account to send through, so the local mail service files a kept
// message in the outbox folder of the home folder (`<home>/outbox/`, one ".eml" file per message,
// named by us) for the user's mail program; the message is never lost and never sent behind the
// user's back. While the composer is shown it stays in the list of visible composers; the GUI
// installs a presenter that draws it as a dialog, and tests press Keep or Cancel themselves.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"

namespace platform {

class MailComposer;

// What became of a composed message (the numbers are the platform's).
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

// A file sent along with a message (a shared picture).
struct MailAttachment {
    std::string data;
    std::string mimeType;  // "image/png", …
    std::string fileName;  // named by the reader, never by a page
};

// The message as the user saw it.
struct MailMessage {
    std::vector<std::string> toRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
    std::vector<MailAttachment> attachments;

    // The body as a reader of text sees it, for whatever shows no HTML: an HTML body's text with
    // its line breaks, its character references read and a link's address after its words when
    // they differ; scripts, styles and comments are no text. A text body as it is.
    std::string bodyText() const;
};

// The text of an HTML fragment or document (see MailMessage::bodyText).
std::string textOfHtml(const std::string& html);

// Where kept messages go. The local one (the default) writes them into the outbox folder.
class MailService {
public:
    virtual ~MailService() = default;
    // Whether messages can be kept at all (the outbox folder can be made).
    virtual bool canSendMail() = 0;
    // Files the message; answers where, or the error.
    virtual std::optional<std::string> file(const MailMessage& message, std::optional<Error>& error) = 0;

    static MailService& shared();
    // nullptr restores the local service.
    static void setShared(std::shared_ptr<MailService> service);
};

// Writes each message as a file "mail-<time>-<uuid>.eml" (mode 0600) in `<home>/outbox/`.
class LocalMailService : public MailService {
public:
    bool canSendMail() override;
    std::optional<std::string> file(const MailMessage& message, std::optional<Error>& error) override;
    static std::string outboxDirectory();
    // The message as the file holds it: headers (line breaks taken out of them), a blank line, the
    // body; with attachments a "multipart/mixed" message whose parts are the body and each file
    // (base64, its own type).
    static std::string messageText(const MailMessage& message);
};

// A delegate that goes away is taken off every composer that names it.
class MailComposerDelegate {
public:
    virtual ~MailComposerDelegate();
    virtual void mailComposeControllerDidFinish(MailComposer& composer, MailComposeResult result,
                                                const std::optional<Error>& error) = 0;
};

// Draws composers for a user (the GUI); headless there is none.
class MailComposerPresenter {
public:
    virtual ~MailComposerPresenter() = default;
    virtual void showComposer(MailComposer& composer) = 0;
    virtual void dismissComposer(MailComposer& composer) = 0;
};

class MailComposer : public std::enable_shared_from_this<MailComposer> {
public:
    static bool canSendMail() { return MailService::shared().canSendMail(); }
    static std::shared_ptr<MailComposer> create();
    ~MailComposer();

    const MailMessage& message() const { return message_; }
    void setToRecipients(std::vector<std::string> recipients) { message_.toRecipients = std::move(recipients); }
    void setSubject(std::string subject) { message_.subject = std::move(subject); }
    void setMessageBody(std::string body, bool isHTML) {
        message_.body = std::move(body);
        message_.bodyIsHTML = isHTML;
    }
    void addAttachmentData(std::string data, std::string mimeType, std::string fileName) {
        message_.attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    }
    MailComposerDelegate* mailComposeDelegate() const { return delegate_; }
    void setMailComposeDelegate(MailComposerDelegate* delegate) { delegate_ = delegate; }

    // Shows the composer (once).
    void present();
    bool isVisible() const { return visible_; }
    // The user's choices: Keep files the message (Saved, or Failed with the error when it cannot
    // be written); Cancel drops it (Cancelled). Either takes the composer away, then tells the
    // delegate. False when the composer is not shown.
    bool keep();
    bool cancel();
    // "Open in mail program": files the message as Keep does, then hands the file to the desktop's
    // opener (Application::openURL) and waits for its answer. Opened by a program it is Sent; when
    // no program takes it or the program fails, the message stays in the outbox and the result is
    // Saved with an error of kHandOverErrorDomain saying why (only an opened message counts as
    // sent). False when the composer is not shown.
    bool openInMailProgram();
    static constexpr const char* kHandOverErrorDomain = "MailHandOver";
    enum HandOverError : long { NoMailProgram = 1, MailProgramFailed = 2 };

    // The file the kept message went to ("" before).
    const std::string& filedPath() const { return filedPath_; }
    std::optional<MailComposeResult> result() const { return result_; }

    static std::vector<std::shared_ptr<MailComposer>> visibleComposers();
    static std::shared_ptr<MailComposer> topComposer();
    static void setPresenter(MailComposerPresenter* presenter);
    // Forgets every visible composer without telling anyone (between tests).
    static void resetForTesting();
    static void forgetDelegate(const MailComposerDelegate* delegate);

private:
    MailComposer() = default;
    void finish(MailComposeResult result, const std::optional<Error>& error);

    MailMessage message_;
    MailComposerDelegate* delegate_ = nullptr;
    bool visible_ = false;
    std::string filedPath_;
    std::optional<MailComposeResult> result_;
    bool handingOver_ = false;  // the mail program has the message and has not answered yet
};

}  // namespace platform
