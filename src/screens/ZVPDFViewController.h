#pragma once
// The generated PDF screen: a PDF file of the device shown in a web view (the engine's own PDF
// viewer draws it), under a bar with a done button and a share button whose taps go to the
// delegate, the template screen that opened it.
//
// The view comes from the interface file the creator names ("ZVPDFViewController"): its
// "pdfWebView" outlet is the web view; the bar items "shareButton" (action "sharePdfTapped:") and
// the done item (action "doneTapped:"). Without the file the same views are made plainly. When
// the view is unloaded under memory pressure the outlets are let go, and the file is loaded again
// with the view.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "templates/ZVPDFScreen.h"

class ZVPDFViewController : public platform::ViewController {
public:
    // Keeps the interface file's name and the path; the view loads on first use.
    ZVPDFViewController(std::string nibName, std::string pdfPath);
    static std::shared_ptr<ZVPDFViewController> initWithNibName(const std::string& nibName, const std::string& pdfPath);
    std::string className() const override { return "ZVPDFViewController"; }

    // The PDF file shown.
    std::string mPath;
    std::shared_ptr<platform::WebView> pdfWebView;
    std::shared_ptr<platform::BarButtonItem> shareButton;
    // Hears the buttons; not kept alive by the screen.
    std::weak_ptr<ZVPDFViewControllerDelegate> delegate;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;

    // The bar's buttons, handed to the delegate.
    void sharePdfTapped();
    void doneTapped();
    // The way back (platform/ui/WayBack.h): the bar holding done, pressed as done is.
    platform::View* ownWayBackControl() override;
    bool leaveByOwnControl() override;

protected:
    void loadView() override;

private:
    void bindAction(platform::BarButtonItem& item, const std::string& action);
    std::weak_ptr<platform::BarButtonItem> doneItem_;
};
