// Demo character page on the web site's /character address (and its language
// variants): a small editor that greets the signed-in player, follows the size
// the launcher gives it, and tells the launcher through its handler when the
// player is done or skips.
#include "demo_registry.h"

#include <QUrlQuery>

namespace velmoro::demo {
namespace {

using testing::FakeReply;
using testing::FakeRequest;

// The value is taken still encoded so that a real plus, sent as %2B, can be told from a space sent
// as "+". The replacement must come before the decoding: "a%2Bb+c" becomes "a+b c", while the
// other order would lose the plus. Demo tokens contain one, so they would no longer match.
QString characterQueryValue(const FakeRequest &request, const QString &key)
{
    // Form encoding: '+' is a space.
    QString raw = QUrlQuery(QString::fromLatin1(request.rawQuery)).queryItemValue(key, QUrl::FullyEncoded);
    raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(raw.toLatin1());
}

// The user id and token are looked up in demo_sessions, which the account service fills at
// sign-in. A missing or unknown pair still gets the full page, only with a different greeting.
FakeReply characterPage(const FakeRequest &request)
{
    const QString userId = characterQueryValue(request, QStringLiteral("launcherUserId"));
    const QString token = characterQueryValue(request, QStringLiteral("launcherAccessToken"));
    const std::optional<QString> login = demo_sessions::loginFor(userId, token);
    // Only the exact value "1" adds the skip button; the page's script therefore checks that the
    // button exists before it attaches a handler.
    const bool onboarding = characterQueryValue(request, QStringLiteral("onboarding")) == QLatin1String("1");
    // A login is whatever the player registered, so it is escaped before it goes into the page:
    // "<b>" arrives as "&lt;b&gt;" and is shown as text.
    const QString greeting = login ? QStringLiteral("Hello, %1!").arg(login->toHtmlEscaped())
                                   : QStringLiteral("Sign in through the launcher to save your character.");
    // %1 takes the greeting and %2 the skip button. Both are filled by a single arg() call, so a
    // login that contains "%2" is not replaced in turn. The percent signs in the styles survive
    // because no digit follows them; keep it that way when editing. The two size variables start
    // at the full window and are read again on each resize. Without the launcher's handler, the
    // buttons just show a note.
    const QString page =
        QStringLiteral(R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Velmoro character</title>
<style>
:root{--velmoro-launcher-width:100vw;--velmoro-launcher-height:100vh}
*{box-sizing:border-box}
body{margin:0;font-family:sans-serif;background:#F1F2F2;color:#1D1D24}
main{min-height:var(--velmoro-launcher-height);display:flex;align-items:center;justify-content:center;padding:24px}
.card{background:white;border-radius:16px;padding:28px;width:min(560px,100%);text-align:center}
.hero{width:140px;height:180px;margin:12px auto;position:relative}
.head{width:64px;height:64px;border-radius:50%;background:#F2C9A0;position:absolute;left:38px;top:0}
.body{width:96px;height:104px;border-radius:20px 20px 8px 8px;position:absolute;left:22px;top:70px;background:var(--shirt,#2EA44F)}
.swatches button{width:34px;height:34px;border-radius:50%;border:3px solid white;margin:4px;cursor:pointer;box-shadow:0 0 0 1px #C9CED6}
.actions{margin-top:18px;display:flex;gap:10px;justify-content:center}
.actions button{font-family:inherit;font-size:15px;font-weight:600;padding:12px 22px;border-radius:8px;border:none;cursor:pointer}
#done{background:#FFA500;color:white}
#skip{background:white;border:1px solid #C9CED6}
#size,#note{color:#7A7F87;font-size:12px;margin-top:10px}
</style></head>
<body><main><div class="card">
<h1>Your Velmoro character</h1><p>%1</p>
<div class="hero" id="hero"><div class="head"></div><div class="body"></div></div>
<div class="swatches">
<button style="background:#2EA44F" data-colour="#2EA44F" aria-label="green"></button>
<button style="background:#374BFF" data-colour="#374BFF" aria-label="blue"></button>
<button style="background:#E5484D" data-colour="#E5484D" aria-label="red"></button>
<button style="background:#FFA500" data-colour="#FFA500" aria-label="orange"></button>
</div>
<div class="actions"><button id="done">Done</button>%2</div>
<div id="size"></div><div id="note"></div>
</div></main>
<script>
(function(){
  var hero=document.getElementById('hero');
  var saved=localStorage.getItem('velmoro-demo-shirt');
  if(saved){hero.style.setProperty('--shirt',saved);}
  document.querySelectorAll('.swatches button').forEach(function(b){
    b.addEventListener('click',function(){var c=b.getAttribute('data-colour');
      hero.style.setProperty('--shirt',c);localStorage.setItem('velmoro-demo-shirt',c);});
  });
  function tell(action){
    if(window.VelmoroCharacterFlow){window.VelmoroCharacterFlow.postMessage({action:action});}
    else{document.getElementById('note').textContent='Saved. You can close this tab.';}
  }
  document.getElementById('done').addEventListener('click',function(){tell('done');});
  var skip=document.getElementById('skip');
  if(skip){skip.addEventListener('click',function(){tell('skip');});}
  function showSize(){var s=getComputedStyle(document.documentElement);
    document.getElementById('size').textContent='Area: '+s.getPropertyValue('--velmoro-launcher-width').trim()
      +' x '+s.getPropertyValue('--velmoro-launcher-height').trim();}
  window.addEventListener('resize',showSize);showSize();
})();
</script></body></html>)")
            .arg(greeting, onboarding ? QStringLiteral("<button id=\"skip\">Skip for now</button>") : QString());
    // The charset has to agree with toUtf8(), or letters outside ASCII in a login would be
    // garbled.
    return FakeReply::text(page.toUtf8(), 200, "text/html; charset=utf-8");
}

void registerCharacter(testing::FakeBackend &backend, const DemoContext &)
{
    backend.route("GET", "/character", characterPage);
    // Each language gets its own route to the same handler, so "pl" is served at /pl/character
    // with the same English page. Starting from a QByteArray makes the plus signs join text; two
    // plain C strings cannot be added.
    for (const char *language : {"ua", "ru", "kk", "pl", "fr", "de", "es", "tr", "pt", "sl", "sk", "cs", "et"})
        backend.route("GET", QByteArray("/") + language + "/character", characterPage);
}

// Like the other demo modules, it registers itself while the program's static objects are
// constructed.
const DemoModuleRegistration registration("character", registerCharacter);

} // namespace
} // namespace velmoro::demo
