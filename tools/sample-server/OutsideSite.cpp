#include "OutsideSite.h"

#include <chrono>

namespace sampleserver {

namespace {

// Both texts go into the page as they are, so they must already be valid HTML; the title appears
// in the head and as the heading.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{font-family:sans-serif;margin:24px}a{display:block;margin:14px 0;font-size:20px}"
           "</style></head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

}  // namespace

OutsideSite::OutsideSite() = default;

// The handlers and the thread use this object's members, so the thread has to be joined before
// they go.
OutsideSite::~OutsideSite() { stop(); }

std::string OutsideSite::rootURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string OutsideSite::frontPage(const std::string& root) {
    return page("Outside site",
                "<a id=\"second\" href=\"" + root + "/second\">Second page</a>"
                "<a id=\"store\" href=\"itms-apps://itunes.apple.com/app/zelvo/id123456\">The app in the store</a>"
                "<a id=\"mail\" href=\"mailto:desk@example.org?subject=Hello\">Write to the desk</a>"
                "<a id=\"external\" href=\"" + root + "/external?external=true\">Open in the desktop browser</a>"
                "<a id=\"print\" href=\"" + root + "/paper?print=true\">Print this</a>"
                "<a id=\"close\" href=\"back://close\">Close</a>"
                "<img alt=\"\" width=\"1\" height=\"1\" src=\"http://appsurl/alert?msg=outside\">");
}

bool OutsideSite::start(int port, std::string* error) {
    // A running site stays on its port, whatever port is asked for now.
    if (server_) return true;
    server_ = std::make_unique<httplib::Server>();
    server_->Get("/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(frontPage(rootURL()), "text/html; charset=utf-8");
    });
    server_->Get("/second", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(page("Second page", "<p>A page reached by a link.</p>"), "text/html; charset=utf-8");
    });
    server_->Get("/paper", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(page("Printable page", "<p>A page to print.</p>"), "text/html; charset=utf-8");
    });
    server_->Get("/external", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(page("External page", "<p>Shown by the desktop's browser.</p>"), "text/html; charset=utf-8");
    });
    server_->Get("/ad-frame", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Ad</title></head>"
                        "<body style=\"margin:0\"><a id=\"ad-link\" target=\"_top\" href=\"" + rootURL() + "/second\" "
                        "style=\"display:block;width:100vw;height:100vh;background:#f3c623;color:#222;"
                        "font:bold 20px sans-serif;text-align:center;line-height:100vh\">Visit our sponsor</a></body></html>",
                        "text/html; charset=utf-8");
    });
    // Port 0 yields the number the system chose, a fixed port yields itself, and a failure in
    // either branch yields -1.
    const int bound = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        if (error) *error = "cannot bind 127.0.0.1:" + std::to_string(port) + " for the outside site";
        // Without this the next start() would take the early return and report a site that is not
        // listening.
        server_.reset();
        return false;
    }
    // Set before the thread starts, because the handlers read it through rootURL().
    port_ = bound;
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // The socket listens from the bind on; the loop only waits for the server's own start.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// The order matters: stop() makes the loop return, the join waits for that, and only then may the
// server that the thread uses be destroyed.
void OutsideSite::stop() {
    if (!server_) return;
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

}  // namespace sampleserver
