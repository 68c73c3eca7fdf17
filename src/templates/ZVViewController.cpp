#include "templates/ZVViewController.h"

ZVViewController::~ZVViewController() = default;

std::optional<platform::Json> ZVViewController::checkCatData(ZVViewController*, const std::string&) {
    return std::nullopt;
}
