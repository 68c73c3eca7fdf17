#pragma once
// The store's product page for an app. A desktop has no store sheet inside the program, so the
// local page is the store's web page for the item ("https://<host>/app/id<item>"), handed to the
// outside opener when it is presented; it counts as closed once the opener answered.
//
// Main thread only.

#include "platform/Error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

class StoreProductPage {
public:
    // `webHost`: the store's web host (a build setting of the caller).
    explicit StoreProductPage(std::string webHost) : webHost_(std::move(webHost)) {}

    // Why a product cannot be shown (the error's domain and code).
    static constexpr const char* kErrorDomain = "StoreProductPage";
    enum ErrorCode : long { NoStoreHost = 1, NoProgram = 2 };

    // Loads the product: `completion` hears, on a later turn of the main loop, whether it can be
    // shown, or why not (no store host, no opener for web pages).
    void loadProduct(int64_t itemId, std::function<void(bool loaded, const std::optional<Error>& error)> completion);
    // Hands the loaded product's page to the outside opener; `opened` hears once whether a program
    // opened it (false too for a product not loaded), then `onFinish` that the page is done with.
    void present(std::function<void(bool opened)> opened = nullptr);
    void setOnFinish(std::function<void(StoreProductPage&)> onFinish) { onFinish_ = std::move(onFinish); }
    // The web page of the last product loaded ("" before).
    const std::string& productURL() const { return productURL_; }

private:
    std::string webHost_;
    std::string productURL_;
    bool loaded_ = false;
    std::function<void(StoreProductPage&)> onFinish_;
};

}  // namespace platform
