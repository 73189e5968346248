/*
 * Supplies the picker that asks for an image file: the system dialog, unless an override is set.
 * The pick is a coroutine that waits through layer::openAndWait() and yields a path or nothing.
 */
#include "ui/widgets/image_file_picker.h"

#include "ui/widgets/launcher_layer.h"

#include <QFileDialog>
#include <QPointer>

namespace velmoro {
namespace {

class SystemProfileImagePicker final : public ProfileImageFilePicker {
public:
    QCoro::Task<std::optional<QString>> pickImageFile(QWidget *parent, QString groupLabel) override
    {
        // Owned by the window, so the calling view may close while it is open.
        QWidget *owner = parent ? parent->window() : nullptr;
        QPointer<QFileDialog> dialog =
            new QFileDialog(owner, QString(), QString(), groupLabel + QStringLiteral(" (*.jpg *.jpeg *.png)"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        auto choosing = layer::openAndWait(dialog);
        const int result = co_await choosing;
        // The owner window may have destroyed the dialog during the wait; the QPointer is then
        // null.
        if (!dialog)
            co_return std::nullopt;
        // Read at once after the wait, as openAndWait() has already scheduled the dialog's
        // deletion.
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty())
            co_return std::nullopt;
        co_return chosen.first();
    }
};

ProfileImageFilePicker *profileImagePickerOverride = nullptr;

} // namespace

ProfileImageFilePicker &profileImageFilePicker()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static SystemProfileImagePicker system;
    return profileImagePickerOverride ? *profileImagePickerOverride : system;
}

void setProfileImageFilePicker(ProfileImageFilePicker *picker)
{
    profileImagePickerOverride = picker;
}

} // namespace velmoro
