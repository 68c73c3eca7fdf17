/*
 * Reads an application bundle from a folder: its Info.plist values, its resource files and its
 * translated strings. Property lists and strings tables are both turned into Json; a binary list
 * is first walked by binaryPlistProblem, then parsed by libplist and converted by plistToJson,
 * while the quoted "key" = "value"; format goes through StringsParser. Lookups walk the preferred
 * languages, taken from the environment when the bundle is built, with "en" and "Base" added
 * behind them. The main bundle is made on first use under its own mutex, and each bundle's mutex_
 * guards its languages and its cache of strings tables.
 */
#include "platform/Bundle.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <plist/plist.h>
#include <unicode/unistr.h>

#include "platform/FileUtil.h"
#include "platform/Log.h"
#include "ZVBuildPaths.h"

namespace platform {

namespace {

// ---- property lists ------------------------------------------------------------------------------

struct PlistDeleter {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// 31 years with 8 leap days: 11323 days * 86400 seconds.
constexpr long long kSecondsFrom1970To2001 = 978307200;
// Deepest nesting of arrays and dictionaries read from a property list.
constexpr size_t kMaximumPlistDepth = 200;
// Most values a binary property list may make (objects it refers to from several places count
// once for every place).
constexpr uint64_t kMaximumPlistValues = 1000000;

// Checks a binary property list before libplist sees it: libplist aborts the process on a
// dictionary key holding a NUL character, and takes time growing with the square of the nesting
// depth. Answers the reason the list is refused, nullopt when it may be handed over. Only the
// structure is read here (offset table, containers, key texts); libplist checks the rest.
std::optional<std::string> binaryPlistProblem(std::string_view bytes) {
    // Read as unsigned, because a plain char may be signed and bytes from 0x80 up would then spoil
    // the shifts and masks below.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    constexpr size_t kHeader = 8, kTrailer = 32;
    if (size < kHeader + kTrailer) return "binary property list too short";
    // Big-endian: the bytes 0x01 0x2C give 300. There is no bounds check here, so each caller must
    // have made sure that at + width stays inside the data.
    auto readInt = [&](size_t at, size_t width) {
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v = (v << 8) | b[at + i];
        return v;
    };
    // The last 32 bytes describe the rest: the widths of offsets and references, the number of
    // objects, the index of the top one and the place of the offset table.
    const size_t trailer = size - kTrailer;
    const size_t offsetWidth = b[trailer + 6], refWidth = b[trailer + 7];
    const uint64_t count = readInt(trailer + 8, 8), top = readInt(trailer + 16, 8), table = readInt(trailer + 24, 8);
    if (offsetWidth < 1 || offsetWidth > 8 || refWidth < 1 || refWidth > 8) return "bad integer sizes";
    // The count is compared by division, as count * offsetWidth could overflow. This also ties the
    // count to the file's size, so the vectors sized by it below cannot be made huge by a short
    // file.
    if (count == 0 || top >= count || table < kHeader || table > trailer || count > (trailer - table) / offsetWidth)
        return "bad offset table";

    // What the walk needs to know about one object. The defaults describe a leaf: numbers, dates
    // and other kinds passed over below keep them and are treated as having no references.
    struct Object {
        size_t refs = 0;     // where its references start (containers)
        uint64_t keys = 0;   // dictionaries: number of keys; arrays and sets: number of members
        bool isDict = false;
        bool isContainer = false;
        bool hasNul = false;  // texts holding a NUL character
    };
    std::vector<Object> objects(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = readInt(table + i * offsetWidth, offsetWidth);
        // Objects lie between the header and the offset table. With `at` below `table`, the
        // differences table - start further down cannot wrap around.
        if (at < kHeader || at >= table) return "object outside the object area";
        // The upper four bits give the kind, the lower four the length: 0xD3 is a dictionary of 3
        // pairs.
        const unsigned type = b[at] >> 4;
        uint64_t length = b[at] & 0x0F;
        size_t start = at + 1;
        if ((type >= 0x5 && type <= 0x7) || type == 0xA || type == 0xC || type == 0xD) {
            if (length == 0x0F) {  // the length follows as an integer object
                // The low bits of the integer's marker are an exponent, so widths of 1, 2, 4 and 8
                // bytes are taken. The bytes 0x5F 0x10 0x14 mean a text of 20 characters that
                // starts three bytes after its marker's position.
                if (start >= table || (b[start] >> 4) != 0x1 || (b[start] & 0x0F) > 3) return "bad length";
                const size_t width = size_t{1} << (b[start] & 0x0F);
                if (start + 1 + width > table) return "bad length";
                length = readInt(start + 1, width);
                start += 1 + width;
            }
        } else {
            continue;
        }
        Object& o = objects[i];
        if (type >= 0x5 && type <= 0x7) {
            // Kind 6 holds two-byte characters, so a NUL there is two zero bytes at an even
            // position; the single zero byte in 0x00 0x41 ("A") does not count.
            const uint64_t unit = type == 0x6 ? 2 : 1;
            if (length > (table - start) / unit) return "text outside the object area";
            for (uint64_t k = 0; k < length && !o.hasNul; ++k)
                o.hasNul = unit == 1 ? b[start + k] == 0 : (b[start + 2 * k] == 0 && b[start + 2 * k + 1] == 0);
            continue;
        }
        o.isContainer = true;
        o.isDict = type == 0xD;
        o.keys = length;
        o.refs = start;
        // A dictionary stores all its key references first and then all its values, so 3 pairs
        // with two-byte references take 3 * 2 * 2 = 12 bytes.
        const uint64_t refs = o.isDict ? 2 : 1;
        if (length > (table - start) / refWidth / refs) return "container outside the object area";
    }
    // The check above keeps the reads of any k below the container's total inside the object area.
    // The number read is still unchecked and must be compared with `count` before it is used as an
    // index.
    auto ref = [&](const Object& o, uint64_t k) { return readInt(o.refs + k * refWidth, refWidth); };
    // Depth first from the top object, each object once, with the height and the number of values
    // each object makes once shared objects are copied to every place that refers to them: too
    // deep, too many values, a cycle, a bad reference or a key with a NUL refuses the list.
    enum : unsigned char { kNew, kOpen, kDone };
    // kOpen marks the objects on the current path, kDone those whose height and values are final.
    std::vector<unsigned char> state(count, kNew);
    std::vector<uint32_t> height(count, 0);
    std::vector<uint64_t> values(count, 0);
    struct Step {
        uint64_t object;
        uint64_t next;  // next reference to follow
    };
    // An explicit stack instead of recursion, so the nesting of the input does not use up the call
    // stack. Its length is the depth of the object now being read.
    std::vector<Step> path{{top, 0}};
    state[top] = kOpen;
    while (!path.empty()) {
        // This reference goes stale when path grows, so the push_back at the end of the loop must
        // stay the last step of a round. `o` may be kept, as objects no longer changes size.
        Step& step = path.back();
        const Object& o = objects[step.object];
        const uint64_t total = o.isContainer ? o.keys * (o.isDict ? 2 : 1) : 0;
        // All references have been followed, so every child is done and the object can be summed
        // up. A leaf comes here at once, with height 1 and one value.
        if (step.next == total) {
            uint32_t below = 0;
            uint64_t made = 1;
            for (uint64_t k = 0; k < total; ++k) {
                const uint64_t child = ref(o, k);
                below = std::max(below, height[child]);
                // Capped just above the limit, so the sum cannot overflow. Sharing makes the count
                // grow fast: 19 arrays, each holding the next one twice and the last holding a
                // number twice, already make 2^20 - 1 = 1048575 values and are refused.
                made = std::min(made + values[child], kMaximumPlistValues + 1);
            }
            if (made > kMaximumPlistValues) return "more than " + std::to_string(kMaximumPlistValues) + " values";
            height[step.object] = below + 1;
            values[step.object] = made;
            state[step.object] = kDone;
            path.pop_back();
            continue;
        }
        const bool isKey = o.isDict && step.next < o.keys;
        // Moved on before the child is entered, so the walk resumes at the next reference when it
        // comes back.
        const uint64_t child = ref(o, step.next++);
        if (child >= count) return "reference to no object";
        if (isKey && objects[child].hasNul) return "a dictionary key holds a NUL character";
        // An open child is an ancestor of this object or the object itself; following it would
        // never end.
        if (state[child] == kOpen) return "a container holds itself";
        if (state[child] == kDone) {
            // A finished child is not walked again, but it may now hang deeper than where it was
            // first met: below a path of 150 objects, a child of height 60 would reach 210.
            if (path.size() + height[child] > kMaximumPlistDepth)
                return "nested deeper than " + std::to_string(kMaximumPlistDepth);
            continue;
        }
        if (path.size() >= kMaximumPlistDepth) return "nested deeper than " + std::to_string(kMaximumPlistDepth);
        state[child] = kOpen;
        path.push_back({child, 0});
    }
    return std::nullopt;
}

// Copies a libplist tree into Json, recursively. The depth test matters for XML lists, which do
// not pass through binaryPlistProblem: a node below the limit's depth becomes null, which also
// bounds the recursion.
Json plistToJson(plist_t node, size_t depth) {
    if (!node || depth > kMaximumPlistDepth) return nullptr;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return b != 0;
        }
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // Negative integers arrive as their two's complement.
            return static_cast<int64_t>(v);
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return d;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t len = 0;
            const char* p = plist_get_string_ptr(node, &len);
            return p ? std::string(p, len) : std::string();
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            // With no data p is null and the range is empty, which gives an empty binary value.
            std::vector<std::uint8_t> bytes(p, p + (p ? len : 0));
            return Json::binary(std::move(bytes));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // libplist counts dates from 2001 and time_t from 1970; a stored 0 becomes
            // 2001-01-01T00:00:00Z. The constant is a long long, so the sum is not done in 32
            // bits. Microseconds are dropped.
            time_t t = static_cast<time_t>(sec + kSecondsFrom1970To2001);
            struct tm tm {};
            gmtime_r(&t, &tm);
            char buf[32];
            std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
            return std::string(buf);
        }
        case PLIST_UID: {
            uint64_t v = 0;
            plist_get_uid_val(node, &v);
            return v;
        }
        case PLIST_ARRAY: {
            Json out = Json::array();
            uint32_t n = plist_array_get_size(node);
            for (uint32_t i = 0; i < n; ++i) out.push_back(plistToJson(plist_array_get_item(node, i), depth + 1));
            return out;
        }
        case PLIST_DICT: {
            Json out = Json::object();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            if (!it) return out;
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                // A null key marks the end of the dictionary. Each key is a copy that must be
                // freed here, as must the iterator; the value still belongs to the dictionary.
                if (!key) break;
                out[std::string(key)] = plistToJson(value, depth + 1);
                std::free(key);
            }
            std::free(it);
            return out;
        }
        default: return nullptr;
    }
}

