/*
 * Builds the sections screen ahead of use, when the section style is 0, popover settings exist and
 * the manager has no such screen yet, and lets its redraw flag be cleared later.
 */
#include "core/ZVDataSourceManager+Sections.h"

#include "core/ZVAppSettingsManager.h"
#include "core/ZVEndpoints.h"
#include "core/ZVUtilities.h"
#include "platform/Log.h"
#include "screens/ZVScreenFactory.h"
#include "screens/ZVSectionsViewController.h"
#include "templates/ZVScreenServices.h"

void createAndLoadSectionPage(ZVDataSourceManager& manager) {
    if (zvscreens::sectionAttribute("style") != 0) return;
    if (!ZVAppSettingsManager::sharedInstance().getCustomPopoverInfo() || manager.sectionViewController()) return;
    auto page = std::dynamic_pointer_cast<ZVSectionsViewController>(ZVScreenFactory::screenOfKind(ZVScreenKind::Sections));
    if (!page) return;
    page->setIsNeedToRedrawThroughJS(true);
    page->isDelayLoadingEnabled = true;
    page->setContentModelAsDelegate();
    page->setOrientationMode(2);
    page->setWebRequest(platform::UrlRequest(platform::Url(ZVEndpoints::current().sectionsPage())));
    // Stored before the load starts, so a call that arrives while the page loads stops at the
    // check above and makes no second screen.
    manager.setSectionViewController(page);
    page->view();
    page->loadWebRequest();
}

void resetLoadingFlag(ZVDataSourceManager& manager) {
    if (auto page = manager.sectionViewController()) page->setIsNeedToRedrawThroughJS(false);
}
