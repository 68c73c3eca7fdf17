#include "core/ZVDataManager.h"

void ZVDataManager::set(const platform::Json&, const std::string&) {}

std::optional<platform::Json> ZVDataManager::get(const std::string&) { return std::nullopt; }

void ZVDataManager::remove(const std::string&) {}
