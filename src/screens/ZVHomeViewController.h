#pragma once
// The home screen. The shell tells it apart from other screens (a push of the home screen resets
// the followed-link counter); its page and loading come with the template screens.

#include "templates/ZVViewController.h"

#include <string>

class ZVHomeViewController : public ZVViewController {
public:
    using ZVViewController::ZVViewController;
    std::string className() const override { return "ZVHomeViewController"; }

    std::string categoryTemplateName;
    std::string categoryId;
    bool iSSubCategoryPage = false;
};
