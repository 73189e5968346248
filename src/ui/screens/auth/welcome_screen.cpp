/*
 * Draws the welcome page: a logo, a language picker and a glass card that switches between the
 * account choice and a first-time story. The constructor makes the background and scroll area;
 * buildContent() fills m_content at once when the first-frame gate is open, otherwise after the
 * wait. Until then m_cards is null, which refresh() and applyMeasures() test before touching the
 * content. Texts come from refresh(), sizes from applyMeasures(), and the opening animation,
 * started once by showEvent(), runs through applyIntro(). The account buttons just call the
 * constructor's callbacks.
 */
#include "ui/screens/auth/welcome_screen.h"

#include "core/startup/first_frame_gate.h"
#include "core/startup/root_zone.h"
#include "ui/theme/cross_fade.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/auth_scaffold.h"
#include "ui/widgets/launcher_list_popup.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velmoro {

namespace {

// applyMeasures() compares this with two heights: the screen's own for the logo and the column's
// spacing, the window's for the card. A height of exactly 700 is not compact.
constexpr int welcomeCompactBelowHeight = 700;
// In pixels, not characters: refresh() shortens the name on the language button to this width.
constexpr int welcomeLanguageNameMax = 128;

// A translucent white panel showing a blurred copy of the page picture behind it.
class WelcomeFrostedPanel : public QWidget {
public:
    WelcomeFrostedPanel(qreal radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the 1-pixel edge on whole pixels: in a panel 100 wide the path
        // runs from 0.5 to 99.5, so the line covers the first and last columns without blurring.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        // With no background behind the panel, just the tint and the edge are drawn.
        if (AuthBackground *background = AuthBackground::behind(this)) {
            const QPixmap &blurred = background->blurred();
            // mapTo() requires the background to be an ancestor of this widget.
            const QPoint origin = mapTo(background, QPoint(0, 0));
            painter.save();
            // The clip cuts the rectangular picture to the rounded corners. It is undone before
            // the edge is drawn, because the outer half of that line lies outside the shape.
            painter.setClipPath(shape);
            painter.drawPixmap(rect(), blurred, QRect(origin * blurred.devicePixelRatio(), size()));
            painter.restore();
        }
        painter.fillPath(shape, QColor::fromRgba(theme::welcomePanelTint));
        painter.setPen(QPen(QColor::fromRgba(theme::welcomePanelEdge), 1));
        painter.drawPath(shape);
    }

private:
    qreal m_radius;
};

// Plain text matters here: the subtitle can contain the saved login, and characters such as < must
// show as typed instead of being read as markup.
QLabel *welcomeText(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The opacity becomes the alpha of the ink, so 0.82 gives 209 of 255. Changing a copy of the
// label's palette leaves its other colours as they were.
void welcomeStyleText(QLabel *label, int pixelSize, QFont::Weight weight, qreal opacity)
{
    label->setFont(theme::launcherFont(pixelSize, weight));
    QPalette colours = label->palette();
    QColor ink = QColor::fromRgba(theme::welcomeTextInk);
    ink.setAlpha(qRound(255 * opacity));
    colours.setColor(QPalette::WindowText, ink);
    label->setPalette(colours);
}

} // namespace

// The logo with the intro's opacity and scale.
class WelcomeLogo final : public QWidget {
public:
    explicit WelcomeLogo(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("welcome_logo"));
    }
    // Scales the logo in device pixels and marks the result with the ratio, so it stays sharp: a
    // width of 218 at a ratio of 1.5 gives a picture 327 pixels wide that still covers 218 units.
    // An unchanged width returns early, which spares the smooth scaling on the many resizes that
    // keep the same measure.
    void setLogoWidth(int width)
    {
        if (width == m_width)
            return;
        m_width = width;
        const QImage logo = artwork::image(artwork::logo);
        const qreal ratio = devicePixelRatioF();
        m_picture = QPixmap::fromImage(logo.scaledToWidth(qRound(width * ratio), Qt::SmoothTransformation));
        m_picture.setDevicePixelRatio(ratio);
        setFixedSize(width, artwork::heightForWidth(logo, width));
    }
    int logoWidth() const { return m_width; }
    // Changes only how the logo is painted. The widget keeps its fixed size, so the animation does
    // not move the layout around it.
    void setIntro(qreal opacity, qreal scale)
    {
        m_opacity = opacity;
        m_scale = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(m_opacity);
        // Moving the origin to the middle makes the logo grow from its centre instead of its top
        // left corner. The intro's scale runs from 0.94 to 1, so the picture stays within the
        // widget.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(m_scale, m_scale);
        painter.drawPixmap(QPointF(-width() / 2.0, -height() / 2.0), m_picture);
    }

private:
    int m_width = 0;
    QPixmap m_picture;
    qreal m_opacity = 1;
    qreal m_scale = 1;
};

