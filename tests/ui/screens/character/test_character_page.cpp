// The character page under the real web view module: sizes reaching the page,
// the handler's actions, origin and frame, the fallback card and the token.
#include "await_task.h"
#include "platform/fakes/fake_url_opener.h"
#include "session_fixture.h"
#include "ui/screens/character/character_page.h"
#include "ui/screens/character/character_page_rules.h"
#include "ui/webview/embedded_web_page.h"
#include "ui/widgets/web_page_loader.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

using namespace velmoro;
using velmoro::testing::FakeReply;
using velmoro::testing::FakeRequest;
using velmoro::testing::SessionFixture;

namespace {

// A distinctive value, so finding it in a shown address, an opened address or a logged message
// means the access token got out.
constexpr const char *kToken = "secret-token-7f3a";

// Counts the size scripts the page ran (each sets the width property once) and
// reports what its frame sees of the handler and of the channel.
const QByteArray characterHtml =
    "<!doctype html><html><head><meta charset=\"utf-8\"><script>\n"
    "window.sizeCalls = 0;\n"
    "var setProperty = CSSStyleDeclaration.prototype.setProperty;\n"
    "CSSStyleDeclaration.prototype.setProperty = function (name, value, priority) {\n"
    "  if (name === '--velmoro-launcher-width') window.sizeCalls++;\n"
    "  return setProperty.call(this, name, value, priority);\n"
    "};\n"
    "</script></head><body><p>character</p><iframe src=\"/character-frame\"></iframe></body></html>";
// Served from the same server as the page, so this frame may write to its parent. It leaves the
// typeof results there as plain strings, which the test reads from the main frame.
const QByteArray frameHtml =
    "<!doctype html><html><body><script>\n"
    "parent.frameHandler = typeof window.VelmoroCharacterFlow; parent.frameTransport = typeof window.qt;\n"
    "</script></body></html>";
// Has neither the size counter nor a frame; the test tells it apart by the port it was loaded
// from.
const QByteArray elsewhereHtml = "<!doctype html><html><body><p>elsewhere</p></body></html>";
// A frame of another origin inside the character page: it looks for the
// channel behind the handler (as the page's own frame could see it) and for
// the handler itself, tries each, and reports what it found to its own server.
const QByteArray attackerHtml = R"(<!doctype html><html><body><script>
var tries = 0;
function report(what) { new Image().src = '/report?' + what; }
function viaChannel() {
  var transport = window.qt && qt.webChannelTransport;
  if (!transport) return false;
  transport.onmessage = function (m) {
    var reply = JSON.parse(m.data);
    if (reply.type !== 10) return;
    if (reply.id === 1) {
      var objects = reply.data, sent = 0;
      Object.keys(objects).forEach(function (name) {
        (objects[name].methods || []).forEach(function (method) {
          if (String(method[0]).indexOf('postMessage') !== 0) return;
          transport.send(JSON.stringify({type: 6, object: name, method: method[1], id: 2,
                                         args: ['done', '[{"action":"done"}]', location.origin]}));
          sent++;
        });
      });
      if (!sent) report('channel-without-method');
    } else if (reply.id === 2) {
      report('channel-sent');
    }
  };
  transport.send(JSON.stringify({type: 3, id: 1}));
  return true;
}
function attempt() {
  if (viaChannel()) return;
  try { top.VelmoroCharacterFlow.postMessage({action: 'done'}); report('handler-sent'); return; } catch (e) {}
  try {
    top.document.dispatchEvent(new CustomEvent('velmoro-bridge-call', {detail: '["done","[\"done\"]"]'}));
    report('event-sent');
    return;
  } catch (e) {}
  if (++tries < 40) setTimeout(attempt, 50); else report('nothing');
}
attempt();
</script></body></html>)";

// The QVERIFY returns from this helper only: a failed sign-in is recorded, yet the calling test
// runs on.
void signIn(SessionFixture &f)
{
    f.signIn({.login = "ann", .accessToken = kToken}, "demo-pass");
    QVERIFY(f.session->user());
}

