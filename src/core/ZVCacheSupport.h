#pragma once
// Small helpers shared by the cache's sources (not part of the cache's interface).

#include <functional>
#include <optional>
#include <string>

#include "core/ZVCache.h"

namespace zvcache {

// folder + "/" + name (no check: for names of our own; outside names go through safeJoin).
std::string joinPath(const std::string& folder, const std::string& name);
// The build's network id, "" when it has none.
std::string netId();
// The text after the last "/" (the whole text when it has none).
std::string lastComponent(const std::string& text);
// Creates the parent folder and writes the file atomically; logs and answers false on failure.
bool writeFile(const std::string& path, const std::string& bytes);
// Removes a file or folder tree when present; logs and answers false when it stays.
bool removeIfPresent(const std::string& path);
// The bytes of a regular file, nothing for a folder or a missing file.
std::optional<std::string> readIfFile(const std::string& path);
// readIfFile for the small files pages read again and again (templates): the bytes are kept
// while the file stays the same (its inode, size and change time), so that building the pages of
// one screen reads each template from disk once. Files larger than 256 KiB are read, not kept.
std::optional<std::string> readKeptIfFile(const std::string& path);
// The value of `text` (the bytes of the stored file at `path`) when it is sound JSON of `shape`;
// a damaged file is moved aside with one log line and nothing is answered.
std::optional<platform::Json> soundStoredJson(const std::string& path, const std::string& text, ZVCache::JsonShape shape);
// The bundle seed's account folder: <bundle>/seed/ZVCache/<device>/cache_<netId>.
std::string seedAccountFolder();

}  // namespace zvcache

// What the cache and the content model need of the application shell and the process-wide
// services (ZVCache+Shell.cpp).
namespace zvcache {

// The application delegate's refresh flag.
void setRefreshInProgress(bool inProgress);
// The application delegate's switch that lets deleteAllTheTemplateFiles run.
bool shouldDeleteTemplateResources();
// The application delegate's request to fetch all templates again.
void setNeedToGetAllTemplate(bool needed);
// Posts a process-wide notification without an object.
void postNotification(const std::string& name);

}  // namespace zvcache

namespace zvcache {
// Lets the template screen on top of the navigation stack check a category whose content has
// been downloaded; nothing when no such screen is shown (main thread only). The core knows no
// screens: the shell installs the call that reaches the top template screen (nullptr removes it).
void checkCatDataOnTopScreen(const std::string& categoryId);
void setTopScreenCategoryCheck(std::function<void(const std::string& categoryId)> check);
}  // namespace zvcache

namespace zvcache {
// Whether a background fetch points the cache paths into the staging tree.
bool isBackgroundFetch();
}  // namespace zvcache
