#pragma once
// One line of plain text cut with an ellipsis to the label's current width,
// cut again whenever the width changes; the whole text is the tooltip.

#include <QLabel>

namespace velmoro {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);
    ElidedLabel(const QString &text, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void cut();

    QString m_full;
};

} // namespace velmoro
