#pragma once
// The pages' posting commands: "http://appsurl/fb" (a Facebook feed post through the page) and
// "http://appsurl/tw" (a tweet through the page), performed by the screen that got them.

void installSocialBridgeHandlers();
