#pragma once
// A photo gallery on top of the stack, as a share event sees it: the photo's share data (its
// "shareSubj", "shareImage" and "CustomParamEvents"). The gallery answers it; the base screen
// asks this, never the gallery's class.

#include "platform/Values.h"

class ZVGalleryShareSource {
public:
    virtual ~ZVGalleryShareSource() = default;
    virtual platform::Json galleryShareData() const = 0;
};
