/*
 * Turns a message into a MIME file in an outbox folder and runs the composers that show such
 * messages. A composer is created, presented once, and then kept, handed to a mail program or
 * cancelled; each of these ends in finish(), which takes it off the visible list and tells the
 * presenter and then the delegate. Filing goes through the shared mail service, which can be
 * replaced. The visible list, the presenter and the service are state of the whole process. The
 * HTML reader in the middle produces the plain text of an HTML body.
 */
#include "platform/ui/MailComposer.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/HtmlReferences.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SharedInstances.h"
#include "platform/ui/Application.h"

#include <glib.h>

namespace platform {

namespace {

// `visible` owns its composers, in the order shown with the top one last. `living` and `presenter`
// are plain pointers that own nothing: composers enter and leave `living` themselves, so a
// delegate that goes away can be cleared from each of them.
struct ComposerState {
    std::vector<std::shared_ptr<MailComposer>> visible;
    std::vector<MailComposer*> living;
    MailComposerPresenter* presenter = nullptr;
    std::shared_ptr<MailService> service;
};

ComposerState& composerState() {
    static ComposerState state;
    return state;
}

// A header value on one line: a page's line break must not start a header of its own.
std::string headerValue(std::string text) {
    // Each break character becomes one blank, so a break followed by "Bcc: x" stays inside the
    // value instead of adding a header.
    std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
    return text;
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char ch) { return ch < 0x80; });
}

std::string base64(const std::string& bytes) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string text(encoded);
    // GLib allocated the buffer, so it is released with g_free once the text has been copied.
    g_free(encoded);
    return text;
}

// A header text that is not plain ASCII travels as one encoded word.
std::string encodedHeader(const std::string& text) {
    const std::string line = headerValue(text);
    // The breaks are removed before the encoding. For example "é", the bytes C3 A9, becomes
    // =?UTF-8?B?w6k=?=.
    return isAscii(line) ? line : "=?UTF-8?B?" + base64(line) + "?=";
}

// A MIME parameter value: no quotes, backslashes or line breaks can end it early.
std::string parameterValue(std::string text) {
    text = headerValue(std::move(text));
    std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '"' || ch == '\\' || ch == ';'; }, '_');
    return text.empty() ? std::string("attachment") : text;
}

std::string base64Lines(const std::string& bytes) {
    const std::string encoded = base64(bytes);
    std::string out;
    // MIME allows at most 76 characters on an encoded line. 100 bytes encode to 136 characters,
    // which make lines of 76 and 60; empty data gives no line at all.
    for (size_t at = 0; at < encoded.size(); at += 76) out += encoded.substr(at, 76) + "\r\n";
    return out;
}

std::string mailFileStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // UTC with fixed-width fields, so file names sort by time whatever the local time zone.
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

}  // namespace

// ---- services ------------------------------------------------------------------------------------

MailService& MailService::shared() {
    // The local service is made on first use, and again after setShared(nullptr) or a reset. The
    // returned reference lasts only as long as that service stays installed or is owned elsewhere.
    auto& service = composerState().service;
    if (!service) service = std::make_shared<LocalMailService>();
    return *service;
}

void MailService::setShared(std::shared_ptr<MailService> service) { composerState().service = std::move(service); }

std::string LocalMailService::outboxDirectory() {
    const std::string home = Paths::homeDirectory();
    return home.empty() ? std::string() : home + "/outbox";
}

bool LocalMailService::canSendMail() {
    const std::string outbox = outboxDirectory();
    // Asking also creates the folder: the answer is whether the outbox can really be made, not
    // only whether a path for it is known.
    return !outbox.empty() && createDirectories(outbox);
}

// ---- the body as text -----------------------------------------------------------------------------

namespace {

bool isHtmlSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; }

std::string lowerAscii(std::string text) {
    // Changes ASCII letters only, whatever the locale, and keeps the length, so a position found
    // in the lowered text also fits the original.
    for (char& ch : text) ch = static_cast<char>(g_ascii_tolower(ch));
    return text;
}

