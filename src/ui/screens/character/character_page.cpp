/*
 * Shows the character setup web page inside the launcher, or a card with a browser button where it
 * cannot be embedded. The page widget stacks a header bar over a web area. Session texts, address
 * and layout flow down through applyState, while the embedded page reports back through callbacks
 * for progress, load end and handler calls. The view is made one event-loop turn after the
 * constructor, so area sizes measured before then are kept and sent once it exists. Back, Skip and
 * an accepted handler call end in the same close callback.
 */
#include "ui/screens/character/character_page.h"

#include "core/state/session_controller.h"
#include "platform/url_opener.h"
#include "ui/theme/messenger_icons.h"
#include "ui/screens/character/character_page_rules.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/theme/launcher_theme.h"
#include "ui/webview/embedded_web_page.h"
#include "ui/widgets/web_page_loader.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// Colours for the icons painted in code. The style sheets below spell the dark and the green again
// as #1D1D24 and #2EA44F, so a change of either has to be made in both places.
constexpr QRgb characterGreen = 0xFF2EA44F;
constexpr QRgb characterOrange = theme::launcherOrange;
constexpr QRgb characterDark = 0xFF1D1D24;
constexpr QRgb characterGrey = 0xFF7A7F87;

// Two chevrons pointing on: the Skip buttons' icon.
void paintCharacterSkipArrows(QPainter &painter, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing uses the largest centred square of the box, so the chevrons keep their shape in
    // a box that is not square. Points are given as fractions of its side.
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    // The stroke is a tenth of the side but at least 1.6 wide: a side of 18 gives 1.8, a side of
    // 12 would give 1.2 and is raised to 1.6.
    painter.setPen(QPen(colour, std::max(1.6, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Each chevron is 0.26 of the side wide, so the first spans 0.2 to 0.46 and the second 0.48 to
    // 0.74 and they do not overlap.
    for (const double x : {0.2, 0.48}) {
        QPainterPath chevron;
        chevron.moveTo(at(x, 0.24));
        chevron.lineTo(at(x + 0.26, 0.5));
        chevron.lineTo(at(x, 0.76));
        painter.drawPath(chevron);
    }
    painter.restore();
}

// The pixmap holds twice the pixels of its logical size for sharp icons on dense screens: size 18
// makes 36 by 36 pixels. With the ratio set before painting, the paint function works in logical
// units and gets an 18 by 18 box.
QPixmap characterIconPixmap(const std::function<void(QPainter &, const QRectF &)> &paint, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined contents, so it is cleared before anything is painted on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, size, size));
    return pixmap;
}

// The icon with room after it, so that a button's text does not touch it.
QIcon characterPaddedIcon(const QPixmap &icon, int gap)
{
    const qreal ratio = icon.devicePixelRatio();
    // Back to logical units before the gap is added: 36 pixels at ratio 2 are 18, a gap of 6 makes
    // 24 by 18, and the new pixmap gets 48 by 36 pixels. Buttons that use such an icon set an icon
    // size of 24 by 18 to match; a smaller one would shrink the drawing.
    const QSize logical = (QSizeF(icon.size()) / ratio).toSize();
    QPixmap padded(QSize(logical.width() + gap, logical.height()) * ratio);
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.drawPixmap(QPointF(0, 0), icon);
    return QIcon(padded);
}

QIcon characterShellIcon(ShellIcon icon, const QColor &colour, int size)
{
    // The lambda captures by reference, which is fine because characterIconPixmap calls it before
    // returning and does not keep it.
    return QIcon(characterIconPixmap(
        [&](QPainter &p, const QRectF &box) { shell_chrome::paintIcon(p, box, icon, colour); }, size));
}

QIcon characterSkipIcon(const QColor &colour, int size)
{
    return characterPaddedIcon(
        characterIconPixmap([&](QPainter &p, const QRectF &box) { paintCharacterSkipArrows(p, box, colour); }, size),
        6);
}

QToolButton *makeCharacterHeaderButton(const QString &key, ShellIcon icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The 21 px radius in the style below is half of this side, which makes the hover background a
    // circle. Changing one means changing the other.
    button->setFixedSize(42, 42);
    button->setIconSize(QSize(24, 24));
    QIcon shown = characterShellIcon(icon, QColor(characterDark), 24);
    // A separate grey drawing for the disabled state, so that Qt does not derive one from the dark
    // icon. The refresh button shows it while there is nothing to reload.
    shown.addPixmap(
        characterIconPixmap(
            [&](QPainter &p, const QRectF &box) { shell_chrome::paintIcon(p, box, icon, QColor(0xFFC4C7CC)); }, 24),
        QIcon::Disabled);
    button->setIcon(shown);
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:21px;background:transparent;}"
                                         "QToolButton:hover{background:#EEF0F2;}"));
    return button;
}

