/*
 * Runs two HTTP servers, a front the reader talks to and a sample server behind it. Each front
 * request goes through handle(), which notes its path, fires an awaited arrival, then picks one of
 * three ways: the armed stop, the misbehaving route, or passOn() to the server behind. Waiting
 * answers hang on `released_` and carry the `generation_` they started under; setRoute(),
 * stopAtRequest(), goAway() and stop() raise that number and so let them go. start() comes first,
 * and comeBack() and serveFirstEdition() belong after goAway(), when the front's thread has been
 * joined.
 */
#include "HostileServer.h"

#include <algorithm>

#include <httplib.h>
#include <zlib.h>

#include <chrono>

#include "platform/Values.h"

namespace hostile {

namespace {

constexpr int kMebibyte = 1 << 20;

bool pathMatches(const std::string& pattern, const std::string& path) {
    if (!pattern.empty() && pattern.back() == '*') return path.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
    return path == pattern;
}

// These headers describe how a body travels over one connection. passOn() drops them in both
// directions, because each connection frames its own body and a copied length or encoding could
// contradict it.
bool isHopHeader(const std::string& name) {
    for (const char* hop : {"Content-Length", "Content-Encoding", "Transfer-Encoding", "Connection", "Keep-Alive",
                            "Accept-Encoding"})
        if (strcasecmp(name.c_str(), hop) == 0) return true;
    return false;
}

// Lowest byte first, as the gzip trailer wants it: 0x01020304 goes out as 04 03 02 01. Bits above
// the 32nd, which a 64-bit uLong can hold, are dropped.
void putLittleEndian32(std::string& out, uLong value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

namespace {

// Walks down through objects and stops at the first list on each way, so whatever a list held goes
// with it: {"a":[1,2],"b":{"c":[3]},"d":5} becomes {"a":[],"b":{"c":[]},"d":5}.
void emptyEveryList(platform::Json& value) {
    if (value.is_array()) {
        value = platform::Json::array();
        return;
    }
    if (value.is_object())
        for (auto& [key, member] : value.items()) emptyEveryList(member);
}

}  // namespace

std::string lessThan(const std::string& body) {
    // The signature and 18 zero bytes make the 22-byte end record, which alone is a valid zip.
    if (body.rfind("PK", 0) == 0) return std::string("PK\x05\x06", 4) + std::string(18, '\0');  // an archive of no files
    // A bare JSON number or string has no list to empty, so it falls through to the empty answer.
    if (auto json = platform::parseJson(body); json && (json->is_object() || json->is_array())) {
        emptyEveryList(*json);
        return platform::toJsonText(*json);
    }
    return "";
}

std::string gzipBomb(unsigned long long inflatedBytes) {
    const std::string zeros(kMebibyte, '\0');
    // One mebibyte of zeros as raw deflate blocks ending on a full flush: the blocks refer to
    // nothing before them, so the piece can be repeated as often as wanted.
    z_stream stream{};
    // Negative window bits ask for raw deflate without a wrapper, since the gzip header and
    // trailer are written by hand around the repeated pieces.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string piece(deflateBound(&stream, zeros.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_out = static_cast<uInt>(piece.size());
    // A full flush rather than Z_FINISH: a finished stream would carry a final block, and an
    // inflater would stop after the first piece.
    deflate(&stream, Z_FULL_FLUSH);
    piece.resize(piece.size() - stream.avail_out);
    deflateEnd(&stream);

    // Rounded up to whole mebibytes, so a request for 1.5 MiB gives two pieces; the trailer's
    // length is computed from the pieces, not from `inflatedBytes`.
    const unsigned long long pieces = (inflatedBytes + kMebibyte - 1) / kMebibyte;
    const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    uLong crc = 0;
    // The length is given because the header holds zero bytes, at which a plain C string would
    // end.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    out.reserve(out.size() + piece.size() * pieces + 16);
    for (unsigned long long i = 0; i < pieces; ++i) {
        out += piece;
        // Derives the checksum of the joined data from the two parts' checksums, so the zeros are
        // never run through crc32 again for each repeat.
        crc = crc32_combine(crc, pieceCrc, kMebibyte);
    }
    out += std::string("\x03\x00", 2);  // an empty final block
    putLittleEndian32(out, crc);
    // Gzip stores the length modulo 2^32: 2 GiB is written as 0x80000000, 4 GiB as 0.
    putLittleEndian32(out, static_cast<uLong>((pieces * kMebibyte) & 0xffffffffULL));
    return out;
}

// `firstEdition_` takes its copy before the publication is moved into the server behind; this
// relies on its being declared before `backend_`.
HostileServer::HostileServer(sampleserver::Publication publication)
    : firstEdition_(publication),
      backend_(std::make_unique<sampleserver::SampleServer>(std::move(publication))),
      front_(std::make_unique<httplib::Server>()) {
    backend_->setLogRequests(false);
}

HostileServer::~HostileServer() { stop(); }

bool HostileServer::start(std::string* error) {
    if (!backend_->start(0, error)) return false;
    return listenFront(0, error);
}

// The previous thread must have been joined, since assigning to a joinable std::thread ends the
// program. The port is bound before the new thread starts, so domainURL() is right once this
// returns true. A failed bind leaves `port_` as it was, and comeBack() can be tried again.
bool HostileServer::listenFront(int port, std::string* error) {
    front_ = std::make_unique<httplib::Server>();
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    front_->Get(".*", handler);
    front_->Post(".*", handler);
    const int bound = port > 0 ? (front_->bind_to_port("127.0.0.1", port) ? port : -1) : front_->bind_to_any_port("127.0.0.1");
    if (bound > 0) port_ = bound;
    if (bound <= 0) {
        if (error) *error = "the front server could not bind a port";
        return false;
    }
    thread_ = std::thread([this] { front_->listen_after_bind(); });
    return true;
}

// Held requests are released before the join: the front's thread ends only after its handlers have
// returned.
void HostileServer::goAway() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
    }
    released_.notify_all();
    front_->stop();
    if (thread_.joinable()) thread_.join();
}

// passOn() reads `backend_` without a lock, so the front must be away while it is replaced. The
// new server may get another port, which passOn() asks for anew on each request.
bool HostileServer::serveFirstEdition(std::string* error) {
    backend_->stop();
    backend_ = std::make_unique<sampleserver::SampleServer>(firstEdition_);
    backend_->setLogRequests(false);
    return backend_->start(0, error);
}

bool HostileServer::comeBack(std::string* error) { return listenFront(port_, error); }

void HostileServer::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Makes a second call harmless, such as the destructor's after an explicit stop().
        if (stopping_) return;
        stopping_ = true;
        ++generation_;
    }
    released_.notify_all();
    front_->stop();
    if (thread_.joinable()) thread_.join();
    // Last, because until the join a handler may still be passing a request on to it.
    backend_->stop();
}

