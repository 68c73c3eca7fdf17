#pragma once
// What the photo browser and its pages need of a gallery's photos and of the set they belong to.
// A photo is an object a table can show (the thumbnail grid's rows); a set is a model whose
// screens hear when it loads.

#include <memory>
#include <optional>
#include <string>

#include "media/KMModel.h"
#include "platform/ui/Geometry.h"

enum KMPhotoVersion : int {
    KMPhotoVersionNone = 0,
    KMPhotoVersionLarge = 1,
    KMPhotoVersionMedium = 2,
    KMPhotoVersionSmall = 3,
    KMPhotoVersionThumbnail = 4,
};

class KMPhotoSource;

class KMPhoto : public KMObject {
public:
    // The URL text of a version; nullopt when the photo has no such version.
    virtual std::optional<std::string> URLForVersion(KMPhotoVersion version) const = 0;
    // The set the photo belongs to (not owned; it outlives its photos).
    virtual KMPhotoSource* photoSource() const = 0;
    virtual platform::Size size() const = 0;
    virtual long index() const = 0;
    // Shown as text under the photo; nullopt for none.
    virtual std::optional<std::string> caption() const = 0;
};

class KMPhotoSource : public KMModel {
public:
    // Null outside 0 ... maxPhotoIndex().
    virtual std::shared_ptr<KMPhoto> photoAtIndex(long index) const = 0;
    virtual std::string title() const = 0;
    virtual long numberOfPhotos() const = 0;
    virtual long maxPhotoIndex() const = 0;
    // (isLoading, from the model: the set is still being loaded and its photos may change.)
    // A loaded set without photos is empty.
    bool isEmpty() const override { return maxPhotoIndex() < 0; }
};
