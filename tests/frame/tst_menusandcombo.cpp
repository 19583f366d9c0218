/*
 * Tests how menu entries find their place by number, how the combo box widens to fit its entries,
 * and how the ModalDriver helper operates blocking dialogs. The menu tests create QuonAction
 * objects in a chosen order and then read the menu back through ids() and texts(), so creation
 * order and menu order can be told apart. The combo box test follows the minimum width through
 * successive addItems() calls. The last test checks the driver itself, against standard Qt
 * dialogs.
 */
#include "modaldriver.h"
#include "quonaction.h"
#include "quoncombobox.h"
#include "testenv.h"

#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>

namespace {

// Entries without data show up as -999, because toInt() would turn them into 0, which is a valid
// id here, as is -1.
QList<int> ids(QWidget *w)
{
    QList<int> out;
    const QList<QAction *> actions = w->actions();
    for (QAction *a : actions)
        out << (a->data().isValid() ? a->data().toInt() : -999);
    return out;
}

// Separators appear as empty strings, so their position can be checked too.
QStringList texts(QWidget *w)
{
    QStringList out;
    const QList<QAction *> actions = w->actions();
    for (QAction *a : actions)
        out << a->text();
    return out;
}

} // namespace

class TstMenusAndCombo : public QObject
{
    Q_OBJECT

public slots:
    // Counts the calls that arrive through the SLOT() connections of receiverSlotAndShortcut();
    // the string form requires a slot.
    void hit() { ++m_hits; }

private:
    int m_hits = 0;

private slots:
    // A new entry goes before the first one whose id is equal or higher, otherwise to the end. The
    // second 20 therefore lands before \"b\" and not after it, 5 goes to the front, and 31 finds
    // nothing higher than 30 and is appended.
    void actionsInsertById()
    {
        QMenu menu;
        new QuonAction(QStringLiteral("a"), &menu, 10);
        QCOMPARE(ids(&menu), (QList<int>{10}));
        new QuonAction(QStringLiteral("b"), &menu, 20);
        new QuonAction(QStringLiteral("c"), &menu, 30);
        new QuonAction(QStringLiteral("new20"), &menu, 20);
        new QuonAction(QStringLiteral("five"), &menu, 5);
        new QuonAction(QStringLiteral("last"), &menu, 31);
        QCOMPARE(texts(&menu), (QStringList{"five", "a", "new20", "b", "c", "last"}));
        // -1 sorts first
        new QuonAction(QStringLiteral("Fullscreen"), &menu, -1);
        QCOMPARE(texts(&menu).first(), QStringLiteral("Fullscreen"));
    }

    void entriesWithoutIdAreNoInsertionPoint()
    {
        QMenu m1;
        m1.addAction(QStringLiteral("plain"));
        new QuonAction(QStringLiteral("fifty"), &m1, 50);
        new QuonAction(QStringLiteral("forty"), &m1, 40);
        // An entry without data is passed over: 40 goes before 50 and not before \"plain\",
        // although that one comes first.
        QCOMPARE(texts(&m1), (QStringList{"plain", "forty", "fifty"}));

        QMenu m2;
        new QuonAction(QStringLiteral("fifty"), &m2, 50);
        m2.addSeparator();
        new QuonAction(QStringLiteral("sixty"), &m2, 60);
        QCOMPARE(texts(&m2), (QStringList{"fifty", "", "sixty"}));

        // A separator with an id takes part; a value that is no number counts as 0.
        QMenu m3;
        m3.addAction(QStringLiteral("text id"))->setData(QStringLiteral("abc"));
        m3.addSeparator()->setData(98);
        new QuonAction(QStringLiteral("zero"), &m3, 0);
        new QuonAction(QStringLiteral("fifty"), &m3, 50);
        // \"abc\" converts to 0, which is not lower than the new id 0, so \"zero\" goes before it.
        // 50 then passes both zeros and stops at the separator with 98.
        QCOMPARE(texts(&m3), (QStringList{"zero", "text id", "fifty", ""}));
    }

    // Each id is higher than those before it, so no insertion point is found and the entries are
    // appended one after another.
    void ascendingCreationKeepsOrder()
    {
        QMenu menu;
        for (int id = 1; id <= 5; ++id)
            new QuonAction(QString::number(id), &menu, id * 10);
        QCOMPARE(texts(&menu), (QStringList{"1", "2", "3", "4", "5"}));
    }

