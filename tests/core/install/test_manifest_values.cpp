// Manifest readers, path and label rules, the memory plan and the
// screenshot folder reader.
#include "desktop_fixtures.h"

#include "core/install/runtime_manifest_api.h"
#include "core/install/runtime_manifest_exception.h"
#include "core/install/screenshot_gallery_service.h"
#include "core/l10n/download_labels.h"
#include "core/launch/system_memory_service.h"
#include "core/net/file_download.h"
#include "platform/memory_probe.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

// Builds the first 24 bytes of a PNG, just enough for a reader that takes the size from the
// header: 8 signature bytes, a 4-byte chunk length of 13, the name IHDR, then width and height.
// There is no image data and no checksum.
QByteArray pngHeader(quint32 width, quint32 height)
{
    // The length 16 is given because the literal holds NUL bytes, and without it the array would
    // end at the first one.
    QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // PNG numbers are big-endian, so the highest byte goes first: 16384 becomes 00 00 40 00.
    for (quint32 value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((value >> shift) & 0xff));
    return bytes;
}

// Everything a manifest reader gives, or the text it fails with, on one line.
template <class Read> QString outcome(Read read)
{
    // Turning both results and faults into text lets two readers be compared with one QCOMPARE.
    // Only RuntimeManifestException is caught, so an exception of the JSON library would escape
    // and fail the test.
    try {
        const GameClientManifest manifest = read();
        QString text = manifest.target + " | " + QString::fromStdString(manifest.metadata.dump()) + " | "
                       + QString::number(manifest.totalSize);
        for (const RuntimeManifestFile &file : manifest.files)
            text += " | " + file.path + " " + QString::number(file.size) + " " + file.sha256 + " "
                    + file.downloadUri.toString();
        return text;
    } catch (const RuntimeManifestException &error) {
        return "throws " + error.message();
    }
}

} // namespace

