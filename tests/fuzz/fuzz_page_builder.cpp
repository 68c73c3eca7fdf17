// libFuzzer target: the page builder, with a template and values as a server could send them.
// The input is up to five parts separated by NUL bytes: the template text, the screen's parameters
// (JSON), the page JSON, the cached ad JSON and a search term. Whatever they hold, the template is
// filled in one pass (nothing put into the page is read as a place again), every value goes into
// the page's scripts as a literal that cannot end the script, and the page layout reads as texts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextReplace.h"
#include "platform/Values.h"
#include "screens/ZVTemplatePageFormat.h"

namespace {

using platform::Json;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

size_t count(std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Text between single quotes: no quote, line break or "</" can end it.
void checkQuoted(std::string_view text) {
    check(count(text, "</") == 0 && count(text, "\n") == 0 && count(text, "\r") == 0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else check(text[i] != '\'');
    }
}

std::optional<Json> jsonOf(const std::optional<std::string>& text) {
    return text ? platform::parseJson(*text) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::optional<std::string>> parts(5);
    size_t start = 0;
    for (size_t i = 0; i < parts.size() && start <= input.size(); ++i) {
        const size_t end = std::min(input.find('\0', start), input.size());
        parts[i] = std::string(input.substr(start, end - start));
        start = end + 1;
    }
    const std::string html = parts[0].value_or("");
    const auto parameters = jsonOf(parts[1]);
    const auto pageJson = jsonOf(parts[2]);
    const std::optional<std::string>& adJson = parts[3];
    const std::string term = parts[4].value_or("");

    const auto settings = zvpage::registerSettings(html);
    if (settings) check(settings->is_object());
    const Json layout = zvpage::getPageControllerInfoFromContent(html);
    check(layout.is_object() && !layout.empty());
    for (const auto& [name, value] : layout.items()) check(value.is_string());

    // Each place on its own, and all of them at once, in one pass over the template.
    const platform::PageScript jsonScript = zvpage::jsonText(settings, pageJson);
    const platform::PageScript adScript = zvpage::adText(settings, adJson);
    const std::string& jsonText = jsonScript.text();
    const std::string& adText = adScript.text();
    check(count(jsonText, "</") == 0 && count(adText, "</") == 0);
    zvpage::SkeletonValues values;
    values.skeleton = pageJson;
    values.cacheStatus = parameters;
    values.deviceId = term;
    values.currentCategoryStamp = adJson;
    values.localizationMessages = parameters;
    values.offlineCatIds = {term, adJson.value_or("")};
    const platform::PageScript statements = zvpage::oIPStatements(settings.value_or(Json::object()), values);
    check(count(statements.text(), "</") == 0 && count(statements.text(), "<!--") == 0);
    const std::string script = zvpage::scriptElement(statements);

    check(zvpage::fillPlaces(html, {}) == html);
    check(zvpage::replaceJsonString(html, settings, pageJson) == platform::replaceAll(html, "{jsonStr}", jsonText));
    check(zvpage::replaceAdString(html, adJson) == platform::replaceAll(html, "{adStr}", adText));
    const std::string withScript = zvpage::insertScriptBeforeHeadEnd(html, statements);
    check(withScript == platform::replaceAll(html, "</head>", script + "</head>"));
    check(count(withScript, "</script>") == count(html, "</script>") + count(html, "</head>"));

    zvpage::PageFills fills;
    fills.beforeHeadEnd = {statements};
    fills.adStr = adScript;
    fills.jsonStr = jsonScript;
    const std::string filled = zvpage::fillPlaces(html, fills);
    const size_t heads = count(html, "</head>"), ads = count(html, "{adStr}"), jsons = count(html, "{jsonStr}");
    check(filled.size() == html.size() + heads * script.size() + ads * adText.size() + jsons * jsonText.size() -
                               ads * std::string_view("{adStr}").size() - jsons * std::string_view("{jsonStr}").size());

    const std::string withParameters = zvpage::replaceParameterString(html, parameters);
    if (!parameters || !parameters->is_object() || parameters->empty()) check(withParameters == html);
    else check(count(withParameters, "</script>") == count(html, "</script>"));

    const std::string searched = zvpage::appendSearchTerm(html, term);
    check(count(searched, "</script>") == count(html, "</script>") + count(html, "</head>"));
    const std::string quoted = zvpage::quotedText(term).text();
    checkQuoted(std::string_view(quoted).substr(1, quoted.size() - 2));
    if (auto literal = zvpage::literalOfJsonText(adJson)) check(count(literal->text(), "</") == 0);

    // Category pages: page sizes from the template's layout, then a page of the page JSON.
    const auto [portrait, landscape] =
        zvpage::categoryPageSizes(layout, pageJson && pageJson->is_array() ? static_cast<int>(pageJson->size()) : 0, 4);
    check(portrait >= 1 && landscape >= 1);
    const long long pageIndex = parameters ? platform::intValue(platform::textForKey(*parameters, "page")) : 0;
    const Json page = zvpage::slice(pageJson.value_or(Json::array()), pageIndex, portrait);
    check(page.is_array() && static_cast<long long>(page.size()) <= portrait);
    return 0;
}
