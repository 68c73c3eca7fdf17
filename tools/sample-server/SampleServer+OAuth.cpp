// The platform's OAuth sign-in page, as the server names it in its 401 answers when it requires a
// sign-in ("<root>/oauth/sign-in"): a form for any name and password, whose answer is a page that
// hands the reader the token the server accepts ("http://appsurl/setOAuthProvider", as the default
// provider) and then asks it to start again ("http://appsurl/reset"). The page's body is
// transparent, so the colour the app settings give the sign-in page shows through.

#include "SampleServer.h"

#include "platform/Url.h"

namespace sampleserver {

namespace {

const char* const kOAuthHtmlType = "text/html; charset=utf-8";

const char* const kPageStyle =
    "<style>html,body{background:transparent;margin:0;font-family:sans-serif;color:#fff}"
    "main{max-width:22em;margin:4em auto;padding:1.5em;background:rgba(0,0,0,.6);border-radius:8px}"
    "label{display:block;margin:.8em 0}input{display:block;width:100%;box-sizing:border-box;padding:.5em;"
    "font-size:1em}button{margin-top:1em;padding:.6em 1.4em;font-size:1em}</style>";

std::string oauthPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width\"><title>" +
           title + "</title>" + kPageStyle + "</head><body><main>" + body + "</main></body></html>\n";
}

std::string signInForm() {
    return oauthPage("Sign in",
                "<h1>Sign in</h1><form id=\"sign-in\" method=\"post\" action=\"/oauth/sign-in\">"
                "<label>Name <input name=\"user\" autocomplete=\"username\" required></label>"
                "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
                "required></label><button type=\"submit\">Sign in</button></form>");
}

// The commands, one after the other: a page that loads a bridge URL stays where it is, so the
// second goes a moment after the first.
std::string signedInPage(const std::string& token) {
    // The reader takes query values as they stand: a token of unreserved characters goes as it
    // is, anything else escaped.
    const std::string encoded =
        platform::addingPercentEncoding(token, platform::CharacterSet::alphanumerics().adding("-._~"));
    return oauthPage("Signed in",
                "<h1>Signed in</h1><p>The reader starts again.</p><script>"
                "var steps=[\"http://appsurl/setOAuthProvider?name=platform&defaultProvider=true&token=" +
                    encoded +
                    "\",\"http://appsurl/reset\"];"
                    "function next(){if(!steps.length)return;window.location.href=steps.shift();setTimeout(next,300);}"
                    "window.addEventListener('load',function(){setTimeout(next,100);});</script>");
}

}  // namespace

std::string signInStylePage(const std::string& title, const std::string& body) { return oauthPage(title, body); }

std::optional<SampleServer::Answer> SampleServer::routeOAuthSignIn(const std::vector<std::string>& parts,
                                                                  const std::string& method) const {
    if (parts.size() != 2 || parts[0] != "oauth" || parts[1] != "sign-in") return std::nullopt;
    if (method == "GET") return Answer{200, signInForm(), kOAuthHtmlType};
    if (method != "POST") return Answer{405, oauthPage("Not allowed", "<h1>Method not allowed</h1>"), kOAuthHtmlType};
    std::string token;
    {
        std::lock_guard lock(mutex_);
        token = acceptedToken_;
    }
    if (token.empty())
        return Answer{403, oauthPage("Sign-in failed", "<h1>Sign-in failed</h1><p>This server accepts no token.</p>"), kOAuthHtmlType};
    return Answer{200, signedInPage(token), kOAuthHtmlType};
}

}  // namespace sampleserver
