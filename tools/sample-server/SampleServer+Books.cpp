// The books and custom content the server keeps for each owner (a signed-in user or a device):
//
//   GET    books/N/OWNER                      every book of the owner (a JSON array)
//   GET    books/N/OWNER/NAME                 one book (the record itself)
//   POST   books/N/OWNER/NAME                 creates or changes a book: the body is the content
//                                             array, or {"content", "extended_attributes", "bitlyId"}
//   DELETE books/N/OWNER/NAME                 deletes it: {"success", "bookid", "bitlyId", "owner_id"}
//   POST   books/N/OWNER/NAME/rename          body {"name", "content"}: the book under its new name
//   POST   customContent/getContent/N                    every entity of the body's "owner_id"
//   POST   customContent/getContent/N/TYPE/ENTITY        the owner's entities of that entity id
//   POST   customContent/getContent/article/N            every entity of the owner
//   POST   customContent/TYPE/N/ID                       creates an entity of entity id ID, or
//                                                        updates the entity whose bitlyId is ID
//   DELETE customContent/TYPE/N/BITLY                    deletes the entity
//
// Book names are kept as they stand in the path (still escaped), which is how pages name them.
// Writes answer the record with "success": 1; custom-content calls answer {"success": 1, "data":
// [...]}. Refusals answer {"success": "0", "reason": ...} with 400 or 404. Error statuses, bodies
// that are no JSON or no array, "success" "0" and delays come from the route knobs.

#include <algorithm>

#include "SampleServer.h"
#include "platform/Values.h"

