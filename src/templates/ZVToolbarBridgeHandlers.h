#pragma once
// The toolbar and popover commands of template screens: "http://appsurl/popover/?" opens the
// page's custom popover, "http://appsurl/updatecontext" hands the page's context to the toolbars
// at once.

void installToolbarBridgeHandlers();
