// The splash-picture addresses of the viewer mode's apps, recorded after each new sign-in answer.

#include "networking/ZVDataSource.h"

#include "platform/UserDefaults.h"

void ZVDataSource::recordSplashAddresses(const std::vector<ZVAppInfo>& apps) {
    // Pairs an address member of ZVAppInfo, as a pointer to member, with the ending of its
    // defaults key, so one loop handles every size and orientation.
    struct Row {
        std::string ZVAppInfo::*field;
        const char* suffix;
    };
    // For appNetID "42" the first row writes "splash_42_ipad_lSplash". A changed suffix leaves
    // values already stored under the old key.
    static const Row rows[] = {
        {&ZVAppInfo::landscapeSplashImageURL, "_ipad_lSplash"},
        {&ZVAppInfo::portraiteSplashImageURL, "_ipad_pSplash"},
        {&ZVAppInfo::landscapeSplashImageURL_ipad_retina, "_ipad_lSplash_retina"},
        {&ZVAppInfo::portraiteSplashImageURL_ipad_retina, "_ipad_pSplash_retina"},
        {&ZVAppInfo::landscapeSplashImageURL_iphone_std, "_iphone_lSplash"},
        {&ZVAppInfo::portraiteSplashImageURL_iphone_std, "_iphone_pSplash"},
        {&ZVAppInfo::landscapeSplashImageURL_iphone_retina, "_iphone_lSplash_retina"},
        {&ZVAppInfo::portraiteSplashImageURL_iphone_retina, "_iphone_pSplash_retina"},
        {&ZVAppInfo::landscapeSplashImageURL_iphone_5, "_iphone5_lSplash"},
        {&ZVAppInfo::portraiteSplashImageURL_iphone_5, "_iphone5_pSplash"},
    };
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const ZVAppInfo& app : apps) {
        // Without a network id, such apps would share the same keys and overwrite each other.
        if (app.appNetID.empty()) continue;
        // An empty address writes nothing, so a value stored earlier under that key stays.
        for (const Row& row : rows)
            if (const std::string& url = app.*row.field; !url.empty())
                defaults.setString(url, "splash_" + app.appNetID + row.suffix);
    }
    defaults.synchronize();
}
