#pragma once
// What the base screen asks of a search screen while it opens one: the search screen is made by
// the screen factory (kind Search) and answers these; the base never names its class.
//
// Main thread only.

#include "platform/UrlRequest.h"
#include "platform/Values.h"

#include <string>

class ZVSearchScreen {
public:
    virtual ~ZVSearchScreen() = default;
    virtual void setSearchString(const std::string& term) = 0;
    // Takes the term from the request when none was given and keeps it for the results page.
    virtual void saveSearchString(const platform::UrlRequest& request) = 0;
    // Asks the server for the results of the request.
    virtual void getSearchJsonForRequest(const platform::UrlRequest& request) = 0;
    // Builds the results page over `results` (an array of article items).
    virtual void initiateArticlesViewWithDataSource(const platform::Json& results) = 0;
};
