/*
 * Builds a web address from the host and item number, checks that the application can open it, and
 * later hands it over to be opened. A successful loadProduct has to come before present: loaded_
 * carries the verdict between them, and without it present answers false and never reaches the
 * opener.
 */
#include "platform/ui/StoreProductPage.h"

#include <cctype>

#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/Url.h"
#include "platform/ui/Application.h"

namespace platform {

namespace {

// Lets "localhost:8080" through but refuses a slash, space or "@", which could change the meaning
// of the address built around the host.
bool isPlainHost(const std::string& host) {
    if (host.empty()) return false;
    for (unsigned char ch : host)
        if (!(std::isalnum(ch) || ch == '.' || ch == '-' || ch == ':')) return false;
    return true;
}

}  // namespace

void StoreProductPage::loadProduct(int64_t itemId,
                                   std::function<void(bool loaded, const std::optional<Error>& error)> completion) {
    loaded_ = false;
    std::optional<Error> error;
    if (!isPlainHost(webHost_)) {
        error = Error{kErrorDomain, NoStoreHost, Json{{"NSLocalizedDescription", "no store host"}}};
    } else {
        productURL_ = "https://" + webHost_ + "/app/id" + std::to_string(itemId);
        if (!Application::shared().canOpenURL(Url(productURL_)))
            error = Error{kErrorDomain, NoProgram, Json{{"NSLocalizedDescription", "no program opens web pages"}}};
    }
    loaded_ = !error;
    // The verdict and error are copied into the closure, so another load begun before this turn
    // runs cannot change what this completion hears.
    MainLoop::main().post([completion = std::move(completion), error, ok = loaded_] {
        if (completion) completion(ok, error);
    });
}

void StoreProductPage::present(std::function<void(bool opened)> opened) {
    // Captures this, so the page must outlive the opener's answer.
    auto answer = [this, opened = std::move(opened)](bool done) {
        if (!done) ZVLog("[UI] the store page did not open");
        if (opened) opened(done);
        if (onFinish_) onFinish_(*this);
    };
    if (!loaded_) {
        ZVLog("[UI] store page presented before its product loaded");
        return answer(false);
    }
    Application::shared().openURL(Url(productURL_), std::move(answer));
}

}  // namespace platform