// Long addresses break after their separators instead of widening the card.
QString characterBreakableAddress(const QString &address)
{
    // The result is for display: it carries invisible zero-width spaces and no longer works as an
    // address. For example "a/b?c=d" gets three of them, after the slash, the question mark and
    // the equals sign.
    QString out;
    out.reserve(address.size() + address.size() / 4);
    for (const QChar c : address) {
        out.append(c);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('&') || c == QLatin1Char('='))
            out.append(QChar(0x200B));
    }
    return out;
}

} // namespace

// ---- header ---------------------------------------------------------------------------

CharacterWebHeader::CharacterWebHeader(std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("character_web_header"));
    // A plain QWidget subclass paints its style sheet background only with this attribute. The
    // selector by object name keeps the white from being applied to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#character_web_header{background:white;}"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 28));
    setGraphicsEffect(shadow);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(10);
    m_back = makeCharacterHeaderButton(QStringLiteral("character_back_button"), ShellIcon::back, this);
    // The callback is looked up at the click, and an empty one makes the click do nothing. Skip
    // and refresh work the same way, which lets setState swap their callbacks without
    // reconnecting.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    row->addWidget(m_back);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("character_header_icon"));
    icon->setPixmap(characterIconPixmap(
        [](QPainter &p, const QRectF &box) {
            shell_chrome::paintIcon(p, box, ShellIcon::person, QColor(characterGreen));
        },
        26));
    icon->setFixedSize(26, 26);
    row->addWidget(icon);

    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(1);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("character_title"));
    // Plain text, so that a translated string containing markup characters is shown as it is
    // written.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(theme::launcherFont(18, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color:#1D1D24;background:transparent;"));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("character_subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(theme::launcherFont(13));
    m_subtitle->setStyleSheet(QStringLiteral("color:#7A7F87;background:transparent;"));
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    // The titles take the spare width, which pushes Skip and refresh to the right edge.
    row->addLayout(titles, 1);

    // The onboarding's way out of the page (the shell ends the onboarding).
    m_skip = new QPushButton(this);
    m_skip->setObjectName(QStringLiteral("character_close_button"));
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setIcon(characterSkipIcon(Qt::white, 18));
    m_skip->setIconSize(QSize(24, 18));
    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_onSkip)
            m_onSkip();
    });
    row->addWidget(m_skip);

    m_refresh = makeCharacterHeaderButton(QStringLiteral("character_refresh_button"), ShellIcon::refresh, this);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_onRefresh)
            m_onRefresh();
    });
    row->addWidget(m_refresh);
    // Starts from a defined state: desktop measures, refresh disabled and Skip hidden. It has to
    // come after the widgets are made, since setState touches the title, subtitle, Skip and
    // refresh.
    setState(true, {}, {});
}

void CharacterWebHeader::setState(bool isDesktop, std::function<void()> onRefresh, std::function<void()> onSkip)
{
    // The callbacks are stored before the early return below, so a call that leaves the layout
    // unchanged still replaces them. An empty callback also decides what the player sees: refresh
    // is greyed out, Skip disappears.
    m_onRefresh = std::move(onRefresh);
    m_onSkip = std::move(onSkip);
    setFixedHeight(isDesktop ? 64 : 58);
    m_title->setFont(theme::launcherFont(isDesktop ? 18 : 17, QFont::Bold));
    m_subtitle->setVisible(isDesktop);
    m_refresh->setEnabled(bool(m_onRefresh));
    m_skip->setVisible(bool(m_onSkip));
    // Skip's size and style depend on the layout alone, so they are set again only when it
    // changes. The optional is empty at first and equals neither true nor false, so the first call
    // gets through.
    if (m_styledDesktop == isDesktop)
        return;
    m_styledDesktop = isDesktop;
    const int textSize = isDesktop ? 15 : 13;
    m_skip->setMinimumSize(isDesktop ? QSize(164, 44) : QSize(128, 40));
    m_skip->setStyleSheet(QStringLiteral("QPushButton{background:#FFA500;color:white;border:none;border-radius:%1px;"
                                         "font-size:%2px;font-weight:700;padding:0 18px;}"
                                         "QPushButton:hover{background:#F29A00;}")
                              .arg(theme::buttonRadius)
                              .arg(textSize));
}

