// Messenger figures: a dialog of 10 000 messages and a list of 2 000 dialogs
// go through the readers and the controller's lists; each figure is set
// against a plain nlohmann::json parse of the same bytes (the floor).
//   velmoro_messenger_bench [events]
//
//   load         the full list reply (2 000 dialogs, 10 000 messages): read and sorted in process,
//                and through the controller over loopback HTTP (which keeps the open chat's bound of them)
//   page         a page of 50 older messages joined to the held ones, in process and over HTTP
//   notify/...   one live frame applied by the controller (parse, read, upsert, order, notify)
//   N MB reply   a JSON reply of 1 MB and one of 20 MB taken in by the request helper (under its size bound)
//                against a plain QNetworkAccessManager get with one readAll() (no bound):
//                medians of interleaved runs over loopback HTTP, with minor page faults per reply
#include "fake_backend.h"

#include "core/backend/messenger_api.h"
#include "core/backend/messenger_json_readers.h"
#include "core/net/json_request.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/messenger/messenger_lists.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>

#include <QCoro/QCoroNetworkReply>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace velmoro;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kDialogs = 2000;
constexpr int kMessages = 10000;
constexpr int kPage = 50;
constexpr qint64 kBaseMs = 1'790'000'000'000;

Json benchDialog(int id, qint64 atMs, int unread)
{
    return Json{{"id", id},
                {"title", "Player " + std::to_string(id)},
                {"avatar", "/avatars/" + std::to_string(id) + ".png"},
                {"lastMessage", "See you in the game tonight"},
                {"lastMessageTime", atMs},
                {"unread", unread},
                {"isGroup", id % 10 == 0},
                {"userId2", std::to_string(1000 + id)}};
}

Json benchMessage(const std::string &id, int dialogId, qint64 atMs, const std::string &text)
{
    return Json{{"id", id},
                {"dialogId", dialogId},
                {"fromUserId", "42"},
                {"fromLogin", "nova"},
                {"text", text},
                {"mills", atMs},
                {"clientMessageId", "launcher-" + id}};
}

std::string benchMessageId(int index)
{
    return "m" + std::to_string(index);
}

// Message `index` of dialog 1; index 0 is the oldest.
Json benchChatMessage(int index)
{
    return benchMessage(benchMessageId(index), 1, kBaseMs + qint64(index) * 1000,
                        "message number " + std::to_string(index) + " with a little text in it");
}

// Best of three runs, in microseconds per item.
double bestMicros(int items, const std::function<void()> &run)
{
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        run();
        best = std::min(best, double(clock.nsecsElapsed()) / 1000.0 / items);
    }
    return best;
}

double floorMicros(const QList<QByteArray> &bytes)
{
    return bestMicros(int(bytes.size()), [&] {
        for (const QByteArray &b : bytes) {
            const auto parsed = nlohmann::json::parse(b.constBegin(), b.constEnd());
            if (parsed.is_discarded())
                std::abort();
        }
    });
}

