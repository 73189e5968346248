// The wait on a proxy account's credentials, stressed: seeded random walks
// over the wait itself against a small model (claims, settles, cancels,
// time-outs, wakes delivered late, reordered and twice), then pools through
// the test proxy with faults at random points. A failing seed prints itself
// and its steps. VELMORO_STRESS_SEED and VELMORO_STRESS_ROUNDS run others
// and more by hand.
#include "desktop_fixtures.h"
#include "local_proxy.h"
#include "local_tls.h"
#include "proxy_environment.h"

#include "core/net/download_pool.h"
#include "core/net/proxy_credential_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <list>
#include <optional>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

// The seed the runs count up from. An unset variable, a negative number or text fails toUInt and
// gives the fallback, while 0 is taken as a real seed.
quint32 firstSeed(quint32 fallback)
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("VELMORO_STRESS_SEED").toUInt(&ok);
    return ok ? seed : fallback;
}

// How many walks or rounds to run; both tests read the same variable. Text, zero and negative
// counts give the fallback, so no setting can make a test pass by running nothing.
int rounds(int fallback)
{
    bool ok = false;
    const int count = qEnvironmentVariable("VELMORO_STRESS_ROUNDS").toInt(&ok);
    return ok && count > 0 ? count : fallback;
}

// ---- the wait against a model ----

using State = ProxyCredentialWait::State;
// What a wait came to. The order is that of the names in outcomeName, and none means the wait has
// not returned yet, which is how Walk::waiting tells a suspended walker.
enum class Outcome { none, go, probe, refused, timedOut, cancelled };

const char *outcomeName(Outcome outcome)
{
    // These strings are tally keys too: randomWalksKeepTheRules looks them up, so a name changed
    // here has to change there.
    static const char *names[] = {"none", "go", "probe", "refused", "timed out", "cancelled"};
    return names[int(outcome)];
}

// One transfer of the walk: idle, waiting for its turn, holding a turn, or done with it.
struct Walker {
    int account = 0;
    // Replaced wakes go through deleteLater, so events still queued for an old wake are dealt with
    // before it dies; deliverAll runs these deletions.
    QScopedPointer<ProxyTurnWake, QScopedPointerDeleteLater> wake;
    std::shared_ptr<DownloadCancelToken> token;
    // The coroutine inside holds references to this walker, its token and its wake. The walker
    // therefore has to stay at one address while it waits, which the fixed array in Walk gives it.
    std::optional<QCoro::Task<>> task;
    Outcome outcome = Outcome::none;
    // Reset by start. A value above 1 means a late or doubled wake resumed a wait that was already
    // over, and check reports it.
    int ends = 0;          // times its wait returned: one per start
    bool observed = false; // its outcome is in the model
    bool holding = false;  // a probe or go not yet settled
};

// Runs one wait to its end and leaves the result in the walker for observe to compare with the
// model. The account is taken by value so that the coroutine owns it across the suspension; the
// wait and the walker are references and must outlive it.
QCoro::Task<> waitForTurn(ProxyCredentialWait &wait, QByteArray account, bool credentials, Walker &walker)
{
    try {
        const std::optional<ProxyTurn> turn =
            co_await wait.awaitTurn(account, credentials, *walker.token, *walker.wake);
        // An empty optional is the time-out; a cancel arrives as an exception instead. A turn of
        // no known kind stays none.
        walker.outcome = !turn                         ? Outcome::timedOut
                         : *turn == ProxyTurn::go      ? Outcome::go
                         : *turn == ProxyTurn::probe   ? Outcome::probe
                         : *turn == ProxyTurn::refused ? Outcome::refused
                                                       : Outcome::none;
    } catch (const DownloadCancelledException &) {
        walker.outcome = Outcome::cancelled;
    }
    // Counted last, once the outcome is set, because observe takes ends above 0 as the sign that
    // the outcome can be read.
    ++walker.ends;
}

