#pragma once
// Opening URLs outside the reader: the desktop's browser for web links, its mail program for
// "mailto:" links, other programs for their schemes.
//
// The application holds one opener (Application::setOutsideOpener). In the window it is the
// desktop form, which asks the desktop whether a scheme has a handler and hands the URL to
// xdg-open as one argument (no shell ever sees it). Headless runs and tests hold a recorder,
// which keeps every URL it was asked to open for them to read.

#include "platform/Url.h"

#include <set>
#include <string>
#include <vector>

namespace platform {

class OutsideOpener {
public:
    virtual ~OutsideOpener() = default;
    // Whether a program of the desktop takes URLs of this URL's scheme.
    virtual bool canOpenURL(const Url& url) const = 0;
    // Hands the URL over; false when nothing took it.
    virtual bool openURL(const Url& url) = 0;
};

// The desktop: GIO's registry of scheme handlers answers canOpenURL; xdg-open opens.
class DesktopOutsideOpener : public OutsideOpener {
public:
    bool canOpenURL(const Url& url) const override;
    bool openURL(const Url& url) override;
    // The program that opens (xdg-open; tests put another in its place).
    void setProgram(std::string program) { program_ = std::move(program); }
    // Waits for the program to end and answers whether it succeeded (tests). The reader does not
    // wait: a desktop program may run as long as the person keeps it open.
    void setWaitsForProgram(bool on) { waits_ = on; }

private:
    std::string program_ = "xdg-open";
    bool waits_ = false;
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
    const std::vector<std::string>& opened() const { return opened_; }
    void addScheme(const std::string& scheme) { schemes_.insert(scheme); }

private:
    std::set<std::string> schemes_;
    std::vector<std::string> opened_;
};

// The URL's scheme in lower case ("" when it has none).
std::string lowercaseScheme(const Url& url);

}  // namespace platform