void CharacterWebHeader::setTexts(const QString &title, const QString &subtitle, const QString &skip,
                                  const QString &back, const QString &refresh)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_skip->setText(skip);
    // Back and refresh show just an icon, so their texts become tooltips.
    m_back->setToolTip(back);
    m_refresh->setToolTip(refresh);
}

// ---- fallback card ------------------------------------------------------------------------

CharacterWebFallback::CharacterWebFallback(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("character_web_fallback"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto *across = new QHBoxLayout;
    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("character_fallback_card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#character_fallback_card{background:white;border-radius:16px;}"));
    // The card keeps this width and the stretches around it centre it both ways. Long addresses
    // therefore have to wrap inside it.
    card->setFixedWidth(520);
    across->addStretch(1);
    across->addWidget(card);
    across->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(across);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(14);
    m_message = new QLabel(card);
    m_message->setObjectName(QStringLiteral("character_fallback_message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setFont(theme::launcherFont(22, QFont::Black));
    m_message->setStyleSheet(QStringLiteral("color:#1D1D24;"));
    column->addWidget(m_message);

    m_address = new QLabel(card);
    m_address->setObjectName(QStringLiteral("character_fallback_address"));
    m_address->setTextFormat(Qt::PlainText);
    m_address->setWordWrap(true);
    m_address->setAlignment(Qt::AlignHCenter);
    m_address->setFont(theme::launcherFont(12));
    m_address->setStyleSheet(QStringLiteral("color:#7A7F87;"));
    column->addWidget(m_address);

    m_open = new QPushButton(card);
    m_open->setObjectName(QStringLiteral("character_open_browser_button"));
    m_open->setCursor(Qt::PointingHandCursor);
    // The 18 px glyph plus a gap of 6 fills the 24 by 18 icon size set next.
    m_open->setIcon(
        characterPaddedIcon(messenger_view::glyphPixmap(messenger_view::Glyph::openWindow, Qt::white, 18), 6));
    m_open->setIconSize(QSize(24, 18));
    m_open->setMinimumHeight(46);
    m_open->setStyleSheet(QStringLiteral("QPushButton{background:#374BFF;color:white;border:none;border-radius:%1px;"
                                         "font-size:15px;font-weight:600;padding:0 22px;}"
                                         "QPushButton:hover{background:#2F41E0;}"
                                         "QPushButton:disabled{background:#C4C7CC;}")
                              .arg(theme::buttonRadius));
    connect(m_open, &QPushButton::clicked, this, [this] {
        // The browser is outside the launcher: the access token stays here.
        // A refusal shows nothing.
        if (m_uri.isValid())
            (void)platform::urlOpener().openExternal(character_page::withoutAccessToken(m_uri));
    });
    auto *openRow = new QHBoxLayout;
    openRow->addStretch(1);
    openRow->addWidget(m_open);
    openRow->addStretch(1);
    column->addLayout(openRow);

    m_skip = new QPushButton(card);
    m_skip->setObjectName(QStringLiteral("character_fallback_skip_button"));
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setIcon(characterSkipIcon(QColor(characterDark), 18));
    m_skip->setIconSize(QSize(24, 18));
    m_skip->setFixedHeight(46);
    m_skip->setStyleSheet(QStringLiteral("QPushButton{background:white;color:#1D1D24;border:1px solid #C9CED6;"
                                         "border-radius:%1px;font-size:15px;font-weight:600;}"
                                         "QPushButton:hover{background:#F6F7F8;}")
                              .arg(theme::buttonRadius));
    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_onSkip)
            m_onSkip();
    });
    column->addWidget(m_skip);
}

void CharacterWebFallback::setState(const QUrl &uri, const QString &message, const QString &openText,
                                    const QString &skipText, std::function<void()> onSkip)
{
    // The full address is kept for the button, which strips the token at the click; the label gets
    // a stripped copy with break points. With an invalid address the label is hidden and the open
    // button disabled, while the message and a possible Skip stay usable.
    m_uri = uri;
    m_onSkip = std::move(onSkip);
    m_message->setText(message);
    m_address->setText(characterBreakableAddress(character_page::withoutAccessToken(uri).toString()));
    m_address->setVisible(uri.isValid());
    m_open->setText(openText);
    m_open->setEnabled(uri.isValid());
    m_skip->setText(skipText);
    m_skip->setVisible(bool(m_onSkip));
}

// ---- page ----------------------------------------------------------------------------------

