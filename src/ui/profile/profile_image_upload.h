#pragma once
// Picking, cropping and uploading the player's avatar or cover image.

#include "core/backend/profile_image_target.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace velmoro {

class SessionController;

// Completes when the crop dialog has closed, or at once when nothing was picked.
QCoro::Task<> pickAndUploadProfileImage(QWidget *context, SessionController &session, ProfileImageTarget target);

} // namespace velmoro
