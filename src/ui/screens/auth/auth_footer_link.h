#pragma once
// The centred line under a sign-in form: a plain text followed by a link.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmoro {

class AuthFooterLink final : public QWidget {
    Q_OBJECT
public:
    AuthFooterLink(const QString &linkKey, std::function<void()> onLink, QWidget *parent = nullptr);
    void setTexts(const QString &line, const QString &link);
    QPushButton *link() const { return m_link; }

private:
    QLabel *m_line;
    QPushButton *m_link;
};

} // namespace velmoro