CharacterPage::CharacterPage(SessionController &session, bool isDesktop, bool onboarding, std::function<void()> onClose,
                             WebPageLoader *loader, QWidget *parent)
    : ShellSectionPage(parent)
    , m_session(session)
    , m_desktop(isDesktop)
    , m_onboarding(onboarding)
    , m_onClose(std::move(onClose))
    , m_loader(loader ? loader : &WebPageLoader::shared())
{
    setObjectName(QStringLiteral("character_page"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#character_page{background:%1;}").arg(QColor(theme::pageBackground).name()));
    // Decided once, from the loader and the address at this moment, and not changed later. The
    // rest of the class relies on it: an inline page has no fallback card, and a page with the
    // card does not create a view.
    m_inline = m_loader->available() && currentAddress().isValid();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new CharacterWebHeader([this] { close(); }, this);
    column->addWidget(m_header);

    m_webArea = new QWidget(this);
    m_webArea->setObjectName(QStringLiteral("character_web_area"));
    auto *area = new QVBoxLayout(m_webArea);
    area->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_webArea, 1);

    // Over the top edge of the area, so that loading never changes the size the page is given.
    m_progressBar = new QProgressBar(m_webArea);
    m_progressBar->setObjectName(QStringLiteral("character_progress_bar"));
    // Thousandths of the load, matching the factor 1000 used where the value is set.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(2);
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar{border:none;background:#DDEFE3;}"
                                                "QProgressBar::chunk{background:#2EA44F;}"));
    m_progressBar->hide();
    // The bar is outside the layout and the web view needs the area's size, so both depend on the
    // resize events caught in eventFilter.
    m_webArea->installEventFilter(this);
    if (m_inline) {
        // The view comes a moment after the page: the area's first layout is
        // measured before it and reaches the view as its pending size.
        m_creationQueued = true;
        // The timer is bound to this page, so it does not fire if the page is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_creationQueued = false;
            if (!m_web)
                createWebView();
        });
    } else {
        m_fallback = new CharacterWebFallback(m_webArea);
        area->addWidget(m_fallback);
    }
    // Last, because it fills the header, the fallback card if there is one, and the progress bar.
    applyState();
}

CharacterPage::~CharacterPage()
{
    // Done here, while the page's members and child widgets still exist, because the view's
    // callbacks point into this object.
    dropWebView();
}

QUrl CharacterPage::currentAddress() const
{
    // Asked from the session again at each use, since the result can change while the page is
    // open. The address the view was made for is kept apart in m_webAddress.
    return m_session.characterSetupUri(m_onboarding);
}

void CharacterPage::refreshFromSession()
{
    // The texts are refreshed in any case; the view is replaced only if its address differs, so an
    // unrelated session change does not reload the page and lose what the player has done there.
    // Before the view exists nothing more is needed, as createWebView reads the current address
    // itself.
    applyState();
    // Another language, player or token: a new view for the new address.
    if (m_inline && m_web && currentAddress() != m_webAddress) {
        dropWebView();
        createWebView();
    }
}

void CharacterPage::setDesktop(bool desktop)
{
    if (desktop == m_desktop)
        return;
    m_desktop = desktop;
    applyState();
}

// Pushes the whole visible state into the header, card and progress bar. It can be called
// repeatedly, and does not create, drop or reload the view.
void CharacterPage::applyState()
{
    const AppStrings texts = m_session.strings();
    m_header->setTexts(texts.navCharacter(), texts.characterSubtitle(), texts.skipCharacterSetup(), texts.goBack(),
                       texts.refresh());
    std::function<void()> skip;
    if (m_onboarding)
        skip = [this] { close(); };
    std::function<void()> reload;
    if (m_inline) {
        // Captures the page and not the view, so the button keeps working on the current view
        // after refreshFromSession has replaced it.
        reload = [this] {
            if (m_web)
                m_web->reload();
        };
    }
    m_header->setState(m_desktop, reload, skip);
    if (m_fallback)
        m_fallback->setState(currentAddress(), texts.characterWebUnsupported(), texts.characterOpenBrowser(),
                             texts.skipCharacterSetup(), skip);
    m_progressBar->setVisible(m_progress > 0 && m_progress < 1);
    m_progressBar->setValue(int(m_progress * 1000));
}

