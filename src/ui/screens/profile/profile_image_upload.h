#pragma once
// Picking, cropping and uploading the player's avatar or cover image.

#include "core/backend/profile_image_target.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace velmoro {

class SessionController;
struct CropTargetConfig;

// Completes when the crop dialog has closed, or at once when nothing was picked.
QCoro::Task<> pickAndUploadProfileImage(QWidget *context, SessionController &session, ProfileImageTarget target);

// The open-file dialog behind the image pick: one group of JPG and PNG files
// under the given label. Tests put a scripted one in place of the system's.
class ProfileImageFilePicker {
public:
    virtual ~ProfileImageFilePicker() = default;
    // The chosen file's path; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickImageFile(QWidget *parent, QString groupLabel) = 0;
};
ProfileImageFilePicker &profileImageFilePicker();
// Not owned; nullptr puts the system's file dialog back.
void setProfileImageFilePicker(ProfileImageFilePicker *picker);

struct PickedImageFile {
    QString path;
    QString name;
};

// The chosen file, none when cancelled; throws ImagePickException with the
// config's requirements for a file larger than its limit (exactly the limit passes).
QCoro::Task<std::optional<PickedImageFile>> pickProfileImageFile(QWidget *parent, CropTargetConfig config,
                                                                 QString groupLabel);
// The whole file, read no further than the limit (a file grown past it since
// the pick throws ImagePickException); an unreadable file throws std::runtime_error.
QByteArray readPickedImageFile(const PickedImageFile &file, qint64 maxBytes, const QString &requirements);

// A short plain-text snack bar in the context's window: the shell's queue when
// the window has one, else one of its own.
void showProfileSnack(QWidget *context, const QString &text);

} // namespace velmoro
