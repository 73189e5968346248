#pragma once
// Picking, cropping and uploading the player's avatar or cover image.

#include "core/backend/profile_image_target.h"
#include "ui/widgets/image_file_picker.h"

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