// The language name with a chevron after it, white on the picker's glass.
// Painted here rather than through a style sheet: the first style sheet in the
// process costs several milliseconds of the first frame.
class WelcomeLanguageButton final : public QToolButton {
public:
    explicit WelcomeLanguageButton(QWidget *parent)
        : QToolButton(parent)
    {
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setIconSize(QSize(chevronSize, chevronSize));
    }

    // Adds up the same parts that paintEvent() lays out, so the two must change together. With a
    // name of 60 pixels and spaces of 4, the text takes 68 and the width is 8 + 68 + 4 + 14 + 4 =
    // 98.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Room for a space either side of the name, as a tool button leaves.
        const int textWidth = metrics.horizontalAdvance(text()) + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
        return {textInset + textWidth + gap + chevronSize + edgeX,
                edgeY + std::max(chevronSize, metrics.height()) + edgeY};
    }
    // The minimum equals the full hint, so a layout that respects it does not squeeze the name
    // into the chevron.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Placed from the right edge: in a button 98 wide the chevron starts at 80, which leaves
        // the name 80 - 4 - 8 = 68 pixels, just what sizeHint() allowed for it.
        const QRect chevron(width() - edgeX - chevronSize, (height() - chevronSize) / 2, chevronSize, chevronSize);
        icon().paint(&painter, chevron);
        painter.setPen(Qt::white);
        painter.setFont(font());
        // The name from the left edge; the slack (at least the two spaces) before the chevron.
        const QRect name(textInset, 0, chevron.left() - gap - textInset, height());
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int chevronSize = 14;
    static constexpr int gap = 4;
    // From the button's right edge to the chevron, and above and below the content.
    static constexpr int edgeX = 4;
    static constexpr int edgeY = 6;
    // Where the name starts: a little room between it and the ring round the button.
    static constexpr int textInset = 8;
};

