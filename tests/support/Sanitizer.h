// Whether this build runs under AddressSanitizer, for the few checks whose bounds the
// instrumentation changes (time, memory).
#pragma once

namespace orvenna_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

} // namespace orvenna_test
