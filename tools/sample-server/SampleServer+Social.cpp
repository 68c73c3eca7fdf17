// Page posting on the sample server: the community page's shouts, the article page's tweets and
// feed posts, the web sign-in page and the Twitter OAuth pages they detour through. The sign-in
// states are the server's own (one reader at a time), so a test or the demo sees the whole round:
// a shout answered with the OAuth address, the OAuth page redirecting to its callback, the shout
// taken once it is posted again.

#include "SampleServer.h"

#include "platform/Url.h"

namespace sampleserver {

namespace {

const char* const kSocialJsonType = "application/json";
const char* const kSocialHtmlType = "text/html; charset=utf-8";
const char* const kPlainTextType = "text/plain; charset=utf-8";
const char* const kRequestToken = "sample-request-token";
// The largest text a post may carry.
constexpr size_t kLargestPost = 4096;
// The community page lists this many of the latest shouts.
constexpr size_t kShoutsListed = 20;
const char* const kShoutPrefix = "shout: ";

// The value of `key` in a form-encoded text ("" when missing or not decodable).
std::string formValue(const std::string& form, const std::string& key) {
    size_t start = 0;
    while (start <= form.size()) {
        const size_t end = std::min(form.find('&', start), form.size());
        const std::string pair = form.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (pair.substr(0, equals) == key) {
            std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
            for (char& c : value)
                if (c == '+') c = ' ';
            return platform::removingPercentEncoding(value).value_or("");
        }
        start = end + 1;
    }
    return {};
}

// A post's text: from the form body, else from the query.
std::string postedText(const RequestRecord& record) {
    std::string text = formValue(record.body, "text");
    if (text.empty()) text = formValue(record.query, "text");
    return text;
}

std::string successJson(const std::string& kind) { return "{\"status\":\"success\",\"posted\":\"" + kind + "\"}"; }

}  // namespace

std::vector<std::string> SampleServer::socialPosts() const {
    std::lock_guard lock(socialMutex_);
    return shouts_;
}

std::optional<SampleServer::Answer> SampleServer::routeSocial(const std::vector<std::string>& s,
                                                              const RequestRecord& record) const {
    const std::string& net = publication().netId;
    // The web sign-in: "login/N", its form's answer and the pages it leads to.
    if (s.size() >= 2 && s[0] == "login") {
        if (s[1] != net) return Answer{404, signInStylePage("Not found", "<h1>Unknown app</h1>"), kSocialHtmlType};
        const std::string base = "/6.0/login/" + net;
        if (s.size() == 2 && record.method == "POST")
            return Answer{302, "", kSocialHtmlType, base + "/done?state=signed-in&code=sample-code"};
        if (s.size() == 2)
            return Answer{200,
                          signInStylePage("Login", "<h1>Login</h1><form id=\"login\" method=\"post\" action=\"" + base +
                                                       "\"><label>E-mail <input name=\"user\" required></label>"
                                                       "<button type=\"submit\">Login</button></form>"
                                                       "<p><a id=\"address\" href=\"" + base +
                                                       "/address?zipcode=10115\">Delivery address</a></p>"),
                          kSocialHtmlType};
        if (s.size() == 3 && s[2] == "address")
            return Answer{200, signInStylePage("Address", "<h1>Your address</h1><p>Postcode " +
                                                              escapedHtml(formValue(record.query, "zipcode")) + "</p>"),
                          kSocialHtmlType};
        if (s.size() == 3 && s[2] == "done") {
            {
                std::lock_guard lock(socialMutex_);
                webSignedIn_ = true;
            }
            return Answer{200, signInStylePage("Signed in", "<h1>Signed in</h1>"), kSocialHtmlType};
        }
        return Answer{404, signInStylePage("Not found", "<h1>Not found</h1>"), kSocialHtmlType};
    }
    // The community page's location link: "php_json/location/N", with the reader's "<lat>,<long>"
    // after it when it knows where it is.
    if (s.size() >= 3 && s.size() <= 4 && s[0] == "php_json" && s[1] == "location") {
        if (s[2] != net) return Answer{404, signInStylePage("Not found", "<h1>Unknown app</h1>"), kSocialHtmlType};
        const std::string where = s.size() == 4 ? "<p>You read it at " + escapedHtml(s[3]) + ".</p>"
                                                : std::string("<p>The reader did not say where you are.</p>");
        return Answer{200, signInStylePage("I read it here", "<h1>I read it here</h1>" + where), kSocialHtmlType};
    }
    if (s.size() != 3 || s[0] != "ajax") return std::nullopt;
    const std::string& call = s[1];
    if (call != "shout" && call != "tweet" && call != "facebook" && call != "isUserLoggedIn" && call != "shouts")
        return std::nullopt;
    // The pages call these with scripts: the article page has no origin of its own, so every
    // origin may read the answers, and none is kept in a cache.
    const auto pageAnswer = [](int status, std::string body, const char* type) {
        return Answer{status, std::move(body), type, "", {{"Access-Control-Allow-Origin", "*"}, {"Cache-Control", "no-store"}}};
    };
    if (s[2] != net) return pageAnswer(404, "{\"status\":\"error\",\"reason\":\"unknown network id\"}", kSocialJsonType);
    std::lock_guard lock(socialMutex_);
    if (call == "isUserLoggedIn") return pageAnswer(200, webSignedIn_ ? "signed-in" : "login", kPlainTextType);
    if (call == "shouts") {
        // The community page's list: the latest shouts, newest first.
        Json shouts = Json::array();
        for (auto it = shouts_.rbegin(); it != shouts_.rend() && shouts.size() < kShoutsListed; ++it)
            if (it->starts_with(kShoutPrefix)) shouts.push_back(it->substr(std::string_view(kShoutPrefix).size()));
        return pageAnswer(200, platform::toJsonText(Json{{"shouts", std::move(shouts)}}), kSocialJsonType);
    }
    const std::string text = postedText(record);
    if (text.empty() || text.size() > kLargestPost)
        return pageAnswer(400, "{\"status\":\"error\",\"reason\":\"a post needs a text of at most 4096 bytes\"}", kSocialJsonType);
    if (call == "facebook") {
        if (!webSignedIn_) return pageAnswer(200, "login", kPlainTextType);
        shouts_.push_back("feed: " + text);
        return pageAnswer(200, successJson("feed"), kSocialJsonType);
    }
    // Shouts and tweets go to Twitter: before its sign-in, the answer is its OAuth page's address.
    if (!twitterSignedIn_)
        return pageAnswer(200, "\n " + std::string(kServerPlaceholder) + "/oauth/authorize?oauth_token=" + kRequestToken + "\n",
                          kPlainTextType);
    shouts_.push_back(call + ": " + text);
    return pageAnswer(200, successJson(call), kSocialJsonType);
}

std::optional<SampleServer::Answer> SampleServer::routeSocialPages(const std::vector<std::string>& parts,
                                                                   const RequestRecord& record) const {
    if (parts.size() == 1 && parts[0] == "logout.php")
        return Answer{200, signInStylePage("Signed out", "<h1>Signed out</h1>"), kSocialHtmlType};
    if (parts.size() != 2 || parts[0] != "oauth") return std::nullopt;
    if (parts[1] == "authorize") {
        std::string callback = "/oauth/callback?oauth_token=" + std::string(kRequestToken);
        if (formValue(record.query, "denied") != "1") callback += "&oauth_verifier=sample-verifier";
        return Answer{302, "", kSocialHtmlType, callback};
    }
    if (parts[1] != "callback") return std::nullopt;
    if (formValue(record.query, "oauth_verifier").empty())
        return Answer{200, signInStylePage("Access denied", "<h1>Access denied</h1><p>Nothing was shared.</p>"), kSocialHtmlType};
    {
        std::lock_guard lock(socialMutex_);
        twitterSignedIn_ = true;
    }
    return Answer{200, signInStylePage("Signed in to Twitter", "<h1>Signed in to Twitter</h1>"), kSocialHtmlType};
}

}  // namespace sampleserver
