/*
 * Builds an ordered tree by feeding a DOM builder from the bounded event parse, and words each
 * outcome as a fixed phrase.
 */
#include "core/utils/json_parse.h"

namespace velmoro::json_parse {

using Json = nlohmann::ordered_json;

Result parse(QByteArrayView bytes, qint64 maxBytes)
{
    Result result;
    Json root;
    // The library's own builder; stopping early leaves nothing past that point read or allocated.
    nlohmann::detail::json_sax_dom_parser<Json> builder(root, false);
    result.failure = parseEvents(bytes, maxBytes, builder);
    // A parse that stops partway can leave a half-built tree in `root`; moving it only on success
    // keeps `value` null after a failure.
    if (result.ok())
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
