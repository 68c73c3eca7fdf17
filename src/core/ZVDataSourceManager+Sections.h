#pragma once
// The shared sections page of the content model: built once at launch when the sections are
// shown in the app's own popover, and told by the page when its first load has reported. The
// model only keeps the page; the screens make it, so these operations are made in the screens'
// folder (src/screens/ZVDataSourceManager+Sections.cpp) and the core does not know the page class.
//
// Main thread only.

#include "core/ZVDataSourceManager.h"

// Builds the sections page once: only with the section menu's "style" 0, the app setting
// "customPopover" on and no page kept yet. The page (redraw through its script, delayed loading,
// orientation mode 2, this model as its delegate) gets the request "<server base>sections/<net
// id>", loads its view and its page and is kept as `sectionViewController`.
void createAndLoadSectionPage(ZVDataSourceManager& manager);
// The kept page's first load has reported: it no longer needs to redraw through its script.
void resetLoadingFlag(ZVDataSourceManager& manager);