// ---- strings tables ---------------------------------------------------------------------------------

// UTF-8 text of the table, converting a UTF-16 file (by its byte-order mark) and dropping a UTF-8 one.
std::string tableText(std::string_view bytes) {
    // substr stops at the end of the data, so input shorter than the mark simply does not match.
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    if (starts("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    const char* codepage = nullptr;
    if (starts("\xFF\xFE")) codepage = "UTF-16LE";
    if (starts("\xFE\xFF")) codepage = "UTF-16BE";
    if (!codepage) return std::string(bytes);
    // The two mark bytes are skipped because a codepage with a fixed byte order would keep the
    // mark as a character, in front of the first key.
    icu::UnicodeString u(bytes.data() + 2, static_cast<int32_t>(bytes.size() - 2), codepage);
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Appends one code point in one to four bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
// Surrogates are not checked here; readToken replaces them first.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Parses the text form of a strings table in one pass, with pos_ as the cursor that all the
// helpers share. It holds only a view, so the text must outlive the parser.
class StringsParser {
public:
    explicit StringsParser(std::string_view text) : s_(text) {}

    // Answers all entries or none: the first error gives up the whole table, including what was
    // read before it. A key that occurs twice keeps its last value, and an empty text gives an
    // empty table.
    std::optional<Json> parse(std::string* error) {
        Json table = Json::object();
        for (;;) {
            if (!skipSpaceAndComments()) return fail(error, "unterminated comment");
            if (pos_ >= s_.size()) return table;
            std::string key, value;
            if (!readToken(key)) return fail(error, "expected a quoted key");
            if (!skipSpaceAndComments()) return fail(error, "unterminated comment");
            if (peek() == ';') {  // "key"; means the key stands for itself
                ++pos_;
                table[key] = key;
                continue;
            }
            if (peek() != '=') return fail(error, "expected '=' after \"" + key + "\"");
            ++pos_;
            if (!skipSpaceAndComments()) return fail(error, "unterminated comment");
            if (!readToken(value)) return fail(error, "expected a quoted value for \"" + key + "\"");
            if (!skipSpaceAndComments()) return fail(error, "unterminated comment");
            if (peek() != ';') return fail(error, "expected ';' after the value of \"" + key + "\"");
            ++pos_;
            table[key] = value;
        }
    }

private:
    // At the end of the text this answers NUL, which matches neither '=' nor ';', so a file cut
    // short ends in one of the "expected" errors.
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

    // The line is that of pos_, where reading stopped. For an unclosed comment that is where the
    // comment opens; for a missing closing quote it is the end of the text.
    std::optional<Json> fail(std::string* error, const std::string& what) {
        if (error) *error = what + " at line " + std::to_string(lineAt(pos_));
        return std::nullopt;
    }

    size_t lineAt(size_t p) const {
        size_t line = 1;
        for (size_t i = 0; i < p && i < s_.size(); ++i) line += s_[i] == '\n';
        return line;
    }

    // False means a block comment without an end. A line comment may end with the text instead of
    // a newline.
    bool skipSpaceAndComments() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (s_.compare(pos_, 2, "//") == 0) {
                size_t end = s_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? s_.size() : end + 1;
            } else if (s_.compare(pos_, 2, "/*") == 0) {
                size_t end = s_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Characters allowed in a token without quotes. The slash is one of them, so "a//b" is read as
    // a single token and not as "a" with a comment.
    static bool isBareChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '$' || c == ':' || c == '/' || c == '-';
    }

    // Takes exactly `digits` hex digits. The cursor moves only on success, but `out` may already
    // be changed on failure.
    bool readHex(size_t digits, uint32_t& out) {
        if (pos_ + digits > s_.size()) return false;
        out = 0;
        for (size_t i = 0; i < digits; ++i) {
            char c = s_[pos_ + i];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= static_cast<uint32_t>(c - 'A' + 10);
            else return false;
        }
        pos_ += digits;
        return true;
    }

    // Reads a bare or a quoted token. A bare one needs at least one character, while "" is a valid
    // empty one. Quoted text is appended to `out`, so the caller must pass an empty string.
    bool readToken(std::string& out) {
        if (pos_ >= s_.size()) return false;
        if (s_[pos_] != '"') {
            size_t start = pos_;
            while (pos_ < s_.size() && isBareChar(s_[pos_])) ++pos_;
            out.assign(s_.substr(start, pos_ - start));
            return !out.empty();
        }
        ++pos_;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= s_.size()) return false;
            char e = s_[pos_++];
            switch (e) {
                case 'n': out.push_back('\n'); break;
                case 't': out.push_back('\t'); break;
                case 'r': out.push_back('\r'); break;
                case 'a': out.push_back('\a'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'v': out.push_back('\v'); break;
                case 'U':
                case 'u': {
                    uint32_t cp = 0;
                    if (!readHex(4, cp)) return false;
                    bool escapeFollows = pos_ + 1 < s_.size() && s_[pos_] == '\\' && (s_[pos_ + 1] == 'U' || s_[pos_ + 1] == 'u');
                    // Characters above 0xFFFF are written as two escapes: \UD83D\UDE00 gives
                    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    if (cp >= 0xD800 && cp < 0xDC00 && escapeFollows) {
                        size_t save = pos_;
                        pos_ += 2;
                        uint32_t low = 0;
                        if (readHex(4, low) && low >= 0xDC00 && low < 0xE000) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            // The second escape was no low half, so it is read again as a
                            // character of its own: \UD83D\U0041 yields U+FFFD and then "A".
                            pos_ = save;
                        }
                    }
                    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // a lone surrogate
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    // One to three octal digits, taken as a code point and not as a raw byte: \351
                    // is 233 and is written as the two bytes of that character in UTF-8.
                    if (e >= '0' && e <= '7') {
                        uint32_t v = static_cast<uint32_t>(e - '0');
                        for (int i = 0; i < 2 && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7'; ++i)
                            v = v * 8 + static_cast<uint32_t>(s_[pos_++] - '0');
                        appendUtf8(out, v);
                    } else {
                        out.push_back(e);  // \" \\ \' and any other character stand for themselves
                    }
            }
        }
        return false;  // no closing quote
    }

    std::string_view s_;
    size_t pos_ = 0;
};

// Builds the language list from the environment, best first and without duplicates. A regional
// name is followed by its plain language: with LANGUAGE unset, LANG=de_DE.UTF-8 gives "de_DE",
// "de".
std::vector<std::string> languagesFromEnvironment() {
    std::vector<std::string> out;
    auto add = [&](std::string lang) {
        auto cut = lang.find_first_of(".@");
        if (cut != std::string::npos) lang.erase(cut);
        // Tested after the encoding is cut off, so "C.UTF-8" is left out too.
        if (lang.empty() || lang == "C" || lang == "POSIX") return;
        auto push = [&](const std::string& l) {
            for (auto& e : out) if (e == l) return;
            out.push_back(l);
        };
        push(lang);
        auto us = lang.find('_');
        if (us != std::string::npos) push(lang.substr(0, us));
    };
    if (const char* language = std::getenv("LANGUAGE")) {
        std::string list = language;
        size_t start = 0;
        // Runs once more when start equals the size, for the piece behind a trailing colon; add()
        // ignores it when empty.
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            add(list.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(var); v && *v) {
            add(v);
            // Only the first variable with a value counts, even if it adds nothing: LC_ALL=C hides
            // LANG.
            break;
        }
    }
    return out;
}

// Guards the main bundle, the retired ones and the path override. All four live inside functions,
// so they are built on first use, whatever the order in which other static objects start.
std::mutex& mainMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<Bundle>& mainInstance() {
    static std::unique_ptr<Bundle> b;
    return b;
}
// Former main bundles are kept here and not destroyed, because main() hands out references that
// callers may still hold.
std::vector<std::unique_ptr<Bundle>>& retiredBundles() {
    static std::vector<std::unique_ptr<Bundle>> r;
    return r;
}
std::string& mainPathOverride() {
    static std::string p;
    return p;
}

}  // namespace

// ---- Bundle -------------------------------------------------------------------------------------------

Bundle& Bundle::main() {
    // Held while the bundle is built, so two threads cannot make two. The mutex is not recursive,
    // so the constructor must not call main().
    std::lock_guard<std::mutex> lock(mainMutex());
    auto& b = mainInstance();
    if (!b) {
        std::string path = mainPathOverride();
        if (path.empty()) {
            // The path set by setMainBundlePath comes first, then a non-empty ZV_BUNDLE_DIR, then
            // the folder fixed at build time.
            const char* env = std::getenv("ZV_BUNDLE_DIR");
            path = env && *env ? env : ZV_RESOURCES_DIR;
        }
        b = std::make_unique<Bundle>(path);
    }
    return *b;
}

// Takes effect at the next main(), which finds the moved-out pointer null and builds a new bundle.
// An empty path goes back to the environment or the built-in folder.
void Bundle::setMainBundlePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mainMutex());
    mainPathOverride() = path;
    if (mainInstance()) retiredBundles().push_back(std::move(mainInstance()));
}

