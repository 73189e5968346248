// The server's certificate over https: a file comes only from a server whose
// certificate chains to a trusted authority (the system's or one the TLS
// configuration adds) and names the host; each refusal says what is wrong,
// and no request reaches a server that was refused.
#include "await_task.h"
#include "core/net/file_download.h"
#include "local_tls.h"

#include <QDir>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

// A throw-away authority and leaves for 127.0.0.1 (one expired in 2021, one
// for another name) it signed, one leaf of an authority nobody trusts; all
// share one key.
const char *const kTestCa = "-----BEGIN CERTIFICATE-----\n"
                            "MIIBjDCCATGgAwIBAgIUQFwI0LB9Y/2qm/SiR3VI2cmw23swCgYIKoZIzj0EAwIw\n"
                            "GjEYMBYGA1UEAwwPdmVsbW9yby10ZXN0LWNhMCAXDTI2MTIxNjE2NTA0NloYDzIx\n"
                            "MjYxMTIyMTY1MDQ2WjAaMRgwFgYDVQQDDA92ZWxtb3JvLXRlc3QtY2EwWTATBgcq\n"
                            "hkjOPQIBBggqhkjOPQMBBwNCAAS5ZmUEO38K/UjPJJHG3zX6yJZuLOs26qD9JDci\n"
                            "vthx9NvaQV+7kSiNSCY0GsALWLOiDevh5aqvONdNbi4aooWDo1MwUTAdBgNVHQ4E\n"
                            "FgQURy06kY2d30TJa8TPpM/pCsPA0tAwHwYDVR0jBBgwFoAURy06kY2d30TJa8TP\n"
                            "pM/pCsPA0tAwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEA6OxC\n"
                            "w7ZJB09Ay8gLH5S1fNiCpiZH0/movKmqEINFbL4CIQCEmIusvcZdGv5PbgbjP5cb\n"
                            "zL7Q5t0oKNsPeGJb+KMiNw==\n"
                            "-----END CERTIFICATE-----\n";
const char *const kValid = "-----BEGIN CERTIFICATE-----\n"
                           "MIIBTzCB96ADAgECAgEEMAoGCCqGSM49BAMCMBoxGDAWBgNVBAMMD3ZlbG1vcm8t\n"
                           "dGVzdC1jYTAgFw0yNjEyMTYxNjUwNTVaGA8yMTI2MTEyMjE2NTA1NVowFDESMBAG\n"
                           "A1UEAwwJMTI3LjAuMC4xMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEuWZlBDt/\n"
                           "Cv1IzySRxt81+siWbizrNuqg/SQ3Ir7YcfTb2kFfu5EojUgmNBrAC1izog3r4eWq\n"
                           "rzjXTW4uGqKFg6MyMDAwDwYDVR0RBAgwBocEfwAAATAdBgNVHQ4EFgQURy06kY2d\n"
                           "30TJa8TPpM/pCsPA0tAwCgYIKoZIzj0EAwIDRwAwRAIgOiqleF6LLg/ghfGY+4wp\n"
                           "x3MUbt60OsZ36iR4ffncoysCIAkfwVz3suKnUtB6mmRokj6Z/4OoqDk8Yokdg/c/\n"
                           "fRRS\n"
                           "-----END CERTIFICATE-----\n";
const char *const kExpired = "-----BEGIN CERTIFICATE-----\n"
                             "MIIBTjCB9aADAgECAgEBMAoGCCqGSM49BAMCMBoxGDAWBgNVBAMMD3ZlbG1vcm8t\n"
                             "dGVzdC1jYTAeFw0yMDAxMDEwMDAwMDBaFw0yMTAxMDEwMDAwMDBaMBQxEjAQBgNV\n"
                             "BAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABLlmZQQ7fwr9\n"
                             "SM8kkcbfNfrIlm4s6zbqoP0kNyK+2HH029pBX7uRKI1IJjQawAtYs6IN6+Hlqq84\n"
                             "101uLhqihYOjMjAwMA8GA1UdEQQIMAaHBH8AAAEwHQYDVR0OBBYEFEctOpGNnd9E\n"
                             "yWvEz6TP6QrDwNLQMAoGCCqGSM49BAMCA0gAMEUCIDGJJVS4Iuy20z1nqletwEF6\n"
                             "OlhwuBW0DCSvJHzDNcTrAiEA0ayIgFNib8AyBYqGPOnN/UyNaryxkg/8P/GhgVlA\n"
                             "9JA=\n"
                             "-----END CERTIFICATE-----\n";
const char *const kWrongName = "-----BEGIN CERTIFICATE-----\n"
                               "MIIBXTCCAQSgAwIBAgIBAjAKBggqhkjOPQQDAjAaMRgwFgYDVQQDDA92ZWxtb3Jv\n"
                               "LXRlc3QtY2EwIBcNMjYxMjE2MTY1MDQ2WhgPMjEyNjExMjIxNjUwNDZaMBgxFjAU\n"
                               "BgNVBAMMDW90aGVyLmludmFsaWQwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAS5\n"
                               "ZmUEO38K/UjPJJHG3zX6yJZuLOs26qD9JDcivthx9NvaQV+7kSiNSCY0GsALWLOi\n"
                               "Devh5aqvONdNbi4aooWDozswOTAYBgNVHREEETAPgg1vdGhlci5pbnZhbGlkMB0G\n"
                               "A1UdDgQWBBRHLTqRjZ3fRMlrxM+kz+kKw8DS0DAKBggqhkjOPQQDAgNHADBEAiAK\n"
                               "jJmm2T34+0zaWhgpqmTea/Cl2JfjGA/2y4DxFUq6UAIgXbVm6Z66J4GwmWQ9Py+m\n"
                               "Kkfa2vy3ilpRaiSkL3hBb6E=\n"
                               "-----END CERTIFICATE-----\n";
