#pragma once
// The OpenSSL functions the launcher calls, resolved from libcrypto on first
// use (see system_library.h): loading it costs about 5 ms before the first
// frame otherwise. Call them as `openSsl().EVP_DigestUpdate(...)`.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace velmoro::platform {

#define VELMORO_OPENSSL_FUNCTIONS(X)                                                                                   \
    X(EVP_MD_CTX_new)                                                                                                  \
    X(EVP_MD_CTX_free)                                                                                                 \
    X(EVP_DigestInit_ex)                                                                                               \
    X(EVP_DigestUpdate)                                                                                                \
    X(EVP_DigestFinal_ex)                                                                                              \
    X(EVP_sha256)                                                                                                      \
    X(EVP_MD_fetch)                                                                                                    \
    X(EVP_CIPHER_CTX_new)                                                                                              \
    X(EVP_CIPHER_CTX_free)                                                                                             \
    X(EVP_CIPHER_CTX_ctrl)                                                                                             \
    X(EVP_aes_256_gcm)                                                                                                 \
    X(EVP_EncryptInit_ex)                                                                                              \
    X(EVP_EncryptUpdate)                                                                                               \
    X(EVP_EncryptFinal_ex)                                                                                             \
    X(EVP_DecryptInit_ex)                                                                                              \
    X(EVP_DecryptUpdate)                                                                                               \
    X(EVP_DecryptFinal_ex)                                                                                             \
    X(RAND_bytes)                                                                                                      \
    X(OPENSSL_cleanse)                                                                                                 \
    X(OPENSSL_thread_stop)                                                                                             \
    X(OPENSSL_init_crypto)

struct OpenSslFunctions {
#define VELMORO_OPENSSL_MEMBER(name) decltype(&::name) name = nullptr;
    VELMORO_OPENSSL_FUNCTIONS(VELMORO_OPENSSL_MEMBER)
#undef VELMORO_OPENSSL_MEMBER
};

// Loads libcrypto on the first call (from any thread) and sets OpenSSL up
// with no clean-up of its own at exit; ends the process with a message when
// it or one of the functions is missing.
const OpenSslFunctions &openSsl();

// Sets OpenSSL up as openSsl() does. Called before anything of ours that
// lets Qt's TLS or libcurl set it up first: every Qt request (the JSON
// clients, the network images) through core's NetworkManager, a WebSocket's
// attempt, curl's global init and the transfers' read of Qt's trust; hashing
// calls openSsl() itself. The first set-up decides, and
// theirs registers an exit-time clean-up. That clean-up would tear OpenSSL
// down while a thread that has just ended (Qt's HTTP thread, joined before
// its exit handlers ran) still frees its own OpenSSL state: a crash or a
// corrupted heap as the process exits. At exit the state is left to the
// system, as any process's memory is.
void setUpOpenSsl();

// Frees the calling thread's OpenSSL state now instead of at its exit. A
// worker thread of ours whose TLS (curl's) left such state calls it after
// its last use of OpenSSL, before it counts as done: QThread::wait()
// returns before the thread's exit handlers have run, and one still running
// as the process exits frees that state while the process ends: with an
// exit-time clean-up of OpenSSL (if anything set it up before
// setUpOpenSsl()), a crash or a corrupted heap at the very end.
void releaseThreadOpenSsl();

} // namespace velmoro::platform
