/*
 * Checks a picture field that takes a logo from a file, the clipboard or a drop and gives it out
 * again by drag or copy. The cases compare the stored picture, the scaled one on the label and the
 * logoChanged signal, which can differ in size or number. initTestCase() prepares a readable
 * picture, a folder and a text file named like a picture; the data rows refer to them by name, and
 * mimeFor() turns a row into drag data for dragEnter() and drop(). Events are aimed at points
 * worked out from the label's geometry, so cases that depend on the layout show the field first
 * and wait until it is exposed.
 */
#include "logoinput.h"
#include "modaldriver.h"
#include "testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {

// A new pixmap has undefined content, so it is filled before use. The tests tell pictures apart by
// their size, not by their colour.
QPixmap picture(int width, int height, Qt::GlobalColor colour = Qt::blue)
{
    QPixmap p(width, height);
    p.fill(colour);
    return p;
}

QByteArray pngBytes(const QPixmap &p)
{
    // The buffer writes straight into this array, which therefore holds the whole picture once
    // save() has returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    p.save(&buffer, "PNG");
    return bytes;
}

// The answer of the file chooser: the file typed into its name field.
ModalDriver::Step chooseFile(const QString &path)
{
    ModalDriver::Step step;
    // This is the object name of the name field in Qt's own file dialog; a native dialog has no
    // such child widget.
    step.fields.insert(QStringLiteral("fileNameEdit"), path);
    step.button = QStringLiteral("accept");
    return step;
}

// Drops are handed to the field directly: the application does not deliver a
// drop event that no drag of its own produced.
class DropTarget : public LogoInput
{
public:
    using LogoInput::dropEvent;
    using LogoInput::LogoInput;
};

// geometry() is given in the coordinates of the label's parent. The point fits events sent to the
// field as long as the label is its direct child.
QPoint labelCentre(const LogoInput &logo)
{
    return logo.pictureLabel()->geometry().center();
}

// The application sends a drag's moves, its drop and its leave to the widget
// that accepted the drag's enter. A case's drag ends with a leave, so that the
// next case's drag events never go to a field of a case that is over.
class DragSession
{
public:
    explicit DragSession(QWidget *target)
        : m_target(target)
    {
    }
    // Sending the leave from the destructor covers a QCOMPARE or QVERIFY that fails and returns
    // early. Declare the session after the field, so that it is destroyed first and its target
    // still exists.
    ~DragSession()
    {
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_target, &leave);
    }
    // A copy would send a second leave to the same field.
    DragSession(const DragSession &) = delete;
    DragSession &operator=(const DragSession &) = delete;

private:
    // Not owned; it has to outlive the session.
    QWidget *m_target;
};

} // namespace

class TestLogoInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyField();
    void keepsWithinMaximum_data();
    void keepsWithinMaximum();
    void laterMaximumKeepsPicture();
    void dataAndSetLogo();
    void clickOpensChooser();
    void pressWithoutClick();
    void dragOut();
    void dragEnter_data();
    void dragEnter();
    void dragMoveOnlyOverPicture();
    void drop_data();
    void drop();
    void contextMenu();
    void contextMenuOnlyOnPicture();

private:
    QTemporaryDir dir;
    QString pngFile;
};

