#pragma once
// The issue commands of template screens: "http://appsurl/download/<ids>?…" keeps categories for
// offline reading or fetches one file, "http://appsurl/delete/<id>?…" drops a kept category. The
// router asks both about every request that reaches them; the refresh command has a row of its own.

void installIssueBridgeHandlers();
