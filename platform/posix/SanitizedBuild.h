// OSV_SANITIZED_BUILD is 1 in the address and thread sanitizer builds, for
// the few places that must work around the sanitizers' own machinery.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OSV_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OSV_SANITIZED_BUILD 1
#endif
#endif
