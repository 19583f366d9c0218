/*
 * Tests how a rule-book browser widget handles a link: as text, as an animation, or by passing it
 * to the desktop with a timed notice. The fixture writes a small rule book and sample files into a
 * temporary working folder. Before each test it registers itself as the URL handler, so links that
 * would leave the program land in a list. Each test builds its own browser, drives it through
 * calls such as sourceChanged() or pdf(), and then checks that list, the visible widgets or the
 * prompts. The sample files are shared, so a change made by one test remains for those after it.
 */
#include "basetext.h"
#include "languageregistry.h"
#include "logcapture.h"
#include "reglementbrowser.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QMovie>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Creates the parent folders first, because QFile::open() does not create them. WriteOnly also
// truncates, so writing to an existing path replaces its whole content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, with initTestCase() once at
// the start and init() before each test. That order counts here: officialDocuments() adds link
// files step by step, and the last test changes the environment of the process.
class TstReglementBrowser : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices calls this by name, so it has to stay a slot. It is public because Qt Test
    // would take a private slot for a test function.
    void openUrl(const QUrl &url) { m_opened << url; }

private:
    // Serves as the working folder for the whole run and is deleted together with this object.
    QTemporaryDir m_work;
    QList<QUrl> m_opened;
    // Folder of the rule book, taken from baseText(87) and not written out here, so that the files
    // are put where the browser looks for them.
    QString m_folder;