// The value of attribute `name` in the inside of a tag ("a href=x title='y'"), references read.
std::string attributeValue(const std::string& tag, const std::string& name) {
    // Walks the attributes from left to right, and the first one with the name wins. Names are
    // lowered before the comparison, so `name` must be given in lower case. An absent attribute
    // and an empty one both give "".
    size_t i = 0;
    while (i < tag.size() && !isHtmlSpace(tag[i])) ++i;  // the tag's name
    while (i < tag.size()) {
        while (i < tag.size() && (isHtmlSpace(tag[i]) || tag[i] == '/')) ++i;
        const size_t start = i;
        while (i < tag.size() && !isHtmlSpace(tag[i]) && tag[i] != '=') ++i;
        const std::string attribute = lowerAscii(tag.substr(start, i - start));
        while (i < tag.size() && isHtmlSpace(tag[i])) ++i;
        std::string value;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && isHtmlSpace(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                const char quote = tag[i++];
                // A quoted value runs to the same kind of quote, so title="it's" is read whole;
                // without a closing quote it takes the rest of the tag.
                const size_t end = tag.find(quote, i);
                value = tag.substr(i, end == std::string::npos ? std::string::npos : end - i);
                i = end == std::string::npos ? tag.size() : end + 1;
            } else {
                const size_t from = i;
                while (i < tag.size() && !isHtmlSpace(tag[i])) ++i;
                value = tag.substr(from, i - from);
            }
        }
        if (attribute == name) return decodedHtmlReferences(value);
        if (attribute.empty()) ++i;
    }
    return "";
}

}  // namespace

