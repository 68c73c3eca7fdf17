#include "SampleServer.h"

#include "SamplePhotos.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/TextReplace.h"
#include "ViewerAccounts.h"

namespace sampleserver {

using platform::parseJson;
using platform::toJsonText;

namespace {

// Exactly these texts, so that the server gzips JSON and scripts for clients that accept it.
const char* const kJson = "application/json";
const char* const kHtml = "text/html; charset=utf-8";
const char* const kText = "text/plain; charset=utf-8";
const char* const kResourceFolder = "resources_6.0.x";
const char* const kContentBase = "6.0";

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Path segments, percent-decoded; repeated "/" (as in "6.0//search/N") fold away.
std::vector<std::string> segmentsOf(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(percentDecoded(path.substr(start, slash - start)));
        start = slash + 1;
    }
    return parts;
}

// Pictures (6.0/apps/<net>/images/..., the gallery's below images/gallery/) and template resources (resources_6.0.x/...) may be reused
// for an hour, as a content server declares them.
bool isReusable(const std::vector<std::string>& parts) {
    if (parts.size() >= 2 && parts[0] == kResourceFolder) return true;
    return (parts.size() == 5 || parts.size() == 6) && parts[0] == kContentBase && parts[1] == "apps" &&
           parts[3] == "images";
}

// Query pairs as received (raw), first value of a key wins.
std::string queryValue(const std::string& query, const std::string& key) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        std::string pair = query.substr(start, amp - start);
        size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) return eq == std::string::npos ? "" : percentDecoded(pair.substr(eq + 1));
        start = amp + 1;
    }
    return "";
}

std::string contentTypeFor(const std::string& name) {
    static const std::pair<const char*, const char*> types[] = {
        {".json", kJson},           {".html", kHtml},          {".htm", kHtml},
        {".css", "text/css; charset=utf-8"}, {".js", "application/javascript"},
        {".png", "image/png"},      {".jpg", "image/jpeg"},    {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},      {".svg", "image/svg+xml"}, {".woff", "font/woff"},
        {".woff2", "font/woff2"},   {".ttf", "font/ttf"},      {".otf", "font/otf"},
        {".eot", "application/vnd.ms-fontobject"},             {".txt", kText},
    };
    std::string name_ = lower(name);
    for (auto& [ext, type] : types)
        if (name_.ends_with(ext)) return type;
    return "application/octet-stream";
}

bool isText(const std::string& contentType) {
    return contentType.starts_with("text/") || contentType.starts_with("application/json") ||
           contentType.starts_with("application/javascript") || contentType.starts_with("image/svg");
}


// The values an analytics record carries after its route word; 0 for any other word.
size_t analyticsRecordSegments(const std::string& route) {
    if (route == "recordAppSessionLength") return 4;  // network id, seconds, device id, device kind
    if (route == "recordArticleView") return 6;       // network id, article, device id, category, device type, orientation
    if (route == "recordShare") return 5;             // network id, article, channel, device id, device type
    return 0;
}

bool isNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(),
                                        [](unsigned char c) { return std::isdigit(c); }) &&
           text != "-";
}

std::string errorJson(const std::string& reason) {
    return toJsonText(Json{{"success", "0"}, {"reason", reason}});
}

std::string htmlPage(int status, const std::string& title) {
    return "<!DOCTYPE html><html><head><title>" + std::to_string(status) + " " + title +
           "</title></head><body><h1>" + title + "</h1></body></html>\n";
}

// Text put into a page as text: '<' and '&' escaped.
std::string escapedText(const std::string& text) {
    std::string safe;
    for (char c : text) safe += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    return safe;
}

// The publication's about page (a plain web page, no template): its name, and a line on what
// it is. Names of generated publications are plain words; '<' and '&' are escaped all the same.
std::string aboutPage(const std::string& name) {
    const std::string safe = escapedText(name);
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\"><title>About " + safe +
           "</title><style>body{margin:0;font-family:sans-serif;background:#f1efe8;color:#222}"
           "h1{margin:0;padding:16px;background:#1f3d5c;color:#fff;font-size:22px}p{padding:0 16px}</style></head>"
           "<body><h1 id=\"about\">About " + safe + "</h1><p>" + safe +
           " is a made-up publication served by the sample server.</p></body></html>\n";
}