void HostileServer::setRoute(std::optional<HostileRoute> route) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        route_ = std::move(route);
        ++generation_;
    }
    hits_ = 0;
    released_.notify_all();
}

std::string HostileServer::domainURL() const { return "http://127.0.0.1:" + std::to_string(port_) + "/6.0/"; }

std::vector<sampleserver::RequestRecord> HostileServer::requests() const { return backend_->requests(); }

// Comparing generations also catches a change made before the wait began, and a spurious wakeup
// does not end it. With `ms` 0 it is a mere check without a pause.
bool HostileServer::waitUnlessReleased(int ms, unsigned generation) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !released_.wait_for(lock, std::chrono::milliseconds(ms),
                               [&] { return stopping_ || generation_ != generation; });
}

bool HostileServer::wasAskedFor(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(asked_.begin(), asked_.end(), [&](const std::string& path) { return path.find(part) != std::string::npos; });
}

void HostileServer::stopAtRequest(int n, Stop how) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted from the requests already noted: after 5 requests, `n` = 2 gives 7, the size
        // `asked_` has once the second one from now is noted.
        stopAt_ = n > 0 ? asked_.size() + static_cast<size_t>(n) : 0;
        stopHow_ = how;
        if (n <= 0) arrival_.reset();
        ++generation_;
    }
    released_.notify_all();
}

// `occurrence` must be at least 1, since the count is lowered before it is compared with zero.
// Nothing held is released here, and an arrival still awaited is replaced.
void HostileServer::stopAfterArrival(const std::string& pathPart, int occurrence, std::function<void()> atArrival, int offset,
                                     Stop how) {
    std::lock_guard<std::mutex> lock(mutex_);
    arrival_ = Arrival{pathPart, occurrence, std::move(atArrival), offset, how};
}

bool HostileServer::stopReached() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopAt_ > 0 && asked_.size() >= stopAt_;
}

std::vector<std::string> HostileServer::requestPaths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
}

bool HostileServer::bumpEdition(int tab, const std::string& categoryId) { return backend_->bumpEdition(tab, categoryId); }