// Drives one ProxyCredentialWait with random steps and keeps beside it m_model, the state each
// account should be in. Steps that change an account update the model, observe checks each
// returned wait against it, and check compares the whole after every step. All randomness comes
// from the seed, so the same seed repeats the same walk.
class Walk {
public:
    static constexpr int kWalkers = 8;
    static constexpr int kAccounts = 3; // the last one has no credentials

    explicit Walk(quint32 seed)
        : m_random(seed)
        , m_seed(seed)
    {
        // Accounts start untried, so the first walker to ask should get the probe. The last one
        // starts as none, where walkers go ahead without any try.
        m_model.fill(State::untried);
        m_model[kAccounts - 1] = State::none;
    }

    // Empty when every invariant held after every step; else the seed, the steps and the fault.
    QString run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            // The loop variable hides the method's name, hence the explicit this.
            this->step();
            if (const QString fault = check(); !fault.isEmpty())
                return failure(fault);
        }
        // Every wait ends once its token is cancelled.
        for (Walker &walker : m_walkers)
            if (walker.token)
                walker.token->cancel();
        // The cancels above are only queued to the wakes; the waits return when the events are
        // delivered here. This also arms the stricter rule in check about walkers waiting with no
        // try under way.
        deliverAll();
        if (const QString fault = check(); !fault.isEmpty())
            return failure(fault);
        // A task can be unfinished without breaking any rule in check, for example while a probe
        // is still held, so the end of each wait is tested separately.
        for (int i = 0; i < kWalkers; ++i)
            if (m_walkers[i].task && !m_walkers[i].task->isReady())
                return failure(QString("walker %1 still waits after a cancel").arg(i));
        return {};
    }

