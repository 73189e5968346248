#include "core/net/transfer_context.h"

#include "core/net/curl_multi.h"

#include <QNetworkAccessManager>
#include <QThread>

namespace velmoro {

TransferContext::TransferContext(QNetworkAccessManager *proxySource)
    : m_proxySource(proxySource)
    , m_thread(QThread::currentThreadId())
{}

TransferContext::~TransferContext() = default;

CurlMulti &TransferContext::multi()
{
    // The multi, its notifiers and timers belong to this thread's event loop.
    Q_ASSERT_X(QThread::currentThreadId() == m_thread, "TransferContext::multi", "used from another thread");
    if (!m_multi)
        m_multi = std::make_unique<CurlMulti>();
    return *m_multi;
}

} // namespace velmoro
