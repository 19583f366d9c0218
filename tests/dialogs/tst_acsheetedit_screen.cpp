/*
 * Builds a score sheet on a new registration database and a fixture rule book, opens the editor on
 * it and compares the window's size with the primary screen's, before and after showing.
 */
#include "accompetitorsheet.h"
#include "acsheetedit.h"
#include "meldelistedb.h"
#include "quontoucharea.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

// On a real X server (1024x800): the score-sheet editor opens no higher than
// the screen's available height less 100 pixels.
class TestACSheetEditScreen : public QObject
{
    Q_OBJECT

private slots:
    void opensWithinTheScreen()
    {
        ScriptedPrompter prompter;
        QTemporaryDir dir;
        MeldeListeDB db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("melde.ldb")), false));
        ReglementDB ruleBook;
        QVERIFY(ruleBook.open(QStringLiteral(TAVIX_FIXTURE_DIR "/sheet_rulebook.ldb"), true));
        ACCompetitorData registration;
        registration.setDisci(1, true);
        ACCompetitorSheet sheet(&db, registration, &ruleBook, Competition());

        auto *editor = new ACSheetEdit(&sheet);
        // With WA_DeleteOnClose set, closing the window would free the editor ahead of the
        // explicit delete at the end.
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        const int limit = QGuiApplication::primaryScreen()->availableGeometry().height() - 100;
        const QSize wanted = editor->touchArea->sizeHint();
        // If the content fitted anyway, the height check below would not show that the limit is
        // applied.
        QVERIFY2(wanted.height() > limit, "the content is taller than the screen allows");
        QCOMPARE(editor->height(), limit);
        QCOMPARE(editor->width(), wanted.width());
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // Showing the window may resize it, so the limit is checked a second time.
        QCOMPARE(editor->height(), limit);
        delete editor;
    }
};

TAVIX_TEST_MAIN(TestACSheetEditScreen)
#include "tst_acsheetedit_screen.moc"
