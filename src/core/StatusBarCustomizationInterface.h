#pragma once
// What a status-bar customizer answers: whether the bar must be restyled for a page, the
// coloured strip behind it, and the bar's text style. URLs are page URLs as text; nullopt is
// "no URL".

#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
}

class StatusBarCustomizationInterface {
public:
    virtual ~StatusBarCustomizationInterface() = default;
    virtual bool isRefreshRequired(const std::optional<std::string>& url) = 0;
    virtual bool isHidden(const std::optional<std::string>& url) = 0;
    virtual void setCustomStatusBarStyle(const std::optional<std::string>& url) = 0;
    virtual std::shared_ptr<platform::View> getUIView(const std::optional<std::string>& url) = 0;
};
