// Libraries opened on first use: found by name and version, missing ones
// answer null instead of failing at start, and libcrypto's functions work.
#include "core/net/file_hashing.h"
#include "platform/openssl_functions.h"
#include "platform/system_library.h"

#include <QTest>

using namespace velmoro;

class TestSystemLibrary : public QObject {
    Q_OBJECT
private slots:
    void resolvesFromTheFirstNameThatLoads()
    {
        platform::SystemLibrary library({QStringLiteral("velmoro-no-such-library"), QStringLiteral("crypto")}, 3);
        QVERIFY(library.resolve("EVP_sha256"));
        QVERIFY(!library.resolve("velmoro_no_such_function"));
    }

    void missingLibraryResolvesNothing()
    {
        platform::SystemLibrary library({QStringLiteral("velmoro-no-such-library")}, 1);
        QVERIFY(!library.resolve("anything"));
        QVERIFY(!library.resolve("anything")); // a second try does not load again
    }

    void openSslFunctionsAreAllResolved()
    {
        const platform::OpenSslFunctions &ssl = platform::openSsl();
#define VELMORO_CHECK_RESOLVED(name) QVERIFY2(ssl.name, #name);
        VELMORO_OPENSSL_FUNCTIONS(VELMORO_CHECK_RESOLVED)
#undef VELMORO_CHECK_RESOLVED
        QCOMPARE(&platform::openSsl(), &ssl);
    }

    void hashingThroughTheLoadedLibrary()
    {
        Sha256 hash;
        hash.update("ab", 2);
        hash.update("c", 1);
        QCOMPARE(hash.hexDigest(), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }
};

QTEST_GUILESS_MAIN(TestSystemLibrary)
#include "test_system_library.moc"
