#pragma once
// Opening URLs outside the reader: the desktop's browser for web links, its mail program for
// "mailto:" links, other programs for their schemes.
//
// The application holds one opener (Application::setOutsideOpener). In the window it is the
// desktop form, which asks the desktop whether a scheme has a handler and hands the URL to
// xdg-open as one argument (no shell ever sees it). Headless runs and tests hold a recorder,
// which keeps every URL it was asked to open for them to read.

#include "platform/Url.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace platform {

class OutsideOpener {
public:
    virtual ~OutsideOpener() = default;
    // Whether a program of the desktop takes URLs of this URL's scheme.
    virtual bool canOpenURL(const Url& url) const = 0;
    // Hands the URL over; false when nothing took it. A program that starts but then finds
    // nothing to open is not known here: openURL with an answer waits for that.
    virtual bool openURL(const Url& url) = 0;
    // Hands the URL over and answers on the main thread, once, whether it was opened: false when
    // nothing took it or the opening program failed. By default the answer is openURL's, at once.
    virtual void openURL(const Url& url, std::function<void(bool)> opened) { opened(openURL(url)); }
};

// The desktop: GIO's registry of scheme handlers answers canOpenURL; xdg-open opens.
class DesktopOutsideOpener : public OutsideOpener {
public:
    bool canOpenURL(const Url& url) const override;
    bool openURL(const Url& url) override;
    // The answer comes when the program ends (its exit status), or as "opened" when it still runs
    // after the hand-over time: xdg-open fails at once when it finds no program, while a browser
    // it starts may run as long as the person keeps it open.
    void openURL(const Url& url, std::function<void(bool)> opened) override;
    void setHandOverSeconds(double seconds) { handOverSeconds_ = seconds; }
    // The program that opens (xdg-open; tests put another in its place).
    void setProgram(std::string program) { program_ = std::move(program); }
    // Waits for the program to end and answers whether it succeeded (tests). The reader does not
    // wait: a desktop program may run as long as the person keeps it open.
    void setWaitsForProgram(bool on) { waits_ = on; }

private:
    std::string program_ = "xdg-open";
    bool waits_ = false;
    double handOverSeconds_ = 5;
};

// Headless: URLs of the schemes it knows are recorded as opened (one log line each), others
// are not opened.
class RecordingOutsideOpener : public OutsideOpener {
public:
    // The schemes a desktop has handlers for as a rule.
    RecordingOutsideOpener() : schemes_{"http", "https", "mailto"} {}
    explicit RecordingOutsideOpener(std::set<std::string> schemes) : schemes_(std::move(schemes)) {}
    bool canOpenURL(const Url& url) const override;
    bool openURL(const Url& url) override;
    using OutsideOpener::openURL;
    const std::vector<std::string>& opened() const { return opened_; }
    void addScheme(const std::string& scheme) { schemes_.insert(scheme); }

private:
    std::set<std::string> schemes_;
    std::vector<std::string> opened_;
};

// The URL's scheme in lower case ("" when it has none).
std::string lowercaseScheme(const Url& url);

}  // namespace platform
