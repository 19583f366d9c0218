/*
 * Feeds the e-mail, nation and language inputs through setters and key strokes and compares what
 * the user gets to see: text, colour, list rows and the current row. The language tests depend on
 * initTestCase(), which writes small language folders into a temporary directory and makes it the
 * working directory before the first LanguageSelector is built. Each test creates its own widgets,
 * so beyond that directory and the list read from it they share no state.
 */
#include "emailedit.h"
#include "languageselector.h"
#include "nationselector.h"
#include "testenv.h"

#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// The e-mail, nation and language inputs of the editors.
class TestEditInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emailColour_data();
    void emailColour();
    void emailNoStyleBeforeChange();
    void nationTyping_data();
    void nationTyping();
    void nationCompletes();
    void nationShowsUnlistedCode();
    void nationReadOnly();
    void languageFirstItemEmpty();
    void languageShows_data();
    void languageShows();

private:
    // A member and not a local of initTestCase(), because QTemporaryDir deletes the directory when
    // it is destroyed.
    QTemporaryDir home;
};

void TestEditInputs::initTestCase()
{
    // Language folders of a working folder; the process registry scans it on
    // its first use, which comes after this.
    QVERIFY(home.isValid());
    // Each pair is a language code, used as folder name, and the display name written to its
    // lang.txt. The French name is split into two literals because a hex escape takes in all hex
    // digits that follow, and the "a" of "ais" would be read as part of it.
    const QList<QPair<QString, QByteArray>> folders = {{"DE", "Deutsch"},
                                                       {"EN", "English"},
                                                       {"FR", "Fran\xc3\xa7"
                                                              "ais"},
                                                       {"LB", "letzebuergesch"},
                                                       {"ZU", "Zulu"}};
    for (const auto &f : folders) {
        QVERIFY(QDir(home.path()).mkpath(f.first));
        QFile name(home.filePath(f.first + "/lang.txt"));
        QVERIFY(name.open(QIODevice::WriteOnly));
        name.write(f.second + "\n");
    }
    QVERIFY(QDir(home.path()).mkpath("NOLANG")); // a folder without language files
    QVERIFY(QDir::setCurrent(home.path()));
}

void TestEditInputs::emailColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    QTest::newRow("host without dot") << "anna@verein"
                                      << "red";
    QTest::newRow("no at sign") << "anna.verein.de"
                                << "red";
    QTest::newRow("ending too long") << "anna@verein.abcdef"
                                     << "red";
    QTest::newRow("dot and .de") << "anna@verein.de"
                                 << "black";
    QTest::newRow("capitals") << "ANNA@VEREIN.DE"
                              << "black";
    QTest::newRow("four letters") << "a.b@mail.info"
                                  << "black";
}

void TestEditInputs::emailColour()
{
    QFETCH(QString, text);
    QFETCH(QString, colour);
    EmailEdit edit;
    // setText() does not go through the validator, so unfinished addresses reach the field as well
    // and can be coloured.
    edit.setText(text);
    QCOMPARE(edit.styleSheet(), QString("QLineEdit { color: %1;}").arg(colour));
}

void TestEditInputs::emailNoStyleBeforeChange()
{
    EmailEdit edit;
    QVERIFY(edit.styleSheet().isEmpty());
    QVERIFY(edit.validator());
    // The shared validator is owned by its parent and case-insensitive.
    QObject owner;
    QRegularExpressionValidator *v = emailValidator(&owner);
    QCOMPARE(v->parent(), &owner);
    QCOMPARE(v->regularExpression().pattern(), QString("\\b\\S+@[A-Z0-9.-]+\\.[A-Z]{2,4}\\b"));
    QVERIFY(v->regularExpression().patternOptions() & QRegularExpression::CaseInsensitiveOption);
}

void TestEditInputs::nationTyping_data()
{
    // The red column marks a code that is not complete yet. "g1" leaves "G" because the digit is
    // refused, while "gerx" stays black: the limit of three characters drops the "x" and "GER" is
    // a listed code.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    QTest::newRow("complete code") << "ger"
                                   << "GER" << false;
    QTest::newRow("beginning") << "ge"
                               << "GE" << true;
    QTest::newRow("digit refused") << "g1"
                                   << "G" << true;
    QTest::newRow("fourth letter") << "gerx"
                                   << "GER" << false;
}

void TestEditInputs::nationTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    NationSelector selector(nullptr, "GER");
    QLineEdit *edit = selector.lineEdit();
    QVERIFY(edit);
    QCOMPARE(edit->maxLength(), 3);
    QCOMPARE(int(selector.inputMethodHints()), 80);
    edit->clear();
    // Real key strokes are needed here, since they pass through the validator and the length limit
    // one by one, which setText() would not do in the same way.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
    // The colour group is named explicitly because the widget is not shown, and the comparison
    // should not depend on which group is current.
    const QColor text = edit->palette().color(QPalette::Active, QPalette::Text);
    if (red)
        QCOMPARE(text, QColor("red"));
    else
        QCOMPARE(text, QPalette().color(QPalette::Active, QPalette::Text));
}

void TestEditInputs::nationCompletes()
{
    NationSelector selector(nullptr, QString("GER"));
    QCompleter *completer = selector.completer();
    QVERIFY(completer);
    QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
    selector.lineEdit()->clear();
    QTest::keyClicks(selector.lineEdit(), "au");
    QStringList offered;
    // setCurrentRow() returns false past the last completion, which ends the loop. The typed "au"
    // is lower case, yet finds the upper-case codes.
    for (int i = 0; completer->setCurrentRow(i); ++i)
        offered << completer->currentCompletion();
    QCOMPARE(offered, QStringList({"AUS", "AUT"}));
}

