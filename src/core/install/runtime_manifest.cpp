/*
 * Reads the backend's file manifests and turns their paths and addresses into ones the launcher
 * can use. A manifest arrives either as a JSON tree or as parser events; both routes fill the same
 * ManifestFields, and one shared step checks those and builds the manifest, so both must treat odd
 * input alike. Metadata is kept as JSON and interpreted when an accessor such as version() asks
 * for it. Separate helpers resolve download addresses against the base address and map manifest
 * paths into an install folder, each with a quick route for plain paths that must give the general
 * rule's result.
 */
#include "core/install/runtime_manifest.h"

#include "core/install/runtime_manifest_exception.h"
#include "core/net/address_policy.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace velmoro {

using Json = nlohmann::ordered_json;

namespace {

// Null, objects and lists come out as an empty string, so callers need one emptiness test for
// absent and unusable values alike.
QString trimmedText(const Json &value)
{
    return jsonValueText(value).value_or(QString()).trimmed();
}

// Gives null both for a missing key and for a value that is no object. The pointer refers into
// `object`, so it is valid only while that lives unchanged.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The player sees this text: it names the manifest's fault, never the JSON library's words.
RuntimeManifestException invalidManifest(const char *fault)
{
    return RuntimeManifestException(
        QStringLiteral("The runtime backend returned a manifest in an invalid format: %1.").arg(QLatin1String(fault)),
        false);
}

// The top-level values both manifests are made of, taken from a tree or read from bytes.
struct ManifestFields {
    // These defaults are what a manifest gets for keys it does not send.
    QString target = QStringLiteral("game");
    std::optional<Json> metadata; // as sent; checked when the manifest is made
    qint64 totalSize = 0;
    // Noted here instead of thrown at once, so that withSharedFields() reports a metadata fault
    // first on both routes.
    bool filesNotList = false;
    QList<RuntimeManifestFile> files;
};

QString targetText(const Json &value)
{
    return jsonValueText(value).value_or(QStringLiteral("game"));
}

// An entry with gaps is kept: a missing or unreadable text becomes "null" and a missing size 0.
// Both routes build their entries here, which keeps them equal.
RuntimeManifestFile fileEntry(const Json *path, const Json *size, const Json *sha256, const Json *downloadUrl,
                              const QUrl &baseUri)
{
    const auto text = [](const Json *value) {
        return (value ? jsonValueText(*value) : std::nullopt).value_or(QStringLiteral("null"));
    };
    return {text(path), size ? lenientInteger(*size) : 0, text(sha256), resolveDownloadUri(baseUri, text(downloadUrl))};
}

ManifestFields fieldsOf(const Json &root, const QUrl &baseUri)
{
    ManifestFields fields;
    if (const Json *target = member(root, "target"))
        fields.target = targetText(*target);
    if (const Json *metadata = member(root, "metadata"))
        fields.metadata = *metadata;
    if (const Json *size = member(root, "total_size"))
        fields.totalSize = lenientInteger(*size);
    const Json *files = member(root, "files");
    // A missing or null list means a manifest without files; any other kind that is no list is a
    // fault.
    if (!files || files->is_null())
        return fields;
    if (!files->is_array()) {
        fields.filesNotList = true;
        return fields;
    }
    for (const Json &item : *files) {
        // Entries that are no objects are skipped without an error, as the event reader does by
        // opening an item only for an object.
        if (item.is_object())
            fields.files.append(fileEntry(member(item, "path"), member(item, "size"), member(item, "sha256"),
                                          member(item, "download_url"), baseUri));
    }
    return fields;
}

// Takes a manifest's events straight from the parser and keeps only what
// fieldsOf() would take from the tree: "metadata" (small) as a tree of its
// own, each entry of "files" as soon as it ends. A key given twice counts
// once, with its last value, as in a tree.
class ManifestEvents {
public:
    // The address is held by reference, so it must outlive this reader.
    explicit ManifestEvents(const QUrl &baseUri)
        : m_baseUri(baseUri)
    {}

    bool isObject() const { return m_rootIsObject; }
    ManifestFields takeFields() { return std::move(m_fields); }