private:
    static QByteArray key(int account) { return "proxy-" + QByteArray::number(account); }
    bool waiting(const Walker &walker) const { return walker.task && walker.outcome == Outcome::none; }

    void note(const QString &text) { m_steps.append(text); }
    QString failure(const QString &fault) const
    {
        return QString("seed %1: %2\nsteps:\n  %3").arg(m_seed).arg(fault, m_steps.join("\n  "));
    }

    // Draws a walker and then one of nine actions; starting has two of the nine cases so that
    // enough walkers are busy. An action that does not fit the walker's present condition does
    // nothing, but its draws are spent all the same.
    void step()
    {
        const int i = int(m_random.bounded(kWalkers));
        Walker &walker = m_walkers[i];
        switch (m_random.bounded(9)) {
        case 0:
        case 1:
            if (!walker.task || walker.task->isReady())
                start(i);
            return;
        case 2:
            // Only a held turn can be settled, and settle clears holding, so a turn is settled
            // once at most. The cast relies on ProxyVerdict having its three values in the order
            // of the names in settle.
            if (walker.holding)
                settle(i, ProxyVerdict(m_random.bounded(3)));
            return;
        case 3:
            if (waiting(walker)) {
                note(QString("cancel %1").arg(i));
                walker.token->cancel(); // queued to the wake, as from another thread
            }
            return;
        case 4:
            // The time-out is fired by hand, so the walk does not depend on a clock. The wake
            // itself must be waiting too: a walker counts as waiting until its outcome is set.
            if (waiting(walker) && walker.wake->waiting()) {
                note(QString("time-out %1").arg(i));
                walker.wake->fire(ProxyTurnWake::Reason::timedOut);
                observe(i);
            }
            return;
        case 5:
            // Posts a wake that no settle asked for. The wait has to look at the account again
            // when it wakes, and go on waiting if nothing has changed.
            if (waiting(walker)) {
                note(QString("late wake %1").arg(i));
                walker.wake->post(); // a settle that comes late, or twice
            }
            return;
        case 6:
            deliverTo(i);
            return;
        case 7:
            deliverAll();
            return;
        case 8:
            // Only a go can be doubted, since a probe ends in a verdict. The last account is left
            // out because it has no credentials to doubt.
            if (walker.holding && walker.outcome == Outcome::go && walker.account != kAccounts - 1)
                doubt(i);
            return;
        }
    }

    // A transfer whose accepted credentials met a challenge again: it
    // doubts them and waits for its turn anew, as the transfer does.
    void doubt(int i)
    {
        Walker &walker = m_walkers[i];
        note(QString("doubt %1").arg(i));
        walker.holding = false;
        // Only accepted falls back to untried. Say walkers 1 and 2 both hold a go: 1 doubts, the
        // account becomes untried and 1 may get the probe, making it probing. When 2 then doubts,
        // the model stays at probing, because a new try is already under way.
        if (m_model[walker.account] == State::accepted)
            m_model[walker.account] = State::untried;
        m_wait.doubt(key(walker.account));
        ++tally["doubt"];
        // The model must be changed before this, since start observes at once and a probe is only
        // right on an untried account.
        start(i, walker.account);
        if (walker.outcome == Outcome::probe)
            ++tally["a probe right after a doubt"];
    }

    // Puts a walker into a new wait, on the given account or a random one. Its earlier wait must
    // be over, because the wake and token which that wait refers to are replaced here. The
    // argument of value_or is evaluated even when an account is given, so a doubt spends a draw as
    // well.
    void start(int i, std::optional<int> account = std::nullopt)
    {
        Walker &walker = m_walkers[i];
        walker.account = account.value_or(int(m_random.bounded(kAccounts)));
        walker.wake.reset(new ProxyTurnWake);
        walker.token = std::make_shared<DownloadCancelToken>();
        walker.outcome = Outcome::none;
        walker.ends = 0;
        walker.observed = false;
        walker.holding = false;
        note(QString("start %1 on account %2").arg(i).arg(walker.account));
        // Comes after every field is reset, because a QCoro task runs at once up to its first
        // suspension: the wait may be over, with outcome and ends set, before emplace returns.
        walker.task.emplace(waitForTurn(m_wait, key(walker.account), walker.account != kAccounts - 1, walker));
        // Catches a wait that returned without suspending, such as a probe on an untried account;
        // for a suspended one this does nothing.
        observe(i);
    }

    // Gives a held turn back with a verdict, to the model first and then to the wait. Walkers this
    // wakes are seen by a later delivery.
    void settle(int i, ProxyVerdict verdict)
    {
        Walker &walker = m_walkers[i];
        const bool probe = walker.outcome == Outcome::probe;
        static const char *names[] = {"accepted", "refused", "no verdict"};
        note(QString("settle %1 (%2): %3").arg(i).arg(probe ? "probe" : "go", names[int(verdict)]));
        walker.holding = false;
        State &model = m_model[walker.account];
        // A refusal counts from anybody, probe or go. Any other verdict counts only from the
        // probe, and only while the account is still probing: if a go from before a doubt is
        // refused meanwhile, the probe's later "accepted" leaves the account refused. A probe
        // without a verdict makes it untried again, so that another walker can try.
        if (verdict == ProxyVerdict::refused)
            model = State::refused;
        else if (probe && model == State::probing)
            model = verdict == ProxyVerdict::accepted ? State::accepted : State::untried;
        m_wait.settle(key(walker.account), verdict, probe);
    }

    // Delivers the queued calls of one wake only and leaves the others in the queue, which is how
    // wakes come to arrive out of order.
    void deliverTo(int i)
    {
        if (!m_walkers[i].wake)
            return;
        note(QString("deliver to %1").arg(i));
        QCoreApplication::sendPostedEvents(m_walkers[i].wake.get(), QEvent::MetaCall);
        observeAll();
    }

    void deliverAll()
    {
        note("deliver all");
        // Resumed walkers may post again; a few passes drain it.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents();
            // Qt holds deferred deletions back when no event loop is running, so they have to be
            // asked for by type.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        observeAll();
        // Holds for the next check only, which clears it: after any later step there may be
        // undelivered wakes again.
        m_drained = true;
    }

    void observeAll()
    {
        for (int i = 0; i < kWalkers; ++i)
            observe(i);
    }

    // A walker whose wait just returned: what the model says it may get.
    void observe(int i)
    {
        Walker &walker = m_walkers[i];
        if (walker.ends == 0 || walker.observed)
            return;
        // Set before the model is touched: one return may move the model once. A second look at
        // the same probe would find the account probing and call it a fault.
        walker.observed = true;
        State &model = m_model[walker.account];
        QString wrong;
        switch (walker.outcome) {
        case Outcome::probe:
            if (model != State::untried)
                wrong = "a probe while the account is not untried";
            // From here until a verdict, a second probe on this account is a fault, since the
            // account is no longer untried.
            model = State::probing;
            walker.holding = true;
            break;
        case Outcome::go:
            if (model != State::accepted && model != State::none)
                wrong = "a go while the credentials are not accepted";
            walker.holding = true;
            break;
        case Outcome::refused:
            if (model != State::refused)
                wrong = "a refusal while the account is not refused";
            break;
        case Outcome::timedOut:
        // These outcomes hand out no turn, so they say nothing about the credentials: the model
        // stays as it is and holding stays false.
        case Outcome::cancelled:
        case Outcome::none:
            break;
        }
        note(QString("  %1 gets %2").arg(i).arg(outcomeName(walker.outcome)));
        ++tally[outcomeName(walker.outcome)];
        // Keeps the first fault only, as later ones may just follow from it; check returns it
        // after the step.
        if (!wrong.isEmpty() && m_fault.isEmpty())
            m_fault = QString("walker %1: %2").arg(i).arg(wrong);
    }

    // Compares the wait with the model and counts probes and waiters for each account. Returns the
    // first broken rule, or an empty string.
    QString check()
    {
        if (!m_fault.isEmpty())
            return m_fault;
        std::array<int, kAccounts> probes{};
        std::array<int, kAccounts> waiters{};
        for (int i = 0; i < kWalkers; ++i) {
            const Walker &walker = m_walkers[i];
            // One start allows one return, whatever wakes arrive afterwards.
            if (walker.ends > 1)
                return QString("walker %1: its wait returned twice").arg(i);
            if (walker.holding && walker.outcome == Outcome::probe)
                ++probes[walker.account];
            if (waiting(walker))
                ++waiters[walker.account];
            if (walker.outcome == Outcome::cancelled && !walker.token->cancelled())
                return QString("walker %1: cancelled without a cancel").arg(i);
        }
        for (int account = 0; account < kAccounts; ++account) {
            if (probes[account] > 1)
                return QString("account %1: %2 probes at once").arg(account).arg(probes[account]);
            const State state = m_wait.state(key(account));
            // The wait may answer none for an account the model holds as untried; the two are
            // taken as equal. Any other difference is a fault.
            if (state != m_model[account] && !(state == State::none && m_model[account] == State::untried))
                return QString("account %1: state %2, the model says %3")
                    .arg(account)
                    .arg(int(state))
                    .arg(int(m_model[account]));
            // Once every wake is delivered, nobody waits without a try under way.
            if (m_drained && waiters[account] > 0 && m_model[account] != State::probing)
                return QString("account %1: %2 waiting with no try under way").arg(account).arg(waiters[account]);
        }
        m_drained = false;
        return {};
    }

