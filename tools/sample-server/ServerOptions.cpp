/*
 * Turns the server's arguments into a ServerOptions and then applies that to a publication and a
 * SampleServer. parseCommandLine walks the arguments once, checks each value as it meets it, and
 * gives up at the first bad one, so a caller gets either a complete set of options or a reason.
 * Flags about answers are split by knobSpec and gathered by knobFor into one RouteKnob per method
 * and path. Nothing touches a server or a publication during parsing; applyAppSettings and
 * applyKnobs do that later from the finished options.
 */
#include "ServerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <set>

#include "platform/FileUtil.h"
#include "ZVBuildPaths.h"

#ifndef ZV_SAMPLE_PUBLICATION_DIR
// Used unless the build defines its own folder. The two parts are joined as adjacent string
// literals, so ZV_SOURCE_DIR has to be a literal too.
#define ZV_SAMPLE_PUBLICATION_DIR ZV_SOURCE_DIR "/samples/publication"
#endif

namespace sampleserver {

namespace {

// Digits only: a sign, a space or an empty text gives nullopt, while leading zeros pass ("0080" is
// 80). Both bounds are inclusive.
std::optional<long> wholeNumber(const std::string& text, long low, long high) {
    // Nine digits fit even a 32-bit long, so strtol cannot overflow and its error state needs no
    // check.
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// "[METHOD ]PATH[=VALUE]" -> method, path, value.
struct KnobSpec {
    std::string method, path, value;
    // Tells "/a=" (an empty value) from "/a" (no value); `value` is empty in both.
    bool hasValue = false;
};

// Splits at the first "=", so a value may contain more of them but a path cannot contain one. "GET
// /a=1=2" gives method "GET", path "/a" and value "1=2".
std::optional<KnobSpec> knobSpec(const std::string& text) {
    KnobSpec spec;
    std::string rest = text;
    size_t space = rest.find(' ');
    size_t slash = rest.find('/');
    // A space counts as the end of a method only when it comes before the first slash. In "/a=b c"
    // the slash is at 0 and the space at 4, so the space stays in the value.
    if (space != std::string::npos && space < slash) {
        spec.method = rest.substr(0, space);
        rest = rest.substr(space + 1);
    }
    size_t eq = rest.find('=');
    spec.path = rest.substr(0, eq);
    if (eq != std::string::npos) {
        spec.value = rest.substr(eq + 1);
        spec.hasValue = true;
    }
    if (spec.path.empty() || spec.path[0] != '/') return std::nullopt;
    return spec;
}

// The knob for a method and path, made when it is the first flag that names them.
RouteKnob& knobFor(ServerOptions& options, const KnobSpec& spec) {
    // Lets several flags build one knob: --status "/a=500" and --delay "/a=200" end up in the same
    // entry. The match is on the exact text, so "GET /a" and "/a" stay separate knobs. The
    // returned reference is good only until the next push_back on the vector.
    for (auto& knob : options.knobs)
        if (knob.method == spec.method && knob.path == spec.path) return knob;
    options.knobs.push_back(RouteKnob{});
    options.knobs.back().method = spec.method;
    options.knobs.back().path = spec.path;
    return options.knobs.back();
}

}  // namespace

std::string defaultPublicationDir() {
    return ZV_SAMPLE_PUBLICATION_DIR;
}

std::optional<std::pair<int, int>> parseGenerateSize(const std::string& text) {
    // The last separator is the multiplication sign in UTF-8, two bytes long, which is why the
    // second number starts at separator.size() and not one further on.
    for (const std::string separator : {"x", "X", "\xC3\x97"}) {
        size_t at = text.find(separator);
        if (at == std::string::npos) continue;
        auto categories = wholeNumber(text.substr(0, at), 1, 1000000);
        auto articles = wholeNumber(text.substr(at + separator.size()), 1, 1000000);
        // The first separator found decides. "20x5x3" splits into "20" and "5x3", and the second
        // part fails as a number.
        if (categories && articles) return std::pair{static_cast<int>(*categories), static_cast<int>(*articles)};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ServerOptions> parseCommandLine(const std::vector<std::string>& args, std::string* error) {
    ServerOptions options;
    options.publicationDir = defaultPublicationDir();
    auto failWith = [&](const std::string& message) -> std::optional<ServerOptions> {
        if (error) *error = message;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Parsing goes on after this, so a bad argument later in the line still makes the whole
        // call fail.
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            continue;
        }
        if (flag == "--quiet") {
            options.quiet = true;
            continue;
        }
        // A new flag with a value needs an entry here, a branch below and a line in usageText.
        static const std::set<std::string> withValue = {
            "--port",  "--publication", "--generate", "--out",  "--sign-in-required", "--accept-token",
            "--request-log", "--status", "--body", "--body-file", "--delay", "--drop", "--app-setting", "--animation-type",
            "--short-body", "--stall-body"};
        if (!withValue.count(flag)) return failWith("unknown option " + flag + " (see --help)");
        if (i + 1 >= args.size()) return failWith(flag + ": needs a value (see --help)");
        // The next argument is taken whatever it looks like, so "--out --quiet" names a folder
        // "--quiet".
        const std::string& value = args[++i];
        if (flag == "--port") {
            auto port = wholeNumber(value, 0, 65535);
            if (!port) return failWith("--port: not a port number: " + value);
            options.port = static_cast<int>(*port);
        } else if (flag == "--publication") {
            options.publicationDir = value;
        } else if (flag == "--generate") {
            options.generate = parseGenerateSize(value);
            if (!options.generate) return failWith("--generate: expected CATEGORIESxARTICLES, got " + value);
        } else if (flag == "--out") {
            options.outDir = value;
        } else if (flag == "--animation-type") {
            auto type = wholeNumber(value, 0, 99);
            if (!type) return failWith("--animation-type: not an animation type: " + value);
            options.animationType = static_cast<int>(*type);
        } else if (flag == "--sign-in-required") {
            options.signInURL = value;
        } else if (flag == "--accept-token") {
            options.acceptedToken = value;
        } else if (flag == "--request-log") {
            options.requestLog = value;
        } else if (flag == "--app-setting") {
            const size_t equals = value.find('=');
            auto json = equals == std::string::npos ? std::nullopt : platform::parseJson(value.substr(equals + 1));
            // Refuses a missing "=", an empty key and a value that does not parse as JSON. A plain
            // string therefore needs its own quotes: KEY="text".
            if (equals == 0 || !json) return failWith("--app-setting: expected KEY=JSON, got " + value);
            options.appSettings.emplace_back(value.substr(0, equals), std::move(*json));
        } else if (flag == "--short-body" || flag == "--stall-body") {
            // Transfers cut half-way: BYTES of the body are sent, then the connection closes or hangs.
            auto spec = knobSpec(value);
            auto bytes = spec && spec->hasValue ? wholeNumber(spec->value, 0, 1LL << 40) : std::nullopt;
            if (!bytes) return failWith(flag + ": expected \"[METHOD ]/path=BYTES\", got " + value);
            RouteKnob& knob = knobFor(options, *spec);
            knob.bodyBytes = *bytes;
            // Both flags write the same two fields, so for one method and path the later flag
            // wins.
            knob.stallBody = flag == "--stall-body";
        } else if (flag == "--status" || flag == "--body" || flag == "--body-file" || flag == "--delay" ||
                   flag == "--drop") {
            auto spec = knobSpec(value);
            bool needsValue = flag != "--drop";
            // --drop must come without "=", the others must have one, though the value after it
            // may be empty for --body.
            if (!spec || spec->hasValue != needsValue)
                return failWith(flag + ": expected \"[METHOD ]/path" + (needsValue ? "=VALUE" : "") + "\", got " + value);
            RouteKnob& knob = knobFor(options, *spec);
            if (flag == "--status") {
                auto code = wholeNumber(spec->value, 100, 599);
                if (!code) return failWith("--status: not an HTTP status: " + spec->value);
                knob.status = static_cast<int>(*code);
            } else if (flag == "--delay") {
                auto ms = wholeNumber(spec->value, 0, 3600000);
                if (!ms) return failWith("--delay: not a number of milliseconds: " + spec->value);
                knob.delayMs = static_cast<int>(*ms);
            } else if (flag == "--drop") {
                knob.drop = true;
            } else if (flag == "--body") {
                knob.body = spec->value;
            } else {
                std::string why;
                // The file is read here, once, so later changes to it do not reach the answers.
                auto bytes = platform::readFile(spec->value, &why);
                if (!bytes) return failWith("--body-file: " + spec->value + ": " + why);
                knob.body = *bytes;
                static const std::pair<const char*, const char*> types[] = {
                    {".html", "text/html; charset=utf-8"}, {".txt", "text/plain; charset=utf-8"}};
                // The comparison is case-sensitive, and other endings leave the knob's content
                // type as it was, JSON by default.
                for (auto& [ext, type] : types)
                    if (spec->value.ends_with(ext)) knob.contentType = type;
            }
        } else {
            // Reached only by a flag that is listed in withValue but has no branch above.
            return failWith("unknown option " + flag + " (see --help)");
        }
    }
    // Checked after the loop because --out may stand before --generate.
    if (!options.outDir.empty() && !options.generate) return failWith("--out: only with --generate");
    return options;
}

std::string usageText() {
    return "usage: sample-server [--port N] [--publication DIR] [--generate CxA [--out DIR]] [--animation-type N]\n"
           "                     [--status \"[METHOD ]PATH=CODE\"] [--body \"[METHOD ]PATH=TEXT\"]\n"
           "                     [--body-file \"[METHOD ]PATH=FILE\"] [--delay \"[METHOD ]PATH=MS\"]\n"
           "                     [--drop \"[METHOD ]PATH\"] [--sign-in-required URL] [--accept-token TOKEN]\n"
           "                     [--app-setting KEY=JSON] [--request-log FILE] [--quiet]\n"
           "                     [--short-body \"[METHOD ]PATH=BYTES\"] [--stall-body \"[METHOD ]PATH=BYTES\"]\n"
           "Serves a publication on 127.0.0.1 as the publishing platform's server does.\n"
           "PATH is the request path without query; a trailing * matches any path it begins.\n"
           "Port 0 picks a free port. --generate with --out writes the publication and ends.\n";
}

bool applyAppSettings(const ServerOptions& options, Publication& publication, std::string* error) {
    for (std::string* text : {&publication.tabletSettings, &publication.phoneSettings}) {
        // Without settings to apply, both texts stay byte for byte as they were and are not even
        // parsed.
        if (options.appSettings.empty()) break;
        auto settings = platform::parseJson(*text);
        if (!settings || !settings->is_object()) {
            if (error) *error = "the publication's app settings are no JSON object";
            return false;
        }
        // Replaces the whole top-level value, without merging. The settings run in command-line
        // order, so the last of two equal keys wins.
        for (const auto& [key, value] : options.appSettings) (*settings)[key] = value;
        *text = platform::toJsonText(*settings);
    }
    return true;
}

void applyKnobs(const ServerOptions& options, SampleServer& server) {
    for (const auto& knob : options.knobs) server.addRouteKnob(knob);
    // Tests whether the flag was given, not its text, so an empty URL still turns the guard on.
    // The accepted token has no effect without it.
    if (options.signInURL) server.requireSignIn(*options.signInURL, options.acceptedToken);
    if (!options.requestLog.empty()) server.setRequestLogFile(options.requestLog);
    server.setLogRequests(!options.quiet);
}

}  // namespace sampleserver
