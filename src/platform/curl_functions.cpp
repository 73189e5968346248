#include "platform/curl_functions.h"

#include "platform/openssl_functions.h"
#include "platform/system_library.h"

namespace velmoro::platform {

namespace {

CurlFunctions resolveCurl()
{
    // libcurl.so.4 here; the Windows builds' libcurl-x64.dll / libcurl.dll.
    static SystemLibrary library({QStringLiteral("curl"), QStringLiteral("libcurl-x64"), QStringLiteral("libcurl")}, 4);
    CurlFunctions functions;
#define VELMORO_CURL_RESOLVE(name) functions.name = reinterpret_cast<decltype(&::name)>(library.require(#name));
    VELMORO_CURL_FUNCTIONS(VELMORO_CURL_RESOLVE)
#undef VELMORO_CURL_RESOLVE
    functions.curl_easy_header = reinterpret_cast<decltype(&::curl_easy_header)>(library.resolve("curl_easy_header"));
    const curl_version_info_data *version = functions.curl_version_info(CURLVERSION_NOW);
    functions.caBlob = version && version->version_num >= 0x074D00;
    // Once, before any handle: done here, inside the once-only first call.
    // curl's TLS set-up would otherwise be OpenSSL's first.
    setUpOpenSsl();
    functions.curl_global_init(CURL_GLOBAL_DEFAULT);
    return functions;
}

} // namespace

const CurlFunctions &libCurl()
{
    static const CurlFunctions functions = resolveCurl();
    return functions;
}

} // namespace velmoro::platform
