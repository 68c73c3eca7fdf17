#pragma once
// What a downloaded document's body must be before it takes its place: a body of the kind its
// file name says, of a size that kind can have. Servers answer a missing or guarded document with
// a page of their own, often with status 200 and any type; a hostile one sends an endless body or
// a small compressed one that inflates without end. Such a body is refused, so that nothing false
// is kept and the next request fetches again.
//
// The kind comes from the stored file's extension: ".pdf" a PDF header, pictures their signature,
// zip-based and older office files theirs, sound and video their container, ".json" a JSON text,
// plain texts no NUL byte; a PDF must also hold its end-of-file marker (one cut short does not;
// bytes after the marker leave it whole); any kind other than a page refuses a web page. A kind without a
// signature of its own is taken as it comes once it is no web page.

#include "networking/ZVDownloadGate.h"
#include "platform/HttpClient.h"
#include "platform/UrlRequest.h"

#include <functional>
#include <string>
#include <string_view>

namespace ZLDocumentBody {

// The most body bytes (after decoding) a document stored under `finalPath` may have.
long long maximumBytesFor(const std::string& finalPath);

// Watches a body as it arrives (HttpClient's onProgress): stops it, by throwing, once it is past
// the kind's bound, or far past the length the server announced (a compressed body inflates; an
// honest one not without end). `next` is called as before.
std::function<void(long long, long long)> boundedProgress(const std::string& finalPath,
                                                          std::function<void(long long, long long)> next);

// Bounds a document's transfer as it streams into its file: the request's body limit and the
// watch above, so that an endless or inflating body is refused at the bound of the kind it is
// stored as and nothing past it is written (the caller removes what was). Every document
// transfer goes through here; `next` hears the progress.
void boundTransfer(platform::UrlRequest& request, platform::SendOptions& options, const std::string& finalPath,
                   std::function<void(long long, long long)> next = nullptr);

// Why the body at `bodyPath`, to be stored under `finalPath`, is not that document ("" when it
// may be). `mimeType` is the answer's type ("" when none is known).
std::string refusalOf(const std::string& bodyPath, const std::string& finalPath, const std::string& mimeType);
// The same judgement of a body held in memory.
std::string refusalOfBody(std::string_view body, const std::string& finalPath, const std::string& mimeType);
// The kind of a refusal above, for the failure's words (an answer cut short, too large, a page).
ZVRefusal refusalKindOf(const std::string& refusal);

}  // namespace ZLDocumentBody
