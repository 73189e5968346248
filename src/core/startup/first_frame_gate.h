#pragma once
// Work that may wait for the window's first frame: the first network request
// sets up TLS and proxies, and background installs read and hash files, all on
// the UI thread's time. The launcher's main process closes the gate before it
// starts the session and opens it after the first frame (or after a bound, so
// nothing waits forever); everywhere else, tests included, it stays open.

#include <QCoro/QCoroTask>

#include <chrono>

namespace velmoro::first_frame_gate {

// Closes the gate; it opens by itself after `bound`.
void close(std::chrono::milliseconds bound = std::chrono::milliseconds(3000));
void open();
bool isOpen();
// Completes at once while the gate is open, else when it opens.
QCoro::Task<> wait();

} // namespace velmoro::first_frame_gate
