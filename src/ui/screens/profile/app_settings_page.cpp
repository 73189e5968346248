/*
 * Builds a scrolling page of link rows in three cards, and the bottom sheet that picks the
 * interface language. The build methods create rows and headings without texts and collect each
 * row with functions for its title and subtitle; updateFromState then fills them in from the
 * session, once at the end of construction and again on every changed signal. A tap runs the
 * handler given to addLink, which starts a dialog or the sheet, or sends a URL through openUri and
 * its check. The sheet only reports a code; showLanguagePicker hands it to the session.
 */
#include "ui/screens/profile/app_settings_page.h"

#include "core/backend/velmoro_web_config.h"
#include "core/net/address_policy.h"
#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "platform/url_opener.h"
#include "ui/screens/profile/profile_image_upload.h"
#include "ui/screens/profile/profile_settings_editor.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_layer.h"
#include "ui/widgets/page_route_stack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace velmoro {
namespace {

// These are plain QRgb values, so the way they become a QColor matters: QColor::fromRgba keeps
// their alpha, while the QColor(QRgb) constructor drops it and gives an opaque colour.
constexpr QRgb settingsPageBackground = theme::settingsPageBackground;
constexpr QRgb settingsDivider = theme::settingsDivider;
constexpr QRgb settingsTitleColour = theme::settingsTitleText;
constexpr QRgb settingsGreyText = theme::profileMutedText;
constexpr QRgb settingsCurrentLanguage = theme::settingsCurrentLanguage;

// A slim grey scroll bar without arrows, for the page and the sheet.
QString settingsScrollStyle(const QString &background)
{
    return QStringLiteral("QScrollArea{background:%1;border:none;}"
                          "QScrollBar:vertical{width:6px;background:transparent;margin:2px;}"
                          "QScrollBar::handle:vertical{background:%2;border-radius:3px;min-height:40px;}"
                          "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                          "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}")
        .arg(background, QColor(theme::settingsScrollHandle).name());
}

// Takes the URL by value and changes that copy, so the caller's URL stays as it was.
QUrl settingsWithFragment(QUrl url, const QString &fragment)
{
    url.setFragment(fragment);
    return url;
}

// One icon on its 20-unit grid, with the pen already set.
void drawSettingsGlyph(QPainter &p, AppSettingsIcon icon, const QColor &colour)
{
    // QPainter counts angles in sixteenths of a degree, from three o'clock and counter-clockwise.
    // A start of 0 with a span of 180 * 16 is therefore the upper half of an ellipse, and a start
    // of 180 * 16 with the same span is the lower half.
    switch (icon) {
    case AppSettingsIcon::account:
        p.drawEllipse(QPointF(10, 6.5), 3.5, 3.5);
        p.drawArc(QRectF(3.5, 11.5, 13, 11), 0, 180 * 16);
        break;
    case AppSettingsIcon::globe:
        p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
        p.drawEllipse(QPointF(10, 10), 3.2, 7.5);
        p.drawLine(QPointF(2.5, 10), QPointF(17.5, 10));
        break;
    case AppSettingsIcon::document:
        p.drawRoundedRect(QRectF(4.5, 2.5, 11, 15), 2, 2);
        for (double y : {7.0, 10.0, 13.0})
            p.drawLine(QPointF(7.5, y), QPointF(12.5, y));
        break;
    case AppSettingsIcon::lock:
        p.drawRoundedRect(QRectF(4, 9, 12, 8.5), 2, 2);
        // The upper half of this ellipse ends at its middle, y = 3 + 9 / 2 = 7.5. The two short
        // lines carry the shackle on from there to the body's top edge at y = 9.
        p.drawArc(QRectF(6.5, 3, 7, 9), 0, 180 * 16);
        p.drawLine(QPointF(6.5, 7.5), QPointF(6.5, 9));
        p.drawLine(QPointF(13.5, 7.5), QPointF(13.5, 9));
        break;
    case AppSettingsIcon::family:
        p.drawEllipse(QPointF(6.5, 5.5), 2.3, 2.3);
        p.drawEllipse(QPointF(13.5, 5.5), 2.3, 2.3);
        p.drawArc(QRectF(2.5, 9.5, 8, 9), 0, 180 * 16);
        p.drawArc(QRectF(9.5, 9.5, 8, 9), 0, 180 * 16);
        break;
    case AppSettingsIcon::creditCard:
        p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 2, 2);
        p.drawLine(QPointF(2.5, 8), QPointF(17.5, 8));
        p.drawLine(QPointF(5.5, 12.5), QPointF(9, 12.5));
        break;
    case AppSettingsIcon::scales:
        p.drawLine(QPointF(10, 3), QPointF(10, 17));
        p.drawLine(QPointF(6, 17), QPointF(14, 17));
        p.drawLine(QPointF(4, 5.5), QPointF(16, 5.5));
        // Both pans are lower halves, so they hang open side up beneath the beam.
        p.drawArc(QRectF(1.5, 6, 5, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(13.5, 6, 5, 5), 180 * 16, 180 * 16);
        break;
    case AppSettingsIcon::cookie:
        p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
        // Filling the chips changes the painter's brush for good; the save and restore in
        // paintSettingsIcon undo it, so this function should not be called without them.
        p.setBrush(colour);
        for (const QPointF &chip : {QPointF(7.5, 7.5), QPointF(12.5, 9), QPointF(8.5, 13), QPointF(12.5, 13.5)})
            p.drawEllipse(chip, 0.6, 0.6);
        break;
    case AppSettingsIcon::headset:
        // The band's upper half ends at y = 3 + 13 / 2 = 9.5, which is where the two ear pieces
        // begin.
        p.drawArc(QRectF(3.5, 3, 13, 13), 0, 180 * 16);
        p.drawRoundedRect(QRectF(2.8, 9.5, 3.2, 5.5), 1.2, 1.2);
        p.drawRoundedRect(QRectF(14, 9.5, 3.2, 5.5), 1.2, 1.2);
        // A quarter arc from the bottom of its ellipse to the right side, drawn as the microphone
        // arm below the right ear piece.
        p.drawArc(QRectF(8, 11, 8, 6.5), 270 * 16, 90 * 16);
        break;
    case AppSettingsIcon::envelope:
        p.drawRoundedRect(QRectF(2.5, 4.5, 15, 11), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3, 5.5), QPointF(10, 11), QPointF(17, 5.5)}));
        break;
    }
}

