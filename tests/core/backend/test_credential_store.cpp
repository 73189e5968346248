// The saved session file: format, reading rules, crash safety, secrets at
// rest, and the per-user data protection behind it.
#include "await_task.h"
#include "core/backend/credential_store.h"
#include "platform/data_protection.h"
#include "platform/data_protection_fake.h"
#include "platform/fakes/fake_environment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

using namespace velmoro;
using velmoro::platform::FakeDataProtection;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeEnvironment;

namespace {

// The session store is exercised on real files in a temporary folder: the saved layout, what
// counts as a readable session, what survives an interrupted save, and how secrets are sealed.
// Tests save or plant a file, then read it back through a store and also look at the raw bytes. A
// fake protector stands in for sealing except in the last test, which uses the key-file one. File
// steps can be wrapped so that a callback looks at the disk around each write and rename. The
// reading helper returns empty bytes for a missing file, so callers can compare contents without
// checking that it exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder must already exist, since QFile does not create it. The file is closed when the
// object goes out of scope, so the bytes are on disk before the caller reads them through a store.
// A failed QVERIFY leaves this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The real file steps, with a look before and after each one at what a
// crash at that moment would leave for the next start.
class WatchedSteps final : public SessionFileSteps {
public:
    // Must be set before a store uses these steps: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(const QString &moment)> look;

    // The real write runs between the two looks, so the callback sees the disk just as the store
    // leaves it at each point.
    void writeDurably(const QString &path, const QByteArray &bytes) const override
    {
        look("before writing " + QFileInfo(path).fileName());
        SessionFileSteps::writeDurably(path, bytes);
        look("after writing " + QFileInfo(path).fileName());
    }
    void replace(const QString &from, const QString &to) const override
    {
        look("before replacing");
        SessionFileSteps::replace(from, to);
        look("after replacing");
    }
};

} // namespace

// Each test works below one temporary folder, which Qt deletes together with the test object.
// Sessions live in its root subfolder; the home, config and legacy folders sit beside it.
class CredentialStoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakeDataProtection protection;
    FakeEnvironment environment;
    QString root() const { return dir.filePath("root"); }
    QString sessionFile() const { return dir.filePath("root/auth_session.json"); }

