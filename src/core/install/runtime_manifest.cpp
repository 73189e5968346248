#include "core/install/runtime_manifest.h"

#include "core/install/runtime_manifest_exception.h"
#include "core/net/address_policy.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrlQuery>

namespace velmoro {

using Json = nlohmann::ordered_json;

namespace {

QString trimmedText(const Json &value)
{
    return jsonValueText(value).value_or(QString()).trimmed();
}

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString memberText(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return (value ? jsonValueText(*value) : std::nullopt).value_or(QStringLiteral("null"));
}

// The player sees this text: it names the manifest's fault, never the JSON library's words.
RuntimeManifestException invalidManifest(const char *fault)
{
    return RuntimeManifestException(
        QStringLiteral("The runtime backend returned a manifest in an invalid format: %1.").arg(QLatin1String(fault)),
        false);
}

Json readMetadata(const Json &root)
{
    const Json *value = member(root, "metadata");
    if (!value || value->is_null())
        return Json::object();
    if (!value->is_object())
        throw invalidManifest("\"metadata\" is not an object");
    return *value;
}

QList<RuntimeManifestFile> readFiles(const Json &root, const QUrl &baseUri)
{
    QList<RuntimeManifestFile> files;
    const Json *value = member(root, "files");
    if (!value || value->is_null())
        return files;
    if (!value->is_array())
        throw invalidManifest("\"files\" is not a list");
    for (const Json &item : *value) {
        if (!item.is_object())
            continue;
        const Json *size = member(item, "size");
        files.append({memberText(item, "path"), size ? lenientInteger(*size) : 0, memberText(item, "sha256"),
                      resolveDownloadUri(baseUri, memberText(item, "download_url"))});
    }
    return files;
}

qint64 readTotalSize(const Json &root)
{
    const Json *value = member(root, "total_size");
    return value ? lenientInteger(*value) : 0;
}

} // namespace

qint64 lenientInteger(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_null() || value.is_number_float())
        return 0;
    QString text = jsonValueText(value).value_or(QString()).trimmed();
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.startsWith(u'-');
        text = text.mid(1);
    }
    bool ok = false;
    qint64 number = 0;
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        number = text.mid(2).toLongLong(&ok, 16);
    else if (!text.isEmpty() && text.front().isDigit())
        number = text.toLongLong(&ok, 10);
    if (!ok)
        return 0;
    return negative ? -number : number;
}

QString joinUrlPath(const QString &basePath, const QString &path)
{
    return address_policy::joinPath(basePath, path);
}

QUrl resolveDownloadUri(const QUrl &baseUri, const QString &text)
{
    const QUrl parsed(text);
    if (!parsed.scheme().isEmpty())
        return parsed;
    QUrl resolved = baseUri;
    resolved.setPath(joinUrlPath(baseUri.path(), parsed.path()));
    resolved.setQuery(parsed.query().isEmpty() ? QString() : parsed.query());
    resolved.setFragment(QString());
    return resolved;
}

QStringList fixedProtectedPaths()
{
    return {QStringLiteral("game/velmoro-settings.json"),
            QStringLiteral("game/velmoro-settings.json.tmp"),
            QStringLiteral("game/options.txt"),
            QStringLiteral("game/options.txt.bak"),
            QStringLiteral("game/logs"),
            QStringLiteral("game/saves")};
}

QString GameClientManifest::version() const
{
    const Json *value = member(metadata, "version");
    const QString own = (value && !value->is_null()) ? trimmedText(*value) : QString();
    if (!own.isEmpty())
        return own;
    if (target.startsWith(QStringLiteral("game/")))
        return target.mid(5).trimmed();
    return {};
}

QString GameClientManifest::entrypointJar() const
{
    const Json *entry = member(metadata, "entrypoint");
    if (entry && entry->is_object()) {
        const Json *jar = member(*entry, "jar");
        if (jar && !jar->is_null()) {
            const QString text = trimmedText(*jar);
            if (!text.isEmpty())
                return text;
        }
    }
    return QStringLiteral("Velmoro-client.jar");
}

QStringList GameClientManifest::protectedPaths() const
{
    QStringList paths = fixedProtectedPaths();
    const Json *extra = member(metadata, "protected_paths");
    if (extra && extra->is_array()) {
        for (const Json &item : *extra) {
            const QString path = jsonValueText(item).value_or(QString()).replace(u'\\', u'/').trimmed();
            if (!path.isEmpty() && !paths.contains(path))
                paths.append(path);
        }
    }
    return paths;
}

