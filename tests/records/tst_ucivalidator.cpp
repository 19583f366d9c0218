#include "athlete.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "ucivalidator.h"

#include <QLineEdit>

class TstUciValidator : public QObject
{
    Q_OBJECT

private slots:
    void isUciId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("eleven digits") << "10012345678" << true;
        QTest::newRow("ten digits") << "1001234567" << false;
        QTest::newRow("twelve digits") << "100123456789" << false;
        QTest::newRow("blanks around") << " 10012345678 " << false;
        QTest::newRow("nation licence") << "GER12345678" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isUciId()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(::isUciId(text), valid);
    }

    void nationOfLicence_data()
    {
        QTest::addColumn<QString>("licence");
        QTest::addColumn<QString>("nation");
        QTest::newRow("GER") << "GER12345678" << "GER";
        QTest::newRow("lower case") << "ger12345678" << "";
        QTest::newRow("seven digits") << "GER1234567" << "";
        QTest::newRow("nine digits") << "GER123456789" << "";
        QTest::newRow("uci id") << "10012345678" << "";
        QTest::newRow("empty") << "" << "";
    }
    void nationOfLicence()
    {
        QFETCH(QString, licence);
        QFETCH(QString, nation);
        QCOMPARE(::nationOfLicence(licence), nation);
    }

    void validatorStatesAndColour_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::newRow("eleven digits") << "10012345678" << int(QValidator::Acceptable);
        QTest::newRow("five digits") << "10012" << int(QValidator::Intermediate);
        QTest::newRow("twelve digits") << "100123456789" << int(QValidator::Intermediate);
        QTest::newRow("empty") << "" << int(QValidator::Invalid);
        QTest::newRow("letter first") << "A1001" << int(QValidator::Invalid);
    }
    void validatorStatesAndColour()
    {
        QFETCH(QString, input);
        QFETCH(int, state);
        QLineEdit edit;
        auto *validator = new UCIValidator(&edit);
        edit.setValidator(validator);
        QString text = input;
        int position = 3;
        QCOMPARE(int(validator->validate(text, position)), state);
        QCOMPARE(text, input);
        QCOMPARE(position, 3);
        const QColor red(QStringLiteral("red"));
        const QColor shown = edit.palette().color(QPalette::Active, edit.foregroundRole());
        if (state == QValidator::Acceptable)
            QVERIFY(shown != red);
        else
            QCOMPARE(shown, red);
        QCOMPARE(edit.palette().color(QPalette::Disabled, edit.foregroundRole()) == red,
                 state != QValidator::Acceptable);
    }

    void typingTurnsTheTextBackFromRed()
    {
        QLineEdit edit;
        edit.setValidator(new UCIValidator(&edit));
        const QColor red(QStringLiteral("red"));
        QTest::keyClicks(&edit, QStringLiteral("x1001234567"));
        QCOMPARE(edit.text(), QStringLiteral("1001234567")); // a letter cannot start the field
        QCOMPARE(edit.palette().color(edit.foregroundRole()), red);
        QTest::keyClicks(&edit, QStringLiteral("8"));
        QCOMPARE(edit.text(), QStringLiteral("10012345678"));
        QVERIFY(edit.palette().color(edit.foregroundRole()) != red);

        // Without a widget parent nothing is coloured.
        UCIValidator loose(nullptr);
        QString five = QStringLiteral("12345");
        int pos = 0;
        QCOMPARE(loose.validate(five, pos), QValidator::Intermediate);
    }

    void licenceWarning()
    {
        ScriptedPrompter prompter;
        Athlete a;
        a.setVorname(QStringLiteral("Anna"));
        a.setNachname(QStringLiteral("Berg"));
        QVERIFY(!checkUciLicence(a, true));
        QVERIFY(prompter.requests().isEmpty());
        QVERIFY(!checkUciLicence(a, false));
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &r = prompter.requests().first();
        QCOMPARE(r.title, QStringLiteral("UCI-Licence"));
        QCOMPARE(r.icon, int(PromptRequest::Warning));
        QCOMPARE(r.text, QStringLiteral("Für den Sportler <b>Anna Berg</b> ist nicht die <b>11-stellige UCI-ID</b> "
                                        "als Lizenz hinterlegt!<br><br>Bitte korrigieren Sie dies!"));
        a.lizense = QStringLiteral("10012345678");
        QVERIFY(checkUciLicence(a, false));
        QCOMPARE(prompter.requests().size(), 1);
    }
};

TAVIX_TEST_MAIN(TstUciValidator)
#include "tst_ucivalidator.moc"
