/*
 * Shows the versions a player can start and lets them pick one. The constructor builds the whole
 * card once from choices that are already sorted: a head, a scrolling list and a Cancel button.
 * Each version card carries its own copy of its version, and a tap or activation key sends that
 * copy through choose(), which stores it and accepts the dialog. The cross and Cancel reject it
 * without passing through choose(). The helpers at the top draw glyphs, badges, headers and empty
 * states, and hold no dialog state.
 */
#include "ui/screens/game/game_version_dialog.h"

#include "ui/screens/game/game_text_label.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// The alpha is a fraction from 0 to 1, so 0.12 gives a faint tint of the colour. It is needed
// because QColor::name() writes no alpha.
QString versionRgba(QColor colour, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

// A drawn glyph: a globe (crossed out when `crossed`) or a lab flask.
class VersionGlyph : public QWidget {
public:
    enum Kind { globe, flask, warning };
    VersionGlyph(Kind kind, QColor colour, int side, bool crossed, QWidget *parent)
        : QWidget(parent)
        , m_kind(kind)
        , m_colour(colour)
        , m_crossed(crossed)
    {
        // A bare widget has no size hint, so without a fixed size a layout could squeeze the glyph
        // to nothing.
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for half the pen's width, 0.8, plus smoothing, so strokes are not
        // clipped at the widget's edge. A side of 19 leaves a drawing area 16 wide.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(m_colour, 1.6));
        p.setBrush(Qt::NoBrush);
        if (m_kind == globe) {
            p.drawEllipse(r);
            // The meridian is a narrower ellipse: 28% is taken off each side and 44% of the width
            // remains, about 7 of 16.
            p.drawEllipse(r.adjusted(r.width() * 0.28, 0, -r.width() * 0.28, 0));
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
            // Only the globe looks at the crossed flag; the flask and the warning sign ignore it.
            if (m_crossed)
                p.drawLine(r.topLeft(), r.bottomRight());
        } else if (m_kind == flask) {
            const qreal w = r.width();
            // The points run clockwise from the neck's top left, and drawPolygon() closes the
            // outline. The neck spans 38% to 62% of the width and ends 35% down; measuring that
            // height by the width works because the glyph is square.
            QPolygonF body{{r.left() + w * 0.38, r.top()},
                           {r.left() + w * 0.62, r.top()},
                           {r.left() + w * 0.62, r.top() + w * 0.35},
                           {r.right(), r.bottom()},
                           {r.left(), r.bottom()},
                           {r.left() + w * 0.38, r.top() + w * 0.35}};
            p.drawPolygon(body);
        } else {
            QPolygonF triangle{{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()};
            // The brush fills the triangle first, then the white pen draws the exclamation mark
            // over it: a stroke from 35% to 70% of the height and a dot at 85%.
            p.setBrush(m_colour);
            p.drawPolygon(triangle);
            p.setPen(QPen(Qt::white, 2));
            p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.35),
                       QPointF(r.center().x(), r.top() + r.height() * 0.7));
            p.drawPoint(QPointF(r.center().x(), r.top() + r.height() * 0.85));
        }
    }

private:
    Kind m_kind;
    QColor m_colour;
    bool m_crossed;
};

// The text and its tint come from the same colour, the background at 12% strength. Compact badges
// use 11 px text, the others 12 px.
QWidget *versionBadge(const QString &text, QColor colour, bool compact, QWidget *parent)
{
    auto *badge = new QLabel(text, parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:7px;padding:2px 8px;"
                                        "font-size:%3px;font-weight:800;")
                             .arg(colour.name(), versionRgba(colour, 0.12))
                             .arg(compact ? 11 : 12));
    return badge;
}

QWidget *versionSectionHeader(VersionGlyph::Kind kind, QColor colour, const QString &title, const QString &subtitle,
                              QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *tile = new QFrame(row);
    // The 7 px margins leave 20 of the 34 px, just enough for the 19 px glyph.
    tile->setFixedSize(34, 34);
    tile->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(versionRgba(colour, 0.10)));
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(7, 7, 7, 7);
    tileLayout->addWidget(new VersionGlyph(kind, colour, 19, false, tile), 0, Qt::AlignCenter);
    // Aligned to the top so that the tile stays beside the title when the subtitle wraps onto more
    // lines.
    layout->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(gameTextLabel(title, 16, 800, theme::gameTitleText, row));
    auto *sub = gameTextLabel(subtitle, 12, 400, theme::layerMutedText, row);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    return row;
}

