#include "core/utils/json_parse.h"

namespace velmoro::json_parse {

namespace {

using Json = nlohmann::ordered_json;
using TreeBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// Builds the tree through the library's own builder, but stops the parser at
// the first container past the depth limit and at the first error. Stopping
// (returning false) ends parsing at once, so nothing past that point is read
// or allocated.
class BoundedTreeBuilder {
public:
    explicit BoundedTreeBuilder(Json &root)
        : m_builder(root, false)
    {}

    Failure failure() const { return m_failure; }

    bool null() { return m_builder.null(); }
    bool boolean(bool value) { return m_builder.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return m_builder.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return m_builder.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text)
    {
        return m_builder.number_float(value, text);
    }
    bool string(Json::string_t &value) { return m_builder.string(value); }
    bool binary(Json::binary_t &value) { return m_builder.binary(value); }
    bool key(Json::string_t &value) { return m_builder.key(value); }

    bool start_object(std::size_t size) { return enter() && m_builder.start_object(size); }
    bool start_array(std::size_t size) { return enter() && m_builder.start_array(size); }
    bool end_object()
    {
        --m_depth;
        return m_builder.end_object();
    }
    bool end_array()
    {
        --m_depth;
        return m_builder.end_array();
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

    TreeBuilder m_builder;
    int m_depth = 0;
    Failure m_failure = Failure::none;
};

} // namespace

Result parse(QByteArrayView bytes, qint64 maxBytes)
{
    Result result;
    if (bytes.size() > maxBytes) {
        result.failure = Failure::tooLarge;
        return result;
    }
    Json root;
    BoundedTreeBuilder builder(root);
    bool complete = false;
    try {
        complete = Json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &builder);
    } catch (const nlohmann::json::exception &) {
        // The builder reports errors instead of throwing; this is only a guard.
        complete = false;
    }
    if (!complete || builder.failure() != Failure::none) {
        result.failure = builder.failure() == Failure::none ? Failure::invalid : builder.failure();
        return result;
    }
    result.value = std::move(root);
    return result;
}

QString failurePhrase(Failure failure)
{
    switch (failure) {
    case Failure::none:
        return QStringLiteral("is valid JSON");
    case Failure::tooLarge:
        return QStringLiteral("is too large");
    case Failure::tooDeep:
        return QStringLiteral("is nested too deeply");
    case Failure::invalid:
        break;
    }
    return QStringLiteral("is not valid JSON");
}

} // namespace velmoro::json_parse