public:
    QMap<QString, int> tally; // how often each rare path ran

private:
    QRandomGenerator m_random;
    quint32 m_seed;
    // Declared before the walkers, so it is destroyed after them and their tasks, which refer to
    // it.
    ProxyCredentialWait m_wait;
    std::array<Walker, kWalkers> m_walkers;
    std::array<State, kAccounts> m_model{};
    QStringList m_steps;
    QString m_fault;
    bool m_drained = false;
};

// ---- pools through the test proxy ----

const QByteArray kFileBody = QByteArray("velmoro file behind a stumbling proxy ").repeated(500);
const QString kUser = QStringLiteral("player-7");
// The password contains characters that separate the parts of a URL, so it gets through
// https_proxy only if it is escaped and read back correctly.
const QString kPassword = QStringLiteral("p@ss:w/rd");

// One round's proxy, credentials, faults, cancel and client. Its fault
// combination, client and password follow the round's number, so every
// kind comes up in any run of kAllKinds rounds; the rest is drawn from its seed.
struct Round {
    enum class Kind { basic, digest, socks, open } kind = Kind::basic;
    enum class Password { right, wrong, none } password = Password::right;
    enum class Stumble { none, hang, drop, restart } stumble = Stumble::none;
    enum class Challenge { current, oldNoLength, oldZeroLength } challenge = Challenge::current;
    bool bound = false; // Digest nonces good only on their connection
    int faults = 1;     // how many requests the stumble takes
    int cancelAt = 0;   // the proxy's request at which the run is cancelled; 0: never
    int origins = 1;
    int files = 8;
    int workers = 0; // 0: one file alone, without the pool
    static constexpr int kCombinations = 6;
    static constexpr int kClients = 4;
    // 6 combinations times 4 clients is 24: in 24 consecutive rounds each combination meets each
    // client once.
    static constexpr int kAllKinds = kCombinations * kClients;

