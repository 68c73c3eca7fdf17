#include "core/ZVLocalizedString.h"

#include <mutex>

#include "platform/Bundle.h"

namespace {

std::mutex& sourceLock() {
    static std::mutex lock;
    return lock;
}

ZVMessageTableSource& messageTableSource() {
    static ZVMessageTableSource source;
    return source;
}

std::shared_ptr<const platform::Json> currentMessageTable() {
    ZVMessageTableSource source;
    {
        std::lock_guard<std::mutex> guard(sourceLock());
        source = messageTableSource();
    }
    return source ? source() : nullptr;
}

}  // namespace

void ZVSetMessageTableSource(ZVMessageTableSource source) {
    std::lock_guard<std::mutex> guard(sourceLock());
    messageTableSource() = std::move(source);
}

std::string ZVLocalizedString(const std::string& key) {
    if (auto table = currentMessageTable(); table != nullptr && table->is_object()) {
        // The server's text wins even when it is empty; an entry that is not a text (a number,
        // null) is no display text and leaves the word to the bundle.
        if (auto text = platform::stringForKey(*table, key)) return *text;
    }
    return platform::Bundle::main().localizedStringForKey(key, "");
}
