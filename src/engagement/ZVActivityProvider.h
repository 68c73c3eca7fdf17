#pragma once
// One item of a share (the text, the link or the picture), made when the user has picked a
// target: the value for that target out of the share data, a link with the tracking parameters
// (channel word, device model, share GUID, a short link when the link asks for one), a picture
// from its address.
//
// The share sheet asks for the item on a worker: the picture's download and the short link block
// only that thread.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/Values.h"
#include "platform/ui/ShareSheet.h"

// The marker of a provider of pictures.
extern const std::string kImageActivityProviderMarker;  // "imageActivityProvider"
// Posted (once per provider, never for AirDrop) the first time a provider is asked for its item.
extern const std::string kSharePopNotification;  // "sharePopNotification"

class ZVActivityProvider : public platform::ActivityItemProvider {
public:
    // `placeholderItem`: "" for texts, "" or "links" for links, "imageActivityProvider" for pictures.
    explicit ZVActivityProvider(const std::string& placeholderItem);
    static std::shared_ptr<ZVActivityProvider> initWithPlaceholderItem(const std::string& placeholderItem);
    // A provider of `type` with its share data, as the screens make theirs.
    static std::shared_ptr<ZVActivityProvider> create(const std::string& placeholderItem, std::string type,
                                                      platform::Json dataDict);

    // "msg", "url", "img" (an article's picture) or "photo" (a gallery photo).
    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    // The share data: "fb", "tw", "email", "dafault" and "ZelvoShareGUID", all texts.
    const platform::Json& dataDict() const { return dataDict_; }
    void setDataDict(platform::Json dataDict) { dataDict_ = std::move(dataDict); }
    bool notificationSent() const { return notificationSent_; }

    platform::ActivityItem activityViewControllerPlaceholderItem() const override;
    platform::ActivityItem item() override;

    // The share link of `link` for `activityType`; nullopt only for a missing link. A link that
    // asks for a short one and gets none is shared long (one log line).
    std::optional<std::string> appendMediuminUrl(const std::optional<std::string>& link,
                                                 const std::string& activityType);

    // The channel word (`utm_medium`) of an activity type.
    static std::string channelWord(const std::string& activityType);
    // The picture for an address: a cache picture as a window page names it (read from its file),
    // the cache's copy, else the download (http and https only; a
    // "file://" address only inside the caches and documents folders), else the address itself.
    static platform::ActivityItem imageForAddress(const std::string& address);
    // Whether a "file://" address names a file inside the caches or documents folder.
    static bool isAllowedFileAddress(const std::string& address);

private:
    std::optional<std::string> value(const std::string& key) const;
    platform::ActivityItem linkItem(const std::optional<std::string>& link, const std::string& activityType);
    platform::ActivityItem textOrImage(const std::optional<std::string>& value, const std::string& activityType);

    std::string type_;
    platform::Json dataDict_ = platform::Json::object();
    std::atomic<bool> notificationSent_{false};
    bool loggedLongLink_ = false;
};