// Line icons in a 20 x 20 box, drawn in the accent colour.
void paintSettingsIcon(QPainter &p, const QRectF &box, AppSettingsIcon icon, const QColor &colour)
{
    // Saving the painter keeps the shift, scale, pen and brush set here from leaking into what the
    // row paints next.
    p.save();
    p.translate(box.topLeft());
    // The scale applies to the pen as well, so line widths grow with the box. A 20 x 20 box gives
    // a factor of 1, a 40 x 40 box would double the 1.7 line to 3.4.
    p.scale(box.width() / 20.0, box.height() / 20.0);
    p.setPen(QPen(colour, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    drawSettingsGlyph(p, icon, colour);
    p.restore();
}

// Draws around the given centre, 5 wide and 10 high, and leaves its own pen set on the painter.
// Callers must set their pen again before drawing more lines or text.
void paintSettingsChevron(QPainter &p, QPointF centre, const QColor &colour)
{
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({centre + QPointF(-2.5, -5), centre + QPointF(2.5, 0), centre + QPointF(-2.5, 5)}));
}

// One language of the sheet: badge, name, a check mark for the current one.
class AppLanguageOption final : public QAbstractButton {
public:
    AppLanguageOption(const QString &code, const QString &name, bool current, QWidget *parent)
        : QAbstractButton(parent)
        , m_code(code)
        , m_name(name)
        , m_current(current)
    {
        // The object name carries the code, so each option can be found by its language.
        setObjectName(QStringLiteral("language_option_") + code);
        // The name is painted by paintEvent from m_name; the button's own text is set as well
        // because accessibility tools read that.
        setText(name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            p.fillRect(rect(), QColor(theme::settingsRowHover));
        // The 34-unit circle is centred in the row: with the fixed height of 52 it starts at (52 -
        // 34) / 2 = 9.
        const QRectF badge(12, (height() - 34) / 2.0, 34, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(m_current ? QColor::fromRgba(settingsCurrentLanguage) : QColor(theme::settingsLanguageBadge));
        p.drawEllipse(badge);
        p.setFont(theme::launcherFont(12, QFont::ExtraBold));
        p.setPen(m_current ? Qt::white : QColor(theme::settingsLanguageBadgeText));
        p.drawText(badge, Qt::AlignCenter, app_settings::languageBadge(m_code));
        p.setFont(theme::launcherFont(15, m_current ? QFont::ExtraBold : QFont::DemiBold));
        p.setPen(QColor::fromRgba(settingsTitleColour));
        // The name starts 14 to the right of the badge, at 60, and ends 46 before the right edge.
        // The check mark reaches from 34 to 22 before that edge, so even an elided name stays
        // clear of it.
        const QRectF nameBox(badge.right() + 14, 0, width() - badge.right() - 60, height());
        p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(m_name, Qt::ElideRight, int(nameBox.width())));
        if (m_current) {
            p.setPen(QPen(QColor::fromRgba(settingsCurrentLanguage), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF at(width() - 28, height() / 2.0);
            p.drawPolyline(QPolygonF({at + QPointF(-6, 0), at + QPointF(-2, 4), at + QPointF(6, -5)}));
        }
    }
    void enterEvent(QEnterEvent *event) override
    {
        // The hover fill depends on underMouse() at paint time, so entering and leaving both ask
        // for a repaint; otherwise the row could keep a stale background.
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QString m_code;
    QString m_name;
    bool m_current;
};

} // namespace

namespace app_settings {

const QStringList &languageCodes()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The sheet's rows and its height are both derived from this list, so a new code
    // needs no change in the layout sums.
    static const QStringList codes{"uk", "ru", "en", "pl", "fr", "de", "es", "tr", "pt", "sl", "sk", "cs", "et", "kk"};
    return codes;
}

QString languageBadge(const QString &code)
{
    return code == QLatin1String("uk") ? QStringLiteral("UA") : code.toUpper();
}

QString supportEmailAddress()
{
    return QStringLiteral("support@velmoro.net");
}

QUrl supportMailUri()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // A mailto URL has no host; the address is its path, which is also the part mayOpenExternally
    // looks at.
    url.setPath(supportEmailAddress());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Velmoro Launcher"));
    url.setQuery(query);
    return url;
}

QString supportPageCaption()
{
    // Only the visible caption: the row's tap opens VelmoroWebConfig::supportUri, not an address
    // made from this text.
    return VelmoroWebConfig::baseUri().host() + QStringLiteral("/support");
}

bool mayOpenExternally(const QUrl &url)
{
    // Mail links are decided here and never reach the address policy, which judges all other
    // schemes. QUrl keeps its scheme in lower case, so the comparison also holds for links written
    // in capitals. A mailto URL without an address is refused.
    if (url.scheme() == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return address_policy::isAllowed(url);
}

} // namespace app_settings

// ---- rows -------------------------------------------------------------------------

AppSettingsLinkRow::AppSettingsLinkRow(AppSettingsIcon icon, QRgb accent, bool isLast, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_accent(accent)
    , m_isLast(isLast)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(58);
    // The Fixed vertical policy makes layouts take the height from sizeHint, so a row is 58 or 64
    // high and does not stretch.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppSettingsLinkRow::setTexts(const QString &title, const QString &subtitle)
{
    // The page sends texts to every row on each session change; returning here when nothing
    // differs spares the row a new layout and a repaint.
    if (title == m_title && subtitle == m_subtitle)
        return;
    m_title = title;
    m_subtitle = subtitle;
    setText(title);
    setAccessibleDescription(subtitle);
    // A subtitle that appears or vanishes changes sizeHint, and the layout asks for it again only
    // after updateGeometry().
    updateGeometry();
    update();
}

QSize AppSettingsLinkRow::sizeHint() const
{
    // A subtitle of spaces alone counts as none, by the same trimmed test that paintEvent uses, so
    // height and contents agree. The 320 is only a preferred width, as the row expands.
    return {320, m_subtitle.trimmed().isEmpty() ? 58 : 64};
}

void AppSettingsLinkRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset, so the highlight never reaches past the card's rounded corners.
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(theme::settingsEntryPressed));
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 3, -4, -3), 12, 12);
    }
    const QColor accent = QColor::fromRgba(m_accent);
    const QRectF tile(14, (height() - 36) / 2.0, 36, 36);
    QColor tint = accent;
    // The tile is the accent colour at 13 % opacity, while the icon on it uses the accent itself.
    tint.setAlphaF(0.13);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(tile, 11, 11);
    paintSettingsIcon(p, QRectF(tile.center() - QPointF(10, 10), QSizeF(20, 20)), m_icon, accent);

    const double textLeft = tile.right() + 11;
    // The text column begins at 14 + 36 + 11 = 61 and ends 40 before the right edge. In a row 320
    // wide it gets 320 - 61 - 40 = 219, and the chevron, centred 22 from the edge, lies beyond it.
    const double textWidth = width() - textLeft - 40;
    const bool withSubtitle = !m_subtitle.trimmed().isEmpty();
    const QFont titleFont = theme::launcherFont(15, QFont::Bold);
    const QFont subtitleFont = theme::launcherFont(12);
    const QFontMetricsF titleMetrics(titleFont), subtitleMetrics(subtitleFont);
    // Title, a gap of 2 and the subtitle are measured as one block and centred together; without a
    // subtitle the title is centred alone.
    const double block = titleMetrics.height() + (withSubtitle ? 2 + subtitleMetrics.height() : 0);
    double y = (height() - block) / 2;
    p.setFont(titleFont);
    p.setPen(QColor::fromRgba(settingsTitleColour));
    p.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    if (withSubtitle) {
        y += titleMetrics.height() + 2;
        p.setFont(subtitleFont);
        p.setPen(QColor::fromRgba(settingsGreyText));
        p.drawText(QRectF(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
    }
    paintSettingsChevron(p, QPointF(width() - 22, height() / 2.0), QColor(theme::settingsChevron));
    // The divider starts where the text does and runs to the right edge, leaving the space under
    // the icon tile free.
    if (!m_isLast)
        p.fillRect(QRectF(textLeft, height() - 1, width() - textLeft, 1), QColor::fromRgba(settingsDivider));
}

// ---- language sheet -----------------------------------------------------------------

AppLanguageSheet::AppLanguageSheet(const AppStrings &strings, const QString &currentCode, QWidget *context)
    : LauncherLayer(context)
{
    setObjectName(QStringLiteral("language_sheet"));
    setScrimColour(QColor::fromRgba(theme::settingsSheetScrim));
    // The panel inside draws the sheet, with its top corners only rounded.
    setCardSurface(qRgba(0, 0, 0, 0), 22);
    auto *holder = new QVBoxLayout(card());
    holder->setContentsMargins(0, 0, 0, 0);
    m_sheet = new QWidget(card());
    holder->addWidget(m_sheet);
    m_sheet->setObjectName(QStringLiteral("language_sheet_panel"));
    m_sheet->setAttribute(Qt::WA_StyledBackground);
    // The rule is bound to the object name so that its background and corners apply to the panel
    // and are not inherited by the heading and list inside.
    m_sheet->setStyleSheet(QStringLiteral(
        "#language_sheet_panel{background:white;border-top-left-radius:22px;border-top-right-radius:22px;}"));
    auto *column = new QVBoxLayout(m_sheet);
    column->setContentsMargins(10, 22, 10, 14);
    column->setSpacing(10);
    auto *heading = new QLabel(strings.chooseLanguage());
    // Plain text keeps QLabel from guessing the format and reading a translated string as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme::launcherFont(22, QFont::Black));
    heading->setStyleSheet(QStringLiteral("color:%1;padding-left:12px;").arg(QColor(settingsTitleColour).name()));
    column->addWidget(heading);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // If currentCode is not in the list, no option gets the check mark and no initial focus is set
    // here.
    for (const QString &code : app_settings::languageCodes()) {
        auto *option = new AppLanguageOption(code, strings.languageName(code), code == currentCode, list);
        connect(option, &QAbstractButton::clicked, this, [this, code] {
            // The code is stored before accept() closes the layer, because the waiting side reads
            // chosenCode() afterwards. A tap on the current language is reported like the others;
            // the page sorts that case out.
            m_chosen = code;
            accept();
        });
        rows->addWidget(option);
        // The sheet opens on the language in use, as the list marks it.
        if (code == currentCode)
            setInitialFocus(option);
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the width of the viewport, so rows shrink with the sheet and only vertical
    // scrolling is left.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(settingsScrollStyle(QStringLiteral("white")));
    list->setObjectName(QStringLiteral("language_sheet_list"));
    list->setAttribute(Qt::WA_StyledBackground);
    list->setStyleSheet(QStringLiteral("#language_sheet_list{background:white;}"));
    // The list has its layout and all its rows by now; a QScrollArea should be given a widget
    // whose layout is already in place. The scroll area owns the list from here on.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

void AppLanguageSheet::placeContent()
{
    // At the bottom, as tall as the list wants, at most 78 % of the window.
    const int wanted = 22 + 34 + 10 + 52 * int(app_settings::languageCodes().size()) + 14;
    // With 14 languages the wanted height is 22 + 34 + 10 + 728 + 14 = 808. A layer 1200 high
    // allows 936, so the sheet is 808 high; one 1000 high allows 780, and the list scrolls. The
    // sum repeats the margins, the spacing and the row height set elsewhere, so they must change
    // together.
    const int height = std::min(wanted, int(this->height() * 0.78));
    const int width = std::min(this->width(), 640);
    // Centred sideways and flush with the bottom: a layer 1000 wide gives a sheet of 640 that
    // starts at x = 180.
    card()->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}

void AppLanguageSheet::resizeEvent(QResizeEvent *event)
{
    LauncherLayer::resizeEvent(event);
    // The card's geometry comes from the layer's own size, so it has to be worked out again after
    // each resize.
    placeContent();
}

void AppLanguageSheet::paintEvent(QPaintEvent *)
{
    // A sheet rises from the bottom edge: the scrim alone, no card shadow.
    QPainter(this).fillRect(rect(), QColor::fromRgba(theme::settingsSheetScrim));
}

// ---- page ---------------------------------------------------------------------------

MobileAppSettingsPage::MobileAppSettingsPage(SessionController &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("mobile_app_settings_page"));
    // A QWidget subclass paints the background from its style sheet only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const QString pageColour = QColor::fromRgba(settingsPageBackground).name();
    setStyleSheet(QStringLiteral("#mobile_app_settings_page{background:%1;}").arg(pageColour));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(buildBar());
    const QList<Link> account = buildAccountLinks();
    const QList<Link> legal = buildLegalLinks();
    const QList<Link> support = buildSupportLinks();
    layout->addWidget(buildList(account, legal, support, pageColour), 1);

    // The copies share the row pointers with the lists used to build the cards; the rows
    // themselves belong to the widget tree.
    m_links = account + legal + support;
    connect(&m_session, &SessionController::changed, this, &MobileAppSettingsPage::updateFromState);
    // This has to come last: it writes to the title and both headings, which buildBar and
    // buildList create, and walks m_links to fill the rows.
    updateFromState();
}

QWidget *MobileAppSettingsPage::buildBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("mobile_app_settings_bar"));
    bar->setFixedHeight(56);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 0, 14, 0);
    barLayout->setSpacing(4);
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("mobile_app_settings_back"));
    back->setToolTip(tr("Back"));
    back->setAutoRaise(true);
    back->setFixedSize(44, 44);
    back->setIconSize(QSize(22, 22));
    // The arrow is drawn at twice the icon size of 22, which leaves enough pixels for a screen
    // scaled by two.
    QPixmap arrow(44, 44);
    arrow.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap goes into the icon; a pixmap should
        // not be copied while it is still being painted on.
        QPainter p(&arrow);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(settingsTitleColour), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(12, 22), QPointF(32, 22));
        p.drawPolyline(QPolygonF({QPointF(20, 14), QPointF(12, 22), QPointF(20, 30)}));
    }
    back->setIcon(QIcon(arrow));
    connect(back, &QToolButton::clicked, this, &MobileAppSettingsPage::goBack);
    m_back = back;
    barLayout->addWidget(back);
    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(theme::launcherFont(20, QFont::ExtraBold));
    m_title->setStyleSheet(QStringLiteral("color:%1;").arg(QColor(settingsTitleColour).name()));
    barLayout->addWidget(m_title, 1);
    return bar;
}