void TestLogoInput::initTestCase()
{
    QVERIFY(dir.isValid());
    pngFile = dir.filePath("wappen.png");
    QVERIFY(picture(40, 20, Qt::green).save(pngFile));
    // The folder has to exist, so that a URL to it is refused for being a folder and not for being
    // missing.
    QVERIFY(QDir(dir.path()).mkpath("ordner"));
    // The name promises a picture but the content cannot be decoded. The file is closed, and so
    // fully written, when this function returns.
    QFile text(dir.filePath("kein-bild.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("kein Bild");
}

void TestLogoInput::emptyField()
{
    // The last argument decides whether the field gets its two buttons, one to choose a file and
    // one to clear; with false there are none.
    LogoInput logo(nullptr, QSize(75, 75), true);
    QCOMPARE(logo.pictureLabel()->text(), QString("LOGO"));
    logo.setMaxSize(QSize(300, 300));
    // The placeholder names the maximum once one is set. The label stays at 75x75, because the
    // maximum limits the stored picture and not the widget.
    QCOMPARE(logo.pictureLabel()->text(), QString("LOGO\n300x300"));
    QCOMPARE(logo.pictureLabel()->size(), QSize(75, 75));
    QCOMPARE(logo.pictureLabel()->toolTip(),
             QString("Bild per Drag&Drop oder über das Contextmenü einfügen"));
    QCOMPARE(logo.pictureLabel()->palette().color(QPalette::Window), QColor("#FEFEFE"));
    QCOMPARE(logo.pictureLabel()->frameStyle(), 2);
    QVERIFY(logo.acceptDrops());
    QStringList tips;
    for (QPushButton *button : logo.findChildren<QPushButton *>())
        tips << button->toolTip();
    QCOMPARE(tips, QStringList({"Öffnet Dialog zur Dateiauswahl", "Löscht as Logo"}));

    LogoInput bare(nullptr, QSize(50, 40), false);
    QVERIFY(bare.findChildren<QPushButton *>().isEmpty());
    bare.setDisplaySize(QSize(60, 30));
    QCOMPARE(bare.pictureLabel()->size(), QSize(60, 30));
}

void TestLogoInput::keepsWithinMaximum_data()
{
    // "kept" is the stored picture after fitting into 300x300, "shown" the one scaled into the
    // 75x75 label. Both steps keep the aspect ratio.
    QTest::addColumn<QSize>("given");
    QTest::addColumn<QSize>("kept");
    QTest::addColumn<QSize>("shown");
    // 600x300 is halved to 300x150. For the label it is scaled by 75 / 300, which makes 75 x 37.5,
    // and the half pixel is dropped.
    QTest::newRow("wide, too large") << QSize(600, 300) << QSize(300, 150) << QSize(75, 37);
    // Here the height decides: 300 / 900 makes 100x300, and 75 / 300 then makes 25x75.
    QTest::newRow("high, too large") << QSize(300, 900) << QSize(100, 300) << QSize(25, 75);
    QTest::newRow("smaller stays") << QSize(200, 100) << QSize(200, 100) << QSize(75, 37);
    // The stored picture keeps its 10x10, but the label does enlarge it for display.
    QTest::newRow("tiny is not enlarged") << QSize(10, 10) << QSize(10, 10) << QSize(75, 75);
}

void TestLogoInput::keepsWithinMaximum()
{
    QFETCH(QSize, given);
    QFETCH(QSize, kept);
    QFETCH(QSize, shown);
    LogoInput logo(nullptr, QSize(75, 75), false);
    logo.setMaxSize(QSize(300, 300));
    QSignalSpy changed(&logo, &LogoInput::logoChanged);
    logo.setPixmap(picture(given.width(), given.height()));
    QCOMPARE(logo.pixmap().size(), kept);
    QCOMPARE(logo.pictureLabel()->pixmap(Qt::ReturnByValue).size(), shown);
    // One call gives one signal, and it carries the reduced picture, not the one passed in.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QPixmap>().size(), kept);
}

void TestLogoInput::laterMaximumKeepsPicture()
{
    LogoInput logo(nullptr, QSize(75, 75), false);
    logo.setPixmap(picture(600, 300)); // no maximum yet: kept as given
    QCOMPARE(logo.pixmap().size(), QSize(600, 300));
    // The maximum takes effect when a picture is set. Lowering it later leaves the stored 600x300
    // alone, although that is now over the limit.
    logo.setMaxSize(QSize(300, 300));
    QCOMPARE(logo.pixmap().size(), QSize(600, 300));
    QCOMPARE(logo.pictureLabel()->pixmap(Qt::ReturnByValue).size(), QSize(75, 37));
}

void TestLogoInput::dataAndSetLogo()
{
    LogoInput logo(nullptr, QSize(75, 75), false);
    QVERIFY(logo.data().isEmpty());
    logo.setPixmap(picture(30, 20));
    const QByteArray png = logo.data();
    // data() encodes as PNG unless a format is named. This check and the one for BMP look at the
    // leading bytes that mark each file type.
    QVERIFY(png.startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(png).size(), QSize(30, 20));
    QVERIFY(logo.data("BMP").startsWith("BM"));

    QSignalSpy changed(&logo, &LogoInput::logoChanged);
    logo.setLogo(pngBytes(picture(12, 8)));
    QCOMPARE(logo.pixmap().size(), QSize(12, 8));
    // Bytes that cannot be decoded clear the field and send a signal with a null pixmap. A failed
    // drop differs: there the old picture stays.
    logo.setLogo("kein Bild");
    QVERIFY(logo.pixmap().isNull());
    QCOMPARE(logo.pictureLabel()->text(), QString("LOGO"));
    QCOMPARE(changed.size(), 2);
    QVERIFY(changed.at(1).at(0).value<QPixmap>().isNull());
}

void TestLogoInput::clickOpensChooser()
{
    LogoInput logo(nullptr, QSize(75, 75), true);
    logo.show();
    // The label gets its final position from the layout when the field is shown; a point taken
    // earlier could miss it.
    QVERIFY(QTest::qWaitForWindowExposed(&logo));
    ModalDriver driver;
    // Queued before the click, because the chooser runs its own event loop inside the mouse call
    // that opens it.
    driver.step(chooseFile(pngFile));
    QTest::mousePress(&logo, Qt::LeftButton, Qt::NoModifier, labelCentre(logo));
    QTest::mouseRelease(&logo, Qt::LeftButton, Qt::NoModifier, labelCentre(logo));
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen().at(0).className, QString("QFileDialog"));
    QCOMPARE(driver.seen().at(0).title, QString("Open File"));
    QCOMPARE(logo.pixmap().size(), QSize(40, 20));

    // A cancelled chooser changes nothing; an unreadable file clears the picture.
    QSignalSpy changed(&logo, &LogoInput::logoChanged);
    driver.press("reject");
    logo.loadLogo();
    QCOMPARE(logo.pixmap().size(), QSize(40, 20));
    QCOMPARE(changed.size(), 0);
    driver.step(chooseFile(dir.filePath("kein-bild.png")));
    logo.loadLogo();
    QVERIFY(logo.pixmap().isNull());
    // The spy was created after the first choice and the cancelled chooser sent nothing, so this
    // one signal comes from the unreadable file.
    QCOMPARE(changed.size(), 1);
}

void TestLogoInput::pressWithoutClick()
{
    LogoInput logo(nullptr, QSize(75, 75), true);
    logo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logo));
    ModalDriver driver;
    // Makes sure that (0, 0) lies on the picture. Otherwise the click would open nothing simply
    // because it missed, and the check would show nothing.
    QVERIFY(logo.pictureLabel()->geometry().contains(QPoint(0, 0)));
    // A press at the widget's own (0, 0) counts as no press.
    QTest::mousePress(&logo, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    QTest::mouseRelease(&logo, Qt::LeftButton, Qt::NoModifier, QPoint(0, 0));
    // A right click and a press beside the picture open nothing either.
    QTest::mousePress(&logo, Qt::RightButton, Qt::NoModifier, labelCentre(logo));
    QTest::mouseRelease(&logo, Qt::RightButton, Qt::NoModifier, labelCentre(logo));
    // Two pixels from the right edge, which lies beside the label because this field is built with
    // buttons.
    const QPoint beside(logo.width() - 2, logo.height() / 2);
    QVERIFY(!logo.pictureLabel()->geometry().contains(beside));
    QTest::mousePress(&logo, Qt::LeftButton, Qt::NoModifier, beside);
    QTest::mouseRelease(&logo, Qt::LeftButton, Qt::NoModifier, beside);
    // Gives a chooser that opens late, through the event loop, time to appear before the list is
    // checked.
    QTest::qWait(100);
    QVERIFY(driver.seen().isEmpty());
}