// An article as a page to print or keep as a PDF: its title and its body (the publisher's own
// HTML), with no template. Once loaded it tells the reader that it has rendered, as template
// pages do, so that the reader may lay it out.
// An article's page as it reads on paper (the print version, which says when it has rendered) or
// on the publication's public site.
std::string articlePage(const Json& item, const std::string& publicationName, bool reportsRendered) {
    auto field = [&item](const char* key) {
        const auto found = item.find(key);
        return found != item.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const std::string title = escapedText(field("item_title"));
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title>"
           "<style>body{margin:24px;font-family:serif;color:#111;background:#fff}"
           "h1{font-size:28px;margin:0 0 6px}.source{font-family:sans-serif;font-size:13px;color:#555}"
           "p{font-size:17px;line-height:1.5}</style></head><body>"
           "<p class=\"source\">" + escapedText(publicationName) + " &middot; " +
           escapedText(field("item_addDateTime")) + "</p><h1 id=\"title\">" + title + "</h1>" +
           "<div id=\"body\">" + field("item_description") + "</div>" +
           (reportsRendered ? "<script>addEventListener('load',function(){setTimeout(function(){location='http://appsurl/finished';},0);});"
                              "</script>"
                            : "") +
           "</body></html>\n";
}

std::string printPage(const Json& item, const std::string& publicationName) { return articlePage(item, publicationName, true); }

// The page the article page opens in a floating panel: the week's tides, a link to the events
// and the panel's own close link.
std::string popoverPage(const std::string& serverRoot) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\"><title>Tide table</title>"
           "<style>body{margin:0;font-family:sans-serif;background:#fdfcf8;color:#222}"
           "h1{margin:0;padding:10px 14px;background:#1f3d5c;color:#fff;font-size:18px}"
           "table{margin:10px 14px;border-collapse:collapse}td{padding:3px 10px;border-bottom:1px solid #ddd}"
           "p{margin:8px 14px}</style></head><body><h1 id=\"tides\">Tide table</h1>"
           "<table><tr><td>Monday</td><td>High 06:12</td><td>Low 12:30</td></tr>"
           "<tr><td>Tuesday</td><td>High 06:58</td><td>Low 13:15</td></tr>"
           "<tr><td>Wednesday</td><td>High 07:41</td><td>Low 13:59</td></tr></table>"
           "<p><a id=\"tide-event\" href=\"" + serverRoot + "/v1.0/40374/event/regatta?tmpl=card.html\">Summer regatta</a>"
           " &middot; <a id=\"tide-close\" href=\"http://appsurl/close\">Close</a></p></body></html>\n";
}

// Ends the connection that carries `req` without an answer: its socket is found among the
// process's descriptors by its two ports and shut down, so the client sees the connection close.
void dropConnection(const httplib::Request& req) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (fd <= 2) continue;
        sockaddr_in local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    ::closedir(dir);
}

}  // namespace

std::string RequestRecord::header(const std::string& name) const {
    for (auto& [key, value] : headers)
        if (lower(key) == lower(name)) return value;
    return "";
}

SampleServer::SampleServer(Publication publication) {
    editions_.push_back(std::make_shared<const Publication>(std::move(publication)));
}

std::shared_ptr<const Publication> SampleServer::current() const {
    std::lock_guard lock(publicationMutex_);
    return editions_.back();
}

bool SampleServer::bumpEdition(int tab, const std::string& categoryId, const std::string& bundleURL) {
    return serveNextEdition(tab, categoryId, bundleURL);
}

namespace {

// Stamps have whole seconds: an edition made within the second of the last one is stamped a
// second later, so that every edition reads as newer than the one before it.
double nextEditionTime() {
    static std::mutex mutex;
    static double last = 0;
    std::lock_guard lock(mutex);
    last = std::max(std::floor(platform::currentTime()), last + 1);
    return last;
}

}  // namespace