    // While a capture runs, events go to the library's builder; otherwise scalar() decides by
    // depth whether the value matters.
    bool null() { return m_capture ? m_capture->null() : scalar(Json()); }
    bool boolean(bool value) { return m_capture ? m_capture->boolean(value) : scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value)
    {
        return m_capture ? m_capture->number_integer(value) : scalar(Json(value));
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return m_capture ? m_capture->number_unsigned(value) : scalar(Json(value));
    }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return m_capture ? m_capture->number_float(value, text) : scalar(Json(value));
    }
    bool string(Json::string_t &value) { return m_capture ? m_capture->string(value) : scalar(Json(std::move(value))); }
    // Text JSON has no binary values.
    bool binary(Json::binary_t &value) { return m_capture ? m_capture->binary(value) : true; }
    bool key(Json::string_t &name)
    {
        if (m_capture)
            return m_capture->key(name);
        // Only keys of the root object and of a file entry are remembered. Keys at other depths
        // are ignored, so a "path" nested deeper inside an entry cannot replace the entry's own.
        if (m_depth == 1 && m_rootIsObject)
            m_rootKey = rootKey(name);
        else if (m_depth == 3 && m_inItem)
            m_itemKey = itemKey(name);
        return true;
    }
    bool start_object(std::size_t size) { return open(true, size); }
    bool start_array(std::size_t size) { return open(false, size); }
    bool end_object() { return close(true); }
    bool end_array() { return close(false); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    enum class RootKey { other, target, metadata, totalSize, files };
    // otherItemKey must stay last: its value is the size of m_item, and it marks a key that has no
    // slot there.
    enum ItemKey { path, size, sha256, downloadUrl, otherItemKey };

    static RootKey rootKey(const std::string &name)
    {
        if (name == "target")
            return RootKey::target;
        if (name == "metadata")
            return RootKey::metadata;
        if (name == "total_size")
            return RootKey::totalSize;
        if (name == "files")
            return RootKey::files;
        return RootKey::other;
    }

    static ItemKey itemKey(const std::string &name)
    {
        if (name == "path")
            return path;
        if (name == "size")
            return size;
        if (name == "sha256")
            return sha256;
        if (name == "download_url")
            return downloadUrl;
        return otherItemKey;
    }

    // A value that is no container, at the depth it was read.
    bool scalar(Json value)
    {
        // Plain values inside the "files" list itself arrive at depth 2 and match no branch, so
        // they are dropped.
        if (m_depth == 0)
            m_rootIsObject = false;
        else if (m_depth == 1 && m_rootIsObject)
            rootValue(std::move(value));
        else if (m_depth == 3 && m_inItem && m_itemKey != otherItemKey)
            m_item[m_itemKey] = std::move(value);
        return true;
    }

    void rootValue(Json value)
    {
        switch (m_rootKey) {
        case RootKey::target:
            m_fields.target = targetText(value);
            break;
        case RootKey::metadata:
            m_fields.metadata = std::move(value);
            break;
        case RootKey::totalSize:
            m_fields.totalSize = lenientInteger(value);
            break;
        // A plain value under "files" replaces any list read earlier under the same key. Null
        // clears the fault as well, while a number or text sets it.
        case RootKey::files:
            m_fields.files = {};
            m_fields.filesNotList = !value.is_null();
            break;
        case RootKey::other:
            break;
        }
    }

    bool open(bool object, std::size_t size)
    {
        // Inside a capture the depth is still counted, because close() needs it to recognise the
        // end of the captured container.
        if (m_capture) {
            ++m_depth;
            return object ? m_capture->start_object(size) : m_capture->start_array(size);
        }
        if (m_depth == 0) {
            m_rootIsObject = object;
        } else if (m_depth == 1 && m_rootIsObject) {
            if (m_rootKey == RootKey::files) {
                // A repeated "files" key starts over, so entries of an earlier list do not survive
                // beside the later one.
                m_fields.files = {};
                m_fields.filesNotList = object;
                m_inFiles = !object;
            } else if (m_rootKey != RootKey::other) {
                // Taken whole, as the tree has it; only "metadata" is ever more than a value.
                m_captured = Json();
                // The builder writes into m_captured through a reference, so that member must stay
                // in place until the builder is reset. The false turns off its exceptions.
                m_capture.emplace(m_captured, false);
                m_captureDepth = m_depth;
                ++m_depth;
                return object ? m_capture->start_object(size) : m_capture->start_array(size);
            }
        } else if (m_depth == 2 && m_inFiles && object) {
            m_inItem = true;
            // The key and all slots are cleared for each entry; otherwise a value missing here
            // would be taken from the entry before.
            m_itemKey = otherItemKey;
            for (auto &value : m_item)
                value.reset();
        } else if (m_depth == 3 && m_inItem && m_itemKey != otherItemKey) {
            // An entry's text or size that is a container reads as missing: keep its kind, not its content.
            m_item[m_itemKey] = object ? Json::object() : Json::array();
        }
        ++m_depth;
        return true;
    }

    bool close(bool object)
    {
        // Lowered first, so the number compared below is the depth at which the container was
        // opened. For "metadata" in the root object, open() stores 1 and goes on at 2; its closing
        // brings the depth back to 1 and ends the capture, while an object nested in it closes at
        // 2 and does not.
        --m_depth;
        if (m_capture) {
            const bool going = object ? m_capture->end_object() : m_capture->end_array();
            if (m_depth == m_captureDepth) {
                // The builder goes before its target is moved away, since it still refers to it.
                // rootValue() then treats the finished tree like any other top-level value, so a
                // container under "target" gives the default "game".
                m_capture.reset();
                rootValue(std::move(m_captured));
                m_captured = Json();
            }
            return going;
        }
        if (m_depth == 2 && m_inItem) {
            m_inItem = false;
            const auto at = [this](ItemKey key) { return m_item[key] ? &*m_item[key] : nullptr; };
            // Empty slots are passed as null pointers, which is how fieldsOf() reports missing
            // members. The converted entry joins the list now, so its JSON values need not outlive
            // it.
            m_fields.files.append(fileEntry(at(path), at(size), at(sha256), at(downloadUrl), m_baseUri));
        } else if (m_depth == 1 && m_inFiles) {
            m_inFiles = false;
        }
        return true;
    }

    const QUrl &m_baseUri;
    ManifestFields m_fields;
    // In {"files":[{"size":5}]} the root object raises this to 1, the list to 2 and the entry to
    // 3, so the 5 is read at depth 3.
    int m_depth = 0; // containers open around the next event
    bool m_rootIsObject = false;
    RootKey m_rootKey = RootKey::other;
    bool m_inFiles = false; // the innermost container at depth 2 is the "files" list
    bool m_inItem = false;  // ... and the one at depth 3 an entry of it
    ItemKey m_itemKey = otherItemKey;
    std::optional<Json> m_item[otherItemKey];
    // A container under a top-level key, built by the library's own builder.
    std::optional<nlohmann::detail::json_sax_dom_parser<Json>> m_capture;
    Json m_captured;
    int m_captureDepth = 0;
};

// `make` runs only for a complete object. After a failed parse the fields may hold part of the
// file list, and they are discarded with the reader. Faults of the manifest itself are thrown by
// `make`, not stored in the result.
template <class Manifest, class Make>
ManifestReading<Manifest> readManifest(QByteArrayView bytes, qint64 maxBytes, const QUrl &baseUri, Make make)
{
    ManifestReading<Manifest> reading;
    ManifestEvents events(baseUri);
    reading.failure = json_parse::parseEvents(bytes, maxBytes, events);
    reading.object = events.isObject();
    if (reading.ok())
        reading.manifest = make(events.takeFields());
    return reading;
}

// Gives an object in every case that does not throw, and moves the value out, so it is meant to be
// called once per set of fields.
Json checkedMetadata(std::optional<Json> &value)
{
    if (!value || value->is_null())
        return Json::object();
    if (!value->is_object())
        throw invalidManifest("\"metadata\" is not an object");
    return std::move(*value);
}

// What both kinds of manifest take alike from their fields, in this order.
template <typename Manifest> Manifest withSharedFields(Manifest manifest, ManifestFields &fields)
{
    // Metadata is checked before the file list, so a manifest with both faults reports the
    // metadata one.
    manifest.metadata = checkedMetadata(fields.metadata);
    manifest.totalSize = fields.totalSize;
    if (fields.filesNotList)
        throw invalidManifest("\"files\" is not a list");
    manifest.files = std::move(fields.files);
    return manifest;
}

GameClientManifest gameClientManifest(ManifestFields fields)
{
    GameClientManifest manifest;
    manifest.target = fields.target;
    return withSharedFields(std::move(manifest), fields);
}

JavaRuntimeManifest javaRuntimeManifest(ManifestFields fields, const RuntimePlatform &platform)
{
    JavaRuntimeManifest manifest;
    manifest.platform = platform;
    return withSharedFields(std::move(manifest), fields);
}

} // namespace

