#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <optional>

namespace velmoro {

// One PNG file of the screenshots folder, with the game named by its
// metadata file when there is a usable one.
class GameScreenshot {
public:
    struct Fields {
        QString path;
        QDateTime modifiedAt;
        qint64 sizeBytes = 0;
        int width = 0;
        int height = 0;
        std::optional<QString> gameId;
        std::optional<QString> gameTitle;
        std::optional<QString> gameVersionId;
        std::optional<QString> gameVersionLabel;
    };

    // The file name is derived from the path.
    explicit GameScreenshot(Fields fields);

    // Last segment after "\" or "/", or the whole path when it has neither.
    static QString fileNameOf(const QString &path);

    const QString &path() const { return m_fields.path; }
    const QString &fileName() const { return m_fileName; }
    const QDateTime &modifiedAt() const { return m_fields.modifiedAt; }
    qint64 sizeBytes() const { return m_fields.sizeBytes; }
    int width() const { return m_fields.width; }
    int height() const { return m_fields.height; }
    const std::optional<QString> &gameId() const { return m_fields.gameId; }
    const std::optional<QString> &gameTitle() const { return m_fields.gameTitle; }
    const std::optional<QString> &gameVersionId() const { return m_fields.gameVersionId; }
    const std::optional<QString> &gameVersionLabel() const { return m_fields.gameVersionLabel; }

    // All ten fields; times must be the same instant and the same kind.
    bool operator==(const GameScreenshot &other) const;
    bool operator!=(const GameScreenshot &other) const { return !(*this == other); }

private:
    Fields m_fields;
    QString m_fileName;
};

// Combines the ten fields in order, so equal screenshots hash alike.
size_t qHash(const GameScreenshot &shot, size_t seed = 0);

} // namespace velmoro
