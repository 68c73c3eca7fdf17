#include "templates/ZVDataRequestBridgeHandlers.h"

#include "templates/ZVBridgeRouteTable.h"
#include "templates/ZVViewController.h"

namespace {

// With "currCatTS" the page wants its list only when the app holds newer data; otherwise the
// screen keeps the callback and the asking page and answers it when the articles are there.
ZVBridgeHandled getjsonArticles(ZVRouteContext& c) {
    if (c.Q("currCatTS")) {
        c.screen.bgfetchArticlesForUrl(c.request);
        return ZVBridgeHandled::Taken;
    }
    c.screen.getJsonCallBackMethod = c.Q("callback").value_or("");
    c.screen.isGetJSONArticlesReq = true;
    c.screen.setCallingWebView(&c.webView);
    c.screen.fetchArticlesForUrl(c.request);
    return ZVBridgeHandled::Taken;
}

}  // namespace

void installDataRequestBridgeHandlers() {
    ZVBridgeRouteTable::installHandler(ZVBridgeCommand::getjsonArticles, getjsonArticles);
}