private slots:
    void init()
    {
        // Only the session folder is removed, so each test and data row starts with no saved
        // session.
        QDir(root()).removeRecursively();
        // HOME points into the temporary folder because the store looks for a legacy file below it
        // and deletes it. The developer's real home is thus left alone.
        environment = FakeEnvironment({"HOME=" + dir.filePath("home")});
    }

    void writesTheFileFormat()
    {
        CredentialStore store(root(), protection, environment);
        // Blanks surround the values on purpose: they are trimmed from the login, user id and
        // token, but kept in the password, where they may be meant.
        awaitTask(store.save({.login = " demo ",
                              .password = "  p4ss-w0rd  ",
                              .userId = " 42 ",
                              .accessToken = " t0k3n ",
                              .displayName = "  ",
                              .email = "d@x.y"}));
        const QByteArray bytes = readAll(sessionFile());
        // Lines are compared by position, so the key order is part of the format. value() returns
        // an empty string past the end, so a short file fails the comparison instead of crashing.
        const QStringList lines = QString::fromUtf8(bytes).split('\n');
        QCOMPARE(lines.value(0), "{");
        QCOMPARE(lines.value(1), "  \"schemaVersion\": 1,");
        QCOMPARE(lines.value(2), "  \"login\": \"demo\",");
        // Only the prefix can be compared, because what follows is the sealed value. The prefix is
        // also what tells a sealed value from a plain one on reading.
        QVERIFY(lines.value(3).startsWith("  \"password\": \"protected:v1:"));
        QCOMPARE(lines.value(4), "  \"userId\": \"42\",");
        QVERIFY(lines.value(5).startsWith("  \"accessToken\": \"protected:v1:"));
        QCOMPARE(lines.value(6), "  \"email\": \"d@x.y\","); // blank display name left out
        QVERIFY(QRegularExpression(R"(^  "updatedAt": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z"$)")
                    .match(lines.value(7))
                    .hasMatch());
        QCOMPARE(lines.value(8), "}");
        // The file ends in exactly one line break.
        QVERIFY(bytes.endsWith("}\n") && !bytes.endsWith("\n\n"));
        QVERIFY(!bytes.contains("p4ss-w0rd") && !bytes.contains("t0k3n"));

        const auto read = awaitTask(store.read());
        QVERIFY(read);
        QCOMPARE(read->password(), "  p4ss-w0rd  "); // kept exactly as typed
        QCOMPARE(read->accessToken().value_or(""), "t0k3n");
        QVERIFY(!read->displayName());
        QVERIFY(read->isValid() && read->hasSession());
    }

    void readingRules_data()
    {
        // Valid means a login with a password, session means a user id with a token. A file counts
        // as found when at least one of the two pairs is complete.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("session");
        QTest::newRow("session only") << QByteArray(R"({"userId":"1","accessToken":"t"})") << true << false << true;
        // An empty password leaves the login pair incomplete, and there is no session either, so
        // nothing is found.
        QTest::newRow("login, empty password")
            << QByteArray(R"({"login":"demo","password":""})") << false << false << false;
        // A value without the protected prefix is taken as plain text, so such a file can still be
        // read.
        QTest::newRow("plain password") << QByteArray(R"({"login":"demo","password":"pw"})") << true << true << false;
        QTest::newRow("numeric user id") << QByteArray(R"({"userId":42,"accessToken":"t"})") << true << false << true;
        QTest::newRow("blank token") << QByteArray(R"({"userId":"1","accessToken":"  "})") << false << false << false;
        QTest::newRow("array") << QByteArray("[1,2]") << false << false << false;
        QTest::newRow("broken") << QByteArray("{\"login\":") << false << false << false;
        // The value has the right prefix, but the protector cannot open it. It is treated as
        // missing, which leaves the login without a password.
        QTest::newRow("sealed with another key")
            << QByteArray(R"({"login":"demo","password":"protected:v1:RkFLRXhAQUBE"})") << false << false << false;
        // '%' is not in the Base64 alphabet. The damage must lead to "nothing found", not to an
        // exception.
        QTest::newRow("damaged secret") << QByteArray(R"({"login":"demo","password":"protected:v1:%%%"})") << false
                                        << false << false;
    }
    void readingRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, found);
        QFETCH(bool, valid);
        QFETCH(bool, session);
        // init() removed this folder, and writeFile cannot create it.
        QVERIFY(QDir().mkpath(root()));
        writeFile(sessionFile(), content);
        CredentialStore store(root(), protection, environment);
        const auto read = awaitTask(store.read());
        QCOMPARE(read.has_value(), found);
        if (read) {
            QCOMPARE(read->isValid(), valid);
            QCOMPARE(read->hasSession(), session);
            // Picks out the row with the numeric user id, to check that the number 42 is read as
            // the text "42".
            if (content.contains("42"))
                QCOMPARE(read->userId().value_or(""), "42");
        }
    }

    void blankLoginSavesNothing()
    {
        CredentialStore store(root(), protection, environment);
        awaitTask(store.save({.login = "demo", .password = "pw"}));
        // The whole file is compared, including its updatedAt time, so even a rewrite with the
        // same login would be likely to show.
        const QByteArray before = readAll(sessionFile());
        awaitTask(store.save({.login = "   ", .password = "other"}));
        QCOMPARE(readAll(sessionFile()), before);
    }

    void clearSessionKeepsTheLogin()
    {
        CredentialStore store(root(), protection, environment);
        awaitTask(
            store.save({.login = "demo", .password = "pw", .userId = "1", .accessToken = "t", .displayName = "D"}));
        // Drops the user id and token but keeps the login, password and display name, so the
        // sign-in form can still be filled in.
        awaitTask(store.clearSession());
        auto read = awaitTask(store.read());
        QVERIFY(read && read->isValid() && !read->hasSession());
        QCOMPARE(read->displayName().value_or(""), "D");

        // A file with only a session is rewritten with empty login and password,
        // which then reads as nothing.
        writeFile(sessionFile(), R"({"userId":"1","accessToken":"t"})");
        awaitTask(store.clearSession());
        QVERIFY(QFile::exists(sessionFile()));
        QVERIFY(!awaitTask(store.read()));
        awaitTask(store.clearSession()); // nothing usable: the file goes
        QVERIFY(!QFile::exists(sessionFile()));
    }

    void stopBeforeRenameKeepsTheOldSession()
    {
        // A process killed after writing the temporary file and before the
        // rename leaves the old session readable, and the next write and
        // clear deal with the leftover.
        CredentialStore store(root(), protection, environment);
        awaitTask(store.save({.login = "demo", .password = "old"}));
        // The temporary file holds half a JSON object, as after a kill in the middle of a write.
        // Reading must look at the real file only.
        writeFile(sessionFile() + ".tmp", "{\"login\":\"half");
        QCOMPARE(awaitTask(store.read())->password(), "old");
        awaitTask(store.save({.login = "demo", .password = "new"}));
        // The next save reuses or replaces the leftover, and its rename takes the temporary name
        // away again.
        QVERIFY(!QFile::exists(sessionFile() + ".tmp"));
        QCOMPARE(awaitTask(store.read())->password(), "new");
        writeFile(sessionFile() + ".tmp", "x");
        awaitTask(store.clear());
        // Clearing must remove the temporary file as well, since a leftover can contain a sealed
        // session.
        QVERIFY(!QFile::exists(sessionFile()) && !QFile::exists(sessionFile() + ".tmp"));
    }

    // A crash's leftover, with a sealed session in it, goes at the next start;
    // a fresh one (another launcher saving right now) stays.
    void staleTemporaryGoesAtStart_data()
    {
        // The file's age is what separates a crash's leftover from a save in progress, so the two
        // rows differ in nothing else.
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("removed");
        QTest::newRow("an hour old") << 3600 << true;
        QTest::newRow("being written") << 2 << false;
    }
    void staleTemporaryGoesAtStart()
    {
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        QVERIFY(QDir().mkpath(root()));
        const QString temporary = sessionFile() + ".tmp";
        writeFile(temporary, "{\"accessToken\":\"protected:v1:c2VhbGVk\"}");
        QFile file(temporary);
        // setFileTime needs an open file, and ReadWrite opens it without truncating. The time is
        // set after the contents are written, because a later write would move it forward again.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        file.close();
        // Constructing the store is enough: the stale file has to be gone before any read or save
        // is asked for.
        CredentialStore store(root(), protection, environment);
        QCOMPARE(QFile::exists(temporary), !removed);
    }

    void noMomentWithoutASession()
    {
        // Deleting the old file before the rename would leave a moment with
        // no session: a crash there signs the player out.
        CredentialStore reader(root(), protection, environment);
        // A separate store does the reading. It uses the default file steps, so looking at the
        // disk does not call the callback again.
        awaitTask(reader.save({.login = "demo", .password = "old"}));
        QStringList moments;
        QString passwords;
        // Declared before the store that uses it, so it is destroyed after that store.
        WatchedSteps steps;
        steps.look = [&](const QString &moment) {
            const auto saved = awaitTask(reader.read());
            const QString password = saved ? saved->password() : QStringLiteral("none");
            moments.append(moment + ": " + password);
            passwords += password + ' ';
        };
        CredentialStore store(root(), protection, environment, steps);
        awaitTask(store.save({.login = "demo", .password = "new"}));
        // The passwords seen must be one run of "old" followed by one run of "new", for example
        // "old old old new ". A "none" anywhere, or a return to "old", breaks the match, and the
        // failure text then lists each moment.
        QVERIFY2(QRegularExpression("^(old )+(new )+$").match(passwords).hasMatch(), qPrintable(moments.join(", ")));
        QVERIFY(!QFile::exists(sessionFile() + ".tmp"));
    }

    void failingProtectionWritesNoSecret()
    {
        CredentialStore good(root(), protection, environment);
        awaitTask(good.save({.login = "demo", .password = "old"}));
        // The bytes of a good save are kept, to show that the failed one leaves them untouched.
        const QByteArray before = readAll(sessionFile());
        FakeDataProtection broken;
        broken.failProtect = true;
        CredentialStore store(root(), broken, environment);
        QVERIFY_THROWS_EXCEPTION(CredentialStoreError,
                                 awaitTask(store.save({.login = "demo", .password = "hunter22"})));
        QCOMPARE(readAll(sessionFile()), before);
        // Holds whether or not a temporary file was created, since readAll gives empty bytes for a
        // missing one. What matters is that the secret is sealed before anything is written.
        QVERIFY(!readAll(sessionFile() + ".tmp").contains("hunter22"));
    }

    void deletesTheLegacyFile_data()
    {
        // '@' stands for the temporary folder, whose path is not known until the test runs.
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("folder"); // relative to the temporary dir; empty: system temp
        QTest::newRow("appdata first") << QStringList{"APPDATA=@/app", "HOME=@/home"} << "app/Velmoro Launcher";
        // With both set, HOME wins over USERPROFILE. Together with the row above, the order is
        // APPDATA, HOME, USERPROFILE, then the system's temporary folder.
        QTest::newRow("home without appdata")
            << QStringList{"HOME=@/home", "USERPROFILE=@/profile"} << "home/Velmoro Launcher";
        QTest::newRow("userprofile last") << QStringList{"USERPROFILE=@/profile"} << "profile/Velmoro Launcher";
        QTest::newRow("none set") << QStringList{} << "";
    }
    void deletesTheLegacyFile()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, folder);
        variables.replaceInStrings("@", dir.path());
        FakeEnvironment env(variables);
        CredentialStore store(root(), protection, env);
        const QString expected =
            folder.isEmpty() ? QDir(QDir::tempPath()).filePath("velmoro-launcher") : dir.filePath(folder);
        QCOMPARE(store._legacyBaseDirectory(), expected);
        // The last row stops here, so the test neither creates nor deletes files in the shared
        // system folder.
        if (folder.isEmpty())
            return;
        QVERIFY(QDir().mkpath(expected));
        writeFile(expected + "/credentials.json", "{}");
        // Reading finds no session, as the legacy file is not imported, but it deletes that file
        // all the same.
        QVERIFY(!awaitTask(store.read()));
        QVERIFY(!QFile::exists(expected + "/credentials.json"));
    }

    void keyFileProtection()
    {
        const QString keys = dir.filePath("config/velmoro");
        auto protector = platform::createKeyFileDataProtection(keys);
        const QByteArray sealed = protector->protect("hunter22");
        QVERIFY(!sealed.contains("hunter22"));
        QCOMPARE(protector->unprotect(sealed).value_or(""), QByteArray("hunter22"));
        QVERIFY(protector->protect("hunter22") != sealed); // fresh nonce each time

        struct stat info {};
        // The key file exists by now because protect() was called above. The mask drops the
        // file-type bits, leaving the permissions: read and write for the owner alone.
        QCOMPARE(::stat(QFile::encodeName(keys + "/data-protection.key").constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QCOMPARE(info.st_size, 32);

        // A second protector over the same key folder reads it; another key does not.
        QCOMPARE(platform::createKeyFileDataProtection(keys)->unprotect(sealed).value_or(""), QByteArray("hunter22"));
        auto other = platform::createKeyFileDataProtection(dir.filePath("other"));
        // Sealing something first makes sure this folder has a key of its own, so the next line
        // tests a different key and not an absent one. The absent key is tested separately below.
        other->protect("x");
        QVERIFY(!other->unprotect(sealed));
        QByteArray damaged = sealed;
        // Flipping one bit of the last byte must make opening fail, not return altered text.
        damaged[damaged.size() - 1] = char(damaged.back() ^ 1);
        QVERIFY(!protector->unprotect(damaged));
        QVERIFY(!protector->unprotect("junk"));
        QVERIFY(!platform::createKeyFileDataProtection(dir.filePath("missing"))->unprotect(sealed));

        // The whole store over the real protection keeps no secret in clear.
        CredentialStore store(root(), *protector, environment);
        awaitTask(store.save({.login = "demo", .password = "hunter22", .userId = "1", .accessToken = "SECRET-TOKEN"}));
        const QByteArray bytes = readAll(sessionFile());
        QVERIFY(!bytes.contains("hunter22") && !bytes.contains("SECRET-TOKEN"));
        QCOMPARE(awaitTask(store.read())->accessToken().value_or(""), "SECRET-TOKEN");
        // The same file is read with the other key. Neither pair can be completed without its
        // secret, so the result is empty.
        CredentialStore foreign(root(), *other, environment);
        QVERIFY(!awaitTask(foreign.read())); // unreadable secrets: nothing, no crash
    }
};

// A main() without a GUI is enough, since the store's tasks need at most an event loop. The moc
// file follows because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CredentialStoreTest)
#include "test_credential_store.moc"
