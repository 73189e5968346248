/*
 * Filters a list reply while it is being parsed, so that memory follows the number of messages
 * kept. The parser calls the event methods of SnapshotEvents, which track depth and the current
 * top-level key to decide whether a starting value is worth building. Wanted values go through a
 * ValueBuilder one at a time; finished fields are stored, and finished messages pass through
 * messageFromJson into a bounded heap. Once parsing ends, finish moves the results out, so it is
 * called once and last.
 */
#include "core/backend/messenger_snapshot_reader.h"

#include "core/backend/messenger_json_readers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velmoro::messenger_json {

namespace {

// The newest `keep` messages seen so far, a heap with the oldest on top.
class NewestMessages {
public:
    // A negative limit becomes 0; then nothing is stored, and the first message offered marks the
    // result as cut.
    explicit NewestMessages(qsizetype keep)
        : m_keep(std::max<qsizetype>(keep, 0))
    {}

    void clear()
    {
        m_heap.clear();
        m_seen = 0;
        m_cut = false;
    }
    bool cut() const { return m_cut; }

    // Adds a message at a cost logarithmic in the limit. With a limit of 2 and dates 10, 20, 15,
    // the third message finds 10 on top, replaces it, and 15 and 20 remain; a later 5 would be
    // dropped.
    void offer(MessengerMessage message)
    {
        // Braced initialisers run left to right, so the date is read before the message is moved
        // from.
        Entry entry{message.date().toMSecsSinceEpoch(), m_seen++, std::move(message)};
        if (qsizetype(m_heap.size()) < m_keep) {
            m_heap.push_back(std::move(entry));
            std::push_heap(m_heap.begin(), m_heap.end(), newer);
            return;
        }
        // From here one message is lost either way, the new one or the oldest held, so the result
        // is cut in both cases.
        m_cut = true;
        // The empty test covers a limit of 0 and must come first, because front() on an empty heap
        // is undefined.
        if (m_heap.empty() || !newer(entry, m_heap.front()))
            return;
        // pop_heap moves the oldest entry to the back, where it is overwritten, so the heap does
        // not grow past the limit.
        std::pop_heap(m_heap.begin(), m_heap.end(), newer);
        m_heap.back() = std::move(entry);
        std::push_heap(m_heap.begin(), m_heap.end(), newer);
    }

    QList<MessengerMessage> takeOldestFirst()
    {
        // Swapping the arguments turns newest-first into oldest-first. The index breaks ties
        // between equal dates, so an unstable sort gives a definite order.
        std::sort(m_heap.begin(), m_heap.end(), [](const Entry &a, const Entry &b) { return newer(b, a); });
        QList<MessengerMessage> messages;
        messages.reserve(qsizetype(m_heap.size()));
        for (Entry &entry : m_heap)
            messages.append(std::move(entry.message));
        m_heap.clear();
        return messages;
    }

private:
    // The date is held as milliseconds so that heap comparisons are plain integer ones. The index
    // counts offered messages; items that could not be read do not take a number.
    struct Entry {
        qint64 ms;
        qsizetype index;
        MessengerMessage message;
    };
    // Later date, or the same date later in the reply; as a heap order it puts the oldest on top.
    static bool newer(const Entry &a, const Entry &b) { return a.ms != b.ms ? a.ms > b.ms : a.index > b.index; }

    qsizetype m_keep;
    qsizetype m_seen = 0;
    bool m_cut = false;
    std::vector<Entry> m_heap;
};

// The events of one list reply: the wanted top-level fields and each item of
// "messages" are built as small trees, everything else passes by.
class SnapshotEvents {
public:
    using Json = nlohmann::ordered_json;

    SnapshotEvents(const QUrl &base, qsizetype keep, bool withDialogs)
        : m_base(base)
        , m_newest(keep)
        , m_withDialogs(withDialogs)
    {}

    // After a failed parse the reading still holds whatever was collected up to that point, so
    // callers have to check the failure before using it.
    SnapshotReading finish(json_parse::Failure failure)
    {
        SnapshotReading reading;
        reading.failure = failure;
        reading.isObject = m_rootIsObject;
        reading.cut = m_newest.cut();
        reading.messages = m_newest.takeOldestFirst();
        reading.fields = std::move(m_fields);
        return reading;
    }

