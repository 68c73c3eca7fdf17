#pragma once
// Command line of the sample server:
//
//   sample-server [--port N] [--publication DIR] [--generate CxA [--out DIR]] [knobs...]
//
// --port N             port on 127.0.0.1 (default 8089; 0 picks a free one, which is printed)
// --publication DIR    the publication folder (default: the project's samples/publication)
// --generate CxA       synthesise C categories of A articles each ("x", "X" or "×"), taking the
//                      design (settings, templates, resources, images) from --publication;
//                      with --out DIR it is written there and the program ends, otherwise it
//                      is served from memory
// --animation-type N   the home and article-list screens page with animation N (3: the
//                      horizontal pager), in the served or generated publication's app settings
// Knobs, each for the requests whose path (without query) matches PATH; "METHOD PATH" limits
// it to one method and a trailing "*" makes PATH a prefix:
// --status "[METHOD ]PATH=CODE"   answer CODE (the normal body stays)
// --body "[METHOD ]PATH=TEXT"     answer TEXT (JSON content type)
// --body-file "[METHOD ]PATH=FILE" answer the file's bytes (content type by its extension)
// --delay "[METHOD ]PATH=MS"      wait MS milliseconds before answering
// --drop "[METHOD ]PATH"          close the connection without an answer
// --short-body "[METHOD ]PATH=BYTES"  announce the whole body, send BYTES of it, close
// --stall-body "[METHOD ]PATH=BYTES"  announce the whole body, send BYTES of it, then hang until
//                                 the server stops
// --sign-in-required URL          guarded content calls answer 401 with URL in conf.oAuth.url
//                                 ("" for a 401 without a sign-in URL; "@@SERVER@@/oauth/sign-in"
//                                 is this server's own sign-in form, whose answer hands the
//                                 reader the --accept-token token)
// --accept-token TOKEN            with --sign-in-required: the bearer token that passes
// --app-setting KEY=JSON          serve the app settings (both device kinds) with KEY set to the
//                                 JSON value (repeatable; e.g. 'analytics={"flurry":{}}')
// --request-log FILE              append every request to FILE as one JSON line
// --quiet                         no console line per request

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SampleServer.h"

namespace sampleserver {

struct ServerOptions {
    int port = kDefaultPort;
    std::string publicationDir;
    std::optional<std::pair<int, int>> generate;  // categories, articles per category
    std::string outDir;
    std::optional<int> animationType;
    std::vector<RouteKnob> knobs;
    std::optional<std::string> signInURL;
    std::string acceptedToken;
    std::string requestLog;
    std::vector<std::pair<std::string, Json>> appSettings;  // --app-setting, in order
    bool quiet = false;
    bool help = false;
};

// The folder of the sample publication that comes with the project.
std::string defaultPublicationDir();

// "20x500", "20X500" or "20×500" -> {20, 500}; nullopt unless both are whole numbers from 1 to
// 1,000,000.
std::optional<std::pair<int, int>> parseGenerateSize(const std::string& text);

// Parses the arguments after the program name; nullopt with the reason in *error.
std::optional<ServerOptions> parseCommandLine(const std::vector<std::string>& args, std::string* error);

std::string usageText();

// Sets the --app-setting values in the publication's app settings; false (reason in *error)
// when a device kind's settings are not a JSON object.
bool applyAppSettings(const ServerOptions& options, Publication& publication, std::string* error);

// Applies the knobs of `options` to a server.
void applyKnobs(const ServerOptions& options, SampleServer& server);

}  // namespace sampleserver
