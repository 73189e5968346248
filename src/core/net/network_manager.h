#pragma once
// The network manager of every Qt request of ours (the JSON clients, the
// network images): its first request sets OpenSSL up the launcher's way
// (platform/openssl_functions.h) before Qt's TLS can, whichever request
// comes first. Making one loads nothing: start-up makes the clients before
// the first frame, which libcrypto must not delay.

#include <QNetworkAccessManager>

namespace velmoro {

class NetworkManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

} // namespace velmoro