QList<MobileAppSettingsPage::Link> MobileAppSettingsPage::buildAccountLinks()
{
    QList<Link> account;
    using Strings = AppStrings;
    // Titles and subtitles are passed as functions, not strings, so that updateFromState can ask
    // for them again after a language change.
    auto *privacyRow = addLink(
        account, AppSettingsIcon::account, theme::settingsIconAccount,
        [](const Strings &s) { return s.accountAndPrivacy(); },
        [this] { startGuarded(showProfileSettingsDialog(this, m_session), QStringLiteral("profile settings")); },
        [](const Strings &s, const QString &) { return s.profilePrivacy(); });
    privacyRow->setObjectName(QStringLiteral("mobile_account_privacy_row"));
    // The subtitle is the name of the language in use, looked up from the code that
    // updateFromState passes in.
    auto *languageRow = addLink(
        account, AppSettingsIcon::globe, theme::settingsIconLanguage, [](const Strings &s) { return s.language(); },
        [this] { startGuarded(showLanguagePicker(), QStringLiteral("language sheet")); },
        [](const Strings &s, const QString &code) { return s.languageName(code); });
    languageRow->setObjectName(QStringLiteral("mobile_language_row"));
    return account;
}

QList<MobileAppSettingsPage::Link> MobileAppSettingsPage::buildLegalLinks()
{
    QList<Link> legal;
    using Strings = AppStrings;
    // Makes one tap handler for each document. The outer lambda runs while the page is built, the
    // inner one on the tap, so the language code is read then and the link follows a later
    // language change. Page and fragment are copied, since the arguments are gone by that time.
    const auto legalLink = [this](const QString &page, const QString &fragment) {
        return [this, page, fragment] {
            const QUrl url = VelmoroWebConfig::legalUri(m_session.languageCode(), page);
            openUri(fragment.isEmpty() ? url : settingsWithFragment(url, fragment));
        };
    };
    addLink(
        legal, AppSettingsIcon::document, theme::settingsIconTerms, [](const Strings &s) { return s.termsOfUse(); },
        legalLink(QStringLiteral("terms"), {}))
        ->setObjectName(QStringLiteral("mobile_terms_row"));
    addLink(
        legal, AppSettingsIcon::lock, theme::settingsIconPrivacy, [](const Strings &s) { return s.privacyPolicy(); },
        legalLink(QStringLiteral("privacy"), {}))
        ->setObjectName(QStringLiteral("mobile_privacy_policy_row"));
    // Parental control has no page of its own: it opens the privacy policy at its "children"
    // section, just as the purchase rules below open the terms at "payments".
    addLink(
        legal, AppSettingsIcon::family, theme::settingsIconParental,
        [](const Strings &s) { return s.parentalControl(); },
        legalLink(QStringLiteral("privacy"), QStringLiteral("children")))
        ->setObjectName(QStringLiteral("mobile_parental_row"));
    addLink(
        legal, AppSettingsIcon::creditCard, theme::settingsIconPurchaseRules,
        [](const Strings &s) { return s.ormelsPurchaseRules(); },
        legalLink(QStringLiteral("terms"), QStringLiteral("payments")))
        ->setObjectName(QStringLiteral("mobile_ormels_rules_row"));
    addLink(
        legal, AppSettingsIcon::scales, theme::settingsIconLicence,
        [](const Strings &s) { return s.licenseAgreement(); }, legalLink(QStringLiteral("eula"), {}))
        ->setObjectName(QStringLiteral("mobile_license_row"));
    addLink(
        legal, AppSettingsIcon::cookie, theme::settingsIconCookies, [](const Strings &s) { return s.cookiePolicy(); },
        legalLink(QStringLiteral("cookie-policy"), {}))
        ->setObjectName(QStringLiteral("mobile_cookie_row"));
    return legal;
}

