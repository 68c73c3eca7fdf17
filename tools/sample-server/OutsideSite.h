#pragma once
// A small site that is none of the publication's origins, on a port of its own: the pages that
// template pages link out to, for the in-app browser and the outside links to be tried against
// real HTTP. Its front page links to a second page, the store, mail, an "external=true" page, a
// page marked for printing, "back://close", and it loads a bridge URL, which the reader must refuse.
//
//   /           the links
//   /second     a followed link (title "Second page")
//   /paper      a printable page (linked as "/paper?print=true")
//   /external   the target of the "external=true" link
//   /ad-frame   an advertisement to put in a frame: all of it one link to "/second" aimed at the
//               top page (target=_top), as ads link out

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace sampleserver {

class OutsideSite {
public:
    OutsideSite();
    ~OutsideSite();
    OutsideSite(const OutsideSite&) = delete;
    OutsideSite& operator=(const OutsideSite&) = delete;

    // Binds 127.0.0.1:`port` (0: any free port). False when it cannot (reason in *error).
    bool start(int port = 0, std::string* error = nullptr);
    void stop();
    int port() const { return port_; }
    std::string rootURL() const;  // "http://127.0.0.1:PORT"

    // The front page's HTML for the site at `root`.
    static std::string frontPage(const std::string& root);

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace sampleserver
