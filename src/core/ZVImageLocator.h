#pragma once
// Where in the content model a picture URL was found, so that the picture's local copy can be
// put in its place once it is on disk. The model hands out copies, so a download does not hold
// the item itself: it holds this address, and the rewrite finds the live item under the model's
// lock. An item that a refresh replaced in the meantime no longer holds the URL and is left alone.

#include <string>

struct ZVImageLocator {
    enum class Kind { None, Category, Article };
    Kind kind = Kind::None;
    // The category (a category picture), or the category whose list holds the article.
    std::string categoryId;
    // The article's "item_id".
    std::string itemId;
    // The entry of an image list of the article the URL came from; -1: a field of the item itself.
    int imageListIndex = -1;
    // The article field that holds that image list.
    std::string imageListField = "img_det";
    // The field that holds the URL.
    std::string field;
    // The field is HTML text holding the URL among other text (the URL is replaced inside it),
    // not a URL of its own.
    bool inText = false;
    // A category picture is written into the skeleton's dictionary of the same id too.
    bool alsoSkeleton = false;

    bool isSet() const { return kind != Kind::None && !field.empty(); }
};
