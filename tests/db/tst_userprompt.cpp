#include "boxreader.h"
#include "namedpipe.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "userprompt.h"

#include <QElapsedTimer>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QtTest>

// The real boxes of the default handler: a text given by a caller is shown
// as written unless the caller says it built markup; markup from escaped
// parts shows its escaped characters as written. A text naming a file in an
// image tag loads nothing, so a named pipe cannot hold the window.
class TstUserPrompt : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        QVERIFY(UserPrompt::hasUserInterface());
    }

    void plainByDefault_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("message") << int(PromptRequest::Message);
        QTest::newRow("yes/no") << int(PromptRequest::YesNo);
        QTest::newRow("buttons") << int(PromptRequest::Buttons);
        QTest::newRow("check box") << int(PromptRequest::CheckBox);
        QTest::newRow("text input") << int(PromptRequest::TextInput);
        QTest::newRow("number input") << int(PromptRequest::IntInput);
    }

    // A new caller that fills a request with outside text: the box shows the
    // tags as text and opens no file they name.
    void plainByDefault()
    {
        QFETCH(int, kind);
        NamedPipe pipe(dir.filePath(QStringLiteral("bild")), 5000);
        QVERIFY(pipe.isMade());
        const QString text = QStringLiteral("500 <img src=%1> <b>X</b> &amp;").arg(pipe.path());
        BoxReader reader;
        QString inputLabel;
        Qt::TextFormat inputFormat = Qt::AutoText;
        reader.driver().setFallback([&](const ModalDriver::Seen &) {
            ModalDriver::Step step;
            step.action = [&](QWidget *dialog) {
                if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                    QVERIFY(label);
                    reader.texts << BoxReader::shownText(label->text(), label->textFormat());
                    QCOMPARE(label->textFormat(), Qt::PlainText);
                } else if (qobject_cast<QInputDialog *>(dialog)) {
                    for (QLabel *label : dialog->findChildren<QLabel *>()) {
                        inputLabel = BoxReader::shownText(label->text(), label->textFormat());
                        inputFormat = label->textFormat();
                    }
                }
            };
            step.button = QStringLiteral("reject");
            return step;
        });
        PromptRequest r;
        r.kind = PromptRequest::Kind(kind);
        r.title = QStringLiteral("Test");
        r.text = text;
        r.buttons = QStringList{QStringLiteral("Eins")};
        r.checkBoxText = QStringLiteral("nicht erneut");
        r.maximum = 10;
        QElapsedTimer clock;
        clock.start();
        UserPrompt::ask(r);
        QVERIFY2(!pipe.readerWasBlocked(), "the box opened the named pipe");
        QVERIFY(clock.elapsed() < 4000);
        if (kind == PromptRequest::TextInput || kind == PromptRequest::IntInput) {
            QCOMPARE(inputLabel, text);
            QCOMPARE(inputFormat, Qt::PlainText);
        } else {
            QCOMPARE(reader.texts, QStringList{text});
        }
    }

    // The calls without a format take plain text; the Rich calls read markup,
    // so an escaped name shows as written and bold stays bold.
    void plainAndRichCalls()
    {
        const QString name = QStringLiteral("<img src=/dev/zero> <b>X</b> &amp;");
        BoxReader reader;
        showMessage(name, PromptRequest::Warning);
        showMessage(QStringLiteral("Titel"), name, PromptRequest::Warning);
        askYesNo(QStringLiteral("Titel"), name);
        askButtons(QStringLiteral("Titel"), name, PromptRequest::Question, {QStringLiteral("Eins")});
        const QString rich = QStringLiteral("<b>Name:</b><br>") + name.toHtmlEscaped();
        showRichMessage(rich, PromptRequest::Warning);
        showRichMessage(QStringLiteral("Titel"), rich, PromptRequest::Warning);
        askYesNoRich(QStringLiteral("Titel"), rich);
        askButtonsRich(QStringLiteral("Titel"), rich, PromptRequest::Question, {QStringLiteral("Eins")});
        const QString shownRich = QStringLiteral("Name:\n") + name;
        QCOMPARE(reader.texts, (QStringList{name, name, name, name, shownRich, shownRich, shownRich, shownRich}));
        QCOMPARE(reader.others, 0);
    }

    // The scripted handler of the tests records the format as the real box
    // shows it.
    void scriptedRecordsFormat()
    {
        ScriptedPrompter prompter;
        const QString name = QStringLiteral("<b>X</b> &amp;");
        showMessage(name);
        showRichMessage(name.toHtmlEscaped());
        askYesNo(QString(), name);
        askYesNoRich(QString(), name.toHtmlEscaped());
        QCOMPARE(prompter.requests().size(), 4);
        for (const PromptRequest &r : prompter.requests())
            QCOMPARE(ScriptedPrompter::shownText(r), name);
        QVERIFY(!prompter.requests().at(0).richText);
        QVERIFY(prompter.requests().at(1).richText);
        QVERIFY(!prompter.requests().at(2).richText);
        QVERIFY(prompter.requests().at(3).richText);
    }

private:
    QTemporaryDir dir;
};

TAVIX_TEST_MAIN(TstUserPrompt)
#include "tst_userprompt.moc"