bool SampleServer::serveNextEdition(int tab, const std::string& categoryId, const std::string& bundleURL) const {
    std::lock_guard lock(publicationMutex_);
    auto next = std::make_shared<Publication>(*editions_.back());
    const std::string stamp = platform::formatDate(nextEditionTime(), "yyyy-MM-dd HH:mm:ss");
    std::string bundle = bundleURL;
    if (tab == 0 && bundle.empty()) {
        // The new design comes as a bundle of this server's own making.
        const std::string name = "bundle/design-" + std::to_string(editions_.size() + 1) + ".zip";
        std::string zip = designBundle(*next);
        if (zip.empty()) return false;
        next->resources[name] = std::move(zip);
        bundle = resourceURL() + "/" + next->netId + "/" + name;
    }
    if (!next->bumpEdition(tab, stamp, categoryId, bundle)) return false;
    editions_.push_back(std::move(next));
    return true;
}

// A zip is no text that its answer could fill in: the bundle's texts name the server by the
// address the bundle is announced with, as the templates it serves name it.
std::string SampleServer::designBundle(const Publication& publication) const {
    return publication.designBundleZip([this](const std::string& entry, const std::string& bytes) {
        // The all-templates answers are JSON without a name that says so.
        const std::string type = entry.ends_with("/getAllActiveTemplate") ? kJson : contentTypeFor(entry);
        return filledIn(bytes, type, rootURL());
    });
}

SampleServer::~SampleServer() {
    stop();
}

bool SampleServer::start(int port, std::string* error) {
    stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    server_ = std::make_unique<httplib::Server>();
    // httplib's default shares the port (SO_REUSEPORT), so a second server on a taken port
    // would start and take half of the connections: take the address alone.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    // A request that names no length and is not chunked carries no body (curl -X POST without -d):
    // waiting for one would end in the read timeout and a 400. Others are read whole.
    auto withBody = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content) {
        httplib::Request read = req;
        if (req.has_header("Content-Length") || req.get_header_value("Transfer-Encoding") == "chunked")
            content([&read](const char* data, size_t size) {
                read.body.append(data, size);
                return true;
            });
        handle(read, res);
    };
    server_->Get(".*", handler);
    server_->Post(".*", withBody);
    server_->Put(".*", withBody);
    server_->Patch(".*", withBody);
    server_->Delete(".*", withBody);
    server_->Options(".*", handler);
    int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                          : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(port);
        server_.reset();
        return false;
    }
    port_ = bound;
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // Until the thread is listening, httplib's stop() would be a no-op and a stop right after
    // the start would never end: wait for it (the socket is bound, so connections queue meanwhile).
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void SampleServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

bool SampleServer::running() const {
    return server_ && server_->is_running();
}

std::string SampleServer::rootURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}
std::string SampleServer::domainURL() const {
    return rootURL() + "/" + kContentBase + "/";
}
std::string SampleServer::resourceURL() const {
    return rootURL() + "/" + kResourceFolder;
}
std::string SampleServer::pnsURL() const {
    return rootURL() + "/pns/";
}
std::string SampleServer::apiURL() const {
    return rootURL() + "/v1.0/";
}

void SampleServer::addRouteKnob(RouteKnob knob) {
    std::lock_guard lock(mutex_);
    knobs_.push_back(std::move(knob));
}

void SampleServer::clearRouteKnobs() {
    std::lock_guard lock(mutex_);
    knobs_.clear();
}

void SampleServer::requireSignIn(std::string signInURL, std::string acceptedToken) {
    std::lock_guard lock(mutex_);
    signInRequired_ = true;
    signInURL_ = std::move(signInURL);
    acceptedToken_ = std::move(acceptedToken);
}

void SampleServer::stopRequiringSignIn() {
    std::lock_guard lock(mutex_);
    signInRequired_ = false;
}

void SampleServer::setLogRequests(bool on) {
    std::lock_guard lock(mutex_);
    logRequests_ = on;
}

void SampleServer::setRequestLogFile(std::string path) {
    std::lock_guard lock(mutex_);
    requestLogFile_ = std::move(path);
}

