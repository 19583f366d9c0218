/*
 * Checks two list templates. QuonDBList looks up same or similar records through a traits class
 * and can show a message or ask the user; AutoDeleteList holds raw pointers and deletes them only
 * while its autoDelete flag is set. A scripted prompter supplies the answers and records each box,
 * so the tests can check both the result and the dialogue. Ownership is checked through a static
 * count of live Tracked objects, which the tests share, so objects left over from one test would
 * upset the next.
 */
#include "autodeletelist.h"
#include "logcapture.h"
#include "quondblist.h"
#include "scriptedprompter.h"
#include "testenv.h"

namespace {

// A small record with a name key for sameness and a first letter for similarity.
struct Item
{
    // 0 means that the record has no id yet.
    int id = 0;
    QString name;
};

// Counts live instances, so the tests see which elements were deleted.
struct Tracked
{
    // Only this constructor counts up, while every destructor counts down. A copy would upset the
    // count, so the objects are handled only by pointer.
    explicit Tracked(int v) : value(v) { ++alive; }
    ~Tracked() { --alive; }
    int value;
    static int alive;
};
int Tracked::alive = 0;

} // namespace

// Must be declared before QuonDBList<Item> is first used. It stands outside the unnamed namespace
// because a specialisation has to be in a namespace that encloses the primary template.
template <>
struct QuonDBListTraits<Item>
{
    static QString typeWord() { return QStringLiteral("Verein"); }
    static int id(const Item &i) { return i.id; }
    static QString name(const Item &i) { return i.name; }
    static bool isSame(const Item &e, const Item &r) { return e.name.toLower() == r.name.toLower(); }
    // Unlike isSame(), this is case-sensitive: "Adam" and "Anna" are similar, "Adam" and "anna"
    // are not.
    static bool isSimilar(const Item &e, const Item &r) { return e.name.left(1) == r.name.left(1); }
};

class TestRecordLists : public QObject
{
    Q_OBJECT

private slots:
    void findSameSkipsOwnIdAndEmpty();
    void findSameMessage();
    void findSimilarAsks_data();
    void findSimilarAsks();
    void findId();
    void autoDeleteClearAndDestroy_data();
    void autoDeleteClearAndDestroy();
    void autoDeleteRemoveAndTake();
    void autoDeleteWalk();
    void autoDeleteAssign();
};

void TestRecordLists::findSameSkipsOwnIdAndEmpty()
{
    ScriptedPrompter prompter;
    QuonDBList<Item> list;
    QVERIFY(!list.findSame(Item{0, "RV Adler"}, true));
    list << Item{4, "RV Adler"};
    // The only same element is the record itself.
    QVERIFY(!list.findSame(Item{4, "rv adler"}, true));
    // Asking was allowed in both searches, but without a match no box may appear.
    QVERIFY(prompter.requests().isEmpty());
    // Records still without id are skipped among themselves too.
    list << Item{0, "SV Kurz"};
    // Equal ids mark an element as the record itself, and this also applies to 0 and 0. Two new
    // records with the same name therefore do not find each other.
    QVERIFY(!list.findSame(Item{0, "SV Kurz"}, false));
    QCOMPARE(list.findSame(Item{9, "rv ADLER"}, false), &list[0]);
}

void TestRecordLists::findSameMessage()
{
    ScriptedPrompter prompter;
    QuonDBList<Item> list{Item{1, "RC Blau"}, Item{2, "RV Adler"}};
    Item *found = list.findSame(Item{0, "rv adler"}, true);
    QCOMPARE(found, &list[1]);
    // Checked before first() is called, which must not be used on an empty list.
    QCOMPARE(prompter.requests().size(), 1);
    const PromptRequest &r = prompter.requests().first();
    QCOMPARE(int(r.kind), int(PromptRequest::Message));
    QCOMPARE(r.title, QStringLiteral("findSame"));
    QCOMPARE(r.icon, int(PromptRequest::Critical));
    // The message shows the name as spelled in the list, "RV Adler", not the "rv adler" that was
    // searched for.
    QCOMPARE(r.text, QStringLiteral("Verein 'RV Adler' existiert bereits!\n"));
}