QWidget *versionEmptyState(VersionGlyph::Kind kind, bool crossed, const QString &message, QWidget *parent)
{
    auto *box = new QFrame(parent);
    // The name limits the style rule to this box. Without the selector the fill and the rounded
    // corners would also reach the child widgets.
    box->setObjectName(QStringLiteral("game_version_empty"));
    box->setStyleSheet(QStringLiteral("#game_version_empty{background:%1;border-radius:8px;}")
                           .arg(QColor(theme::gameVersionEmptyFill).name()));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(new VersionGlyph(kind, QColor(theme::gameFaintText), 18, crossed, box));
    auto *text = gameTextLabel(message, 13, 700, theme::gameBodyText, box);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return box;
}

QColor versionStatusColour(std::optional<int> status)
{
    // A missing status becomes -1, which no case lists, so it takes the muted colour just as an
    // unlisted number does. Statuses 2 and 10 share one colour.
    switch (status.value_or(-1)) {
    case 1:
        return QColor(theme::gameVersionInReview);
    case 2:
    case 10:
        return QColor(theme::gameVersionProduction);
    case 3:
        return QColor(theme::gameVersionRejected);
    default:
        return QColor(theme::layerMutedText);
    }
}

// A card that reacts to a tap anywhere on it, and to Enter or Space once Tab reached it.
class VersionCard : public QFrame {
public:
    // The callback must not be empty, as it is called without a check. Strong focus lets Tab reach
    // the card, and the ring radius of 8 matches the border radius that makeCard() sets.
    VersionCard(std::function<void()> tapped, QWidget *parent)
        : QFrame(parent)
        , m_tapped(std::move(tapped))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        theme::setFocusRingRadius(this, 8);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left release inside the card counts, so a press can be taken back by dragging off
        // the card before letting go. The labels on the card do not handle the mouse, so a tap on
        // them arrives here too.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tapped();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Other keys go on to the base class, which leaves them unhandled, so that Escape can
        // still travel up to the dialog.
        if (theme::isActivationKey(*event))
            m_tapped();
        else
            QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_tapped;
};

} // namespace