std::vector<RequestRecord> SampleServer::requests() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void SampleServer::clearRequests() {
    std::lock_guard lock(mutex_);
    records_.clear();
    answered_ = 0;
}

bool SampleServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return answered_ >= count; });
}

std::optional<RouteKnob> SampleServer::takeKnob(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = knobs_.begin(); it != knobs_.end(); ++it) {
        if (!it->method.empty() && it->method != method) continue;
        bool prefix = it->path.ends_with("*");
        std::string pattern = prefix ? it->path.substr(0, it->path.size() - 1) : it->path;
        if (prefix ? !path.starts_with(pattern) : path != pattern) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        RouteKnob knob = *it;
        if (it->times > 0 && --it->times == 0) knobs_.erase(it);
        return knob;
    }
    return std::nullopt;
}

bool SampleServer::waitUnlessStopping(int ms) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
}

std::string SampleServer::filledIn(std::string body, const std::string& contentType, const std::string& root) const {
    if (!isText(contentType)) return body;
    body = platform::replaceAll(body, kServerPlaceholder, root);
    if (const std::string outside = outsideRoot(); !outside.empty()) body = platform::replaceAll(body, kOutsidePlaceholder, outside);
    return body;
}

std::string SampleServer::serverRoot(const httplib::Request& req) const {
    // The Host header names us as the client reached us; only a plain host[:port] is taken, so
    // that nothing of the request is written into the pages beyond a host name.
    std::string host = req.get_header_value("Host");
    bool plain = !host.empty() && host.size() < 256 && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
    return "http://" + (plain ? host : "127.0.0.1:" + std::to_string(port_));
}

void SampleServer::handle(const httplib::Request& req, httplib::Response& res) {
    RequestRecord record;
    record.method = req.method == "HEAD" ? "GET" : req.method;
    size_t mark = req.target.find('?');
    record.path = req.target.substr(0, mark);
    record.query = mark == std::string::npos ? "" : req.target.substr(mark + 1);
    for (auto& [key, value] : req.headers) record.headers.emplace_back(key, value);
    record.body = req.body;
    if (auto context = parseJson(req.body); context && context->is_object()) {
        record.requestContext = *context;
        record.deviceId = platform::textForKey(*context, "device_id");
    }
    if (record.deviceId.empty()) record.deviceId = req.get_header_value("ZL_DEVICE_ID");
    std::string authorization = req.get_header_value("Authorization");
    if (authorization.starts_with("Bearer ")) record.bearerToken = authorization.substr(7);
    auto parts = segmentsOf(record.path);
    record.phone = queryValue(record.query, "dev") == "smartphone" ||
                   (!parts.empty() && parts.back() == "smartphone");
    record.preview = queryValue(record.query, "preview") == "true";

    size_t index;
    {
        std::lock_guard lock(mutex_);
        index = records_.size();
        records_.push_back(record);
    }

    std::optional<RouteKnob> knob = takeKnob(record.method, record.path);
    if (knob && knob->delayMs > 0 && !waitUnlessStopping(knob->delayMs)) knob->drop = true;
    if (knob && knob->drop) {
        dropConnection(req);
        record.dropped = true;
        finish(index, record);
        res.status = 500;
        return;
    }

    // ---- the echo's stall ----
    if (const int stall = echoStallMilliseconds(parts, record.query); stall > 0) waitUnlessStopping(stall);
    Answer answer = route(record);
    if (knob && knob->body) {
        answer.body = *knob->body;
        answer.contentType = knob->contentType;
        answer.status = 200;
    }
    if (knob && knob->status) answer.status = *knob->status;
    answer.body = filledIn(std::move(answer.body), answer.contentType, serverRoot(req));

    // A whole answer to a request for byte ranges (a player seeking in a video) is left to the
    // HTTP layer, which answers 206 with the ranges asked for.
    const bool ranged = answer.status == 200 && req.has_header("Range") && !(knob && knob->bodyBytes);
    if (!ranged) res.status = answer.status;
    if (answer.status == 200 && !(knob && knob->body) && isReusable(parts)) res.set_header("Cache-Control", "public, max-age=3600");
    if (knob && knob->bodyBytes)
        sendCutBody(*knob, answer, res);
    else
        res.set_content(answer.body, answer.contentType.c_str());
    if (!answer.location.empty()) res.set_header("Location", answer.location);
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    record.status = answer.status;
    finish(index, record);
}

