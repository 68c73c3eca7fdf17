// The two short-link services the reader's shares use: the platform's own ("POST /s" with
// {"url": …, "network_id": …}, answering {"success": true, "data": {"shortlink": …}}) and the
// URL-shortening service ("GET /v3/shorten?format=txt&access_token=…&longUrl=…", answering the short
// link as plain text). Both hand out "<root>/l/N", whose page leads on to the long link. Failures,
// statuses and stalls come from the route knobs like every other answer.

#include "SampleServer.h"

#include "platform/Url.h"

namespace sampleserver {

namespace {

const char* const kShortLinksJsonType = "application/json";

// Walks the "&"-separated pairs and answers the first match, percent-decoded, or as it came when
// decoding fails. A missing key and an empty value both give "", so callers cannot tell them
// apart.
std::string queryParameter(const std::string& query, const std::string& key) {
    size_t at = 0;
    // With "a=1&b=2" (7 characters) the pairs start at 0 and 4, then the start becomes 8 and the
    // loop ends.
    while (at <= query.size()) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        // The "=" is part of the match, so a longer key that merely begins with this one is passed
        // over.
        if (pair.rfind(key + "=", 0) == 0) {
            const std::string raw = pair.substr(key.size() + 1);
            return platform::removingPercentEncoding(raw).value_or(raw);
        }
        at = end + 1;
    }
    return "";
}

bool isWebLink(const std::string& link) { return link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0; }

}  // namespace

// Each character is replaced once, in a single pass, so the "&" of an entity just written is not
// escaped again. Single quotes stay as they are, so an attribute holding the result must use
// double quotes.
std::string escapedHtml(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '&') out += "&amp;";
        else if (ch == '<') out += "&lt;";
        else if (ch == '>') out += "&gt;";
        else if (ch == '"') out += "&quot;";
        else out += ch;
    }
    return out;
}

// Answers a copy taken under the lock, in the order of shortening: element 0 is the target of
// "/l/1".
std::vector<std::string> SampleServer::shortenedLinks() const {
    std::lock_guard lock(shortLinksMutex_);
    return shortLinks_;
}

std::optional<SampleServer::Answer> SampleServer::routeShortLinks(const std::string& method,
                                                                  const std::vector<std::string>& parts,
                                                                  const RequestRecord& record) const {
    const bool platformService = parts.size() == 1 && parts[0] == "s";
    const bool shorteningService = parts.size() == 2 && parts[0] == "v3" && parts[1] == "shorten";
    if (parts.size() == 2 && parts[0] == "l") {
        if (method != "GET") return Answer{405, R"({"error":"method not allowed"})", kShortLinksJsonType};
        std::lock_guard lock(shortLinksMutex_);
        size_t index = 0;
        for (char ch : parts[1]) {
            // The bound is tested before the next digit is added, so the index stays at or below
            // 10000009 and cannot overflow, however many digits the path has.
            if (ch < '0' || ch > '9' || index > 1000000) return Answer{404, R"({"error":"no such link"})", kShortLinksJsonType};
            index = index * 10 + static_cast<size_t>(ch - '0');
        }
        // Link numbers start at 1; letting 0 through would make the subtraction below wrap around.
        if (index == 0 || index > shortLinks_.size()) return Answer{404, R"({"error":"no such link"})", kShortLinksJsonType};
        const std::string target = escapedHtml(shortLinks_[index - 1]);
        return Answer{200,
                      "<!DOCTYPE html><html><head><meta http-equiv=\"refresh\" content=\"0; url=" + target +
                          "\"></head><body><a href=\"" + target + "\">" + target + "</a></body></html>",
                      "text/html; charset=utf-8"};
    }
    if (!platformService && !shorteningService) return std::nullopt;

    std::string longLink;
    if (platformService) {
        if (method != "POST") return Answer{405, R"({"error":"method not allowed"})", kShortLinksJsonType};
        auto body = platform::parseJson(record.body);
        if (!body || !body->is_object()) return Answer{400, R"({"success":false,"reason":"no JSON body"})", kShortLinksJsonType};
        longLink = platform::textForKey(*body, "url");
    } else {
        if (method != "GET") return Answer{405, R"({"error":"method not allowed"})", kShortLinksJsonType};
        if (queryParameter(record.query, "access_token").empty())
            return Answer{401, "INVALID_ACCESS_TOKEN", "text/plain"};
        longLink = queryParameter(record.query, "longUrl");
    }
    // Both services share this check, but each refuses in its own form: JSON with 400, or plain
    // text with 500.
    if (!isWebLink(longLink)) {
        return platformService ? Answer{400, R"({"success":false,"reason":"not a web link"})", kShortLinksJsonType}
                               : Answer{500, "INVALID_URI", "text/plain"};
    }
    std::string shortLink;
    {
        // Appending and reading the size happen under one lock, so two requests at once cannot get
        // the same number. The third link becomes "/l/3"; a link sent twice gets two numbers.
        std::lock_guard lock(shortLinksMutex_);
        shortLinks_.push_back(longLink);
        shortLink = rootURL() + "/l/" + std::to_string(shortLinks_.size());
    }
    if (shorteningService) return Answer{200, shortLink + "\n", "text/plain"};
    return Answer{200, Json{{"success", true}, {"data", {{"shortlink", shortLink}}}}.dump(), kShortLinksJsonType};
}

}  // namespace sampleserver
