#pragma once
// vCard text (versions 2.1, 3.0 and 4.0, as address books and QR codes carry it) read into people
// and people written as vCard 3.0.
//
// Reading unfolds continued lines (a line break followed by a space or tab), splits each line into
// name, parameters and value (a parameter value in double quotes may hold ":" and ";"), and keeps
// N (last, first, middle, prefix, suffix), FN, EMAIL and TEL; other properties are passed over.
// The first TYPE of an EMAIL or TEL that is not a preference or a transport word is its label, in
// lower case ("cell" reads as "mobile"); an entry without one is labelled "other". Backslash
// escapes ("\\", "\,", "\;", "\n") are undone. Text larger than kMaxBytes, a card that is opened
// but never ended with "END:VCARD", a nested "BEGIN:VCARD" and an "END:VCARD" with no card open are
// errors: nothing of such text is taken.
//
// Writing escapes the same characters and folds lines at 75 bytes without cutting a UTF-8
// character.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/Error.h"

namespace platform {

inline constexpr const char* kVcardErrorDomain = "ZVVcardErrorDomain";
enum VcardErrorCode { VcardErrorTooLarge = 1, VcardErrorUnended = 2, VcardErrorMalformed = 3, VcardErrorTooMany = 4 };

class Vcard {
public:
    static constexpr size_t kMaxBytes = 256 * 1024;
    static constexpr size_t kMaxPeople = 100;
    // Entries of one property of one person that are kept.
    static constexpr size_t kMaxEntries = 100;

    // The people of the text, in order; an empty list and the error when the text is refused. Text
    // without any card gives an empty list and no error.
    static std::vector<Person> parse(std::string_view text, std::optional<Error>& error);
    // The person as one vCard 3.0 (lines ended by CRLF).
    static std::string write(const Person& person);

    // The helpers below are the format's rules, exposed for their tests.
    // Logical lines: CRLF, LF or CR ends a line; a line that begins with a space or tab continues
    // the one before it (the space or tab itself is dropped).
    static std::vector<std::string> unfold(std::string_view text);
    // Splits a structured value at the semicolons that are not escaped; each part unescaped.
    static std::vector<std::string> splitComponents(std::string_view value);
    static std::string unescape(std::string_view value);
    static std::string escape(std::string_view value);
    // Folds one logical line into physical lines of at most 75 bytes.
    static std::string fold(std::string_view line);
};

}  // namespace platform
