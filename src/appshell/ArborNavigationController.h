#pragma once
// The navigation stack of the app's template screens. Its overrides keep the section menu in
// step with the stack, close the menu after every push, stop a playing movie before a push and
// give animated pops to a screen a push-style transition; it also offers the sign-in prompts and
// the activity wheel that template screens ask for.
//
// Main thread only, except the header image download (on a background queue, which hands the
// bytes back to the main thread and waits for them to be taken).

#include "platform/UrlRequest.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class Zelvo_IPadAppDelegate;
class ZVCustomActivityView;

class ArborNavigationController : public platform::NavigationController, public platform::AlertViewDelegate {
public:
    // `initWithRootViewController:`.
    explicit ArborNavigationController(std::shared_ptr<platform::ViewController> rootViewController);
    ~ArborNavigationController() override;
    std::string className() const override { return "ArborNavigationController"; }

    // Tag of the activity wheel view in its host.
    static constexpr int kActivityViewTag = 12;

    // ---- fields --------------------------------------------------------------------------------
    // Back reference that nothing sets; stays empty.
    Zelvo_IPadAppDelegate* appDelegate = nullptr;
    // Read by screens before they prompt for a sign-in; nothing sets it.
    bool isUserLoggedIn = false;
    // The screen that receives the request chosen on a social-network confirmation page; not
    // retained, the owner clears it.
    platform::ViewController* viewControllerDelegate = nullptr;
    // Sign-in URL read by the social sign-in code.
    std::string twitterLoginUrlString;
    // Not used.
    std::string catlink;
    platform::Json viewControllerClasses = platform::Json::array();
    platform::Json adDictionary = platform::Json::object();

    std::shared_ptr<ZVCustomActivityView> mDimSpinningWheelView() const;
    void setMDimSpinningWheelView(std::shared_ptr<ZVCustomActivityView> view);
    std::string headerlink() const;
    // Stores a new link and loads its image (see the source).
    void setHeaderlink(const std::string& link);
    std::string headercolor() const;
    void setHeadercolor(std::string value);
    std::string headertextcolor() const;
    void setHeadertextcolor(std::string value);
    std::string headerTitle() const;
    void setHeaderTitle(std::string value);
    std::string headerImageData() const;
    void setHeaderImageData(std::string value);

    // ---- stack ---------------------------------------------------------------------------------
    void pushViewController(const std::shared_ptr<platform::ViewController>& vc, bool animated,
                            Completion completion = nullptr) override;
    std::shared_ptr<platform::ViewController> popViewControllerAnimated(bool animated,
                                                                        Completion completion = nullptr) override;
    std::vector<std::shared_ptr<platform::ViewController>> popToRootViewControllerAnimated(
        bool animated, Completion completion = nullptr) override;
    std::vector<std::shared_ptr<platform::ViewController>> popToViewController(const platform::ViewController* vc,
                                                                               bool animated,
                                                                               Completion completion = nullptr) override;
    void setViewControllers(std::vector<std::shared_ptr<platform::ViewController>> controllers, bool animated,
                            Completion completion = nullptr) override;
    // Logs the new stack and sets it without animation.
    void setViewControllers_default(std::vector<std::shared_ptr<platform::ViewController>> controllers);
    platform::ViewController* getTopViewController() const { return topViewController(); }
    // The platform's own pop to a screen, without this controller's transition (not called by
    // the app).
    std::vector<std::shared_ptr<platform::ViewController>> popToViewController_Default(const platform::ViewController* vc,
                                                                                      bool animated);
    // The section menu reloads itself for the top screen.
    void updateSectionViewController();

    // ---- transition ------------------------------------------------------------------------------
    // The push-from-right transition used by animated pops to a screen.
    platform::LayerAnimation setupTransition();
    void finishTransition();

    // ---- rotation ------------------------------------------------------------------------------
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation fromOrientation) override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
    bool shouldAutomaticallyForwardRotationMethods() const override { return true; }
    void viewDidLoad() override;

    // ---- sign-in prompts -----------------------------------------------------------------------
    void displayLoginView(const platform::UrlRequest& request);
    void displayLoginView(const platform::UrlRequest& request, bool withDismiss);
    void showLoginView(const platform::UrlRequest& request);
    void loadLoginViewRequest(const platform::UrlRequest& request);
    void showLoginAlertView(const std::string& message);
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;
    void alertViewCancel(platform::AlertView& alert) override;

    // ---- activity wheel ------------------------------------------------------------------------
    void setActivityViewForView(platform::View& view);
    void removeActivityView(platform::View& view);
    void updateNetworkActivityForWebView(platform::WebView& webView);

    // ---- operations that do nothing ------------------------------------------------------------
    void refreshWebViewIfNeeded() {}
    void refreshWebPage() {}
    void drawNavigationBar(platform::View* /*bar*/) {}
    void didDismissTheModelViewController(platform::ViewController* /*controller*/) {}
    // Not called by the app; answers NO.
    bool isURLContainBaseURL(const std::string& /*url*/) const { return false; }

private:
    void popWithoutAnimation(const platform::ViewController* vc, Completion completion,
                             std::vector<std::shared_ptr<platform::ViewController>>& popped);
    void headerImageLoaded(std::string link, std::string bytes);
    // The atomic properties: read and written under the controller's lock.
    template <class T>
    T locked(const T& field) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return field;
    }
    template <class T>
    void setLocked(T& field, T value) {
        std::lock_guard<std::mutex> lock(mutex_);
        field = std::move(value);
    }

    mutable std::mutex mutex_;
    std::shared_ptr<ZVCustomActivityView> mDimSpinningWheelView_;
    std::string mHeaderlink;
    std::string mHeadercolor;
    std::string mHeadertextcolor;
    std::string mHeaderTitle;
    std::string mHeaderImageData;
    std::shared_ptr<const int> mAlive = std::make_shared<const int>(0);
};
