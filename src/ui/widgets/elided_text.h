#pragma once
// Plain text wrapped into at most N lines, the last one cut with an ellipsis.
// The text is laid out as given: markup in it is shown, never interpreted.

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace velmoro {

class ElidedText final : public QWidget {
public:
    ElidedText(const QString &text, int maxLines, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // The lines as painted at the current width.
    QStringList visibleLines() const;
    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_maxLines;
    QColor m_color = Qt::white;
};

} // namespace velmoro
