#pragma once
// The crop dialog of a picked avatar or cover: the crop editor beside a side
// panel with the preview, the file's name and size, the requirements, the
// last error, Undo / Redo, Replace and Crop and save.

#include "ui/screens/profile/image_crop_geometry.h"
#include "ui/screens/profile/profile_image_upload.h"
#include "ui/widgets/launcher_layer.h"

#include <QPointer>

#include <algorithm>
#include <optional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace velmoro {

class ElidedText;
class ImageCropEditor;
class ProfileDialogHeader;
class ProfilePrimaryButton;
class ProfileSecondaryButton;
class SessionController;

// The picked image in the side panel, cropped to fill its rounded box. It is
// `height` high where the panel has the room and gives way in a short window.
class CropPreviewBox : public QWidget {
    Q_OBJECT
public:
    // `radius` below 0: fully round ends at whatever height the box gets.
    CropPreviewBox(int height, int radius, QWidget *parent = nullptr);
    void setImage(const QImage &image);
    QSize sizeHint() const override { return {0, m_height}; }
    QSize minimumSizeHint() const override { return {0, std::min(m_height, 48)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    int m_height;
    int m_radius;
};

class ProfileImageCropDialog : public LauncherLayer {
    Q_OBJECT
public:
    // `context`: the view the crop is for.
    ProfileImageCropDialog(SessionController &session, ProfileImageTarget target, CropTargetConfig config,
                           PickedImageFile file, QByteArray bytes, QWidget *context = nullptr);

    // Decided once, when the dialog opens: a press outside the panel closes it.
    void setBarrierDismissible(bool dismissible) { setTapOutsideCloses(dismissible); }
    bool barrierDismissible() const { return tapOutsideCloses(); }

    bool processing() const { return m_processing; }
    const std::optional<QString> &error() const { return m_error; }
    const PickedImageFile &file() const { return m_file; }
    ImageCropEditor *editor() const { return m_editor; }
    QWidget *panel() const { return m_panel; }

    void cropAndSave();
    void replaceImage();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> runCropAndSave();
    QCoro::Task<> runReplace();
    void refreshPanel();
    QFrame *buildSidePanel(const AppStrings &texts, bool avatar);
    void addSideActions(QVBoxLayout *column, const AppStrings &texts);

    SessionController &m_session;
    ProfileImageTarget m_target;
    CropTargetConfig m_config;
    PickedImageFile m_file;
    QByteArray m_bytes;
    bool m_processing = false;
    std::optional<QString> m_error;
    int m_undoCount = 0;
    int m_redoCount = 0;

    QWidget *m_panel;
    ProfileDialogHeader *m_header;
    ImageCropEditor *m_editor;
    CropPreviewBox *m_preview;
    ElidedText *m_fileName;
    QLabel *m_fileSize;
    QLabel *m_errorLabel;
    ProfileSecondaryButton *m_undo;
    ProfileSecondaryButton *m_redo;
    ProfileSecondaryButton *m_replace;
    ProfilePrimaryButton *m_save;
};

} // namespace velmoro
