/*
 * Tests the help viewer and the German pages that ship with the program. One test reads the
 * shipped files directly and checks that the anchors the program jumps to exist. The others run on
 * small pages that initTestCase() writes into folders named after languages below a temporary
 * current directory. They pick languages with selectLanguage(), load a page through HelpViewer and
 * compare the visible text. The viewer is a single shared instance, so its page and history carry
 * over from one test to the next, and each test sets the languages and the page it needs.
 */
#include "helpviewer.h"
#include "languageregistry.h"
#include "testenv.h"

#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <sqlite3.h>

namespace {

// Creates the folders on the way to the file, which is how the language folders come into being.
void writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
}

} // namespace

class TstHelpViewer : public QObject
{
    Q_OBJECT

public slots:
    // Receives the addresses that would otherwise go to the desktop's browser. QDesktopServices
    // calls it by name, so it has to remain a slot with a single QUrl parameter.
    void openUrl(const QUrl &url) { m_opened << url; }

private:
    QTemporaryDir m_work;
    QList<QUrl> m_opened;

    // The plain text of the current page. Each test page has its own wording, so the text tells
    // which language folder the page came from.
    QString shown() const { return HelpViewer::instance()->browser()->toPlainText(); }

private slots:
    // The shipped German pages: the help has an anchor for every program window
    // and edit dialog, the rule-book explanations one for every exercise of the
    // shipped rule book and the paragraphs the chief's browser jumps to.
    void shippedPagesHaveTheirAnchors()
    {
        // The path starts at the binary folder and not at the temporary current directory, so the
        // real pages are read and not the ones written for the other tests.
        const QString de = TestEnv::binaryDir() + QStringLiteral("/bin/DE/");
        QFile help(de + QStringLiteral("TavixHelp.html"));
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString helpText = QString::fromUtf8(help.readAll());
        for (const char *anchor : {"TavixObmann - Qt", "TavixKampfrichter - Qt", "TavixInfoTerm - Qt",
                                   "TavixAnzeige - Qt", "TavixNetMon - Qt", "ACSheetEdit", "SportlerEdit",
                                   "VereinEdit"})
            QVERIFY2(helpText.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(anchor))), anchor);
        QVERIFY(helpText.contains(QStringLiteral("href=\"setlang:")));

        QFile rules(de + QStringLiteral("Reglement.html"));
        QVERIFY(rules.open(QIODevice::ReadOnly));
        const QString rulesText = QString::fromUtf8(rules.readAll());
        for (const char *anchor : {"Start_Einrad", "Ende_Einrad", "1.2.000", "1.4.000", "P_1.4.019", "8.1.036",
                                   "8.1.041", "8.2.000", "8.4.000", "P_8.4.027"})
            QVERIFY2(rulesText.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(anchor))), anchor);
        // The rule book is opened read-only, so a file that is not there gives an error instead of
        // a new empty database.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2((de + QStringLiteral("Reglement.ldb")).toUtf8().constData(), &db,
                                 SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT Nr FROM uebungen;", -1, &st, nullptr), SQLITE_OK);
        int codes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // SQLite owns the returned text only until the next step, so it is copied into a
            // QString right away.
            const QString code = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            QVERIFY2(rulesText.contains(QStringLiteral("name=\"%1\"").arg(code)), qPrintable(code));
            ++codes;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        // With an empty table the loop would check nothing and pass, so a minimum number of
        // exercises is required as well.
        QVERIFY(codes > 10);
    }

    // Each page tests one case by where it exists: only_de.html and only_gb.html in a single
    // folder, page.html in DE and FR but not in GB. The relative paths work because the current
    // directory is changed first.
    void initTestCase()
    {
        QDir::setCurrent(m_work.path());
        for (const char *lang : {"DE", "GB", "FR"})
            writeFile(QStringLiteral("%1/lang.txt").arg(QLatin1String(lang)), QLatin1String(lang));
        writeFile(QStringLiteral("DE/only_de.html"), QStringLiteral("<p>nur deutsch</p>"));
        writeFile(QStringLiteral("GB/only_gb.html"), QStringLiteral("<p>english only</p>"));
        writeFile(QStringLiteral("DE/page.html"), QStringLiteral("<p>Seite DE</p>"));
        writeFile(QStringLiteral("FR/page.html"), QStringLiteral("<p>page FR</p>"));
        QString longPage = QStringLiteral("<p>Anfang oben</p>");
        // The 200 paragraphs put a long distance between the text at the top and the anchor and
        // links at the end.
        for (int i = 0; i < 200; ++i)
            longPage += QStringLiteral("<p>Zeile %1</p>").arg(i);
        longPage += QStringLiteral("<p><a name=\"unten\"></a>Ende unten</p><p><a href=\"setlang:x\">setlang</a> "
                                   "<a href=\"https://example.org/x\">web</a></p>");
        writeFile(QStringLiteral("DE/long.html"), longPage);
        // With these handlers in place an external link lands in openUrl() and no browser starts
        // during the test.
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
    }

    // The chosen language comes first, then the current directory, then the second language, and
    // DE last although neither argument names it. \"gb\" is turned into capitals. So only_gb.html
    // is found in the third place and only_de.html in the fourth, while page.html comes from FR
    // although DE has one too.
    void searchPathsAndFallback()
    {
        selectLanguage(QStringLiteral("FR"), QStringLiteral("gb"));
        HelpViewer::setSource(QStringLiteral("only_gb.html"));
        QCOMPARE(HelpViewer::instance()->browser()->searchPaths(),
                 (QStringList{"FR", ".", "GB", "DE"}));
        QVERIFY(shown().contains(QStringLiteral("english only")));
        HelpViewer::setSource(QStringLiteral("only_de.html"));
        QVERIFY(shown().contains(QStringLiteral("nur deutsch")));
        HelpViewer::setSource(QStringLiteral("page.html"));
        QVERIFY(shown().contains(QStringLiteral("page FR")));
    }

    void languageChangeReloadsSamePage()
    {
        selectLanguage(QStringLiteral("FR"), QStringLiteral("gb"));
        HelpViewer::setSource(QStringLiteral("page.html"));
        QVERIFY(shown().contains(QStringLiteral("page FR")));
        // The viewer reloads on the LanguageChange event, which the test sends itself after the
        // switch. sendEvent() returns after the event was handled, so the text can be checked at
        // once.
        selectLanguage(QStringLiteral("DE"), QString());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(HelpViewer::instance(), &change);
        QVERIFY(shown().contains(QStringLiteral("Seite DE")));
    }

    // Reloading in another language leaves the history as it was: a freshly
    // opened page offers no Back, and Back after a followed link shows the
    // page the link was followed from.
    void reloadsKeepTheHistory()
    {
        selectLanguage(QStringLiteral("FR"), QStringLiteral("gb"));
        HelpViewer *v = HelpViewer::instance();
        HelpViewer::setSource(QStringLiteral("page.html"));
        // Earlier tests have already loaded pages into the shared viewer, so the history is
        // emptied to get the state of a freshly opened page.
        v->browser()->clearHistory();
        QVERIFY(!v->backButton()->isEnabled());

        selectLanguage(QStringLiteral("DE"), QString());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(v, &change);
        QVERIFY(shown().contains(QStringLiteral("Seite DE")));
        QVERIFY(!v->backButton()->isEnabled());
        QVERIFY(!v->forwardButton()->isEnabled());

        selectLanguage(QStringLiteral("FR"), QStringLiteral("gb"));
        v->checkAnchorClicked(QUrl(QStringLiteral("setlang:fr")));
        // The reload after a setlang link may come only after checkAnchorClicked() has returned,
        // so this check keeps trying while events are processed. The ordinary link further down is
        // followed directly and needs no waiting.
        QTRY_VERIFY(shown().contains(QStringLiteral("page FR")));
        QVERIFY(!v->backButton()->isEnabled());

        v->checkAnchorClicked(QUrl(QStringLiteral("only_gb.html")));
        QVERIFY(shown().contains(QStringLiteral("english only")));
        QVERIFY(v->backButton()->isEnabled());
        // The event lives on the stack and can be sent again, as sendEvent() does not take
        // ownership. This reload happens on the second page: one step back must reach page.html,
        // and not a second entry for only_gb.html.
        QApplication::sendEvent(v, &change);
        v->backButton()->click();
        QVERIFY(shown().contains(QStringLiteral("page FR")));
        QVERIFY(!v->backButton()->isEnabled());
        // A language change on the page gone back to reloads that page.
        selectLanguage(QStringLiteral("DE"), QString());
        QApplication::sendEvent(v, &change);
        QVERIFY(shown().contains(QStringLiteral("Seite DE")));
    }

    // A setlang link stays within the viewer and reloads the page, whereas a web address goes to
    // the desktop and leaves the shown page alone.
    void linksAndSearch()
    {
        selectLanguage(QStringLiteral("DE"), QString());
        HelpViewer::setSource(QStringLiteral("long.html"));
        HelpViewer *v = HelpViewer::instance();
        v->show();
        m_opened.clear();
        v->checkAnchorClicked(QUrl(QStringLiteral("setlang:reload")));
        // Gives a reload that was put off until the event loop time to run before the page is
        // checked.
        QTest::qWait(50);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(shown().contains(QStringLiteral("Ende unten")));

        const QUrl before = v->browser()->source();
        v->checkAnchorClicked(QUrl(QStringLiteral("https://example.org/x")));
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/x"))});
        QCOMPARE(v->browser()->source(), before);

        // Search from the end finds a text above the cursor by wrapping.
        QTextCursor end = v->browser()->textCursor();
        end.movePosition(QTextCursor::End);
        v->browser()->setTextCursor(end);
        v->searchEdit()->setText(QStringLiteral("Anfang oben"));
        v->search();
        QCOMPARE(v->browser()->textCursor().selectedText(), QStringLiteral("Anfang oben"));
        // An absent text leaves the cursor where it was.
        const int pos = v->browser()->textCursor().position();
        v->searchEdit()->setText(QStringLiteral("gibt es nicht"));
        v->search();
        QCOMPARE(v->browser()->textCursor().position(), pos);

        // showHelp without anchor keeps the position.
        const int scroll = v->browser()->verticalScrollBar()->value();
        HelpViewer::showHelp(QString());
        QCOMPARE(v->browser()->verticalScrollBar()->value(), scroll);
        QVERIFY(v->isVisible());
    }
};

TAVIX_TEST_MAIN(TstHelpViewer)
#include "tst_helpviewer.moc"
