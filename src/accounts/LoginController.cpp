#include "accounts/LoginController.h"


LoginController::LoginController(std::string nibName)
    : platform::ViewController(std::move(nibName)),
      mTempWebView(platform::WebView::create()) {}

void LoginController::loadView() {
    platform::ViewController::loadView();
    mTempWebView->setFrame(view().bounds());
    mTempWebView->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    view().addSubview(mTempWebView);
}
