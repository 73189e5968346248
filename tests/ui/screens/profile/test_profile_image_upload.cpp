// Replacing the avatar or cover: the targets' sizes and limits, the crop
// editor's frame maths, the box resize and JPEG output, the size check of the
// pick, and the crop dialog uploading through the session over the fake backend.
#include "await_task.h"
#include "framed_window.h"
#include "signed_in_rig.h"

#include "ui/screens/home/shell_frame.h"
#include "ui/screens/profile/image_crop_dialog.h"
#include "ui/screens/profile/image_crop_editor.h"
#include "ui/screens/profile/image_crop_geometry.h"
#include "ui/screens/profile/profile_dialog_controls.h"
#include "ui/screens/profile/profile_image_upload.h"
#include "ui/widgets/launcher_layer.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QCoro/QCoroTimer>

#include <functional>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// The file dialog's stand-in: answers after a short wait, optionally doing
// something (closing the calling view) while it is "open".
class ScriptedImagePicker final : public ProfileImageFilePicker {
public:
    ScriptedImagePicker() { setProfileImageFilePicker(this); }
    ~ScriptedImagePicker() override { setProfileImageFilePicker(nullptr); }

    std::optional<QString> answer;
    std::function<void()> whileOpen;
    QStringList labels;

    QCoro::Task<std::optional<QString>> pickImageFile(QWidget *, QString groupLabel) override
    {
        labels.append(groupLabel);
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(5);
        co_await wait;
        if (whileOpen)
            whileOpen();
        // A copy: the task's return would move from the member.
        co_return std::optional<QString>(answer);
    }
};

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Left half red, right half green: tells where a crop came from.
QImage halvesImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::green);
    return image;
}

quint32 pngCrc(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small valid PNG whose header claims the given size.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png = encoded(QImage(2, 2, QImage::Format_RGB32), "PNG");
    auto put = [&png](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    put(16, width);
    put(20, height);
    put(29, pngCrc(png.mid(12, 17)));
    return png;
}

QByteArray multipartFile(const QByteArray &body)
{
    const qsizetype part = body.indexOf("name=\"file\"");
    const qsizetype start = body.indexOf("\r\n\r\n", part) + 4;
    const qsizetype end = body.lastIndexOf("\r\n--");
    return body.mid(start, end - start);
}

QColor averageAround(const QImage &image, QPoint at)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = at.y() - 4; y <= at.y() + 4; ++y)
        for (int x = at.x() - 4; x <= at.x() + 4; ++x, ++n) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
        }
    return QColor(r / n, g / n, b / n);
}

// A signed-in player whose uploads the fake backend accepts.
struct UploadRig : SignedInRig {
    ScriptedImagePicker picker;
    QTemporaryDir files;

    UploadRig()
    {
        f.backend.route("POST", "/avatar/upload", FakeReply::json({{"type", "success"}}));
        f.backend.route("POST", "/header/upload", FakeReply::json({{"type", "success"}}));
        signIn();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // A file of exactly `size` bytes (sparse, so large ones cost nothing).
    QString sizedFile(const QString &name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.resize(size);
        return path;
    }
};

ProfileImageCropDialog *openDialogOf(QWidget &view)
{
    ProfileImageCropDialog *dialog = nullptr;
    // A null answer fails the caller's check.
    (void)QTest::qWaitFor(
        [&] {
            dialog = view.findChild<ProfileImageCropDialog *>();
            return dialog && !dialog->editor()->isLoading();
        },
        3000);
    return dialog;
}

QString snackOf(QWidget &view)
{
    const auto *bars = view.findChild<ShellSnackBars *>();
    return bars ? bars->shownText() : QString();
}

} // namespace

