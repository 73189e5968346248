#include "platform/openssl_functions.h"

#include "platform/system_library.h"

namespace velmoro::platform {

namespace {

OpenSslFunctions resolveOpenSsl()
{
    // The file names of OpenSSL 3's libcrypto: libcrypto.so.3, and the
    // Windows builds' libcrypto-3-x64.dll / libcrypto-3.dll.
    static SystemLibrary library(
        {QStringLiteral("crypto"), QStringLiteral("libcrypto-3-x64"), QStringLiteral("libcrypto-3")}, 3);
    OpenSslFunctions functions;
#define VELMORO_OPENSSL_RESOLVE(name) functions.name = reinterpret_cast<decltype(&::name)>(library.require(#name));
    VELMORO_OPENSSL_FUNCTIONS(VELMORO_OPENSSL_RESOLVE)
#undef VELMORO_OPENSSL_RESOLVE
    // Before any other use of OpenSSL: only the first set-up's choice counts.
    functions.OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return functions;
}

} // namespace

const OpenSslFunctions &openSsl()
{
    static const OpenSslFunctions functions = resolveOpenSsl();
    return functions;
}

void setUpOpenSsl()
{
    (void)openSsl();
}

void releaseThreadOpenSsl()
{
    openSsl().OPENSSL_thread_stop();
}

} // namespace velmoro::platform
