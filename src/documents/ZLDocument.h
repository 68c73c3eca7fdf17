#pragma once
// One document about to be opened: where it comes from, where its local copy lies, its name, the
// viewer that shows it and whether sharing is offered. A plain value; the only behaviour is the
// mapping of a page's viewer name to a viewer kind.

#include <string>

namespace platform {
class WebView;
}

// The viewer kinds a page names in its "viewer" key.
enum ZLViewerType : long long {
    ZLViewerTypePDF = 0,       // "pdfviewer": the PDF reader
    ZLViewerTypeDocument = 1,  // "document": the previewer
    ZLViewerTypePhoto = 2,     // "photo": the photo gallery
    ZLViewerTypeAudio = 3,     // "audio": the audio player (no screen)
    ZLViewerTypeVideo = 4,     // "video": the full-screen movie player
    ZLViewerTypeBrowser = 5,   // "browser": the in-app browser, only while online
    ZLViewerTypeNone = 6,      // any other name, or none
};

class ZLDocument {
public:
    std::string urlString;
    std::string filePath;
    std::string name;
    std::string callback;
    platform::WebView* webView = nullptr;  // not owned; nothing fills it yet
    long long viewerType = ZLViewerTypeNone;
    std::string catID;
    bool hideShare = false;

    // The kind for a viewer name, compared exactly (case and blanks count); ZLViewerTypeNone for
    // any other text and for none.
    long long calculateViewerType(const std::string* viewerName) const;
    long long calculateViewerType(const std::string& viewerName) const { return calculateViewerType(&viewerName); }
    // Kinds 0 to 5.
    static bool isViewerTypeValid(long long kind) { return static_cast<unsigned long long>(kind) < ZLViewerTypeNone; }
};