Bundle::Bundle(std::string path) : path_(std::move(path)), languages_(languagesFromEnvironment()) {
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    std::string infoPath = path_ + "/Info.plist";
    Error error;
    // A missing or malformed Info.plist does not stop the bundle from being built: the reason is
    // kept in infoError_, and resources and strings can still be looked up.
    if (auto info = propertyListWithContentsOfFile(infoPath, &error)) {
        if (info->is_object()) {
            info_ = std::move(*info);
        } else {
            infoError_ = Error(kBundleErrorDomain, 2, {{"NSLocalizedDescription", infoPath + ": the root is not a dictionary"}});
        }
    } else {
        infoError_ = error;
    }
    if (infoError_) ZVLog("[APP_STATE] bundle Info.plist unusable: %s", infoError_->localizedDescription().c_str());
}

void Bundle::setInfoValue(const std::string& key, Json value) {
    // info_ may not be a dictionary if the file could not be used.
    if (!info_.is_object()) info_ = Json::object();
    info_[key] = std::move(value);
}

const Json* Bundle::objectForInfoDictionaryKey(std::string_view key) const { return platform::objectForKey(info_, key); }

// A missing key and a null value both give an empty text, so callers cannot tell them apart.
std::string Bundle::infoText(std::string_view key) const {
    const Json* v = objectForInfoDictionaryKey(key);
    return v && !v->is_null() ? textOf(*v) : std::string();
}