const char *const kOtherIssuer = "-----BEGIN CERTIFICATE-----\n"
                                 "MIIBdDCCARmgAwIBAgIBAzAKBggqhkjOPQQDAjAbMRkwFwYDVQQDDBB2ZWxtb3Jv\n"
                                 "LW90aGVyLWNhMCAXDTI2MTIxNjE2NTA0NloYDzIxMjYxMTIyMTY1MDQ2WjAUMRIw\n"
                                 "EAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAS5ZmUE\n"
                                 "O38K/UjPJJHG3zX6yJZuLOs26qD9JDcivthx9NvaQV+7kSiNSCY0GsALWLOiDevh\n"
                                 "5aqvONdNbi4aooWDo1MwUTAPBgNVHREECDAGhwR/AAABMB0GA1UdDgQWBBRHLTqR\n"
                                 "jZ3fRMlrxM+kz+kKw8DS0DAfBgNVHSMEGDAWgBTvbRZm9RRFkO7bLqOCPp0+jqzN\n"
                                 "GzAKBggqhkjOPQQDAgNJADBGAiEA4JRQHshKnJxl7WL4YIH00/BtmRKRMgW8TiDs\n"
                                 "Gnb0M7ICIQCEW3n5fPcnGnbOtB3gD8nGsXIZEbti70Sa/owMLUidlw==\n"
                                 "-----END CERTIFICATE-----\n";
const char *const kLeafKey = "-----BEGIN PRIVATE KEY-----\n"
                             "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgQkG//Qs893hPm6yV\n"
                             "1eWia5+dE8Ot5IzPXgsyXnPvXg+hRANCAAS5ZmUEO38K/UjPJJHG3zX6yJZuLOs2\n"
                             "6qD9JDcivthx9NvaQV+7kSiNSCY0GsALWLOiDevh5aqvONdNbi4aooWD\n"
                             "-----END PRIVATE KEY-----\n";

} // namespace

class DownloadCertificateTest : public QObject {
    Q_OBJECT
    // The process's temporary folder, for this test alone: what a cleaner
    // may empty. Both are made in the real one, before it is set.
    QTemporaryDir temporary;
    QTemporaryDir files;

    // The failure text of one download from `server`; empty when the file arrives.
    static QString fetch(const QSslServer &server, const QString &target)
    {
        TransferContext transfers;
        DownloadTimings timings;
        timings.idleLimit = 5s;
        timings.backoffStep = 1ms;
        try {
            awaitTask(downloadFile(transfers, QUrl(QString("https://127.0.0.1:%1/file").arg(server.serverPort())),
                                   target, {}, std::make_shared<DownloadCancelToken>(), {5, std::nullopt}, timings));
        } catch (const DownloadException &error) {
            return error.message();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(temporary.isValid());
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    }

    void certificateIsVerified_data()
    {
        QTest::addColumn<QByteArray>("certificate");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("failure"); // "" : the file arrives
        const QByteArray key(kLeafKey);
        QTest::newRow("issued by a trusted authority") << QByteArray(kValid) << key << QString();
        QTest::newRow("self-signed") << velmoro::testing::localCertificate().toPem()
                                     << velmoro::testing::localCertificateKey().toPem()
                                     << "The certificate of 127.0.0.1 is self-signed and not trusted.";
        QTest::newRow("expired") << QByteArray(kExpired) << key << "The certificate of 127.0.0.1 has expired.";
        QTest::newRow("for another name")
            << QByteArray(kWrongName) << key << "The certificate of 127.0.0.1 is issued for another name.";
        QTest::newRow("issued by an authority nobody trusts")
            << QByteArray(kOtherIssuer) << key << "The certificate of 127.0.0.1 is not issued by a trusted authority.";
    }
    void certificateIsVerified()
    {
        QFETCH(QByteArray, certificate);
        QFETCH(QByteArray, key);
        QFETCH(QString, failure);
        QSslServer server;
        int served = 0;
        QVERIFY(listenWithHello(server, QSslCertificate(certificate), QSslKey(key, QSsl::Ec), served));
        const TrustLocalCertificate trust{QSslCertificate(QByteArray(kTestCa))};

        QTemporaryDir dir;
        const QString target = dir.filePath("file");
        QCOMPARE(fetch(server, target), failure);
        QCOMPARE(served, failure.isEmpty() ? 1 : 0);
        QCOMPARE(QFile::exists(target), failure.isEmpty());
    }

    // The trusted certificates reach curl without a file of ours: a
    // temporary-file cleaner cannot break the downloads of a launcher left
    // running.
    void trustNeedsNoTemporaryFile()
    {
        QSslServer server;
        int served = 0;
        QVERIFY(listenWithHello(server, QSslCertificate(QByteArray(kValid)), QSslKey(QByteArray(kLeafKey), QSsl::Ec),
                                served));
        const TrustLocalCertificate trust{QSslCertificate(QByteArray(kTestCa))};
        QCOMPARE(fetch(server, files.filePath("first")), QString());
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // What a cleaner does, all the same; a new connection reads the trust again.
        QVERIFY(QDir(temporary.path()).removeRecursively() && QDir().mkpath(temporary.path()));
        QCOMPARE(fetch(server, files.filePath("second")), QString());
        QCOMPARE(served, 2);
    }
};

QTEST_GUILESS_MAIN(DownloadCertificateTest)
#include "test_download_certificates.moc"
