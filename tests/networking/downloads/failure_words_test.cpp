// Every failure is told in words that name it: the transport's failures, the server's statuses
// and the gate's refusals each give their own title, message and page reason, and the detail
// names the download kind and the cause, never the answer's body.

#include <gtest/gtest.h>

#include "networking/ZVFailureWords.h"
#include "platform/ui/MailComposer.h"

namespace {

// Builds the transport-side half of a failure: an error in the URL error domain with the given
// code, plus an optional reason text. The tables put its result second in ZVFailure, where
// std::nullopt stands for a transfer that had no transport error and is judged by its status and
// refusal instead.
platform::Error transport(long code, const std::string& reason = "") {
    platform::Json info = platform::Json::object();
    // The key is left out when there is no reason, not stored as an empty text, so rows such as
    // the time-out check the words for an error that carries no reason at all. Where a reason is
    // given it shows up in the detail: "stopped: the run's time limit passed" must come out as
    // "the transfer was stopped: the run's time limit passed."
    if (!reason.empty()) info["ZVTransportReason"] = reason;
    return platform::Error(platform::kURLErrorDomain, code, info);
}

// Walks a table from failure to expected words. Several rows differ in one input only, to pin what
// that input decides: a 404 is "LaunchWrongAddressTitle" for the settings but "ServerMissingTitle"
// for the content, and an Empty refusal mentions the status for a 201 but speaks of "an empty
// answer" for a 200.
TEST(FailureWords, EachFailureNamesItsOwnCause) {
    const struct {
        const char* what;
        // Filled by position: kind, transport error, HTTP status, refusal, the offline flag, then
        // a name. Members a row leaves out keep their defaults, so a new member put in the middle
        // would shift the values of the rows. The last row sets the name to "sign-in" and expects
        // "The sign-in: " where the kind would give "The content: ".
        ZVFailure failure;
        const char* titleKey;
        // Coarser than the title, as different titles may share one reason: "AnswerTooLargeTitle"
        // and "AnswerPastLimitsTitle" both go with "tooLarge", and "PARSE_ERROR" is paired with
        // "invalidAnswer" whether the body did not decode, was a web page or held nothing.
        const char* reason;
        // A part of the detail, matched with its case. Some rows give the whole sentence to pin
        // the wording, others only the piece that matters, such as "-1200", the code that must
        // stay readable after a TLS failure.
        const char* detailHolds;
    } cases[] = {
        {"offline", {ZVDownloadKind::Content, std::nullopt, 0, ZVRefusal::None, true}, "NO_INTERNET", "offline", "offline"},
        {"no connection", {ZVDownloadKind::Content, transport(platform::URLErrorNotConnectedToInternet)}, "NO_INTERNET",
         "offline", "content"},
        {"time-out", {ZVDownloadKind::CacheStatus, transport(platform::URLErrorTimedOut)}, "SlowNWErrorTitle", "timedOut",
         "cache status"},
        {"connection lost", {ZVDownloadKind::Reviews, transport(platform::URLErrorNetworkConnectionLost)},
         "AnswerBrokeOffTitle", "brokeOff", "The reviews: the answer broke off"},
        {"a templates list past its bound (a gzip bomb too)",
         {ZVDownloadKind::TemplatesList,
          transport(platform::URLErrorDataLengthExceedsMaximum,
                    "the answer is larger than the 67108864 bytes allowed for a templates request")},
         "AnswerTooLargeTitle", "tooLarge", "The templates list: the answer is too large (the answer is larger than the 67108864"},
        {"a document the gate found too large", {ZVDownloadKind::Document, std::nullopt, 200, ZVRefusal::TooLarge},
         "AnswerTooLargeTitle", "tooLarge", "The document: the answer is too large."},
        {"a transfer the time limit stopped",
         {ZVDownloadKind::Content, transport(platform::URLErrorCancelled, "stopped: the run's time limit passed")},
         "TransferStoppedTitle", "stopped", "The content: the transfer was stopped: the run's time limit passed."},
        {"a transfer its screen cancelled", {ZVDownloadKind::Content, transport(platform::URLErrorCancelled, "cancelled by the caller")},
         "TransferStoppedTitle", "stopped", "it was cancelled"},
        {"a body that does not decode", {ZVDownloadKind::Content, transport(platform::URLErrorCannotDecodeContentData)},
         "PARSE_ERROR", "invalidAnswer", "The content: "},
        {"a TLS failure", {ZVDownloadKind::Content, transport(platform::URLErrorSecureConnectionFailed)},
         "LaunchNoConnectionTitle", "connectionFailed", "-1200"},
        {"414", {ZVDownloadKind::Content, std::nullopt, 414}, "RequestRefusedTitle", "requestRefused",
         "HTTP status 414 (URI too long)"},
        {"429", {ZVDownloadKind::Reviews, std::nullopt, 429}, "RequestRefusedTitle", "requestRefused", "too many requests"},
        {"a 201 where only a 200 carries the answer", {ZVDownloadKind::DeepLinkArticle, std::nullopt, 201, ZVRefusal::Status},
         "PARSE_ERROR", "invalidAnswer", "The linked article: the server answered HTTP status 201, where only 200 carries this answer."},
        {"an answer that holds nothing", {ZVDownloadKind::TemplatesList, std::nullopt, 200, ZVRefusal::NothingInside},
         "PARSE_ERROR", "invalidAnswer", "The templates list: the server answered with an empty list or object."},
        // JSON the reader refuses by its own limits is no answer that is not JSON.
        {"JSON past the reader's limits", {ZVDownloadKind::CacheStatus, std::nullopt, 200, ZVRefusal::PastLimits},
         "AnswerPastLimitsTitle", "tooLarge",
         "The cache status: the server answered with JSON past the reader's limits (nested deeper than 256 levels, or a "
         "number past the double range)."},
        {"a 201 with nothing", {ZVDownloadKind::Content, std::nullopt, 201, ZVRefusal::Empty}, "PARSE_ERROR",
         "invalidAnswer", "The content: the server answered HTTP status 201 without the answer asked for."},
        {"a 200 with nothing", {ZVDownloadKind::Content, std::nullopt, 200, ZVRefusal::Empty}, "PARSE_ERROR",
         "invalidAnswer", "The content: the server answered with an empty answer."},
        {"settings 500", {ZVDownloadKind::AppSettings, std::nullopt, 500}, "ServerFailedTitle", "serverError", "500"},
        {"settings 404", {ZVDownloadKind::AppSettings, std::nullopt, 404}, "LaunchWrongAddressTitle", "notFound", "404"},
        {"content 404", {ZVDownloadKind::Content, std::nullopt, 404}, "ServerMissingTitle", "notFound", "content"},
        {"401", {ZVDownloadKind::Favourites, std::nullopt, 401}, "LaunchSignInRefusedTitle", "signInRequired", "401"},
        {"templates list as an error object", {ZVDownloadKind::TemplatesList, std::nullopt, 200, ZVRefusal::ErrorObject},
         "PARSE_ERROR", "invalidAnswer", "templates list: the server answered with an error object"},
        {"a page for a PDF", {ZVDownloadKind::Document, std::nullopt, 200, ZVRefusal::WebPage}, "PARSE_ERROR",
         "invalidAnswer", "an HTML page"},
        {"half a PDF", {ZVDownloadKind::Document, std::nullopt, 200, ZVRefusal::Cut}, "AnswerBrokeOffTitle", "brokeOff",
         "The document: the answer broke off"},
        {"push registration 500", {ZVDownloadKind::PushRegistration, std::nullopt, 500}, "ServerFailedTitle",
         "serverError", "push registration"},
        {"cache status 500", {ZVDownloadKind::CacheStatus, std::nullopt, 500}, "ServerFailedTitle", "serverError",
         "The cache status: HTTP status 500."},
        {"cache status as an error object", {ZVDownloadKind::CacheStatus, std::nullopt, 200, ZVRefusal::ErrorObject},
         "PARSE_ERROR", "invalidAnswer", "The cache status: the server answered with an error object."},
        {"content 500", {ZVDownloadKind::Content, std::nullopt, 500}, "ServerFailedTitle", "serverError", "The content: "},
        {"a review that timed out", {ZVDownloadKind::Reviews, transport(platform::URLErrorTimedOut)}, "SlowNWErrorTitle",
         "timedOut", "The reviews: the server did not answer in time."},
        {"a locked PDF", {ZVDownloadKind::Document, std::nullopt, 200, ZVRefusal::Locked}, "DocumentLockedTitle", "locked",
         "locked with a password"},
        {"a damaged PDF", {ZVDownloadKind::Document, std::nullopt, 200, ZVRefusal::Damaged}, "DocumentDamagedTitle",
         "damaged", "damaged"},
        {"a linked article as an error object", {ZVDownloadKind::DeepLinkArticle, std::nullopt, 200, ZVRefusal::ErrorObject},
         "PARSE_ERROR", "invalidAnswer", "The linked article: the server answered with an error object."},
        {"an answer the caller found wanting", {ZVDownloadKind::Content, std::nullopt, 200}, "PARSE_ERROR", "invalidAnswer",
         "not what was asked for"},
        {"a sign-in the server dropped", {ZVDownloadKind::Content, transport(platform::URLErrorNetworkConnectionLost),
                                          0, ZVRefusal::None, false, "sign-in"},
         "AnswerBrokeOffTitle", "brokeOff", "The sign-in: "},
    };
    // The checks are EXPECTs, so a row that fails does not hide the rows after it, and each prints
    // the row's name because the line number is the same for all of them.
    for (const auto& c : cases) {
        const auto words = ZVFailureWords::wordsFor(c.failure);
        EXPECT_EQ(words.titleKey(), c.titleKey) << c.what;
        // Only the presence of a message is checked here. Changing which message key goes with a
        // title does not fail this table, while dropping the key does.
        EXPECT_FALSE(words.messageKey().empty()) << c.what;
        EXPECT_EQ(words.pageReason(), c.reason) << c.what;
        EXPECT_NE(words.detail().find(c.detailHolds), std::string::npos) << c.what << ": " << words.detail();
    }
}

// Runs over the gate's own table instead of a list written here, so a download kind added to that
// table is held to the same rules without a change to this test.
TEST(FailureWords, AServerThatAnsweredIsNeverASlowConnectionOrAWrongAddress) {
    for (const auto& row : ZVDownloadGate::table()) {
        // Only statuses of the 5xx range belong here: a settings 404 is expected to give
        // "LaunchWrongAddressTitle" in the table above, so adding 404 to this list would
        // contradict it.
        for (const int status : {500, 502, 503}) {
            const auto words = ZVFailureWords::wordsFor({row.kind, std::nullopt, status});
            EXPECT_NE(words.titleKey(), "SlowNWErrorTitle") << row.name << " " << status;
            EXPECT_NE(words.titleKey(), "LaunchWrongAddressTitle") << row.name << " " << status;
        }
        // What the answer did is told as itself, for every kind: never a missing connection.
        for (const auto& [failure, titleKey] :
             {std::pair{ZVFailure{row.kind, transport(platform::URLErrorNetworkConnectionLost)}, "AnswerBrokeOffTitle"},
              std::pair{ZVFailure{row.kind, std::nullopt, 200, ZVRefusal::Cut}, "AnswerBrokeOffTitle"},
              std::pair{ZVFailure{row.kind, transport(platform::URLErrorDataLengthExceedsMaximum)}, "AnswerTooLargeTitle"},
              std::pair{ZVFailure{row.kind, std::nullopt, 200, ZVRefusal::TooLarge}, "AnswerTooLargeTitle"},
              std::pair{ZVFailure{row.kind, std::nullopt, 414}, "RequestRefusedTitle"}}) {
            const auto words = ZVFailureWords::wordsFor(failure);
            // The five failures cover both ways of learning the same thing. A broken-off answer
            // may be reported by the transport or found by the gate as Cut, and an oversized one
            // by the transport or as TooLarge; each pair must end in one title, whichever side
            // noticed first.
            EXPECT_EQ(words.titleKey(), titleKey) << row.name << ": " << words.detail();
            // Title and timing are checked on the same failure, since a caller told of a
            // broken-off answer by its title must not also be sent down the slow-network path.
            EXPECT_TRUE(ZVFailureWords::knownAtOnce(failure)) << row.name << ": " << words.detail();
        }
        // These four refusals share one page reason for each kind. Cut, TooLarge, PastLimits,
        // Locked and Damaged are left out because they have reasons of their own, for example
        // "brokeOff" for a cut document.
        for (const auto refusal : {ZVRefusal::ErrorObject, ZVRefusal::WebPage, ZVRefusal::Empty, ZVRefusal::WrongShape}) {
            const auto words = ZVFailureWords::wordsFor({row.kind, std::nullopt, 200, refusal});
            EXPECT_EQ(words.pageReason(), "invalidAnswer") << row.name;
            // Ties the gate's name for a kind to the words: renaming a kind in the table without
            // the detail following it fails here.
            EXPECT_NE(words.detail().find(row.name), std::string::npos) << words.detail();
        }
    }
}

}  // namespace

