#pragma once
// The page frame of the sign-in and registration screens: the background
// picture for the page's size, a centred column at most 430 wide holding the
// brand panel and the screen's form, scrolling when the form is taller than
// the page.
//
//   auto *page = new AuthScaffold(form);
//   page->setTitle(texts.loginTitle());

#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velmoro {

// The sign-in pictures covering a widget over the plain page colour. Also
// hands out a blurred copy of what it shows, for the frosted panels on top.
class AuthBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFromWidth = 920;

    explicit AuthBackground(QWidget *parent = nullptr);
    // The asset the current width picks.
    QString backgroundAsset() const;
    bool isWide() const { return width() >= wideFromWidth; }
    // A dark diagonal tint over the picture (the welcome page).
    void setDiagonalTint(bool tint);
    // The blurred picture at this widget's size (built on first use per size).
    const QPixmap &blurred();
    // The nearest AuthBackground among `widget`'s ancestors, or null.
    static AuthBackground *behind(const QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const QPixmap &cover();

    bool pictureReady();
    void loadPictureInBackground(const QString &asset);
    static QCoro::Task<> loadPicture(QPointer<AuthBackground> self, QString asset);

    bool m_tint = false;
    bool m_pictureLoading = false;
    QPixmap m_cover;
    QPixmap m_blurred;
    QString m_coverAsset;
};

// A title of at most `maxLines` lines, the last one cut with an ellipsis.
class AuthClampedTitle final : public QWidget {
    Q_OBJECT
public:
    AuthClampedTitle(int maxLines, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QStringList visibleLines() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    QString m_text;
    int m_maxLines;
};

// The logo, the title and (when not blank) the subtitle above the form.
class AuthBrandPanel final : public QWidget {
    Q_OBJECT
public:
    explicit AuthBrandPanel(QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    AuthClampedTitle *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    bool showsSubtitle() const;

private:
    QLabel *m_logo;
    AuthClampedTitle *m_title;
    QWidget *m_subtitleGap;
    QLabel *m_subtitle;
};

class AuthScaffold final : public AuthBackground {
    Q_OBJECT
public:
    static constexpr int columnMaxWidth = 430;

    explicit AuthScaffold(QWidget *form, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    AuthBrandPanel *brandPanel() const { return m_brand; }
    QWidget *form() const { return m_form; }
    // The inner padding of the scrolling region for the current width.
    QMargins contentPadding() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    static QMargins paddingFor(bool wide);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QScrollArea *m_scroll;
    QVBoxLayout *m_page;
    QWidget *m_column;
    AuthBrandPanel *m_brand;
    QWidget *m_form;
};

} // namespace velmoro
