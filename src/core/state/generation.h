#pragma once
// A counter that drops stale results: take a ticket when a load starts and
// keep its result only while the ticket is still current when it lands.
//
//   const auto ticket = m_generation.next();
//   auto result = co_await load();
//   if (!m_generation.isCurrent(ticket))
//       co_return; // a newer load, a sign-out or dispose has moved on

#include <QtGlobal>

namespace velmoro {

class Generation {
public:
    using Ticket = quint64;

    // A new load starts: every earlier ticket becomes stale.
    Ticket next() { return ++m_value; }
    // Drops loads in flight without starting one (reset, dispose).
    void advance() { ++m_value; }
    bool isCurrent(Ticket ticket) const { return ticket == m_value; }
    quint64 value() const { return m_value; }

private:
    quint64 m_value = 0;
};

} // namespace velmoro
