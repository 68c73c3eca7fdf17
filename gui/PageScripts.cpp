#include "PageScripts.h"

namespace gui {

const char* const kPageScriptWorld = "zelvo-bridge";
const char* const kPageScriptHandler = "zelvoBridge";

namespace {

// Pages given as text without a base URL are shown at a local file address of their own (see
// GtkWebView.cpp), so that they get navigation events too.
// The script world and message handler of the page's route, and the route itself: run in the top
// frame only, before the page's own scripts, in a world of its own that the page's scripts cannot
// reach. It takes part where the page gets navigation events (every page with an origin, and the
// program's own text, see kContentWithoutBase). The engine fires those only for navigations of
// the top frame that the page itself starts (a frame from elsewhere that moves the top page gets
// none), so the route cancels each such navigation and sends it here in order: bridge commands,
// links, script loads and GET forms alike, with the hidden frames the page points at the bridge.
// What it leaves to the engine (reloads, history moves, form posts) and what the engine tells the
// page nothing of (new windows its links open, addresses that show no document) it announces
// first ("page"), so that the engine's question about it is known to be the page's. Trusted
// clicks in the page are reported too ("click"): where the person's last click landed decides
// whose a new window or a script's move to a mail address is. The engine asks about frames'
// navigations as well, and says nothing of whose they are: what nobody announced is a frame's.
constexpr const char* kBridgeScript = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.zelvoBridge;
  var nav = window.navigation;
  // Pages without an origin of their own get no navigation events (files do).
  if (!port || !nav || (self.origin === 'null' && location.protocol !== 'file:')) return;
  function send(kind, url) { port.postMessage({kind: kind, url: url}); }
  function bridgeUrl(text) {
    var url;
    try { url = new URL(text, document.baseURI); } catch (e) { return null; }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    return url.hostname.toLowerCase().replace(/\.$/, '') === 'appsurl' ? url.href : null;
  }
  function absolute(text) {
    try { return new URL(text, document.baseURI).href; } catch (e) { return null; }
  }
  // Addresses that show a document; the engine tells the page nothing of moves to the others.
  function showsDocument(url) { return /^(https?|file|about|data|blob|javascript):/i.test(url); }
  // What kind of navigation: a link's, a form's or a script's.
  function kindOf(event) {
    var source = event.sourceElement;
    if (event.formData || (source && (source.localName === 'form' || source.form))) return 'form';
    return source && source.closest && source.closest('a, area') ? 'link' : 'other';
  }
  function frameChanges(records) {
    var seen = new Set();
    function frameCommand(node) {
      if (node.nodeType !== 1 || node.localName !== 'iframe' || seen.has(node)) return;
      seen.add(node);
      var src = node.getAttribute('src') || '';
      var url = bridgeUrl(src);
      if (url) { send('frame', url); return; }
      // A hidden frame of the page's that loads a log line or a mail address.
      url = absolute(src);
      if (url && !showsDocument(url)) send('page', url);
    }
    records.forEach(function (record) {
      if (record.type === 'attributes') { frameCommand(record.target); return; }
      record.addedNodes.forEach(function (node) {
        frameCommand(node);
        if (node.querySelectorAll) node.querySelectorAll('iframe').forEach(frameCommand);
      });
    });
  }
  var observer = new MutationObserver(frameChanges);
  observer.observe(document, {childList: true, subtree: true, attributes: true, attributeFilter: ['src']});
  // Clicks of the page: its links to new windows and to addresses without a document are
  // announced (the engine does not tell the page of them), and a person's click is reported.
  window.addEventListener('click', function (event) {
    if (event.isTrusted) send('click', '');
    var link = event.target && event.target.closest ? event.target.closest('a[href], area[href]') : null;
    if (!link) return;
    var url = absolute(link.getAttribute('href'));
    if (!url) return;
    var base = document.querySelector('base[target]');
    var target = (link.getAttribute('target') || (base ? base.getAttribute('target') : '') || '').toLowerCase();
    if (!showsDocument(url) || (target && target !== '_self' && target !== '_top' && target !== '_parent'))
      send('page', url);
  }, true);
  // Navigations the engine keeps: in-page moves, history moves, reloads, form posts (their body
  // would be lost), and addresses that show no page of the program's choosing.
  function leftToTheEngine(event) {
    var destination = event.destination;
    if (!event.cancelable || event.hashChange || destination.sameDocument) return true;
    if (event.navigationType === 'reload' || event.navigationType === 'traverse') return true;
    if (event.formData || event.downloadRequest != null) return true;
    return /^(about|blob|data|javascript):/i.test(destination.url);
  }
  nav.addEventListener('navigate', function (event) {
    var url = bridgeUrl(event.destination.url);
    if (!url) {
      if (leftToTheEngine(event)) {
        if (!event.hashChange && !event.destination.sameDocument) send('page', event.destination.url);
        return;
      }
      event.preventDefault();
      send(kindOf(event), event.destination.url);
      return;
    }
    frameChanges(observer.takeRecords());  // hidden frames set up before keep their place
    if (event.cancelable) event.preventDefault();
    send(kindOf(event), url);
  });
  send('route', '');
})();
)JS";