    // Gives the same round for the same seed and number; the test relies on this, building one to
    // describe and another inside runRound. For example, number 9 is SOCKS (9 % 6 = 3) with one
    // worker (9 / 6 = 1), credentials that are wrong or absent (9 % 5 = 4) and no cancel (9 % 7 =
    // 2). The order of the draws is part of what a seed means: moving one changes the rounds after
    // it.
    Round(quint32 seed, int serial)
    {
        QRandomGenerator random(seed);
        const auto pick = [&random](auto... values) {
            const std::array all{values...};
            return all[random.bounded(int(all.size()))];
        };
        const auto anyStumble = [&] { return Stumble(random.bounded(4)); };
        switch (serial % kCombinations) {
        case 0: // a bound nonce with a hang or a drop
            kind = Kind::digest;
            bound = true;
            stumble = pick(Stumble::hang, Stumble::drop);
            break;
        case 1: // restarted during the credential try
            kind = Kind::digest;
            bound = random.bounded(2) == 0;
            stumble = Stumble::restart;
            break;
        case 2: // old-style challenges, with a stumble after them (no client passes them with bound nonces)
            kind = pick(Kind::basic, Kind::digest);
            // Taken from the number and not drawn, so that both styles come up: of 24 rounds, 2
            // and 14 send no length, 8 and 20 send a length of zero.
            challenge = (serial / kCombinations) % 2 == 0 ? Challenge::oldNoLength : Challenge::oldZeroLength;
            stumble = anyStumble();
            break;
        case 3:
            kind = Kind::socks;
            stumble = anyStumble();
            break;
        case 4:
            kind = Kind::open;
            stumble = anyStumble();
            break;
        default:
            kind = pick(Kind::basic, Kind::digest);
            bound = kind == Kind::digest && random.bounded(2) == 0;
            // A bound nonce is kept to current challenges for the reason given at case 2.
            challenge = bound ? Challenge::current : Challenge(random.bounded(3));
            stumble = anyStumble();
            break;
        }
        static constexpr int clients[kClients] = {0, 1, 2, 8};
        workers = clients[(serial / kCombinations) % kClients];
        // Rounds 4, 9, 14 and 19 of the first 24. Round 4 has an open proxy, which asks for
        // nothing, so the other three are the ones that test a refusal.
        password = serial % 5 == 4 ? pick(Password::wrong, Password::none) : Password::right;
        faults = stumble == Stumble::hang ? 1 : 1 + int(random.bounded(2)); // each hang costs the idle limit
        // Rounds 3, 10 and 17 of the first 24, at the first, second or third request.
        cancelAt = serial % 7 == 3 ? 1 + int(random.bounded(3)) : 0;
        origins = 1 + int(random.bounded(2));
        // 4 to 16 files for a pool, so a pool of 8 workers sometimes has more workers than files.
        files = workers == 0 ? 1 : 4 + int(random.bounded(13));
    }
    bool asks() const { return kind != Kind::open; }
    // The kinds of round the tally counts.
    QStringList kinds() const
    {
        // These texts are matched word for word by the expected list in
        // poolsThroughAStumblingProxyKeepTheRules.
        QStringList names;
        if (bound && (stumble == Stumble::hang || stumble == Stumble::drop))
            names += "a bound nonce with a hang or a drop";
        if (stumble == Stumble::restart && asks())
            names += "restarted during the credential try";
        if (challenge == Challenge::oldNoLength)
            names += "HTTP/1.0 challenge without a length";
        if (challenge == Challenge::oldZeroLength)
            names += "HTTP/1.0 challenge with content-length: 0";
        names += workers == 0 ? QString("a single file") : QString("a pool on %1 workers").arg(workers);
        if (asks() && password != Password::right)
            names += "credentials refused";
        if (cancelAt > 0)
            names += "a cancel";
        return names;
    }
    QString text() const
    {
        // Each of these arrays is indexed by its enum's value and has to keep that enum's order.
        static const char *kinds[] = {"Basic", "Digest", "SOCKS5", "open"};
        static const char *passwords[] = {"right password", "wrong password", "no credentials"};
        static const char *stumbles[] = {"no stumble", "hang", "drop", "restart"};
        static const char *challenges[] = {"HTTP/1.1 challenges", "HTTP/1.0 challenges without a length",
                                           "HTTP/1.0 challenges with content-length: 0"};
        return QString("%1 proxy, %2, %3 x%4, %5%6, cancel at request %7, %8 origins, %9 files, %10")
            .arg(kinds[int(kind)], passwords[int(password)], stumbles[int(stumble)])
            .arg(faults)
            .arg(challenges[int(challenge)], bound ? ", nonces bound" : "")
            .arg(cancelAt)
            .arg(origins)
            .arg(files)
            .arg(workers == 0 ? QString("alone") : QString("%1 workers").arg(workers));
    }
};

