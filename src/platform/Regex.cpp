/*
 * Compiles patterns with ICU and runs them over UTF-8 text. create() is the only way to get a
 * Regex, and it succeeds only with a compiled pattern, which the other methods then use without
 * checking. Copies of a Regex share that pattern, while each call makes its own matcher to hold
 * the changing search state. Searches read the caller's bytes in place, so positions come out as
 * byte offsets; replaceAll() instead works on UTF-16 copies and converts the result back.
 */
#include "platform/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace platform {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

Error regexError(const std::string& what) {
    return Error(kRegexErrorDomain, kRegexErrorCode, {{"NSLocalizedDescription", what}});
}

// Opening a UText with a null first argument makes ICU allocate it, and utext_close() is what
// releases it.
struct UTextCloser {
    void operator()(UText* t) const { utext_close(t); }
};

// Runs `each` for every match of `compiled` in `text` until it answers false.
template <typename Each>
void forEachMatch(const icu::RegexPattern& compiled, std::string_view text, Each each) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> ut(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status)) return;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.matcher(status));
    if (U_FAILURE(status)) return;
    matcher->reset(ut.get());
    // Each find() goes on from the end of the last match, and ICU steps forward after an empty
    // one, so the loop ends: "a*" on "b" matches emptily at 0 and at 1. An ICU error during the
    // search also ends it, leaving the matches already handed over in place.
    while (matcher->find(status) && U_SUCCESS(status)) {
        if (!each(*matcher)) break;
    }
}

RegexMatch matchFrom(icu::RegexMatcher& m, std::string_view text) {
    RegexMatch out;
    UErrorCode status = U_ZERO_ERROR;
    int32_t groups = m.groupCount();
    // Includes group 0, so both lists hold groupCount() + 1 entries and share their indexes. For
    // "(a)|(b)" on "b", group 1 starts at -1 and becomes nullopt with "", while group 2 gets
    // location 0 and length 1.
    for (int32_t g = 0; g <= groups; ++g) {
        // The positions are native to the UText, here UTF-8 bytes: in "é1" the digit starts at 2,
        // because é takes two bytes.
        int64_t start = m.start64(g, status);
        int64_t end = m.end64(g, status);
        if (U_FAILURE(status) || start < 0 || end < start) {
            out.ranges.emplace_back(std::nullopt);
            out.texts.emplace_back();
            // ICU calls do nothing while the status holds a failure, so without this reset the
            // groups that follow would be lost as well.
            status = U_ZERO_ERROR;
            continue;
        }
        RegexRange r{static_cast<size_t>(start), static_cast<size_t>(end - start)};
        out.ranges.emplace_back(r);
        out.texts.emplace_back(text.substr(r.location, r.length));
    }
    return out;
}

}  // namespace

std::optional<Regex> Regex::create(std::string_view pattern, unsigned options, Error* error) {
    uint32_t flags = 0;
    if (options & CaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options & AllowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
    if (options & IgnoreMetacharacters) flags |= UREGEX_LITERAL;
    if (options & DotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    if (options & AnchorsMatchLines) flags |= UREGEX_MULTILINE;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        if (error) {
            *error = regexError("invalid pattern \"" + std::string(pattern) + "\": " + u_errorName(status) +
                                " at offset " + std::to_string(parseError.offset));
        }
        return std::nullopt;
    }
    Regex regex;
    regex.pattern_ = std::string(pattern);
    regex.options_ = options;
    // Filled while still mutable, then stored as a pointer to const, so that threads sharing the
    // pattern cannot change it.
    auto holder = std::make_shared<Compiled>();
    holder->pattern = std::move(compiled);
    regex.compiled_ = std::move(holder);
    return regex;
}

size_t Regex::numberOfCaptureGroups() const {
    UErrorCode status = U_ZERO_ERROR;
    // A matcher without input is enough, because the count belongs to the pattern: "(a)(b)" gives
    // 2, group 0 not included.
    std::unique_ptr<icu::RegexMatcher> m(compiled_->pattern->matcher(status));
    return U_SUCCESS(status) ? static_cast<size_t>(m->groupCount()) : 0;
}

std::vector<RegexMatch> Regex::matches(std::string_view text) const {
    std::vector<RegexMatch> out;
    forEachMatch(*compiled_->pattern, text, [&](icu::RegexMatcher& m) {
        out.push_back(matchFrom(m, text));
        return true;
    });
    return out;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    std::optional<RegexMatch> out;
    forEachMatch(*compiled_->pattern, text, [&](icu::RegexMatcher& m) {
        out = matchFrom(m, text);
        // Answering false stops the walk, so the text after the first match is not searched.
        return false;
    });
    return out;
}

bool Regex::matchesWhole(std::string_view text) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextCloser> ut(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(status));
    // One check covers both calls above: a failure to open the text passes through status, and the
    // matcher is not touched.
    if (U_FAILURE(status)) return false;
    matcher->reset(ut.get());
    // Not the same as comparing the first match with the text: for "a|ab" on "ab" a search stops
    // at "a", while matches() goes on to the second alternative and answers true.
    bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

std::optional<std::string> Regex::replaceAll(std::string_view text, std::string_view replacementTemplate, Error* error) const {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so it has to be a named local that
    // outlives the matcher.
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString replacement = icu::UnicodeString::fromUTF8(
        icu::StringPiece(replacementTemplate.data(), static_cast<int32_t>(replacementTemplate.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status)) {
        if (error) *error = regexError(std::string("cannot match: ") + u_errorName(status));
        return std::nullopt;
    }
    // With the pattern "(\w+)@(\w+)" and the template "$2 at $1", "bob@home" becomes "home at
    // bob". A text without a match comes back unchanged.
    icu::UnicodeString result = matcher->replaceAll(replacement, status);
    if (U_FAILURE(status)) {
        if (error) *error = regexError("invalid replacement \"" + std::string(replacementTemplate) + "\": " + u_errorName(status));
        return std::nullopt;
    }
    std::string out;
    // toUTF8String() appends to its argument, so out has to start empty.
    result.toUTF8String(out);
    return out;
}

}  // namespace platform
