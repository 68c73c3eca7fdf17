#pragma once
// Routes of a local test server that answer pictures badly: "/missing.png" a 404 HTML page,
// "/empty.png" an empty body, "/garbage.png" and "/garbage.jpg" bytes that start like a picture
// and are none, "/huge.png" a 50-megapixel PNG header, "/wide.png" a whole PNG one pixel wider
// than the reader draws (16385x10), "/stall.png" nothing for five seconds.

#include <string>

#include "media_images.h"
#include "platform/net/LocalServers.h"

namespace mediatest {

inline void addBadPictureRoutes(httplib::Server& s, nettest::HttpServer& self) {
    s.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html><body>Not Found</body></html>", "text/html");
    });
    s.Get("/empty.png", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "image/png"); });
    s.Get("/garbage.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("\x89PNG\r\n\x1a\n") + std::string(64, 'x'), "image/png");
    });
    s.Get("/garbage.jpg", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string("\xff\xd8\xff\xe0") + std::string(200, '\x01'), "image/jpeg");
    });
    s.Get("/huge.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pngHeaderOfSize(10000, 5000), "image/png");
    });
    s.Get("/wide.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pngOfSize(16385, 10), "image/png");
    });
    s.Get("/stall.png", [&self](const httplib::Request&, httplib::Response& res) {
        self.waitUnlessReleased(5000);
        res.set_content("", "image/png");
    });
}

}  // namespace mediatest