// The exact message a refused run must fail with. One text serves both servers, because fileOf
// gives them the same host name.
QString refusalText()
{
    return QString("The proxy refused the connection to %1: its user name or password is missing or wrong.")
        .arg(kProxiedOriginHost);
}

bool carriesCredentials(const ProxiedRequest &request)
{
    // Compares the name in lower case only, so it depends on the proxy recording header names that
    // way.
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [](const auto &header) { return header.first == "proxy-authorization"; });
}

} // namespace

// The two servers and the proxy are shared by all pool rounds; runRound resets the proxy and sets
// its faults anew each time. The random walks use none of them.
class ProxyCredentialWaitTest : public QObject {
    Q_OBJECT
private:
    std::optional<TrustLocalCertificate> trust;
    FakeBackend first;
    FakeBackend second;
    LocalProxy proxy;
    QTemporaryDir dir;

    QUrl fileOf(const FakeBackend &server) const
    {
        QUrl file = server.baseUrl().resolved(QUrl("/files/game.jar"));
        // Only the host is replaced. The port stays, and it is what keeps the two servers apart as
        // two origins.
        file.setHost(kProxiedOriginHost);
        return file;
    }

    // Empty when the round kept every rule; else what it broke.
    QString runRound(quint32 seed, int serial)
    {
        const Round round(seed, serial);
        const ProxyEnvironment environment;
        // Clears what the last round left, recorded requests included: judge counts refused tries
        // over everything the proxy has recorded.
        proxy.reset();
        proxy.clearRequests();
        if (round.asks())
            proxy.requireCredentials(kUser, kPassword,
                                     round.kind == Round::Kind::digest ? LocalProxy::Scheme::digest
                                                                       : LocalProxy::Scheme::basic);
        // Indexed by Stumble. The first entry only fills the place of none, which the condition
        // below keeps from being used.
        static const LocalProxy::Fault stumbles[] = {LocalProxy::Fault::hang, LocalProxy::Fault::hang,
                                                     LocalProxy::Fault::drop, LocalProxy::Fault::restart};
        if (round.stumble != Round::Stumble::none)
            proxy.inject(stumbles[int(round.stumble)], round.faults, !round.asks());
        proxy.closeAfterChallenge(round.challenge != Round::Challenge::current,
                                  round.challenge == Round::Challenge::oldZeroLength);
        proxy.bindNonces(round.bound);
        const QString user = round.password == Round::Password::none ? QString() : kUser;
        const QString password = round.password == Round::Password::wrong ? kPassword + "x" : kPassword;
        qputenv("https_proxy",
                round.kind == Round::Kind::socks ? proxy.socksAddress(user, password) : proxy.address(user, password));

        const auto token = std::make_shared<DownloadCancelToken>();
        int carried = 0;
        const QMetaObject::Connection cancel =
            connect(&proxy, &LocalProxy::requestCarried, this, [&carried, &round, &token] {
                // Counting starts at 1, so a cancelAt of 0 never matches and the round runs
                // without a cancel.
                if (++carried == round.cancelAt)
                    token->cancel();
            });
        QList<MissingFile> files;
        // Each round has a seed of its own and so a folder of its own; files from an earlier round
        // cannot pass for this round's.
        const QString folder = dir.filePath(QString::number(seed));
        for (int i = 0; i < round.files; ++i)
            files.append({folder + "/file" + QString::number(i),
                          {"game.jar", kFileBody.size(), sha256Hex(kFileBody),
                           fileOf(i % round.origins == 0 ? first : second)}});
        DownloadTimings timings;
        timings.idleLimit = 600ms; // what a hang costs
        timings.backoffStep = 5ms;
        QString failure;
        try {
            if (round.workers == 0) {
                TransferContext transfers;
                awaitTask(downloadFile(transfers, files[0].file.downloadUri, files[0].localPath, {}, token,
                                       {kFileBody.size(), sha256Hex(kFileBody)}, timings));
            } else {
                awaitTask(downloadMissingFiles(token, files, {}, {round.workers, timings, 2}));
            }
        } catch (const std::exception &error) {
            // Kept as text because judge compares the message itself; an empty string stands for a
            // run that passed.
            failure = QString::fromUtf8(error.what());
        }
        // The lambda refers to locals of this round, while the proxy lives on into the next, so
        // the connection has to end here.
        disconnect(cancel);
        return judge(round, files, failure, token->cancelled());
    }

