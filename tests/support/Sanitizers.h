#pragma once

// Whether this test program (and so the reader it starts, built the same way) runs under
// AddressSanitizer, and the time such a program needs beyond an ordinary one to start and to
// end: it loads the instrumented library (seconds on a busy machine) and looks for leaks at exit.

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

inline constexpr double kSanitizerSeconds = kAddressSanitizer ? 6 : 0;

}  // namespace testsupport
