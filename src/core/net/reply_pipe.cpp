/*
 * Passes byte pieces through a mutex-guarded queue to a blocking stream buffer. When the reader
 * runs out of bytes, underflow calls take, which sleeps until a piece or an end arrives and checks
 * the piece as UTF-8 before releasing it. The decoding state is kept between pieces, so a
 * character may be split across them.
 */
#include "core/net/reply_pipe.h"

#include <utility>

namespace velmoro {

namespace {

// Strict UTF-8, as QUtf8StringView::isValidUtf8 takes it (no overlong forms,
// no surrogates, nothing past U+10FFFF), one byte at a time. False at the
// first byte that breaks it.
bool replyPipeUtf8Step(unsigned char byte, int &due, unsigned char &low, unsigned char &high)
{
    // Only the first continuation byte can have a narrowed range, so it widens again here. For E2
    // 82 AC, due goes 2, 1, 0, even if a piece ends after 82.
    if (due > 0) {
        if (byte < low || byte > high)
            return false;
        low = 0x80;
        high = 0xBF;
        --due;
        return true;
    }
    if (byte < 0x80)
        return true;
    low = 0x80;
    high = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
        due = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        due = 2;
        if (byte == 0xE0)
            low = 0xA0;
        else if (byte == 0xED)
            high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        due = 3;
        if (byte == 0xF0)
            low = 0x90;
        else if (byte == 0xF4)
            high = 0x8F;
    } else {
        return false;
    }
    return true;
}

} // namespace

void ReplyPipe::write(QByteArray piece)
{
    // An empty array is how take reports the end, so a queued one would cut the body short.
    if (piece.isEmpty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_finished || m_failed)
            return;
        m_pieces.push_back(std::move(piece));
    }
    m_more.notify_one();
}

void ReplyPipe::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_more.notify_one();
}

void ReplyPipe::fail()
{
    {
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        m_pieces.clear();
    }
    m_more.notify_one();
}

bool ReplyPipe::failed() const
{
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

bool ReplyPipe::invalidUtf8() const
{
    const std::lock_guard lock(m_mutex);
    return m_invalidUtf8;
}

QByteArray ReplyPipe::take()
{
    std::unique_lock lock(m_mutex);
    m_more.wait(lock, [this] { return !m_pieces.empty() || m_finished || m_failed; });
    // Failure is tested before the queue, but m_finished is not, so pieces queued before finish
    // are still delivered.
    if (m_failed || m_invalidUtf8)
        return {};
    if (m_pieces.empty()) {
        // The end: a character cut short there is no UTF-8 either.
        m_invalidUtf8 = m_utf8Due > 0;
        return {};
    }
    QByteArray piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    for (const char c : std::as_const(piece)) {
        if (!replyPipeUtf8Step(static_cast<unsigned char>(c), m_utf8Due, m_utf8Low, m_utf8High)) {
            m_invalidUtf8 = true;
            // The whole piece is withheld, including valid bytes before the bad one.
            return {};
        }
    }
    return piece;
}

ReplyPipe::Buffer::int_type ReplyPipe::Buffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // The get area points into m_piece, so it may be replaced only once every byte is consumed.
    m_piece = m_pipe.take();
    if (m_piece.isEmpty())
        return traits_type::eof();
    char *begin = m_piece.data();
    setg(begin, begin, begin + m_piece.size());
    return traits_type::to_int_type(*gptr());
}

} // namespace velmoro