// One pass over the HTML appends words to `out`, while blanks and line breaks are merged on the
// way. "<p>Hi <b>you</b></p><p>Bye</p>" gives "Hi you", an empty line and "Bye": the unlisted tag
// b adds nothing, and the breaks after the last paragraph are trimmed at the end.
std::string textOfHtml(const std::string& html) {
    static const char* const kBlocks[] = {"p",  "div", "li", "ul", "ol", "tr", "table", "h1", "h2", "h3",
                                          "h4", "h5",  "h6", "blockquote", "pre", "hr", "section", "article",
                                          "header", "footer", "title", "body", "html"};
    std::string out;
    bool space = false;  // a blank is owed before the next word
    // Makes sure that at least `lines` breaks end the text, counting those already there. A
    // closing tag followed by an opening one therefore does not double the gap, and nothing is
    // added before the first word.
    auto lineBreak = [&](int lines) {
        space = false;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (out.empty()) return;
        int have = 0;
        for (auto it = out.rbegin(); it != out.rend() && *it == '\n'; ++it) ++have;
        for (; have < lines; ++have) out += '\n';
    };
    // The owed blank is written only between two words on the same line, so runs of blanks shrink
    // to one and no line starts with one.
    auto word = [&](const std::string& text) {
        if (space && !out.empty() && out.back() != '\n') out += ' ';
        space = false;
        out += text;
    };
    struct Link {
        std::string href;
        size_t textStart;
    };
    std::vector<Link> links;
    size_t i = 0;
    while (i < html.size()) {
        const char ch = html[i];
        if (ch == '<') {
            if (html.compare(i, 4, "<!--") == 0) {
                const size_t end = html.find("-->", i + 4);
                // A comment that is never closed swallows the rest of the text.
                i = end == std::string::npos ? html.size() : end + 3;
                continue;
            }
            const size_t end = html.find('>', i + 1);
            if (end == std::string::npos) break;  // an unfinished tag is no text
            std::string inside = html.substr(i + 1, end - i - 1);
            i = end + 1;
            const bool closing = !inside.empty() && inside[0] == '/';
            if (closing) inside.erase(0, 1);
            size_t nameEnd = 0;
            while (nameEnd < inside.size() && !isHtmlSpace(inside[nameEnd]) && inside[nameEnd] != '/') ++nameEnd;
            const std::string name = lowerAscii(inside.substr(0, nameEnd));
            if (!closing && (name == "script" || name == "style" || name == "head")) {
                // What these elements hold is not shown, so the reader jumps behind their end tag;
                // when there is none, the conversion stops with the text gathered so far.
                const size_t close = lowerAscii(html.substr(i)).find("</" + name);
                if (close == std::string::npos) break;
                const size_t closeEnd = html.find('>', i + close);
                i = closeEnd == std::string::npos ? html.size() : closeEnd + 1;
                continue;
            }
            if (name == "br") {
                // A line break each, but never more than one empty line.
                space = false;
                while (!out.empty() && out.back() == ' ') out.pop_back();
                if (!out.empty() && !(out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0)) out += '\n';
                continue;
            }
            if (name == "a") {
                if (!closing) {
                    // Links are kept on a stack with the length of the output at their start, so
                    // that the closing tag can tell which words were the link's own.
                    links.push_back({attributeValue(inside, "href"), out.size()});
                } else if (!links.empty()) {
                    const Link link = links.back();
                    links.pop_back();
                    // A line break inside the link may have trimmed blanks from the output,
                    // leaving it shorter than at the link's start; substr would throw for a start
                    // beyond the end.
                    std::string words = out.substr(std::min(link.textStart, out.size()));
                    // The blank or break owed before the link is written after its start was
                    // noted, so it is dropped here before the words are compared with the address.
                    const auto first = words.find_first_not_of(" \n");
                    words = first == std::string::npos ? "" : words.substr(first);
                    std::string href = link.href;
                    while (!href.empty() && isHtmlSpace(href.back())) href.pop_back();
                    while (!href.empty() && isHtmlSpace(href.front())) href.erase(0, 1);
                    // The address follows the words in brackets, as in "docs (x)" for a link to x.
                    // It is left out when the words already are the address or when it starts with
                    // "javascript:".
                    if (!href.empty() && words != href && href.rfind("javascript:", 0) != 0) {
                        space = space || !words.empty();
                        // A link without words, around a picture for instance, is represented by
                        // its bare address.
                        word(words.empty() ? href : "(" + href + ")");
                    }
                }
                continue;
            }
            // Both opening and closing tags come here. Paragraphs, quotes, tables and the listed
            // names starting with h leave an empty line; the others, such as div and li, only
            // start a new line.
            if (std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const char* block) { return name == block; }))
                lineBreak(name == "p" || name == "blockquote" || name == "table" || name[0] == 'h' ? 2 : 1);
            continue;
        }
        if (isHtmlSpace(ch)) {
            space = true;
            ++i;
            continue;
        }
        std::string text;
        // A word ends at a blank or a tag, and a tag owes no blank by itself: "a<b>b</b>" stays
        // "ab". References are decoded into the word after the markup has been split, so a decoded
        // "<" is not taken for a tag.
        while (i < html.size() && html[i] != '<' && !isHtmlSpace(html[i])) {
            if (html[i] == '&') i = readHtmlReference(html, i, text);
            else text += html[i++];
        }
        word(text);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string MailMessage::bodyText() const { return bodyIsHTML ? textOfHtml(body) : body; }