// The answers are for Adam, Albers and Arndt in list order. Kaiser has another first letter and is
// never asked about, so three answers reach id 4 and a single yes ends at id 2.
void TestRecordLists::findSimilarAsks_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("expected"); // id, -1: none
    QTest::newRow("no-no-yes") << QList<bool>{false, false, true} << 4;
    QTest::newRow("no-no-no") << QList<bool>{false, false, false} << -1;
    QTest::newRow("yes") << QList<bool>{true} << 2;
}

void TestRecordLists::findSimilarAsks()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, expected);
    ScriptedPrompter prompter;
    for (bool a : answers)
        a ? prompter.answerYes() : prompter.answerNo();
    // Each id is the index plus one; the pointer check below relies on that.
    QuonDBList<Item> list{Item{1, "Kaiser"}, Item{2, "Adam"}, Item{3, "Albers"}, Item{4, "Arndt"}};
    const Item *found = list.findSimilar(Item{0, "Anna"}, true);
    QCOMPARE(found ? found->id : -1, expected);
    if (found)
        QCOMPARE(found, &list[expected - 1]);
    // One box per answer: the search must stop at the first yes and ask no further.
    QCOMPARE(prompter.requests().size(), answers.size());
    const PromptRequest &r = prompter.requests().first();
    QCOMPARE(int(r.kind), int(PromptRequest::YesNo));
    QCOMPARE(r.title, QStringLiteral("findSimilar"));
    QCOMPARE(r.icon, int(PromptRequest::Question));
    QCOMPARE(r.defaultButton, 0);
    // The searched name comes first, then the one from the list. The type word from the traits is
    // inserted twice.
    QCOMPARE(r.text, QStringLiteral("Die Verein <b>Anna</b> und <b>Adam</b> sind sehr ähnlich.<p>"
                                    "Handelt es sich um den gleichen Verein ?"));

    // Without asking: the first similar element, no box.
    prompter.clear();
    QCOMPARE(list.findSimilar(Item{0, "Anna"}, false), &list[1]);
    QVERIFY(prompter.requests().isEmpty());
}

void TestRecordLists::findId()
{
    ScriptedPrompter prompter;
    // Accepts every box for which no answer was scripted, so a result of 0 below cannot come from
    // a refusal.
    prompter.setFallback([](const PromptRequest &) {
        PromptAnswer a;
        a.accepted = true;
        return a;
    });
    QuonDBList<Item> list{Item{5, "Adam"}, Item{7, "Anna"}};
    // The same one wins without any box, even when similar ones may be asked.
    QCOMPARE(list.findId(Item{0, "anna"}, true), 7);
    QVERIFY(prompter.requests().isEmpty());
    // Only similar: 0 without asking, the confirmed one with.
    QCOMPARE(list.findId(Item{0, "Anton"}, false), 0);
    QVERIFY(prompter.requests().isEmpty());
    QCOMPARE(list.findId(Item{0, "Anton"}, true), 5);
    QCOMPARE(prompter.requests().size(), 1);
    // Nothing similar exists, so the accepting fallback is not consulted and the result is 0.
    QCOMPARE(list.findId(Item{0, "Bert"}, true), 0);
}

void TestRecordLists::autoDeleteClearAndDestroy_data()
{
    QTest::addColumn<bool>("owns");
    QTest::addColumn<bool>("viaDestructor");
    QTest::newRow("owning clear") << true << false;
    QTest::newRow("owning destructor") << true << true;
    QTest::newRow("borrowing clear") << false << false;
    QTest::newRow("borrowing destructor") << false << true;
}

void TestRecordLists::autoDeleteClearAndDestroy()
{
    QFETCH(bool, owns);
    QFETCH(bool, viaDestructor);
    QCOMPARE(Tracked::alive, 0);
    // Keeps the pointers beyond the life of the list. In the owning rows they dangle after the
    // block and may be used again only when owns is false.
    QList<Tracked *> made{new Tracked(1), new Tracked(2), new Tracked(3)};
    {
        // Lives in its own block so that the destructor runs before the count is checked.
        AutoDeleteList<Tracked> list;
        QVERIFY(!list.autoDelete);
        list.setAutoDelete(owns);
        for (Tracked *t : made)
            list.append(t);
        // A null element must be tolerated when the list deletes its contents.
        list.append(nullptr);
        list.append(made.at(0)); // held twice: deleted once
        list.first();
        list.next();
        if (!viaDestructor) {
            list.clear();
            QVERIFY(list.isEmpty());
            QCOMPARE(list.cursor, 1); // clear() leaves the cursor
        }
    }
    QCOMPARE(Tracked::alive, owns ? 0 : 3);
    if (!owns) {
        // The elements still live and serve another list.
        AutoDeleteList<Tracked> other;
        // In the borrowing rows this second list takes over the deletion, so every row ends with a
        // count of 0.
        other.setAutoDelete(true);
        for (Tracked *t : made)
            other << t;
        QCOMPARE(other.at(2)->value, 3);
    }
    QCOMPARE(Tracked::alive, 0);
}