void print(const char *name, double ours, double floor)
{
    std::printf("%-28s %10.2f us   floor %10.2f us   ratio %5.2f\n", name, ours, floor, ours / floor);
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<qsizetype> boundedRead(JsonRequestClient &client, QString path)
{
    const HttpReply reply = co_await client.get(path);
    co_return reply.body.size();
}

QCoro::Task<qsizetype> unboundedRead(QNetworkAccessManager &network, QUrl url)
{
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    co_await qCoro(reply).waitForFinished();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    co_return body.size();
}

// A JSON reply of `megabytes` MB (about 7 000 game rows a MB) through the request helper and through a plain get.
void compareLargeReply(testing::FakeBackend &backend, int megabytes)
{
    QByteArray bytes = "{\"games\":[";
    for (int id = 1; bytes.size() < megabytes * 1024 * 1024; ++id) {
        if (id > 1)
            bytes += ',';
        bytes += QByteArray::fromStdString(Json{
            {"id", id},
            {"title", "Game number " + std::to_string(id)},
            {"cover", "/covers/" + std::to_string(id) + ".png"},
            {"category", id % 200},
            {"rating",
             (id * 37) % 500 / 100.0}}.dump());
    }
    bytes += "]}";
    const QString large = QStringLiteral("/bench/large-%1").arg(megabytes);
    backend.route("GET", large.toLatin1(), testing::FakeReply::text(bytes, 200, "application/json"));
    JsonRequestClient client(backend.baseUrl(), std::chrono::seconds(30));
    QNetworkAccessManager plain;
    const QUrl url = client.requestUrl(large);
    backend.route("GET", "/bench/small", testing::FakeReply::json(Json{{"games", Json::array()}}));
    // Both connections open on a small reply first, so the first large one
    // shows what taking in the large one costs a process that never did.
    QCoro::waitFor(boundedRead(client, QStringLiteral("/bench/small")));
    QCoro::waitFor(unboundedRead(plain, client.requestUrl(QStringLiteral("/bench/small"))));
    const int runs = megabytes > 4 ? 11 : 21;
    const QByteArray name = QByteArray::number(megabytes) + " MB reply";
    std::vector<double> oursMs, plainMs, oursFaults, plainFaults;
    for (int run = -1; run < runs; ++run) { // run -1: the first large reply
        long faults = minorFaults();
        QElapsedTimer clock;
        clock.start();
        if (QCoro::waitFor(boundedRead(client, large)) != bytes.size())
            std::abort();
        const double ours = double(clock.nsecsElapsed()) / 1e6;
        const long oursFault = minorFaults() - faults;
        faults = minorFaults();
        clock.restart();
        if (QCoro::waitFor(unboundedRead(plain, url)) != bytes.size())
            std::abort();
        const double floor = double(clock.nsecsElapsed()) / 1e6;
        const long floorFault = minorFaults() - faults;
        if (run < 0) {
            std::printf("%-28s %10.2f ms   readAll %7.2f ms   ratio %5.2f   page faults %ld vs %ld\n",
                        QByteArray(name + ", first").constData(), ours, floor, ours / floor, oursFault, floorFault);
            continue;
        }
        oursMs.push_back(ours);
        plainMs.push_back(floor);
        oursFaults.push_back(double(oursFault));
        plainFaults.push_back(double(floorFault));
    }
    std::printf("%-28s %10.2f ms   readAll %7.2f ms   ratio %5.2f   page faults %.0f vs %.0f   (%lld bytes, "
                "medians of %d)\n",
                QByteArray(name + " (bounded read)").constData(), medianOf(oursMs), medianOf(plainMs),
                medianOf(oursMs) / medianOf(plainMs), medianOf(oursFaults), medianOf(plainFaults),
                (long long)bytes.size(), runs);
}

// A fresh controller with the big dialog open, read marks stalled (so they coalesce).
QCoro::Task<> openBigDialog(MessengerController &messenger)
{
    auto loading = messenger.refresh(1);
    co_await loading;
}

} // namespace