private slots:
    void initTestCase()
    {
        // Must come before the first writeFile(), since relative paths such as "GB/Reglement.url"
        // are resolved against the working folder.
        QDir::setCurrent(m_work.path());
        m_folder = baseText(87);
        QVERIFY(!m_folder.isEmpty());
        QString text = QStringLiteral("<h1>Regeln</h1>");
        // The 150 paragraphs push the anchor 8.1.036, which follows them, far below the visible
        // part of a window 500 pixels high. Without them a jump to the anchor need not move the
        // scroll bar.
        for (int i = 0; i < 150; ++i)
            text += QStringLiteral("<p>Absatz %1</p>").arg(i);
        text += QStringLiteral("<p><a name=\"8.1.036\"></a>Beginn der Kür</p>");
        writeFile(m_folder + QStringLiteral("/Reglement.html"), text.toUtf8());
        writeFile(m_folder + QStringLiteral("/other.html"), QByteArrayLiteral("<p>Andere Seite</p>"));
        // QByteArrayLiteral takes the length from the literal itself, so the zero byte and the
        // text after it are kept. Building the array from a plain char pointer would stop at that
        // zero.
        const QByteArray binary = QByteArrayLiteral("%PDF-1.4\n\x01\x02\x03\x00 binary");
        writeFile(m_folder + QStringLiteral("/doc.pdf"), binary);
        // A two-frame animated GIF of one pixel, red then blue.
        const QByteArray gif = QByteArray::fromHex(
            "474946383961010001008000 00ff00000000ff"
            "21ff0b4e45545343415045322e300301000000"
            "21f90400 0a000000 2c00000000010001000002024401 00"
            "21f90400 0a000000 2c00000000010001000002024c01 00"
            "3b");
        writeFile(m_folder + QStringLiteral("/move.gif"), gif);
    }

    void init()
    {
        // The list is shared by the tests, and several of them compare its exact size or expect it
        // to be empty.
        m_opened.clear();
        // Handlers are kept per scheme, so each one is registered separately. This is repeated
        // before each test because some tests remove handlers again.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void showsRuleBookAndParagraphs()
    {
        ReglementBrowser rb;
        rb.resize(600, 500);
        rb.show();
        // Layout and scroll range depend on the real window size, so the scroll position is read
        // after the window has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&rb));
        QVERIFY(rb.browser()->toPlainText().contains(QStringLiteral("Regeln")));
        rb.showParagraph(QStringLiteral("8.1.036"));
        QVERIFY(rb.browser()->verticalScrollBar()->value() > 0);

        // A local HTML page is shown in the browser; showParagraph reloads the
        // rule book only after setSource.
        rb.sourceChanged(QUrl::fromLocalFile(QDir(m_folder).absoluteFilePath(QStringLiteral("other.html"))));
        QVERIFY(rb.browser()->toPlainText().contains(QStringLiteral("Andere Seite")));
        rb.showParagraph(QStringLiteral("8.1.036"));
        QVERIFY(rb.browser()->toPlainText().contains(QStringLiteral("Andere Seite")));
        // Unlike sourceChanged() above, setSource() makes the following showParagraph() go back to
        // the rule book, although both were given the same page.
        rb.setSource(QUrl::fromLocalFile(QDir(m_folder).absoluteFilePath(QStringLiteral("other.html"))));
        rb.showParagraph(QStringLiteral("8.1.036"));
        QVERIFY(rb.browser()->toPlainText().contains(QStringLiteral("Regeln")));
    }

    void animationPlaysInPlaceOfText()
    {
        ReglementBrowser rb;
        rb.resize(600, 500);
        rb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rb));
        rb.showParagraph(QStringLiteral("8.1.036"));
        const int scroll = rb.browser()->verticalScrollBar()->value();
        // A start position of 0 would make the comparison after back() pass even if the position
        // had been lost.
        QVERIFY(scroll > 0);
        rb.sourceChanged(QUrl::fromLocalFile(QDir(m_folder).absoluteFilePath(QStringLiteral("move.gif"))));
        QVERIFY(rb.movie()->isValid());
        QCOMPARE(rb.movie()->frameCount(), 2);
        QCOMPARE(rb.movie()->state(), QMovie::Running);
        QVERIFY(rb.movieLabel()->isVisible());
        QVERIFY(rb.speedSlider()->isVisible());
        // The label with the animation and its slider take the place of the text and the search
        // bar, so both of these must be hidden.
        QVERIFY(!rb.browser()->isVisible());
        QVERIFY(!rb.searchBar()->isVisible());
        QCOMPARE(rb.speedSlider()->value(), 100);
        // QMovie speed is a percentage of the normal pace, and the slider value is passed on
        // unchanged: 30 on the slider gives 30 percent.
        rb.speedSlider()->setValue(30);
        QCOMPARE(rb.movie()->speed(), 30);
        // Speed has a lower bound of 1 percent, so a request for 0 becomes 1.
        rb.setSpeed(0);
        QCOMPARE(rb.movie()->speed(), 1);
        // back() only leaves the animation, at the old scroll position.
        rb.back();
        QVERIFY(rb.browser()->isVisible());
        QVERIFY(!rb.movieLabel()->isVisible());
        QCOMPARE(rb.browser()->verticalScrollBar()->value(), scroll);
        // The return value tells whether there was something to hide. back() has already left the
        // animation, hence false here.
        QVERIFY(!rb.hideMovie());
    }

    void binaryFileGoesToDesktopWithNotice()
    {
        ReglementBrowser rb;
        rb.show();
        LogCapture log;
        const QUrl pdf = QUrl::fromLocalFile(QDir(m_folder).absoluteFilePath(QStringLiteral("doc.pdf")));
        rb.sourceChanged(pdf);
        QCOMPARE(m_opened, QList<QUrl>{pdf});
        QVERIFY(rb.lastWasBinary());
        // isVisibleTo() asks whether the label would show once its window does, so this test need
        // not wait for exposure. The notice uses the same label as the animation.
        QVERIFY(rb.movieLabel()->isVisibleTo(&rb));
        QVERIFY2(rb.movieLabel()->text().contains(QStringLiteral("gestart")), qPrintable(rb.movieLabel()->text()));
        QVERIFY(rb.hideMovie());
        // The same link again is not classified anew: remove the file, it still opens.
        QFile::rename(pdf.toLocalFile(), pdf.toLocalFile() + QStringLiteral(".moved"));
        // The path now holds plain HTML without a zero byte, yet the link must reach the desktop a
        // second time, from the earlier classification. The file keeps this content, so a test
        // added after this one cannot count on doc.pdf being binary.
        writeFile(pdf.toLocalFile(), QByteArrayLiteral("<p>now text</p>"));
        rb.sourceChanged(pdf);
        QCOMPARE(m_opened.size(), 2);
    }

    // A notice's time ends that notice only: an animation opened after the
    // notice was left plays on past it.
    void noticeEndsOnlyItself()
    {
        ReglementBrowser rb;
        rb.resize(600, 500);
        rb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rb));
        QElapsedTimer since;
        // Started before the notice, so 6000 ms on this clock lie beyond the notice's 5000 ms,
        // with about a second to spare.
        since.start();
        rb.sourceChanged(QUrl(QStringLiteral("https://example.org/regel.pdf")));
        QVERIFY(rb.movieLabel()->text().contains(QStringLiteral("gestart")));
        QVERIFY(rb.noticeTimer()->isActive());
        QCOMPARE(rb.noticeTimer()->interval(), 5000);
        rb.back();
        QVERIFY(rb.browser()->isVisible());
        // Leaving a notice by hand must also stop its timer. Left running, it would time out
        // during the animation that is opened next.
        QVERIFY(!rb.noticeTimer()->isActive());
        rb.sourceChanged(QUrl::fromLocalFile(QDir(m_folder).absoluteFilePath(QStringLiteral("move.gif"))));
        QCOMPARE(rb.movie()->state(), QMovie::Running);
        // Past the time the notice had.
        while (since.elapsed() < 6000)
            QTest::qWait(100);
        // qWait() kept the event loop going, so a leftover timeout would have fired by now and
        // taken the animation away.
        QCOMPARE(rb.movie()->state(), QMovie::Running);
        QVERIFY(rb.movieLabel()->isVisible());
        QVERIFY(!rb.browser()->isVisible());
        // Each notice has its own full time, ended with it.
        rb.back();
        rb.sourceChanged(QUrl(QStringLiteral("https://example.org/anhang.pdf")));
        QVERIFY(rb.noticeTimer()->isActive());
        // More than 4000 of the 5000 ms must remain, which shows that the timer started afresh for
        // this second notice.
        QVERIFY(rb.noticeTimer()->remainingTime() > 4000);
        QVERIFY(rb.hideMovie());
        QVERIFY(!rb.noticeTimer()->isActive());
    }

    void webLinksAndMissingFiles()
    {
        ReglementBrowser rb;
        rb.show();
        rb.sourceChanged(QUrl(QStringLiteral("https://example.com/a")));
        QCOMPARE(m_opened.last(), QUrl(QStringLiteral("https://example.com/a")));
        QVERIFY(rb.movieLabel()->text().contains(QStringLiteral("gestart")));
        rb.hideMovie();

        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), nullptr, nullptr);
        // A missing local file goes to the online folder, relative to the working folder.
        m_opened.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        // The part below the working folder is appended to onlineFolder() as it stands:
        // "/DE/Bilder/fehlt.html" under the current path becomes onlineFolder() followed by
        // "DE/Bilder/fehlt.html".
        rb.sourceChanged(QUrl::fromLocalFile(QDir::currentPath() + QStringLiteral("/DE/Bilder/fehlt.html")));
        QCOMPARE(m_opened.last().toString(), ReglementBrowser::onlineFolder() + QStringLiteral("DE/Bilder/fehlt.html"));
    }

    void officialDocuments()
    {
        ScriptedPrompter prompter;
        ReglementBrowser rb;
        // Neither the translation's folder nor "GB" has a link file.
        prompter.answerButton(1);
        // Two prompts are expected: the question itself, answered with button 1, and then the
        // message that no document is available.
        rb.pdf();
        QCOMPARE(prompter.requests().size(), 2);
        QCOMPARE(prompter.requests().at(0).kind, PromptRequest::Buttons);
        QCOMPARE(prompter.requests().at(0).text, baseText(80));
        QCOMPARE(prompter.requests().at(0).defaultButton, 1);
        QCOMPARE(prompter.requests().at(1).text,
                 QStringLiteral("Das original PDF-Dokument steht für die gewählte Sprache nicht zur Verfügung.<br>"));
        QVERIFY(m_opened.isEmpty());

        // "GB" stands in; a file of the address's name in that folder opens locally.
        writeFile(QStringLiteral("GB/Reglement.url"),
                  QByteArrayLiteral("  https://example.org/docs/regel.pdf  \nhttps://example.org/docs/anhang.pdf\n\nhttps://example.org/never.pdf\n"));
        writeFile(QStringLiteral("GB/regel.pdf"), QByteArrayLiteral("%PDF"));
        // Clearing the recorded requests lets the size checks below count the prompts of a single
        // pdf() call.
        prompter.clear();
        prompter.answerButton(1);
        rb.pdf();
        // Lines are trimmed and read up to the first empty one. Of the three addresses the first
        // two are opened, and never.pdf after the blank line is not reached.
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened.at(0), QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("GB/regel.pdf"))));
        QCOMPARE(m_opened.at(1), QUrl(QStringLiteral("https://example.org/docs/anhang.pdf")));
        // The remote PDF is announced with the place to keep it.
        QCOMPARE(prompter.requests().size(), 2);
        // The second prompt belongs to anhang.pdf, the one address without a local copy. regel.pdf
        // was found in GB and needs no announcement.
        QVERIFY(prompter.requests().at(1).text.contains(QStringLiteral("GB/anhang.pdf")));

        // A link file whose first line is empty opens nothing and says nothing.
        writeFile(m_folder + QStringLiteral("/Einrad.url"), QByteArrayLiteral("\nhttps://example.org/x.pdf\n"));
        m_opened.clear();
        prompter.clear();
        prompter.answerButton(0);
        rb.pdf();
        QVERIFY(m_opened.isEmpty());
        // The one prompt is the question. The empty first line ends the list at once, so x.pdf
        // below it is not opened.
        QCOMPARE(prompter.requests().size(), 1);
    }

    void refusedLinkShowsMissingProgram()
    {
        // init() has just registered these handlers, so they have to be taken away again for the
        // link to go unhandled.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        ReglementBrowser rb;
        rb.show();
        // No handler and no desktop: opening fails.
        qputenv("PATH", "");
        // PATH stays empty for the rest of the process, which is why this test stands last. The
        // label must now name the missing program where a successful start would show "gestart".
        rb.sourceChanged(QUrl(QStringLiteral("https://example.com/none")));
        QVERIFY(rb.movieLabel()->text().contains(QStringLiteral("kein Programm zur Darstellung")));
    }
};

TAVIX_TEST_MAIN(TstReglementBrowser)
#include "tst_reglementbrowser.moc"
