// The workspace answer read into app records: positions from 500, an account without
// applications, escaped quotes kept, answers escaping every "/" and answers that are no JSON.

#include <gtest/gtest.h>

#include "networking/ZVDataSource.h"

namespace {

// Holds the five fields of an app record that the tests compare, so expected records can be
// written as brace lists. Answers pass through rows() and are compared as whole vectors, order
// included.
struct Row {
    int index;
    std::string account, net, title, icon;
};

// Keeps the order of the data source, so a wrong sequence fails just as a wrong field does.
std::vector<Row> rows(const std::string& answer) {
    std::vector<Row> out;
    for (const ZVAppInfo& app : ZVDataSource::createDataSourceFromJsonString(answer))
        out.push_back({app.index, app.accountName, app.appNetID, app.appTitle, app.iconURL});
    return out;
}

bool operator==(const Row& a, const Row& b) {
    return a.index == b.index && a.account == b.account && a.net == b.net && a.title == b.title && a.icon == b.icon;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace; without
// it a failure would print raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.index << " " << r.account << " " << r.net << " " << r.title << " " << r.icon << "}";
}

}  // namespace

// Numbers run on across accounts: A's two applications get 500 and 501, and B, having none, still
// takes 502 with empty fields. Skipped elements use up no number, so D's application is 500.
// Numeric and text network ids both end up as text.
TEST(WorkspaceAnswer, AccountsAndTheirApplicationsBecomeNumberedAppRecords) {
    const struct {
        const char* what;
        std::string answer;
        std::vector<Row> apps;
    } cases[] = {
        {"two applications, then an account without any",
         R"([{"account_title":"A","applications":[{"network_id":1,"network_title":"One",
              "assets":{"ipad":{"standard":{"appicon":{"url":"http://i/1.png"}}}}},{"network_id":"2","network_title":""}]},
             {"account_title":"B","applications":[]}])",
         {{500, "A", "1", "One", "http://i/1.png"}, {501, "A", "2", "", ""}, {502, "B", "", "", ""}}},
        {"an escaped quote stays in its text", R"([{"account_title":"The \"Gazette\"","applications":[{"network_id":7}]}])",
         {{500, "The \"Gazette\"", "7", "", ""}}},
        {"an answer escaping every slash", R"([{"account_title":"C","applications":[{"network_id":3,"assets":{"ipad":{"standard":{"appicon":{"url":"http:\/\/i\/3.png"}}}}}]}])",
         {{500, "C", "3", "", "http://i/3.png"}}},
        {"elements that are no objects are skipped", R"([1,{"account_title":"D","applications":["x",{"network_id":4}]}])",
         {{500, "D", "4", "", ""}}},
        {"assets that are no dictionary give no pictures", R"([{"applications":[{"network_id":5,"assets":[1]}]}])",
         {{500, "", "5", "", ""}}},
        {"no JSON", "<html>502 Bad Gateway</html>", {}},
        {"a JSON text", R"("busy")", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Unreadable answers must give an empty list, so the parser may not throw on them.
        EXPECT_EQ(rows(c.answer), c.apps);
    }
}
