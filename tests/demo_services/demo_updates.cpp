// Demo launcher update endpoint. By default it offers nothing, so a demo
// launcher never restarts in a loop. With VELMORO_DEMO_LAUNCHER_UPDATE set
// (to "1", or to the path of the runner to package) it offers version
// 99.0.0 once: a ZIP package holding a copy of the runner and a note, which
// the launcher downloads, verifies and applies on Linux with its shell
// script, then restarts. Later checks answer that the launcher is current.
#include "demo_registry.h"

#include "stored_zip.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

const char *const kOfferedVersion = "99.0.0";

struct UpdateState {
    QByteArray package; // empty: nothing to offer
    bool delivered = false;
};

QString runnerToPackage()
{
    const QString setting = qEnvironmentVariable("VELMORO_DEMO_LAUNCHER_UPDATE");
    if (setting.isEmpty())
        return {};
    const QString path = setting == QStringLiteral("1")
                             ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmoro_launcher"))
                             : setting;
    return QFileInfo(path).isFile() ? path : QString();
}

QByteArray buildPackage(const QString &runner)
{
    QFile file(runner);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray note =
        "This launcher was updated to " + QByteArray(kOfferedVersion) + " by the Velmoro demo services.\n";
    return testing::storedZip({{QStringLiteral("velmoro-launcher/"), {}},
                               {QStringLiteral("velmoro-launcher/velmoro_launcher"), file.readAll(), true},
                               {QStringLiteral("velmoro-launcher/DEMO-UPDATE.txt"), note}});
}

Json currentAnswer(const UpdateState &state, const FakeRequest &request)
{
    const QString running = request.queryValue(QStringLiteral("version"));
    if (state.package.isEmpty() || state.delivered)
        return {{"channel", "stable"},
                {"current_version", running.toStdString()},
                {"update_available", false},
                {"mandatory", false}};
    const QByteArray digest = QCryptographicHash::hash(state.package, QCryptographicHash::Sha256).toHex();
    return {{"channel", "stable"},
            {"current_version", kOfferedVersion},
            {"update_available", true},
            {"mandatory", false},
            {"release_notes", "Demo update"},
            {"artifact",
             {{"download_url", "/downloads/launcher/velmoro-launcher-99.0.0.zip"},
              {"file_name", "velmoro-launcher-99.0.0.zip"},
              {"kind", "zip"},
              {"size", state.package.size()},
              {"sha256", digest.toStdString()},
              {"install_mode", "self_replace"}}}};
}

const DemoModuleRegistration registration("updates", [](testing::FakeBackend &backend, const DemoContext &) {
    auto state = std::make_shared<UpdateState>();
    if (const QString runner = runnerToPackage(); !runner.isEmpty())
        state->package = buildPackage(runner);
    backend.route("GET", "/v1/launcher/current/windows/x64",
                  [state](const FakeRequest &request) { return FakeReply::json(currentAnswer(*state, request)); });
    backend.route("GET", "/downloads/launcher/velmoro-launcher-99.0.0.zip", [state](const FakeRequest &) {
        if (state->package.isEmpty())
            return FakeReply::text("no update on offer", 404);
        state->delivered = true;
        return FakeReply::bytes(state->package);
    });
});

} // namespace
} // namespace velmoro::demo
