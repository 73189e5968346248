/*
 * Tracks one transfer's dealings with its proxy as a small state machine. Connections are
 * numbered, and the last 407 remembers the number it came on, so comparing the two tells fresh
 * credentials from stale ones. Reported heads and status lines update that state, and the ends of
 * heads and hops turn it into verdicts. Challenge, connection and retry state outlives a hop, so
 * events must be reported in the order they happen.
 */
#include "core/net/proxy_exchange.h"

namespace velmoro {

ProxyExchange::ProxyExchange(Proxy proxy, bool credentials, bool keptHandle)
    : m_proxy(proxy)
    , m_credentials(credentials)
    , m_kept(keptHandle)
{}

void ProxyExchange::startHop()
{
    m_heldBack = false;
    m_request = Request::origin;
    m_status = 0;
}

ProxyExchange::Verdict ProxyExchange::connectionOpened(bool probe)
{
    if (m_credentials && m_kept && !probe) {
        m_heldBack = true;
        return Verdict::heldBack;
    }
    // Worked out before the increment, which would make the comparison fail. With both numbers at
    // 0, a closing challenge moves to 1 along with the connection.
    const bool carriedOver = m_challengeCloses && m_challengeOn == m_connection;
    ++m_connection;
    if (carriedOver) {
        m_challengeOn = m_connection;
        m_challengeCloses = false;
    }
    return Verdict::none;
}

void ProxyExchange::sent(Request request, Credentials credentials)
{
    m_request = request;
    if (request == Request::origin)
        return;
    m_carried = credentials != Credentials::none;
    // An unknown challenge is -1, which matches no connection, so answers then count as stale.
    m_fromHere = credentials == Credentials::basic || (m_carried && m_challengeOn == m_connection);
    m_status = 0;
}

void ProxyExchange::answered(int status, bool closes)
{
    if (m_request == Request::origin)
        return;
    m_status = status;
    m_answerCarried = m_carried;
    m_answerFromHere = m_fromHere;
    if (status == 407) {
        m_challengeOn = m_connection;
        m_challengeCloses = closes;
    }
}

void ProxyExchange::closeAnnounced()
{
    if (m_request != Request::origin && m_status == 407)
        m_challengeCloses = true;
}

ProxyExchange::Verdict ProxyExchange::through()
{
    if (m_accepted)
        return Verdict::none;
    m_accepted = true;
    return Verdict::accepted;
}

ProxyExchange::Verdict ProxyExchange::headEnded()
{
    // A 502 lets a plain request count as passed but not a tunnel; a 100 passes neither.
    const bool passed = m_request == Request::origin || (m_request == Request::tunnel && m_status / 100 == 2)
                        || (m_request == Request::proxied && m_status >= 200 && m_status != 407);
    return passed ? through() : Verdict::none;
}

ProxyExchange::Verdict ProxyExchange::connected(bool through)
{
    return through ? this->through() : Verdict::none;
}

ProxyExchange::Verdict ProxyExchange::again(Verdict verdict)
{
    // Both kinds share one budget: after one askAgain and one answerAfresh, a third request ends
    // as noVerdict.
    if (m_again >= 2 || (verdict == Verdict::answerAfresh && m_afresh))
        return Verdict::noVerdict;
    ++m_again;
    m_afresh = m_afresh || verdict == Verdict::answerAfresh;
    return verdict;
}

ProxyExchange::Verdict ProxyExchange::hopEnded(bool socksRejected)
{
    if (m_heldBack)
        return Verdict::answerAfresh;
    if (m_proxy == Proxy::socks)
        return socksRejected ? Verdict::refused : Verdict::noVerdict;
    if (m_request == Request::origin)
        return Verdict::noVerdict;
    if (m_status == 407) {
        if (!m_credentials)
            return Verdict::refused;
        if (!m_answerCarried)
            return again(Verdict::askAgain); // curl could not answer it: the proxy closed
        if (m_answerFromHere)
            return Verdict::refused;
        return again(Verdict::answerAfresh);
    }
    // Answered on a connection the proxy had said it closes.
    if (m_status == 0 && m_fromHere && m_challengeCloses)
        return again(Verdict::askAgain);
    return Verdict::noVerdict;
}

void ProxyExchange::renewed()
{
    // m_again and m_afresh stay, so a new handle does not refill the retry budget.
    m_kept = false;
    m_challengeOn = -1;
    m_challengeCloses = false;
}

} // namespace velmoro
