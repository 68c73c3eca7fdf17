#pragma once
// Stand-in for the document record until it lands on this branch.
#include <memory>
#include <optional>
#include <set>
#include <string>

class ReaderDocument {
public:
    std::optional<int> pageCount() const { return pageCount_; }
    int pageNumber() const { return pageNumber_; }
    void setPageNumber(int page) { pageNumber_ = page; }
    std::set<int>& bookmarks() { return bookmarks_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& filePath() const { return filePath_; }
    const std::string& guid() const { return guid_; }
    const std::optional<std::string>& password() const { return password_; }
    void setLastOpen(double when) { lastOpen_ = when; }
    double lastOpen() const { return lastOpen_; }
    void archiveDocumentProperties() {}
    void updateDocumentProperties() {}

    std::optional<int> pageCount_;
    int pageNumber_ = 1;
    std::set<int> bookmarks_;
    std::string fileName_;
    std::string filePath_;
    std::string guid_;
    std::optional<std::string> password_;
    double lastOpen_ = 0;
};
