#pragma once
// The libcurl functions file downloads call, resolved on the first download
// (see system_library.h): linked, libcurl and the thirty libraries it needs
// load before the first frame of every launcher process, about 4 ms and
// 3 MB. Call them as `libCurl().curl_easy_setopt(...)`.

#include <curl/curl.h>

namespace velmoro::platform {

#define VELMORO_CURL_FUNCTIONS(X)                                                                                      \
    X(curl_global_init)                                                                                                \
    X(curl_easy_init)                                                                                                  \
    X(curl_easy_cleanup)                                                                                               \
    X(curl_easy_setopt)                                                                                                \
    X(curl_easy_getinfo)                                                                                               \
    X(curl_easy_strerror)                                                                                              \
    X(curl_version_info)                                                                                               \
    X(curl_multi_init)                                                                                                 \
    X(curl_multi_cleanup)                                                                                              \
    X(curl_multi_setopt)                                                                                               \
    X(curl_multi_add_handle)                                                                                           \
    X(curl_multi_remove_handle)                                                                                        \
    X(curl_multi_socket_action)                                                                                        \
    X(curl_multi_timeout)                                                                                              \
    X(curl_multi_info_read)                                                                                            \
    X(curl_share_init)                                                                                                 \
    X(curl_share_setopt)                                                                                               \
    X(curl_share_cleanup)

struct CurlFunctions {
#define VELMORO_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    VELMORO_CURL_FUNCTIONS(VELMORO_CURL_MEMBER)
#undef VELMORO_CURL_MEMBER
    // Since libcurl 7.84; null before.
    decltype(&::curl_easy_header) curl_easy_header = nullptr;
    // In-memory CA certificates (CURLOPT_CAINFO_BLOB), since libcurl 7.77.
    bool caBlob = false;
};

// Whether curl answers a proxy's NTLM or Negotiate challenge with the
// current logon when given an empty user and password: Windows' does (SSPI).
#ifdef _WIN32
inline constexpr bool kCurlProxyLogon = true;
#else
inline constexpr bool kCurlProxyLogon = false;
#endif

// Loads libcurl and initialises it on the first call (from any thread); ends
// the process with a message when it or one of the functions is missing.
const CurlFunctions &libCurl();

} // namespace velmoro::platform
