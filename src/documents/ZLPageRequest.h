#pragma once
// A document command together with the page that sent it. Every answer to a document command
// (its states and progress, its refusals) goes to that page and to no other, whichever screen is
// on top by then: a page that asks while it still loads behind another screen (the home page
// under the splash) hears its answer, and a page that has closed meanwhile hears nothing. The page
// is held weakly; a web view that no shared pointer owns cannot be held and hears nothing.
//
// Commands come in with their page at two places: the document router's command table, and the
// article screen for the document links of its pages. A request without its page cannot be
// answered: the router's answers take this type, never a plain request.
//
// A command's answers are of two kinds: the progress of its work, and its outcome (a refusal, a
// failure, the end of the work, the answer to a question). The outcome is the page's last word
// about the command: once one is told, progress that was still on its way is dropped. Copies of a
// request share what was told, so a manager's copy and the router's copy agree.
//
// Main thread only.

#include "platform/UrlRequest.h"

#include <memory>

namespace platform {
class View;
class WebView;
}  // namespace platform

class ZLPageRequest : public platform::UrlRequest {
public:
    // `askingPage` nullptr: nobody waits for an answer (a command the program makes itself).
    ZLPageRequest(const platform::UrlRequest& request, platform::WebView* askingPage);

    // The page that sent the command, while it is still there.
    platform::WebView* askingPage() const;

    // Whether the command's outcome has been told (or was due to a page that has gone).
    bool outcomeTold() const { return *mOutcomeTold; }

private:
    friend class ZLDocumentRequestHandler;  // the one path that answers a page marks the outcome
    void markOutcomeTold() const { *mOutcomeTold = true; }

    std::weak_ptr<platform::View> mAskingPage;
    std::shared_ptr<bool> mOutcomeTold = std::make_shared<bool>(false);
};

// What an answer to a document command is: the progress of its work, or its outcome.
enum class ZLPageAnswerKind { Progress, Outcome };
