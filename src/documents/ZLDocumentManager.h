#pragma once
// The document manager: downloaded documents of one request and their download records, kept in
// the document folder <cache root>/<network id>/document. The documents subsystem gives it its
// downloads; what the rest of the system relies on is here: making the folder, the local path of
// a downloaded file, and deleting everything before an app reset.
//
// The download records (file, article and category records) live inside the document folder, so
// removing the folder removes them with the files.

#include <optional>
#include <string>

class ZLDocumentManager {
public:
    // Creates the document folder when it is missing.
    ZLDocumentManager();

    // <cache root>/<network id>/document
    static std::string documentFolderPath();
    const std::string& documentFolder() const { return mDocumentFolder; }

    // With NO: deletes every downloaded file and every download record by removing the whole
    // document folder. Answers whether the folder is gone. (YES keeps the documents: nothing is
    // removed and true is answered.)
    bool archiveEverything(bool keepDocuments);

    // The local path of a downloaded file: the document folder, the MD5 of the URL text, "_@$#_"
    // and the file name (the URL's last path component when none is given; the URL's extension is
    // added to a name without one). Forms the path only.
    std::string getFilePathFor(const std::string& urlText, const std::optional<std::string>& fileName) const;

private:
    std::string mDocumentFolder;
};