void HostileServer::handle(const httplib::Request& req, httplib::Response& res) {
    std::optional<HostileRoute> route;
    std::optional<Stop> stop;
    unsigned generation = 0;
    std::function<void()> atArrival;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        asked_.push_back(req.path);
        // The count is lowered only for a matching path, as the tests run left to right.
        if (arrival_ && req.path.find(arrival_->pathPart) != std::string::npos && --arrival_->left == 0) {
            atArrival = std::move(arrival_->action);
            if (arrival_->offset > 0) {
                // `asked_` already holds this request, hence the minus one: if it is the 8th,
                // offset 1 stops the 8th itself and offset 3 the 10th.
                stopAt_ = asked_.size() - 1 + static_cast<size_t>(arrival_->offset);
                stopHow_ = arrival_->how;
            }
            arrival_.reset();
        }
    }
    // Runs without the lock, because the action may call methods that take `mutex_`. Route and
    // stop are read afterwards, so what it changes already applies to this request.
    if (atArrival) atArrival();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (route_ && pathMatches(route_->path, req.path)) route = route_;
        if (stopAt_ > 0 && asked_.size() == stopAt_) stop = stopHow_;
        generation = generation_;
    }
    // A stop goes before a misbehaving route, and a stopped request does not count as a hit.
    if (stop == Stop::Hold) {
        while (waitUnlessReleased(60 * 1000, generation)) {
        }
        res.status = 503;
        return;
    }
    if (stop == Stop::Refuse) {
        res.status = 200;
        res.set_content("<html><body><h1>Down for maintenance</h1></body></html>", "text/html");
        return;
    }
    if (stop == Stop::Fail) {
        res.status = 500;
        res.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
        return;
    }
    if (stop == Stop::Less) {
        passOn(req, res);
        const std::string type = res.get_header_value("Content-Type");
        res.headers.erase("Content-Type");
        res.status = 200;
        res.set_content(lessThan(res.body), type.empty() ? "application/octet-stream" : type);
        return;
    }
    if (stop == Stop::Cut) {
        passOn(req, res);
        // The provider runs after handle() has returned, so it shares ownership of the body. Of
        // 1001 bytes it sends 500, then is called at offset 500 and returns false, which breaks
        // the answer off.
        auto whole = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        res.headers.erase("Content-Type");
        // The length announced is the whole answer's; half of it comes, then the connection ends.
        res.set_content_provider(whole->size(), type.empty() ? "application/octet-stream" : type,
                                 [whole](size_t offset, size_t, httplib::DataSink& sink) {
                                     const size_t half = whole->size() / 2;
                                     if (offset >= half) return false;
                                     return sink.write(whole->data() + offset, half - offset);
                                 });
        return;
    }
    // Handled here because misbehave() is not given the request that passOn() needs.
    if (route && route->misbehaviour == Misbehaviour::Cut) {
        ++hits_;
        passOn(req, res);
        auto whole = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        const std::string type = res.get_header_value("Content-Type");
        res.set_content_provider(whole->size(), type.empty() ? route->contentType : type,
                                 [whole](size_t offset, size_t, httplib::DataSink& sink) {
                                     const size_t half = whole->size() / 2;
                                     if (offset >= half) return false;  // the connection closes here
                                     return sink.write(whole->data() + offset, half - offset);
                                 });
    } else if (route) {
        ++hits_;
        misbehave(*route, res);
    } else {
        if (const int delay = delayMs_.load(); delay > 0) {
            unsigned generation;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                generation = generation_;
            }
            if (!waitUnlessReleased(delay, generation)) return;
        }
        passOn(req, res);
    }
}

// The chunked providers outlive this call and the caller's `route`, so they capture just `this`
// and the generation.
void HostileServer::misbehave(const HostileRoute& route, httplib::Response& res) {
    unsigned generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation = generation_;
    }
    res.status = 200;
    switch (route.misbehaviour) {
    case Misbehaviour::Text:
        res.status = route.status;
        res.set_content(route.body, route.contentType);
        return;
    case Misbehaviour::Endless:
        res.set_chunked_content_provider(route.contentType, [this, generation](size_t, httplib::DataSink& sink) {
            // Built once and shared by all such answers; each repeat opens a further list and none
            // is closed.
            static const std::string chunk = [] {
                std::string text = "[";
                while (text.size() < 64 * 1024) text += "1234567890,";
                return text;
            }();
            if (!waitUnlessReleased(0, generation)) return false;
            return sink.write(chunk.data(), chunk.size());
        });
        return;
    case Misbehaviour::GzipBomb: {
        static const std::string bomb = gzipBomb(2ULL << 30);
        res.set_header("Content-Encoding", "gzip");
        // A type that is not compressed again on the way out.
        res.set_content(bomb, "application/octet-stream");
        return;
    }
    case Misbehaviour::Trickle:
        res.set_chunked_content_provider(route.contentType, [this, generation](size_t offset, httplib::DataSink& sink) {
            // The first byte goes at once, each later one after a second; a release cuts the wait
            // short and ends the body.
            if (offset > 0 && !waitUnlessReleased(1000, generation)) return false;
            return sink.write("[", 1);
        });
        return;
    case Misbehaviour::Silence:
        while (waitUnlessReleased(60 * 1000, generation)) {
        }
        res.status = 503;
        return;
    case Misbehaviour::Cut:
        return;  // answered in handle(), from the honest answer
    }
}

void HostileServer::passOn(const httplib::Request& req, httplib::Response& res) {
    // A client per request, so handlers running at the same time share no connection.
    httplib::Client client("127.0.0.1", backend_->port());
    client.set_read_timeout(30, 0);
    httplib::Request forwarded;
    forwarded.method = req.method;
    // The target keeps the query string, which `path` lacks.
    forwarded.path = req.target;
    // The Host header goes along: the publication's texts name the server the reader asked.
    for (const auto& [name, value] : req.headers)
        if (!isHopHeader(name)) forwarded.headers.emplace(name, value);
    forwarded.body = req.body;
    auto answer = client.send(forwarded);
    if (!answer) {
        res.status = 502;
        return;
    }
    res.status = answer->status;
    for (const auto& [name, value] : answer->headers)
        if (!isHopHeader(name)) res.headers.emplace(name, value);
    res.body = answer->body;
}

}  // namespace hostile