void TestLogoInput::dragOut()
{
    LogoInput logo(nullptr, QSize(75, 75), false);
    logo.setPixmap(picture(20, 10));
    // The pointer takes over the data and deletes it, as a QDrag would if it had been given the
    // data.
    std::unique_ptr<QMimeData> mime(logo.createDragData());
    QCOMPARE(mime->formats(), QStringList("image/png"));
    QCOMPARE(QImage::fromData(mime->data("image/png"), "PNG").size(), QSize(20, 10));

    // Moving the start-drag distance drags instead of opening the chooser.
    logo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logo));
    ModalDriver driver;
    const QPoint start = labelCentre(logo);
    QTest::mousePress(&logo, Qt::LeftButton, Qt::NoModifier, start);
    // Moves by exactly startDragDistance(), the smallest distance that has to count as a drag. The
    // event is built by hand so that it reports the left button as held.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(QApplication::startDragDistance(), 0), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&logo, &move);
    // The release is back on the picture, so the move in between is the one thing that keeps it
    // from counting as a click.
    QTest::mouseRelease(&logo, Qt::LeftButton, Qt::NoModifier, start);
    QTest::qWait(100);
    QVERIFY(driver.seen().isEmpty());
    QCOMPARE(logo.pixmap().size(), QSize(20, 10)); // the field keeps its picture
}