    bool null()
    {
        return scalar([](auto &b) { return b.null(); });
    }
    bool boolean(bool value)
    {
        return scalar([value](auto &b) { return b.boolean(value); });
    }
    bool number_integer(Json::number_integer_t value)
    {
        return scalar([value](auto &b) { return b.number_integer(value); });
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return scalar([value](auto &b) { return b.number_unsigned(value); });
    }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return scalar([value, &text](auto &b) { return b.number_float(value, text); });
    }
    bool string(Json::string_t &value)
    {
        return scalar([&value](auto &b) { return b.string(value); });
    }
    bool binary(Json::binary_t &value)
    {
        return scalar([&value](auto &b) { return b.binary(value); });
    }
    bool key(Json::string_t &value)
    {
        // While a tree is being built, its inner keys go to the builder and leave m_key alone,
        // because valueBuilt still needs the name of the top-level field.
        if (m_builder.building())
            return m_builder.key(value);
        if (m_depth == 1)
            m_key = value;
        return true;
    }
    bool start_object(std::size_t size)
    {
        return open(true, [size](auto &b) { return b.start_object(size); });
    }
    bool start_array(std::size_t size)
    {
        return open(false, [size](auto &b) { return b.start_array(size); });
    }
    bool end_object()
    {
        return close([](auto &b) { return b.end_object(); });
    }
    bool end_array()
    {
        return close([](auto &b) { return b.end_array(); });
    }

private:
    enum class Target { field, message };

    // "messages" is not listed since startValue handles it apart. Without withDialogs the dialogs
    // are parsed but not built.
    bool wantedField() const
    {
        return m_key == "type" || m_key == "error" || m_key == "message" || m_key == "messagesHasMore"
               || m_key == "hasMore" || (m_withDialogs && m_key == "dialogs");
    }

    // A value starts here: the root, a top-level field, an item of "messages".
    void startValue(bool container, bool object)
    {
        // Depth counts the containers around the value: 0 is the root, 1 a top-level field, 2 an
        // item of a top-level container. A root that is no object leaves the flag false, and
        // nothing in it is built.
        if (m_depth == 0) {
            m_rootIsObject = container && object;
        } else if (m_depth == 1 && m_rootIsObject) {
            if (m_key == "messages") {
                m_newest.clear(); // a repeated key: the last one counts
                // A list and an object are both taken, matching collectionRule; a scalar such as
                // null leaves no messages.
                m_inMessages = container;
            } else if (wantedField()) {
                m_target = Target::field;
                m_builder.begin();
            }
        } else if (m_depth == 2 && m_inMessages) {
            m_target = Target::message;
            m_builder.begin();
        }
    }

    void valueBuilt()
    {
        Json value = m_builder.take();
        if (m_target == Target::field) {
            // Assigning by key replaces an earlier value, so the last occurrence of a repeated
            // field wins.
            m_fields[m_key] = std::move(value);
        } else if (auto message = messageFromJson(&value, m_base)) {
            m_newest.offer(std::move(*message));
        }
    }

    template <class Event> bool scalar(Event event)
    {
        // Inside a tree the value belongs to the builder; only outside one can it start something
        // new.
        if (!m_builder.building())
            startValue(false, false);
        if (!m_builder.building())
            return true;
        const bool going = event(m_builder);
        if (m_builder.complete())
            valueBuilt();
        return going;
    }

    template <class Event> bool open(bool object, Event event)
    {
        // The start is judged before the depth grows, because startValue expects the depth around
        // the container, not inside it.
        if (!m_builder.building())
            startValue(true, object);
        // Skipped containers are counted as well; otherwise keys nested in them would pass for
        // top-level ones.
        ++m_depth;
        return m_builder.building() ? event(m_builder) : true;
    }

    template <class Event> bool close(Event event)
    {
        --m_depth;
        if (m_builder.building()) {
            const bool going = event(m_builder);
            if (m_builder.complete())
                valueBuilt();
            return going;
        }
        // Back at depth 1 a container that was not built has closed. Without this reset, items of
        // a later list in the same reply would be read as messages.
        if (m_depth == 1)
            m_inMessages = false;
        return true;
    }

    // Held by reference, so the address must outlive this object; readSnapshotReply keeps both
    // within one call.
    const QUrl &m_base;
    NewestMessages m_newest;
    bool m_withDialogs;
    json_parse::ValueBuilder m_builder;
    Target m_target = Target::field;
    Json m_fields = Json::object();
    std::string m_key;
    int m_depth = 0; // containers open around the next event
    bool m_rootIsObject = false;
    bool m_inMessages = false;
};

} // namespace

SnapshotReading readSnapshotReply(std::istream &body, const QUrl &base, qsizetype keep, bool withDialogs)
{
    SnapshotEvents events(base, keep, withDialogs);
    const json_parse::Failure failure = json_parse::parseEvents(body, events);
    return events.finish(failure);
}

} // namespace velmoro::messenger_json
