/*
 * Fallback operations without state: a write reports false, and later reads find nothing.
 */
#include "core/ZVDataManager.h"

bool ZVDataManager::set(const platform::Json&, const std::string&) { return false; }

std::optional<platform::Json> ZVDataManager::get(const std::string&) { return std::nullopt; }

void ZVDataManager::remove(const std::string&) {}
