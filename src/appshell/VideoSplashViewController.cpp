/*
 * Plays a splash video chosen by device model and reports its end once to the application
 * delegate. The player's finish callback, or a posted call when the file is missing, leads to
 * playbackCompleted, which sets the played flag, tells the delegate and reveals the activity
 * wheel. The root view reads the same flag to hide a wheel added too early. Independently of the
 * video, the second launch stage starts 0.1 s after the screen appears.
 */
#include "appshell/VideoSplashViewController.h"

#include "appshell/Video_IPadAppDelegate.h"
#include "core/ZVUtilities.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/MovieView.h"

#include <sys/utsname.h>

#include <array>
#include <cstring>

namespace {

constexpr int kActivityWheelTag = 12;

// The splash's view: the activity wheel stays hidden while the video plays.
class VideoSplashView : public platform::View {
public:
    // Holds a reference to the controller's flag, not a copy, so a wheel added after the video's
    // end stays visible. The flag must outlive any call to didAddSubview.
    VideoSplashView(const platform::Rect& frame, const bool& played) : View(frame), played_(played) {}
    void didAddSubview(platform::View* subview) override {
        if (!played_ && subview && subview->tag() == kActivityWheelTag) subview->setHidden(true);
    }

private:
    const bool& played_;
};

}  // namespace

VideoSplashViewController::VideoSplashViewController() = default;

VideoSplashViewController::~VideoSplashViewController() {
    // Drops the callback before stopping, so a finish raised by the stop does not reach a
    // controller that is being destroyed.
    if (mp) {
        mp->setFinished(nullptr);
        mp->stop();
    }
}

Zelvo_IPadAppDelegate& VideoSplashViewController::getAppDelegate() { return ZVUtilities::getAppDelegate(); }

std::string VideoSplashViewController::hardwareString() {
    struct utsname names {};
    if (uname(&names) != 0) return "";
    // The machine name, read into a buffer of 100 bytes.
    std::array<char, 100> machine{};
    // Copies at most 99 characters; the zeroed array supplies the closing null even for a longer
    // name.
    std::strncpy(machine.data(), names.machine, machine.size() - 1);
    return machine.data();
}

// The match is exact and case-sensitive: "iPad3,6" gives false, while "iPad4,1" matches no entry
// and gives true.
bool VideoSplashViewController::is2048PVideoSupported(const std::string& model) {
    static const char* const kNo[] = {
        "iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,2", "iPhone3,3", "iPhone4,1",
        "iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4", "iPhone6,1", "iPhone6,2",
        "iPod1,1", "iPod2,1", "iPod3,1", "iPod4,1", "iPod5,1",
        "iPad1,1", "iPad1,2", "iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4", "iPad2,5", "iPad2,6", "iPad2,7",
        "iPad3,1", "iPad3,2", "iPad3,3", "iPad3,4", "iPad3,5", "iPad3,6",
        "i386", "x86_64"};
    for (const char* name : kNo)
        if (model == name) return false;
    // "iPhone7,1", "iPhone7,2", "iPad4,1", "iPad4,2", "iPad4,4", "iPad4,5" and any other model.
    return true;
}

// Creates no launch image, so mDefaultImageView stays unset. The base's sizing code dereferences
// it, which is why the rotation overrides bypass that code.
void VideoSplashViewController::loadView() {
    auto root = std::make_shared<VideoSplashView>(platform::Application::shared().screenBounds(), played);
    root->setBackgroundColor(platform::Color::blackColor());
    root->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    setView(root);
}

void VideoSplashViewController::viewDidLoad() {
    platform::Application::shared().setStatusBarHidden(false);
    const std::string name = is2048PVideoSupported() ? "Splash2048" : "Splash1024";
    const auto path = platform::Bundle::main().pathForResource(name, "mp4");
    mp = platform::MoviePlayer::create(path ? platform::Url::fileUrlWithPath(*path).absoluteString() : name + ".mp4");
    mp->controlStyle = platform::MovieControlStyle::None;
    mp->scalingMode = platform::MovieScalingMode::AspectFill;
    auto movie = std::make_shared<platform::MovieView>(view().frame(), mp);
    movie->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    view().addSubview(movie);
    // The controller owns the player, so a strong reference in the callback would keep both alive.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    mp->setFinished([weak](platform::MovieFinishReason, const std::optional<platform::Error>&) {
        if (auto self = std::static_pointer_cast<VideoSplashViewController>(weak.lock())) self->playbackCompleted();
    });
    if (!path) {
        // A video that cannot play ends as finished: the home page must not wait for it.
        ZVLog("[APP_STATE] splash video %s.mp4 is not in the bundle; the launch goes on", name.c_str());
        // Posted rather than called, so viewDidLoad returns before the delegate is told and may
        // push the home page.
        platform::MainLoop::main().post([weak] {
            if (auto self = std::static_pointer_cast<VideoSplashViewController>(weak.lock())) self->playbackCompleted();
        });
        return;
    }
    mp->play();
}

void VideoSplashViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::MainLoop::main().postAfter(0.1, [weak] {
        if (weak.lock()) getAppDelegate().loadinRemainingForAppLaunch();
    });
}

void VideoSplashViewController::playbackCompleted() {
    // Lets only the first report through, whichever path it came by.
    if (played) return;
    // Set before the delegate hears of the end, so a later pushHomePage goes straight through
    // instead of waiting for an end already past.
    played = true;
    if (mp) mp->setFinished(nullptr);
    if (auto* variant = dynamic_cast<Video_IPadAppDelegate*>(&getAppDelegate())) variant->videoFinished();
    if (!isViewLoaded()) return;
    for (const auto& subview : view().subviews())
        if (subview->tag() == kActivityWheelTag) subview->setHidden(false);
}
