/*
 * Converts between vCard text and Person records. Reading checks the size, joins folded lines,
 * splits each logical line into name, types and raw value, and lets BEGIN and END open and close
 * the single card that the lines between them fill. Values stay escaped until they have been
 * split, because an escaped semicolon is text and a bare one is a separator. Writing runs the
 * other way: each field is escaped, the line is assembled with its separators, and folding comes
 * last. Nothing is kept between calls.
 */
#include "platform/Vcard.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// Works byte by byte, so the result has the same length as the input and a prefix length found in
// the copy also fits the original. The unsigned char parameter matters: tolower is undefined for
// negative char values.
std::string lowercased(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return out;
}

Error vcardError(int code, const std::string& reason) {
    return Error(kVcardErrorDomain, code, {{"NSLocalizedDescription", reason}});
}

// One content line: "[group.]NAME[;PARAM[=VALUE]…]:VALUE".
struct ContentLine {
    std::string name;                // lower case, without the group
    std::vector<std::string> types;  // TYPE values and bare 2.1 parameters, lower case
    std::string value;               // still escaped
};

// Gives nullopt when no colon stands outside quotes. For example, item1.TEL;TYPE="home,cell":+1 2
// gives name "tel", types "home" and "cell", and value "+1 2".
std::optional<ContentLine> readContentLine(const std::string& line) {
    // The value starts at the first ":" outside a quoted parameter value.
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '"') quoted = !quoted;
        else if (line[at] == ':' && !quoted) {
            colon = at;
            break;
        }
    }
    if (colon == std::string::npos) return std::nullopt;
    ContentLine out;
    out.value = line.substr(colon + 1);
    // Parameters, split at the semicolons outside quotes.
    std::vector<std::string> parts;
    std::string part;
    quoted = false;
    // Stops at the colon, so semicolons in the value never split here. The quotes only switch the
    // state and are not copied into the part.
    for (size_t at = 0; at < colon; ++at) {
        const char ch = line[at];
        if (ch == '"') quoted = !quoted;
        else if (ch == ';' && !quoted) {
            parts.push_back(std::move(part));
            // A moved-from string has an unspecified content; clearing makes it empty before the
            // next parameter is collected.
            part.clear();
        } else part += ch;
    }
    // The last part has no semicolon after it. This push also guarantees that parts.front() exists
    // for a line without parameters.
    parts.push_back(std::move(part));
    std::string name = lowercased(parts.front());
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    out.name = std::move(name);
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string parameter = lowercased(parts[i]);
        const size_t equals = parameter.find('=');
        if (equals == std::string::npos) {
            out.types.push_back(parameter);  // 2.1: "TEL;HOME;VOICE:…"
            continue;
        }
        if (parameter.substr(0, equals) != "type") continue;
        // "TYPE=home,work" and "TYPE=\"home,work\"".
        std::string values = parameter.substr(equals + 1);
        values.erase(std::remove(values.begin(), values.end(), '"'), values.end());
        size_t start = 0;
        // The bound includes values.size() so that a trailing comma is harmless: for "home," the
        // second round starts at 5, takes an empty piece, skips it and stops.
        while (start <= values.size()) {
            const size_t comma = values.find(',', start);
            const std::string one = values.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!one.empty()) out.types.push_back(one);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return out;
}

// The label of an e-mail or phone entry: its first TYPE that names a place or a kind.
std::string vcardLabelOf(const std::vector<std::string>& types) {
    static const char* const kNotLabels[] = {"pref", "internet", "x400", "voice", "text", "msg", "uri"};
    for (const auto& type : types) {
        if (std::find(std::begin(kNotLabels), std::end(kNotLabels), type) != std::end(kNotLabels)) continue;
        // A custom type loses its marker, so "x-school" becomes "school"; a bare "x-" has nothing
        // after it and stays whole.
        if (type.rfind("x-", 0) == 0 && type.size() > 2) return type.substr(2);
        return type == "cell" ? std::string("mobile") : type;
    }
    return "other";
}

