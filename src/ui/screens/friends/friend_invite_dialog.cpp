/*
 * Draws an invitation link as a QR code and lays out the two friend-invitation dialogs. The link
 * goes through encode, which calls a library opened at run time and yields a square matrix of
 * modules, and render then paints that matrix into an image. A FriendQrView encodes once, in its
 * constructor, and renders again for each paint. FriendInviteDialog shows the code with the link
 * and a copy button, while FriendRequestDialog ends as accepted or rejected, which
 * askFriendRequest turns into the player's answer.
 */
#include "ui/screens/friends/friend_invite_dialog.h"

#include "platform/system_library.h"
#include "ui/screens/friends/friend_visuals.h"
#include "ui/theme/launcher_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace velmoro {

namespace friend_qr {

namespace {

// libqrencode is opened when the first code is drawn, not at start.
struct QrEncodeFunctions {
    // Null means that no codes can be made. When this pointer is set, free is set as well, so
    // callers need to test only this one.
    decltype(&QRcode_encodeString8bit) encodeString8bit = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

const QrEncodeFunctions &qrEncode()
{
    // The lambda runs once, on the first call, and its result is kept even when the library was
    // not found, so there is no second attempt. The library object is static as well, so that it
    // lives on beside the pointers resolved from it.
    static const QrEncodeFunctions functions = [] {
        static platform::SystemLibrary library({QStringLiteral("qrencode"), QStringLiteral("libqrencode")}, 4);
        QrEncodeFunctions resolved;
        resolved.encodeString8bit =
            reinterpret_cast<decltype(&QRcode_encodeString8bit)>(library.resolve("QRcode_encodeString8bit"));
        resolved.free = reinterpret_cast<decltype(&QRcode_free)>(library.resolve("QRcode_free"));
        // Without the matching free function a finished symbol could not be released, so encoding
        // is switched off too.
        if (!resolved.free)
            resolved.encodeString8bit = nullptr;
        return resolved;
    }();
    return functions;
}

} // namespace

std::optional<FriendQrMatrix> encode(const QString &text)
{
    const QrEncodeFunctions &qr = qrEncode();
    if (!qr.encodeString8bit)
        return std::nullopt; // no library: a blank square, the link still works
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the bytes. The symbol
    // belongs to the library's allocator, so the pointer's deleter is the resolved QRcode_free and
    // not delete.
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(qr.encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L), qr.free);
    if (!code)
        return std::nullopt;
    FriendQrMatrix matrix;
    matrix.size = code->width;
    matrix.dark.resize(code->width * code->width);
    // The library stores one byte per module, row by row, and only the lowest bit says dark or
    // light; the others describe the module's role. A symbol 25 modules wide gives 625 entries, in
    // the order that FriendQrMatrix::at expects.
    for (int i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}

QImage render(const FriendQrMatrix &matrix, int side, int quiet, qreal devicePixelRatio)
{
    // The side is in logical pixels: 230 at a ratio of 1.5 makes an image 345 pixels wide.
    const int pixels = int(std::lround(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDevicePixelRatio(devicePixelRatio);
    // An empty matrix leaves a plain white square, and returning here also keeps the division
    // below from having a zero divisor.
    if (matrix.size <= 0)
        return image;
    const double margin = quiet * devicePixelRatio;
    // With side 230, quiet 10, ratio 1 and 25 modules, a module is (230 - 20) / 25 = 8.4 wide. The
    // edges then fall on 10, 18 and 27, so modules are 8 or 9 pixels wide and the rounding error
    // does not build up.
    const double module = (pixels - 2 * margin) / matrix.size;
    // Module edges on whole device pixels: neighbours touch, nothing blurs.
    const auto edge = [&](int i) { return int(std::lround(margin + i * module)); };
    QPainter painter(&image);
    // QRect's corner points are both inclusive, hence the -1: a module between edges 10 and 18
    // fills pixels 10 to 17, and its neighbour starts at 18.
    for (int y = 0; y < matrix.size; ++y)
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.at(x, y))
                painter.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)), Qt::black);
    return image;
}

} // namespace friend_qr

FriendQrView::FriendQrView(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_matrix(friend_qr::encode(text))
{
    setObjectName(QStringLiteral("friend_invite_qr"));
    setFixedSize(friend_qr::sideLength, friend_qr::sideLength);
}

QImage FriendQrView::renderedImage() const
{
    // A text that could not be encoded has no matrix; the empty one put in its place renders as a
    // white square of the same size.
    return friend_qr::render(m_matrix.value_or(FriendQrMatrix{}), friend_qr::sideLength, friend_qr::quietZone,
                             devicePixelRatioF());
}

void FriendQrView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, friend_qr::sideLength, friend_qr::sideLength), renderedImage());
}

