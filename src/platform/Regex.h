#pragma once
// Regular expressions in ICU's dialect (the one the system's patterns are written in), over UTF-8
// text. Ranges are UTF-8 byte offsets into the text that was searched.
//
// A Regex is immutable once made and may be used from several threads at once.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace platform {

struct RegexRange {
    size_t location = 0;  // UTF-8 byte offset
    size_t length = 0;    // in bytes
    bool operator==(const RegexRange&) const = default;
};

// One match: group 0 is the whole match, groups 1..n the capture groups in pattern order.
struct RegexMatch {
    std::vector<std::optional<RegexRange>> ranges;  // nullopt: the group took no part in the match
    std::vector<std::string> texts;                 // "" for a group that took no part

    const RegexRange& range() const { return *ranges.at(0); }
    const std::string& text(size_t group = 0) const { return texts.at(group); }
    bool hasGroup(size_t group) const { return group < ranges.size() && ranges[group].has_value(); }
};

// Errors: domain "NSCocoaErrorDomain", code 2048 (a pattern that does not compile or a replacement
// template that names a missing group); user info "NSLocalizedDescription" says where.
inline const std::string kRegexErrorDomain = "NSCocoaErrorDomain";
constexpr long kRegexErrorCode = 2048;

class Regex {
public:
    enum Options : unsigned {
        None = 0,
        CaseInsensitive = 1u << 0,
        AllowCommentsAndWhitespace = 1u << 1,
        IgnoreMetacharacters = 1u << 2,       // the pattern is a plain text
        DotMatchesLineSeparators = 1u << 3,
        AnchorsMatchLines = 1u << 4,          // ^ and $ at every line
    };

    // Compiles `pattern`; nullopt with the reason in *error when it is not a valid ICU pattern.
    static std::optional<Regex> create(std::string_view pattern, unsigned options = None, Error* error = nullptr);

    const std::string& pattern() const { return pattern_; }
    unsigned options() const { return options_; }
    size_t numberOfCaptureGroups() const;

    // Every non-overlapping match, from left to right.
    std::vector<RegexMatch> matches(std::string_view text) const;
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    size_t numberOfMatches(std::string_view text) const { return matches(text).size(); }
    // True when the pattern matches the whole text (not only a part of it).
    bool matchesWhole(std::string_view text) const;
    // Every match replaced by `replacementTemplate`, where "$n" stands for group n and "\" escapes
    // the next character. nullopt (and *error) when the template names a group the pattern lacks.
    std::optional<std::string> replaceAll(std::string_view text, std::string_view replacementTemplate,
                                          Error* error = nullptr) const;

private:
    Regex() = default;

    std::string pattern_;
    unsigned options_ = None;
    struct Compiled;  // the ICU pattern
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace platform