class ProfileImageUploadTest : public QObject {
    Q_OBJECT
private slots:
    void targetConfigs()
    {
        const AppStrings texts(QStringLiteral("en"));
        const CropTargetConfig avatar = CropTargetConfig::forTarget(texts, ProfileImageTarget::avatar);
        QCOMPARE(avatar.title, "Change avatar");
        QCOMPARE(avatar.requirements, "JPG or PNG up to 10 MB. Avatar will be saved as 512x512.");
        QCOMPARE(avatar.aspectRatio, 1.0);
        QCOMPARE(QSize(avatar.outputWidth, avatar.outputHeight), QSize(512, 512));
        QCOMPARE(avatar.maxBytes, 10485760);
        const CropTargetConfig cover = CropTargetConfig::forTarget(texts, ProfileImageTarget::header);
        QCOMPARE(cover.title, "Change cover");
        QCOMPARE(cover.requirements, "JPG or PNG up to 15 MB. Cover will be saved as 1600x400.");
        QCOMPARE(cover.aspectRatio, 4.0);
        QCOMPARE(QSize(cover.outputWidth, cover.outputHeight), QSize(1600, 400));
        QCOMPARE(cover.maxBytes, 15728640);
        QCOMPARE(image_crop::fileSizeText(1572864), "1.5 MB");
    }

