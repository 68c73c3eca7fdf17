/*
 * Turns a viewer name into its kind by position: kNames must keep the order of ZLViewerType, so
 * "photo" at index 2 gives ZLViewerTypePhoto.
 */
#include "documents/ZLDocument.h"

long long ZLDocument::calculateViewerType(const std::string* viewerName) const {
    if (!viewerName) return ZLViewerTypeNone;
    static const char* const kNames[] = {"pdfviewer", "document", "photo", "audio", "video", "browser"};
    for (long long kind = 0; kind < ZLViewerTypeNone; ++kind)
        if (*viewerName == kNames[kind]) return kind;
    return ZLViewerTypeNone;
}
