#pragma once
// One app of the viewer mode's account list, as the workspace answer describes it. Made empty;
// a field the answer does not give (or gives as empty text) stays empty.

#include <string>

struct ZVAppInfo {
    int index = 0;  // position in the list (the first app is 500)
    std::string userID, userAccountID, accountId, accountName;
    std::string appNetID, appTitle, baseURL, baseResourcesURL, basePnsURL;
    // Icon, portrait and landscape launch pictures per asset set.
    std::string iconURL, portraiteSplashImageURL, landscapeSplashImageURL;
    std::string iconURL_ipad_retina, portraiteSplashImageURL_ipad_retina, landscapeSplashImageURL_ipad_retina;
    std::string iconURL_ipad_ios7_retina, portraiteSplashImageURL_ipad_ios7_retina, landscapeSplashImageURL_ipad_ios7_retina;
    std::string iconURL_ios7, portraiteSplashImageURL_ios7, landscapeSplashImageURL_ios7;
    std::string iconURL_iphone_std, portraiteSplashImageURL_iphone_std, landscapeSplashImageURL_iphone_std;
    std::string iconURL_iphone_retina, portraiteSplashImageURL_iphone_retina, landscapeSplashImageURL_iphone_retina;
    std::string iconURL_iphone_ios7_retina, portraiteSplashImageURL_iphone_ios7_retina,
        landscapeSplashImageURL_iphone_ios7_retina;
    std::string iconURL_iphone_ios7_std, portraiteSplashImageURL_iphone_ios7_std, landscapeSplashImageURL_iphone_ios7_std;
    std::string iconURL_iphone_5, portraiteSplashImageURL_iphone_5, landscapeSplashImageURL_iphone_5;
};