    // Checks the files first, under rules that hold however the run ended: no .part file remains,
    // and whatever has its final name is complete. Then come the error message and the number of
    // refused tries.
    QString judge(const Round &round, const QList<MissingFile> &files, const QString &failure, bool cancelled) const
    {
        for (const MissingFile &file : files) {
            if (QFileInfo::exists(file.localPath + ".part"))
                return "a .part file is left: " + file.localPath;
            if (QFileInfo::exists(file.localPath) && readFile(file.localPath) != kFileBody)
                return "a file is short under its name: " + file.localPath;
            if (failure.isEmpty() && !QFileInfo::exists(file.localPath))
                return "the run passed without " + file.localPath;
        }
        const bool refused = round.asks() && round.password != Round::Password::right;
        const QString expected = refused ? refusalText() : QString();
        // A cancel may come too late to stop anything, or after a refusal, so a cancelled round
        // may also end with the outcome it would have had without the cancel.
        if (failure != expected && !(cancelled && failure == "Download cancelled."))
            return QString("failed with \"%1\", expected \"%2\"").arg(failure, expected);
        // Credentials that are refused reach the proxy once for the run, however many origins and workers.
        // A Digest answer counts when the proxy could check it: made from a
        // nonce of its connection (a stale one is asked afresh).
        qsizetype refusedTries = 0;
        for (const ProxiedRequest &request : proxy.requests())
            if (carriesCredentials(request) && request.challenged
                && (round.kind != Round::Kind::digest || request.answersHere))
                ++refusedTries;
        if (refused && refusedTries > 1)
            return QString("the refused credentials reached the proxy %1 times").arg(refusedTries);
        return {};
    }

private slots:
    void initTestCase()
    {
        // The certificate is trusted before any TLS server starts, and for as long as the servers
        // live, since members are destroyed in reverse order.
        trust.emplace();
        QVERIFY(first.startTls());
        QVERIFY(second.startTls());
        QVERIFY(proxy.start());
        for (FakeBackend *backend : {&first, &second})
            backend->route("GET", "/files/game.jar", FakeReply::bytes(kFileBody));
    }

