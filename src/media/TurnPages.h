#pragma once
// The two page views of a page turn, shared by the page flipper and the page curl.

#include <memory>

#include "platform/ui/View.h"

// `current` and `updated` become the given pages, which join `holder`; the pages they held before
// leave the view hierarchy unless they are one of the new ones.
void ZVTakeTurnPages(platform::View& holder, std::shared_ptr<platform::View>& current,
                     std::shared_ptr<platform::View>& updated, std::shared_ptr<platform::View> newCurrent,
                     std::shared_ptr<platform::View> newUpdated);
