/*
 * Gives screenshots value equality and a matching hash, so that they can serve as keys in Qt's
 * hash containers. The constructor derives the file name once, and equality and hash then both
 * read the stored values. A field that enters the hash must also be compared, or equal screenshots
 * could hash differently.
 */
#include "core/models/game_screenshot.h"

#include <QHashFunctions>

namespace velmoro {

namespace {

// QDateTime's own == compares instants only; the kind must match as well.
bool sameTime(const QDateTime &a, const QDateTime &b)
{
    // 12:00 UTC and 14:00 at an offset of +2 hours are the same instant, yet count as different
    // here.
    return a.timeSpec() == b.timeSpec() && a.offsetFromUtc() == b.offsetFromUtc() && a == b;
}

size_t hashOf(const std::optional<QString> &text, size_t seed)
{
    // An absent text hashes like the number 0; should a present text share that hash, equality
    // still tells them apart.
    return text ? ::qHash(*text, seed) : ::qHash(0, seed);
}

} // namespace

// m_fields is declared before m_fileName and so is initialized first; the path is therefore
// already in place when fileNameOf reads it.
GameScreenshot::GameScreenshot(Fields fields)
    : m_fields(std::move(fields))
    , m_fileName(fileNameOf(m_fields.path))
{}

QString GameScreenshot::fileNameOf(const QString &path)
{
    // lastIndexOf gives -1 for a missing separator, so the maximum is the later one: in
    // "a\b/c.png" they are at 1 and 3, and "c.png" remains.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return cut < 0 ? path : path.mid(cut + 1);
}

bool GameScreenshot::operator==(const GameScreenshot &other) const
{
    return m_fields.path == other.m_fields.path && m_fileName == other.m_fileName
           && sameTime(m_fields.modifiedAt, other.m_fields.modifiedAt) && m_fields.sizeBytes == other.m_fields.sizeBytes
           && m_fields.width == other.m_fields.width && m_fields.height == other.m_fields.height
           && m_fields.gameId == other.m_fields.gameId && m_fields.gameTitle == other.m_fields.gameTitle
           && m_fields.gameVersionId == other.m_fields.gameVersionId
           && m_fields.gameVersionLabel == other.m_fields.gameVersionLabel;
}

size_t qHash(const GameScreenshot &shot, size_t seed)
{
    QtPrivate::QHashCombine combine;
    size_t h = seed;
    h = combine(h, shot.path());
    h = combine(h, shot.fileName());
    // Instant and kind are hashed but the offset is not, so times that differ only in offset
    // collide and are separated by ==.
    h = combine(h, shot.modifiedAt().toMSecsSinceEpoch());
    h = combine(h, int(shot.modifiedAt().timeSpec()));
    h = combine(h, shot.sizeBytes());
    h = combine(h, shot.width());
    h = combine(h, shot.height());
    h = combine(h, hashOf(shot.gameId(), 0));
    h = combine(h, hashOf(shot.gameTitle(), 0));
    h = combine(h, hashOf(shot.gameVersionId(), 0));
    h = combine(h, hashOf(shot.gameVersionLabel(), 0));
    return h;
}

} // namespace velmoro
