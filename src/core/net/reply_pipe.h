#pragma once
// The body of one reply, handed from the thread that receives it to a parse
// on a worker as it arrives, so that no reply is held whole in one buffer and
// no tree of it is built: what its reader keeps is what it costs, beside the
// bytes the reader has not reached yet.
//
// The writer (the request helper, on the UI thread) writes each piece as the
// network gives it; holding pieces back would gain nothing, since Qt 6.4 then
// keeps them in the network reply's own buffer (it does not keep its
// read-buffer bound for these replies). The reader takes the bytes as a
// std::istream that blocks for more and meets its end when the body is
// complete (finish()), when the transfer broke (fail()), or at the first byte
// that is not valid UTF-8 (invalidUtf8() then).
//
//   auto pipe = std::make_shared<ReplyPipe>();
//   worker: json_parse::parseEvents(pipe->stream(), handler);
//   writer: pipe->write(reply->readAll()); ... pipe->finish();

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <istream>
#include <mutex>
#include <streambuf>

namespace velmoro {

class ReplyPipe {
public:
    ReplyPipe() = default;
    ReplyPipe(const ReplyPipe &) = delete;
    ReplyPipe &operator=(const ReplyPipe &) = delete;

    // ---- writer ----
    void write(QByteArray piece);
    // The body is complete: the reader meets its end after what is queued.
    void finish();
    // The transfer broke: the reader meets its end at once.
    void fail();

    // ---- reader (one thread) ----
    std::istream &stream() { return m_stream; }
    bool failed() const;
    bool invalidUtf8() const;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(ReplyPipe &pipe)
            : m_pipe(pipe)
        {}

    protected:
        int_type underflow() override;

    private:
        ReplyPipe &m_pipe;
        QByteArray m_piece;
    };

    // The next piece for the reader, empty at the end.
    QByteArray take();

    mutable std::mutex m_mutex;
    std::condition_variable m_more;
    std::deque<QByteArray> m_pieces;
    bool m_finished = false;
    bool m_failed = false;
    bool m_invalidUtf8 = false;
    // UTF-8 state across pieces: continuation bytes still due and the range of the next one.
    int m_utf8Due = 0;
    unsigned char m_utf8Low = 0x80;
    unsigned char m_utf8High = 0xBF;
    Buffer m_buffer{*this};
    std::istream m_stream{&m_buffer};
};

} // namespace velmoro
