/*
 * Builds the modal in which a picked picture is framed, cropped and uploaded, or swapped for
 * another one. The editor child owns the decoded picture and the undo history; the dialog keeps
 * the picked file, its bytes, the last error and the busy flag, and refreshPanel() turns those
 * into widget state. Saving and replacing run as coroutines that can outlive the dialog, so each
 * checks a QPointer after its wait before touching a member. The widgets must all exist before the
 * editor is given its first picture, because that call already signals back into refreshPanel().
 */
#include "ui/screens/profile/image_crop_dialog.h"

#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/screens/profile/image_crop_editor.h"
#include "ui/screens/profile/profile_dialog_controls.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/elided_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmoro {
namespace {

// Free space around the panel on each side, so it counts twice in the window size.
constexpr int cropDialogInset = 24;
constexpr int cropPanelMaxWidth = 1040;
constexpr int cropPanelPreferredHeight = 700;
constexpr int cropSidePanelWidth = 260;

// The label is returned without a parent; the layout it is added to hands it to the panel. Plain
// text keeps translated strings and error messages from being read as markup.
QLabel *cropPanelLabel(const QString &text, int pixelSize, QFont::Weight weight, QRgb colour)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::launcherFont(pixelSize, weight));
    // name() yields #rrggbb, so the alpha of the colour is not carried into the style.
    label->setStyleSheet(
        QStringLiteral("color:%1;background:transparent;border:none;").arg(QColor::fromRgba(colour).name()));
    return label;
}

} // namespace