std::string trimmed(std::string text) {
    const auto notSpace = [](unsigned char ch) { return !std::isspace(ch); };
    // On text that is all white space this first erase empties the string, and the second then has
    // an empty range.
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

void addLabeledValue(std::vector<LabeledValue>& list, const ContentLine& line) {
    // Entries past the limit are dropped without an error; the rest of the card is still read.
    if (list.size() >= Vcard::kMaxEntries) return;
    std::string value = trimmed(Vcard::unescape(line.value));
    // "mailto:" and "tel:" URIs of vCard 4.0.
    for (const char* scheme : {"mailto:", "tel:"})
        if (lowercased(value).rfind(scheme, 0) == 0) value = value.substr(std::string_view(scheme).size());
    if (value.empty()) return;
    // Numbers run 0, 1, 2 within one list. Entries left out because they are empty use up no
    // number.
    const int identifier = list.empty() ? 0 : list.back().identifier + 1;
    list.push_back({identifier, vcardLabelOf(line.types), std::move(value)});
}

void takeLine(Person& person, const ContentLine& line) {
    if (line.name == "n") {
        // The parts come back already unescaped. Unescaping them again would damage a name that
        // holds a literal backslash.
        const auto parts = Vcard::splitComponents(line.value);
        std::string* const fields[] = {&person.lastName, &person.firstName, &person.middleName, &person.prefix,
                                       &person.suffix};
        // Missing components leave their fields as they were and extra ones are ignored:
        // "Doe;Jane" sets the last and first name only.
        for (size_t i = 0; i < parts.size() && i < std::size(fields); ++i) *fields[i] = trimmed(parts[i]);
    } else if (line.name == "fn") {
        person.formattedName = trimmed(Vcard::unescape(line.value));
    } else if (line.name == "email") {
        addLabeledValue(person.emails, line);
    } else if (line.name == "tel") {
        addLabeledValue(person.phones, line);
    }
}

}  // namespace

std::vector<std::string> Vcard::unfold(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool haveLine = false;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view physical = text.substr(at, end - at);
        // A line can only be continued once one has been read, so a leading space on the very
        // first line is kept as part of it.
        if (!physical.empty() && (physical.front() == ' ' || physical.front() == '\t') && haveLine) {
            current.append(physical.substr(1));
        } else {
            if (haveLine && !current.empty()) lines.push_back(std::move(current));
            current.assign(physical);
            haveLine = true;
        }
        if (end >= text.size()) break;
        // CRLF must be stepped over as one break. Taken as two, it would yield an empty line
        // between them, which ends the current line and cuts off its continuation.
        at = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    // The loop holds each line back until it sees that the next one is no continuation, so the
    // last line is still waiting here.
    if (haveLine && !current.empty()) lines.push_back(std::move(current));
    return lines;
}

std::string Vcard::unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t at = 0; at < value.size(); ++at) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[at] != '\\' || at + 1 == value.size()) {
            out += value[at];
            continue;
        }
        const char next = value[++at];
        out += (next == 'n' || next == 'N') ? '\n' : next;
    }
    return out;
}

// Gives at least one part, even for an empty value. "a\;b;c" gives "a;b" and "c".
std::vector<std::string> Vcard::splitComponents(std::string_view value) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '\\') {
            ++at;  // the escaped character belongs to the part
            continue;
        }
        if (value[at] == ';') {
            parts.push_back(unescape(value.substr(start, at - start)));
            start = at + 1;
        }
    }
    parts.push_back(unescape(value.substr(std::min(start, value.size()))));
    return parts;
}

std::string Vcard::escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t at = 0; at < value.size(); ++at) {
        const char ch = value[at];
        if (ch == '\\' || ch == ',' || ch == ';') {
            out += '\\';
            out += ch;
        } else if (ch == '\r') {
            // CRLF is written as one escaped break, not two. No raw line break gets through, so a
            // field cannot end its own property line.
            if (at + 1 < value.size() && value[at + 1] == '\n') ++at;
            out += "\\n";
        } else if (ch == '\n') {
            out += "\\n";
        } else {
            out += ch;
        }
    }
    return out;
}

