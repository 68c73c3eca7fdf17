// libFuzzer target: the URLs a page loads ("http://appsurl/<command>?name=value&…") and the page
// URLs of the server, read the way the bridge reads them. The input is a parameter name, a line
// break, then the URL text. Whatever the text, the readers answer without trouble and agree with
// each other: a value is the text of its pair in the query, the decoded value is its decoding,
// and a command word never carries the query (some commands carry tokens).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ZVUtilities.h"
#include "support/BridgeCommandForTests.h"
#include "platform/Url.h"
#include "platform/UrlRequest.h"
#include "platform/Values.h"
#include "templates/NSURLRequest+Additions.h"
#include "templates/ZVBridgeRouteTable.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    const std::string key(input.substr(0, lineEnd == std::string_view::npos ? 0 : lineEnd));
    const std::string text(lineEnd == std::string_view::npos ? input : input.substr(lineEnd + 1));

    const platform::Url url(text);
    check(url.absoluteString() == text);
    const auto query = url.query();
    if (query) check(contains(text, "?" + *query));
    (void)url.scheme(), (void)url.host(), (void)url.port(), (void)url.path(), (void)url.fragment();
    (void)url.pathComponents(), (void)url.lastPathComponent(), (void)url.pathExtension();
    (void)url.fileSystemPath();

    const platform::UrlRequest request(url);
    const auto value = valueForKey(request, key);
    check(value == ZVUtilities::getValueForKey(key, request));
    if (value) {
        check(query.has_value());
        check(!contains(*value, "&") && !contains(*value, "#"));
        check(contains(*query, key + "=" + *value));
    }
    check(unEscapedValueForKey(request, key) == (value ? platform::removingPercentEncoding(*value) : std::nullopt));
    check(boolForKey(request, key) == (value == std::optional<std::string>("true")));

    const std::string word = ZVBridgeRouteTable::commandWordOf(url);
    check(!contains(word, "?") && !contains(word, "#"));
    const auto made = zvtest::bridgeCommand(request);
    for (auto screen : {ZVBridgeScreen::PageView, ZVBridgeScreen::Home, ZVBridgeScreen::ArticleList, ZVBridgeScreen::Article, ZVBridgeScreen::Search,
                        ZVBridgeScreen::Social})
        for (auto step : {ZVBridgeStep::BeforeRouter, ZVBridgeStep::AfterRouter})
            if (const ZVScreenCommand* command = ZVBridgeRouteTable::screenCommandFor(screen, step, made ? &*made : nullptr, text))
                check(contains(text, command->word) && !(command->withoutQuery && contains(text, "?")));

    // Page URLs of the server: the attributes and parameters print as JSON.
    (void)platform::toJsonText(ZVUtilities::getQueryStringParametersForURL(url));
    if (auto attributes = ZVUtilities::getURLAttributes(text)) (void)platform::toJsonText(*attributes);
    if (auto attributes = ZVUtilities::getAnyURLAttributes(text)) (void)platform::toJsonText(*attributes);
    (void)ZVUtilities::isURL(text, text);
    return 0;
}
