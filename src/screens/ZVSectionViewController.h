#pragma once
// The side section menu. What the shell needs of it so far: whether it is open and since when,
// the category its page was built for, the swipe navigation pages and screens, and the reload for
// the top screen. The shell opens and closes it (Zelvo_IPadAppDelegate+SectionMenu.cpp); its page
// comes with the content screens.

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class ZVSectionViewController : public platform::ViewController {
public:
    std::string className() const override { return "ZVSectionViewController"; }

    bool isOpen() const { return mIsOpen; }
    void setIsOpen(bool open) { mIsOpen = open; }

    // When the menu was last opened (the analytics time format); empty until `setSectionTime`.
    const std::string& startSectionTime() const { return mStartSectionTime; }
    void setSectionTime();
    // The category the menu's page was built for; empty when none.
    std::string loadedCatID;

    // Page URLs of the sibling sections that swiping moves between; empty when sections are not
    // swiped.
    const std::vector<std::string>& pages() const { return mPages; }
    void setPages(std::vector<std::string> pages) { mPages = std::move(pages); }
    // Whether `url` is one of the swipe-navigation pages (compared as text).
    bool isURLPresentInSwapNavURLList(const std::string& url) const;

    std::shared_ptr<platform::ViewController> currentViewController() const { return mCurrentViewController; }
    void setCurrentViewController(std::shared_ptr<platform::ViewController> controller);
    std::shared_ptr<platform::ViewController> prevViewController() const { return mPrevViewController; }
    void setPrevViewController(std::shared_ptr<platform::ViewController> controller);
    std::shared_ptr<platform::ViewController> nextViewController() const { return mNextViewController; }
    void setNextViewController(std::shared_ptr<platform::ViewController> controller);

    // Reloads the menu for the category of the top screen.
    // FIXME: pending with the menu page of the content screens; until then nothing is reloaded.
    void updateSectionMenu();

private:
    bool mIsOpen = false;
    std::string mStartSectionTime;
    std::vector<std::string> mPages;
    std::shared_ptr<platform::ViewController> mCurrentViewController;
    std::shared_ptr<platform::ViewController> mPrevViewController;
    std::shared_ptr<platform::ViewController> mNextViewController;
};
