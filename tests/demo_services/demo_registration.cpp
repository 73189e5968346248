// Demo launcher backend, registration e-mail: accepts a request for a valid
// address and reports it as sent. Nothing is mailed and the password in the
// body is neither kept nor printed.
#include "demo_registry.h"

#include <QRegularExpression>

#include <cstdio>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

FakeReply registrationEmail(const FakeRequest &request)
{
    const Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    const auto email = body.is_object() ? body.find("email") : body.end();
    if (!body.is_object() || email == body.end() || !email->is_string())
        return FakeReply::json(Json{{"status", "failed"}, {"reason", "missing e-mail"}});
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    const QString address = QString::fromStdString(email->get<std::string>());
    if (!pattern.match(address).hasMatch())
        return FakeReply::json(Json{{"status", "failed"}, {"reason", "invalid e-mail"}});
    std::fprintf(stdout, "velmoro-demo-services: registration e-mail for %s (not mailed)\n", qPrintable(address));
    std::fflush(stdout);
    return FakeReply::json(Json{{"status", "sent"}});
}

void registerRegistrationEmail(testing::FakeBackend &backend, const DemoContext &)
{
    backend.route("POST", "/v1/registration-email", registrationEmail);
}

const DemoModuleRegistration registration("registration-email", registerRegistrationEmail);

} // namespace
} // namespace velmoro::demo