std::string LocalMailService::messageText(const MailMessage& message) {
    std::string to;
    // Breaks are removed from each recipient separately; the names are joined with commas, and an
    // empty list leaves the To header blank.
    for (const auto& recipient : message.toRecipients) to += (to.empty() ? "" : ", ") + headerValue(recipient);
    std::string text = "To: " + to + "\r\n";
    text += "Subject: " + encodedHeader(message.subject) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    const std::string bodyType =
        std::string("Content-Type: ") + (message.bodyIsHTML ? "text/html" : "text/plain") + "; charset=utf-8\r\n";
    if (message.attachments.empty()) {
        text += bodyType;
        // Some mail programs open a stored message with this header as a draft to be sent rather
        // than as received mail. The empty line after it ends the headers.
        text += "X-Unsent: 1\r\n\r\n";
        text += message.body;
        return text;
    }
    // A new boundary for each message. The parts are written in base64, whose alphabet has no
    // hyphen, so no line of their content can look like a boundary.
    const std::string boundary = "zv-" + newUuidString();
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    text += "X-Unsent: 1\r\n\r\n";
    text += "--" + boundary + "\r\n" + bodyType + "Content-Transfer-Encoding: base64\r\n\r\n";
    text += base64Lines(message.body);
    for (const auto& file : message.attachments) {
        const std::string name = parameterValue(file.fileName);
        text += "--" + boundary + "\r\n";
        text += "Content-Type: " + parameterValue(file.mimeType) + "; name=\"" + name + "\"\r\n";
        text += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        text += "Content-Transfer-Encoding: base64\r\n\r\n";
        text += base64Lines(file.data);
    }
    // The two hyphens after the boundary mark the end of the last part.
    text += "--" + boundary + "--\r\n";
    return text;
}

std::optional<std::string> LocalMailService::file(const MailMessage& message, std::optional<Error>& error) {
    const std::string outbox = outboxDirectory();
    std::string reason;
    // The folder is made here as well, so filing does not depend on canSendMail() having been
    // asked before. Code 1 means there is no folder, code 2 that the write failed; `error` is set
    // only when no path is returned.
    if (outbox.empty() || !createDirectories(outbox, &reason)) {
        error = Error("ZVMailErrorDomain", 1, {{"NSLocalizedDescription", "the outbox folder cannot be made: " + reason}});
        return std::nullopt;
    }
    // The name is ours alone: nothing a page sent goes into it.
    const std::string path = outbox + "/mail-" + mailFileStamp() + "-" + newUuidString() + ".eml";
    // Mode 0600 lets only the file's owner read the message.
    if (!writeFileAtomically(path, messageText(message), &reason, 0600)) {
        error = Error("ZVMailErrorDomain", 2, {{"NSLocalizedDescription", "the message cannot be written: " + reason}});
        return std::nullopt;
    }
    return path;
}

// ---- composer ------------------------------------------------------------------------------------

MailComposerDelegate::~MailComposerDelegate() { MailComposer::forgetDelegate(this); }

std::shared_ptr<MailComposer> MailComposer::create() {
    std::shared_ptr<MailComposer> composer(new MailComposer());
    // The plain pointer does not keep the composer alive; the destructor takes it out again.
    composerState().living.push_back(composer.get());
    return composer;
}

MailComposer::~MailComposer() {
    auto& living = composerState().living;
    living.erase(std::remove(living.begin(), living.end(), this), living.end());
}

void MailComposer::forgetDelegate(const MailComposerDelegate* delegate) {
    // Goes through all living composers, not just the visible ones, since one that is not shown
    // can hold the delegate too.
    for (MailComposer* composer : composerState().living)
        if (composer->delegate_ == delegate) composer->delegate_ = nullptr;
}

void MailComposer::present() {
    // A composer is shown once: neither a visible one nor one that already has a result is
    // presented again.
    if (visible_ || result_) return;
    visible_ = true;
    // The list keeps the composer alive while it is shown, even if its creator lets go. Flag and
    // list are set before the presenter is called, so a presenter that cancels at once finds it
    // visible.
    composerState().visible.push_back(shared_from_this());
    // Never the recipients or the text: they are the user's.
    ZVLog("[UI] mail composer shown");
    if (composerState().presenter) composerState().presenter->showComposer(*this);
}

// Answers whether the composer was open to act on, not whether the message was written; a failed
// write also returns true and reaches the delegate as Failed.
bool MailComposer::keep() {
    if (!visible_) return false;
    std::optional<Error> error;
    if (auto path = MailService::shared().file(message_, error)) {
        filedPath_ = *path;
        ZVLog("[UI] mail kept in the outbox");
        finish(MailComposeResult::Saved, std::nullopt);
    } else {
        ZVLog("[UI] mail not kept: %s", error ? error->localizedDescription().c_str() : "no reason given");
        finish(MailComposeResult::Failed, error);
    }
    return true;
}

