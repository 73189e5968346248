#pragma once
// Writing a whole file through QSaveFile so that a full disk is seen. Small
// writes only fill Qt's buffer, and commit() reports success even when the
// flush that follows fails, which would rename an empty file over the old
// one. The buffer is flushed and checked first; on any failure the write is
// cancelled and the old file stays as it was.

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

namespace velmoro::whole_file {

enum class WriteFault { none, noSpace, other };

struct WriteResult {
    WriteFault fault = WriteFault::none;
    QString systemText; // the system's own words for the failure
    explicit operator bool() const { return fault == WriteFault::none; }
};

// Writes every part in order to `file` (opened for writing, not yet
// committed) and commits it.
WriteResult writeAndCommit(QSaveFile &file, std::initializer_list<QByteArrayView> parts);

} // namespace velmoro::whole_file
