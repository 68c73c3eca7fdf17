#pragma once
// The design update the cache status announces in its tab "0" entry: the prompt, and once the user
// accepts it, a restart from scratch that keeps the cached design and content aside as the
// committed state until the new ones are whole, and at the restart's template step the
// installation of the new design from its zip bundles.
//
// One instance per process. The prompt shows on the main thread (callers on other threads wait
// until it is shown); `downloadAllResources` blocks its caller (run it on a worker).

#include "platform/Values.h"
#include "platform/ui/AlertView.h"

#include <atomic>
#include <optional>
#include <string>

class ZLUserDrivenDesignUpdater : public platform::AlertViewDelegate {
public:
    static ZLUserDrivenDesignUpdater& shared();

    // Shows the prompt of the tab "0" entry unless there is none or one is on screen: the accepting
    // button ("yesActionTitle", index 0) and, when "optional" is true, the declining one.
    void showDesignUpdateDialog();
    // Index 0 while online: the update marked in progress, then the restart keeping the cache aside
    // (the user's documents and pictures untouched). "forceDesignPending" stays set until the
    // installed design is committed with its content: a relaunch that cannot install it (or a run
    // that ends before) leaves the design on offer at the next launch. Any other answer, or no
    // connection, changes nothing.
    void clickedButtonAtIndex(platform::AlertView& alert, long buttonIndex) override;

    // A design change was announced ("forceDesignPending", set by the cache status) and has not
    // been accepted in this run.
    bool isDesignAwaitingAnswer() const;
    // The one place where a design that awaits the user's answer becomes its prompt: the launch's
    // home page, a page's refresh and a return to the foreground all come here. Shown unless a
    // version prompt is on screen; answers whether the design prompt is on screen.
    bool offerDesignUpdate();

    // Installs the announced bundles in order: each one that downloads whole (2xx) and unpacks
    // with a usable all-templates file is installed and ends the update in progress; the design
    // is claimed with the launch's step (`ZVDataSourceManager::claimInstalledDesign`). Answers
    // whether a design was installed; when none was, the update stays in progress, the design
    // stays announced and the stored templates stay as they were.
    bool downloadAllResources();

    // The tab "0" entry's prompt and "resources", or nothing (also when either is missing).
    static std::optional<platform::Json> getUpgradeInfoFromCacheStatus();
    static std::optional<platform::Json> getDownloadableResourcesInfo();
    // The body of a 2xx answer for the URL (http or https only); nothing otherwise. 30 s.
    static std::optional<std::string> downloadFile(const std::string& url);
    // Unpacks a bundle into <account root>/resources_5.0.x, moves the design's resources it holds
    // ("<network id>/css/…", "…/js/…", "…/images/…") into the resource folder the pages load them
    // from, and installs its all-templates file; false when the bundle or its all-templates file
    // is refused (the templates stay).
    static bool extractZip(const std::string& data, const std::string& fileName);
    // Stores the all-templates file at `path` and hands its templates to the application; false
    // when it cannot be read or holds no usable templates.
    static bool populateTemplates(const std::string& path);

    bool versionUpdateDailogDisplayed() const { return mDialogDisplayed.load(); }
    void setVersionUpdateDailogDisplayed(bool value) { mDialogDisplayed.store(value); }
    bool isUpdateInProgress() const { return mUpdateInProgress.load(); }
    void setIsUpdateInProgress(bool value) { mUpdateInProgress.store(value); }

    // Tests: both flags cleared.
    void resetForTesting();

private:
    ZLUserDrivenDesignUpdater() = default;
    std::atomic<bool> mDialogDisplayed{false};
    std::atomic<bool> mUpdateInProgress{false};
};