bool Bundle::boolForInfoDictionaryKey(std::string_view key) const {
    const Json* v = objectForInfoDictionaryKey(key);
    return v ? boolValue(*v) : false;
}

std::string Bundle::bundleIdentifier() const { return infoText("CFBundleIdentifier"); }
std::string Bundle::netId() const { return infoText("netId"); }
std::string Bundle::shortVersionString() const { return infoText("CFBundleShortVersionString"); }
std::string Bundle::bundleVersion() const { return infoText("CFBundleVersion"); }

// Falls back to the short name when the display name is missing or empty.
std::string Bundle::displayName() const {
    std::string name = infoText("CFBundleDisplayName");
    return name.empty() ? infoText("CFBundleName") : name;
}

// Answers an empty array for a missing value or one of another type, so callers can loop over it
// without a check.
Json Bundle::urlTypes() const {
    const Json* v = objectForInfoDictionaryKey("CFBundleURLTypes");
    return v && v->is_array() ? *v : Json::array();
}

// Flattens the schemes of all URL types into one list, in file order. Entries that are not strings
// are passed over, and duplicates stay.
std::vector<std::string> Bundle::urlSchemes() const {
    std::vector<std::string> out;
    for (const auto& type : urlTypes()) {
        const Json* schemes = arrayForKey(type, "CFBundleURLSchemes");
        if (!schemes) continue;
        for (const auto& s : *schemes)
            if (s.is_string()) out.push_back(s.get<std::string>());
    }
    return out;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out = languages_;
    // The fallbacks go last and only if absent: "de_DE", "de" becomes "de_DE", "de", "en", "Base",
    // whereas a list that already has "en" keeps it in its place.
    for (const char* fallback : {"en", "Base"}) {
        bool seen = false;
        for (auto& l : out) seen = seen || l == fallback;
        if (!seen) out.push_back(fallback);
    }
    return out;
}

