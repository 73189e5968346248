#pragma once
// Reads the two list replies of the messenger service ("/messenger" and
// "/message/list") as they are parsed, without a tree of the whole reply: a
// service that ignores the page size may send the whole history, and what it
// costs must follow what the chat keeps, not what was sent.
//
// Of the messages only the newest `keep` are kept, by date and, among equal
// dates, by their place in the reply: the same ones a whole read (sorted
// oldest first, stable) followed by a cut to its last `keep` would keep. The
// service's order does not matter. Every other top-level field the list reads
// need ("type", "error", "message", "dialogs", the more-flags) is kept whole.
// A repeated key counts as its last occurrence, as the tree would have it.
//
//   const SnapshotReading read = readSnapshotReply(pipe->stream(), base, 50);   // on a worker
//   if (!read.ok() || !read.isObject) { ... refuse ... }
//   if (read.cut) { ... older messages exist that were not kept ... }

#include "core/models/messenger_message.h"
#include "core/utils/json_parse.h"

#include <QList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <istream>

namespace velmoro::messenger_json {

struct SnapshotReading {
    json_parse::Failure failure = json_parse::Failure::none;
    bool isObject = false;            // the reply is an object (nothing below is read otherwise)
    nlohmann::ordered_json fields;    // the kept top-level fields, as an object
    QList<MessengerMessage> messages; // the newest `keep` of "messages", oldest first
    bool cut = false;                 // "messages" held more than were kept
    bool ok() const { return failure == json_parse::Failure::none; }
};

// Parses the reply as it arrives, under json_parse's depth bound (the
// stream's source bounds what it holds). "dialogs" is kept only when
// `withDialogs`.
SnapshotReading readSnapshotReply(std::istream &body, const QUrl &base, qsizetype keep, bool withDialogs = true);

} // namespace velmoro::messenger_json
