#pragma once
// The open-file dialog behind an image pick (the player's avatar or cover, a
// group's picture).

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace velmoro {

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

} // namespace velmoro
