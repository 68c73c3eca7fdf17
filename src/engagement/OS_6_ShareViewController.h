#pragma once
// The app's own share panel: a dimmed screen with a sheet of buttons (mail, Twitter, Facebook and,
// when asked, Pinterest; or the PDF variant's mail and preview), shown where the system's share
// sheet is not used. It only reports the button tapped; the screen that showed it, its delegate,
// performs the share and then removes the panel (`dissmissShareController`).
//
// On a phone the panel covers a view (the navigation controller's) and its sheet slides up from
// the bottom edge; on a tablet the opener puts the panel in a popover.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

// The screen the panel reports to. Each message reaches it only when it answers it
// (`respondsToSharePanel`).
class OS_6_ShareViewDelegate {
public:
    enum class Message { ShareDataForType, EmailPressed, PreviewPressed, PinIt, DissmissShareController };
    virtual ~OS_6_ShareViewDelegate() = default;
    virtual bool respondsToSharePanel(Message /*message*/) const { return true; }
    // `type`: 0 Facebook, 1 Twitter, 2 mail; `startTime`: when the panel loaded.
    virtual void shareDataForType(int64_t /*type*/, const std::string& /*startTime*/) {}
    virtual void emailPressed() {}
    virtual void previewPressed() {}
    virtual void pinIt() {}
    virtual void dissmissShareController() {}
};

class OS_6_ShareViewController : public platform::ViewController {
public:
    // The interface files: the share panel per device kind, and the PDF variant.
    static constexpr const char* kPhoneInterface = "OS_6_ShareViewController_iPhone";
    static constexpr const char* kTabletInterface = "OS_6_ShareViewController_iPad";
    static constexpr const char* kPDFPhoneInterface = "pdfShare_iPhone";
    static constexpr const char* kPDFTabletInterface = "pdfShare_iPad";
    // The buttons' tags.
    static constexpr int kMailTag = 100;
    static constexpr int kTwitterTag = 101;
    static constexpr int kFacebookTag = 102;
    static constexpr int kPDFMailTag = 104;
    static constexpr int kPDFPreviewTag = 105;
    static constexpr int kPinterestTag = 106;
    // The phone sheet's Cancel: a tag the panel does not know, so it only dismisses.
    static constexpr int kCancelTag = 103;

    static std::shared_ptr<OS_6_ShareViewController> initWithNibName(const std::string& interfaceFile);
    // A panel that ends takes its dimming and its sheet off the view it was shown over.
    ~OS_6_ShareViewController() override;
    std::string className() const override { return "OS_6_ShareViewController"; }
    // The interface file it was made with; the PDF files make the PDF variant.
    const std::string& interfaceFile() const { return interfaceFile_; }
    bool isPDFVariant() const;

    // Held weakly: the screen that tells it holds the panel.
    void setDelegate(std::weak_ptr<OS_6_ShareViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<OS_6_ShareViewDelegate> delegate() const { return delegate_.lock(); }
    bool isPinterestEnabled = false;
    void setIsPinterestEnabled(bool enabled) { isPinterestEnabled = enabled; }
    std::string startTimeString;

    std::shared_ptr<platform::View> actionSheetView;
    std::shared_ptr<platform::Button> mailBtn, twitterBtn, facebookBtn, pinterestBtn;
    std::shared_ptr<platform::Label> mailLabel, twitterLabel, facebookLabel, pinterestLabel;

    // Shows the panel over `view` (nothing for nullptr): dimming, then the sheet sliding up.
    void presentControllerOnTheView(platform::View* view, bool animated);
    // Every button's action.
    void tappedButton(platform::Button& button);
    // Lays the buttons out for the device kind and Pinterest.
    void resetIcons();

    void loadView() override;
    void viewDidLoad() override;

private:
    std::string interfaceFile_;
    std::weak_ptr<OS_6_ShareViewDelegate> delegate_;
    // A panel answers one tap: a second finger while it slides away tells nobody.
    bool answered_ = false;
};