void SampleServer::finish(size_t index, const RequestRecord& record) {
    std::string logFile;
    bool log;
    {
        std::lock_guard lock(mutex_);
        if (index < records_.size()) records_[index] = record;
        ++answered_;
        logFile = requestLogFile_;
        log = logRequests_;
    }
    changed_.notify_all();

    // Tokens are secrets: the console and the log file say only whether one came. A push
    // registration carries the device's push token and id in its path.
    std::string path = record.path;
    if (const auto parts = segmentsOf(path); parts.size() >= 5 && parts[0] == "pns" && parts[1] == "register") {
        path = "/pns/register/" + parts[2] + "/(withheld)/(withheld)";
        for (size_t i = 5; i < parts.size(); ++i) path += "/" + parts[i];
    }
    // The sign-in page's address carries the device id.
    const bool signInPage = path.rfind("/oauth/", 0) == 0;
    std::string target = path + (record.query.empty() ? "" : signInPage ? "?(withheld)" : "?" + record.query);
    if (log)
        ZVLog("[SAMPLE_SERVER] %s %s -> %s (body %zu bytes%s%s%s)", record.method.c_str(), target.c_str(),
              record.dropped ? "dropped" : std::to_string(record.status).c_str(), record.body.size(),
              record.requestContext ? ", request context" : "",
              record.deviceId.empty() ? "" : (", device " + record.deviceId).c_str(),
              record.bearerToken.empty() ? "" : ", bearer token");
    if (!logFile.empty()) {
        Json headers = Json::object();
        for (auto& [key, value] : record.headers)
            headers[key] = lower(key) == "authorization" ? std::string("(withheld)") : value;
        // The viewer mode's account forms carry passwords.
        const std::string body = isViewerAccountRoute(segmentsOf(record.path)) ? std::string("(withheld)") : record.body;
        Json line = {{"method", record.method}, {"path", path},   {"query", signInPage ? std::string("(withheld)") : record.query},
                     {"headers", headers},      {"body", body},   {"phone", record.phone},
                     {"preview", record.preview}, {"status", record.status}, {"dropped", record.dropped}};
        std::lock_guard lock(logFileMutex_);
        std::ofstream out(logFile, std::ios::app);
        out << toJsonText(line) + "\n";
    }
}

bool SampleServer::guarded(const std::vector<std::string>& s) const {
    if (s.size() < 2) return false;
    return (s[0] == "cache" && s[1] == "cacheStatus") ||
           (s[0] == "getjson" && (s[1] == "jsonObject" || s[1] == "skeleton" || s[1] == "articles")) ||
           (s[0] == "ajax" && s[1] == "search");
}