// The height is a ceiling and a size hint, not a fixed size: a short window can squeeze the box,
// and the paint code works from the height it really has.
CropPreviewBox::CropPreviewBox(int height, int radius, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
    , m_radius(radius)
{
    setObjectName(QStringLiteral("crop_preview"));
    setMaximumHeight(height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CropPreviewBox::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void CropPreviewBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath box;
    // A negative radius follows the current height, so a box 130 high gets 65 and one squeezed to
    // 100 gets 50.
    const double radius = m_radius < 0 ? height() / 2.0 : m_radius;
    box.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(box);
    painter.fillRect(rect(), QColor(theme::cropPreviewPlaceholder));
    // With no picture, the placeholder fill above is all that shows.
    if (m_image.isNull())
        return;
    // Cover: the whole box filled, the image's overflow cut evenly.
    const QSizeF target = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // A 400x100 picture in a 200x74 box is scaled by 0.74, the larger of 0.5 and 0.74, to 296x74.
    // It is then drawn from x = -48, and the clip cuts 48 pixels off each side.
    painter.drawImage(QRectF(QPointF((width() - target.width()) / 2, (height() - target.height()) / 2), target),
                      m_image);
}

// The session is held by reference and must outlive the dialog. The config, file and bytes are the
// dialog's own, since Replace overwrites the last two.
ProfileImageCropDialog::ProfileImageCropDialog(SessionController &session, ProfileImageTarget target,
                                               CropTargetConfig config, PickedImageFile file, QByteArray bytes,
                                               QWidget *context)
    : LauncherLayer(context)
    , m_session(session)
    , m_target(target)
    , m_config(std::move(config))
    , m_file(std::move(file))
    , m_bytes(std::move(bytes))
{
    setObjectName(QStringLiteral("profile_image_crop_dialog"));
    setScrimColour(QColor::fromRgba(theme::cropDialogScrim));
    setCardSurface(qRgb(255, 255, 255), 12);
    setCardSize({cropPanelMaxWidth, cropPanelPreferredHeight});
    const AppStrings texts = session.strings();
    const bool avatar = target == ProfileImageTarget::avatar;

    m_panel = card();
    m_panel->setObjectName(QStringLiteral("crop_dialog_panel"));
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(18, 14, 18, 18);
    panelLayout->setSpacing(8);
    m_header = new ProfileDialogHeader(m_config.title, m_config.requirements, [this] { reject(); });
    m_header->closeButton()->setObjectName(QStringLiteral("crop_close_button"));
    panelLayout->addWidget(m_header);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(18);
    m_editor = new ImageCropEditor(m_config.aspectRatio, avatar);
    body->addWidget(m_editor, 1);

    body->addWidget(buildSidePanel(texts, avatar));
    panelLayout->addLayout(body, 1);

    // Undo and Redo take their enabled state from these counts, which the editor reports after
    // each change of its history.
    connect(m_editor, &ImageCropEditor::historyChanged, this, [this](int undo, int redo) {
        m_undoCount = undo;
        m_redoCount = redo;
        refreshPanel();
    });
    // The preview follows loading only: moving the crop frame does not change it. A picture that
    // failed to decode arrives as a null image and brings the placeholder back.
    connect(m_editor, &ImageCropEditor::imageLoaded, this, [this] { m_preview->setImage(m_editor->image()); });
    // Comes after the connections and the side panel: it emits historyChanged at once, and
    // refreshPanel() then reaches into the header, labels and buttons. Decoding itself waits for
    // the event loop.
    m_editor->setImage(m_bytes);
    refreshPanel();
    // Room for the preferred panel and its inset: 1040 + 48 by 700 + 48, so 1088 by 748.
    resize(cropPanelMaxWidth + 2 * cropDialogInset, cropPanelPreferredHeight + 2 * cropDialogInset);
    placeContent();
}

// The preview, the file and its limits, the last error and the actions.
QFrame *ProfileImageCropDialog::buildSidePanel(const AppStrings &texts, bool avatar)
{
    auto *side = new QFrame;
    side->setObjectName(QStringLiteral("crop_side_panel"));
    side->setFixedWidth(cropSidePanelWidth);
    // The id selector limits fill and border to this frame; a bare rule would also reach the
    // labels and buttons inside it.
    side->setStyleSheet(QStringLiteral("#crop_side_panel{background:%1;border:1px solid %2;border-radius:8px;}")
                            .arg(QColor(theme::cropSidePanelFill).name(), QColor(theme::cropSidePanelBorder).name()));
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(cropPanelLabel(texts.cropPreview(), 18, QFont::ExtraBold, theme::cropTitleText));
    // An avatar previews with round ends, a cover as a lower box with corners of 8.
    m_preview = new CropPreviewBox(avatar ? 130 : 74, avatar ? -1 : 8);
    column->addWidget(m_preview);
    m_fileName = new ElidedText(m_file.name, 2);
    m_fileName->setObjectName(QStringLiteral("crop_file_name"));
    m_fileName->setColor(QColor(theme::cropFileNameText));
    m_fileName->setFont(theme::launcherFont(14, QFont::Bold));
    column->addWidget(m_fileName);
    // Created empty, like the error label below; refreshPanel() fills both.
    m_fileSize = cropPanelLabel({}, 13, QFont::Medium, theme::cropFileSizeText);
    m_fileSize->setObjectName(QStringLiteral("crop_file_size"));
    column->addWidget(m_fileSize);
    auto *requirements = cropPanelLabel(m_config.requirements, 13, QFont::Normal, theme::profileMutedText);
    column->addWidget(requirements);
    m_errorLabel = cropPanelLabel({}, 13, QFont::Bold, profile_controls::errorColour);
    m_errorLabel->setObjectName(QStringLiteral("crop_error_label"));
    column->addWidget(m_errorLabel);
    // Takes up the spare height, so the actions stay at the bottom of the panel.
    column->addStretch(1);

    addSideActions(column, texts);
    return side;
}

void ProfileImageCropDialog::addSideActions(QVBoxLayout *column, const AppStrings &texts)
{
    auto *history = new QHBoxLayout;
    history->setSpacing(8);
    m_undo = new ProfileSecondaryButton(texts.undo());
    m_undo->setObjectName(QStringLiteral("crop_undo_button"));
    m_undo->setOnPressed([this] { m_editor->undo(); });
    m_redo = new ProfileSecondaryButton(texts.redo());
    m_redo->setObjectName(QStringLiteral("crop_redo_button"));
    m_redo->setOnPressed([this] { m_editor->redo(); });
    for (auto *button : {m_undo, m_redo}) {
        // Lets both buttons shrink to equal halves of the narrow row, however long the translated
        // labels are.
        button->setMinimumWidth(0);
        history->addWidget(button, 1);
    }
    column->addLayout(history);
    m_replace = new ProfileSecondaryButton(texts.cropReplaceImage());
    m_replace->setObjectName(QStringLiteral("crop_replace_button"));
    m_replace->setOnPressed([this] { replaceImage(); });
    column->addWidget(m_replace);
    m_save = new ProfilePrimaryButton(texts.cropImage());
    m_save->setObjectName(QStringLiteral("crop_save_button"));
    m_save->setOnPressed([this] { cropAndSave(); });
    column->addWidget(m_save);
}

// The one place where state becomes visible. Code that changes the error or the busy flag must
// call it afterwards, as no setter does so.
void ProfileImageCropDialog::refreshPanel()
{
    // An empty function takes the close action away while a save runs; the next call after it
    // gives the action back.
    m_header->setOnClose(m_processing ? std::function<void()>() : std::function<void()>([this] { reject(); }));
    // The size is read again at every redraw; a file gone since shows nothing.
    const QFileInfo info(m_file.path);
    m_fileSize->setText(info.exists() ? image_crop::fileSizeText(info.size()) : QString());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_undo->setEnabled(m_undoCount > 0 && !m_processing);
    m_redo->setEnabled(m_redoCount > 0 && !m_processing);
    m_replace->setEnabled(!m_processing);
    m_save->setBusy(m_processing);
}

void ProfileImageCropDialog::cropAndSave()
{
    // A second press during a save would start a second upload.
    if (m_processing)
        return;
    startGuarded(runCropAndSave(), QStringLiteral("crop and upload profile image"));
}

QCoro::Task<> ProfileImageCropDialog::runCropAndSave()
{
    // Turns null if the dialog is destroyed while the upload is awaited.
    QPointer<ProfileImageCropDialog> self(this);
    m_error.reset();
    // Set before any work, so the panel is already locked when cropping and encoding start.
    m_processing = true;
    refreshPanel();
    const ImageCropEditor::CropResult cropped = m_editor->crop();
    // A failed crop ends before the upload: the message is shown and the panel unlocked for
    // another try.
    if (!cropped.error.isEmpty()) {
        m_error = cropped.error;
        m_processing = false;
        refreshPanel();
        co_return;
    }
    // Local copies live in the coroutine's frame, so the upload and the error text do not depend
    // on the dialog's members.
    SessionController &session = m_session;
    const ProfileImageTarget target = m_target;
    const AppStrings texts = session.strings();
    bool uploaded = false;
    bool failed = false;
    try {
        // The editor's crop is scaled here to the output size of the target, so the uploaded size
        // does not depend on how large the frame was.
        QByteArray jpeg = image_crop::resizeAndEncodeJpeg(cropped.bytes, m_config.outputWidth, m_config.outputHeight);
        auto uploading = session.friendsProfile().uploadProfileImageBytes(std::move(jpeg), target);
        const bool ok = co_await uploading;
        uploaded = ok;
    } catch (...) {
        // Only noted here; the dialog may be gone, so members wait for the check below.
        failed = true;
    }
    // Nothing below may run without the dialog, as every line uses its members.
    if (!self)
        co_return;
    if (failed)
        m_error = texts.cropInvalidImage();
    m_processing = false;
    refreshPanel();
    // A refused upload keeps the dialog open; the shell shows the session's error.
    if (uploaded)
        accept();
}

void ProfileImageCropDialog::replaceImage()
{
    if (m_processing)
        return;
    startGuarded(runReplace(), QStringLiteral("replace profile image"));
}

QCoro::Task<> ProfileImageCropDialog::runReplace()
{
    QPointer<ProfileImageCropDialog> self(this);
    // Copied so that the limits used after the picker closes are still valid whatever happened to
    // the dialog.
    const CropTargetConfig config = m_config;
    std::optional<PickedImageFile> picked;
    QByteArray bytes;
    std::optional<QString> failure;
    try {
        auto picking = pickProfileImageFile(this, config, m_session.strings().imageFiles());
        picked = co_await picking;
    } catch (const ImagePickException &tooLarge) {
        failure = tooLarge.message();
    } catch (const std::exception &other) {
        failure = QString::fromUtf8(other.what());
    }
    if (!self)
        co_return;
    // The current picture and its crop stay as they are; only the message changes.
    if (failure) {
        m_error = failure;
        refreshPanel();
        co_return;
    }
    // No file and no failure means the choice was cancelled, and an earlier error stays visible.
    if (!picked)
        co_return;
    try {
        // Read into a local first: if this throws, m_file and m_bytes still describe the picture
        // in the editor.
        bytes = readPickedImageFile(*picked, config.maxBytes, config.requirements);
    } catch (const ImagePickException &grown) {
        m_error = grown.message();
        refreshPanel();
        co_return;
    }
    m_file = *picked;
    m_bytes = bytes;
    m_error.reset();
    m_undoCount = 0;
    m_redoCount = 0;
    // A fresh label takes the old one's place in the column, with the same object name, colour and
    // font.
    auto *name = new ElidedText(m_file.name, 2);
    name->setObjectName(QStringLiteral("crop_file_name"));
    name->setColor(QColor(theme::cropFileNameText));
    name->setFont(m_fileName->font());
    // replaceWidget() swaps the widgets and returns the old layout item, which the caller owns.
    // The old label itself is not deleted by it, hence the separate delete below.
    if (QLayout *column = m_fileName->parentWidget()->layout())
        delete column->replaceWidget(m_fileName, name);
    delete m_fileName;
    m_fileName = name;
    // Clears the old picture at once; the new one follows when the editor has decoded it.
    m_preview->setImage({});
    m_editor->setImage(m_bytes);
    refreshPanel();
}

void ProfileImageCropDialog::resizeEvent(QResizeEvent *event)
{
    // Also when shown without a host (a picture of the dialog alone).
    LauncherLayer::resizeEvent(event);
    placeContent();
}

// Returning without ignore() leaves the key accepted, so it does not travel on to a parent either.
void ProfileImageCropDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape is the close button's shortcut: off while saving.
    if (event->key() == Qt::Key_Escape && m_processing)
        return;
    LauncherLayer::keyPressEvent(event);
}

} // namespace velmoro