// A full-width button of the card: primary (gradient, glow) or secondary (glass).
class WelcomeButton final : public QPushButton {
public:
    WelcomeButton(const QString &key, artwork::Icon icon, bool primary, QWidget *parent)
        : QPushButton(parent)
        , m_icon(icon)
        , m_primary(primary)
    {
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() picks its
        // colours by underMouse() and would otherwise show a stale state.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(theme::launcherFont(16, QFont::Bold));
        // A starting height; applyMeasures() sets it to 52 or 58 by the window's height.
        setFixedHeight(58);
        // The same radius as the shape in paintEvent(), so the ring follows the button's corners.
        theme::setFocusRingRadius(this, 16);
        if (primary) {
            auto *glow = new QGraphicsDropShadowEffect(this);
            glow->setBlurRadius(26);
            glow->setOffset(0, 6);
            glow->setColor(QColor(theme::welcomePrimaryGlow));
            setGraphicsEffect(glow);
        }
    }
    // The label is kept apart from QPushButton's own text, which stays empty. The accessible name
    // must therefore be set by hand, or a screen reader would have no text to read.
    void setLabel(const QString &label)
    {
        m_label = label;
        setAccessibleName(label);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        // These are percentages for QColor::lighter(): 110 brightens under the pointer, 96 darkens
        // slightly while pressed, 100 changes nothing. A press from the keyboard with the pointer
        // elsewhere keeps 100. The secondary style does not use the value and has no pressed
        // shade.
        const int lighter = underMouse() ? (isDown() ? 96 : 110) : 100;
        if (m_primary) {
            QLinearGradient fill(0, 0, width(), height());
            fill.setColorAt(0.0, QColor(theme::welcomePrimaryStart).lighter(lighter));
            fill.setColorAt(1.0, QColor(theme::welcomePrimaryEnd).lighter(lighter));
            painter.fillPath(shape, fill);
        } else {
            painter.fillPath(
                shape, QColor::fromRgba(underMouse() ? theme::welcomeSecondaryHover : theme::welcomeSecondaryFill));
            painter.setPen(QPen(QColor::fromRgba(theme::welcomeSecondaryEdge), 1));
            painter.drawPath(shape);
        }
        const QFontMetrics metrics(font());
        const int iconSize = 23;
        const int gap = 10;
        // Keeps 20 pixels free at each side. A button 300 wide leaves 300 - 40 - 23 - 10 = 227 for
        // the label, and a longer one ends in an ellipsis.
        const int room = width() - 40 - iconSize - gap;
        const QString text = metrics.elidedText(m_label, Qt::ElideRight, room);
        const int contentWidth = iconSize + gap + metrics.horizontalAdvance(text);
        // Icon and label are centred as one group: with a label of 100 pixels in a button 300
        // wide, the group is 133 wide, starts at 83.5, and the text follows at 116.5.
        const qreal left = (width() - contentWidth) / 2.0;
        artwork::paintIcon(painter, QRectF(left, (height() - iconSize) / 2.0, iconSize, iconSize), m_icon, Qt::white);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(QRectF(left + iconSize + gap, 0, width() - left - iconSize - gap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    artwork::Icon m_icon;
    bool m_primary;
    QString m_label;
};

// ---- the screen -----------------------------------------------------------------------------

WelcomeScreen::WelcomeScreen(SessionController &session, std::function<void()> onExistingAccount,
                             std::function<void()> onCreateAccount, QWidget *parent)
    : RootPage(session, QStringLiteral("welcome_screen"), parent)
    , m_onExistingAccount(std::move(onExistingAccount))
    , m_onCreateAccount(std::move(onCreateAccount))
{
    m_page = new AuthBackground(this);
    m_page->setObjectName(QStringLiteral("welcome_onboarding_screen"));
    m_page->setDiagonalTint(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_page);

    auto *scroll = new QScrollArea(m_page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area, its viewport and the region inside must all stay unfilled, or they would
    // cover the page picture painted by m_page.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *pageLayout = new QVBoxLayout(m_page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll);
    auto *region = new QWidget;
    scroll->setWidget(region);
    region->setAutoFillBackground(false); // after setWidget, which turns it on

    m_content = new QWidget(region);
    m_content->setObjectName(QStringLiteral("welcome_content"));
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The content takes nearly the whole row until it reaches the maximum width set in
    // applyMeasures(); the two stretches then share the rest and keep it centred. With a maximum
    // of 720 in a row of 960, 120 is left at each side.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_content, 1000);
    row->addStretch(1);
    auto *regionColumn = new QVBoxLayout(region);
    regionColumn->setContentsMargins(20, 24, 20, 24);
    // Equal stretches above and below centre the content in a high window. In a low one they
    // shrink to nothing and the page scrolls.
    regionColumn->addStretch(1);
    regionColumn->addLayout(row);
    regionColumn->addStretch(1);

    // Changes can arrive before the content exists; refresh() then returns at once, and
    // buildContent() calls it again at its end.
    connect(&session, &SessionController::changed, this, &WelcomeScreen::refresh);
    // The content fades in with the intro, so the window's first frame draws
    // none of it: in a process still before that frame it is made just after,
    // and the frame comes without its texts and layouts.
    if (first_frame_gate::isOpen())
        buildContent();
    else
        startGuarded(buildContentAfterFirstFrame(this), QStringLiteral("welcome content"));
}

// The QPointer covers a screen deleted while the coroutine waits for the first frame; nothing is
// built then.
QCoro::Task<> WelcomeScreen::buildContentAfterFirstFrame(QPointer<WelcomeScreen> screen)
{
    co_await first_frame_gate::wait();
    if (screen)
        screen->buildContent();
}

// Meant to run once per screen, by one of the two ways at the end of the constructor. A second run
// would build another set of widgets and redirect the members to it.
void WelcomeScreen::buildContent()
{
    m_logo = new WelcomeLogo(m_content);
    QWidget *picker = buildLanguagePicker();
    auto *card = new WelcomeFrostedPanel(26, m_content);
    card->setObjectName(QStringLiteral("welcome_glass_card"));
    m_cards = new QStackedWidget(card);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 28, 28, 28);
    cardLayout->addWidget(m_cards);
    // A QStackedWidget shows the first widget added to it, so the screen opens on the choice card;
    // adding them the other way round would open it on the story.
    m_cards->addWidget(buildChoiceCard());
    m_cards->addWidget(buildStoryCard());

    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(18);
    m_contentColumn->addWidget(m_logo, 0, Qt::AlignHCenter);
    m_contentColumn->addWidget(picker, 0, Qt::AlignHCenter);
    m_contentColumn->addWidget(card);

    connect(m_firstTime, &QPushButton::clicked, this, [this] { setShowFirstTimeStory(true); });
    connect(m_backToChoice, &QPushButton::clicked, this, [this] { setShowFirstTimeStory(false); });
    // An empty callback makes the click do nothing; the same goes for the create-account button
    // below.
    connect(m_existingAccount, &QPushButton::clicked, this, [this] {
        if (m_onExistingAccount)
            m_onExistingAccount();
    });
    connect(m_createAccount, &QPushButton::clicked, this, [this] {
        if (m_onCreateAccount)
            m_onCreateAccount();
    });
    // Catches up on resizes and session changes that came while m_cards was null, as both
    // functions skip the content until then.
    applyMeasures();
    refresh();
}

// The frosted pill with the language's label and its drop-down.
QWidget *WelcomeScreen::buildLanguagePicker()
{
    auto *picker = new WelcomeFrostedPanel(20, m_content);
    picker->setObjectName(QStringLiteral("welcome_language_picker"));
    m_pickerLabel = welcomeText(QStringLiteral("welcome_language_label"), picker);
    welcomeStyleText(m_pickerLabel, 14, QFont::DemiBold, 0.82);
    // welcomeText() turns wrapping on; the label sits in a row beside the button and must stay on
    // one line.
    m_pickerLabel->setWordWrap(false);
    m_languageButton = new WelcomeLanguageButton(picker);
    m_languageButton->setObjectName(QStringLiteral("welcome_language_dropdown"));
    m_languageButton->setIcon(artwork::icon(artwork::Icon::chevronDown, Qt::white, 14));
    m_languageButton->setCursor(Qt::PointingHandCursor);
    // This font also sets the width of the button: sizeHint() measures with it, and refresh()
    // shortens the name with it.
    m_languageButton->setFont(theme::launcherFont(14, QFont::Bold));
    // The ring goes round the button from outside, clear of the name's first letter.
    theme::setFocusRingOutside(m_languageButton);
    theme::setFocusRingRadius(m_languageButton, 6);
    m_languageMenu = new LauncherListPopup(m_languageButton);
    m_languageMenu->setObjectName(QStringLiteral("welcome_language_menu"));
    m_languageMenu->list()->setObjectName(QStringLiteral("welcome_language_list"));
    // The code is read from the chosen entry's own data, so this does not depend on the order of
    // supportedLanguageCodes(). The row must exist in the list, since the item is used without a
    // check.
    m_languageMenu->onChosen = [this](int row) {
        const QString code = m_languageMenu->list()->item(row)->data(Qt::UserRole).toString();
        // The active language changes nothing, so it stores nothing either.
        if (code != session().languageCode())
            startGuarded(session().updateLanguage(code), QStringLiteral("language"));
    };
    // The popup is the context object, so the connection ends when the popup is deleted.
    connect(m_languageButton, &QToolButton::clicked, m_languageMenu, [this] { m_languageMenu->open(); });
    auto *pickerRow = new QHBoxLayout(picker);
    // Room inside the pill for the ring round the button.
    pickerRow->setContentsMargins(16, 8, 12, 8);
    pickerRow->setSpacing(10);
    pickerRow->addWidget(m_pickerLabel);
    pickerRow->addWidget(m_languageButton);
    return picker;
}

// The first card: title, subtitle, first time here or an existing account.
QWidget *WelcomeScreen::buildChoiceCard()
{
    // Made without a parent: buildContent() adds the returned widget to m_cards, which becomes its
    // parent and owner. The story card is handled the same way.
    m_choice = new QWidget;
    m_choice->setObjectName(QStringLiteral("welcome_choice"));
    m_title = welcomeText(QStringLiteral("welcome_title"), m_choice);
    m_subtitle = welcomeText(QStringLiteral("welcome_subtitle"), m_choice);
    m_firstTime =
        new WelcomeButton(QStringLiteral("welcome_first_time_button"), artwork::Icon::sparkles, true, m_choice);
    m_existingAccount =
        new WelcomeButton(QStringLiteral("welcome_existing_account_button"), artwork::Icon::profile, false, m_choice);
    auto *choiceColumn = new QVBoxLayout(m_choice);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(12);
    choiceColumn->addWidget(m_title);
    choiceColumn->addWidget(m_subtitle);
    choiceColumn->addSpacing(10);
    choiceColumn->addWidget(m_firstTime);
    choiceColumn->addWidget(m_existingAccount);
    return m_choice;
}

// The first-time story: what the launcher is, then create an account or go back.
QWidget *WelcomeScreen::buildStoryCard()
{
    // Its buttons are kept in members and connected in buildContent(), once both cards exist.
    m_story = new QWidget;
    m_story->setObjectName(QStringLiteral("first_time_story"));
    m_storyTitle = welcomeText(QStringLiteral("welcome_story_title"), m_story);
    m_storyBody = welcomeText(QStringLiteral("welcome_story_body"), m_story);
    m_createAccount =
        new WelcomeButton(QStringLiteral("welcome_create_account_button"), artwork::Icon::arrowForward, true, m_story);
    m_backToChoice =
        new WelcomeButton(QStringLiteral("welcome_back_choice_button"), artwork::Icon::chevronBack, false, m_story);
    auto *storyColumn = new QVBoxLayout(m_story);
    storyColumn->setContentsMargins(0, 0, 0, 0);
    storyColumn->setSpacing(12);
    storyColumn->addWidget(m_storyTitle);
    storyColumn->addWidget(m_storyBody);
    storyColumn->addSpacing(10);
    storyColumn->addWidget(m_createAccount);
    storyColumn->addWidget(m_backToChoice);
    return m_story;
}

int WelcomeScreen::logoWidthFor(bool wide, bool compact)
{
    if (wide)
        return compact ? 158 : 218;
    return compact ? 136 : 178;
}

// Gives 0 until buildContent() has made the logo.
int WelcomeScreen::logoWidth() const
{
    return m_logo ? m_logo->logoWidth() : 0;
}

void WelcomeScreen::refresh()
{
    if (!m_cards)
        return;
    const AppStrings texts = strings();
    const std::optional<SavedCredentials> &saved = session().savedCredentials();
    const QString savedLogin = saved ? saved->login() : QString();
    // Only the login counts: unlike LoginScreen, this does not ask whether the saved data is
    // valid, so a login alone is enough for the returning greeting. A blank one is treated as a
    // first visit.
    const bool returning = !savedLogin.trimmed().isEmpty();
    m_title->setText(returning ? texts.welcomeReturningTitle() : texts.welcomeTitle());
    m_subtitle->setText(returning ? texts.welcomeReturningSubtitle(savedLogin) : texts.welcomeSubtitle());
    m_firstTime->setLabel(texts.welcomeTryFirstTime());
    m_existingAccount->setLabel(texts.welcomeAlreadyAccount());
    m_storyTitle->setText(texts.welcomeFirstTimeTitle());
    m_storyBody->setText(texts.welcomeFirstTimeBody());
    m_createAccount->setLabel(texts.welcomeCreateAccount());
    m_backToChoice->setLabel(texts.welcomeBackToChoice());
    m_pickerLabel->setText(texts.welcomeDetectedLanguage() + QLatin1Char(':'));
    const QString name = texts.languageName(session().languageCode());
    // Only the visible text is shortened; the accessible name below keeps the full language name.
    m_languageButton->setText(
        QFontMetrics(m_languageButton->font()).elidedText(name, Qt::ElideRight, welcomeLanguageNameMax));
    m_languageButton->setToolTip(texts.language());
    m_languageButton->setAccessibleName(name);
    rebuildLanguageMenu();
}

void WelcomeScreen::rebuildLanguageMenu()
{
    // Each entry is named in its own language, so the entries are made once
    // and only the mark moves.
    if (m_languageMenu->count() == 0) {
        const AppStrings texts = strings();
        for (const QString &code : supportedLanguageCodes())
            m_languageMenu->addRow(texts.languageName(code), code);
    }
    // The rows were added in the order of supportedLanguageCodes(), so an index in that list is
    // also the row number. A code that is not in the list gives -1.
    m_languageMenu->markRow(supportedLanguageCodes().indexOf(session().languageCode()));
}

// The flag changes before the animation starts, so a second click on the same button during the
// switch returns at once instead of starting it again. The stack's page is changed by the callback
// handed to switchAnimated(), not here.
void WelcomeScreen::setShowFirstTimeStory(bool show)
{
    if (show == m_showFirstTimeStory)
        return;
    m_showFirstTimeStory = show;
    QWidget *leaving = show ? m_choice : m_story;
    QWidget *entering = show ? m_story : m_choice;
    theme::switchAnimated(leaving, entering, [this, entering] { m_cards->setCurrentWidget(entering); },
                          {.durationMs = cardSwitchMs,
                           .enterCurve = QEasingCurve::OutCubic,
                           .leaveCurve = QEasingCurve::InCubic,
                           .slideFraction = 0.06});
}

// Runs on each resize and once when the content is built. The width and height classes are noted
// even without content, and the rest waits for m_cards.
void WelcomeScreen::applyMeasures()
{
    m_wide = width() >= AuthBackground::wideFromWidth;
    m_compact = height() < welcomeCompactBelowHeight;
    if (!m_cards)
        return;
    // The card's texts and buttons follow the window's height.
    const bool cardCompact = window()->height() < welcomeCompactBelowHeight;
    // The two heights can disagree: if the screen gets 680 of a window 720 high, the logo and
    // spacing turn compact, while the card keeps its 30 and 16 pixel texts and its buttons of 58.
    m_content->setMaximumWidth(m_wide ? 720 : 430);
    m_logo->setLogoWidth(logoWidthFor(m_wide, m_compact));
    welcomeStyleText(m_title, cardCompact ? 24 : 30, QFont::Black, 1.0);
    welcomeStyleText(m_storyTitle, cardCompact ? 24 : 30, QFont::Black, 1.0);
    welcomeStyleText(m_subtitle, cardCompact ? 14 : 16, QFont::Medium, 0.82);
    welcomeStyleText(m_storyBody, cardCompact ? 14 : 16, QFont::Medium, 0.88);
    for (WelcomeButton *button : {m_firstTime, m_existingAccount, m_createAccount, m_backToChoice})
        button->setFixedHeight(cardCompact ? 52 : 58);
    m_contentColumn->setSpacing(m_compact ? 12 : 18);
}

void WelcomeScreen::showEvent(QShowEvent *event)
{
    RootPage::showEvent(event);
    // The controller doubles as the mark that the intro has been started, so later shows,
    // including those from the window system, stop here.
    if (m_introController)
        return;
    // Once per screen: made and started at the first showing, never repeated.
    m_introController = new QVariantAnimation(this);
    m_introController->setObjectName(QStringLiteral("welcome_intro"));
    m_introController->setDuration(introMs);
    m_introController->setStartValue(0.0);
    m_introController->setEndValue(1.0);
    // The effect goes on m_content, which the constructor has already made, so the intro can start
    // before buildContent() has put anything into it.
    m_contentEffect = new theme::FadeSlideEffect(m_content);
    m_content->setGraphicsEffect(m_contentEffect);
    connect(m_introController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyIntro(value.toReal()); });
    connect(m_introController, &QVariantAnimation::finished, this, [this] {
        applyIntro(1);
        m_content->setGraphicsEffect(nullptr); // done: draw directly again
        // setGraphicsEffect() has deleted the old effect, so the pointer must be cleared:
        // applyIntro() tests it and would otherwise use a freed object.
        m_contentEffect = nullptr;
    });
    // Puts the content in its starting state before the animation's first step, so it does not
    // flash at full opacity.
    applyIntro(0);
    m_introController->start();
}

void WelcomeScreen::applyIntro(qreal progress)
{
    // The logo's part is over at 55% of the intro. At progress 0.275 this gives 0.5, so the logo
    // has half its opacity and a scale of 0.97.
    const qreal logo = qMin<qreal>(1, progress / 0.55);
    // The logo is missing until buildContent() has run. As it lies inside m_content, the content's
    // fade applies on top of its own.
    if (m_logo)
        m_logo->setIntro(logo, 0.94 + 0.06 * logo);
    if (m_contentEffect) {
        // The content starts a quarter of the way in; before that the value is negative and is
        // held at 0. At progress 0.625 it is 0.5, which leaves the content half faded and 14
        // pixels off its place.
        const qreal content = qBound<qreal>(0, (progress - 0.25) / 0.75, 1);
        m_contentEffect->setOpacity(content);
        m_contentEffect->setOffsetY(28 * (1 - content));
    }
}

// Before the content is built, this just notes the size classes; buildContent() measures again
// afterwards.
void WelcomeScreen::resizeEvent(QResizeEvent *event)
{
    RootPage::resizeEvent(event);
    applyMeasures();
}

} // namespace velmoro
