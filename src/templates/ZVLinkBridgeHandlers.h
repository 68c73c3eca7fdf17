#pragma once
// The link commands of template screens: the in-app browser, the store's page, and the URL tests
// the router asks to tell outside links, store links and other programs' links apart.

void installLinkBridgeHandlers();