QList<MobileAppSettingsPage::Link> MobileAppSettingsPage::buildSupportLinks()
{
    QList<Link> support;
    using Strings = AppStrings;
    // Caption and link come from different functions: the row shows host and path, while the tap
    // opens the support address for the current language.
    addLink(
        support, AppSettingsIcon::headset, theme::settingsIconSupport,
        [](const Strings &s) { return s.supportCenter(); },
        [this] { openUri(VelmoroWebConfig::supportUri(m_session.languageCode())); },
        [](const Strings &, const QString &) { return app_settings::supportPageCaption(); })
        ->setObjectName(QStringLiteral("mobile_support_row"));
    addLink(
        support, AppSettingsIcon::envelope, theme::settingsIconEmail, [](const Strings &s) { return s.emailSupport(); },
        [this] { openUri(app_settings::supportMailUri()); },
        [](const Strings &, const QString &) { return app_settings::supportEmailAddress(); })
        ->setObjectName(QStringLiteral("mobile_email_support_row"));
    return support;
}

QWidget *MobileAppSettingsPage::buildList(const QList<Link> &account, const QList<Link> &legal,
                                          const QList<Link> &support, const QString &pageColour)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("mobile_app_settings_list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(settingsScrollStyle(pageColour));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mobile_app_settings_content"));
    content->setStyleSheet(QStringLiteral("#mobile_app_settings_content{background:%1;}").arg(pageColour));
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(14, 18, 14, 28);
    list->setSpacing(0);
    list->addWidget(buildCard(account));
    list->addSpacing(22);
    // The headings stay empty until updateFromState sets them, so they are kept in members.
    m_legalHeading = buildHeading();
    list->addWidget(m_legalHeading);
    list->addSpacing(8);
    list->addWidget(buildCard(legal));
    list->addSpacing(22);
    m_supportHeading = buildHeading();
    list->addWidget(m_supportHeading);
    list->addSpacing(8);
    list->addWidget(buildCard(support));
    // The stretch takes up spare height when the window is taller than the content, keeping the
    // cards at the top at their own height.
    list->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

