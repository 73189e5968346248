#pragma once
// What one transfer learns of its proxy, hop by hop: the heads it sent
// (with credentials or not, and made from which challenge), the proxy's
// status lines and challenges, and on which connection each came. No I/O:
// the transfer reports what curl sends and receives, and acts on the
// verdicts given back.
//
// Rules:
// 1. Connections are told apart by their opening: every new connection to
//    the proxy starts a new one; the transfer begins on "its first" one.
// 2. Credentials are made from a challenge of this connection when the last
//    407 came on the connection they are sent on. Others (a kept handle's,
//    a challenge from a connection gone) may only be stale. A challenge
//    that said its connection closes is the next connection's (no proxy
//    could bind its nonce to a connection it closes). Basic credentials are
//    made from no challenge: they are the same on every connection.
// 3. accepted: once per transfer, when the proxy lets a request through (a
//    tunnel's 2xx or a connection up through it, the server's answer, a
//    plain request answered other than 407).
// 4. refused: a 407 (a SOCKS rejection) to credentials made from a
//    challenge of the same connection, or to any request when there are no
//    credentials.
// 5. answer afresh (a new handle, which asks without credentials first): a
//    407 to credentials made from no challenge of that connection; once
//    per transfer.
// 6. ask again (the same handle, which knows the challenge, on a new
//    connection): a 407 that ended the hop before curl could answer it, or
//    credentials sent after a challenge that said its connection closes,
//    with no answer.
// 7. Asking again or afresh at most twice per transfer; beyond, and for
//    every other end (a hang, a time-out, a drop), no verdict.
// 8. held back: a handle kept from an earlier transfer, not renewed since,
//    opening a new connection to the proxy with credentials, in a transfer
//    that is not trying them for the run. It would send what it answered
//    elsewhere (Basic up front, an old nonce, SOCKS credentials) before
//    anyone saw a lock: a proxy that locks the account may drop every
//    connection, or keep its tunnels and refuse new ones. So the
//    connection goes before a byte does, and the hop ends as answer afresh
//    (not counted against rule 7): the transfer takes its turn again, one
//    transfer of the run tries the credentials, and the hop is asked from
//    a new handle, so at most once per transfer.

namespace velmoro {

class ProxyExchange {
public:
    enum class Proxy { http, socks };
    enum class Verdict { none, accepted, refused, noVerdict, answerAfresh, askAgain, heldBack };
    // What a head curl sent asked for: the server (inside a tunnel, or with
    // no proxy between), a tunnel, or a plain request to the proxy.
    enum class Request { origin, tunnel, proxied };
    // What a head carried: no credentials, Basic ones, or ones answering a
    // challenge (Digest, NTLM, Negotiate).
    enum class Credentials { none, basic, answer };

    // `keptHandle`: the transfer's handle was an earlier transfer's.
    ProxyExchange(Proxy proxy, bool credentials, bool keptHandle);

    void startHop();
    // A new connection to the proxy; heldBack (rule 8) or none. `probe`:
    // this transfer tries the credentials for the run.
    Verdict connectionOpened(bool probe);
    void sent(Request request, Credentials credentials);
    // The status line of the answer to the last head sent (ignored when
    // that went to the server); `closes`: an HTTP/1.0 line.
    void answered(int status, bool closes);
    // A field of that answer said the connection closes.
    void closeAnnounced();
    // The head of an answer ended; accepted or none.
    Verdict headEnded();
    // The connection is up and the request about to go (through a tunnel
    // or a SOCKS proxy when `through`); accepted or none.
    Verdict connected(bool through);
    // The hop ended; `socksRejected`: the SOCKS proxy refused the
    // credentials or asked for missing ones. Never accepted.
    Verdict hopEnded(bool socksRejected);
    // The caller renewed the handle: it knows no challenge.
    void renewed();

    // The last head sent went to the proxy (its answer is the proxy's until the tunnel is up).
    Request request() const { return m_request; }
    int status() const { return m_status; }

private:
    Verdict through();
    Verdict again(Verdict verdict);

    Proxy m_proxy;
    bool m_credentials;
    bool m_kept = false;
    bool m_heldBack = false;
    int m_connection = 0;
    int m_challengeOn = -1; // the connection the last 407 came on; -1: none known to the handle
    bool m_challengeCloses = false;
    Request m_request = Request::origin;
    bool m_carried = false;  // the last head sent carried credentials
    bool m_fromHere = false; // ... made from a challenge of its connection
    int m_status = 0;        // the proxy's answer to it; 0: none yet
    bool m_answerCarried = false;
    bool m_answerFromHere = false;
    bool m_accepted = false;
    bool m_afresh = false;
    int m_again = 0;
};

} // namespace velmoro
