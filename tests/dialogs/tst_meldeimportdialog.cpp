/*
 * Runs the import of registration files from the file dialog to the stored starters, against the
 * shipped rulebook and a real database. A queued driver step answers the file dialog with a path
 * and a type number, the number decides the reader, and the questions that follow are answered by
 * a scripted prompter or, where real message boxes matter, read by a BoxReader. init() opens an
 * empty database before each test and data row, while the rulebook and the temporary directory
 * serve the whole run. Steps and answers have to be in place before the import call, because it
 * does not return while a dialog is open.
 */
#include "../io/cahkworkbook.h"
#include "../io/importtestreader.h"
#include "../io/workbookoracle.h"
#include "boxreader.h"
#include "conversions.h"
#include "dateidialog.h"
#include "logcapture.h"
#include "meldeimportdialog.h"
#include "modaldriver.h"
#include "namedpipe.h"
#include "quonprops.h"
#include "registrationfile.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "sportleredit.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

namespace {
const QString unsupported = QStringLiteral("<html>Das Format wird nicht unterstützt!</html>");

} // namespace

class TstMeldeImportDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Grows through the whole run and numbers the databases, pipes and workbooks, so that no test
    // meets a file left by an earlier one.
    int m_files = 0;
    // Declared after m_dir and so destroyed before it, while the directory with the database files
    // still exists.
    WettkampfDB m_db;
    ReglementDB m_rules;

    // Writes the bytes into the temporary directory and returns the full path. The file is closed
    // on return, so an import started afterwards finds it complete. A folder named in the file
    // name has to exist already.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rules.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
    }
    void init()
    {
        // Lets go of the previous test's database. The next line opens one under a new name, which
        // is why tests can compare starterCount() with plain numbers.
        m_db.close();
        QVERIFY(m_db.open(m_dir.filePath(QStringLiteral("db%1.ldb").arg(++m_files)), false));
        QuonProps::instance()->setDB(&m_db);
    }
    // The shared instance is not tied to this object, so it has to give up its pointer to m_db
    // before that member is destroyed.
    void cleanupTestCase() { QuonProps::instance()->setDB(nullptr); }

    // A type without a reader: the engine's message, no confirmation; the
    // folder is remembered all the same.
    void typeWithoutReader()
    {
        const QString path = write(QStringLiteral("bogen.pdf"), QByteArrayLiteral("%PDF-1.4\n"));
        ScriptedPrompter prompter;
        ModalDriver driver;
        // The second argument is the type number. 6 is the PDF row of readerByType_data(), for
        // which createReader() returns null.
        driver.step(chooseFile(path, 6));
        MeldeImportDialog dialog(true);
        // The two flags after the rulebook are those that associationWorkbookStoresSheets() varies
        // as keepNames and startNumbers.
        QVERIFY(!dialog.importFile(&m_db, &m_rules, false, true, false));
        QCOMPARE(prompter.texts(), QStringList{unsupported});
        QCOMPARE(prompter.requests().first().icon, int(PromptRequest::Critical));
        QCOMPARE(MeldeImportDialog::getImportPath(), QFileInfo(path).absolutePath());
    }

    // A workbook the reader refuses: the box gives the format message and,
    // below it, the reader's reason.
    void refusedWorkbookSaysWhy()
    {
        const QString path = m_dir.filePath(QStringLiteral("dtd.xlsx"));
        // The script writes a workbook to the given path. The sheet passed to it begins with a
        // DOCTYPE that declares an entity, and that is what the reader has to refuse.
        QFile script(TestEnv::sourceDir() + QStringLiteral("/tests/io/fixtures/make_package.py"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        bool ok = false;
        WorkbookOracle::python(
            QString::fromUtf8(script.readAll()),
            {path,
             QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet "
                            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<sheetData/></worksheet>"),
             QStringLiteral("0")},
            &ok);
        // Without this check a script that failed would leave no workbook, and the import would
        // fail for a different reason.
        QVERIFY(ok);
        ScriptedPrompter prompter;
        ModalDriver driver;
        driver.step(chooseFile(path, 10));
        MeldeImportDialog dialog(false);
        QVERIFY(!dialog.importFile(&m_db, &m_rules, false, true, false));
        QCOMPARE(prompter.texts(),
                 QStringList{QStringLiteral("<html>falsches Dateiformat - das ist keine CAHK "
                                            "Datei.<br>DTD or entity refused</html>")});
        QCOMPARE(prompter.requests().first().icon, int(PromptRequest::Critical));
    }

    void readerByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("reader");
        // The log tells apart rows that end with the same reader: types 2, 3 and 4 all give an
        // XmlImport, but 3 and 4 log the compressed format before the plain one.
        QTest::addColumn<QStringList>("log");
        QTest::newRow("federation XML") << 1 << "KurasXmlImport" << QStringList();
        QTest::newRow("suite XML") << 2 << "XmlImport" << QStringList{"FormatXml"};
        QTest::newRow("compressed") << 3 << "XmlImport" << QStringList{"FormatCompressedXml", "FormatXml"};
        QTest::newRow("either") << 4 << "XmlImport" << QStringList{"FormatCompressedXml", "FormatXml"};
        QTest::newRow("association workbook") << 10 << "CahkImport" << QStringList{"FormatHKG"};
        // A null reader name stands for a null result of createReader().
        QTest::newRow("PDF") << 6 << QString() << QStringList();
        QTest::newRow("unknown") << 0 << QString() << QStringList();
    }
    void readerByType()
    {
        QFETCH(int, type);
        QFETCH(QString, reader);
        QFETCH(QStringList, log);
        // Has to exist before the reader is made, since the expected lines are logged during that
        // call.
        LogCapture capture;
        // The file name is "x.xml" in all rows, even for the workbook, so the choice can come only
        // from the type number.
        std::unique_ptr<MeldeImporter> made(MeldeImportDialog::createReader(type, QStringLiteral("x.xml")));
        // metaObject() is virtual, so this names the class actually created and not the base class
        // of the pointer.
        QCOMPARE(made ? QString::fromLatin1(made->metaObject()->className()) : QString(), reader);
        QCOMPARE(capture.lines(), log);
    }

    // What the confirmation shows of a reader's data.
    void confirmation_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("club");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        const QString question = QStringLiteral("Wollen Sie die Meldung importieren?");
        // The link joins the club and the address in angle brackets, percent-encoded: the blank in
        // "RV Musterstadt" becomes %20 and the brackets become %3C and %3E.
        QTest::newRow("club with contact")
            << true << "RV Musterstadt" << "Karl" << "karl@example.org"
            << "<html><b>RV Musterstadt<br> </b> meldet.<br><br>1 Sportler<br>0 Starter<br><br>Kontakt:<br>{name}<br>Tel. "
               "0123<br><a href=\"mailto:RV%20Musterstadt%3Ckarl@example.org%3E?subject=Meldung%20\">karl@example.org"
               "</a><br><br>"
                   + question;
        // The same club name is escaped in two ways: with HTML entities in the visible text and
        // percent-encoded in the link, where the slash becomes %2F as well.
        QTest::newRow("markup in names is shown literally")
            << true << "<b>X</b>" << "A&B" << "x@example.org"
            << "<html><b>&lt;b&gt;X&lt;/b&gt;<br> </b> meldet.<br><br>1 Sportler<br>0 Starter<br><br>Kontakt:<br>{name}"
               "<br>Tel. 0123<br><a href=\"mailto:%3Cb%3EX%3C%2Fb%3E%3Cx@example.org%3E?subject=Meldung%20\">"
               "x@example.org</a><br><br>"
                   + question;
        // An at sign alone does not make an address. The quotation mark in this one would end the
        // link's attribute, so the value appears as escaped text without a link.
        QTest::newRow("no plain address: no link")
            << true << "RV" << "Karl" << "\"><script>@x"
            << "<html><b>RV<br> </b> meldet.<br><br>1 Sportler<br>0 Starter<br><br>Kontakt:<br>{name}<br>Tel. 0123<br>"
               "&quot;&gt;&lt;script&gt;@x<br><br>"
                   + question;
        // Without a contact name and address the whole contact block is left out, even though the
        // test still sets a telephone number.
        QTest::newRow("no contact") << true << "RV" << "" << ""
                                    << "<html><b>RV<br> </b> meldet.<br><br>1 Sportler<br>0 Starter<br><br>" + question;
        QTest::newRow("unreadable") << false << "RV" << "" << ""
                                    << "<html><b>??? </b> meldet.<br><br>0 Sportler<br>0 Starter<br><br>" + question;
    }
    void confirmation()
    {
        QFETCH(bool, readable);
        QFETCH(QString, club);
        QFETCH(QString, contact);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        ImportTestReader reader;
        Club source = makeClub(club, 7);
        source.Fachwart.setVorname(contact);
        source.Fachwart.tel = QStringLiteral("0123");
        source.Fachwart.email = email;
        reader.sourceClubs << source;
        reader.sourceAthletes << makeAthlete(QStringLiteral("Anna"), QStringLiteral("Adler"), 7, QDate(2008, 5, 17), 1);
        reader.clubsResult = readable;
        reader.startersResult = readable;
        // The display name is composed by the contact itself, so the rows carry a placeholder that
        // is filled in here, escaped as in the dialog.
        expected.replace(QStringLiteral("{name}"), source.Fachwart.displayName().toHtmlEscaped());
        QCOMPARE(MeldeImportDialog::confirmationText(&reader), expected);
    }

    // An interactive import of a real file: the confirmation with the
    // competition, declined: nothing imported, the folder remembered.
    void declinedImportKeepsTheFolder()
    {
        const QString path = write(QStringLiteral("meldung.xml"),
                                   registrationXml(QStringLiteral("RV Musterstadt"),
                                                   exerciseList({"1001a", "1104n", "1181a", "1301n"})));
        ScriptedPrompter prompter;
        prompter.answerNo();
        ModalDriver driver;
        driver.step(chooseFile(path, 2));
        MeldeImportDialog dialog(true);
        QVERIFY(!dialog.importFile(&m_db, &m_rules, false, true, false));
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &question = prompter.requests().first();
        QCOMPARE(question.title, QStringLiteral("MeldungsImport"));
        QCOMPARE(question.kind, PromptRequest::YesNo);
        QCOMPARE(question.defaultButton, 1);
        // The date is checked in two pieces, the day here and the year below, which leaves the
        // spelling of the month open. The competition's ampersand has to arrive escaped.
        QVERIFY2(question.text.contains(QStringLiteral(" </b> meldet für:<b> Pokal &amp; Preis</b><br>am <b>14 ")),
                 qPrintable(question.text));
        QVERIFY(question.text.contains(QStringLiteral(" 2026</b>.<br><br>1 Sportler<br>1 Starter<br><br>")));
        QCOMPARE(MeldeImportDialog::getImportPath(), QFileInfo(path).absolutePath());
        QCOMPARE(m_db.starterCount(), 0);
        // The database started empty, so a club stored before the question was answered would be
        // found here.
        QuonDBList<Club> clubs;
        m_db.getVereine(clubs);
        QVERIFY(clubs.isEmpty());
    }

    // A registration file whose sheet, athlete and club names hold markup
    // naming a file: every box of the import (the failure box included, its
    // text begins with the sheet's name) shows the names as written, read
    // from the real message box, and no box opens the file (a named pipe:
    // the test would be let go after a few seconds and fail).
    void fileNamesShownAsWritten_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("import failure box: exercise out of range") << "exercise";
        QTest::newRow("import failure box: unknown encoding") << "encoding";
        QTest::newRow("imported with its boxes") << "";
    }
    void fileNamesShownAsWritten()
    {
        QFETCH(QString, fault);
        const bool broken = !fault.isEmpty();
        NamedPipe fifo(m_dir.filePath(QStringLiteral("m%1.fifo").arg(++m_files)), 5000);
        QVERIFY(fifo.isMade());
        const QString name = QStringLiteral("<img src=%1>").arg(fifo.path());
        QString xml =
            QString::fromUtf8(registrationXml(name, exerciseList({"1001a", "1104n", "1181a", "1301n"}), 0));
        // Escaped for the XML, so that parsing gives back the name with its markup. The text
        // searched for has to match the generated file exactly, because replace() changes nothing
        // when it finds no match.
        xml.replace(QStringLiteral("<WBName>Adler, Anna</WBName>"),
                    QStringLiteral("<WBName>%1</WBName>").arg(name.toHtmlEscaped()));
        xml.replace(QStringLiteral("<Vorname>Anna</Vorname>"),
                    QStringLiteral("<Vorname>%1</Vorname>").arg(name.toHtmlEscaped()));
        // The shortened number brings up the licence warning, which gives the intact file a box
        // that names the athlete.
        xml.replace(QStringLiteral("<Lizenznummer>100 1234 5678</Lizenznummer>"),
                    QStringLiteral("<Lizenznummer>12345</Lizenznummer>"));
        // The list has four exercises, so this turns the last position, 4, into 40, out of range
        // in a file that is still well-formed.
        if (fault == QLatin1String("exercise"))
            xml.replace(QStringLiteral("<LaufendeNummer>4</LaufendeNummer>"),
                        QStringLiteral("<LaufendeNummer>40</LaufendeNummer>"));
        // The name itself becomes the declared encoding, so the message about the unknown encoding
        // has to quote it.
        if (fault == QLatin1String("encoding"))
            xml.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"%1\"").arg(name));
        const QString path = write(QStringLiteral("hostile%1.xml").arg(m_files), xml.toUtf8());
        BoxReader boxes;
        // The file dialog step goes to the reader's own driver. There is no scripted prompter in
        // this test, because the real boxes have to open for their text to be read.
        boxes.driver().step(chooseFile(path, 2));
        MeldeImportDialog dialog(false);
        const bool imported = dialog.importFile(&m_db, &m_rules, true, false, false);
        QCOMPARE(imported, !broken);
        QVERIFY(!fifo.readerWasBlocked());
        const QStringList &shown = boxes.texts;
        const QString all = shown.join(QStringLiteral("\n----\n"));
        // Qt's rich text puts this character where an image stands, so finding it would mean that
        // a name had been rendered as markup.
        QVERIFY2(!all.contains(QChar::ObjectReplacementCharacter), qPrintable(all));
        // A broken file has to end in a single box. The intact one may bring several, so there the
        // joined texts are searched.
        if (fault == QLatin1String("exercise")) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().startsWith(name + QLatin1Char('\n')), qPrintable(all));
        } else if (broken) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().contains(QStringLiteral("Kodierung \u201e%1\u201c").arg(name)),
                     qPrintable(all));
        } else {
            // The licence warning names the athlete.
            QVERIFY2(all.contains(name), qPrintable(all));
        }
    }

    // An interactive import of an athlete without a UCI ID: after the
    // "UCI-Licence" warning the athlete editor shows the licence red until
    // it is complete.
    void licenceFieldRedInTheImportsEditor()
    {
        QString xml = QString::fromUtf8(registrationXml(QStringLiteral("RV Musterstadt"),
                                                        exerciseList({"1001a", "1104n", "1181a", "1301n"})));
        xml.replace(QStringLiteral("<Lizenznummer>100 1234 5678</Lizenznummer>"),
                    QStringLiteral("<Lizenznummer>12345</Lizenznummer>"));
        const QString path = write(QStringLiteral("lizenz.xml"), xml.toUtf8());
        // The club is known: only the athlete goes to an editor.
        Club club;
        club.setName(QStringLiteral("RV Musterstadt"));
        club.Verband = QStringLiteral("BDR");
        club.Nation = QStringLiteral("GER");
        QVERIFY(m_db.insertVerein(club) > 0);
        ScriptedPrompter prompter;
        // Gives each prompt a default answer. The requests are still recorded, and the athlete
        // step below reads them.
        prompter.setFallback([](const PromptRequest &) { return PromptAnswer(); });
        const QColor red(QStringLiteral("red"));
        QList<QColor> colours; // at opening, once complete
        QString shownLicence;
        bool warnedFirst = false;
        ModalDriver driver;
        driver.step(chooseFile(path, 2));
        ModalDriver::Step athlete;
        // Runs while importFile() is still waiting on the open dialog, so everything it captures
        // is declared before that call. If another dialog came up instead, no colour would be
        // noted and the count of 2 below would fail.
        athlete.action = [&](QWidget *dialog) {
            auto *editor = qobject_cast<SportlerEdit *>(dialog);
            if (!editor)
                return;
            // Read at the moment the editor is open, so it shows that the warning came before the
            // editor and not merely at some point.
            for (const PromptRequest &request : prompter.requests())
                warnedFirst |= request.title == QStringLiteral("UCI-Licence");
            shownLicence = editor->uciEdit->text();
            colours << editor->uciEdit->palette().color(QPalette::Text);
            editor->uciEdit->setFocus();
            editor->uciEdit->selectAll();
            // Typed as key presses, because setText() would not emit textEdited. The eleven digits
            // replace the selected "12345".
            QTest::keyClicks(editor->uciEdit, QStringLiteral("10012345678"));
            colours << editor->uciEdit->palette().color(QPalette::Text);
        };
        athlete.button = QStringLiteral("reject");
        driver.step(athlete);
        // Further dialogs are rejected too, so the import comes to an end instead of waiting for
        // input.
        driver.setFallback([](const ModalDriver::Seen &) {
            ModalDriver::Step step;
            step.button = QStringLiteral("reject");
            return step;
        });
        MeldeImportDialog dialog(true);
        dialog.importFile(&m_db, &m_rules, false, true, false);
        QVERIFY(warnedFirst);
        QCOMPARE(shownLicence, QStringLiteral("12345"));
        QCOMPARE(colours.size(), 2);
        QCOMPARE(colours.at(0), red);
        // Compared with the application's own text colour, because that depends on the style and
        // need not be black.
        QCOMPARE(colours.at(1), QApplication::palette().color(QPalette::Text));
    }

    // A sheet that fails its checks goes to the score-sheet editor; it is
    // imported only when the editor stored it.
    void failingSheetOpensTheEditor_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("imported");
        QTest::newRow("closed without saving") << "Discard" << 0;
        QTest::newRow("saved in the editor") << "Save" << 1;
    }
    void failingSheetOpensTheEditor()
    {
        QFETCH(QString, answer);
        QFETCH(int, imported);
        // The single exercise code makes the sheet fail its checks, which is what leads to the
        // editor.
        const QString path =
            write(QStringLiteral("fehler.xml"), registrationXml(QStringLiteral("RV Musterstadt"), exerciseList({"9999z"})));
        ScriptedPrompter prompter;
        prompter.setFallback([answer](const PromptRequest &request) {
            PromptAnswer reply;
            // Finds the button by its name, so the rows do not depend on the order of the buttons.
            // A prompt without that button gets -1.
            reply.button = int(request.buttons.indexOf(answer));
            reply.accepted = true;
            return reply;
        });
        ModalDriver driver;
        driver.step(chooseFile(path, 2));
        // Steps are used in the order they are queued: the file dialog takes the first and the
        // editor this one. Rejecting the editor leaves it to the prompter's answer, Save or
        // Discard, whether the sheet is stored.
        driver.press(QStringLiteral("reject"));
        MeldeImportDialog dialog(false);
        dialog.importFile(&m_db, &m_rules, false, true, false);
        QCOMPARE(driver.seen().size(), 2);
        QCOMPARE(driver.seen().at(1).className, QStringLiteral("ACSheetEdit"));
        QCOMPARE(driver.seen().at(1).title, QStringLiteral("Lumo-Qt Starter Import"));
        // The list of imported ids and the database have to agree: one entry each after Save, none
        // after Discard.
        QCOMPARE(dialog.importedIds.size(), imported);
        QCOMPARE(m_db.starterCount(), imported);
    }

    // An association workbook of a single rider, a pair and a team of four,
    // none of them named in the file: the chief judge's import asks each
    // sheet's start number, an import without start numbers asks none; either
    // way every sheet is stored under the name made from its starter without
    // going to the score-sheet editor.
    void associationWorkbookStoresSheets_data()
    {
        QTest::addColumn<bool>("keepNames");
        QTest::addColumn<bool>("startNumbers");
        QTest::newRow("chief judge's import") << false << true;
        QTest::newRow("without start numbers") << true << false;
    }
    void associationWorkbookStoresSheets()
    {
        QFETCH(bool, keepNames);
        QFETCH(bool, startNumbers);
        const QList<CahkWorkbook::Starter> starters = CahkWorkbook::clubStarters();
        const QString path = m_dir.filePath(QStringLiteral("cahk%1.xlsx").arg(++m_files));
        // The year comes from the rulebook and not from the clock, so the sheets match the rules
        // whenever the test runs.
        QVERIFY(
            CahkWorkbook::write(path, CahkWorkbook::sheetsOf(starters, parseDate(m_rules.version()).year())));
        ScriptedPrompter prompter;
        int nextNumber = 101;
        prompter.setFallback([&nextNumber](const PromptRequest &request) {
            PromptAnswer answer;
            answer.accepted = true;
            // Only a question for an integer uses up a number, so other prompts leave no gaps: the
            // first sheet gets 101, the second 102.
            if (request.kind == PromptRequest::IntInput)
                answer.number = nextNumber++;
            return answer;
        });
        ModalDriver driver;
        driver.step(chooseFile(path, 10));
        MeldeImportDialog dialog(false);
        QVERIFY2(dialog.importFile(&m_db, &m_rules, keepNames, startNumbers, false),
                 qPrintable(dialog.errorText));
        QCOMPARE(driver.seen().size(), 1); // the file dialog only
        int asked = 0;
        for (const PromptRequest &request : prompter.requests()) {
            // The fallback accepts error boxes like any other prompt, so they have to be looked
            // for afterwards.
            QVERIFY2(request.icon != int(PromptRequest::Critical), qPrintable(request.text));
            asked += request.kind == PromptRequest::IntInput ? 1 : 0;
        }
        QCOMPARE(asked, startNumbers ? starters.size() : 0);
        QCOMPARE(dialog.importedIds.size(), starters.size());
        QCOMPARE(m_db.starterCount(), starters.size());
        for (int k = 0; k < starters.size(); ++k) {
            // Sheets are stored in the order of the workbook, so the third one, k = 2, has to
            // carry 103. Without start numbers the ids are not predicted, only used to look the
            // sheets up.
            if (startNumbers)
                QCOMPARE(dialog.importedIds.at(k), 101 + k);
            ACCompetitorData stored;
            QVERIFY(m_db.getCompetitorById(stored, dialog.importedIds.at(k)));
            QCOMPARE(stored.WbName, starters.at(k).name);
            QCOMPARE(stored.getDisci(), starters.at(k).discipline);
            QCOMPARE(stored.team.athletes.size(), starters.at(k).athletes.size());
        }
    }

    // Names that a command line split at a blank are joined again; the file
    // is imported once, after its second part.
    void importFilesJoinsSplitNames()
    {
        // write() creates no folders, so this one has to be there first.
        QDir().mkpath(m_dir.filePath(QStringLiteral("cmd")));
        const QString path = write(QStringLiteral("cmd/Meldung Pokal.xml"),
                                   registrationXml(QStringLiteral("RV Musterstadt"),
                                                   exerciseList({"1001a", "1104n", "1181a", "1301n"})));
        ScriptedPrompter prompter;
        prompter.setFallback([](const PromptRequest &) {
            PromptAnswer answer;
            answer.accepted = true;
            answer.number = 150;
            return answer;
        });
        ModalDriver driver;
        QString proposed;
        // Notes the path the file dialog proposes and accepts it without typing one, so the
        // imported file is the one put together from the two parts.
        ModalDriver::Step step;
        step.action = [&proposed](QWidget *widget) {
            if (auto *dialog = qobject_cast<DateiDialog *>(widget))
                proposed = dialog->fileEdit->text();
        };
        step.button = QStringLiteral("accept");
        driver.step(step);
        LogCapture log;
        MeldeImportDialog dialog(false);
        // Split as a command line would do it: the first part has the folder, the second does not.
        // Joined with a blank they give "Meldung Pokal.xml" in that folder.
        dialog.importFiles({m_dir.filePath(QStringLiteral("cmd/Meldung")), QStringLiteral("Pokal.xml")}, &m_db,
                           &m_rules);
        // A single dialog shows that the first part alone did not start an import.
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(proposed, path);
        QCOMPARE(dialog.fileName, path);
        QCOMPARE(m_db.starterCount(), 1);
        QVERIFY(!log.matching(QStringLiteral("---->")).isEmpty());
    }
};

TAVIX_TEST_MAIN(TstMeldeImportDialog)
#include "tst_meldeimportdialog.moc"