bool MailComposer::openInMailProgram() {
    if (!visible_ || handingOver_) return false;
    std::optional<Error> error;
    // The message is filed first because the mail program is given the file. From here on it lies
    // in the outbox, which is why a missing or failing program ends in Saved with an error, not in
    // Failed.
    auto path = MailService::shared().file(message_, error);
    if (!path) {
        ZVLog("[UI] mail not kept: %s", error ? error->localizedDescription().c_str() : "no reason given");
        finish(MailComposeResult::Failed, error);
        return true;
    }
    filedPath_ = *path;
    const Url file = Url::fileUrlWithPath(*path);
    if (!Application::shared().canOpenURL(file)) {
        ZVLog("[UI] no mail program takes the message; it stays in the outbox");
        finish(MailComposeResult::Saved, Error{kHandOverErrorDomain, NoMailProgram, Json{{"NSLocalizedDescription", "no mail program"}}});
        return true;
    }
    // The composer answers once the program has: only a message a program opened is sent.
    std::weak_ptr<MailComposer> weak = weak_from_this();
    // Set before the call, in case the answer comes before openURL returns. Until the answer, a
    // second hand-over is refused.
    handingOver_ = true;
    Application::shared().openURL(file, [weak](bool opened) {
        auto self = weak.lock();
        if (!self) return;
        self->handingOver_ = false;
        // The user may have cancelled or kept the message in the meantime; finishing again would
        // give the delegate a second result.
        if (!self->visible_) return;
        if (opened) {
            ZVLog("[UI] mail handed to the mail program");
            self->finish(MailComposeResult::Sent, std::nullopt);
            return;
        }
        ZVLog("[UI] the mail program did not open the message; it stays in the outbox");
        self->finish(MailComposeResult::Saved,
                     Error{kHandOverErrorDomain, MailProgramFailed, Json{{"NSLocalizedDescription", "the mail program failed"}}});
    });
    return true;
}

bool MailComposer::cancel() {
    if (!visible_) return false;
    // Also allowed during a hand-over; the file already written then stays in the outbox.
    finish(MailComposeResult::Cancelled, std::nullopt);
    return true;
}

void MailComposer::finish(MailComposeResult result, const std::optional<Error>& error) {
    auto self = shared_from_this();  // the visible list may hold the last reference
    visible_ = false;
    result_ = result;
    auto& list = composerState().visible;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    // The composer is closed and off the list before anyone is told, so both callbacks see the
    // final state and may present another one. The delegate is read after the presenter returns,
    // so one destroyed during the dismissal has already been cleared.
    if (composerState().presenter) composerState().presenter->dismissComposer(*this);
    if (delegate_) delegate_->mailComposeControllerDidFinish(*this, result, error);
}

// Returns a copy, so a caller can finish composers while going through it.
std::vector<std::shared_ptr<MailComposer>> MailComposer::visibleComposers() { return composerState().visible; }

std::shared_ptr<MailComposer> MailComposer::topComposer() {
    const auto& list = composerState().visible;
    return list.empty() ? nullptr : list.back();
}

void MailComposer::setPresenter(MailComposerPresenter* presenter) { composerState().presenter = presenter; }

void MailComposer::resetForTesting() {
    // Composers held elsewhere must not count as open after the list is cleared. No result is
    // recorded and neither presenter nor delegate is told; the presenter stays installed.
    for (auto& composer : composerState().visible) composer->visible_ = false;
    composerState().visible.clear();
    composerState().service.reset();
}

}  // namespace platform

// A new process's mail composers (tests).
[[maybe_unused]] static const bool kMailComposerResetRegistered = platform::SharedInstances::registerReset(
    "MailComposer", platform::ResetStage::Platform, &platform::MailComposer::resetForTesting);