// Reals give 0 even when whole, so 2048.0 is not read as 2048. As text, " -12 " gives -12 and
// "0x1F" gives 31, while "12MB" gives 0 because the whole text must be a number.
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
    // The sign is already cut off, so "-0x10" is read as 16 and negated at the end. A second sign
    // fails the digit test and gives 0.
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

namespace {

// A path from the root with nothing to decode or parse apart: what most
// entries of a large manifest have.
bool isPlainRootedPath(const QString &text)
{
    // A second "/" would begin a host name in an address, so such text is left to the general
    // rule.
    if (text.size() < 2 || text.at(0) != u'/' || text.at(1) == u'/')
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'/'
               || u == u'-' || u == u'.' || u == u'_' || u == u'~';
    });
}

} // namespace

QUrl resolveDownloadUri(const QUrl &baseUri, const QString &text)
{
    // The general rule drops the base's query and fragment. A base that has either must go that
    // way, or the two routes would differ.
    if (isPlainRootedPath(text) && !baseUri.hasQuery() && !baseUri.hasFragment()) {
        // What the general rule below gives for such a path, without parsing it as an address.
        QUrl resolved = baseUri;
        resolved.setPath(joinUrlPath(baseUri.path(), text));
        return resolved;
    }
    const QUrl parsed(text);
    // Text with its own scheme is a full address and is returned as it stands, without the base.
    if (!parsed.scheme().isEmpty())
        return parsed;
    QUrl resolved = baseUri;
    // With base path "/api/" and text "files/a.jar?v=2" the path becomes "/api/files/a.jar" and
    // the query "v=2". Setting a null query or fragment removes the base's own.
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

// The metadata wins; without a usable value there, target "game/1.4.2" gives "1.4.2". A plain
// "game" gives an empty string.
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

// The fixed paths come first and cannot be removed by the manifest. Separators are unified before
// the comparison, so "game\saves" is recognised as the fixed "game/saves" and not added twice. The
// comparison is case-sensitive.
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

// An unusable or missing entry keeps the default, which passes through the same normalisation as a
// manifest's value.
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
    // Tested after the backslashes are turned, so "C:\jre\java" is refused in this form too.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    if (text.startsWith(u'/') || drive.match(text).hasMatch())
        throw RuntimeManifestException(QStringLiteral("Runtime executable must be a relative path: ") + text, false);
    QStringList segments;
    for (const QString &segment : text.split(u'/')) {
        if (segment.isEmpty() || segment == QStringLiteral("."))
            continue;
        segments.append(segment);
    }
    // A path made only of "." and separators ends up with no segments and is refused, unlike blank
    // text, which takes the default above.
    if (segments.isEmpty() || segments.contains(QStringLiteral("..")))
        throw RuntimeManifestException(QStringLiteral("Runtime executable contains an invalid path: ") + text, false);
    if (segments.last().compare(QStringLiteral("java"), Qt::CaseInsensitive) == 0)
        segments.last() = QStringLiteral("java.exe");
    return segments.join(u'/');
}

