#pragma once
// A plain template screen that shows one page: made with its interface file, given its request
// and title, and loaded with loadWebRequest (its web view is made when the view loads). With
// `openLinkInNewVC` links of the page open in a new screen.

#include "templates/ZVViewController.h"

#include <string>

class ZVGeneralViewController : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    std::string className() const override { return "ZVGeneralViewController"; }
    ZVScreenKind screenKind() const override { return ZVScreenKind::General; }

    void viewDidLoad() override;

    bool openLinkInNewVC() const { return mOpenLinkInNewVC; }
    void setOpenLinkInNewVC(bool open) override { mOpenLinkInNewVC = open; }

private:
    bool mOpenLinkInNewVC = false;
};
