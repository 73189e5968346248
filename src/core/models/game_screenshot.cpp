#include "core/models/game_screenshot.h"

#include <QHashFunctions>

namespace velmoro {

namespace {

// QDateTime's own == compares instants only; the kind must match as well.
bool sameTime(const QDateTime &a, const QDateTime &b) {
  return a.timeSpec() == b.timeSpec() && a.offsetFromUtc() == b.offsetFromUtc() && a == b;
}

size_t hashOf(const std::optional<QString> &text, size_t seed) {
  return text ? ::qHash(*text, seed) : ::qHash(0, seed);
}

} // namespace

GameScreenshot::GameScreenshot(Fields fields)
    : f_(std::move(fields)), fileName_(fileNameOf(f_.path)) {}

QString GameScreenshot::fileNameOf(const QString &path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
  return cut < 0 ? path : path.mid(cut + 1);
}

bool GameScreenshot::operator==(const GameScreenshot &other) const {
  return f_.path == other.f_.path && fileName_ == other.fileName_ &&
         sameTime(f_.modifiedAt, other.f_.modifiedAt) && f_.sizeBytes == other.f_.sizeBytes &&
         f_.width == other.f_.width && f_.height == other.f_.height &&
         f_.gameId == other.f_.gameId && f_.gameTitle == other.f_.gameTitle &&
         f_.gameVersionId == other.f_.gameVersionId &&
         f_.gameVersionLabel == other.f_.gameVersionLabel;
}

size_t qHash(const GameScreenshot &shot, size_t seed) {
  QtPrivate::QHashCombine combine;
  size_t h = seed;
  h = combine(h, shot.path());
  h = combine(h, shot.fileName());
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