namespace {

// Known at once: the server answered, or the answer itself ended the transfer (it broke off, it
// was too large). A time-out, an offline device or a cancelled request keeps the slow-network and
// no-connection paths.
TEST(FailureWords, OnlyAnAnswerIsKnownAtOnce) {
    // The code of the transport error decides, not the mere presence of one. A body that could not
    // be decoded counts as an answer, since bytes had arrived, whereas a failed TLS set-up does
    // not, since no answer could come before it. The last row has neither error nor status, only
    // the offline flag, and must be false.
    const std::pair<ZVFailure, bool> cases[] = {
        {{ZVDownloadKind::CacheStatus, std::nullopt, 500}, true},
        {{ZVDownloadKind::CacheStatus, std::nullopt, 200, ZVRefusal::ErrorObject}, true},
        {{ZVDownloadKind::Content, transport(platform::URLErrorNetworkConnectionLost)}, true},
        {{ZVDownloadKind::TemplatesList, transport(platform::URLErrorDataLengthExceedsMaximum)}, true},
        {{ZVDownloadKind::Content, transport(platform::URLErrorCannotDecodeContentData)}, true},
        {{ZVDownloadKind::Content, transport(platform::URLErrorSecureConnectionFailed)}, false},
        {{ZVDownloadKind::Content, transport(platform::URLErrorTimedOut)}, false},
        {{ZVDownloadKind::Content, transport(platform::URLErrorNotConnectedToInternet)}, false},
        {{ZVDownloadKind::Content, transport(platform::URLErrorCancelled)}, false},
        {{ZVDownloadKind::Content, std::nullopt, 0, ZVRefusal::None, true}, false},
    };
    // The pairs carry no name, so the detail of the failure serves to tell which row went wrong.
    for (const auto& [failure, atOnce] : cases)
        EXPECT_EQ(ZVFailureWords::knownAtOnce(failure), atOnce) << ZVFailureWords::wordsFor(failure).detail();
}

}  // namespace