// The choices last only as long as this constructor, so whatever a handler needs later must be
// copied into it while the list is built.
GameVersionDialog::GameVersionDialog(const AppStrings &texts, game_version_choice::VersionChoices choices,
                                     std::function<void()> openVersions, QWidget *context)
    : LauncherLayer(context)
    , m_texts(texts)
{
    setObjectName(QStringLiteral("game_version_dialog"));
    // As tall as the room allows: the list scrolls inside.
    setCardSize(QSize(560, 640));
    auto *outer = new QVBoxLayout(card());
    outer->setContentsMargins(20, 18, 20, 14);
    outer->setSpacing(12);
    outer->addLayout(buildHead());
    // The stretch gives the list all the height that the head and the Cancel row leave over.
    outer->addWidget(buildList(choices, openVersions), 1);

    auto *cancel = layer::textButton(m_texts.cancel(), card());
    cancel->setObjectName(QStringLiteral("game_version_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(cancel, 0, Qt::AlignRight);
}

QHBoxLayout *GameVersionDialog::buildHead()
{
    // The widgets start as children of the dialog; adding this layout to the card's layout moves
    // them under the card.
    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(gameTextLabel(m_texts.selectGameVersion(), 24, 800, theme::gameTitleText, this));
    auto *subtitle = gameTextLabel(m_texts.selectGameVersionSubtitle(), 13, 400, theme::layerMutedText, this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("game_version_close"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(m_texts.close());
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    return head;
}

// The production version, a rule, then the development versions under the core warning.
QScrollArea *GameVersionDialog::buildList(const game_version_choice::VersionChoices &choices,
                                          const std::function<void()> &openVersions)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("game_version_scroll"));
    // The list follows the viewport's width, so long texts wrap to fit. That is why the horizontal
    // scroll bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list paints the card's own surface over the whole viewport, which
    // would otherwise show the toolkit's window grey.
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("game_version_list"));
    list->setAttribute(Qt::WA_StyledBackground);
    // name() writes the colour without its alpha, so the list's ground is opaque. The selector
    // keeps that fill off the cards and labels inside.
    list->setStyleSheet(
        QStringLiteral("#game_version_list{background:%1;}").arg(QColor::fromRgba(theme::layerSurface).name()));
    auto *column = new QVBoxLayout(list);
    // Room above the first header and below the last card.
    column->setContentsMargins(0, 10, 6, 10);
    column->setSpacing(10);

    column->addWidget(versionSectionHeader(VersionGlyph::globe, QColor(theme::gameVersionProduction),
                                           m_texts.productionVersionsTitle(), m_texts.productionVersionsSubtitle(),
                                           list));
    if (choices.production)
        column->addWidget(makeCard(*choices.production, true));
    else
        column->addWidget(versionEmptyState(VersionGlyph::globe, true, m_texts.noProductionVersion(), list));
    auto *rule = new QFrame(list);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background:%1;").arg(QColor(theme::gameVersionCardBorder).name()));
    column->addWidget(rule);
    column->addWidget(versionSectionHeader(VersionGlyph::flask, QColor(theme::gameVersionDevelopment),
                                           m_texts.developmentVersionsTitle(), m_texts.developmentVersionsSubtitle(),
                                           list));
    // choicesOf() sets this flag only when there is a development version, so with its result the
    // warning and the empty state below never show together.
    if (choices.outdatedCore)
        column->addWidget(buildCoreWarning(choices, openVersions, list));
    if (choices.development.isEmpty())
        column->addWidget(versionEmptyState(VersionGlyph::flask, false, m_texts.noDevelopmentVersions(), list));
    for (const LauncherGameVersion &version : choices.development)
        column->addWidget(makeCard(version, false));
    // Takes up the spare height of a short list; otherwise the rows would be spread or stretched
    // to fill the viewport.
    column->addStretch(1);
    // The list is handed over with its layout already filled, and the scroll area owns it from
    // here on.
    scroll->setWidget(list);
    return scroll;
}

// The creator's newest development build runs an outdated game core.
QWidget *GameVersionDialog::buildCoreWarning(const game_version_choice::VersionChoices &choices,
                                             const std::function<void()> &openVersions, QWidget *list)
{
    auto *warning = new QFrame(list);
    warning->setObjectName(QStringLiteral("outdated_game_core_warning"));
    // The selector keeps the border on the outer frame. A bare rule would draw it around each
    // label as well, since a QLabel is a QFrame.
    warning->setStyleSheet(
        QStringLiteral("#outdated_game_core_warning{background:%1;border:1px solid %2;"
                       "border-radius:8px;}")
            .arg(QColor(theme::gameVersionWarningFill).name(), QColor(theme::gameVersionWarningBorder).name()));
    auto *row = new QHBoxLayout(warning);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new VersionGlyph(VersionGlyph::warning, QColor(theme::gameVersionWarning), 20, false, warning), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(gameTextLabel(m_texts.outdatedGameCoreTitle(), 14, 800, theme::gameVersionWarning, warning));
    // An unset or empty core version shows as a dash. The value is dereferenced only in the other
    // branch, where it is known to be set. A missing latest version becomes an empty text.
    auto *message =
        gameTextLabel(m_texts.outdatedGameCoreMessage(choices.newestDevelopmentCore.value_or(QString()).isEmpty()
                                                          ? QStringLiteral("—")
                                                          : *choices.newestDevelopmentCore,
                                                      choices.latestCoreVersion.value_or(QString())),
                      13, 400, theme::gameVersionWarningText, warning);
    message->setWordWrap(true);
    texts->addWidget(message);
    auto *open = new QPushButton(QStringLiteral("↗ ") + m_texts.openDeveloperVersions(), warning);
    open->setObjectName(QStringLiteral("open_developer_versions_button"));
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setStyleSheet(QStringLiteral("color:%1;font-weight:700;border:none;text-align:left;")
                            .arg(QColor(theme::gameVersionWarning).name()));
    // Captured by copy: the parameter refers to the constructor's argument, which is gone by the
    // time of a click. With an empty function the button does nothing, and a click does not itself
    // close the dialog.
    connect(open, &QPushButton::clicked, this, [openVersions] {
        if (openVersions)
            openVersions();
    });
    texts->addWidget(open, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    return warning;
}

void GameVersionDialog::choose(const LauncherGameVersion &version)
{
    // Stored before accept(), which ends the dialog and emits its signals, so that a listener
    // already finds the choice.
    m_chosen = version;
    accept();
}

QWidget *GameVersionDialog::makeCard(const LauncherGameVersion &version, bool production)
{
    // The lambda holds its own copy of the version, so the card does not depend on the list it was
    // built from. The parent given here is provisional: the list's layout takes the card over.
    auto *card = new VersionCard([this, version] { choose(version); }, this);
    // A version with id 42 gets game_version_card_42; one without an id uses its name instead. The
    // same key serves as the selector in the style sheet below.
    const QString key = QStringLiteral("game_version_card_") + version.id().value_or(version.name());
    card->setObjectName(key);
    card->setStyleSheet(
        QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:8px;}")
            .arg(key, QColor(production ? theme::gameVersionProductionFill : theme::layerRowSurface).name(),
                 QColor(production ? theme::gameVersionProductionBorder : theme::gameVersionCardBorder).name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(0);
    auto *first = new QHBoxLayout;
    auto *name = gameTextLabel(version.name(), 18, 800, theme::gameTitleText, card);
    // A label that does not wrap normally demands its full text width. This explicit minimum
    // replaces that demand, so a long name is cut short instead of pushing the badge out of view.
    name->setMinimumWidth(40);
    first->addWidget(name, 1);
    first->addWidget(production
                         ? versionBadge(QStringLiteral("PRODUCTION"), QColor(theme::gameVersionProduction), false, card)
                         : versionBadge(QStringLiteral("DEV"), QColor(theme::gameVersionDevelopment), false, card));
    column->addLayout(first);
    if (!version.description().isEmpty()) {
        column->addSpacing(8);
        auto *description = gameTextLabel(version.description(), 13, 400, theme::gameBodyText, card);
        description->setWordWrap(true);
        // Caps the description at two line heights plus 2 px, so a line spacing of 17 allows 36
        // px. Longer text is cut off there without an ellipsis.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(description);
    }
    column->addSpacing(10);
    auto *items = new QHBoxLayout;
    items->setSpacing(10);
    // Only development cards show a status, since the production card's badge already tells it.
    // The conversion widens the number and keeps a missing status missing, so the text lookup can
    // tell the two apart.
    if (!production)
        items->addWidget(versionBadge(
            m_texts.gameVersionStatus(version.status() ? std::optional<qint64>(*version.status()) : std::nullopt),
            versionStatusColour(version.status()), true, card));
    // Captures by reference, which is fine because it is used only within this function. Details
    // that a version lacks add no label, so the row closes up without gaps.
    const auto addItem = [&](const QString &text) {
        items->addWidget(gameTextLabel(text, 12, 400, theme::layerMutedText, card));
    };
    if (version.id())
        addItem(m_texts.gameVersionId() + QStringLiteral(": ") + *version.id());
    // One test covers both an unset and an empty core version, so the dereference in the next line
    // always finds a value.
    if (!version.coreVersion().value_or(QString()).isEmpty())
        addItem(m_texts.gameCoreVersion() + QStringLiteral(": ") + *version.coreVersion());
    // The production moment goes before the plain date, the same preference as in sortKey(), so a
    // card shows the date it is sorted by. Without either, no date appears.
    if (version.productionAt() || version.date())
        addItem(game_version_choice::formatDate(version.productionAt() ? *version.productionAt() : *version.date()));
    // Pushes the badge and details to the left instead of spreading them over the card's width.
    items->addStretch(1);
    column->addLayout(items);
    return card;
}

} // namespace velmoro
