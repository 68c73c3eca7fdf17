#pragma once
// Secrets that no log line may show (the device id, sign-in tokens): logs get shared, and URLs,
// paths and answers may hold secrets. Every line written after keepOutOfLog(secret) shows
// "<hidden>" wherever the secret appeared. Texts shorter than 6 characters are not taken (they
// would hide ordinary words). Thread-safe; a new process (tests) knows no secrets.

#include <string>

namespace platform {

void keepOutOfLog(const std::string& secret);

}  // namespace platform