namespace {

// Table test: a failure told over the home page of a launch that went on keeps its title, detail
// and page reason, and says what is shown in its place: "kept from before" only where something
// was kept.
TEST(FailureWords, TableTestWhatIsShownInsteadIsTrue) {
    // One cause serves all rows, and the values that must not change are compared with it instead
    // of with literals. Another title for a bundle's 500 therefore needs no edit in this test.
    const ZVFailureText cause = ZVFailureWords::wordsFor(ZVFailure{ZVDownloadKind::Bundle, std::nullopt, 500});
    const struct {
        ZVShownInstead instead;
        const char* messageKey;
    } cases[] = {
        {ZVShownInstead::KeptContent, "KeptContentShownMsg"},
        {ZVShownInstead::KeptDesignFiles, "KeptDesignFilesMsg"},
        {ZVShownInstead::KeptDesign, "KeptDesignMsg"},
        {ZVShownInstead::NothingKept, "NothingKeptMsg"},
        {ZVShownInstead::KeptCopy, "KeptCopyMsg"},
    };
    for (const auto& c : cases) {
        const ZVFailureText words = ZVFailureWords::wordsOverHome(cause, c.instead);
        // The message is the one part that follows what is shown instead; the three checks after
        // it hold the title, detail and page reason to those of the cause.
        EXPECT_EQ(words.messageKey(), c.messageKey);
        EXPECT_EQ(words.titleKey(), cause.titleKey());
        EXPECT_EQ(words.detail(), cause.detail());
        EXPECT_EQ(words.pageReason(), cause.pageReason());
        // The notice is built from the replaced words, so this proves that the cause still reaches
        // the reader in full, kind and status included, even though the message now speaks of what
        // was kept.
        const std::string notice = ZVFailureWords::noticeText(words);
        EXPECT_NE(notice.find("The bundle: HTTP status 500."), std::string::npos) << notice;
    }
}

// Table test: a hand-over to another program that failed names what and why, and a page hears it
// as "notOpened".
TEST(FailureWords, TableTestAFailedHandOverNamesWhatAndWhy) {
    // Both values shape the sentence. NoProgram reads "no mail program of the desktop takes it"
    // for the mail but "no program of the desktop opens web pages" for the store, while
    // ProgramFailed ends the same way for both. Only pairs with a wording of their own to check
    // are listed: NoItem and NoStoreHost appear with the store alone.
    const struct {
        ZVHandOver what;
        ZVHandOverFailure why;
        const char* detail;
    } cases[] = {
        {ZVHandOver::MailProgram, ZVHandOverFailure::NoProgram, "The mail: no mail program of the desktop takes it."},
        {ZVHandOver::MailProgram, ZVHandOverFailure::ProgramFailed, "The mail: the program it was handed to did not open it."},
        {ZVHandOver::Store, ZVHandOverFailure::NoItem, "The store link: it names no app."},
        {ZVHandOver::Store, ZVHandOverFailure::NoStoreHost, "The store link: the reader has no store address to open it at."},
        {ZVHandOver::Store, ZVHandOverFailure::NoProgram, "The store link: no program of the desktop opens web pages."},
        {ZVHandOver::Store, ZVHandOverFailure::ProgramFailed, "The store link: the program it was handed to did not open it."},
    };
    for (const auto& c : cases) {
        const ZVFailureText words = ZVFailureWords::wordsForFailedHandOver(c.what, c.why);
        // Compared whole, unlike the part searched for in the first test, so any change of wording
        // or punctuation has to be made here too.
        EXPECT_EQ(words.detail(), c.detail);
        EXPECT_EQ(words.pageReason(), "notOpened");
        EXPECT_FALSE(words.titleKey().empty());
    }
    // The composer's hand-over errors, and nothing for any other error.
    EXPECT_EQ(ZVFailureWords::wordsForMailHandOver(platform::Error(platform::MailComposer::kHandOverErrorDomain,
                                                                   platform::MailComposer::NoMailProgram))
                  ->detail(),
              "The mail: no mail program of the desktop takes it.");
    // Same domain as before with another code, which shows that the code picks the reason: this
    // one matches the ProgramFailed row.
    EXPECT_EQ(ZVFailureWords::wordsForMailHandOver(platform::Error(platform::MailComposer::kHandOverErrorDomain,
                                                                   platform::MailComposer::MailProgramFailed))
                  ->detail(),
              "The mail: the program it was handed to did not open it.");
    // An error from a foreign domain gives an empty result, so a caller can tell that it has to
    // find its words elsewhere.
    EXPECT_FALSE(ZVFailureWords::wordsForMailHandOver(platform::Error("test", 1)));
    // No error at all is accepted as input and likewise gives no words.
    EXPECT_FALSE(ZVFailureWords::wordsForMailHandOver(std::nullopt));
}

}  // namespace