AppSettingsLinkRow *MobileAppSettingsPage::addLink(QList<Link> &card, AppSettingsIcon icon, QRgb accent,
                                                   std::function<QString(const AppStrings &)> title,
                                                   std::function<void()> onTap,
                                                   std::function<QString(const AppStrings &, const QString &)> subtitle)
{
    // Every row starts as not the last one; buildCard corrects that once the whole card is known.
    // The row has no parent until it is added there.
    auto *row = new AppSettingsLinkRow(icon, accent, false);
    connect(row, &QAbstractButton::clicked, this, std::move(onTap));
    // The link goes into the caller's list, and the row is returned as well so that the caller can
    // name it.
    card.append({row, std::move(title), std::move(subtitle)});
    return row;
}

QWidget *MobileAppSettingsPage::buildCard(const QList<Link> &links)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("mobile_settings_card"));
    card->setStyleSheet(QStringLiteral("#mobile_settings_card{background:white;border-radius:17px;}"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < links.size(); ++i) {
        AppSettingsLinkRow *row = links.at(i).row;
        // Only the final row loses its divider: of the six legal links that is index 5. In a card
        // with a single link the first row is also the last.
        row->setLast(i == links.size() - 1);
        rows->addWidget(row);
    }
    return card;
}

QLabel *MobileAppSettingsPage::buildHeading()
{
    auto *heading = new QLabel;
    heading->setTextFormat(Qt::PlainText);
    QFont font = theme::launcherFont(12, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    heading->setFont(font);
    heading->setStyleSheet(QStringLiteral("color:%1;padding-left:8px;").arg(QColor(settingsGreyText).name()));
    return heading;
}

void MobileAppSettingsPage::updateFromState()
{
    const AppStrings texts = m_session.strings();
    const QString code = m_session.languageCode();
    m_title->setText(texts.appSettings());
    m_legalHeading->setText(texts.legalAndSupport().toUpper());
    m_supportHeading->setText(texts.supportCenter().toUpper());
    // Rows created without a subtitle hold an empty std::function, and calling one throws; they
    // get an empty string instead and so take the lower height.
    for (const Link &link : m_links)
        link.row->setTexts(link.title(texts), link.subtitle ? link.subtitle(texts, code) : QString());
}

void MobileAppSettingsPage::goBack()
{
    // The page pops the stack only when it is itself on top, so it can't remove another page lying
    // over it. Without a stack, or with nothing to go back to, the owner is told instead.
    if (PageRouteStack *stack = PageRouteStack::of(this); stack && stack->canPop() && stack->top() == this)
        stack->pop();
    else
        emit backRequested();
}

void MobileAppSettingsPage::openUri(const QUrl &url)
{
    bool opened = false;
    if (app_settings::mayOpenExternally(url)) {
        // Anything the opener throws counts as not opened, just like a refusal by the check or a
        // false result, so all three end in the snack bar.
        try {
            opened = platform::urlOpener().openExternal(url);
        } catch (...) {
            opened = false;
        }
    }
    if (!opened)
        showProfileSnack(this, url.toString());
}

QCoro::Task<> MobileAppSettingsPage::showLanguagePicker()
{
    // The page can be destroyed while the sheet is open. The guarded pointer shows that after the
    // wait, and the session is held as a local reference so that no member is needed from then on.
    QPointer<MobileAppSettingsPage> self(this);
    SessionController &session = m_session;
    // Over this page, which lies beneath the window's title bar.
    QPointer<AppLanguageSheet> sheet = new AppLanguageSheet(session.strings(), session.languageCode(), this);
    // The task is kept in a named variable, so it lives in the coroutine's frame for the whole
    // wait.
    auto choosing = layer::openAndWait(sheet);
    co_await choosing;
    // The sheet may be gone when the wait ends; its guarded pointer is then null, which counts as
    // no choice.
    const std::optional<QString> chosen = sheet ? sheet->chosenCode() : std::nullopt;
    // The order matters: *chosen may be read only once it is known to hold a code. Choosing the
    // language already in use ends here without an update.
    if (!self || !chosen || *chosen == session.languageCode())
        co_return;
    // Starts from the settings the session holds or, if there are none yet, from ones built from
    // the current language code.
    const LauncherSettings current = session.settings().value_or(LauncherSettings(session.languageCode()));
    auto updating = session.updateSettings(current.copyWith(*chosen));
    co_await updating;
}

} // namespace velmoro
