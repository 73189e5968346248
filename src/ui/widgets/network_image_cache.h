#pragma once
// Pictures from the network for cards, tiles and avatars: one cache per shell,
// bounded by the bytes of the decoded pictures. Only addresses the launcher's
// address policy allows are fetched; a reply is bounded in size, decoded no
// wider than the pixels it covers, and a failure shows the caller's fallback.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <optional>

class QNetworkAccessManager;

namespace velmoro {

class NetworkImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 defaultMaxBytes = 64ll * 1024 * 1024;
    static constexpr qint64 maxReplyBytes = 8ll * 1024 * 1024;

    explicit NetworkImageCache(QObject *parent = nullptr, qint64 maxBytes = defaultMaxBytes);

    // ceil(width × ratio) within 1..4096; none for an unbounded width.
    static std::optional<int> decodeWidth(std::optional<double> width, double devicePixelRatio);

    // The picture when it is in; otherwise a null image, and a load starts
    // (once per address and width). imageReady tells when it lands.
    QImage image(const QString &url, std::optional<int> decodeWidth);
    bool failed(const QString &url) const { return m_failed.contains(url); }
    // No load is under way: every picture asked for has landed or failed.
    bool idle() const { return m_loading.isEmpty(); }

signals:
    void imageReady(const QString &url);

private:
    static QString keyOf(const QString &url, std::optional<int> width);

    QNetworkAccessManager *m_network;
    QCache<QString, QImage> m_images;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};

} // namespace velmoro
