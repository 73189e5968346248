/*
 * Returns a task that completes at once, without using its arguments.
 */
#include "ui/profile/profile_image_upload.h"

namespace velmoro {

QCoro::Task<> pickAndUploadProfileImage(QWidget *, SessionController &, ProfileImageTarget) { co_return; }

} // namespace velmoro