SampleServer::Answer SampleServer::route(const RequestRecord& record) const {
    const auto edition = current();
    const Publication& publication_ = *edition;
    auto parts = segmentsOf(record.path);
    // The demo's control path (the server listens on the loopback address only).
    if (parts.size() == 2 && parts[0] == "control" && parts[1] == "bump") {
        if (record.method != "POST") return {405, errorJson("method not allowed"), kJson};
        const std::string tab = queryValue(record.query, "tab");
        const bool digits = !tab.empty() && tab.size() < 3 && std::all_of(tab.begin(), tab.end(), ::isdigit);
        if (!digits || !serveNextEdition(std::stoi(tab), queryValue(record.query, "category"), queryValue(record.query, "bundle")))
            return {400, errorJson("no such tab or category"), kJson};
        return {200, R"({"status":"true"})", kJson};
    }
    const std::string& net = publication_.netId;
    const std::string& method = record.method;

    if (parts.size() >= 2 && parts[0] == kResourceFolder) {
        if (method != "GET") return {405, errorJson("method not allowed"), kJson};
        std::string relative;
        for (size_t i = 2; i < parts.size(); ++i) relative += (i > 2 ? "/" : "") + parts[i];
        auto found = publication_.resources.find(relative);
        if (parts[1] != net || found == publication_.resources.end())
            return {404, htmlPage(404, "Not Found"), kHtml};
        return {200, found->second, contentTypeFor(relative)};
    }
    // Viewer mode: the account service's sign-in and the password reset.
    if (auto account = routeViewerAccounts(method, parts, record.body, publication_))
        return {account->status, std::move(account->body), std::move(account->contentType)};
    // Viewer mode: the workspace status object and page, the terms and the support form.
    if (auto page = routeViewerPages(method, parts, publication_))
        return {page->status, std::move(page->body), std::move(page->contentType)};
    if (auto shortLink = routeShortLinks(method, parts, record)) return *shortLink;
    if (auto video = routeVideo(parts, record)) return *video;
    if (auto signIn = routeOAuthSignIn(parts, method)) return *signIn;
    if (auto echo = routeEcho(parts, record)) return *echo;
    if (auto social = routeSocialPages(parts, record)) return *social;
    // The publication's public site: "4.0/article/<net>/<category>/<item>" is an article's page.
    if (parts.size() == 5 && parts[0] == "4.0" && parts[1] == "article") {
        if (method != "GET") return {405, errorJson("method not allowed"), kJson};
        const Json* item = parts[2] == net ? publication_.findArticle(parts[3], parts[4]) : nullptr;
        if (!item) return {404, htmlPage(404, "Not Found"), kHtml};
        return {200, articlePage(*item, publication_.name, false), kHtml};
    }
    if (parts.empty() || parts[0] != kContentBase) {
        if (!parts.empty() && parts[0] == "pns") {
            const std::vector<std::string> rest(parts.begin() + 1, parts.end());
            if (auto push = routePush(rest, method)) return *push;
        }
        if (auto generic = routeGeneric(parts, record)) return *generic;
        bool platformBase = !parts.empty() && (parts[0] == "pns" || parts[0] == "v1.0");
        if (platformBase) return {404, errorJson("not served by the sample server"), kJson};
        return {404, htmlPage(404, "Not Found"), kHtml};
    }
    std::vector<std::string> s(parts.begin() + 1, parts.end());
    if (s.size() < 2) return {404, htmlPage(404, "Not Found"), kHtml};

    // The viewer mode's launch record names the user, the user account, the account and the app.
    if (s[0] == "records" && s[1] == "recordViewerApplaunch") {
        if (method != "GET") return {405, errorJson("method not allowed"), kJson};
        if (s.size() != 6) return {404, errorJson("a launch record has four values"), kJson};
        return {200, toJsonText(Json{{"status", "ok"}}), kJson};
    }
    // The advertisement page app settings may name as the inline ad page ("adPage"): on the
    // content base, so that it loads in place in an article's page.
    if (s[0] == "ads" && s.size() == 3 && s[2] == "inline.html") {
        if (method != "GET") return {405, errorJson("method not allowed"), kJson};
        auto found = publication_.resources.find("ads/inline.html");
        if (s[1] != net || found == publication_.resources.end()) return {404, htmlPage(404, "Not Found"), kHtml};
        return {200, found->second, kHtml};
    }
    // Reviews name the network id in their own places.
    if (auto reviews = routeReviews(s, record)) return *reviews;
    if (auto books = routeBooks(s, record)) return *books;
    if (auto custom = routeCustomContent(s, record)) return *custom;
    if (auto social = routeSocial(s, record)) return *social;
    // The network id sits third in settings, cache and getjson paths, second elsewhere.
    bool thirdIsNet = s[0] == "settings" || s[0] == "cache" || s[0] == "getjson" || s[0] == "ajax";
    const std::string& pathNet = thirdIsNet ? (s.size() > 2 ? s[2] : std::string()) : s[1];
    // Analytics records are taken for any network id: the platform's analytics base serves every app.
    bool statistics = s[0] == "ajax" && analyticsRecordSegments(s[1]) > 0;
    if (!statistics && pathNet != net) return {404, errorJson("unknown network id"), kJson};

    bool signInRequired;
    std::string signInURL, acceptedToken;
    {
        std::lock_guard lock(mutex_);
        signInRequired = signInRequired_;
        signInURL = signInURL_;
        acceptedToken = acceptedToken_;
    }
    if (guarded(s) && signInRequired && (acceptedToken.empty() || record.bearerToken != acceptedToken)) {
        if (signInURL.empty()) return {401, errorJson("sign-in required"), kJson};
        return {401, toJsonText(Json{{"conf", {{"oAuth", {{"url", signInURL}}}}}}), kJson};
    }
    return routeContent(s, method, record, queryValue(record.query, "tmpl"));
}