// Runs a script in the page's main frame and waits for its result.
QVariant evaluate(EmbeddedWebPage *page, const QString &script)
{
    // The result is shared with the callback because the answer may come after the wait below has
    // given up and this function has returned; a captured local would then be gone.
    auto result = std::make_shared<std::optional<QVariant>>();
    page->evaluate(script, [result](const QVariant &value) { *result = value; });
    (void)QTest::qWaitFor([&] { return result->has_value(); }, 10000);
    // After ten seconds without an answer this is an invalid QVariant, which reads as 0 or as
    // empty text, so callers see a failed comparison rather than a hang.
    return result->value_or(QVariant());
}

// Polls until the script gives the expected value. Each round runs in whatever document is
// current, so a wait may span a load. The deadline is checked only between rounds, and as one
// evaluate can take ten seconds, the whole wait can exceed timeoutMs.
bool waitForScript(EmbeddedWebPage *page, const QString &script, const QVariant &expected, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (evaluate(page, script) == expected)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The fallback address without its zero-width spaces (U+200B). Left in, they could split the token
// or a parameter name, and the contains checks would miss it. Without the label the result is
// empty.
QString shownAddress(QWidget *page)
{
    auto *label = page->findChild<QLabel *>("character_fallback_address");
    return label ? label->text().remove(QChar(0x200B)) : QString();
}

// Global because a Qt message handler is a plain function and can't capture anything; it outlives
// a test, so its user clears it first.
QStringList capturedMessages;
void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The source is kept beside the text, as an address could turn up in either. Qt leaves the
    // file null when a message has no context, hence the check.
    capturedMessages << message << QString::fromUtf8(context.file ? context.file : "");
}

} // namespace

// The first tests call the rules in character_page directly and need no web engine. The fallback
// test gives the page a loader that finds no module, and the last two run the real module against
// local servers.
class TestCharacterPage : public QObject {
    Q_OBJECT
private slots:
    // An empty "last" stands for a page that has not been sent any size yet.
    void sizesSentToThePage_data()
    {
        QTest::addColumn<std::optional<QSizeF>>("last");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("sends");
        const std::optional<QSizeF> none;
        const QSizeF base(1180, 700);
        QTest::newRow("first size") << none << base << false << true;
        // A difference of 0.5 in both directions is not worth a script, while a full pixel in
        // either one is, so the limit lies above 0.5 and at most at 1.
        QTest::newRow("half a pixel both ways") << std::optional(base) << QSizeF(1180.5, 700.5) << false << false;
        QTest::newRow("one pixel wider") << std::optional(base) << QSizeF(1181, 700) << false << true;
        // The height shrinks here, from 700 to 699: the size of the difference counts, not its
        // sign.
        QTest::newRow("one pixel lower") << std::optional(base) << QSizeF(1180, 699) << false << true;
        // Force wins over an equal size; a newly loaded document needs this, as it knows nothing
        // of what the previous one was told.
        QTest::newRow("unchanged but forced") << std::optional(base) << base << true << true;
    }
    void sizesSentToThePage()
    {
        QFETCH(std::optional<QSizeF>, last);
        QFETCH(QSizeF, size);
        QFETCH(bool, force);
        QFETCH(bool, sends);
        QCOMPARE(character_page::shouldSendSize(last, size, force), sends);
    }

    void sizeScriptAndUnusableSizes()
    {
        // Sizes are rounded to whole pixels, not cut off: 1180.4 gives 1180px and 700.6 gives
        // 701px.
        const QString script = character_page::sizeScript(QSizeF(1180.4, 700.6));
        QVERIFY(script.contains("'--velmoro-launcher-width','1180px'"));
        QVERIFY(script.contains("'--velmoro-launcher-height','701px'"));
        // Setting the properties alone fires no resize event in the document, so the script has to
        // dispatch one for listeners to hear of the change.
        QVERIFY(script.contains("dispatchEvent(new Event('resize'))"));
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // One bad side is enough to refuse a size. NaN needs its own care, since a test such as
        // "width <= 0" is false for it and would let it pass.
        for (const QSizeF size : {QSizeF(0, 500), QSizeF(500, -1), QSizeF(inf, 500), QSizeF(500, nan)})
            QVERIFY2(!character_page::isUsableSize(size), qPrintable(QString::number(size.width())));
        QVERIFY(character_page::isUsableSize(QSizeF(0.5, 0.5)));
    }

