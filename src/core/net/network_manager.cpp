#include "core/net/network_manager.h"

#include "platform/openssl_functions.h"

namespace velmoro {

// Every get, post and custom request comes through here before Qt's TLS is touched.
QNetworkReply *NetworkManager::createRequest(Operation operation, const QNetworkRequest &request,
                                             QIODevice *outgoingData)
{
    platform::setUpOpenSsl();
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

} // namespace velmoro