GameClientManifest parseGameClientManifest(const Json &root, const QUrl &baseUri)
{
    return gameClientManifest(fieldsOf(root, baseUri));
}

JavaRuntimeManifest parseJavaRuntimeManifest(const Json &root, const QUrl &baseUri, const RuntimePlatform &platform)
{
    return javaRuntimeManifest(fieldsOf(root, baseUri), platform);
}

ManifestReading<GameClientManifest> readGameClientManifest(QByteArrayView bytes, qint64 maxBytes, const QUrl &baseUri)
{
    return readManifest<GameClientManifest>(bytes, maxBytes, baseUri, &gameClientManifest);
}

ManifestReading<JavaRuntimeManifest> readJavaRuntimeManifest(QByteArrayView bytes, qint64 maxBytes, const QUrl &baseUri,
                                                             const RuntimePlatform &platform)
{
    return readManifest<JavaRuntimeManifest>(bytes, maxBytes, baseUri, [&](ManifestFields fields) {
        return javaRuntimeManifest(std::move(fields), platform);
    });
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
    // Runs one step past the end with an imagined "/", so the last segment is tested like the
    // others. For "bin/java.exe" the tests fall at 3 and 12; "bin/" leaves an empty last segment
    // and goes to the general rule, as does empty text.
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

// `root` is expected as confinedRoot() gives it: absolute, clean and separated by "/". The prefix
// test below compares against it literally.
QString confinedLocalPathIn(const QString &root, const QString &manifestPath)
{
    // What the general rule below gives for such a path, without its work.
    if (!root.endsWith(u'/') && isPlainRelative(manifestPath))
        return QDir::toNativeSeparators(root + u'/' + manifestPath);
    const auto refuse = [&] {
        return RuntimeManifestException(QStringLiteral("Manifest path is not allowed: ") + manifestPath, false);
    };
    const QString path = QString(manifestPath).replace(u'\\', u'/');
    // A colon anywhere is refused, which covers drive letters as well as the stream names of
    // Windows file systems.
    if (path.trimmed().isEmpty() || path.startsWith(u'/') || path.contains(u':') || path.contains(QChar(0)))
        throw refuse();
    QStringList segments;
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        // Refused even where the path would stay inside the folder, as in "a/../b". Empty and "."
        // segments are merely dropped, so "game\mods//./a.jar" ends as game/mods/a.jar below the
        // root.
        if (segment == QStringLiteral(".."))
            throw refuse();
        if (segment != QStringLiteral("."))
            segments.append(segment);
    }
    if (segments.isEmpty())
        throw refuse();
    const QString local = QDir::cleanPath(root + u'/' + segments.join(u'/'));
    // The added "/" matters: without it a neighbouring folder whose name merely begins with the
    // root's name would match.
    if (!local.startsWith(root + u'/'))
        throw refuse();
    return QDir::toNativeSeparators(local);
}

QString confinedLocalPath(const QString &installFolder, const QString &manifestPath)
{
    return confinedLocalPathIn(confinedRoot(installFolder), manifestPath);
}

} // namespace velmoro