void TestEditInputs::nationShowsUnlistedCode()
{
    NationSelector selector(nullptr, "GER");
    QCOMPARE(selector.currentText(), QString("GER"));
    QCOMPARE(selector.count(), 36);

    // An unlisted code takes over the text of row 0, which otherwise holds "ARM". The calls after
    // it check that the row gets its own code back, both straight after "XYZ" and after an empty
    // code with "AUT" in between.
    selector.setNation("XYZ");
    QCOMPARE(selector.currentIndex(), 0);
    QCOMPARE(selector.itemText(0), QString("XYZ"));
    QCOMPARE(selector.currentText(), QString("XYZ"));

    // A listed code shows itself again, the first one included.
    selector.setNation("ARM");
    QCOMPARE(selector.currentIndex(), 0);
    QCOMPARE(selector.currentText(), QString("ARM"));
    QCOMPARE(selector.lineEdit()->text(), QString("ARM"));

    selector.setNation("");
    QCOMPARE(selector.currentIndex(), 0);
    QCOMPARE(selector.currentText(), QString());
    selector.setNation("AUT");
    QCOMPARE(selector.currentText(), QString("AUT"));
    selector.setNation(nullptr); // a null code changes nothing
    QCOMPARE(selector.currentText(), QString("AUT"));
    selector.setNation("ARM");
    QCOMPARE(selector.currentText(), QString("ARM"));
}

void TestEditInputs::nationReadOnly()
{
    // The leading false makes a list that cannot be typed into, so there is no line edit and no
    // completer. A null code leaves the first row, "ARM", selected.
    NationSelector selector(false, nullptr, "AUT");
    QVERIFY(!selector.lineEdit());
    QVERIFY(!selector.completer());
    QCOMPARE(selector.currentText(), QString("AUT"));
    NationSelector unset(false, nullptr, static_cast<const char *>(nullptr));
    QCOMPARE(unset.currentText(), QString("ARM"));
}

void TestEditInputs::languageFirstItemEmpty()
{
    LanguageSelector selector(nullptr, QString());
    QVERIFY(selector.isEditable());
    QCOMPARE(selector.insertPolicy(), QComboBox::InsertAlphabetically);
    // NOLANG is absent from the expected list because its folder has no lang.txt. The empty item
    // stays in front and stands for no language.
    QStringList items;
    for (int i = 0; i < selector.count(); ++i)
        items << selector.itemText(i);
    // Sorted case-sensitively: the name starting with a small letter comes last.
    QCOMPARE(items, QStringList({"", "Deutsch", "English",
                                 QString::fromUtf8("Fran\xc3\xa7"
                                                   "ais"),
                                 "Zulu", "letzebuergesch"}));
    QCOMPARE(selector.currentIndex(), 0);
}

void TestEditInputs::languageShows_data()
{
    // A text that matches no language is inserted in front of the first item that is greater when
    // case is ignored. "dansk" goes before "Deutsch" to row 1 and "NOLANG" before "Zulu" to row 4.
    // "Zz" is greater than both "Zulu" and "letzebuergesch", so it ends up last in row 6.
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("items");
    const QString fr = QString::fromUtf8("Fran\xc3\xa7"
                                         "ais");
    const QStringList filled({"", "Deutsch", "English", fr, "Zulu", "letzebuergesch"});
    QTest::newRow("code") << "DE" << 1 << filled;
    QTest::newRow("display name") << "English" << 2 << filled;
    QTest::newRow("other case") << "deutsch" << 1 << filled;
    QTest::newRow("empty") << "" << 0 << filled;
    QTest::newRow("unknown text in place")
        << "dansk" << 1 << QStringList({"", "dansk", "Deutsch", "English", fr, "Zulu", "letzebuergesch"});
    QTest::newRow("code without folder")
        << "NOLANG" << 4 << QStringList({"", "Deutsch", "English", fr, "NOLANG", "Zulu", "letzebuergesch"});
    QTest::newRow("unknown text at end")
        << "Zz" << 6 << QStringList({"", "Deutsch", "English", fr, "Zulu", "letzebuergesch", "Zz"});
    // Filled case-sensitively, walked without regard to case: the small-letter
    // name is met before its own item and inserted in front of "Zulu".
    QTest::newRow("small-letter name")
        << "LB" << 4
        << QStringList({"", "Deutsch", "English", fr, "letzebuergesch", "Zulu", "letzebuergesch"});
}

void TestEditInputs::languageShows()
{
    QFETCH(QString, language);
    QFETCH(int, current);
    QFETCH(QStringList, items);
    // Starting from "English" makes sure that the expected row is the result of
    // setCurrentLanguage() in the rows that name another language.
    LanguageSelector selector(nullptr, QStringLiteral("EN"));
    QCOMPARE(selector.currentText(), QString("English"));
    selector.setCurrentLanguage(language);
    QStringList shown;
    for (int i = 0; i < selector.count(); ++i)
        shown << selector.itemText(i);
    // The whole list is compared along with the current row, so a known language that was inserted
    // a second time would be noticed.
    QCOMPARE(shown, items);
    QCOMPARE(selector.currentIndex(), current);
}

TAVIX_TEST_MAIN(TestEditInputs)
#include "tst_editinputs.moc"