// Run in every frame below the top one, in the route's world: it reports what a person does there
// ("frame-click") and the frame's links and forms aimed at the whole page or at a new window
// ("frame-top", "frame-window"), before the engine asks about them. Such a navigation is the
// frame's, never the page's: it is stopped before it goes out, and one a person clicked opens
// outside the page.
constexpr const char* kFrameScript = R"JS((function () {
  'use strict';
  if (window === window.top) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.zelvoBridge;
  if (!port) return;
  function send(kind, url, trusted) { port.postMessage({kind: kind, url: url, trusted: !!trusted}); }
  function absolute(text, base) {
    try { return new URL(text, base || document.baseURI).href; } catch (e) { return null; }
  }
  // Where a target names: the whole page, a new window, or this frame or one inside the page.
  function reach(target) {
    var base = document.querySelector('base[target]');
    target = (target || (base ? base.getAttribute('target') : '') || '').toLowerCase();
    if (target === '_top' || (target === '_parent' && window.parent === window.top)) return 'frame-top';
    if (target === '_blank') return 'frame-window';
    return target && target !== '_self' && target !== '_parent' ? 'frame-window' : null;
  }
  window.addEventListener('click', function (event) {
    if (event.isTrusted) send('frame-click', '', true);
    var link = event.target && event.target.closest ? event.target.closest('a[href], area[href]') : null;
    if (!link) return;
    var kind = reach(link.getAttribute('target'));
    var url = absolute(link.getAttribute('href'));
    if (kind && url) send(kind, url, event.isTrusted);
  }, true);
  window.addEventListener('submit', function (event) {
    var form = event.target, submitter = event.submitter;
    var kind = reach((submitter && submitter.getAttribute('formtarget')) || form.getAttribute('target'));
    if (!kind) return;
    var url = absolute((submitter && submitter.getAttribute('formaction')) || form.getAttribute('action') || '');
    if (!url) return;
    var method = ((submitter && submitter.getAttribute('formmethod')) || form.getAttribute('method') || 'get').toLowerCase();
    if (method === 'get') {
      var address = new URL(url);
      try { address.search = new URLSearchParams(new FormData(form, submitter)).toString(); } catch (e) { return; }
      url = address.href;
    }
    send(kind, url, event.isTrusted);
  }, true);
})();
)JS";

// Run in every frame, in the route's world: whether the keyboard focus of the frame is in an
// element that takes typed text ("typing", "1" or ""), each time that changes. Focus leaves one
// frame before it enters another, so the last report is the page's.
constexpr const char* kTypingScript = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.zelvoBridge;
  if (!port) return;
  var textTypes = /^(text|search|email|password|tel|url|number|date|datetime-local|month|time|week)$/;
  function takesTyping(element) {
    if (!element || element.nodeType !== 1) return false;
    if (element.isContentEditable) return true;
    if (element.disabled || element.readOnly) return false;
    return element.localName === 'textarea' || (element.localName === 'input' && textTypes.test(element.type));
  }
  var typing = false;
  function report(now) {
    if (now === typing) return;
    typing = now;
    port.postMessage({kind: 'typing', url: now ? '1' : ''});
  }
  window.addEventListener('focusin', function (event) { report(takesTyping(event.target)); }, true);
  window.addEventListener('focusout', function (event) { report(takesTyping(event.relatedTarget)); }, true);
  // The page's view taking the focus again gives it back to the element that had it.
  window.addEventListener('focus', function (event) {
    if (event.target === window) report(document.hasFocus() && takesTyping(document.activeElement));
  }, true);
  window.addEventListener('blur', function (event) { if (event.target === window) report(false); }, true);
  window.addEventListener('pagehide', function () { report(false); }, true);
})();
)JS";

}  // namespace

void addPageScripts(WebKitUserContentManager* content) {
    webkit_user_content_manager_register_script_message_handler(content, kPageScriptHandler, kPageScriptWorld);
    const struct {
        const char* source;
        WebKitUserContentInjectedFrames frames;
    } scripts[] = {
        {kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME},
        {kFrameScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES},
        {kTypingScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES},
    };
    for (const auto& script : scripts) {
        WebKitUserScript* user = webkit_user_script_new_for_world(script.source, script.frames,
                                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                  kPageScriptWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, user);
        webkit_user_script_unref(user);
    }
}

}  // namespace gui