void TestRecordLists::autoDeleteRemoveAndTake()
{
    AutoDeleteList<Tracked> list;
    list.setAutoDelete(true);
    for (int i = 0; i < 4; ++i)
        list << new Tracked(i);
    list.removeAt(1);
    QCOMPARE(Tracked::alive, 3);
    // Taking hands the object to the caller: the count stays at 3 and the caller has to delete it.
    // removeAt() and removeLast() delete it themselves.
    Tracked *taken = list.takeFirst();
    QCOMPARE(Tracked::alive, 3);
    delete taken;
    list.removeLast();
    QCOMPARE(Tracked::alive, 1);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.at(0)->value, 2);

    // The flag belongs to the list, not to single elements, and is read at the time of removal. It
    // is switched on again below so that clear() deletes the element added earlier.
    list.setAutoDelete(false);
    auto *kept = new Tracked(9);
    list << kept;
    QVERIFY(list.removeOne(kept));
    QCOMPARE(Tracked::alive, 2);
    delete kept;
    list.setAutoDelete(true);
    list.clear();
    QCOMPARE(Tracked::alive, 0);
}

void TestRecordLists::autoDeleteWalk()
{
    AutoDeleteList<Tracked> list;
    list.setAutoDelete(true);
    QVERIFY(!list.first());
    QVERIFY(!list.next());
    QCOMPARE(list.cursor, 0);

    list << new Tracked(1) << new Tracked(2);
    QList<int> seen;
    // The walk ends at the first null pointer, so a null element would end it early.
    for (Tracked *t = list.first(); t; t = list.next())
        seen << t->value;
    QCOMPARE(seen, (QList<int>{1, 2}));
    QCOMPARE(list.cursor, 2);
    // At the end the cursor stays at the element count, however often next() is called.
    QVERIFY(!list.next());
    QCOMPARE(list.cursor, 2);
}

void TestRecordLists::autoDeleteAssign()
{
    LogCapture log;
    AutoDeleteList<Tracked> source;
    source.setAutoDelete(true);
    source << new Tracked(1) << new Tracked(2);

    AutoDeleteList<Tracked> target;
    target.setAutoDelete(true);
    // Shares one element with source while both lists own their contents. The assignment below
    // must delete 3 but spare the shared 1, or source would keep a dangling pointer.
    target << new Tracked(3) << source.at(0);
    target.first();
    target.next();
    target = source;
    QVERIFY(log.contains(QStringLiteral("deep copy mapped to simple copy!!")));
    // The target gives up ownership. With two owners the shared elements would be deleted twice.
    QVERIFY(!target.autoDelete);
    QCOMPARE(target.cursor, 0);
    QCOMPARE(target.count(), 2);
    QCOMPARE(target.at(0), source.at(0)); // pointers shared, never copied
    QCOMPARE(Tracked::alive, 2);          // its own element 3 went, the shared one stayed

    log.clear();
    AutoDeleteList<Tracked> plain;
    // The source owns its elements as before, but this target never did. The message thus depends
    // on the target, not on the source.
    plain = source;
    QVERIFY(log.lines().isEmpty());
    AutoDeleteList<Tracked> copy(source);
    QVERIFY(!copy.autoDelete);
    QCOMPARE(copy.count(), 2);
    // The three borrowing lists are emptied first and delete nothing; only source.clear() brings
    // the count from 2 to 0.
    target.clear();
    plain.clear();
    copy.clear();
    QCOMPARE(Tracked::alive, 2);
    source.clear();
    QCOMPARE(Tracked::alive, 0);
}

TAVIX_TEST_MAIN_CORE(TestRecordLists)
#include "tst_recordlists.moc"