// The tests fall into three kinds: fixed examples with their exact results, pairs of routes that
// must agree (bytes against tree, quick form against general rule), and services run against a
// local backend, shell commands or a temporary folder. Data functions ending in _data feed the
// test of the same name, one run per row.
class ManifestValuesTest : public QObject {
    Q_OBJECT
private slots:
    void gameManifestDefaults()
    {
        // The manifest has no metadata, so the version comes from the target: the part after
        // "game/", trimmed to 1.4. The size is hexadecimal text, 0x10 = 16, and the bare 5 in the
        // list is skipped, which leaves one file.
        const GameClientManifest manifest = parseGameClientManifest(
            Json::parse(R"({"target":"game/ 1.4 ","files":[{"path":"a.jar","size":"0x10","sha256":"ab",
                "download_url":"files/a.jar?sig=1"}, 5]})"),
            QUrl("https://cdn.example/base/"));
        QCOMPARE(manifest.version(), QString("1.4"));
        QCOMPARE(manifest.entrypointJar(), QString("Velmoro-client.jar"));
        // With no protected_paths in the metadata, these six are the built-in ones.
        QCOMPARE(manifest.protectedPaths().size(), 6);
        QCOMPARE(manifest.files.size(), 1);
        QCOMPARE(manifest.files[0].size, 16);
        // The relative address is resolved below the base folder and keeps its query.
        QCOMPARE(manifest.files[0].downloadUri, QUrl("https://cdn.example/base/files/a.jar?sig=1"));
    }

    // A manifest of the wrong shape fails with its own text, never the JSON library's.
    void wrongShapesFailWithTheManifestText_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("fault");
        QTest::newRow("files object") << QByteArray(R"({"files":{"a":{}}})") << QString("\"files\" is not a list");
        QTest::newRow("files text") << QByteArray(R"({"files":"a.jar"})") << QString("\"files\" is not a list");
        QTest::newRow("metadata list") << QByteArray(R"({"metadata":[1]})") << QString("\"metadata\" is not an object");
        QTest::newRow("metadata number") << QByteArray(R"({"metadata":5,"files":[]})")
                                         << QString("\"metadata\" is not an object");
    }
    void wrongShapesFailWithTheManifestText()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, fault);
        const QString expected = "The runtime backend returned a manifest in an invalid format: " + fault + ".";
        const Json root = Json::parse(manifest.toStdString());
        // Both parsers go through the same check, so the game and the Java runtime manifests must
        // give identical fault texts. Wrapping the calls as functions lets one loop hold them
        // despite their different result types.
        for (const auto &parse : std::initializer_list<std::function<void()>>{
                 [&] { parseGameClientManifest(root, QUrl()); },
                 [&] { parseJavaRuntimeManifest(root, QUrl(), RuntimePlatform::current()); }}) {
            try {
                parse();
                // Reached only if the parser did not throw; without it a parser that accepts the
                // wrong shape would pass unnoticed.
                QFAIL("a manifest of the wrong shape was accepted");
            } catch (const RuntimeManifestException &error) {
                QCOMPARE(error.message(), expected);
                QVERIFY(!error.retryable());
            }
        }
    }

    // Where a manifest takes a value as text, an object or a list reads as
    // missing (its default) and is never written out.
    // Read from bytes without a tree, a manifest gives what the tree gives,
    // down to repeated keys, containers where values belong and the order of
    // its faults.
    void readingBytesMatchesTheTree_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::newRow("plain") << QByteArray(
            R"({"target":"game/2","metadata":{"version":"2","entrypoint":{"jar":"a.jar"}},"total_size":3,)"
            R"("files":[{"path":"a.jar","size":3,"sha256":"ab","download_url":"/f/a.jar?s=1"}]})");
        // In the tree a later key replaces an earlier one, so the metadata of 5 is no fault, the
        // file is "c" with size 0x10, and the first files list is gone. A reader of bytes has to
        // undo what it took from the first occurrence.
        QTest::newRow("keys given twice") << QByteArray(
            R"({"files":[{"path":"a"}],"metadata":5,"metadata":{"version":"v"},"target":{},"target":"t",)"
            R"("files":[{"path":"b","path":"c","size":1,"size":"0x10"}],"total_size":{},"total_size":" +7"})");
        // The entry from the first list must be dropped again when the later null replaces it.
        QTest::newRow("files list then null") << QByteArray(R"({"files":[{"path":"a"}],"files":null})");
        // The reverse case: the wrong shape seen first must not stay a fault, since a proper list
        // follows.
        QTest::newRow("files object then list") << QByteArray(R"({"files":{"a":1},"files":[{"path":"a"}]})");
        // Keys such as path and files also appear deeper inside other containers. They must not be
        // taken for keys of an entry or of the manifest, so the reader has to track its depth.
        QTest::newRow("containers where values belong") << QByteArray(
            R"({"files":[[{"path":"x"}],7,null,{"path":{"a":[{"path":"y"}]},"size":[1],"sha256":true,)"
            R"("download_url":1.5,"extra":{"path":"z"}},{}],"other":{"files":[{"path":"w"}]},"target":[1]})");
        // The bounds of 64-bit numbers: 18446744073709551615 fits only an unsigned value,
        // 9223372036854775807 is the largest signed one. Numbers and booleans used as paths must
        // also get the same text from both readers.
        QTest::newRow("numbers") << QByteArray(
            R"({"total_size":18446744073709551615,"files":[{"size":-3,"path":12},{"size":1e3,"path":2.50},)"
            R"({"size":"  +12 ","path":false},{"size":9223372036854775807}]})");
        // The dump of the metadata is part of the compared line, so nested lists, nulls, reals and
        // key order all have to survive.
        QTest::newRow("metadata kept whole") << QByteArray(
            R"({"metadata":{"version":"1","protected_paths":["a",["b"],{"c":null}],"x":{"y":[1.25,null,true,-4]}}})");
        QTest::newRow("files not a list") << QByteArray(R"({"files":"a.jar"})");
        // Both keys have the wrong shape and files stands first in the bytes. A reader must
        // therefore not throw at the first fault it meets, but report the one the tree parser
        // reports.
        QTest::newRow("metadata fault comes first") << QByteArray(R"({"files":{},"metadata":[]})");
        QTest::newRow("empty") << QByteArray("{}");
    }
    void readingBytesMatchesTheTree()
    {
        QFETCH(QByteArray, manifest);
        const QUrl base("https://cdn.example/base/");
        const QString fromTree =
            outcome([&] { return parseGameClientManifest(Json::parse(manifest.toStdString()), base); });
        const QString fromBytes = outcome([&] {
            // The limit equals the size of the bytes, so this also shows that a manifest exactly
            // at the limit is accepted.
            auto reading = readGameClientManifest(manifest, manifest.size(), base);
            // A refusal by the JSON reader is reported in the result and not thrown. It is turned
            // into a text of its own here, so that it shows up as a mismatch with the tree.
            if (!reading.ok())
                throw RuntimeManifestException("unread", false);
            return std::move(reading.manifest);
        });
        QCOMPARE(fromBytes, fromTree);
        // The runtime's reader shares the walk: the same entries, or the same fault.
        const QString javaFromBytes = outcome([&] {
            // The runtime manifest is read before the tree is parsed below, so that a fault in the
            // compared line comes from the reader under test.
            const JavaRuntimeManifest java =
                readJavaRuntimeManifest(manifest, manifest.size(), base, RuntimePlatform::current()).manifest;
            // The Java result is laid over a game manifest to reuse outcome(). The target comes
            // from the tree and so matches by construction; files, metadata and total size are
            // what this comparison tests.
            GameClientManifest same = parseGameClientManifest(Json::parse(manifest.toStdString()), base);
            same.files = java.files;
            same.metadata = java.metadata;
            same.totalSize = java.totalSize;
            return same;
        });
        QCOMPARE(javaFromBytes, fromTree);
    }

    // The reader keeps the parser's bounds and tells bytes that are no JSON from JSON that is no object.
    void readingBytesRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("object");
        // The brackets stand inside the outer object, so the nesting is one level more than
        // kMaxDepth. The text is 13 + 2 * kMaxDepth bytes long and must stay within the row's
        // limit of 1000, or the size would be refused instead of the depth.
        const QByteArray deep =
            R"({"metadata":)" + QByteArray(json_parse::kMaxDepth, '[') + QByteArray(json_parse::kMaxDepth, ']') + "}";
        // The object flag is true although the JSON is broken, because the outer value had already
        // begun as an object.
        QTest::newRow("cut short") << QByteArray(R"({"files":[{"path":"a"})") << qint64(100)
                                   << int(json_parse::Failure::invalid) << true;
        QTest::newRow("trailing bytes") << QByteArray(R"({} {})") << qint64(100) << int(json_parse::Failure::invalid)
                                        << true;
        QTest::newRow("nested too deeply") << deep << qint64(1000) << int(json_parse::Failure::tooDeep) << true;
        // The text has 12 bytes against a limit of 5. The object flag stays false, unlike in the
        // rows where reading had begun.
        QTest::newRow("over the limit") << QByteArray(R"({"files":[]})") << qint64(5)
                                        << int(json_parse::Failure::tooLarge) << false;
        // A list is well-formed JSON, so failure is none, and only the object flag tells that it
        // cannot be a manifest.
        QTest::newRow("a list") << QByteArray(R"([{"files":[]}])") << qint64(100) << int(json_parse::Failure::none)
                                << false;
        QTest::newRow("a text") << QByteArray(R"("files")") << qint64(100) << int(json_parse::Failure::none) << false;
    }
    void readingBytesRefuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, limit);
        QFETCH(int, failure);
        QFETCH(bool, object);
        const auto reading = readGameClientManifest(bytes, limit, QUrl());
        QCOMPARE(int(reading.failure), failure);
        QCOMPARE(reading.object, object);
        // ok() has to cover both reasons: a parse failure, and sound JSON that is no object.
        QVERIFY(!reading.ok());
        // Entries read before the refusal must not come out, as with the path "a" in the row that
        // is cut short.
        QVERIFY(reading.manifest.files.isEmpty());
    }

    void containersTakenAsTextReadAsMissing()
    {
        // An object with a long text inside, so that a dump of it leaking into a value or a
        // message would be plain to see.
        const Json big = {{"x", std::string(1000, 'x')}};
        // In the JSON library's brace lists, a list of pairs that each start with a string becomes
        // an object and other lists become arrays. So protected_paths is an array, as its first
        // element is an object, and the extra braces around the file make files a list of one.
        const GameClientManifest game = parseGameClientManifest(
            Json{{"target", big},
                 {"metadata", {{"version", Json::array({1})}, {"protected_paths", {big, " mods/ "}}}},
                 {"files", {{{"path", big}, {"size", big}, {"sha256", Json::array()}, {"download_url", big}}}}},
            QUrl("https://cdn.example/"));
        QCOMPARE(game.target, QString("game"));
        QCOMPARE(game.version(), QString());
        // mid(6) skips the six built-in paths. Of the manifest's own two, the object is dropped
        // and the text is trimmed.
        QCOMPARE(game.protectedPaths().mid(6), QStringList{"mods/"});
        // For path and sha256 the default of a missing value is the text "null", not an empty
        // string.
        QCOMPARE(game.files.value(0).path, QString("null"));
        QCOMPARE(game.files.value(0).size, 0);
        QCOMPARE(game.files.value(0).sha256, QString("null"));
        // The download address gets the same "null", which is then resolved against the base like
        // a relative path.
        QCOMPARE(game.files.value(0).downloadUri, QUrl("https://cdn.example/null"));
        const JavaRuntimeManifest java = parseJavaRuntimeManifest(
            Json{{"metadata", {{"runtime", {{"executable", big}}}}}}, QUrl(), RuntimePlatform::current());
        QCOMPARE(java.executablePath(), QString("bin/java.exe"));
    }

    void executablePaths_data()
    {
        QTest::addColumn<QString>("input");
        // Holds either the normalized path or the text of the refusal; the test tells them apart
        // by whether an exception came.
        QTest::addColumn<QString>("expected");
        QTest::newRow("backslash, no extension") << "bin\\java"
                                                 << "bin/java.exe";
        QTest::newRow("dots and doubled slashes") << "./bin//java"
                                                  << "bin/java.exe";
        // Blank input is not refused but gives the default executable.
        QTest::newRow("empty") << "  "
                               << "bin/java.exe";
        QTest::newRow("parent") << "../bin/java"
                                << "Runtime executable contains an invalid path: ../bin/java";
        QTest::newRow("drive") << "C:/jdk/bin/java"
                               << "Runtime executable must be a relative path: C:/jdk/bin/java";
        QTest::newRow("rooted") << "//srv/java"
                                << "Runtime executable must be a relative path: //srv/java";
    }
    void executablePaths()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        try {
            // If a path that should be refused is accepted, this comparison fails too, as the
            // expected column then holds an error text.
            QCOMPARE(normalizeRuntimeExecutablePath(input), expected);
        } catch (const RuntimeManifestException &error) {
            QCOMPARE(error.message(), expected);
        }
    }

    // Local paths of manifest entries: the quick form for plain paths gives
    // what the general rule gives, and every other path takes that rule.
    void localPathsOfEntries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // below the folder, or the refusal
        QTest::newRow("plain") << "game/lib/a.jar"
                               << "game/lib/a.jar";
        // Only a segment that is exactly ".." counts as a step up; names that merely begin with
        // dots or contain them are ordinary.
        QTest::newRow("dots inside names") << "a/..b/c..d/...e"
                                           << "a/..b/c..d/...e";
        QTest::newRow("not Latin") << "данные/файл.bin"
                                   << "данные/файл.bin";
        QTest::newRow("backslashes") << "game\\lib\\a.jar"
                                     << "game/lib/a.jar";
        QTest::newRow("dot and doubled slashes") << "./game//lib/./a.jar"
                                                 << "game/lib/a.jar";
        QTest::newRow("trailing slash") << "game/lib/"
                                        << "game/lib";
        // Blanks are part of the file name here and are not trimmed, unlike in executable paths.
        QTest::newRow("blanks kept") << "my game/a b.txt "
                                     << "my game/a b.txt ";
        QTest::newRow("parent") << "game/../../evil"
                                << "Manifest path is not allowed: game/../../evil";
        QTest::newRow("rooted") << "/etc/passwd"
                                << "Manifest path is not allowed: /etc/passwd";
        // A drive letter without a slash is refused as well, since on Windows such a path would
        // leave the install folder.
        QTest::newRow("drive") << "C:evil"
                               << "Manifest path is not allowed: C:evil";
        // Nothing is left once the dots are removed, so the entry would name the folder itself.
        QTest::newRow("only dots") << "./."
                                   << "Manifest path is not allowed: ./.";
        QTest::newRow("blank") << "  "
                               << "Manifest path is not allowed:   ";
        // Built from a QChar because a plain literal would end at the NUL; the refusal text must
        // carry the path unshortened.
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b"
                             << QString("Manifest path is not allowed: a") + QChar(0) + "b";
    }
    void localPathsOfEntries()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QTemporaryDir folder;
        // The expected path starts from the cleaned folder, so the three spellings of the base
        // below, with a trailing slash or "/./", must all lead to the same file.
        const QString root = QDir::cleanPath(folder.path());
        for (const QString &base : QStringList{folder.path(), folder.path() + "/", folder.path() + "/./"}) {
            try {
                QCOMPARE(confinedLocalPath(base, path), QDir::toNativeSeparators(root + "/" + expected));
            } catch (const RuntimeManifestException &error) {
                QCOMPARE(error.message(), expected);
                QVERIFY(!error.retryable());
            }
        }
        // The root of the file system holds no install.
        QVERIFY_THROWS_EXCEPTION(RuntimeManifestException, confinedLocalPath("/", "game/a.jar"));
    }

    // The quick form for plain entries gives what the general rule gives: each
    // plain entry is also written in forms that the quick test turns away and
    // the rule reads the same ("./" before it, doubled slashes, backslashes, a
    // trailing slash), over install folders of every shape.
    void localQuickFormMatchesTheGeneralRule_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("entry");
        const QStringList folders{"/srv/velmoro",
                                  "/srv/velmoro/",
                                  "/srv/./velmoro/x/..",
                                  "/srv/my game",
                                  "/srv/данные",
                                  "relative/install",
                                  "/"};
        const QStringList entries{"a.jar",           "game/lib/a.jar", "a/..b/c..d/...e",
                                  "данные/файл.bin", "x~y/-_/a.b.c",   "game/.hidden"};
        // Seven folders and six entries give 42 rows. The folder goes through confinedRoot here,
        // because confinedLocalPathIn takes a root that is already prepared.
        for (const QString &folder : folders)
            for (const QString &entry : entries)
                QTest::addRow("%s | %s", qPrintable(folder), qPrintable(entry)) << confinedRoot(folder) << entry;
    }
    void localQuickFormMatchesTheGeneralRule()
    {
        QFETCH(QString, root);
        QFETCH(QString, entry);
        // Refusals become text so they can be compared like paths. The message is cut at its first
        // colon, as the rest repeats the path, which differs between the spellings.
        const auto outcome = [&](const QString &path) -> QString {
            try {
                return confinedLocalPathIn(root, path);
            } catch (const RuntimeManifestException &error) {
                return QStringLiteral("refused: ") + error.message().section(QLatin1Char(':'), 0, 0);
            }
        };
        const QString quick = outcome(entry);
        // Joining with one slash holds only if confinedRoot left no trailing slash. The file
        // system root is the exception and must be refused for each entry.
        QCOMPARE(quick, root == "/" ? QStringLiteral("refused: Manifest path is not allowed")
                                    : QDir::toNativeSeparators(root + "/" + entry));
        // For an entry without a slash, such as a.jar, the two replacements change nothing; the
        // leading "./" and the trailing slash still take it the general way.
        for (const QString &spelled : QStringList{"./" + entry, QString(entry).replace("/", "//"),
                                                  QString(entry).replace("/", "\\"), entry + "/"})
            QCOMPARE(outcome(spelled), quick);
    }

    // The same for plain rooted download paths: an empty query or fragment,
    // on the path or on the base, sends them the general way and changes
    // nothing in the address.
    void downloadQuickFormMatchesTheGeneralRule_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("text");
        // The bases cover a missing path, a trailing slash, a port, a user name and escapes. The
        // escape %2F matters because decoding it would add a path segment.
        const QStringList bases{"https://cdn.test",          "https://cdn.test/",
                                "https://cdn.test/v1",       "https://cdn.test/v1/",
                                "http://127.0.0.1:8080/a/b", "https://user@cdn.test:444/v%201/x%2Fy/"};
        const QStringList texts{"/a", "/files/a-b_c~d.e/f1.bin", "/a//b", "/a/../b", "/./x", "/v1/"};
        for (const QString &base : bases)
            for (const QString &text : texts)
                QTest::addRow("%s | %s", qPrintable(base), qPrintable(text)) << base << text;
    }
    void downloadQuickFormMatchesTheGeneralRule()
    {
        QFETCH(QString, base);
        QFETCH(QString, text);
        // FullyEncoded keeps the escapes in the compared text, so a route that decoded %20 or %2F
        // would be noticed.
        const auto address = [](const QString &from, const QString &path) {
            return resolveDownloadUri(QUrl(from), path).toString(QUrl::FullyEncoded);
        };
        const QString quick = address(base, text);
        // The given path must stand unchanged at the end of the address, so "/a/../b" and "/a//b"
        // are not collapsed.
        QVERIFY2(quick.endsWith(text), qPrintable(quick));
        for (const QString &spelled : QStringList{text + "?", text + "#"})
            QCOMPARE(address(base, spelled), quick);
        // Here the mark is on the base, where the general rule drops the empty query or fragment.
        for (const QString &from : QStringList{base + "?", base + "#"})
            QCOMPARE(address(from, text), quick);
    }

    // Download addresses of entries: a plain rooted path takes the quick
    // form, and it gives what the general rule gives.
    void downloadAddressesOfEntries_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "https://cdn.test/v1"
                               << "/files/a-b_c~d.e/f1.bin"
                               << "https://cdn.test/v1/files/a-b_c~d.e/f1.bin";
        QTest::newRow("base ends with a slash") << "https://cdn.test/v1/"
                                                << "/files/a.bin"
                                                << "https://cdn.test/v1/files/a.bin";
        QTest::newRow("base with port, no path") << "http://127.0.0.1:8080"
                                                 << "/files/a.bin"
                                                 << "http://127.0.0.1:8080/files/a.bin";
        QTest::newRow("base query and fragment dropped") << "https://cdn.test/v1?k=1#top"
                                                         << "/files/a.bin"
                                                         << "https://cdn.test/v1/files/a.bin";
        // The last segment of the base is kept even without a trailing slash. Standard URL
        // resolution would replace "v1" and give /files/a.bin.
        QTest::newRow("relative") << "https://cdn.test/v1"
                                  << "files/a.bin"
                                  << "https://cdn.test/v1/files/a.bin";
        QTest::newRow("escaped") << "https://cdn.test/v1"
                                 << "/files/a%20b.bin"
                                 << "https://cdn.test/v1/files/a%20b.bin";
        QTest::newRow("own query kept") << "https://cdn.test/v1"
                                        << "/f/a.jar?s=1"
                                        << "https://cdn.test/v1/f/a.jar?s=1";
        // By the URL standard a leading "//" names another host. Here that host is discarded and
        // only the path is put below the base, so the request stays on the base host.
        QTest::newRow("other host by //") << "https://cdn.test/v1"
                                          << "//evil.test/x"
                                          << "https://cdn.test/v1/x";
        // A complete address is the one form that may lead to another host.
        QTest::newRow("absolute") << "https://cdn.test/v1"
                                  << "https://mirror.test/x"
                                  << "https://mirror.test/x";
    }
    void downloadAddressesOfEntries()
    {
        QFETCH(QString, base);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(resolveDownloadUri(QUrl(base), text).toString(QUrl::FullyEncoded), expected);
    }

    void failureTexts()
    {
        // The detail field is taken out of a JSON body, and its line break and repeated blanks
        // shrink to single blanks.
        QCOMPARE(httpFailureMessage("/v1/x", 502, "{\"detail\":\"  bad \\n  gateway \"}"),
                 QString("Runtime backend request /v1/x returned HTTP 502: bad gateway"));
        // A body that is not JSON is quoted as it is, cut to 300 characters and followed by three
        // dots.
        QCOMPARE(httpFailureMessage("/v1/x", 400, QByteArray(400, 'q')),
                 "Runtime backend request /v1/x returned HTTP 400: " + QString(300, 'q') + "...");
        // A blank body adds nothing, not even the colon.
        QCOMPARE(httpFailureMessage("/v1/x", 404, " "), QString("Runtime backend request /v1/x returned HTTP 404"));
    }

    void speedLabels_data()
    {
        QTest::addColumn<double>("bytesPerSecond");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing") << 0.0 << "0 MB/s";
        // NaN compares false with every number, so a simple test for a speed at or below zero
        // would let it through.
        QTest::newRow("not a number") << qQNaN() << "0 MB/s";
        // 300 / 1024 is 0.29, shown with one decimal as 0.3.
        QTest::newRow("a trickle") << 300.0 << "0.3 KB/s";
        QTest::newRow("just under 10 KB/s") << 10137.0 << "9.9 KB/s";
        // 10189 / 1024 is 9.9502, which one decimal would show as "10.0". The rounded value has to
        // choose the format, so the decimal goes away.
        QTest::newRow("rounds up to 10 KB/s") << 10189.0 << "10 KB/s";
        QTest::newRow("30 KB/s") << 30720.0 << "30 KB/s";
        QTest::newRow("just under 50 KB/s") << 51100.0 << "50 KB/s";
        QTest::newRow("just under 1 MB/s") << 1048000.0 << "1023 KB/s";
        // 1048500 / 1024 is 1023.93, which would round to "1024 KB/s", so the label moves on to
        // MB/s. The row above, at 1023.4, still stays in KB/s.
        QTest::newRow("rounds up to 1 MB/s") << 1048500.0 << "1.0 MB/s";
        QTest::newRow("3.5 MB/s") << 3670016.0 << "3.5 MB/s";
        // 10440000 / 1048576 is 9.956, so the same step from one decimal to none applies to MB/s.
        QTest::newRow("rounds up to 10 MB/s") << 10440000.0 << "10 MB/s";
        QTest::newRow("15 MB/s") << 15728640.0 << "15 MB/s";
    }
    void speedLabels()
    {
        QFETCH(double, bytesPerSecond);
        QFETCH(QString, label);
        QCOMPARE(formatSpeed(bytesPerSecond), label);
    }

    void labels()
    {
        const AppStrings en("en");
        QCOMPARE(formatRemaining(0, en), QString("Waiting"));
        QCOMPARE(formatRemaining(59, en), QString("59s"));
        QCOMPARE(formatRemaining(61, en), QString("1m 1s"));
        // Minutes do not roll over into hours: 4500 / 60 is 75.
        QCOMPARE(formatRemaining(4500, en), QString("75m 0s"));
        // The progress of 1.7 is out of range on purpose and must be held to 1.0. No speed is
        // passed, so the speed label falls back to the status text.
        const DownloadTask task =
            DownloadTaskBuilder{"client-velmoro", "t", "1"}(en, DownloadStatus::downloading, "x", 1.7);
        QCOMPARE(task.progress(), 1.0);
        QCOMPARE(task.speedLabel(), en.downloading());
    }

    void currentVersionIsChecked()
    {
        FakeBackend backend;
        QVERIFY(backend.start());
        RuntimeManifestApi api(backend.baseUrl());
        // A blank inside the version makes it invalid, while the blanks around " 7 " further down
        // are trimmed off.
        backend.route("GET", "/v1/game/current", FakeReply::json({{"current_version", "1 2"}}));
        try {
            awaitTask(api.fetchGameManifest());
            QFAIL("no failure");
        } catch (const RuntimeManifestException &error) {
            QCOMPARE(error.message(), QString("The runtime backend returned an invalid game version: 1 2"));
        }
        backend.route("GET", "/v1/game/current", FakeReply::json({{"current_version", " 7 "}}));
        // The trimmed version becomes part of the request path, and the manifest then claims
        // version 8, so the mismatch is found only after both requests.
        backend.route("GET", "/v1/manifest/game/7", FakeReply::json({{"metadata", {{"version", "8"}}}}));
        try {
            awaitTask(api.fetchGameManifest());
            QFAIL("no failure");
        } catch (const RuntimeManifestException &error) {
            QCOMPARE(error.message(), QString("Game manifest version mismatch: expected 7, received 8."));
        }
        // Broken JSON in the reply must also surface as a RuntimeManifestException and not as an
        // error of the JSON library.
        backend.route("GET", "/v1/manifest/game/7", FakeReply::text("not json"));
        QVERIFY_THROWS_EXCEPTION(RuntimeManifestException, awaitTask(api.fetchGameManifest()));
        QCOMPARE(backend.requests().last().header("accept"), QByteArray("application/json"));
    }

    void memoryPlan_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("maxMb");
        // The rows fit one rule: 90 percent of the total, rounded down and held between 1024 and
        // 4096. Here 90 percent is 14745, so the upper bound applies.
        QTest::newRow("16 GiB") << qint64(16384) << true << 4096;
        QTest::newRow("2 GiB") << qint64(2048) << true << 1843;
        // 90 percent of 1000 is 900, which is raised to the lower bound even though that is more
        // than the machine has.
        QTest::newRow("1000 MiB") << qint64(1000) << true << 1024;
        // 4551 * 0.9 is 4095.9 and gives 4095, so the result is cut and not rounded; one MiB more
        // gives 4096.8 and so 4096.
        QTest::newRow("4551") << qint64(4551) << true << 4095;
        QTest::newRow("4552") << qint64(4552) << true << 4096;
        // A known total of zero is planned like an unknown one, but the plan still reports that it
        // has a total.
        QTest::newRow("zero") << qint64(0) << true << 4096;
        QTest::newRow("unknown") << qint64(0) << false << 4096;
    }
    void memoryPlan()
    {
        QFETCH(qint64, total);
        QFETCH(bool, known);
        QFETCH(int, maxMb);
        // The lambda is a coroutine that reads its captures through the closure object, so the
        // closure must live until the task ends. Keep the service in a variable across the wait.
        SystemMemoryService service([=]() -> QCoro::Task<std::optional<qint64>> {
            co_return known ? std::optional<qint64>(total) : std::nullopt;
        });
        const SystemMemoryPlan plan = awaitTask(service.buildPlan());
        QCOMPARE(plan.maxMb(), maxMb);
        QCOMPARE(plan.totalMb().has_value(), known);
        QCOMPARE(plan.clamp(), 1024);
    }

    // The command prints bytes and the result is in MiB: 17179869184 / 1048576 = 16384. A failing
    // exit code, a timeout and a program that cannot be started all give no value, and none of
    // them throws.
    void memoryQueryFailuresGiveUnknown()
    {
        // Generous limits: these check the reading, and a loaded sanitizer run
        // can take seconds to start a shell (the limit itself is checked below).
        QCOMPARE(
            awaitTask(SystemMemoryService::queryCommandMb("sh", {"-c", "echo 17179869184"}, std::chrono::seconds(60))),
            std::optional<qint64>(16384));
        QCOMPARE(awaitTask(SystemMemoryService::queryCommandMb("sh", {"-c", "exit 1"}, std::chrono::seconds(60))),
                 std::nullopt);
        // The sleep lasts far longer than the 200 ms limit, so a result can come only from the
        // limit.
        SystemMemoryService slow(
            []() { return SystemMemoryService::queryCommandMb("sleep", {"5"}, std::chrono::milliseconds(200)); });
        QCOMPARE(awaitTask(slow.totalPhysicalMemoryMb()), std::nullopt);
        SystemMemoryService missing(
            []() { return SystemMemoryService::queryCommandMb("no-such-powershell", {}, std::chrono::seconds(60)); });
        QCOMPARE(awaitTask(missing.buildPlan()).maxMb(), 4096);
        // The kB of meminfo are units of 1024 bytes: 16384 * 1024 = 16777216. Only the MemTotal
        // line counts.
        QCOMPARE(platform::parseMeminfoTotalBytes("MemTotal:       16384 kB\nMemFree: 1 kB\n"),
                 std::optional<qint64>(16777216));
        // This one asks the real machine, so nothing more than a positive number can be expected.
        QVERIFY(awaitTask(SystemMemoryService().totalPhysicalMemoryMb()).value_or(0) > 0);
    }

    void screenshotLimits()
    {
        QTemporaryDir dir;
        // 16384 * 2025 is 33177600 pixels, exactly 7680 * 4320, and is still accepted. The
        // upper-case extension must be accepted too.
        writeFile(dir.filePath("shot.PNG"), pngHeader(16384, 2025));
        // One more row of pixels goes over the limit, and so does one more column in the next
        // file, 7681 * 4320 = 33181920.
        writeFile(dir.filePath("big.png"), pngHeader(16384, 2026));
        writeFile(dir.filePath("wide.png"), pngHeader(7681, 4320));
        writeFile(dir.filePath("zero.png"), pngHeader(0, 100));
        // One byte short of the 24 needed, so the height is incomplete and the file is left out.
        writeFile(dir.filePath("short.png"), pngHeader(10, 10).left(23));
        // This and the next two must not be listed: a different last extension, a name without a
        // dot, and a file in a subfolder.
        writeFile(dir.filePath("shot.png.bak"), pngHeader(10, 10));
        writeFile(dir.filePath("png"), pngHeader(10, 10));
        writeFile(dir.filePath("sub/inner.png"), pngHeader(10, 10));
        writeFile(dir.filePath("a.png"), pngHeader(1, 1));
        writeFile(dir.filePath("B.png"), pngHeader(2, 2));
        // The id is a number and reads as missing, yet the title beside it is still used, with its
        // blanks trimmed.
        writeFile(dir.filePath("a.png.meta.json"), R"({"schemaVersion":1,"gameId":42,"gameTitle":"  Castle  "})");
        // A different schema version makes the reader ignore the title as well.
        writeFile(dir.filePath("B.png.meta.json"), R"({"schemaVersion":2,"gameTitle":"x"})");
        // Both files get the same time so that only the name can order them. It lies a minute back
        // so that shot.PNG, just written, is clearly newer and comes first.
        const QDateTime same = QDateTime::currentDateTimeUtc().addSecs(-60);
        for (const char *name : {"a.png", "B.png"}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(same, QFileDevice::FileModificationTime));
        }
        const QList<GameScreenshot> shots = ScreenshotGalleryService::loadBlocking(dir.path());
        QStringList names;
        for (const auto &shot : shots)
            names.append(shot.fileName());
        // Newest first, then by name without regard to case; by character code "B.png" would come
        // before "a.png".
        QCOMPARE(names, QStringList({"shot.PNG", "a.png", "B.png"}));
        QCOMPARE(shots[1].gameTitle(), std::optional<QString>("Castle"));
        QCOMPARE(shots[1].gameId(), std::nullopt);
        QCOMPARE(shots[2].gameTitle(), std::nullopt);
        // A folder that does not exist gives an empty list and no error.
        QCOMPARE(ScreenshotGalleryService::loadBlocking(dir.filePath("missing")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(ManifestValuesTest)
#include "test_manifest_values.moc"
