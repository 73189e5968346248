#pragma once
// The frame of a section page: the scrolling column with the desktop or
// narrow margins, and the desktop header with title and subtitle.

#include <QScrollArea>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velmoro {

// Title, subtitle and an optional trailing control.
class DesktopPageHeader : public QWidget {
    Q_OBJECT
public:
    DesktopPageHeader(QWidget *trailing, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &subtitle);

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

// Scrolls the page's column with the desktop or narrow margins.
class ShellPageFrame : public QScrollArea {
    Q_OBJECT
public:
    explicit ShellPageFrame(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    void setDesktop(bool desktop);

private:
    QWidget *m_content;
    QVBoxLayout *m_column;
};

} // namespace velmoro