    // "arguments" is the JSON text of the whole argument list of one postMessage call. The action
    // is what gets extracted from it, and closing is decided afterwards from the action alone.
    void handlerActions_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::newRow("no arguments") << QString("[]") << QString("") << false;
        // Only the first argument counts; the second is dropped.
        QTest::newRow("object done") << QString("[{\"action\":\"done\"},\"ignored\"]") << QString("done") << true;
        // A text argument that itself holds a JSON object is parsed a second time, and its action
        // is used.
        QTest::newRow("JSON text skip") << QString("[\"{\\\"action\\\":\\\"skip\\\"}\"]") << QString("skip") << true;
        QTest::newRow("plain skip") << QString("[\"skip\"]") << QString("skip") << true;
        // The comparison is case-sensitive: "Done" comes through as an action but closes nothing.
        QTest::newRow("plain Done") << QString("[\"Done\"]") << QString("Done") << false;
        QTest::newRow("object close") << QString("[{\"action\":\"close\"}]") << QString("close") << false;
        // Text that parses as JSON but is no object gives no action. Compare the malformed row
        // below: text that doesn't parse is taken as a plain action word, here "{done", which
        // closes nothing.
        QTest::newRow("JSON list text") << QString("[\"[1,2]\"]") << QString("") << false;
        QTest::newRow("JSON string text") << QString("[\"\\\"done\\\"\"]") << QString("") << false;
        QTest::newRow("malformed JSON") << QString("[\"{done\"]") << QString("{done") << false;
        QTest::newRow("number") << QString("[5]") << QString("") << false;
        QTest::newRow("list") << QString("[[\"done\"]]") << QString("") << false;
        QTest::newRow("null action") << QString("[{\"action\":null}]") << QString("") << false;
        QTest::newRow("empty text") << QString("[\"\"]") << QString("") << false;
        QTest::newRow("not JSON at all") << QString("{") << QString("") << false;
        // An action must be text; an object in its place counts as no action, even with "done"
        // inside it.
        QTest::newRow("container action") << QString("[{\"action\":{\"done\":1}}]") << QString("") << false;
        // Nested far past any message of the page: refused unparsed, never walked.
        const QString deep = QString("[").repeated(100000) + QString("]").repeated(100000);
        QTest::newRow("deep arguments") << deep << QString("") << false;
        // Here the argument list itself is shallow and the nesting hides inside its text argument.
        // The inner quotes are escaped to keep the list valid JSON. The text comes back whole as
        // the action, and so matches neither closing word.
        const QString deepText = "{\"action\":" + deep + "}";
        QTest::newRow("deep message text")
            << QString("[\"%1\"]").arg(QString(deepText).replace("\"", "\\\"")) << deepText << false;
    }
    void handlerActions()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, action);
        QFETCH(bool, closes);
        QCOMPARE(character_page::actionFromArguments(arguments), action);
        // The expected action can be used here, because the line above has just shown it equal to
        // the extracted one.
        QCOMPARE(character_page::closesPage(action), closes);
    }

    void originsAndToken()
    {
        // Scheme, host and port make up the origin; path, query and fragment play no part. Each
        // refused address below differs in one of the three, save about:blank, which has no host
        // at all.
        const QUrl page("http://127.0.0.1:5000/ua/character?launcher=1");
        QVERIFY(character_page::sameOrigin(QUrl("http://127.0.0.1:5000/other#x"), page));
        QVERIFY(!character_page::sameOrigin(QUrl("http://127.0.0.1:5001/ua/character"), page));
        QVERIFY(!character_page::sameOrigin(QUrl("https://127.0.0.1:5000/ua/character"), page));
        QVERIFY(!character_page::sameOrigin(QUrl("http://localhost:5000/ua/character"), page));
        QVERIFY(!character_page::sameOrigin(QUrl("about:blank"), page));
        // Host names ignore case, and an explicit 443 equals the default port of https, so both
        // spellings are one origin.
        QVERIFY(character_page::sameOrigin(QUrl("https://Velmoro.net:443/a"), QUrl("https://velmoro.net/b")));

        // The token's value holds a plus sign and an encoded ampersand (%26). Decoding the query
        // before splitting it would cut the value at the ampersand and leave the rest behind.
        const QUrl signedIn(
            "https://velmoro.net/character?launcher=1&launcherUserId=7&launcherAccessToken=a+b%26c&launcherLogin=ann");
        // The other parameters must keep their order and spelling, as QUrl compares the query as
        // text.
        QCOMPARE(character_page::withoutAccessToken(signedIn),
                 QUrl("https://velmoro.net/character?launcher=1&launcherUserId=7&launcherLogin=ann"));
    }

    void fallbackCardWithoutTheModule_data()
    {
        QTest::addColumn<bool>("onboarding");
        QTest::newRow("onboarding") << true;
        QTest::newRow("from the profile") << false;
    }
    void fallbackCardWithoutTheModule()
    {
        QFETCH(bool, onboarding);
        SessionFixture f;
        signIn(f);
        velmoro::testing::FakeUrlOpener opener;
        QTemporaryDir dir;
        // The temporary directory is empty, so loading fails as it would on a system without the
        // module.
        WebPageLoader missing(dir.filePath("webview.so"));
        int closes = 0;
        CharacterPage page(
            *f.session, true, onboarding, [&] { ++closes; }, &missing);
        page.resize(1100, 700);
        page.show();
        QVERIFY(!page.usesInlineWebView());
        QVERIFY(page.findChild<QWidget *>("character_web_fallback")->isVisible());
        QCOMPARE(page.findChild<QLabel *>("character_fallback_message")->text(),
                 f.session->strings().characterWebUnsupported());

        const QUrl full = f.session->characterSetupUri(onboarding);
        // Makes the checks below meaningful: the full address does carry the token, so its absence
        // from the shown one comes from removal.
        QVERIFY(full.toString().contains(kToken));
        const QString shown = shownAddress(&page);
        QVERIFY(!shown.contains(kToken));
        QVERIFY(!shown.contains("launcherAccessToken"));
        QVERIFY(shown.contains("launcherUserId=7"));
        // The parameter has to be there in onboarding and missing otherwise; comparing with the
        // flag checks both rows.
        QCOMPARE(shown.contains("onboarding=1"), onboarding);

        page.findChild<QPushButton *>("character_open_browser_button")->click();
        QCOMPARE(opener.opened.size(), 1);
        QVERIFY(!opener.opened.first().toString().contains(kToken));
        // Beyond the missing token, the browser must get the full address otherwise unchanged.
        QCOMPARE(opener.opened.first(), character_page::withoutAccessToken(full));
        // A refusing browser shows nothing and closes nothing.
        opener.refuse = true;
        page.findChild<QPushButton *>("character_open_browser_button")->click();
        QCOMPARE(closes, 0);

        // Without a web view there is nothing to reload.
        QVERIFY(!page.findChild<QToolButton *>("character_refresh_button")->isEnabled());
        auto *headerSkip = page.findChild<QPushButton *>("character_close_button");
        auto *cardSkip = page.findChild<QPushButton *>("character_fallback_skip_button");
        QCOMPARE(headerSkip->isVisible(), onboarding);
        QCOMPARE(cardSkip->isVisible(), onboarding);
        // Both skip buttons are hidden outside onboarding, so they are clicked only in that row.
        if (onboarding) {
            headerSkip->click();
            cardSkip->click();
        }
        page.findChild<QToolButton *>("character_back_button")->click();
        // Each way out calls the close callback once: header skip, card skip and back make 3 in
        // onboarding, back alone makes 1 from the profile.
        QCOMPARE(closes, onboarding ? 3 : 1);
    }

    // One web view for the whole flow: starting a web engine is the slow part.
    void webViewTalksToTheCharacterPage()
    {
        // The handler is installed before sign-in and page creation, so messages from the whole
        // flow are searched for the token at the end.
        capturedMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        // A failing QVERIFY returns from the test at once; the guard puts the previous handler
        // back on that path too.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        SessionFixture f;
        f.backend.route("GET", "/character", FakeReply::text(characterHtml, 200, "text/html; charset=utf-8"));
        // The address the page moves to once the language becomes "uk" near the end.
        f.backend.route("GET", "/ua/character", FakeReply::text(characterHtml, 200, "text/html; charset=utf-8"));
        f.backend.route("GET", "/character-frame", FakeReply::text(frameHtml, 200, "text/html; charset=utf-8"));
        signIn(f);
        // A second server on its own port, and therefore another origin than the page's.
        velmoro::testing::FakeBackend elsewhere;
        QVERIFY(elsewhere.start());
        elsewhere.route("GET", "/elsewhere", FakeReply::text(elsewhereHtml, 200, "text/html; charset=utf-8"));

        WebPageLoader loader(QStringLiteral(VELMORO_WEBVIEW_MODULE));
        int closes = 0;
        // Declared after the session, the loader and the counter, so it is destroyed first and
        // takes the page with it while they still exist. The page belongs to the host once it is
        // in the layout.
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // Without margins one more pixel of window width is exactly one more pixel for the web
        // area, which the resize step counts on.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new CharacterPage(
            *f.session, true, false, [&] { ++closes; }, &loader);
        layout->addWidget(page);
        SessionController &session = *f.session;
        // Passes session changes on to the page; the language switch at the end of this test
        // depends on the page reacting to them.
        connect(&session, &SessionController::changed, page, &CharacterPage::refreshFromSession);
        // Set up before the window is shown, so the first view is counted as well.
        QSignalSpy created(page, &CharacterPage::webViewCreated);
        QVERIFY2(page->usesInlineWebView(), qPrintable(loader.lastError()));
        QVERIFY(!page->findChild<QPushButton *>("character_close_button")->isVisible());

        // Laid out before the view exists: the size waits, then goes out forced.
        host.resize(900, 600);
        host.show();
        // Showing the window doesn't create the view at once; it appears later, while the QTRY
        // below runs the event loop.
        QVERIFY(!page->webPage());
        QVERIFY(!page->findChild<QWidget *>("character_progress_bar")->isVisible());
        const QSize area = page->findChild<QWidget *>("character_web_area")->size();
        QCOMPARE(page->pendingSize(), std::optional<QSizeF>(QSizeF(area)));
        QTRY_COMPARE(created.size(), 1);
        // Creating the view turns the waiting size into the last sent one, leaving nothing
        // pending.
        QVERIFY(!page->pendingSize());
        QCOMPARE(page->lastSentSize(), std::optional<QSizeF>(QSizeF(area)));
        EmbeddedWebPage *web = page->webPage();
        QVERIFY(!page->webAddress().query().contains("onboarding"));

        // The loaded document gets the size again.
        const QString width = "getComputedStyle(document.documentElement)"
                              ".getPropertyValue('--velmoro-launcher-width').trim()";
        // The long limit covers the start of the web engine. The value is read from computed
        // style, so it proves that the script took effect in the document and not only that it was
        // sent.
        QVERIFY(waitForScript(web, width, QString("%1px").arg(area.width()), 60000));
        QVERIFY(waitForScript(web, "window.sizeCalls >= 1", true));
        QTRY_COMPARE(page->progress(), 1.0);
        QVERIFY(!page->findChild<QWidget *>("character_progress_bar")->isVisible());

        // A layout at the same size sends nothing; one pixel more in width does.
        QWidget *areaWidget = page->findChild<QWidget *>("character_web_area");
        QTRY_COMPARE(page->lastSentSize(), std::optional<QSizeF>(QSizeF(areaWidget->size())));
        // Gives size scripts still under way time to run, so the count taken next is a steady
        // starting point.
        QTest::qWait(100);
        const int before = evaluate(web, "window.sizeCalls").toInt();
        // Qt sends no resize event when the size stays the same, so one is made by hand with equal
        // old and new sizes.
        QResizeEvent same(areaWidget->size(), areaWidget->size());
        QCoreApplication::sendEvent(areaWidget, &same);
        QTest::qWait(100);
        QCOMPARE(evaluate(web, "window.sizeCalls").toInt(), before);
        host.resize(901, 600);
        QVERIFY(waitForScript(web, width, QString("%1px").arg(area.width() + 1)));
        // Exactly one script for one pixel: a higher count would mean the same size went out
        // twice.
        QCOMPARE(evaluate(web, "window.sizeCalls").toInt(), before + 1);

        // Refresh reloads: the new document gets the unchanged size again.
        page->findChild<QToolButton *>("character_refresh_button")->click();
        // A new document counts from 0. The old one had at least 1 call before the resize and so
        // at least 2 after it; a count of 1 can therefore only come from the reloaded document.
        QVERIFY(waitForScript(web, "document.readyState === 'complete' && window.sizeCalls === 1", true));
        QVERIFY(waitForScript(web, width, QString("%1px").arg(area.width() + 1)));

        // The handler lives in the main frame only.
        QCOMPARE(evaluate(web, "typeof window.VelmoroCharacterFlow").toString(), "object");
        QVERIFY(waitForScript(web, "String(window.frameHandler)", QString("undefined")));
        // Nor can a frame reach the channel behind it.
        QCOMPARE(evaluate(web, "String(window.frameTransport)").toString(), "undefined");

        // Only "done" and "skip" close; calls are handled in order.
        web->runScript("var h = window.VelmoroCharacterFlow;"
                       "h.postMessage(); h.postMessage('Done'); h.postMessage({action: 'done'});"
                       "h.postMessage({action: 'close'}); h.postMessage(JSON.stringify({action: 'skip'}));"
                       "h.postMessage('[1,2]'); h.postMessage('skip'); h.postMessage(42);");
        // Of the eight calls three close: the done object, the JSON text with skip, and the plain
        // skip. The empty call, "Done", close, the list text and the number do nothing.
        QTRY_COMPARE(closes, 3);
        // The third close may come before the last call is handled; the wait gives a surplus close
        // time to show.
        QTest::qWait(200);
        QCOMPARE(closes, 3);

        // A document of another origin may call the handler; nothing happens.
        web->load(elsewhere.baseUrl().resolved(QUrl("/elsewhere")));
        // The load runs on its own, so the port shows when the other server's document has taken
        // over; a script run earlier would still reach the old page.
        QVERIFY(waitForScript(web, "location.port", QString::number(elsewhere.port())));
        QVERIFY(waitForScript(web, "typeof window.VelmoroCharacterFlow", QString("object")));
        web->runScript("VelmoroCharacterFlow.postMessage({action: 'done'}); VelmoroCharacterFlow.postMessage('skip');");
        // There is no signal for a refused call, so the test allows a fixed time in which a close
        // would have arrived.
        QTest::qWait(600);
        QCOMPARE(closes, 3);
        web->load(page->webAddress());
        // The expression is false until the document is complete and only then gives the port, so
        // one comparison waits for both.
        QVERIFY(waitForScript(web, "document.readyState === 'complete' && location.port",
                              QString::number(f.backend.port())));
        web->runScript("VelmoroCharacterFlow.postMessage('done');");
        // One more than before: the refused calls neither closed late nor left the handler
        // unusable.
        QTRY_COMPARE(closes, 4);

        // Another interface language: another address, another view.
        velmoro::testing::awaitTask(f.session->updateLanguage("uk"));
        QTRY_COMPARE(created.size(), 2);
        QCOMPARE(page->webAddress().path(), "/ua/character");
        // Asks the page for its view anew, since "web" still points to the first one. The new view
        // must get the current size, including the added pixel, without any further resize.
        QVERIFY(waitForScript(page->webPage(), width, QString("%1px").arg(area.width() + 1)));

        for (const QString &message : std::as_const(capturedMessages))
            QVERIFY2(!message.contains(kToken), qPrintable(message));
    }

    // A frame of another origin in the character page reaches neither the
    // handler nor the channel behind it, however it tries; the page itself
    // still closes, and a message nested far too deep is only ignored.
    void framesOfAnotherOriginCannotClose()
    {
        SessionFixture f;
        velmoro::testing::FakeBackend elsewhere;
        QVERIFY(elsewhere.start());
        elsewhere.route("GET", "/attack", FakeReply::text(attackerHtml, 200, "text/html; charset=utf-8"));
        // The frames report by requesting an image; an empty 204 answer is enough, as only the
        // recorded request matters.
        elsewhere.route("GET", "/report", FakeReply::text("", 204));
        // Two frames from the second server, one by its base address and one by the name
        // localhost, so host spelling is covered as well as the port.
        const QByteArray withFrames = "<!doctype html><html><body><p>character</p>"
                                      "<iframe src=\""
                                      + elsewhere.baseUrl().toEncoded()
                                      + "/attack\"></iframe>"
                                        "<iframe src=\"http://localhost:"
                                      + QByteArray::number(elsewhere.port()) + "/attack\"></iframe></body></html>";
        f.backend.route("GET", "/character", FakeReply::text(withFrames, 200, "text/html; charset=utf-8"));
        signIn(f);

        WebPageLoader loader(QStringLiteral(VELMORO_WEBVIEW_MODULE));
        int closes = 0;
        CharacterPage page(
            *f.session, true, false, [&] { ++closes; }, &loader);
        QSignalSpy created(&page, &CharacterPage::webViewCreated);
        page.resize(900, 600);
        page.show();
        QTRY_COMPARE(created.size(), 1);
        EmbeddedWebPage *web = page.webPage();
        // Collects the query of each report so far, read anew on every call because requests keep
        // arriving while the test waits.
        const auto reports = [&] {
            QStringList found;
            for (const FakeRequest &request : elsewhere.requests())
                if (request.path == "/report")
                    found << QString::fromUtf8(request.rawQuery);
            return found;
        };
        // A frame that gets nowhere makes 40 attempts, 50 ms apart, and reports after about two
        // seconds. Two reports therefore mean that both frames have finished; the rest of the
        // minute is for the engine's start.
        QTRY_VERIFY_WITH_TIMEOUT(reports().size() == 2, 60000);
        // A call that got through is handled before its reply reaches the frame.
        QCoreApplication::processEvents();
        QCOMPARE(reports(), QStringList({"nothing", "nothing"}));
        QCOMPARE(closes, 0);

        // Nor do the page's own scripts see the channel: only the handler.
        QVERIFY(waitForScript(web, "typeof window.VelmoroCharacterFlow", QString("object")));
        QCOMPARE(evaluate(web, "typeof window.qt").toString(), "undefined");
        // A script expression rather than the finished text: the page builds the 200,000 brackets
        // itself, and the script passed to it stays short.
        const QString deep = "'{\"action\":' + '['.repeat(100000) + ']'.repeat(100000) + '}'";
        // The plain "done" follows in the same script. As calls are handled in order, a close
        // count of 1 shows that the deep message was passed over and the handler still works after
        // it.
        web->runScript("VelmoroCharacterFlow.postMessage(" + deep + "); VelmoroCharacterFlow.postMessage('done');");
        QTRY_COMPARE_WITH_TIMEOUT(closes, 1, 30000);
    }
};

int main(int argc, char **argv)
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    // Sends Qt's standard paths to test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // Must be set before the application object exists; Qt WebEngine needs shared OpenGL contexts,
    // and here it is loaded only later, with the module.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCharacterPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_character_page.moc"