void TestLogoInput::dragEnter_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    // The values name entries made in initTestCase(), apart from "fehlt.png", which is missing on
    // purpose.
    QTest::newRow("file URL") << "url"
                              << "wappen.png" << true;
    QTest::newRow("folder URL") << "url"
                                << "ordner" << false;
    QTest::newRow("missing file URL") << "url"
                                      << "fehlt.png" << false;
    QTest::newRow("file as text with line break") << "text"
                                                  << "wappen.png\r\n"
                                                  << true;
    QTest::newRow("folder as text") << "text"
                                    << "ordner" << false;
    QTest::newRow("image data") << "image"
                                << "" << true;
    // The format neither begins with "image/" nor is all lower case, yet it has to count as
    // picture data.
    QTest::newRow("image format") << "format"
                                  << "application/x-Image-bmp" << true;
    // The folder alone is refused; the image beside it has to be enough for the drag to be
    // accepted.
    QTest::newRow("folder URL with image") << "url+image"
                                           << "ordner" << true;
    QTest::newRow("other text") << "plain"
                                << "Hallo" << false;
}

// Builds the drag data for one row; the caller owns it. The conditions do not exclude each other:
// "url+image" begins with "url" and ends with "image", so it gets both. Image data is 16x8, format
// bytes are 9x9 and the file is 40x20, so drop() can tell from the size which source was used.
static QMimeData *mimeFor(const QString &kind, const QString &value, const QTemporaryDir &dir)
{
    auto *mime = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(dir.filePath(value.trimmed()));
    if (kind.startsWith("url"))
        mime->setUrls({url});
    // Puts back the end that trimming cut from the file name: "wappen.png\r\n" has 12 characters
    // and 10 after trimming, so mid(10) appends the line break to the URL.
    if (kind == "text")
        mime->setText(url.toString() + value.mid(value.trimmed().size()));
    if (kind == "plain")
        mime->setText(value);
    if (kind.endsWith("image"))
        mime->setImageData(QImage(16, 8, QImage::Format_RGB32));
    if (kind == "format")
        mime->setData(value, pngBytes(picture(9, 9)));
    return mime;
}