SampleServer::Answer SampleServer::routeContent(const std::vector<std::string>& s, const std::string& method,
                                                const RequestRecord& record,
                                                const std::string& templateName) const {
    const auto edition = current();
    const Publication& p = *edition;
    auto allow = [&](std::initializer_list<const char*> methods) {
        return std::any_of(methods.begin(), methods.end(), [&](const char* m) { return method == m; });
    };
    const Answer notAllowed{405, errorJson("method not allowed"), kJson};
    const Answer notFound{404, htmlPage(404, "Not Found"), kHtml};
    auto json = [](const Json& value) { return Answer{200, toJsonText(value), kJson}; };
    auto page = [&](const std::string& kind, const std::string& name) {
        if (!allow({"POST", "GET"})) return notAllowed;
        auto html = p.templatePage(kind, name, record.phone);
        return html ? Answer{200, *html, kHtml} : notFound;
    };
    const std::string& a = s[0];
    const std::string& b = s[1];

    if (a == "settings" && b == "getSettings" && s.size() == 4 && (s[3] == "tablet" || s[3] == "smartphone")) {
        if (!allow({"POST"})) return notAllowed;
        return {200, s[3] == "smartphone" ? p.phoneSettings : p.tabletSettings, kJson};
    }
    if (a == "localization" && s.size() <= 3) return allow({"GET"}) ? Answer{200, p.messages, kJson} : notAllowed;
    if (a == "cache" && b == "cacheStatus" && s.size() == 3)
        return allow({"POST"}) ? Answer{200, p.cacheStatus, kJson} : notAllowed;
    if (a == "cache" && b == "status" && s.size() == 4)
        return allow({"GET"}) ? Answer{200, p.statusStampOfTab(s[3]), kText} : notAllowed;

    if (auto favourites = routeFavourites(s, method)) return *favourites;
    if (auto search = routeSearch(s, method)) return *search;
    if (a == "getjson" && s.size() >= 3) {
        std::vector<std::string> rest(s.begin() + 3, s.end());
        if (b == "jsonObject" || b == "articles") {
            // Pages' data requests ask for more articles with a plain GET.
            if (!(b == "articles" ? allow({"POST", "GET"}) : allow({"POST"}))) return notAllowed;
            // [cid] then page segments "/offset/count"; the last pair counts.
            std::string cid = rest.empty() ? "" : rest[0];
            long offset = 0, count = -1;
            bool paged = rest.size() >= 3;
            if (rest.size() > 1 && (rest.size() % 2 == 0)) return notFound;
            for (size_t i = 1; i + 1 < rest.size(); i += 2) {
                if (!isNumber(rest[i]) || !isNumber(rest[i + 1])) return notFound;
                offset = std::atol(rest[i].c_str());
                count = std::atol(rest[i + 1].c_str());
            }
            if (b == "articles") return cid.empty() ? notFound : json(p.articlesOf(cid, offset, count));
            if (cid == "-1" && !paged) return json(p.contentObject());
            Json answer = Json::object();
            if (cid.empty() || cid == "-1") {
                answer["json"] = p.contentObject(offset, count);
            } else {
                const Json* category = p.findCategory(cid);
                answer["json"] = category ? p.categoryWithArticles(*category, offset, count) : Json(nullptr);
            }
            answer["skeleton"] = p.skeleton();
            return json(answer);
        }
        if (b == "skeleton" && rest.empty()) return allow({"POST"}) ? json(p.skeleton()) : notAllowed;
        if (b == "article" && rest.size() == 2) {
            if (!allow({"POST"})) return notAllowed;
            const Json* item = p.findArticle(rest[0], rest[1]);
            return item ? json(*item) : Answer{404, errorJson("no such article"), kJson};
        }
        if (b == "ads" && rest.empty()) return allow({"GET"}) ? Answer{200, p.ads, kJson} : notAllowed;
        // The slideshow page's style (the route has two slashes before the network id).
        if (b == "settings" && rest.empty()) return allow({"GET"}) ? Answer{200, p.style, kJson} : notAllowed;
        if (b == "getTmplNames" && rest.size() == 1)
            return allow({"GET", "POST"}) ? json(p.templateNames(rest[0], record.phone)) : notAllowed;
        if (b == "getAllActiveTmpl" && (rest.empty() || (rest.size() == 1 && rest[0] == "smartphone")))
            return allow({"POST"}) ? json(p.allActiveTemplates(record.phone)) : notAllowed;
        return notFound;
    }

    if (a == "categories") return page("categories", s.size() >= 3 && s[2] != "0" ? s[2] : templateName);
    if (a == "articles") return page("articles", s.size() >= 4 ? s[3] : templateName);
    if (a == "article") return page("article", s.size() >= 4 ? s[3] : "");
    if (a == "toolbar" && s.size() == 3) return page("toolbars", s[2]);
    if ((a == "search" || a == "favorites" || a == "sections") && s.size() == 2) return page(a, "");
    // ---- the community page ----
    if (a == "community" && s.size() == 2) return page(a, templateName);
    if (a == "about" && s.size() == 2) return allow({"GET"}) ? Answer{200, aboutPage(p.name), kHtml} : notAllowed;
    // An article's page to print: print/<net>/<category>/<item>.
    if (a == "print" && s.size() == 4) {
        if (!allow({"GET"})) return notAllowed;
        const Json* item = p.findArticle(s[2], s[3]);
        return item ? Answer{200, printPage(*item, p.name), kHtml} : notFound;
    }
    // The photo gallery's caption template ("{{@1}}" stands for a photo's caption).
    if (a == "photoCaption" && s.size() == 2) {
        if (!allow({"GET"})) return notAllowed;
        auto found = p.resources.find("captions/photo-caption.html");
        return found == p.resources.end() ? notFound : Answer{200, found->second, kHtml};
    }
    if (a == "popover" && s.size() == 2 && s[1] == p.netId)
        return allow({"GET"}) ? Answer{200, popoverPage(rootURL()), kHtml} : notAllowed;

    if (a == "device") return allow({"POST", "GET"}) ? Answer{200, toJsonText(Json{{"success", "1"}}), kJson} : notAllowed;
    if (a == "ajax" && analyticsRecordSegments(b) > 0) {
        if (!allow({"POST"})) return notAllowed;
        if (s.size() != 2 + analyticsRecordSegments(b)) return notFound;
        return {200, toJsonText(Json{{"success", "1"}}), kJson};
    }
    if (a == "apps" && s.size() == 4 && s[2] == "images") {
        if (!allow({"GET"})) return notAllowed;
        auto found = p.images.find(s[3]);
        return found == p.images.end() ? notFound : Answer{200, found->second, contentTypeFor(s[3])};
    }
    // The gallery's photos, drawn on first request.
    if (a == "apps" && s.size() == 5 && s[2] == "images" && s[3] == "gallery") {
        if (!allow({"GET"})) return notAllowed;
        const auto photo = galleryPhoto(s[4]);
        return photo ? Answer{200, *photo, "image/png"} : notFound;
    }
    if (a == "documents" && s.size() == 3) {
        if (!allow({"GET"})) return notAllowed;
        auto found = p.documents.find(s[2]);
        if (found == p.documents.end()) return notFound;
        return {200, found->second, s[2].ends_with(".pdf") ? "application/pdf" : contentTypeFor(s[2])};
    }
    return notFound;
}

void SampleServer::setOutsideRoot(std::string root) {
    std::lock_guard<std::mutex> lock(mutex_);
    outsideRoot_ = std::move(root);
}

std::string SampleServer::outsideRoot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outsideRoot_;
}

}  // namespace sampleserver
