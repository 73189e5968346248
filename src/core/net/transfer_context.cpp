#include "core/net/transfer_context.h"

#include "core/net/curl_multi.h"

#include <QNetworkAccessManager>

namespace velmoro {

TransferContext::TransferContext(QNetworkAccessManager *proxySource)
    : m_proxySource(proxySource)
{}

TransferContext::~TransferContext() = default;

CurlMulti &TransferContext::multi()
{
    if (!m_multi)
        m_multi = std::make_unique<CurlMulti>();
    return *m_multi;
}

} // namespace velmoro