// The cached tables can stay, because they are stored by folder and not by the current choice of
// languages.
void Bundle::setPreferredLocalizations(std::vector<std::string> languages) {
    std::lock_guard<std::mutex> lock(mutex_);
    languages_ = std::move(languages);
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view directory) const {
    if (name.empty()) return std::nullopt;
    std::string file(name);
    if (!type.empty()) {
        // The type may come with or without its dot: "png" and ".png" both turn "icon" into
        // "icon.png".
        if (type.front() != '.') file += '.';
        file += type;
    }
    std::vector<std::string> folders;
    std::string dir(directory);
    // The plain folder is tried before the language folders, so an unlocalized file wins over a
    // translated one. localizedStringForKey goes the other way and tries the root last.
    folders.push_back(dir);
    for (const auto& lang : preferredLocalizations())
        folders.push_back(dir.empty() ? lang + ".lproj" : dir + "/" + lang + ".lproj");
    for (const auto& folder : folders) {
        auto path = safeJoin(path_, folder.empty() ? file : folder + "/" + file);
        if (path && isRegularFile(*path)) return path;
    }
    return std::nullopt;
}

const Json& Bundle::stringsTable(const std::string& table, const std::string& folder) const {
    std::string cacheKey = folder + "/" + table;
    {
        // The lock is released while the file is read and parsed, so a slow read does not hold up
        // other lookups. Two threads may then load the same table.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = tables_.find(cacheKey);
        if (it != tables_.end()) return it->second;
    }
    // A table that is missing, unreadable or malformed is cached as an empty one, so its file is
    // neither read nor logged again at each lookup.
    Json loaded = Json::object();
    auto path = safeJoin(path_, folder.empty() ? table + ".strings" : folder + "/" + table + ".strings");
    if (path && isRegularFile(*path)) {
        std::string readError;
        Error error;
        auto bytes = readFile(*path, &readError);
        if (!bytes) {
            ZVLog("[APP_STATE] strings table unreadable: %s", readError.c_str());
        } else if (auto parsed = stringsTableFromData(*bytes, &error)) {
            loaded = std::move(*parsed);
        } else {
            ZVLog("[APP_STATE] strings table %s malformed: %s", path->c_str(), error.localizedDescription().c_str());
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // emplace keeps an entry that another thread stored in the meantime, so a reference already
    // handed out is not overwritten; the copy loaded here is then dropped.
    return tables_.emplace(cacheKey, std::move(loaded)).first->second;
}

// Goes on to the next language key by key, not table by table: a key missing from "de" can still
// be found in "en". If no table has it, the answer is `value`, or the key itself when `value` is
// empty.
std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const {
    std::string tableName = table.empty() ? "Localizable" : std::string(table);
    std::vector<std::string> folders;
    for (const auto& lang : preferredLocalizations()) folders.push_back(lang + ".lproj");
    folders.push_back("");
    for (const auto& folder : folders) {
        const Json& strings = stringsTable(tableName, folder);
        if (auto text = stringForKey(strings, key)) return *text;
    }
    return value.empty() ? std::string(key) : std::string(value);
}

std::optional<Json> Bundle::propertyListFromData(std::string_view bytes, Error* error) {
    auto fail = [&](const std::string& why) -> std::optional<Json> {
        if (error) *error = Error(kBundleErrorDomain, 1, {{"NSLocalizedDescription", why}});
        return std::nullopt;
    };
    if (bytes.empty()) return fail("empty property list");
    // libplist takes the length as 32 bits, so a longer input would be cut by the cast below.
    if (bytes.size() > UINT32_MAX) return fail("property list too large");
    // This must come before plist_from_memory, which could abort the process on the lists refused
    // here. Other formats go straight to libplist.
    if (bytes.substr(0, 6) == "bplist")
        if (auto problem = binaryPlistProblem(bytes)) return fail("malformed property list: " + *problem);
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    // Owned from here on, so that every return below frees the tree, also after the conversion.
    PlistPtr root(raw);
    if (!root) return fail("malformed property list");
    return plistToJson(root.get(), 0);
}

std::optional<Json> Bundle::propertyListWithContentsOfFile(const std::string& path, Error* error) {
    std::string why;
    auto bytes = readFile(path, &why);
    if (!bytes) {
        // Code 4 tells a file that could not be read from one that was read but is malformed,
        // which keeps code 1.
        if (error) *error = Error(kBundleErrorDomain, 4, {{"NSLocalizedDescription", why}});
        return std::nullopt;
    }
    Error parseError;
    auto json = propertyListFromData(*bytes, &parseError);
    if (!json && error) {
        // The parser knows only the bytes, so the path is added here for whoever reads the
        // message.
        parseError.userInfo["NSLocalizedDescription"] = path + ": " + parseError.localizedDescription();
        parseError.userInfo["NSFilePath"] = path;
        *error = parseError;
    }
    return json;
}

// The format is chosen by the content, not by the file's name. A binary list must start at the
// first byte, while XML may follow white space; anything else is parsed as quoted strings. The
// byte-order mark has to be gone by then, or neither test would match.
std::optional<Json> Bundle::stringsTableFromData(std::string_view bytes, Error* error) {
    std::string text = tableText(bytes);
    size_t first = text.find_first_not_of(" \t\r\n");
    if (text.compare(0, 6, "bplist") == 0 || (first != std::string::npos && text.compare(first, 5, "<?xml") == 0) ||
        (first != std::string::npos && text.compare(first, 6, "<plist") == 0)) {
        auto plist = propertyListFromData(text, error);
        if (plist && plist->is_object()) return plist;
        // Written only when the list was read but has another root; if reading failed,
        // propertyListFromData has already set the error.
        if (plist && error) *error = Error(kBundleErrorDomain, 3, {{"NSLocalizedDescription", "strings property list is not a dictionary"}});
        return std::nullopt;
    }
    std::string why;
    auto table = StringsParser(text).parse(&why);
    if (!table && error) *error = Error(kBundleErrorDomain, 3, {{"NSLocalizedDescription", why}});
    return table;
}

}  // namespace platform
