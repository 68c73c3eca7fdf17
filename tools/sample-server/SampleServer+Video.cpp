// The sample's video files and the video site's pages, served on the same host as the content:
// "media/<name>" answers the file (the HTTP layer serves byte ranges of it, as players ask),
// "embed/<id>" and "watch?v=<id>" answer a black page with the clip in an HTML5 player. Only the
// plain ids the site uses are taken; every id plays the sample's clip.

#include "SampleServer.h"

#include <algorithm>
#include <cctype>

namespace sampleserver {

namespace {

const char* const kVideoHtmlType = "text/html; charset=utf-8";
const char* const kVideoJsonType = "application/json";

bool isPlainId(const std::string& id) {
    return !id.empty() && id.size() <= 64 &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

std::string playerPage(const std::string& id, bool autoplay) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>Video " + id + "</title><style>html,body{margin:0;height:100%;background:#000}"
           "video{display:block;width:100%;height:100%;object-fit:contain}</style></head><body>"
           "<video id=\"clip\" src=\"/media/clip.mp4\" controls playsinline muted" +
           std::string(autoplay ? " autoplay" : "") + "></video></body></html>\n";
}

std::string queryId(const std::string& query) {
    size_t start = 0;
    while (start <= query.size()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (pair.rfind("v=", 0) == 0) return pair.substr(2);
        start = end + 1;
    }
    return "";
}

}  // namespace

std::optional<SampleServer::Answer> SampleServer::routeVideo(const std::vector<std::string>& parts,
                                                              const RequestRecord& record) const {
    const bool media = parts.size() == 2 && parts[0] == "media";
    const bool embed = parts.size() == 2 && parts[0] == "embed";
    const bool watch = parts.size() == 1 && parts[0] == "watch";
    if (!media && !embed && !watch) return std::nullopt;
    if (record.method != "GET" && record.method != "HEAD") return Answer{405, R"({"error":"method not allowed"})", kVideoJsonType};
    if (media) {
        const auto edition = current();
        const auto found = edition->media.find(parts[1]);
        if (found == edition->media.end()) return Answer{404, R"({"error":"no such file"})", kVideoJsonType};
        return Answer{200, found->second, parts[1].ends_with(".mp4") ? "video/mp4" : "application/octet-stream"};
    }
    const std::string id = embed ? parts[1] : queryId(record.query);
    if (!isPlainId(id)) return Answer{404, "<!DOCTYPE html><html><body>No such video</body></html>\n", kVideoHtmlType};
    return Answer{200, playerPage(id, embed), kVideoHtmlType};
}

}  // namespace sampleserver