QString JavaRuntimeManifest::executablePath() const
{
    QString value = QStringLiteral("bin/java.exe");
    const Json *runtime = member(metadata, "runtime");
    if (runtime && runtime->is_object()) {
        const Json *executable = member(*runtime, "executable");
        if (const auto text = executable ? jsonValueText(*executable) : std::nullopt)
            value = *text;
    }
    return normalizeRuntimeExecutablePath(value);
}

QString normalizeRuntimeExecutablePath(const QString &value)
{
    const QString text = value.trimmed().replace(u'\\', u'/');
    if (text.isEmpty())
        return QStringLiteral("bin/java.exe");
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    if (text.startsWith(u'/') || drive.match(text).hasMatch())
        throw RuntimeManifestException(QStringLiteral("Runtime executable must be a relative path: ") + text, false);
    QStringList segments;
    for (const QString &segment : text.split(u'/')) {
        if (segment.isEmpty() || segment == QStringLiteral("."))
            continue;
        segments.append(segment);
    }
    if (segments.isEmpty() || segments.contains(QStringLiteral("..")))
        throw RuntimeManifestException(QStringLiteral("Runtime executable contains an invalid path: ") + text, false);
    if (segments.last().compare(QStringLiteral("java"), Qt::CaseInsensitive) == 0)
        segments.last() = QStringLiteral("java.exe");
    return segments.join(u'/');
}

GameClientManifest parseGameClientManifest(const Json &root, const QUrl &baseUri)
{
    GameClientManifest manifest;
    const Json *target = member(root, "target");
    manifest.target = (target ? jsonValueText(*target) : std::nullopt).value_or(QStringLiteral("game"));
    manifest.metadata = readMetadata(root);
    manifest.totalSize = readTotalSize(root);
    manifest.files = readFiles(root, baseUri);
    return manifest;
}

JavaRuntimeManifest parseJavaRuntimeManifest(const Json &root, const QUrl &baseUri, const RuntimePlatform &platform)
{
    JavaRuntimeManifest manifest;
    manifest.platform = platform;
    manifest.metadata = readMetadata(root);
    manifest.totalSize = readTotalSize(root);
    manifest.files = readFiles(root, baseUri);
    return manifest;
}

QString confinedRoot(const QString &installFolder)
{
    return QDir::cleanPath(QDir(installFolder).absolutePath());
}

namespace {

// A path of plain segments: nothing to turn, skip or clean.
bool isPlainRelative(const QString &path)
{
    qsizetype segmentStart = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        const QChar c = i < path.size() ? path.at(i) : QChar(u'/');
        if (c == u'\\' || c == u':' || c.isNull() || c.isSpace())
            return false;
        if (c != u'/')
            continue;
        const QStringView segment = QStringView(path).sliced(segmentStart, i - segmentStart);
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
        segmentStart = i + 1;
    }
    return true;
}

} // namespace

QString confinedLocalPathIn(const QString &root, const QString &manifestPath)
{
    // What the general rule below gives for such a path, without its work.
    if (!root.endsWith(u'/') && isPlainRelative(manifestPath))
        return QDir::toNativeSeparators(root + u'/' + manifestPath);
    const auto refuse = [&] {
        return RuntimeManifestException(QStringLiteral("Manifest path is not allowed: ") + manifestPath, false);
    };
    const QString path = QString(manifestPath).replace(u'\\', u'/');
    if (path.trimmed().isEmpty() || path.startsWith(u'/') || path.contains(u':') || path.contains(QChar(0)))
        throw refuse();
    QStringList segments;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == QStringLiteral(".."))
            throw refuse();
        if (segment != QStringLiteral("."))
            segments.append(segment);
    }
    if (segments.isEmpty())
        throw refuse();
    const QString local = QDir::cleanPath(root + u'/' + segments.join(u'/'));
    if (!local.startsWith(root + u'/'))
        throw refuse();
    return QDir::toNativeSeparators(local);
}

QString confinedLocalPath(const QString &installFolder, const QString &manifestPath)
{
    return confinedLocalPathIn(confinedRoot(installFolder), manifestPath);
}

} // namespace velmoro
