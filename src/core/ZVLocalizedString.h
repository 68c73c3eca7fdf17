#pragma once
// Display texts for message keys. Every text the reader shows is looked up here: the server's
// message table first (even when its text is empty), then the app bundle's localized strings,
// where a missing entry gives the key itself.

#include <functional>
#include <memory>
#include <string>

#include "platform/Values.h"

// The display text for `key`. Safe on any thread.
std::string ZVLocalizedString(const std::string& key);

// The server's message table (the network facade's `messagesDict`, filled from the "iOSLabels"
// object of the localization answer); nullptr until that answer has arrived. The facade lives in
// the networking folder and registers its accessor here when it is created, so that the lookup
// always reads the table the facade holds now. Without a source (or when it answers nullptr or a
// value that is not a dictionary) only the bundle is consulted; so is an entry that is not a text.
using ZVMessageTableSource = std::function<std::shared_ptr<const platform::Json>()>;
void ZVSetMessageTableSource(ZVMessageTableSource source);