    void initialFrame_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("square in a wide image") << QSizeF(1000, 500) << 1.0 << QRectF(280, 30, 440, 440);
        QTest::newRow("cover in a square image") << QSizeF(1000, 1000) << 4.0 << QRectF(60, 390, 880, 220);
        QTest::newRow("cover in a cover-shaped image") << QSizeF(400, 100) << 4.0 << QRectF(24, 6, 352, 88);
        QTest::newRow("square in a tall image") << QSizeF(300, 900) << 1.0 << QRectF(18, 318, 264, 264);
    }
    void initialFrame()
    {
        QFETCH(QSizeF, image);
        QFETCH(double, aspect);
        QFETCH(QRectF, frame);
        QCOMPARE(image_crop::initialCropRect(image, aspect), frame);
        // Shown in any editor size, the frame maps back onto the same image pixels.
        const CropViewState view = image_crop::initialView(image, QSizeF(640, 480), aspect);
        QCOMPARE(image_crop::cropRectInImage(view, image), frame.toRect());
    }

    void viewStaysOnTheImage()
    {
        const QSizeF image(800, 400);
        const QSizeF area(600, 400);
        const CropViewState start = image_crop::initialView(image, area, 1.0);
        auto covers = [&](const CropViewState &v) {
            return image_crop::imageRectInView(v, image).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(v.frame);
        };
        // Panning far, or zooming far out, never uncovers the frame.
        const CropViewState far = image_crop::panned(start, image, QPointF(5000, -5000));
        QVERIFY(covers(far));
        QCOMPARE(far.frame, start.frame);
        const CropViewState out = image_crop::zoomed(start, image, area, 0.01, QPointF(300, 200));
        QVERIFY(covers(out));
        QCOMPARE(out.scale, start.frame.height() / image.height());
        // Zooming in keeps the image point under the pointer.
        const QPointF anchor(250, 180);
        const CropViewState in = image_crop::zoomed(start, image, area, 2.0, anchor);
        QCOMPARE((anchor - in.offset) / in.scale, (anchor - start.offset) / start.scale);
        QCOMPARE(image_crop::cropRectInImage(in, image).size(), QSize(176, 176));
        // Dragging a corner keeps the ratio and the opposite corner, and stops at the image's edge.
        const CropViewState wide = image_crop::initialView(image, area, 4.0);
        const CropViewState dragged =
            image_crop::cornerDragged(wide, image, area, 4.0, CropCorner::bottomRight, QPointF(2000, 2000));
        QCOMPARE(dragged.frame.topLeft(), wide.frame.topLeft());
        QCOMPARE(dragged.frame.width() / dragged.frame.height(), 4.0);
        QVERIFY(covers(dragged));
        QVERIFY(qFuzzyCompare(dragged.frame.right(), image_crop::imageRectInView(wide, image).right()));
        QVERIFY(image_crop::wheelZoomFactor(120) > 1.0 && image_crop::wheelZoomFactor(-120) < 1.0);
        QCOMPARE(image_crop::wheelZoomFactor(120), 1.05);
    }

    void editorGestures()
    {
        ImageCropEditor editor(1.0, true);
        editor.resize(400, 300);
        editor.show();
        editor.setImage(encoded(halvesImage(400, 300), "PNG"));
        QTRY_VERIFY(!editor.isLoading());
        const QRect start = editor.cropRect();
        QCOMPARE(start, QRect(68, 18, 264, 264));
        auto wheel = [&editor](int delta) {
            const QPointF at = editor.view().frame.center();
            QWheelEvent event(at, editor.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&editor, &event);
        };
        // A run of wheel steps zooms in as one step of the history.
        wheel(120);
        wheel(120);
        QCOMPARE(editor.undoCount(), 1);
        QVERIFY(editor.cropRect().width() < start.width());
        QCOMPARE(editor.cropRect().center(), start.center());

        // A corner dragged inwards: the opposite corner stays, the frame stays square.
        const QRectF frame = editor.view().frame;
        const QPoint inwards = (frame.bottomRight() - QPointF(60, 20)).toPoint();
        QTest::mousePress(&editor, Qt::LeftButton, {}, frame.bottomRight().toPoint());
        QTest::mouseMove(&editor, inwards);
        QTest::mouseRelease(&editor, Qt::LeftButton, {}, inwards);
        QCOMPARE(editor.undoCount(), 2);
        QCOMPARE(editor.view().frame.topLeft(), frame.topLeft());
        QVERIFY(qAbs(editor.view().frame.width() - (frame.width() - 20)) < 1.0);
        QCOMPARE(editor.view().frame.width(), editor.view().frame.height());

        // Dragging inside the frame moves the image: the crop slides the other way.
        const QRect beforePan = editor.cropRect();
        const QPoint middle = editor.view().frame.center().toPoint();
        QTest::mousePress(&editor, Qt::LeftButton, {}, middle);
        QTest::mouseMove(&editor, middle + QPoint(-30, 0));
        QTest::mouseRelease(&editor, Qt::LeftButton, {}, middle + QPoint(-30, 0));
        QVERIFY(editor.cropRect().x() > beforePan.x());
        QCOMPARE(editor.cropRect().y(), beforePan.y());
        QCOMPARE(editor.undoCount(), 3);

        for (int i = 0; i < 3; ++i)
            editor.undo();
        QCOMPARE(editor.cropRect(), start);
        QCOMPARE(editor.redoCount(), 3);
    }

    // Fingers on a touch screen and the touchpad's zoom: a pinch zooms about the
    // fingers' middle, two fingers moving together pan, each gesture is one step.
    void editorTouchGestures()
    {
        ImageCropEditor editor(1.0, true);
        editor.resize(400, 300);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.setImage(encoded(halvesImage(400, 300), "PNG"));
        QTRY_VERIFY(!editor.isLoading());
        const QRect start = editor.cropRect();
        const QPoint middle = editor.view().frame.center().toPoint();
        static QPointingDevice *const screen = QTest::createTouchDevice();
        const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2; };

        // The fingers move apart to twice their distance: the crop halves about the same centre.
        QTest::touchEvent(&editor, screen).press(0, middle - QPoint(40, 0)).press(1, middle + QPoint(40, 0));
        QTest::touchEvent(&editor, screen).move(0, middle - QPoint(80, 0)).move(1, middle + QPoint(80, 0));
        QCOMPARE(editor.undoCount(), 0); // nothing is a step before the fingers lift
        QTest::touchEvent(&editor, screen).release(0, middle - QPoint(80, 0)).release(1, middle + QPoint(80, 0));
        QCOMPARE(editor.undoCount(), 1);
        const QRect pinched = editor.cropRect();
        QVERIFY2(qAbs(pinched.width() - start.width() / 2) <= 1, qPrintable(QString::number(pinched.width())));
        QVERIFY(near(pinched.center(), start.center()));

        // Both fingers to the left: the image follows, the crop slides right.
        QTest::touchEvent(&editor, screen).press(0, middle - QPoint(30, 0)).press(1, middle + QPoint(30, 0));
        QTest::touchEvent(&editor, screen).move(0, middle - QPoint(60, 0)).move(1, middle);
        QTest::touchEvent(&editor, screen).release(0, middle - QPoint(60, 0)).release(1, middle);
        QCOMPARE(editor.undoCount(), 2);
        QCOMPARE(editor.cropRect().size(), pinched.size());
        QVERIFY(editor.cropRect().x() > pinched.x());
        QCOMPARE(editor.cropRect().y(), pinched.y());

        // The touchpad's native zoom, half again larger, as one step.
        QPointingDevice pad(QStringLiteral("test touchpad"), 9001, QInputDevice::DeviceType::TouchPad,
                            QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 2, 0);
        const QRect beforeZoom = editor.cropRect();
        const QPointF at = editor.view().frame.center();
        const auto gesture = [&](Qt::NativeGestureType type, double value) {
            QNativeGestureEvent event(type, &pad, 2, at, at, editor.mapToGlobal(at), value, QPointF());
            QApplication::sendEvent(&editor, &event);
        };
        gesture(Qt::BeginNativeGesture, 0);
        gesture(Qt::ZoomNativeGesture, 0.25);
        gesture(Qt::ZoomNativeGesture, 0.2);
        gesture(Qt::EndNativeGesture, 0);
        QCOMPARE(editor.undoCount(), 3);
        QVERIFY2(qAbs(editor.cropRect().width() - beforeZoom.width() / 1.5) <= 1,
                 qPrintable(QString::number(editor.cropRect().width())));
        QVERIFY(near(editor.cropRect().center(), beforeZoom.center()));

        editor.undo();
        editor.undo();
        editor.undo();
        QCOMPARE(editor.cropRect(), start);
    }

    void resizeAveragesAreas()
    {
        // Halves collapse into one pixel each.
        const QImage halves = image_crop::resizeByAreaAverage(halvesImage(4, 2), QSize(2, 1));
        QCOMPARE(halves.size(), QSize(2, 1));
        QCOMPARE(halves.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(halves.pixelColor(1, 0), QColor(0, 255, 0));
        // Three pixels into two: each output pixel weighs one source pixel fully and the middle one by half.
        QImage stripe(3, 1, QImage::Format_RGB32);
        stripe.setPixel(0, 0, qRgb(0, 0, 0));
        stripe.setPixel(1, 0, qRgb(255, 255, 255));
        stripe.setPixel(2, 0, qRgb(0, 0, 0));
        const QImage shrunk = image_crop::resizeByAreaAverage(stripe, QSize(2, 1));
        QCOMPARE(shrunk.pixelColor(0, 0), QColor(85, 85, 85));
        QCOMPARE(shrunk.pixelColor(1, 0), QColor(85, 85, 85));
        // Growing repeats pixels; transparency comes out over white, not black.
        QImage clear(1, 1, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const QImage grown = image_crop::resizeByAreaAverage(clear, QSize(3, 2));
        QCOMPARE(grown.size(), QSize(3, 2));
        QCOMPARE(grown.pixelColor(2, 1), QColor(255, 255, 255));
    }

    void jpegOutput()
    {
        // Whatever the crop's size, the result is the target's exact size as JPEG.
        for (const QSize crop : {QSize(300, 77), QSize(4000, 1000), QSize(13, 13)}) {
            const QByteArray jpeg =
                image_crop::resizeAndEncodeJpeg(encoded(halvesImage(crop.width(), crop.height()), "PNG"), 1600, 400);
            QBuffer buffer;
            buffer.setData(jpeg);
            QImageReader reader(&buffer);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size(), QSize(1600, 400));
        }
        for (const QByteArray &bad : {QByteArray("not an image"), QByteArray(), pngClaiming(20000, 20000)}) {
            try {
                image_crop::resizeAndEncodeJpeg(bad, 512, 512);
                QFAIL("no failure");
            } catch (const ImageFormatError &error) {
                QCOMPARE(QString::fromUtf8(error.what()), "Invalid image");
            }
        }
        // The bound is read from the header: the claim alone is refused, a real small image is not.
        QVERIFY(image_crop::decodeBounded(pngClaiming(20000, 20000)).isNull());
        QVERIFY(!image_crop::decodeBounded(encoded(halvesImage(8, 8), "PNG")).isNull());
    }

    void sizeLimitAtTheBoundary()
    {
        UploadRig rig;
        QWidget view;
        view.show();
        const CropTargetConfig cover = CropTargetConfig::forTarget(rig.session->strings(), ProfileImageTarget::header);
        rig.picker.answer = rig.sizedFile("exact.png", 15728640);
        const auto exact = awaitTask(pickProfileImageFile(&view, cover, "Images"));
        QVERIFY(exact);
        QCOMPARE(exact->name, "exact.png");

        // One byte more: the snack bar with the requirements, and no dialog.
        rig.picker.answer = rig.sizedFile("over.png", 15728641);
        awaitTask(pickAndUploadProfileImage(&view, *rig.session, ProfileImageTarget::header));
        QCOMPARE(snackOf(view), "JPG or PNG up to 15 MB. Cover will be saved as 1600x400.");
        QVERIFY(!view.findChild<ProfileImageCropDialog *>());
        QCOMPARE(rig.picker.labels.last(), "Images");
    }

    void nothingPickedOrViewGone()
    {
        UploadRig rig;
        auto *view = new QWidget;
        view->show();
        rig.picker.answer = std::nullopt;
        awaitTask(pickAndUploadProfileImage(view, *rig.session, ProfileImageTarget::avatar));
        QVERIFY(!view->findChild<ProfileImageCropDialog *>());
        QVERIFY(snackOf(*view).isEmpty());

        // The view closes while the picker is open: the file is dropped, nothing opens.
        rig.picker.answer = rig.writeFile("a.png", encoded(halvesImage(40, 40), "PNG"));
        QPointer<QWidget> gone(view);
        rig.picker.whileOpen = [view] { delete view; };
        awaitTask(pickAndUploadProfileImage(view, *rig.session, ProfileImageTarget::avatar));
        QVERIFY(!gone);
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<ProfileImageCropDialog *>(top));
    }

    void cropAndUploadAvatar()
    {
        UploadRig rig;
        QWidget view;
        view.resize(1200, 800);
        view.show();
        rig.picker.answer = rig.writeFile("halves.png", encoded(halvesImage(300, 200), "PNG"));
        auto flow = pickAndUploadProfileImage(&view, *rig.session, ProfileImageTarget::avatar);
        ProfileImageCropDialog *dialog = openDialogOf(view);
        QVERIFY(dialog);
        QVERIFY(dialog->barrierDismissible());
        QCOMPARE(dialog->editor()->cropRect(), QRect(62, 12, 176, 176));
        QCOMPARE(dialog->findChild<QLabel *>("crop_file_size")->text(), "0.0 MB");
        QSignalSpy closed(dialog, &QDialog::finished);

        dialog->findChild<ProfilePrimaryButton *>("crop_save_button")->click();
        QTRY_COMPARE(closed.size(), 1);
        awaitTask(std::move(flow));
        const QList<FakeRequest> uploads = rig.f.backend.requestsTo("/avatar/upload");
        QCOMPARE(uploads.size(), 1);
        const QImage sent = QImage::fromData(multipartFile(uploads.first().body), "JPEG");
        QCOMPARE(sent.size(), QSize(512, 512));
        // The centred crop straddles the halves: red on the left, green on the right.
        const QColor left = averageAround(sent, QPoint(100, 256)), right = averageAround(sent, QPoint(412, 256));
        QVERIFY2(left.red() > 200 && left.green() < 60, qPrintable(left.name()));
        QVERIFY2(right.green() > 200 && right.red() < 60, qPrintable(right.name()));
        QCOMPARE(rig.session->successMessage().value_or(QString()), rig.session->strings().avatarUpdated());
    }

    // The crop opened from a dialog gives the focus back to it when it closes:
    // keys stay in the dialog, never on the screen behind it.
    void cropOverADialogHandsTheFocusBack()
    {
        UploadRig rig;
        velmoro::testing::FramedWindow framed(*rig.session);
        auto *behind = new QPushButton("Catalog", framed.page);
        behind->show();
        QSignalSpy behindPressed(behind, &QPushButton::clicked);
        auto *editor = new LauncherLayer(framed.page);
        auto *column = new QVBoxLayout(editor->card());
        auto *change = new QPushButton("Change avatar", editor->card());
        column->addWidget(new QPushButton("Save", editor->card()));
        column->addWidget(change);
        std::optional<QCoro::Task<>> flow;
        connect(change, &QPushButton::clicked, this,
                [&] { flow.emplace(pickAndUploadProfileImage(change, *rig.session, ProfileImageTarget::avatar)); });
        editor->present();
        rig.picker.answer = rig.writeFile("halves.png", encoded(halvesImage(300, 200), "PNG"));
        QTest::mouseClick(change, Qt::LeftButton);
        ProfileImageCropDialog *dialog = openDialogOf(framed.window);
        QVERIFY(dialog);
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QTest::mouseClick(dialog->findChild<ProfilePrimaryButton *>("crop_save_button"), Qt::LeftButton);
        QTRY_VERIFY(flow && flow->isReady());
        QCOMPARE(QApplication::focusWidget(), change);
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(editor->isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(behindPressed.size(), 0);
    }

    // The crop layer lies over the page beneath the title bar: the caption
    // buttons are reached and act, and a press on them keeps the layer open.
    void cropLayerLeavesTheTitleBarInReach()
    {
        UploadRig rig;
        velmoro::testing::FramedWindow framed(*rig.session);
        auto *view = new QWidget(framed.page);
        view->show();
        rig.picker.answer = rig.writeFile("halves.png", encoded(halvesImage(300, 200), "PNG"));
        auto flow = pickAndUploadProfileImage(view, *rig.session, ProfileImageTarget::avatar);
        ProfileImageCropDialog *dialog = openDialogOf(framed.window);
        QVERIFY(dialog);
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->mapTo(&framed.window, QPoint(0, 0)).y(), WindowsTitleBar::barHeight);
        const QStringList expected{"minimize", "maximize", "close"};
        const QList<QAbstractButton *> buttons = framed.captionButtons();
        for (int i = 0; i < buttons.size(); ++i) {
            QAbstractButton *button = buttons.at(i);
            QCOMPARE(framed.window.childAt(button->mapTo(&framed.window, button->rect().center())), button);
            QCOMPARE(velmoro::testing::FramedWindow::widgetAtCentreOf(button), button);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(framed.control.calls.value(i), expected.at(i));
            QVERIFY(dialog->isVisible());
        }
        // A short window: the preview gives way, so no line of the side panel lies over another.
        const auto bottomOf = [&](const char *key) {
            const QWidget *w = dialog->findChild<QWidget *>(key);
            return w->mapTo(dialog, QPoint(0, w->height())).y();
        };
        const auto topOf = [&](const char *key) {
            return dialog->findChild<QWidget *>(key)->mapTo(dialog, QPoint()).y();
        };
        QTRY_VERIFY(bottomOf("crop_preview") <= topOf("crop_file_name"));
        QVERIFY(bottomOf("crop_file_name") <= topOf("crop_file_size"));
        QVERIFY(bottomOf("crop_save_button") <= bottomOf("crop_side_panel"));

        // Escape still closes it: the layer holds the keyboard.
        QSignalSpy closed(dialog, &QDialog::finished);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(closed.size(), 1);
        awaitTask(std::move(flow));
    }

    void coverUploadAndRefusal()
    {
        UploadRig rig;
        QWidget view;
        view.resize(1200, 800);
        view.show();
        rig.f.backend.route("POST", "/header/upload", FakeReply::json({{"type", "error"}, {"error", 14}}));
        rig.picker.answer = rig.writeFile("wide.jpg", encoded(halvesImage(900, 300), "JPEG"));
        auto flow = pickAndUploadProfileImage(&view, *rig.session, ProfileImageTarget::header);
        ProfileImageCropDialog *dialog = openDialogOf(view);
        QVERIFY(dialog);
        auto *save = dialog->findChild<ProfilePrimaryButton *>("crop_save_button");
        save->click();
        QTRY_VERIFY(!dialog->processing());
        // Refused: the dialog stays, Crop and save works again, the session carries the error.
        QVERIFY(dialog->isVisible());
        QVERIFY(save->isEnabled() && !save->isBusy());
        QVERIFY(!dialog->error());
        QVERIFY(rig.session->errorMessage());
        const QList<FakeRequest> tries = rig.f.backend.requestsTo("/header/upload");
        QCOMPARE(tries.size(), 1);
        QCOMPARE(QImage::fromData(multipartFile(tries.first().body), "JPEG").size(), QSize(1600, 400));

        rig.f.backend.route("POST", "/header/upload", FakeReply::json({{"type", "success"}}));
        QSignalSpy closed(dialog, &QDialog::finished);
        save->click();
        QTRY_COMPARE(closed.size(), 1);
        awaitTask(std::move(flow));
    }

    void undecodableAndReplace()
    {
        UploadRig rig;
        QWidget view;
        view.resize(1200, 800);
        view.show();
        rig.picker.answer = rig.writeFile("broken.png", QByteArray(2048, 'x'));
        auto flow = pickAndUploadProfileImage(&view, *rig.session, ProfileImageTarget::avatar);
        ProfileImageCropDialog *dialog = openDialogOf(view);
        QVERIFY(dialog);
        dialog->findChild<ProfilePrimaryButton *>("crop_save_button")->click();
        QTRY_VERIFY(!dialog->processing());
        QCOMPARE(dialog->error().value_or(QString()), "Invalid image");
        QCOMPARE(dialog->findChild<QLabel *>("crop_error_label")->text(), "Invalid image");
        QVERIFY(rig.f.backend.requestsTo("/avatar/upload").isEmpty());

        // Replace with a file over the limit: its requirements in the panel.
        rig.picker.answer = rig.sizedFile("huge.png", 10485761);
        dialog->findChild<ProfileSecondaryButton *>("crop_replace_button")->click();
        QTRY_COMPARE(dialog->error().value_or(QString()), "JPG or PNG up to 10 MB. Avatar will be saved as 512x512.");

        // Replace with a good file: error gone, history back to nothing to undo or redo.
        rig.picker.answer = rig.writeFile("good.png", encoded(halvesImage(200, 200), "PNG"));
        dialog->findChild<ProfileSecondaryButton *>("crop_replace_button")->click();
        QTRY_COMPARE(dialog->file().name, "good.png");
        QTRY_VERIFY(!dialog->editor()->isLoading());
        QVERIFY(!dialog->error());
        auto *undo = dialog->findChild<ProfileSecondaryButton *>("crop_undo_button");
        auto *redo = dialog->findChild<ProfileSecondaryButton *>("crop_redo_button");
        QVERIFY(!undo->isEnabled() && !redo->isEnabled());
        // A change enables Undo; undoing enables Redo; replacing again clears both.
        CropViewState moved = dialog->editor()->view();
        moved =
            image_crop::zoomed(moved, QSizeF(200, 200), QSizeF(dialog->editor()->size()), 1.5, moved.frame.center());
        dialog->editor()->applyView(moved);
        QVERIFY(undo->isEnabled() && !redo->isEnabled());
        undo->click();
        QVERIFY(!undo->isEnabled() && redo->isEnabled());
        dialog->findChild<ProfileSecondaryButton *>("crop_replace_button")->click();
        QTRY_VERIFY(!dialog->editor()->isLoading() && !redo->isEnabled());
        QVERIFY(!undo->isEnabled());

        // Opened while the session was idle: a press outside the panel closes it.
        QVERIFY(dialog->barrierDismissible());
        QSignalSpy closed(dialog, &QDialog::finished);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(closed.size(), 1);
        awaitTask(std::move(flow));
        QVERIFY(rig.f.backend.requestsTo("/avatar/upload").isEmpty());
    }
};

QTEST_MAIN(ProfileImageUploadTest)
#include "test_profile_image_upload.moc"
