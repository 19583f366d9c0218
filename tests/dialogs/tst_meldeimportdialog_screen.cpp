/*
 * Runs the interactive import of a registration naming sixty clubs and looks at its confirmation
 * box while that box is still open. A rulebook and a new database are opened once, and the
 * database is also handed to QuonProps. The test writes the registration into a temporary
 * directory and queues two steps in ModalDriver before calling importFile(), which blocks until
 * both dialogs are done. The second step only copies geometry, buttons and text into local
 * variables; the checks on them follow after the import has returned.
 */
#include "meldeimportdialog.h"
#include "modaldriver.h"
#include "quonprops.h"
#include "registrationfile.h"
#include "reglementdb.h"
#include "screenreach.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

// On a real X server of a laptop's screen (1366x768): the interactive
// import's confirmation of a registration of many clubs stays on the screen,
// its buttons within the user's reach.
class TstMeldeImportDialogScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the database object is gone by the time the
    // directory holding its file is removed.
    WettkampfDB m_db;
    ReglementDB m_rules;

private slots:
    void initTestCase()
    {
        QVERIFY(m_rules.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
        QVERIFY(m_db.open(m_dir.filePath(QStringLiteral("wettkampf.ldb")), false));
        QuonProps::instance()->setDB(&m_db);
    }
    void cleanupTestCase() { QuonProps::instance()->setDB(nullptr); }

    void confirmationOfSixtyClubsFitsTheScreen()
    {
        // Names unlike each other, so that the reader takes none for another.
        QStringList clubs;
        // A fixed seed gives the same names on every run. Unsigned arithmetic wraps at 2^32, and
        // the letter comes from the upper 16 bits because the low bits of such a generator repeat
        // quickly: 7 becomes 3429651764, shifted 52332, modulo 26 is 20, so the first letter is u.
        quint32 seed = 7;
        for (int i = 1; i <= 60; ++i) {
            QString word;
            for (int k = 0; k < 10; ++k) {
                seed = seed * 1103515245u + 12345u;
                word += QLatin1Char(char('a' + (seed >> 16) % 26));
            }
            clubs << QStringLiteral("RV %1").arg(word);
        }
        const QString path = m_dir.filePath(QStringLiteral("sechzig.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(registrationXml(clubs, exerciseList({"1001a", "1104n", "1181a", "1301n"}), 101));
        file.close();

        QRect screen;
        QRect box;
        QStringList buttons;
        QJsonObject reach;
        QString text;
        ModalDriver driver;
        driver.step(chooseFile(path, 2));
        ModalDriver::Step look;
        // Runs while importFile() is still waiting for the dialog. If that is not a QMessageBox,
        // screen stays an empty rectangle and the width check below fails.
        look.action = [&](QWidget *dialog) {
            auto *question = qobject_cast<QMessageBox *>(dialog);
            if (!question)
                return;
            text = question->text();
            screen = question->screen()->availableGeometry();
            box = question->frameGeometry();
            for (QAbstractButton *button : question->buttons()) {
                const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
                if (button->isVisible() && screen.contains(global))
                    buttons << button->text().remove(QLatin1Char('&'));
            }
            reach = ScreenReach::controls(question);
        };
        look.button = QStringLiteral("reject");
        driver.step(look);
        MeldeImportDialog dialog(true);
        QVERIFY(!dialog.importFile(&m_db, &m_rules, false, true, false));
        QCOMPARE(driver.seen().size(), 2);
        QCOMPARE(driver.seen().at(1).title, QStringLiteral("MeldungsImport"));
        // Any other screen size fails here, so the geometry checks count only for the laptop's
        // width.
        QCOMPARE(screen.width(), 1366);
        QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("box %1,%2 %3x%4 on %5x%6")
                                                      .arg(box.x())
                                                      .arg(box.y())
                                                      .arg(box.width())
                                                      .arg(box.height())
                                                      .arg(screen.width())
                                                      .arg(screen.height())));
        QCOMPARE(buttons.size(), 2);
        QVERIFY2(reach.value(QStringLiteral("unreachable")).toArray().isEmpty(),
                 QJsonDocument(reach).toJson().constData());
        // The first clubs are named, the rest counted.
        QVERIFY2(text.contains(clubs.first() + QStringLiteral("<br>")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("weitere Vereine")), qPrintable(text));
        QVERIFY2(!text.contains(clubs.last()), qPrintable(text));
        QCOMPARE(m_db.starterCount(), 0);
    }
};

TAVIX_TEST_MAIN(TstMeldeImportDialogScreen)
#include "tst_meldeimportdialog_screen.moc"
