#pragma once
// What the file downloads of one thread share: its libcurl multi handle
// (made on first use, so libcurl loads with the first download) and the
// network manager whose proxy settings they follow.

#include <QNetworkAccessManager>
#include <QPointer>

#include <memory>

namespace velmoro {

class CurlMulti;

class TransferContext {
public:
    // `proxySource`: the manager of the JSON client beside these downloads,
    // whose proxy they take; null: the application's proxy.
    explicit TransferContext(QNetworkAccessManager *proxySource = nullptr);
    // Every transfer still running ends now, with an error.
    ~TransferContext();
    TransferContext(const TransferContext &) = delete;
    TransferContext &operator=(const TransferContext &) = delete;

    // Used from the thread that made the context only.
    CurlMulti &multi();
    QNetworkAccessManager *proxySource() const { return m_proxySource.data(); }

private:
    QPointer<QNetworkAccessManager> m_proxySource;
    std::unique_ptr<CurlMulti> m_multi;
    Qt::HANDLE m_thread; // the one that made it
};

} // namespace velmoro