void CharacterPage::createWebView()
{
    // The view must be fully wired before load is called at the end: the address is recorded for
    // the origin checks, the callbacks are set to catch the first progress, and a kept size is
    // sent. Without a view the method stops here and no signal is emitted.
    m_web = m_loader->createPage(m_webArea, QString::fromLatin1(character_page::handlerName));
    if (!m_web)
        return;
    m_webAddress = currentAddress();
    m_progress = 0;
    applyState();
    m_webArea->layout()->addWidget(m_web->widget());
    // The view joins the area after the bar and would cover it otherwise.
    m_progressBar->raise();
    EmbeddedWebPage::Callbacks callbacks;
    callbacks.progress = [this](int percent) { onProgress(percent); };
    callbacks.finished = [this](bool) { onLoadFinished(); };
    callbacks.call = [this](const QString &arguments, const QString &senderOrigin) {
        onHandlerCall(arguments, senderOrigin);
    };
    m_web->setCallbacks(std::move(callbacks));
    if (m_pendingSize) {
        // Copied before the reset, because syncWebViewSize takes a reference and the optional's
        // value is gone afterwards. The size moves from pending to last sent, from where
        // onLoadFinished repeats it.
        const QSizeF pending = *m_pendingSize;
        m_pendingSize.reset();
        syncWebViewSize(pending, true);
    }
    m_web->load(m_webAddress);
    emit webViewCreated();
}

void CharacterPage::dropWebView()
{
    if (!m_web)
        return;
    // Callbacks go first, so that nothing the view reports while being destroyed reaches this
    // page.
    m_web->setCallbacks({});
    m_web.reset();
}

bool CharacterPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_webArea && event->type() == QEvent::Resize) {
        // Placed by hand because no layout manages the bar: full width, 2 px high, at the top
        // edge.
        m_progressBar->setGeometry(0, 0, m_webArea->width(), 2);
        m_progressBar->raise();
        if (!m_inline)
            return ShellSectionPage::eventFilter(watched, event);
        // Before the view exists the size is only kept, for its creation.
        if (!m_web)
            syncWebViewSize(QSizeF(m_webArea->size()), false);
        else
            scheduleSizeSync();
    }
    // The event is only observed and passed on, so the area still handles its own resize.
    return ShellSectionPage::eventFilter(watched, event);
}

void CharacterPage::scheduleSizeSync()
{
    // Once per layout, after it: the area's final size of this turn.
    if (m_sizeSyncQueued)
        return;
    m_sizeSyncQueued = true;
    // Three resize events in one turn lead to one call, and the size is read when the timer fires,
    // not when it was queued.
    QTimer::singleShot(0, this, [this] {
        m_sizeSyncQueued = false;
        syncWebViewSize(QSizeF(m_webArea->size()), false);
    });
}

// Filters a size in three steps: unusable ones are dropped, one that comes before the view is kept
// as pending with the newest replacing the older, and the rest go to the page if shouldSendSize
// agrees. The last sent size changes only together with a script run, so it tells what the view
// was really told.
void CharacterPage::syncWebViewSize(const QSizeF &size, bool force)
{
    if (!character_page::isUsableSize(size))
        return;
    if (!m_web) {
        m_pendingSize = size;
        return;
    }
    if (!character_page::shouldSendSize(m_lastSentSize, size, force))
        return;
    m_lastSentSize = size;
    m_web->runScript(character_page::sizeScript(size));
}

void CharacterPage::onProgress(int percent)
{
    // Out-of-range reports are clamped: 50 becomes 0.5 and sets the bar to 500, while 120 becomes
    // 1. The bar is hidden at both ends, 0 and 1.
    m_progress = std::clamp(percent, 0, 100) / 100.0;
    m_progressBar->setVisible(m_progress > 0 && m_progress < 1);
    m_progressBar->setValue(int(m_progress * 1000));
}

void CharacterPage::onLoadFinished()
{
    // Each new document gets the size again.
    const std::optional<QSizeF> size = m_lastSentSize ? m_lastSentSize : m_pendingSize;
    if (size)
        syncWebViewSize(*size, true);
}

void CharacterPage::onHandlerCall(const QString &argumentsJson, const QString &senderOrigin)
{
    // Only the character page itself may close the page: a document of any
    // other origin (a link followed, a redirect) is ignored, by the origin of
    // the document that called and by the one now shown.
    if (!m_web || !character_page::sameOrigin(QUrl(senderOrigin), m_webAddress)
        || !character_page::sameOrigin(m_web->url(), m_webAddress))
        return;
    // The arguments are looked at only after both origin checks have passed. An action that does
    // not close the page is ignored without a reply.
    if (!character_page::closesPage(character_page::actionFromArguments(argumentsJson)))
        return;
    // Out of the web view's callback before the shell replaces this page.
    QTimer::singleShot(0, this, [this] { close(); });
}

void CharacterPage::close()
{
    // Shared by the header's back button, both Skip buttons and the web page's own request. The
    // page does not hide or delete itself; what closing means is up to the callback, and without
    // one nothing happens.
    if (m_onClose)
        m_onClose();
}

} // namespace velmoro