    // A connection needs both a receiver and a slot. With either one null the action can still be
    // triggered, but the count stays at 1.
    void receiverSlotAndShortcut()
    {
        QMenu menu;
        auto *a = new QuonAction(QStringLiteral("x"), &menu, this, SLOT(hit()), QKeySequence(QStringLiteral("Ctrl+K")), 1);
        QCOMPARE(a->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
        m_hits = 0;
        a->trigger();
        QCOMPARE(m_hits, 1);
        auto *b = new QuonAction(QStringLiteral("y"), &menu, this, nullptr, QKeySequence(), 2);
        b->trigger();
        QCOMPARE(m_hits, 1);
        auto *c = new QuonAction(QStringLiteral("z"), &menu, nullptr, SLOT(hit()), QKeySequence(), 3);
        c->trigger();
        QCOMPARE(m_hits, 1);
        // An empty shortcut leaves one set before untouched.
        c->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
        c->init(nullptr, nullptr, nullptr, QKeySequence(), 3);
        QCOMPARE(c->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
    }

    // insertMenu() follows the same order as single entries and stores the id in the submenu's own
    // action, so later insertions can be placed relative to it.
    void submenusById()
    {
        QMenu parent;
        new QuonAction(QStringLiteral("ten"), &parent, 10);
        new QuonAction(QStringLiteral("thirty"), &parent, 30);
        QMenu sub(QStringLiteral("sub"));
        QAction *a = QuonAction::insertMenu(&parent, &sub, 20);
        QCOMPARE(a->data().toInt(), 20);
        QCOMPARE(texts(&parent), (QStringList{"ten", "sub", "thirty"}));
        QMenu sub2(QStringLiteral("end"));
        QuonAction::insertMenu(&parent, &sub2, 99);
        QCOMPARE(texts(&parent).last(), QStringLiteral("end"));
    }

    // The minimum width is the number of characters in the longest entry times the width of an x,
    // plus 18. No entries give 18, the 17 characters of \"a long entry here\" give 17 * x + 18,
    // and the shorter \"ab\" does not reduce that.
    void comboFitsWidth()
    {
        QuonComboBox box(nullptr, "box");
        QCOMPARE(box.objectName(), QStringLiteral("box"));
        QVERIFY(!box.isEditable());
        QVERIFY(box.inputMethodHints() & Qt::ImhNoPredictiveText);
        const int x = box.fontMetrics().horizontalAdvance(QLatin1Char('x'));
        box.setMinimumWidth(0);
        box.addItems({});
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.minimumWidth(), 18);
        box.addItems({QStringLiteral("a long entry here")});
        QCOMPARE(box.minimumWidth(), 17 * x + 18);
        box.addItems({QStringLiteral("ab")});
        QCOMPARE(box.minimumWidth(), 17 * x + 18);
        // The qualified call goes past the class's own addItems(), so the entry is added but the
        // width is not adjusted.
        box.QComboBox::addItems({QStringLiteral("a far far far longer entry than any other")});
        QCOMPARE(box.minimumWidth(), 17 * x + 18);
        QCOMPARE(box.count(), 3);

        QuonComboBox editable(true, nullptr, nullptr);
        QVERIFY(editable.isEditable());
        QVERIFY(editable.objectName().isEmpty());
    }

    void modalDriverAnswersDialogs()
    {
        ModalDriver driver;
        // The script has to be set before the dialog opens, because getText() returns only after
        // the dialog was closed.
        driver.fillAndPress({{QString(), QStringLiteral("Hallo")}}, QStringLiteral("OK"));
        bool ok = false;
        const QString text = QInputDialog::getText(nullptr, QStringLiteral("Titel"), QStringLiteral("Name:"),
                                                   QLineEdit::Normal, QString(), &ok);
        QVERIFY(ok);
        QCOMPARE(text, QStringLiteral("Hallo"));

        driver.press(QStringLiteral("&No"));
        QCOMPARE(QMessageBox::question(nullptr, QStringLiteral("Frage"), QStringLiteral("Wirklich?")),
                 QMessageBox::No);
        QCOMPARE(driver.seen().size(), 2);
        QCOMPARE(driver.seen().at(1).text, QStringLiteral("Wirklich?"));
        QCOMPARE(driver.seen().at(1).icon, int(QMessageBox::Question));
        QCOMPARE(driver.seen().at(1).title, QStringLiteral("Frage"));

        // Without a script the dialog is rejected.
        QInputDialog::getText(nullptr, QStringLiteral("T"), QStringLiteral("L"), QLineEdit::Normal,
                              QString(), &ok);
        QVERIFY(!ok);
    }
};

TAVIX_TEST_MAIN(TstMenusAndCombo)
#include "tst_menusandcombo.moc"