namespace sampleserver {

using platform::parseJson;

namespace {

const char* const kBooksJsonType = "application/json";

std::string booksRefusal(const std::string& reason) { return Json{{"success", "0"}, {"reason", reason}}.dump(); }

std::string bookFieldText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// The raw segments of a path (escapes kept), without the content base.
std::vector<std::string> rawSegments(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    if (!parts.empty()) parts.erase(parts.begin());  // "6.0"
    return parts;
}

}  // namespace

std::optional<SampleServer::Answer> SampleServer::routeBooks(const std::vector<std::string>& s,
                                                             const RequestRecord& record) const {
    if (s.size() < 3 || s[0] != "books") return std::nullopt;
    if (s[1] != publication().netId) return Answer{404, booksRefusal("unknown network id"), kBooksJsonType};
    const std::vector<std::string> raw = rawSegments(record.path);
    if (raw.size() != s.size()) return Answer{400, booksRefusal("unreadable path"), kBooksJsonType};
    const std::string& owner = s[2];
    std::lock_guard lock(booksMutex_);
    Json& books = ownerBooks_[owner];
    if (!books.is_object()) books = Json::object();

    if (s.size() == 3) {
        if (record.method != "GET") return Answer{405, booksRefusal("method not allowed"), kBooksJsonType};
        Json list = Json::array();
        for (const auto& [name, book] : books.items()) list.push_back(book);
        return Answer{200, list.dump(), kBooksJsonType};
    }
    const std::string& name = raw[3];
    const bool rename = s.size() == 5 && s[4] == "rename";
    if (s.size() > 5 || (s.size() == 5 && !rename)) return Answer{404, booksRefusal("no such route"), kBooksJsonType};

    if (rename) {
        if (record.method != "POST") return Answer{405, booksRefusal("method not allowed"), kBooksJsonType};
        if (!books.contains(name)) return Answer{404, booksRefusal("no such book"), kBooksJsonType};
        const Json body = record.requestContext.value_or(Json::object());
        if (!body.contains("name") || !body["name"].is_string() || body["name"].get<std::string>().empty())
            return Answer{400, booksRefusal("no new name"), kBooksJsonType};
        Json book = books[name];
        books.erase(name);
        book["book_name"] = body["name"];
        if (body.contains("content")) book["book_content"] = body["content"];
        books[body["name"].get<std::string>()] = book;
        book["success"] = 1;
        return Answer{200, book.dump(), kBooksJsonType};
    }
    if (record.method == "GET") {
        if (!books.contains(name)) return Answer{404, booksRefusal("no such book"), kBooksJsonType};
        return Answer{200, books[name].dump(), kBooksJsonType};
    }
    if (record.method == "DELETE") {
        if (!books.contains(name)) return Answer{404, booksRefusal("no such book"), kBooksJsonType};
        const Json book = books[name];
        books.erase(name);
        return Answer{200,
                      Json{{"success", 1}, {"bookid", book["bookid"]}, {"bitlyId", book["bitlyId"]}, {"owner_id", owner}}.dump(),
                      kBooksJsonType};
    }
    if (record.method != "POST") return Answer{405, booksRefusal("method not allowed"), kBooksJsonType};
    const auto body = parseJson(record.body);
    if (!body || (!body->is_array() && !body->is_object())) return Answer{400, booksRefusal("the body is no book"), kBooksJsonType};
    Json content = body->is_array() ? *body : body->value("content", Json::array());
    if (!content.is_array()) return Answer{400, booksRefusal("the content is no list"), kBooksJsonType};
    Json book;
    if (books.contains(name)) {
        book = books[name];
    } else {
        const long long id = ++nextBookId_;
        book = {{"bookid", id}, {"bitlyId", "bk" + std::to_string(id)}, {"owner_id", owner}};
    }
    book["book_name"] = name;
    book["book_content"] = content;
    if (body->is_object() && body->contains("extended_attributes")) book["extended_attributes"] = (*body)["extended_attributes"];
    books[name] = book;
    book["success"] = 1;
    return Answer{200, book.dump(), kBooksJsonType};
}

std::optional<SampleServer::Answer> SampleServer::routeCustomContent(const std::vector<std::string>& s,
                                                                     const RequestRecord& record) const {
    if (s.size() < 3 || s[0] != "customContent") return std::nullopt;
    const Json body = record.requestContext.value_or(Json::object());
    const std::string owner = body.is_object() && body.contains("owner_id") ? bookFieldText(body["owner_id"]) : "";
    if (owner.empty()) return Answer{400, booksRefusal("no owner"), kBooksJsonType};
    const std::string& net = publication().netId;
    std::lock_guard lock(booksMutex_);
    Json& entities = ownerEntities_[owner];
    if (!entities.is_array()) entities = Json::array();
    auto answer = [](const Json& data) { return Answer{200, Json{{"success", 1}, {"data", data}}.dump(), kBooksJsonType}; };

    if (s[1] == "getContent") {
        if (record.method != "POST") return Answer{405, booksRefusal("method not allowed"), kBooksJsonType};
        const bool all = (s.size() == 3 && s[2] == net) || (s.size() == 4 && s[2] == "article" && s[3] == net);
        if (all) return answer(entities);
        if (s.size() == 5 && s[2] == net) {
            Json found = Json::array();
            for (const Json& entity : entities)
                if (bookFieldText(entity["entity_id"]) == s[4] && bookFieldText(entity["entity_type"]) == s[3]) found.push_back(entity);
            return answer(found);
        }
        return Answer{404, booksRefusal("no such route"), kBooksJsonType};
    }
    if (s.size() != 4 || s[2] != net) return Answer{404, booksRefusal("no such route"), kBooksJsonType};
    const std::string& type = s[1];
    const std::string& id = s[3];
    auto existing = std::find_if(entities.begin(), entities.end(), [&](const Json& e) { return bookFieldText(e["bitlyId"]) == id; });
    if (record.method == "DELETE") {
        if (existing == entities.end()) return Answer{404, booksRefusal("no such entity"), kBooksJsonType};
        const Json removed = *existing;
        entities.erase(existing);
        return answer(Json::array({removed}));
    }
    if (record.method != "POST") return Answer{405, booksRefusal("method not allowed"), kBooksJsonType};
    if (!body.is_object() || bookFieldText(body.value("action", Json(""))) != "POST")
        return Answer{400, booksRefusal("unknown action"), kBooksJsonType};
    Json fields = Json::object();
    for (const auto& [key, value] : body.items())
        if (key != "action" && key != "ownBy" && key != "modDevid" && key != "owner_id") fields[key] = value;
    if (existing != entities.end()) {
        for (const auto& [key, value] : fields.items())
            if (key != "bitlyId" && key != "id") (*existing)[key] = value;
        return answer(Json::array({*existing}));
    }
    const long long number = ++nextEntityId_;
    Json entity = fields;
    entity["id"] = number;
    entity["bitlyId"] = "cc" + std::to_string(number);
    entity["entity_id"] = id;
    entity["entity_type"] = type;
    if (!entity.contains("name")) entity["name"] = nullptr;
    if (!entity.contains("parent_id")) {
        const Json* article = publication().findArticle("", id);
        entity["parent_id"] = article ? article->value("category_id", Json()) : Json();
    }
    if (!entity.contains("customize_content")) entity["customize_content"] = nullptr;
    entity["owner_id"] = owner;
    entities.push_back(entity);
    return answer(Json::array({entity}));
}

}  // namespace sampleserver