std::string Vcard::fold(std::string_view line) {
    constexpr size_t kWidth = 75;
    std::string out;
    size_t at = 0;
    bool first = true;
    while (at < line.size()) {
        // A continuation line gives one byte of its width to the leading space.
        const size_t room = first ? kWidth : kWidth - 1;
        // If this end falls inside a character, the loop below moves it back: with a two-byte
        // character at offsets 74 and 75, the first line ends after 74 bytes. At least one byte is
        // taken each round, so malformed UTF-8 cannot stall the loop. A 160-byte ASCII line splits
        // into 75, 74 and 11 bytes.
        size_t end = std::min(line.size(), at + room);
        // Never between the bytes of one UTF-8 character.
        while (end < line.size() && end > at + 1 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
        if (!first) out += ' ';
        out.append(line.substr(at, end - at));
        out += "\r\n";
        at = end;
        first = false;
    }
    if (first) out += "\r\n";
    return out;
}

// The error is set only on refusal and is not cleared on success, so callers should pass an empty
// one. A refusal also discards the cards already completed.
std::vector<Person> Vcard::parse(std::string_view text, std::optional<Error>& error) {
    if (text.size() > kMaxBytes) {
        error = vcardError(VcardErrorTooLarge, "the vCard text is larger than " + std::to_string(kMaxBytes / 1024) + " KiB");
        return {};
    }
    // A byte order mark before the first card.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<Person> people;
    // Holds a value exactly while a card is open; lines met while it is empty are skipped.
    std::optional<Person> card;
    for (const std::string& line : unfold(text)) {
        const auto content = readContentLine(line);
        if (!content) continue;  // a line without ":" is not a property
        // This lower-case copy serves only the BEGIN and END tests; takeLine gets the value as
        // written.
        const std::string value = lowercased(trimmed(content->value));
        if (content->name == "begin" && value == "vcard") {
            if (card) {
                error = vcardError(VcardErrorMalformed, "a vCard begins inside another one");
                return {};
            }
            // Checked when a card opens, so exactly kMaxPeople cards pass and the next BEGIN
            // refuses the whole text.
            if (people.size() >= kMaxPeople) {
                error = vcardError(VcardErrorTooMany, "the text holds more than " + std::to_string(kMaxPeople) + " vCards");
                return {};
            }
            card.emplace();
        } else if (content->name == "end" && value == "vcard") {
            if (!card) {
                error = vcardError(VcardErrorMalformed, "\"END:VCARD\" without a vCard");
                return {};
            }
            // A card with only a formatted name keeps it as its first name.
            if (card->firstName.empty() && card->middleName.empty() && card->lastName.empty())
                card->firstName = card->formattedName;
            // The name fallback above waits for END because FN and N may come in either order.
            // Moving the person out leaves the optional engaged, so without the reset the next
            // BEGIN would count as nested.
            people.push_back(std::move(*card));
            card.reset();
        } else if (card) {
            takeLine(*card, *content);
        }
    }
    if (card) {
        error = vcardError(VcardErrorUnended, "the vCard has no \"END:VCARD\"");
        return {};
    }
    return people;
}

std::string Vcard::write(const Person& person) {
    std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    // Each component is escaped on its own; the joining semicolons stay bare so that reading can
    // split at them.
    out += fold("N:" + escape(person.lastName) + ";" + escape(person.firstName) + ";" + escape(person.middleName) + ";" +
                escape(person.prefix) + ";" + escape(person.suffix));
    const std::string formatted = person.formattedName.empty() ? person.displayName() : person.formattedName;
    out += fold("FN:" + escape(formatted));
    // A label is ours or the card's; only letters, digits and "-" go into a parameter.
    const auto typeOf = [](const std::string& label) {
        std::string type;
        // Dropping other characters keeps a label from ending the parameter early: "My Home" is
        // written as "MyHome", and a label with nothing left becomes "other".
        for (unsigned char ch : label)
            if (std::isalnum(ch) || ch == '-') type += static_cast<char>(ch);
        return type.empty() ? std::string("other") : type;
    };
    // Identifiers are not written; reading the card back numbers the entries afresh.
    for (const auto& entry : person.emails)
        out += fold("EMAIL;TYPE=" + typeOf(entry.label) + ":" + escape(entry.value));
    for (const auto& entry : person.phones) {
        // Reverses the renaming done on reading, where "cell" becomes "mobile", so a phone label
        // survives a round trip.
        const std::string type = entry.label == "mobile" ? std::string("cell") : typeOf(entry.label);
        out += fold("TEL;TYPE=" + type + ":" + escape(entry.value));
    }
    out += "END:VCARD\r\n";
    return out;
}

}  // namespace platform
