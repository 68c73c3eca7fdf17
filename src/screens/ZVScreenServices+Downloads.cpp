// The services of templates/ZVScreenServices.h that reach the network facade: the template
// screens ask for downloads only through these calls.

#include "templates/ZVScreenServices.h"

#include "networking/ZVCategoryDownloadManager.h"
#include "networking/ZVDataSource.h"
#include "platform/MainLoop.h"
#include "templates/ZVViewController.h"

namespace {

// Hands the end of a screen's category download to the screen while it is alive.
class ScreenCategoryListener : public ZVCategoryDownloadManagerDelegate {
public:
    explicit ScreenCategoryListener(std::weak_ptr<platform::ViewController> screen) : screen_(std::move(screen)) {}
    void categoryDataDownloadDidFinish(ZVCategoryDownloadManager& manager) override {
        auto screen = std::dynamic_pointer_cast<ZVViewController>(screen_.lock());
        if (!screen) return;
        auto kept = manager.shared_from_this();
        if (manager.error()) screen->categoryDataDidFail(kept);
        else screen->categoryDataDownloadDidFinish(kept);
    }

private:
    std::weak_ptr<platform::ViewController> screen_;
};

}  // namespace

namespace zvscreens {

void cancelJsonDownload() { ZVDataSource::sharedInstance().cancelJsonDownload(); }

std::shared_ptr<ZVCategoryDownloadManager> startCategoryDownload(ZVViewController& screen, const std::string& categoryId,
                                                                 const std::optional<platform::UrlRequest>& categoryURL) {
    // The manager holds its delegate weakly: its deleter keeps the listener as long as it lives.
    auto listener = std::make_shared<ScreenCategoryListener>(screen.weak_from_this());
    std::shared_ptr<ZVCategoryDownloadManager> manager(new ZVCategoryDownloadManager,
                                                       [listener](ZVCategoryDownloadManager* m) { delete m; });
    manager->setDelegate(listener);
    manager->setIsIncremantalFetching(true);
    manager->setCategoryURL(categoryURL);
    manager->setFetchAll(true);
    manager->downloadCategoryForId(categoryId);
    return manager;
}

}  // namespace zvscreens
