#pragma once
// The one parse step for JSON that comes from outside: service replies, files
// on disk we did not just write, WebSocket frames, hand-off files.
//
// Two bounds hold before any tree is built: the caller's size limit, and a
// fixed nesting depth checked while the parser goes, so a reply of a million
// "[" stops at the first level past the limit instead of building (and later
// walking) a tree deep enough to exhaust memory or a 1 MiB main-thread stack.
// Nothing here throws the parser's exceptions; the result says what went
// wrong and each caller maps that to its own error or default. The parser's
// own message is never handed on: it quotes the input, which may hold tokens.
//
// Typical use:
//   const auto parsed = json_parse::parse(bytes, kMaxSettingsBytes);
//   if (!parsed.ok() || !parsed.value.is_object()) { ... defaults ... }

#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>

#include <istream>
#include <optional>
#include <utility>

namespace velmoro::json_parse {

// Deep enough for every format we read (the deepest needs about six levels),
// shallow enough that walking a tree recursively stays far inside any stack.
inline constexpr int kMaxDepth = 64;

enum class Failure {
    none,
    tooLarge, // more bytes than the caller allows
    tooDeep,  // objects and lists nested beyond kMaxDepth
    invalid,  // not JSON: syntax, bad UTF-8 in a string, a number no double holds, trailing bytes
};

struct Result {
    nlohmann::ordered_json value; // null unless ok()
    Failure failure = Failure::none;
    bool ok() const { return failure == Failure::none; }
};

// Parses exactly one JSON value filling all of `bytes`.
Result parse(QByteArrayView bytes, qint64 maxBytes);

namespace detail {

// Hands a SAX handler the parser's events under the same depth bound as
// parse(); stops at the first container past it and at the first error.
template <class Handler> class BoundedEvents {
public:
    using Json = nlohmann::ordered_json;

    explicit BoundedEvents(Handler &handler)
        : m_handler(handler)
    {}

    Failure failure() const { return m_failure; }

    bool null() { return m_handler.null(); }
    bool boolean(bool value) { return m_handler.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_handler.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_handler.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return m_handler.number_float(value, text);
    }
    bool string(Json::string_t &value) { return m_handler.string(value); }
    bool binary(Json::binary_t &value) { return m_handler.binary(value); }
    bool key(Json::string_t &value) { return m_handler.key(value); }

    bool start_object(std::size_t size) { return enter() && m_handler.start_object(size); }
    bool start_array(std::size_t size) { return enter() && m_handler.start_array(size); }
    bool end_object()
    {
        --m_depth;
        return m_handler.end_object();
    }
    bool end_array()
    {
        --m_depth;
        return m_handler.end_array();
    }

    // Syntax errors and numbers out of range (1e309) alike; the message is dropped.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        m_failure = Failure::invalid;
        return false;
    }

private:
    bool enter()
    {
        if (++m_depth > kMaxDepth) {
            m_failure = Failure::tooDeep;
            return false;
        }
        return true;
    }

    Handler &m_handler;
    int m_depth = 0;
    Failure m_failure = Failure::none;
};

} // namespace detail

// The same bounds as parse(), but the value goes to `handler` (nlohmann's SAX
// interface) as it is read, so a large reply can be taken in without a tree of
// it. A handler that returns false ends the parse as invalid.
template <class Handler> Failure parseEvents(QByteArrayView bytes, qint64 maxBytes, Handler &handler)
{
    if (bytes.size() > maxBytes)
        return Failure::tooLarge;
    detail::BoundedEvents<Handler> bounded(handler);
    bool complete = false;
    try {
        complete = nlohmann::ordered_json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &bounded);
    } catch (const nlohmann::json::exception &) {
        // Errors come as parse_error instead of throwing; this is only a guard.
        complete = false;
    }
    if (!complete || bounded.failure() != Failure::none)
        return bounded.failure() == Failure::none ? Failure::invalid : bounded.failure();
    return Failure::none;
}

// The same, over a stream of any length (a reply read as it arrives): only
// the depth bound holds here; the stream's source bounds what it holds and the
// handler what it keeps. The value must end the stream.
template <class Handler> Failure parseEvents(std::istream &stream, Handler &handler)
{
    detail::BoundedEvents<Handler> bounded(handler);
    bool complete = false;
    try {
        complete = nlohmann::ordered_json::sax_parse(stream, &bounded);
    } catch (const nlohmann::json::exception &) {
        complete = false;
    }
    if (!complete || bounded.failure() != Failure::none)
        return bounded.failure() == Failure::none ? Failure::invalid : bounded.failure();
    return Failure::none;
}

// Builds one value out of the events of a larger parse, for a handler of
// parseEvents that keeps only some parts of its input as trees (an item of a
// long list, one field): begin() before the value's first event, then every
// event up to the one that ends it; take() hands the value over.
class ValueBuilder {
public:
    using Json = nlohmann::ordered_json;

    void begin()
    {
        m_value = Json();
        m_builder.emplace(m_value, false);
        m_depth = 0;
        m_complete = false;
    }
    // Between begin() and the event that ends the value.
    bool building() const { return m_builder.has_value() && !m_complete; }
    bool complete() const { return m_complete; }
    Json take()
    {
        m_builder.reset();
        m_complete = false;
        return std::exchange(m_value, Json());
    }

    bool null() { return settled(m_builder->null()); }
    bool boolean(bool value) { return settled(m_builder->boolean(value)); }
    bool number_integer(Json::number_integer_t value) { return settled(m_builder->number_integer(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return settled(m_builder->number_unsigned(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return settled(m_builder->number_float(value, text));
    }
    bool string(Json::string_t &value) { return settled(m_builder->string(value)); }
    bool binary(Json::binary_t &value) { return settled(m_builder->binary(value)); }
    bool key(Json::string_t &value) { return m_builder->key(value); }
    bool start_object(std::size_t size)
    {
        ++m_depth;
        return m_builder->start_object(size);
    }
    bool start_array(std::size_t size)
    {
        ++m_depth;
        return m_builder->start_array(size);
    }
    bool end_object()
    {
        --m_depth;
        return settled(m_builder->end_object());
    }
    bool end_array()
    {
        --m_depth;
        return settled(m_builder->end_array());
    }

private:
    // A scalar at the top, or the close of the outermost container, ends the value.
    bool settled(bool going)
    {
        if (m_depth == 0)
            m_complete = true;
        return going;
    }

    Json m_value;
    std::optional<nlohmann::detail::json_sax_dom_parser<Json>> m_builder;
    int m_depth = 0;
    bool m_complete = false;
};

// Why the input was refused, as a fixed phrase ("is not valid JSON") that
// holds nothing of the input.
QString failurePhrase(Failure failure);

} // namespace velmoro::json_parse