FriendInviteDialog::FriendInviteDialog(const AppStrings &strings, const QString &link, QWidget *context)
    : LauncherLayer(context)
    , m_strings(strings)
    , m_link(link)
{
    setObjectName(QStringLiteral("friend_invite_dialog"));
    setWindowTitle(strings.friendInvite());
    setCardSurface(theme::layerRowSurface, theme::layerRadius);
    // 380 is the widest the body and link texts may grow, and 48 is the two side margins of 24.
    setCardMaximumSize(QSize(380 + 48, 720));
    auto *column = new QVBoxLayout(card());
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto *title = new QLabel(strings.friendInvite(), this);
    title->setFont(theme::launcherFont(20, QFont::ExtraBold));
    column->addWidget(title);
    auto *body = new QLabel(strings.friendInviteBody(), this);
    body->setWordWrap(true);
    body->setFont(theme::launcherFont(14));
    body->setMaximumWidth(380);
    column->addWidget(body);
    m_qr = new FriendQrView(link, this);
    m_qr->setAccessibleName(strings.friendInvite());
    column->addWidget(m_qr, 0, Qt::AlignHCenter);
    auto *linkText = new QLabel(link, this);
    linkText->setObjectName(QStringLiteral("friend_invite_link"));
    // Plain text keeps Qt from guessing the format, so the link appears character for character.
    linkText->setTextFormat(Qt::PlainText);
    linkText->setWordWrap(true);
    linkText->setAlignment(Qt::AlignCenter);
    linkText->setFont(theme::launcherFont(12));
    linkText->setMaximumWidth(380);
    linkText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(linkText);
    m_snack = new QLabel(this);
    m_snack->setObjectName(QStringLiteral("friend_invite_snack"));
    m_snack->setTextFormat(Qt::PlainText);
    m_snack->setAlignment(Qt::AlignCenter);
    m_snack->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:8px;padding:8px 12px;")
                               .arg(QColor(theme::friendsInviteSnack).name()));
    // The notice starts hidden; copyLink shows it, and snackText reports its text only while it is
    // not hidden.
    m_snack->hide();
    column->addWidget(m_snack);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *copy = new FriendActionButton(FriendGlyph::copy, QColor::fromRgba(friend_visuals::orange),
                                        FriendActionButton::Look::filled, this);
    copy->setObjectName(QStringLiteral("friend_invite_copy_button"));
    copy->setText(strings.copyLink());
    copy->setFixedLabelHeight(44);
    // Comes after the text and label height are set, because the width is frozen at the size hint
    // of that moment.
    copy->setFixedWidth(copy->sizeHint().width());
    connect(copy, &QAbstractButton::clicked, this, &FriendInviteDialog::copyLink);
    actions->addWidget(copy);
    column->addLayout(actions);
}

void FriendInviteDialog::copyLink()
{
    QGuiApplication::clipboard()->setText(m_link);
    // Closing already: the link is copied, no notice.
    if (!isVisible())
        return;
    m_snack->setText(m_strings.linkCopied());
    m_snack->show();
    // The label is the timer's context object, so the call is dropped if the dialog and its label
    // are destroyed within the four seconds.
    QTimer::singleShot(4000, m_snack, [snack = QPointer<QLabel>(m_snack)] {
        if (snack)
            snack->hide();
    });
}

QString FriendInviteDialog::snackText() const
{
    // isVisibleTo looks at the hidden flags between the label and this dialog, not at whether the
    // dialog itself is on screen.
    return m_snack->isVisibleTo(this) ? m_snack->text() : QString();
}

FriendRequestDialog::FriendRequestDialog(const AppStrings &strings, const LauncherFriend &inviter,
                                         NetworkImageCache *images, QWidget *context)
    : LauncherLayer(context)
{
    setObjectName(QStringLiteral("friend_request_dialog"));
    setWindowTitle(strings.friendInviteTitle());
    setCardSurface(theme::layerRowSurface, theme::layerRadius);
    setCardMaximumSize(QSize(420, 560));
    auto *column = new QVBoxLayout(card());
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(8);
    auto *title = new QLabel(strings.friendInviteTitle(), this);
    title->setFont(theme::launcherFont(20, QFont::ExtraBold));
    column->addWidget(title);
    auto *avatar = new FriendAvatarView(images, 88, 12, this);
    avatar->setObjectName(QStringLiteral("friend_request_avatar"));
    avatar->setLetterPixelSize(30);
    avatar->setPerson(inviter.login(), inviter.avatar(), false, false);
    column->addSpacing(4);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    // Adds one centred, wrapping line to the column and returns the label, so that a caller can
    // style it further, as the login line does. Plain text matters here because names come from
    // another player: markup in a name is shown as typed.
    const auto centred = [this, column](const QString &text, int size, QFont::Weight weight, const char *key) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(key));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFont(theme::launcherFont(size, weight));
        column->addWidget(label);
        return label;
    };
    centred(inviter.displayName(), 20, QFont::ExtraBold, "friend_request_name");
    centred(QStringLiteral("@") + inviter.login(), 14, QFont::Normal, "friend_request_login")
        ->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::friendsMutedText).name()));
    centred(strings.friendInvitePrompt(inviter.login()), 14, QFont::Normal, "friend_request_prompt");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = layer::textButton(strings.cancel(), card());
    cancel->setObjectName(QStringLiteral("friend_request_cancel_button"));
    auto *add = new FriendActionButton(FriendGlyph::personAdd, QColor::fromRgba(friend_visuals::orange),
                                       FriendActionButton::Look::filled, this);
    add->setObjectName(QStringLiteral("friend_request_add_button"));
    add->setText(strings.addFriend());
    add->setFixedLabelHeight(44);
    add->setFixedWidth(add->sizeHint().width());
    // Reject and accept set the dialog's result code, the value that askFriendRequest compares
    // with Accepted.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QAbstractButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    column->addSpacing(10);
    column->addLayout(buttons);
}

} // namespace velmoro
