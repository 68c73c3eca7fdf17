/*
 * Decides whether a downloaded body may be kept as the document it was fetched for, judging by the
 * extension of the path it will be stored under. Control passes through twice. While bytes arrive,
 * boundTransfer limits the request and installs a progress callback that throws past a bound.
 * Afterwards refusalOf (a file) or refusalOfBody (memory) collects the size, first bytes, last
 * bytes and two checks run on demand, and judge answers with a sentence, or "" for an acceptable
 * body. refusalKindOf later finds the kind by searching that sentence for words, so the wording in
 * judge and the searches must change together.
 */
#include "documents/ZLDocumentBody.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "platform/FileUtil.h"
#include "platform/Values.h"

namespace ZLDocumentBody {

namespace {

// The long long factor keeps the products below out of int arithmetic: 2048 * kMebibyte is
// 2147483648, one more than a 32-bit int holds.
constexpr long long kMebibyte = 1024LL * 1024;
// How far a compressed answer may inflate past its announced length, and the least allowed.
constexpr long long kMostInflation = 50;
constexpr long long kLeastBound = kMebibyte;
// What is read of a body to judge it (a JSON text is read whole, within its kind's bound).
constexpr size_t kHeadBytes = 64 * 1024;

// Selects the check made in judge. A new kind needs a line in kindOf for its extensions and a case
// in judge, or it is accepted on size and the web page test alone.
enum class Kind { Pdf, Picture, Zip, OldOffice, Media, Json, Text, Page, Other };

struct KindInfo {
    Kind kind;
    // Inclusive: the comparisons use ">", so a body of exactly this many bytes still passes.
    long long maximumBytes;
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 0x7F become where char is signed.
std::string bodyLowerCase(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes what follows the last dot of the last path component, in lower case: "a.b/Report.PDF"
// gives "pdf", "x.tar.gz" gives "gz", and a dot in a directory name does not count. Without a dot,
// or with nothing after it, the result is "", which kindOf treats as Other.
std::string extensionOf(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : bodyLowerCase(name.substr(dot + 1));
}

// Maps the extension to its kind and size bound. The lists hold lower-case names, which is why
// extensionOf lowers its result first.
KindInfo kindOf(const std::string& finalPath) {
    const std::string ext = extensionOf(finalPath);
    const auto is = [&ext](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), ext) != names.end();
    };
    if (ext == "pdf") return {Kind::Pdf, 1024 * kMebibyte};
    if (is({"jpg", "jpeg", "png", "gif"})) return {Kind::Picture, 64 * kMebibyte};
    if (is({"zip", "epub", "docx", "xlsx", "pptx", "odt", "ods", "odp", "pages", "key", "numbers", "ibooks"}))
        return {Kind::Zip, 1024 * kMebibyte};
    if (is({"doc", "xls", "ppt"})) return {Kind::OldOffice, 512 * kMebibyte};
    if (is({"mp4", "m4v", "m4a", "mov", "3gp", "mp3"})) return {Kind::Media, 2048 * kMebibyte};
    if (ext == "json") return {Kind::Json, 64 * kMebibyte};
    if (is({"txt", "csv", "rtf", "md", "xml", "vcf", "ics"})) return {Kind::Text, 64 * kMebibyte};
    if (is({"html", "htm"})) return {Kind::Page, 64 * kMebibyte};
    // Unknown and missing extensions end here: no signature is demanded of them, but the 1 GiB
    // bound and the web page refusal still apply.
    return {Kind::Other, 1024 * kMebibyte};
}

// Reads up to `bytes` from the start. The string is cut to what was really read, so a short file
// leaves no padding of NULs, which the text check in judge would refuse; a file that cannot be
// opened gives "".
std::string readHead(const std::string& path, size_t bytes) {
    std::string head(bytes, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A web page, as a browser would take it: its first markup, after blanks and a byte-order mark.
bool looksLikeWebPage(std::string_view head) {
    // The byte-order mark has to go before the blanks: its bytes are not blanks, so the loop would
    // stop at it and hide the markup behind it.
    if (startsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
    while (!head.empty() && std::isspace(static_cast<unsigned char>(head.front()))) head.remove_prefix(1);
    // Lowering 64 bytes is enough, as the longest tag compared below has 14 characters.
    const std::string start = bodyLowerCase(std::string(head.substr(0, 64)));
    for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body", "<script", "<title"})
        if (startsWith(start, tag)) return true;
    return false;
}

// One of the picture signatures is enough whatever the extension says, so a PNG stored as ".jpg"
// is accepted.
bool isPictureStart(std::string_view head) {
    return startsWith(head, "\xFF\xD8\xFF") || startsWith(head, "\x89PNG\r\n\x1a\n") || startsWith(head, "GIF87a") ||
           startsWith(head, "GIF89a");
}

// Accepts one of three starts without regard to which media extension the path has. In the first,
// "ftyp" sits at offset 4 because a four-byte box size comes before it. The last asks for eleven
// set bits: for the bytes FF FB, 0xFB & 0xE0 is 0xE0, so they pass.
bool isMediaStart(std::string_view head) {
    if (head.size() >= 8 && head.substr(4, 4) == "ftyp") return true;  // MPEG-4 and QuickTime
    if (startsWith(head, "ID3")) return true;                         // MP3 with its tag
    // An MP3 frame's sync word.
    return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF && (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0;
}

// Text of the exception thrown by boundedProgress. It is not one of judge's sentences and lacks
// the words "too large" that refusalKindOf looks for.
std::string tooLarge(long long received, long long bound) {
    return "the body passed " + std::to_string(bound) + " bytes (" + std::to_string(received) + " so far)";
}

}  // namespace

long long maximumBytesFor(const std::string& finalPath) { return kindOf(finalPath).maximumBytes; }

// The returned callback holds its own copy of the bound and of `next`, so it may outlive this
// call's arguments. It checks before it forwards, hence `next` does not hear of the count that
// broke the bound.
std::function<void(long long, long long)> boundedProgress(const std::string& finalPath,
                                                          std::function<void(long long, long long)> next) {
    const long long kindBound = maximumBytesFor(finalPath);
    return [kindBound, next = std::move(next)](long long received, long long expected) {
        long long bound = kindBound;
        // An announced length can only tighten the kind's bound. For a PDF, 10000 announced bytes
        // give 500000, raised to the floor of 1048576; 1000000 give 50000000; 30000000 give
        // 1500000000, cut back to the kind's 1073741824. With no announced length (0 or less) the
        // kind's bound stands alone.
        if (expected > 0) bound = std::min(bound, std::max(expected * kMostInflation, kLeastBound));
        if (received > bound) throw std::runtime_error(tooLarge(received, bound));
        if (next) next(received, expected);
    };
}

void boundTransfer(platform::UrlRequest& request, platform::SendOptions& options, const std::string& finalPath,
                   std::function<void(long long, long long)> next) {
    // Taking the smaller value keeps a stricter limit the caller has already set. The progress
    // callback, by contrast, is replaced, so a caller that wants progress must pass it as `next`.
    request.maximumBodyBytes = std::min(request.maximumBodyBytes, maximumBytesFor(finalPath));
    options.onProgress = boundedProgress(finalPath, std::move(next));
}

namespace {

// A PDF file ends with its end-of-file marker within its last kilobyte: one cut short does not.
constexpr size_t kPdfTailBytes = 1024;

// Reads the last `bytes` of a file whose size the caller has measured: with 1024 wanted, a file of
// 5000 bytes is read from offset 3976 and one of 300 bytes from 0, as the start is clamped.
std::string readTail(const std::string& path, long long size, size_t bytes) {
    const long long from = std::max(0LL, size - static_cast<long long>(bytes));
    std::string tail(static_cast<size_t>(size - from), '\0');
    std::ifstream in(path, std::ios::binary);
    in.seekg(from);
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return tail;
}

// Whether the file at `path` holds `mark` anywhere, read a mebibyte at a time.
bool fileHolds(const std::string& path, std::string_view mark) {
    std::ifstream in(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    std::string carried;
    // The last, short read puts the stream in a failed state, but its bytes are counted by gcount
    // and searched before the loop tests the stream again.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
        if (got == 0) break;
        const std::string window = carried + block.substr(0, got);
        if (window.find(mark) != std::string::npos) return true;
        // Keeps the last mark.size() - 1 bytes for the next round, so a mark split between two
        // blocks is still found: for "%%EOF" four bytes are carried, and "%%E" at the end of one
        // block meets "OF" at the start of the next.
        carried = window.substr(window.size() - std::min(window.size(), mark.size() - 1));
    }
    return false;
}

// The one judgement of a body, whether it is in memory or in a file: its size, its first bytes,
// its last bytes, and (for JSON only) whether the whole text parses.
std::string judge(long long size, std::string_view head, std::string_view tail, const std::string& finalPath,
                  const std::string& mimeType, const std::function<bool()>& wholeTextParses,
                  const std::function<bool()>& endMarkAnywhere) {
    // The order of the tests decides which reason is given: size first, then the web page, then
    // the kind's signature. An HTML error page stored as ".pdf" is thus reported as a web page and
    // not as a broken PDF.
    const KindInfo info = kindOf(finalPath);
    if (size <= 0) return "The server answered without a document.";
    if (size > info.maximumBytes) return "The server's answer is too large for this document.";
    const std::string type = bodyLowerCase(mimeType);
    if (info.kind != Kind::Page && (type == "text/html" || type == "application/xhtml+xml" || looksLikeWebPage(head)))
        return "The server answered with a web page instead of the document.";
    switch (info.kind) {
        case Kind::Pdf:
            // A PDF file starts with its header within its first kilobyte.
            if (head.substr(0, 1024).find("%PDF-") == std::string::npos) return "The server's answer is not a PDF document.";
            // Bytes after the end mark (a server's padding, a signature block) leave the document
            // whole: only a body with no end mark at all was cut short. One whose end mark is
            // there but which does not open is damaged, which the opener says.
            if (tail.find("%%EOF") == std::string::npos && !endMarkAnywhere())
                return "The server's answer is only part of the PDF document.";
            break;
        case Kind::Picture:
            if (!isPictureStart(head)) return "The server's answer is not a picture.";
            break;
        case Kind::Zip:
            if (!startsWith(head, "PK\x03\x04")) return "The server's answer is not the document's archive.";
            break;
        case Kind::OldOffice:
            if (!startsWith(head, "\xD0\xCF\x11\xE0")) return "The server's answer is not the office document.";
            break;
        case Kind::Media:
            if (!isMediaStart(head)) return "The server's answer is not sound or video.";
            break;
        // The one case that calls wholeTextParses. The size test above has already run, so the
        // text parsed here is at most 64 MiB.
        case Kind::Json:
            if (!wholeTextParses()) return "The server's answer is not a JSON text.";
            break;
        case Kind::Text:
        case Kind::Page:
            if (head.find('\0') != std::string_view::npos) return "The server's answer is not text.";
            break;
        case Kind::Other: break;
    }
    // The empty string means "no refusal"; refusalKindOf turns it into ZVRefusal::None.
    return "";
}

}  // namespace

// A file whose size cannot be read, such as a missing one, gets the same answer as an empty one.
// The size bound is tested here as well as in judge so that an oversized file is refused before
// its head and tail are read. The two lambdas refer to bodyPath, which is fine because judge calls
// them before it returns.
std::string refusalOf(const std::string& bodyPath, const std::string& finalPath, const std::string& mimeType) {
    std::error_code error;
    const auto size = std::filesystem::file_size(bodyPath, error);
    if (error || size == 0) return "The server answered without a document.";
    const auto length = static_cast<long long>(size);
    if (length > maximumBytesFor(finalPath)) return "The server's answer is too large for this document.";
    const std::string head = readHead(bodyPath, kHeadBytes);
    const std::string tail = readTail(bodyPath, length, kPdfTailBytes);
    return judge(
        length, head, tail, finalPath, mimeType,
        [&bodyPath] {
            // A file that cannot be read gives no text and so counts as not being JSON.
            const auto text = platform::readFile(bodyPath);
            return text && platform::parseJson(*text).has_value();
        },
        [&bodyPath] { return fileHolds(bodyPath, "%%EOF"); });
}

// Head and tail are views into `body`, so nothing is copied and the body must stay alive during
// the call. Subtracting the smaller of the two sizes keeps the tail's offset from wrapping below
// zero: 300 bytes start at 0, 5000 at 3976.
std::string refusalOfBody(std::string_view body, const std::string& finalPath, const std::string& mimeType) {
    const auto size = static_cast<long long>(body.size());
    const std::string_view head = body.substr(0, kHeadBytes);
    const std::string_view tail = body.substr(body.size() - std::min(body.size(), kPdfTailBytes));
    return judge(
        size, head, tail, finalPath, mimeType, [body] { return platform::parseJson(body).has_value(); },
        [body] { return body.find("%%EOF") != std::string_view::npos; });
}

// Recognises judge's sentences by a few of their words: "The server's answer is only part of the
// PDF document." becomes Cut. A sentence without one of these phrases, including a newly added or
// reworded one, falls through to NotItsKind.
ZVRefusal refusalKindOf(const std::string& refusal) {
    if (refusal.empty()) return ZVRefusal::None;
    if (refusal.find("only part") != std::string::npos) return ZVRefusal::Cut;
    if (refusal.find("without a document") != std::string::npos) return ZVRefusal::Empty;
    if (refusal.find("too large") != std::string::npos) return ZVRefusal::TooLarge;
    if (refusal.find("web page") != std::string::npos) return ZVRefusal::WebPage;
    return ZVRefusal::NotItsKind;
}

}  // namespace ZLDocumentBody