    // Each round combines faults (a bound nonce with a hang or a drop, a
    // restart during the try, old-style challenges with and without a
    // length) on a single file or a pool of 1, 2 or 8 workers; the tally
    // fails when a kind of round never ran.
    void poolsThroughAStumblingProxyKeepTheRules()
    {
        const quint32 seed = firstSeed(54);
        const int count = rounds(Round::kAllKinds);
        QMap<QString, int> tally;
        for (int round = 0; round < count; ++round) {
            // The combination follows the round's number, so the printed seed alone does not
            // repeat a round. Round 3 from base seed 54 prints 57; to see it again, start from 54
            // with at least 4 rounds.
            const quint32 roundSeed = seed + quint32(round);
            const Round drawn(roundSeed, round);
            QElapsedTimer clock;
            clock.start();
            const QString fault = runRound(roundSeed, round);
            if (qEnvironmentVariableIsSet("VELMORO_STRESS_TIMES"))
                qInfo("%lld ms: %s", clock.elapsed(), qPrintable(drawn.text()));
            QVERIFY2(
                fault.isEmpty(),
                qPrintable(QString("seed %1, round %2 (%3): %4").arg(roundSeed).arg(round).arg(drawn.text(), fault)));
            for (const QString &kind : drawn.kinds())
                ++tally[kind];
        }
        // A shorter run by hand cannot reach every kind, so the tally is not judged.
        if (count < Round::kAllKinds)
            return;
        QStringList expected{"a bound nonce with a hang or a drop",
                             "restarted during the credential try",
                             "HTTP/1.0 challenge without a length",
                             "HTTP/1.0 challenge with content-length: 0",
                             "a single file",
                             "credentials refused",
                             "a cancel"};
        for (const int workers : {1, 2, 8})
            expected += QString("a pool on %1 workers").arg(workers);
        for (const QString &kind : expected)
            QVERIFY2(tally.value(kind) > 0, qPrintable("no round of this kind ran: " + kind));
        qInfo("seed %u, %d rounds", seed, count);
    }

    void randomWalksKeepTheRules()
    {
        const quint32 seed = firstSeed(20261217);
        const int walks = rounds(400);
        QMap<QString, int> tally;
        for (int walk = 0; walk < walks; ++walk) {
            // A walk depends on its seed alone, so a failing one is repeated by setting its
            // printed seed and one round.
            Walk run(seed + quint32(walk));
            const QString failure = run.run(160);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            for (auto it = run.tally.cbegin(); it != run.tally.cend(); ++it)
                tally[it.key()] += it.value();
        }
        // The rare paths are only sure to be worth demanding over the full number of walks; fewer
        // skip the tally.
        if (walks < 400)
            return;
        for (const char *path :
             {"doubt", "a probe right after a doubt", "go", "probe", "refused", "timed out", "cancelled"})
            QVERIFY2(tally.value(path) > 0, qPrintable(QString("never ran: ") + path));
    }
};

// Makes a QCoreApplication without a GUI, which the walks need for delivering posted events.
QTEST_GUILESS_MAIN(ProxyCredentialWaitTest)
#include "test_proxy_credential_wait.moc"
