/*
 * Takes an image from the file picker to the crop dialog as one coroutine. The size limit is
 * checked twice, on the file's reported size at the pick and on the bytes really read, because the
 * file can change in between. Refusals are shown as snack bars in the window of the calling
 * widget, which may be destroyed while the picker is open and is therefore watched.
 */
#include "ui/screens/profile/profile_image_upload.h"

#include "core/state/session_controller.h"
#include "core/utils/bounded_read.h"
#include "ui/screens/profile/image_crop_dialog.h"
#include "ui/screens/profile/image_crop_geometry.h"
#include "ui/widgets/launcher_layer.h"
#include "ui/widgets/snack_bar_queue.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace velmoro {

// `parent` is used only before the await, and the config and label are held by value, because the
// coroutine can outlive its caller's variables.
QCoro::Task<std::optional<PickedImageFile>> pickProfileImageFile(QWidget *parent, CropTargetConfig config,
                                                                 QString groupLabel)
{
    auto picking = profileImageFilePicker().pickImageFile(parent, groupLabel);
    const std::optional<QString> path = co_await picking;
    if (!path || path->isEmpty())
        co_return std::nullopt;
    const QFileInfo info(*path);
    // QFileInfo reports 0 for a file that no longer exists, so such a path passes here and fails
    // later, when it is opened.
    if (info.size() > config.maxBytes)
        throw ImagePickException(config.requirements);
    co_return PickedImageFile{*path, info.fileName()};
}

QByteArray readPickedImageFile(const PickedImageFile &file, qint64 maxBytes, const QString &requirements)
{
    QFile input(file.path);
    if (!input.open(QIODevice::ReadOnly))
        throw std::runtime_error("Unable to read the picked image file: " + input.errorString().toStdString());
    QByteArray bytes = readAtMost(input, maxBytes);
    // This relies on the read returning more than `maxBytes` for a longer file; a result cut to
    // exactly the limit would pass as whole.
    if (bytes.size() > maxBytes)
        throw ImagePickException(requirements);
    return bytes;
}

void showProfileSnack(QWidget *context, const QString &text)
{
    if (!context)
        return;
    QWidget *window = context->window();
    auto *bars = window->findChild<ShellSnackBars *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bars)
        bars = window->findChild<ShellSnackBars *>();
    if (!bars) {
        // The new queue is a child of the window, so the next call finds it in the first search
        // and messages share one queue.
        bars = new ShellSnackBars(window);
        bars->setObjectName(QStringLiteral("profile_snack_bars"));
        bars->place(18);
    }
    bars->enqueue(text, false, 4000);
}

QCoro::Task<> pickAndUploadProfileImage(QWidget *context, SessionController &session, ProfileImageTarget target)
{
    QPointer<QWidget> view(context);
    const CropTargetConfig config = CropTargetConfig::forTarget(session.strings(), target);
    std::optional<PickedImageFile> picked;
    try {
        auto picking = pickProfileImageFile(context, config, session.strings().imageFiles());
        picked = co_await picking;
    } catch (const ImagePickException &failure) {
        if (view)
            showProfileSnack(view, failure.message());
        co_return;
    } catch (const std::exception &failure) {
        if (view)
            showProfileSnack(view, QString::fromUtf8(failure.what()));
        co_return;
    }
    // Nothing below suspends until the dialog is opened, so after this check `view` stays valid
    // for the read and its error message.
    if (!picked || !view)
        co_return;
    // An unreadable file goes on to the root zone; one grown past the limit is refused like at the pick.
    QByteArray bytes;
    try {
        bytes = readPickedImageFile(*picked, config.maxBytes, config.requirements);
    } catch (const ImagePickException &failure) {
        showProfileSnack(view, failure.message());
        co_return;
    }
    QPointer<ProfileImageCropDialog> dialog =
        new ProfileImageCropDialog(session, target, config, *picked, std::move(bytes), LauncherLayer::hostFor(view));
    // The busy state is read once, as the dialog opens; later changes do not reach this setting
    // from here.
    dialog->setBarrierDismissible(!session.busy());
    auto cropping = layer::openAndWait(dialog);
    co_await cropping;
}

} // namespace velmoro