int main(int argc, char **argv)
{
    // As the launcher's entry does: the zone file is read once, not per conversion.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    const int events = argc > 1 ? std::max(100, atoi(argv[1])) : 5000;

    // ---- the data ----------------------------------------------------------------------------
    Json dialogs = Json::array();
    for (int id = 1; id <= kDialogs; ++id)
        dialogs.push_back(benchDialog(id, kBaseMs - qint64(id) * 60000, id % 3));
    Json messages = Json::array();
    // The newest 10 000 are held; older ones come in pages.
    const int older = 200 * kPage;
    for (int i = older; i < older + kMessages; ++i)
        messages.push_back(benchChatMessage(i));
    const QByteArray listBytes =
        QByteArray::fromStdString(Json{{"dialogs", dialogs}, {"messages", messages}, {"messagesHasMore", true}}.dump());

    QList<QByteArray> pageBytes;
    for (int page = 0; page < 200; ++page) {
        Json items = Json::array();
        const int end = older - page * kPage;
        for (int i = end - kPage; i < end; ++i)
            items.push_back(benchChatMessage(i));
        pageBytes.append(QByteArray::fromStdString(Json{{"messages", items}, {"hasMore", page < 199}}.dump()));
    }

    std::printf("messenger bench: %d dialogs, %d messages served, pages of %d, %d events per kind\n", kDialogs,
                kMessages, kPage, events);
    // With TZ unset the C library looks at /etc/localtime again on every local-time
    // conversion, and the readers and the lists convert a few times per frame.
    std::printf("TZ %s\n", qEnvironmentVariableIsEmpty("TZ") ? "unset (local-time conversions re-read the zone file)"
                                                             : qPrintable(qEnvironmentVariable("TZ")));

    // ---- load, in process --------------------------------------------------------------------
    const QUrl base(QStringLiteral("http://127.0.0.1:1"));
    {
        const double floor = floorMicros({listBytes});
        const double ours = bestMicros(1, [&] {
            const auto parsed = json_parse::parse(listBytes, 64LL * 1024 * 1024);
            MessengerDialogList dialogList;
            MessengerMessageList messageList;
            dialogList.assign(messenger_json::dialogsFromJson(lenient::present(parsed.value, "dialogs"), base));
            messageList.assign(messenger_json::messagesFromJson(lenient::present(parsed.value, "messages"), base));
            if (dialogList.size() != kDialogs || messageList.size() != kMessages)
                std::abort();
        });
        print("load (read + sort)", ours, floor);
    }

    // ---- pages, in process ---------------------------------------------------------------------
    {
        const double floor = floorMicros(pageBytes);
        MessengerMessageList held;
        double ours = 1e300;
        for (int round = 0; round < 3; ++round) {
            const auto parsed = json_parse::parse(listBytes, 64LL * 1024 * 1024);
            held.assign(messenger_json::messagesFromJson(lenient::present(parsed.value, "messages"), base));
            QElapsedTimer clock;
            clock.start();
            for (const QByteArray &bytes : pageBytes) {
                const auto page = json_parse::parse(bytes, 64LL * 1024 * 1024);
                held.mergeOlder(messenger_json::messagesFromJson(lenient::present(page.value, "messages"), base));
            }
            ours = std::min(ours, double(clock.nsecsElapsed()) / 1000.0 / pageBytes.size());
        }
        if (held.size() != kMessages + older)
            std::abort();
        print("page (read + join)", ours, floor);
    }

    // ---- the controller over loopback HTTP --------------------------------------------------------
    testing::FakeBackend backend;
    backend.start();
    backend.route("POST", "/messenger", testing::FakeReply::json(Json::parse(listBytes.toStdString())));
    testing::FakeReply stalled = testing::FakeReply::json(Json::object());
    stalled.delayBeforeHeadersMs = 600000;
    backend.route("POST", "/dialog/read", stalled);
    // The page before any message held: the open chat keeps only its newest, so the first page back
    // starts inside the reply it opened with.
    backend.route("POST", "/message/list", [](const testing::FakeRequest &request) {
        const std::string before = request.json()["beforeMessageId"].get<std::string>();
        const int index = std::stoi(before.substr(1));
        Json items = Json::array();
        for (int i = std::max(0, index - kPage); i < index; ++i)
            items.push_back(benchChatMessage(i));
        return testing::FakeReply::json(Json{{"messages", items}, {"hasMore", index > kPage}});
    });
    compareLargeReply(backend, 1);
    compareLargeReply(backend, 20); // a manifest's size
    MessengerApi api(backend.baseUrl(), QUrl(QStringLiteral("ws://127.0.0.1:1/websocket")));
    LauncherUser::Fields userFields;
    userFields.userId = QStringLiteral("42");
    userFields.login = QStringLiteral("nova");
    userFields.accessToken = QStringLiteral("bench");
    const LauncherUser user(std::move(userFields));
    auto messenger = makeController<MessengerController>(api, user);
    // What the open chat holds of the 10 000: its bound, and no more than a list read keeps.
    const qsizetype held = std::min<qsizetype>(
        {qsizetype(kMessages), MessengerControllerOptions{}.maxOpenChatMessages, MessengerApi::messagesKept});

    {
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(openBigDialog(*messenger));
        const double ours = double(clock.nsecsElapsed()) / 1000.0;
        if (messenger->messages().size() != held || messenger->dialogs().size() != kDialogs) {
            std::fprintf(stderr, "the open chat holds %lld messages and %lld dialogs, not %lld and %d\n",
                         (long long)messenger->messages().size(), (long long)messenger->dialogs().size(),
                         (long long)held, kDialogs);
            return 1;
        }
        print("load via HTTP (refresh)", ours, floorMicros({listBytes}));
    }
    {
        const int pages = 20;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < pages; ++i)
            QCoro::waitFor(messenger->loadOlderMessages());
        const double ours = double(clock.nsecsElapsed()) / 1000.0 / pages;
        // A followed chat keeps what the reader pages back to.
        if (messenger->messages().size() != held + pages * kPage) {
            std::fprintf(stderr, "after %d pages back the open chat holds %lld messages, not %lld\n", pages,
                         (long long)messenger->messages().size(), (long long)(held + pages * kPage));
            return 1;
        }
        print("page via HTTP (older)", ours, floorMicros(pageBytes.mid(0, pages)));
    }

    // ---- live frames ------------------------------------------------------------------------------
    QRandomGenerator random(7);
    const auto runFrames = [&](const char *name, const std::function<Json(int)> &make) {
        QList<QString> frames;
        QList<QByteArray> bytes;
        for (int i = 0; i < events; ++i) {
            const QByteArray b = QByteArray::fromStdString(make(i).dump());
            bytes.append(b);
            frames.append(QString::fromUtf8(b));
        }
        const double floor = floorMicros(bytes);
        QElapsedTimer clock;
        clock.start();
        for (const QString &frame : frames)
            messenger->applySocketFrame(frame);
        const double ours = double(clock.nsecsElapsed()) / 1000.0 / events;
        print(name, ours, floor);
    };
    int sequence = 0;
    const qint64 newest = kBaseMs + qint64(older + kMessages) * 1000;
    runFrames("notify/open dialog", [&](int i) {
        const int n = ++sequence;
        return Json{{"type", "message/notify"},
                    {"message", benchMessage("live" + std::to_string(n), 1, newest + n * 1000,
                                             "hello there " + std::to_string(i))},
                    {"dialog", benchDialog(1, newest + n * 1000, 0)}};
    });
    runFrames("notify/other dialog", [&](int i) {
        const int n = ++sequence;
        const int dialog = 2 + int(random.bounded(kDialogs - 1));
        return Json{
            {"type", "message/notify"},
            {"message", benchMessage("live" + std::to_string(n), dialog, newest + n * 1000, "hi " + std::to_string(i))},
            {"dialog", benchDialog(dialog, newest + n * 1000 - 1, 1)}};
    });
    runFrames("edited/open dialog", [&](int i) {
        const int index = older + int(random.bounded(kMessages));
        Json message = benchChatMessage(index);
        message["text"] = "edited " + std::to_string(i);
        message["edited"] = true;
        return Json{{"type", "message/edited"}, {"message", message}};
    });
    std::printf("held after the frames: %lld messages, %lld dialogs, unread %d\n",
                (long long)messenger->messages().size(), (long long)messenger->dialogs().size(),
                messenger->unreadCount());
    // Read marks are still stalled on purpose: leave without unwinding them.
    std::fflush(stdout);
    std::_Exit(0);
}
