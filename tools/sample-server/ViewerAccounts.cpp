/*
 * Plays the platform's account sign-in, password reset and a few site pages for the local server,
 * with answers built from fixed sample accounts and the given publication. Both routers take a
 * path already split into parts and return nullopt for one that is not theirs, so a caller can go
 * on to other routes. Account requests have their fields pulled from the form body by formValue
 * and compared with the sample constants; page requests depend on method and path alone. Each
 * answer is a complete AccountAnswer, and nothing is kept between requests.
 */
#include "ViewerAccounts.h"

#include <cctype>
#include <cstdlib>

namespace sampleserver {

namespace {

const char* const kAccountsJsonType = "application/json";
const char* const kAccountsHtmlType = "text/html; charset=utf-8";
const char* const kTextType = "text/plain; charset=utf-8";

// Decodes a single name or value, never a whole body: an encoded "&" or "=" would turn into a
// separator if decoding came before splitting. For example, harbour%26read%2B1 becomes
// harbour&read+1, while a bare "+" becomes a blank.
std::string formDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // The bound lets an escape end on the last character: in "%2B", i is 0 and i + 2 is 2,
            // below the size of 3. A cut or non-hex escape such as "%2" or "%zz" is copied as it
            // stands. The casts are needed because isxdigit is undefined for negative char values.
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Portrait and landscape stay present with an empty address, so an asset has the same three keys
// whatever the icon.
Json asset(const std::string& icon) {
    return Json{{"appicon", {{"url", icon}}}, {"portrait", {{"url", ""}}}, {"landscape", {{"url", ""}}}};
}

Json application(const Publication& publication, const std::string& title, const std::string& icon) {
    const std::string server = kServerPlaceholder;
    Json assets = Json::object();
    for (const char* set : {"ipad", "ipad_ios7", "iphone", "iphone_ios7", "iphone5"})
        assets[set] = Json{{"standard", asset(icon)}, {"retina", asset(icon)}};
    return Json{{"network_id", publication.netId},
                {"network_title", title},
                {"base_url", server + "/6.0/"},
                {"base_resources_url", server + "/resources_6.0.x"},
                {"base_pns_url", server + "/pns/"},
                {"assets", assets}};
}

std::string iconOf(const Publication& publication, const std::string& file) {
    return std::string(kServerPlaceholder) + "/6.0/apps/" + publication.netId + "/images/" + file;
}

// Both accounts share user_id 7001, so only useraccount_id, account_id and the title tell them
// apart. The two apps likewise share the publication's network_id and differ in title and icon.
Json publisherAccounts(const Publication& publication) {
    const std::string title = publication.name.empty() ? "Sample publication" : publication.name;
    return Json::array({
        Json{{"user_id", "7001"},
             {"useraccount_id", "8001"},
             {"account_id", "9001"},
             {"account_title", "Harbour Press"},
             {"applications",
              Json::array({application(publication, title, iconOf(publication, "a5001.jpg")),
                           application(publication, title + " (archive)", iconOf(publication, "no-such-icon.png"))})}},
        Json{{"user_id", "7001"},
             {"useraccount_id", "8002"},
             {"account_id", "9002"},
             {"account_title", "Quiet Press"},
             {"applications", Json::array()}},
    });
}

Json showcaseAccounts(const Publication& publication) {
    return Json::array({Json{{"user_id", "7100"},
                             {"useraccount_id", "8100"},
                             {"account_id", "9100"},
                             {"account_title", "App Showcase"},
                             {"applications", Json::array({application(publication, "Showcase: " + publication.name,
                                                                      iconOf(publication, "a5002.jpg"))})}}});
}

// A refused sign-in also answers 200, so a client must tell it from success by the body or content
// type, not the status. A missing field is read as an empty string, which matches none of the
// sample pairs.
AccountAnswer signIn(const std::string& body, const Publication& publication) {
    const std::string user = formValue(body, "username").value_or("");
    const std::string password = formValue(body, "password").value_or("");
    auto json = [](const Json& value) { return AccountAnswer{200, platform::toJsonText(value), kAccountsJsonType}; };
    if (user == kSamplePublisherUser && password == kSamplePublisherPassword) return json(publisherAccounts(publication));
    if (user == kSampleShowcaseUser && password == kSampleShowcasePassword) return json(showcaseAccounts(publication));
    if (user == kSampleEmptyUser && password == kSampleEmptyPassword) return json(Json::array());
    return {200, "error: the user name or the password is not correct", kTextType};
}

// Both outcomes are 200 pages that differ only in their phrase; no mail is sent here.
AccountAnswer forgotPassword(const std::string& body) {
    const std::string address = formValue(body, "pageTextBoxEmailForgotPass").value_or("");
    const bool known = address == kSamplePublisherUser || address == kSampleShowcaseUser || address == kSampleEmptyUser;
    const std::string text = known ? "An e-mail has been sent containing instructions to reset your password."
                                   : "There is no account registered with this e-mail address.";
    return {200, "<!DOCTYPE html><html><body><p>" + text + "</p></body></html>\n", kAccountsHtmlType};
}

}  // namespace

// Splits at "&" and at the first "=" before decoding, so encoded separators stay inside their
// value. In username=a%26b&password=c the first pair ends at index 14, and the username decodes to
// a&b. A key without "=" gives an empty string, which is distinct from nullopt.
std::optional<std::string> formValue(const std::string& body, const std::string& key) {
    size_t start = 0;
    // With <=, an empty body or the end after a trailing "&" is still examined as one empty pair.
    // The last pair sets amp to the body's size, so start becomes size + 1 and the loop ends.
    while (start <= body.size()) {
        size_t amp = body.find('&', start);
        if (amp == std::string::npos) amp = body.size();
        const std::string pair = body.substr(start, amp - start);
        const size_t eq = pair.find('=');
        if (formDecoded(pair.substr(0, eq)) == key) return eq == std::string::npos ? "" : formDecoded(pair.substr(eq + 1));
        start = amp + 1;
    }
    return std::nullopt;
}

// The method plays no part here, so a GET on these paths counts as an account route too. The exact
// lengths keep longer paths out.
bool isViewerAccountRoute(const std::vector<std::string>& parts) {
    if (parts.size() == 1 && parts[0] == "forgotpasswordnew.aspx") return true;
    if (parts.size() == 2 && parts[0] == "6.0" && parts[1] == "secure") return true;
    return parts.size() == 3 && (parts[0] == "5.0" || parts[0] == "6.0") && parts[1] == "secure" && parts[2] == "index";
}

std::optional<AccountAnswer> routeViewerAccounts(const std::string& method, const std::vector<std::string>& parts,
                                                 const std::string& body, const Publication& publication) {
    // The path is checked before the method, so a foreign path yields nullopt and only an account
    // path can yield 405.
    if (!isViewerAccountRoute(parts)) return std::nullopt;
    if (method != "POST") return AccountAnswer{405, R"({"success":"0","reason":"method not allowed"})", kAccountsJsonType};
    // The reset page is the only one-part path that passes the check above, so the length alone
    // picks the handler.
    if (parts.size() == 1) return forgotPassword(body);
    return signIn(body, publication);
}

std::optional<AccountAnswer> routeViewerPages(const std::string& method, const std::vector<std::string>& parts,
                                              const Publication& publication) {
    // The fourth part, the id, may be anything: the answer does not depend on it.
    const bool statusObject = parts.size() == 4 && parts[0] == "4.0" && parts[1] == "cache" && parts[2] == "statusObject";
    const bool workspace = parts.size() == 1 && parts[0] == "workspace";
    const bool terms = parts.size() == 1 && parts[0] == "terms-of-service";
    const bool support = parts.size() == 2 && parts[0] == "anonymous_requests" && parts[1] == "new";
    if (!statusObject && !workspace && !terms && !support) return std::nullopt;
    if (method != "GET" && !(support && method == "POST")) return AccountAnswer{405, R"({"success":"0","reason":"method not allowed"})", kAccountsJsonType};
    if (statusObject)
        return AccountAnswer{200, platform::toJsonText(Json{{"home", std::string(kServerPlaceholder) + "/workspace/"}}), kAccountsJsonType};
    auto page = [](const std::string& title, const std::string& body) {
        return AccountAnswer{200,
                             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                                 "</title><style>body{font-family:sans-serif;margin:24px;color:#1d2b3a}"
                                 "a{display:block;margin:14px 0;font-size:20px;color:#007aff}</style></head><body><h1>" +
                                 title + "</h1>" + body + "</body></html>\n",
                             kAccountsHtmlType};
    };
    if (workspace)
        return page("Workspace", "<a href=\"http://appsurl/workspace/quickAccess\">Open an app by its network id</a>"
                                 "<a href=\"http://appsurl/workspace/login?\">Sign in</a>"
                                 "<a href=\"http://appsurl/workspace/listOfApps\">My apps</a>"
                                 "<a href=\"http://appsurl/workspace/navigate?netid=" +
                                     publication.netId + "\">" + publication.name +
                                     "</a>"
                                     "<a href=\"http://appsurl/workspace/logout?\">Sign out</a>");
    if (terms)
        return page("Terms of service", "<p>Using the sample reader means accepting that its content is a sample.</p>");
    // Only the support path gets past the method check with POST. The submitted fields are not
    // read, as this function receives no body.
    if (method == "POST") return page("Support request", "<p>Thank you: your request has been received.</p>");
    // The relative action "new" resolves against anonymous_requests/new to that same path, so the
    // form posts back to this route.
    return page("Support request", "<form method=\"post\" action=\"new\"><p><label>E-mail <input name=\"email\"></label></p>"
                                   "<p><textarea name=\"description\" rows=\"6\" cols=\"40\"></textarea></p>"
                                   "<p><button type=\"submit\">Send</button></p></form>");
}

}  // namespace sampleserver
