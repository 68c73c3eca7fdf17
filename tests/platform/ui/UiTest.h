#pragma once
// Common ground of the user-interface tests: a manual main loop, a fresh application, no
// alerts or animation records left from another test, and a screen that logs its callbacks.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace uitest {

struct UiTest : ::testing::Test {
    std::shared_ptr<platform::ManualMainLoop> loop = std::make_shared<platform::ManualMainLoop>();
    platform::LogCapture log{false};

    // In the constructor, so that windows made by a derived fixture's members belong to the
    // fresh application.
    UiTest() {
        platform::MainLoop::setMain(loop);
        platform::Application::resetForTesting();
        platform::AlertView::resetForTesting();
        platform::Animations::clearRecords();
        platform::Animations::setEnabled(true);
    }
    void TearDown() override {
        loop->drain();
        platform::AlertView::resetForTesting();
        platform::MainLoop::setMain(nullptr);
    }
};

// A screen that writes every callback into a shared journal as "<name>.<callback>".
class JournalScreen : public platform::ViewController {
public:
    JournalScreen(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
    std::string className() const override { return "JournalScreen"; }
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation o, double d) override {
        note("willRotate");
        ViewController::willRotateToInterfaceOrientation(o, d);
    }
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation o) override {
        note("didRotate");
        ViewController::didRotateFromInterfaceOrientation(o);
    }
    unsigned supportedInterfaceOrientations() const override { return mask; }

    unsigned mask = platform::InterfaceOrientationMaskAll;

private:
    void note(const char* what) { journal_.push_back(name_ + "." + what); }
    std::string name_;
    std::vector<std::string>& journal_;
};

using Journal = std::vector<std::string>;

// The first bytes of a PNG of the given pixel size: enough for an image that knows its size.
inline std::string pngHeader(uint32_t width, uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xff);
    bytes += std::string("\x08\x02\0\0\0", 5);
    return bytes;
}

}  // namespace uitest
