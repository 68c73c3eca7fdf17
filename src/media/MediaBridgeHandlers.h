#pragma once
// The media commands of pages: the photo gallery ("http://appsurl/imageviewer"), the video site's
// links, video files, players embedded in the page and their closing. Installed by
// installBridgeHandlers() at launch; the operations are the base screen's
// (templates/ZVViewController+Media.cpp).

void installMediaBridgeHandlers();