void TestLogoInput::dragEnter()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    LogoInput logo(nullptr, QSize(75, 75), false);
    DragSession drag(&logo);
    std::unique_ptr<QMimeData> mime(mimeFor(kind, value, dir));
    QDragEnterEvent enter(labelCentre(logo), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    // Starts as refused, so an accepted event shows that the field itself accepted it.
    enter.setAccepted(false);
    QApplication::sendEvent(&logo, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
}

void TestLogoInput::dragMoveOnlyOverPicture()
{
    LogoInput logo(nullptr, QSize(75, 75), true);
    logo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logo));
    QMimeData mime;
    mime.setImageData(QImage(4, 4, QImage::Format_RGB32));
    DragSession drag(&logo);
    QDragEnterEvent enter(labelCentre(logo), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&logo, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent over(labelCentre(logo), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    over.setAccepted(false);
    QApplication::sendEvent(&logo, &over);
    QVERIFY(over.isAccepted());
    QDragMoveEvent beside(QPoint(logo.width() - 2, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts as accepted, the opposite of the move before, so the refusal has to come from the
    // field.
    beside.setAccepted(true);
    QApplication::sendEvent(&logo, &beside);
    QVERIFY(!beside.isAccepted());
}

void TestLogoInput::drop_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    // An invalid size marks the rows in which the drop has to fail.
    QTest::addColumn<QSize>("size");
    // Holds a 40x20 file and a 16x8 image; the expected 16x8 means that image data goes before the
    // file.
    QTest::newRow("image data first") << "url+image"
                                      << "wappen.png" << QSize(16, 8);
    QTest::newRow("file URL") << "url"
                              << "wappen.png" << QSize(40, 20);
    QTest::newRow("file as text with line break") << "text"
                                                  << "wappen.png\r\n"
                                                  << QSize(40, 20);
    QTest::newRow("image format bytes") << "format"
                                        << "image/png" << QSize(9, 9);
    QTest::newRow("unreadable file") << "url"
                                     << "kein-bild.png" << QSize();
    QTest::newRow("other text") << "plain"
                                << "Hallo" << QSize();
}

void TestLogoInput::drop()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QSize, size);
    DropTarget logo(nullptr, QSize(75, 75), false);
    // No row expects 5x5 from a drop, so a picture left in place cannot be taken for a dropped
    // one.
    logo.setPixmap(picture(5, 5));
    std::unique_ptr<QMimeData> mime(mimeFor(kind, value, dir));
    QDropEvent drop(labelCentre(logo), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    logo.dropEvent(&drop);
    QCOMPARE(drop.isAccepted(), size.isValid());
    // A drop that fails keeps the picture.
    QCOMPARE(logo.pixmap().size(), size.isValid() ? size : QSize(5, 5));
}

void TestLogoInput::contextMenu()
{
    QClipboard *clipboard = QApplication::clipboard();
    // Replaces whatever the clipboard held before the test, because a picture there would enable
    // Paste.
    clipboard->setText("kein Bild");
    LogoInput logo(nullptr, QSize(75, 75), false);
    // Lists the entries with + for enabled and - for disabled. It builds a new menu on each call,
    // so the list reflects the picture and the clipboard at that moment.
    auto entries = [&logo]() {
        std::unique_ptr<QMenu> menu(logo.createContextMenu(nullptr));
        QStringList list;
        for (QAction *action : menu->actions())
            list << action->text() + (action->isEnabled() ? "+" : "-");
        return list;
    };
    QCOMPARE(entries(), QStringList({"&Copy-", "&Paste-"}));
    clipboard->setImage(QImage(7, 3, QImage::Format_RGB32));
    QCOMPARE(entries(), QStringList({"&Copy-", "&Paste+"}));

    // Paste, copy and delete through the menu's actions.
    {
        // Actions are triggered by position: 0 copies, 1 pastes and 2 deletes, the last being
        // there only while the field has a picture.
        std::unique_ptr<QMenu> menu(logo.createContextMenu(nullptr));
        menu->actions().at(1)->trigger();
    }
    QCOMPARE(logo.pixmap().size(), QSize(7, 3));
    // Takes the picture off the clipboard, so the 7x3 image found there later must come from the
    // Copy action.
    clipboard->setText("kein Bild");
    QCOMPARE(entries(), QStringList({"&Copy+", "&Paste-", "Delete+"}));
    {
        std::unique_ptr<QMenu> menu(logo.createContextMenu(nullptr));
        menu->actions().at(0)->trigger();
    }
    QCOMPARE(clipboard->image().size(), QSize(7, 3));
    {
        std::unique_ptr<QMenu> menu(logo.createContextMenu(nullptr));
        menu->actions().at(2)->trigger();
    }
    QVERIFY(logo.pixmap().isNull());
}

void TestLogoInput::contextMenuOnlyOnPicture()
{
    LogoInput logo(nullptr, QSize(75, 75), true);
    logo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logo));
    QStringList opened;
    // An open menu may block sendEvent() in its own event loop, so a timer set beforehand notes
    // the entries and closes it. Without a menu the list stays empty.
    auto closeMenu = [&opened]() {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                opened << action->text();
            menu->close();
        }
    };
    const QPoint beside(logo.width() - 2, logo.height() / 2);
    QContextMenuEvent outside(QContextMenuEvent::Mouse, beside);
    // 50 ms falls within the wait of 100 ms below, so the look for a popup has taken place before
    // the list is checked.
    QTimer::singleShot(50, closeMenu);
    QApplication::sendEvent(&logo, &outside);
    QTest::qWait(100);
    QVERIFY(opened.isEmpty());

    QContextMenuEvent inside(QContextMenuEvent::Mouse, labelCentre(logo));
    QTimer::singleShot(50, closeMenu);
    QApplication::sendEvent(&logo, &inside);
    // Polls, because the timer may fire only after sendEvent() has returned. The field is empty,
    // so there is no Delete entry.
    QTRY_COMPARE(opened, QStringList({"&Copy", "&Paste"}));
}

TAVIX_TEST_MAIN(TestLogoInput)
#include "tst_logoinput.moc"
