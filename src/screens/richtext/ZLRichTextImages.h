#pragma once
// Where the native article's pictures come from: one image request queue for its column and
// featured pictures, with a time-out of 4 seconds. A picture already in the image URL cache is
// used from there first; otherwise it is fetched (see media/KMURLRequestQueue.h for the URLs it
// takes and the pictures it refuses).
//
// Main thread only.

#include <memory>
#include <string>

#include "media/KMURLRequestQueue.h"
#include "platform/ui/ImageView.h"

// Seconds a picture of the native article may take.
constexpr double kZLRichTextImageTimeout = 4.0;

KMURLRequestQueue& ZLRichTextImageQueue();
// The queue when it exists (views that only cancel their requests make none).
KMURLRequestQueue* ZLExistingRichTextImageQueue();

// Fetches the picture of `url` into `imageView` for `owner` (whose requests end with
// cancelRequestsWithDelegate); a load that gives nothing leaves the view as it is.
void ZLLoadPicture(const std::string& url, const std::shared_ptr<platform::ImageView>& imageView, const void* owner);
