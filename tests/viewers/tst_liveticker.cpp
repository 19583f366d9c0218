/*
 * Runs a live ticker through registration, result posts and failures, against a form service in
 * the same process and, for broken answers, against a server that misbehaves on purpose. Dialog
 * and box answers are scripted before the call that opens them; the tests then wait for the
 * competition id: 17 after success, -1 once stopped. The base address, the HTTP engine and the
 * wall clock are shared by the whole process, so init() and cleanup() bring up and clear the state
 * around each test, and changed engine timeouts are put back by scope guards.
 */
#include "boxreader.h"
#include "fakepeer.h"
#include "formstub.h"
#include "hostilehttpserver.h"
#include "httpengine.h"
#include "infotermarea.h"
#include "liveticker.h"
#include "logcapture.h"
#include "loopwatch.h"
#include "modaldriver.h"
#include "namedpipe.h"
#include "netstore.h"
#include "nettestenv.h"
#include "quoncombobox.h"
#include "quondbselector.h"
#include "scriptedprompter.h"
#include "tavixnetio.h"
#include "testenv.h"
#include "viewertestdata.h"
#include "wallclock.h"
#include "wettkampfdialog.h"
#include "wettkampfedit.h"

#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// The plus sign and the ampersand both have a meaning in form data, so the password arrives intact
// only if it is percent-encoded.
const QString password = QStringLiteral("a+b&c");

// Builds the full text that box and office message must match. The error is inserted as it stands,
// so markup in it, as in wrongPassword, is kept.
QString connectionError(const QString &error)
{
    return QStringLiteral("Es ist ein <b>Verbindungsfehler zum Liveticker</b> aufgetreten:<br><b>") + error +
           QStringLiteral("</b><br><br><font color=\"red\">Der liveticker wurde angehalten! <br>Bitte prüfen Sie "
                          "die Internetverbindung und starten den Liveticker erneut.");
}

const QString wrongPassword = QStringLiteral(
    "Der Wettkampf konnte <b>nicht beim Liveticker angemeldet</b> werden.<br><br><b>Sie haben ein falsches Kennwort "
    "eingegeben</b><br><br>Bitte starten Sie den Liveticker erneut und geben das richtige Kennwort ein.");
} // namespace

// A chief's station in a process of its own (the test tool's transport):
// its commands come from a thread of the test through a named pipe, so
// that it goes on sending to the terminal, one packet every 100 ms, while
// the test's window thread may be held.
class PacedChief
{
public:
    ~PacedChief()
    {
        // The order matters: the flag makes the writer leave its loop, send "quit" and close the
        // pipe, and only then can the process be expected to end by itself. Joining first also
        // keeps the thread from using members that are being destroyed. A process that stays is
        // killed after 5 s.
        m_stop = true;
        if (m_writer.joinable())
            m_writer.join();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }

    bool start(const QString &fifo)
    {
        // Fails if the path already exists, so each run needs a fresh name.
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return false;
        // Opening one end of a named pipe blocks until the other end is opened too. The writing
        // end is therefore opened on a thread of its own, started before the process that gets the
        // reading end as its standard input.
        m_writer = std::thread([this, fifo] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            auto say = [fd](const QByteArray &line) {
                // True only if the whole line was written; a short or failed write ends the
                // sending loop.
                return ::write(fd, line.constData(), size_t(line.size())) == line.size();
            };
            say("start\naddr 1 1 0\n");
            while (!m_stop) {
                if (m_sending) {
                    // The running number goes into the text, so the packets read n0, n1, n2 and so
                    // on. It is raised only after the write succeeded, which makes m_sent the
                    // count of commands handed over.
                    if (!say("send 5 1 0 n" + QByteArray::number(m_sent.load()) + "\n"))
                        break;
                    ++m_sent;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            say("quit\n");
            ::close(fd);
        });
        // The output is collected when the owner's thread processes events. A test that waits for
        // lines must therefore keep its event loop running, as the QTRY macros do.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.setStandardInputFile(fifo);
        m_process.start(NetTestEnv::peerTool(), {QStringLiteral("node")});
        return m_process.waitForStarted(5000);
    }

    // Starts or stops the sending; the number of packets sent so far.
    int setSending(bool on)
    {
        // The writer looks at this flag about every 100 ms. Waiting 150 ms after clearing it
        // covers one such round, so the returned count no longer changes.
        m_sending = on;
        // A packet being written when the sending stops is counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(on ? 0 : 150));
        return m_sent.load();
    }
    int sent() const { return m_sent.load(); }
    int countLines(const QByteArray &start) const
    {
        // Counts by the beginning of the line, so whatever follows the given word does not matter.
        // It sees what has been collected up to now, so poll it rather than ask once.
        int n = 0;
        for (const QByteArray &line : m_output.split('\n'))
            n += line.startsWith(start) ? 1 : 0;
        return n;
    }

private:
    QProcess m_process;
    // Touched only by the thread that owns the process, so it needs no lock.
    QByteArray m_output;
    std::thread m_writer;
    // These three are shared between the writer thread and the test's thread, hence atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sending{false};
    std::atomic<int> m_sent{0};
};

// The live ticker against a form service on 127.0.0.1 over TLS: registration
// with the competition and password dialogs answered by the modal driver,
// the replies it understands, the forms of areas and result lists, and the
// base address from the command line.
class TestLiveTicker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registration();
    void errorReplies_data();
    void errorReplies();
    void serverReasonAsText_data();
    void serverReasonAsText();
    void replyWithoutNumber();
    void entryRefused_data();
    void entryRefused();
    void areaForms_data();
    void areaForms();
    void baseAddress_data();
    void baseAddress();
    void endlessAnswersStopTheTicker_data();
    void endlessAnswersStopTheTicker();
    void longAnswerReadFromItsEnd();
    void idFromTheLastNumericLine();
    void compressedAnswersStopTheTicker_data();
    void compressedAnswersStopTheTicker();
    void manyHeaderLinesKeepTheStationNetwork();

private:
    // Scripts the competition dialog (name and place) and the password input.
    void answerDialogs(const QString &name, const QString &place, const QString &typed, bool acceptPassword = true);
    // Registers with id 17; showHere answers the question after the success box.
    void registerTicker(bool showHere);
    void waitIdle();

    QTemporaryDir work;
    FormStub stub;
    // The ticker is built on a plain pointer to the store, so the store must outlive it. The order
    // of declaration ensures this at destruction, and cleanup() repeats it.
    std::unique_ptr<NetStore> store;
    std::unique_ptr<LiveTicker> ticker;
    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<ModalDriver> driver;
    // The time that the wall clock source returns. It stands still, so that areaForms() can derive
    // an exact riding time from it.
    qint64 wallMs = 1700000000000;
};

void TestLiveTicker::initTestCase()
{
    // QSignalSpy can record the arguments of sendTextMessage only if their types are registered.
    qRegisterMetaType<TavixAddress>();
    qRegisterMetaType<NetTextMessage>();
    QVERIFY(work.isValid());
    // Home and working directory both lie below the temporary directory. This keeps the user's
    // settings untouched, and registration() can search everything the program wrote there for the
    // password.
    QVERIFY(TestEnv::useOwnHome(work.path()));
    QVERIFY(QDir(work.path()).mkpath(QStringLiteral("cwd")));
    QVERIFY(QDir::setCurrent(work.filePath(QStringLiteral("cwd"))));
    QCoreApplication::setOrganizationName(QStringLiteral("Lumo_Tavix"));
    QCoreApplication::setApplicationName(QStringLiteral("TavixInfoTerm"));
    // Skipping in initTestCase() skips all tests of the class, because the form service is reached
    // over TLS.
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS library");
    QSslCertificate certificate;
    QSslKey key;
    QVERIFY2(FormStub::makeCertificate(work.filePath(QStringLiteral("tmp")), &certificate, &key),
             "openssl could not make a certificate");
    // Names the certificate just made as the one the engine is to accept. QSettings finds its
    // place through the organization and application names, so these have to be set before.
    QSettings().setValue(QLatin1String(HttpEngine::CaFileKey), work.filePath(QStringLiteral("tmp/cert.pem")));
    QVERIFY(stub.start(certificate, key));
    WallClock::setSource([this] { return wallMs; });
}

void TestLiveTicker::init()
{
    LiveTicker::setBaseUrl(stub.base());
    stub.seen.clear();
    stub.replies.clear();
    // Pages without a reply of their own answer "17". For the registration page this is the id;
    // for the others it is an acknowledgement.
    stub.fallback = "17";
    prompter = std::make_unique<ScriptedPrompter>();
    driver = std::make_unique<ModalDriver>();
    store = std::make_unique<NetStore>(nullptr);
    // Built with an empty argument list, so the base address set above stays in force.
    ticker = std::make_unique<LiveTicker>(store.get(), QStringList());
}

void TestLiveTicker::cleanup()
{
    // The ticker goes before the store it points to. The engine is one object for the whole
    // process, so posts still queued are dropped here and cannot reach the service during the next
    // test.
    ticker.reset();
    store.reset();
    HttpEngine::instance()->clearQueue();
    driver.reset();
    prompter.reset();
}

void TestLiveTicker::answerDialogs(const QString &name, const QString &place, const QString &typed,
                                   bool acceptPassword)
{
    ModalDriver::Step competition;
    // The values are captured by copy, because the action runs when the dialog opens, after this
    // function has returned.
    competition.action = [name, place](QWidget *d) {
        auto *dialog = qobject_cast<WettkampfDialog *>(d);
        QVERIFY(dialog);
        dialog->edit->selector->comboBox->setEditText(name);
        dialog->edit->placeEdit->setText(place);
    };
    competition.button = QStringLiteral("accept");
    // The driver works through its steps in the order of queuing, so the competition must be
    // queued before the password.
    driver->step(competition);
    ModalDriver::Step input;
    input.action = [typed](QWidget *d) {
        auto *dialog = qobject_cast<QInputDialog *>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Liveticker"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Bitte geben Sie das Kennwort für den Wettkampf ein."));
        // The input must hide what is typed and must not offer an earlier password.
        QCOMPARE(dialog->textEchoMode(), QLineEdit::Password);
        QVERIFY(dialog->textValue().isEmpty());
        dialog->setTextValue(typed);
    };
    input.button = acceptPassword ? QStringLiteral("accept") : QStringLiteral("reject");
    driver->step(input);
}

void TestLiveTicker::waitIdle()
{
    HttpEngine *engine = HttpEngine::instance();
    // Both conditions are needed: the engine can be between two posts while others still wait in
    // the queue.
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isBusy() && engine->queueLength() == 0, 10000);
}

void TestLiveTicker::registerTicker(bool showHere)
{
    answerDialogs(QStringLiteral("Pokal"), QStringLiteral("Halle"), password);
    // The answers are queued in the order of the boxes: first the confirmation of success, then
    // the question whether errors are to be shown here.
    prompter->answer(PromptAnswer()); // the success box
    if (showHere)
        prompter->answerYes();
    else
        prompter->answerNo();
    ticker->setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(ticker->competitionId(), 17, 10000);
    // The id is known before the question has been answered, so waiting for 17 alone would be too
    // early to check the choice.
    QTRY_COMPARE_WITH_TIMEOUT(prompter->requests().size(), 2, 5000);
    waitIdle();
    QCOMPARE(ticker->showsErrorsHere(), showHere);
    // Forgets the registration post and its two boxes, so that a test counts only what it causes
    // itself.
    stub.seen.clear();
    prompter->clear();
}

void TestLiveTicker::registration()
{
    // The cache holds a complete category, an incomplete one and one of the
    // discipline that is never published.
    const int complete = 2 + 1 * 8 + 1 * 24, incomplete = 1 + 2 * 8 + 4 * 24, skipped = 1 + 1 * 8 + 3 * 24;
    const NetStarterLong starters[] = {
        makeStarter(101, 0, 5000, "A+B", complete, "Einer U17", "RV Halle"),
        makeStarter(102, 0, 4000, "Cleo", complete, "Einer U17", "RSV Ost"),
        makeStarter(103, 0, 3000, "Dora", incomplete, "Vierer", "RV Halle"),
        makeStarter(104, 0, 3000, "Emma", incomplete, "Vierer", "RV Halle"),
        makeStarter(105, 0, 3000, "Fritz", skipped, "Zweier", "RV Halle")};
    for (const NetStarterLong &s : starters)
        store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    // Starter 104 gets no result, which leaves the category of 103 and 104 incomplete. Both
    // starters of the first category have one, so only that category can be reported as finished.
    const NetStarter results[] = {makeResult(101, 4, 0, 4250), makeResult(102, 5, 0, 0), makeResult(103, 6, 0, 0),
                                  makeResult(105, 4, 0, 1000)};
    for (const NetStarter &r : results)
        store->AnzeigeWertungReceived(&r, TavixAddress(1, 1, 0));

    QSignalSpy active(ticker.get(), &LiveTicker::active);
    QSignalSpy connected(ticker.get(), &LiveTicker::connected);
    QSignalSpy office(ticker.get(), &LiveTicker::sendTextMessage);
    LogCapture log;
    // The surplus spaces are deliberate: the service must receive "Pokal der Halle", with the ends
    // trimmed and inner runs reduced to one space.
    answerDialogs(QStringLiteral("  Pokal   der  Halle "), QStringLiteral("Halle"), password);
    prompter->answer(PromptAnswer());
    prompter->answerNo();
    // The id stands neither in the first nor in the last line, so markup before it and blank lines
    // after it must both be passed over.
    stub.replies["wettbewerbe_eingabe.php"] = "<html>Angemeldet</html>\n17\n\n";
    ticker->setActive(true);
    QCOMPARE(active.size(), 1);
    QCOMPARE(active.at(0).at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
    QCOMPARE(ticker->competitionId(), 17);
    QCOMPARE(HttpEngine::instance()->maxTries(), 6);

    const QList<FormStub::Seen> registrations = stub.on("wettbewerbe_eingabe.php");
    QCOMPARE(registrations.size(), 1);
    const FormStub::Seen &reg = registrations.first();
    QCOMPARE(reg.names(), (QStringList{"Datum", "Ort", "Name", "Benutzer"}));
    QCOMPARE(reg.value("Datum"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(reg.value("Ort"), QStringLiteral("Halle"));
    QCOMPARE(reg.value("Name"), QStringLiteral("Pokal der Halle"));
    QCOMPARE(reg.value("Benutzer"), password);

    // The success box, the same text to the office, then the question.
    QTRY_COMPARE_WITH_TIMEOUT(prompter->requests().size(), 2, 5000);
    const PromptRequest box = prompter->requests().at(0);
    QCOMPARE(box.title, QStringLiteral("Liveticker"));
    QCOMPARE(box.icon, int(PromptRequest::Information));
    // The box offers two links, one to this competition by its id and one to the overview of all.
    const QString own = stub.base() + QStringLiteral("liveticker.php?ID_Wettbewerb=17");
    const QString overview = stub.base() + QStringLiteral("liveticker.php");
    QVERIFY2(box.text.contains(QStringLiteral("<a href=\"%1\">%1</a>").arg(own)), qPrintable(box.text));
    QVERIFY(box.text.contains(QStringLiteral("<a href=\"%1\">%1</a>").arg(overview)));
    QCOMPARE(prompter->requests().at(1).kind, PromptRequest::YesNo);
    QCOMPARE(prompter->requests().at(1).text,
             QStringLiteral("Sollen evtl. auftretende Verbingungsfehler auch hier auf dem Infoterminal "
                            "signalisiert werden?"));
    QCOMPARE(office.size(), 1);
    const auto message = office.at(0).at(0).value<NetTextMessage>();
    // Kind 1 goes with the success text; the error messages in the tests below are of kind 3.
    QCOMPARE(message.kind, 1);
    QCOMPARE(message.text, box.text);
    QCOMPARE(office.at(0).at(1).value<TavixAddress>(), TavixAddress(3, 0, 0));

    // Every judged result of the published disciplines, and the finished
    // marker of the complete category only.
    waitIdle();
    const QList<FormStub::Seen> posted = stub.on("liveticker_eingabe.php");
    // Each post is condensed to one line. A field missing from the form reads as empty, which is
    // why most lines end in a space. The name "A+B" is posted as "A&B", 4250 points as 42.5, state
    // 5 as -1 and state 6 as -2; the finished marker has starter number 0 and a 1 at the end.
    QStringList lines;
    for (const FormStub::Seen &s : posted)
        lines << s.value("Startnummer") + QLatin1Char(' ') + s.value("Starter") + QLatin1Char(' ') +
                     s.value("ausgefahren") + QLatin1Char(' ') + s.value("Disziplin") + QLatin1Char(' ') +
                     s.value("beendet");
    QCOMPARE(lines, (QStringList{"101 A&B 42.5 Einer U17 ", "102 Cleo -1 Einer U17 ", "0 0 0 Einer U17 1",
                                 "103 Dora -2 Vierer "}));
    QCOMPARE(posted.at(0).names(), (QStringList{"Startnummer", "ID_Wettbewerb", "Starter", "Verein", "ausgefahren",
                                                "aufgestellt", "Disziplin", "Benutzer"}));
    QCOMPARE(posted.at(0).value("Verein"), QStringLiteral("RV Halle"));
    // The announced points are in hundredths as well: 5000 is posted as 50, without decimals.
    QCOMPARE(posted.at(0).value("aufgestellt"), QStringLiteral("50"));
    QCOMPARE(posted.at(0).value("ID_Wettbewerb"), QStringLiteral("17"));
    QCOMPARE(posted.at(2).names(), (QStringList{"Startnummer", "ID_Wettbewerb", "Starter", "Verein", "ausgefahren",
                                                "aufgestellt", "Disziplin", "Benutzer", "beendet"}));

    // Every post was answered with "17": an acknowledgement, not a new
    // registration — no second box and no second round of results.
    QCOMPARE(stub.seen.size(), 5);
    QCOMPARE(prompter->requests().size(), 2);
    QCOMPARE(connected.size(), 1);
    QCOMPARE(ticker->competitionId(), 17);

    // A competition from the network does not replace the one entered here.
    Competition other;
    other.Name = QStringLiteral("Anders");
    ticker->setWettkampf(other);
    QCOMPARE(ticker->competition().Name, QStringLiteral("Pokal der Halle"));

    // The password reached no log line and no file.
    const QByteArray encoded = QUrl::toPercentEncoding(password);
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(password) && !line.contains(QString::fromLatin1(encoded)), qPrintable(line));
    // Hidden files are included, because settings commonly lie in hidden directories below the
    // home directory.
    QDirIterator files(work.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY2(!bytes.contains(password.toUtf8()) && !bytes.contains(encoded), qPrintable(f.fileName()));
    }
}

void TestLiveTicker::errorReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("showHere");
    // Replies of -4, -5 and -6 all lead to the text about the wrong password, while -1 is shown as
    // a number without its sign.
    QTest::newRow("registering -4") << QByteArray("-4") << wrongPassword << false << false;
    QTest::newRow("registering -5") << QByteArray("x\n-5\n") << wrongPassword << false << false;
    QTest::newRow("registering -6") << QByteArray("-6") << wrongPassword << false << false;
    QTest::newRow("registering -1") << QByteArray("-1") << QStringLiteral("Fehlerwert=1") << false << false;
    // The last numeric line decides: an id of 17 earlier in the reply must not register the ticker
    // when -4 follows.
    QTest::newRow("registering, an id before -4") << QByteArray("17\n-4\n \n") << wrongPassword << false << false;
    QTest::newRow("registered, box not asked for") << QByteArray("-4") << wrongPassword << true << false;
    QTest::newRow("registered, box asked for") << QByteArray("-1") << QStringLiteral("Fehlerwert=1") << true << true;
}

void TestLiveTicker::errorReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    QFETCH(bool, registered);
    QFETCH(bool, showHere);
    QSignalSpy office(ticker.get(), &LiveTicker::sendTextMessage);
    InfoTermArea area;
    area.starter = makeStarter(101, 0, 5000, "Anna");
    area.given = 5000;
    if (registered) {
        registerTicker(showHere);
        office.clear();
        // Only the page for live data answers with the error, so the registration before it has
        // succeeded normally.
        stub.replies["livedaten_eingabe.php"] = reply;
        ticker->AnzeigeWertung(&area);
    } else {
        answerDialogs(QStringLiteral("Pokal"), QStringLiteral("Halle"), password);
        stub.replies["wettbewerbe_eingabe.php"] = reply;
        ticker->setActive(true);
    }
    // Created after the start, so that it records the switching off and not the earlier switching
    // on.
    QSignalSpy active(ticker.get(), &LiveTicker::active);
    QTRY_COMPARE_WITH_TIMEOUT(ticker->competitionId(), -1, 10000);
    QCOMPARE(active.size(), 1);
    QCOMPARE(active.at(0).at(0).toBool(), false);
    const QString message = connectionError(error);
    // During registration somebody sits at the terminal, and the box appears in any case. Later it
    // appears only if that was chosen, while the office is told regardless of the choice.
    const bool box = !registered || showHere;
    QCOMPARE(prompter->requests().size(), box ? 1 : 0);
    if (box) {
        QCOMPARE(prompter->requests().at(0).text, message);
        QCOMPARE(prompter->requests().at(0).icon, int(PromptRequest::Critical));
        QCOMPARE(prompter->requests().at(0).title, QStringLiteral("Liveticker"));
    }
    QCOMPARE(office.size(), registered ? 1 : 0);
    if (registered) {
        const auto text = office.at(0).at(0).value<NetTextMessage>();
        QCOMPARE(text.kind, 3);
        QCOMPARE(text.text, message);
        QCOMPARE(office.at(0).at(1).value<TavixAddress>(), TavixAddress(3, 0, 0));
    }
    // Nothing more is posted once off.
    const int before = stub.seen.size();
    ticker->AnzeigeWertung(&area);
    waitIdle();
    QCOMPARE(stub.seen.size(), before);
}

void TestLiveTicker::serverReasonAsText_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("registered");
    QTest::newRow("named pipe, registering") << "pipe" << false;
    QTest::newRow("named pipe, registered") << "pipe" << true;
    QTest::newRow("zero device, registering") << "/dev/zero" << false;
    QTest::newRow("zero device, registered") << "/dev/zero" << true;
}

// A ticker service answering an error whose reason phrase is markup: the box
// and the office's message show the phrase as written, and the real box
// loads no file it names (a named pipe would hold the window, the zero
// device would take memory without bound).
void TestLiveTicker::serverReasonAsText()
{
    QFETCH(QString, source);
    QFETCH(bool, registered);
    std::unique_ptr<NamedPipe> pipe;
    if (source == QLatin1String("pipe")) {
        pipe = std::make_unique<NamedPipe>(work.filePath(QStringLiteral("tickerpipe")), 5000);
        QVERIFY(pipe->isMade());
        source = pipe->path();
    }
    const QString reason = QStringLiteral("<img src=%1>").arg(source);
    QSignalSpy office(ticker.get(), &LiveTicker::sendTextMessage);
    if (registered) {
        registerTicker(true);
        // The engine otherwise makes up to six tries. With one, the answer of 500 counts as the
        // failure straight away.
        HttpEngine::instance()->setMaxTries(1);
        office.clear();
        // The text after the code becomes the reason phrase of the status line, and this is what
        // the error text repeats.
        stub.statuses["livedaten_eingabe.php"] = "500 " + reason.toUtf8();
        InfoTermArea area;
        area.starter = makeStarter(101, 0, 5000, "Anna");
        area.given = 5000;
        ticker->AnzeigeWertung(&area);
    } else {
        answerDialogs(QStringLiteral("Pokal"), QStringLiteral("Halle"), password);
        stub.statuses["wettbewerbe_eingabe.php"] = "500 " + reason.toUtf8();
        ticker->setActive(true);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ticker->competitionId(), -1, 10000);
    // init() does not reset the statuses, so they are removed here; otherwise the next
    // registration would be answered with 500 too.
    stub.statuses.clear();
    QCOMPARE(prompter->requests().size(), 1);
    const PromptRequest box = prompter->requests().at(0);
    // The visible text must contain the phrase literally, while the box's own source must not
    // contain "<img". Both hold together only if the phrase was escaped before it was put into the
    // HTML.
    const QString shown = ScriptedPrompter::shownText(box);
    QVERIFY2(shown.contains(reason), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("Es ist ein Verbindungsfehler zum Liveticker aufgetreten:\n")),
             qPrintable(shown));
    QVERIFY(!box.text.contains(QStringLiteral("<img")));
    QCOMPARE(office.size(), registered ? 1 : 0);
    if (registered) {
        const auto message = office.at(0).at(0).value<NetTextMessage>();
        QCOMPARE(message.kind, 3);
        QCOMPARE(message.text, box.text);
    }

    // The same request through the real box of the default handler.
    driver.reset();
    prompter.reset();
    BoxReader reader;
    QElapsedTimer clock;
    clock.start();
    UserPrompt::ask(box);
    QCOMPARE(reader.texts, QStringList{shown});
    // Less than the 5000 given to the pipe above, so a box held up by its source would exceed this
    // limit.
    QVERIFY(clock.elapsed() < 4000);
    if (pipe)
        QVERIFY2(!pipe->readerWasBlocked(), "the box opened the named pipe");
}

void TestLiveTicker::replyWithoutNumber()
{
    QSignalSpy connected(ticker.get(), &LiveTicker::connected);
    answerDialogs(QStringLiteral("Pokal"), QStringLiteral("Halle"), password);
    // None of the lines is a number as a whole; "12a" must not be read as 12.
    stub.replies["wettbewerbe_eingabe.php"] = "Danke\n  \nkein Wert 12a\n";
    ticker->setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(stub.seen.size(), 1, 10000);
    waitIdle();
    // The id stays 0, unlike the -1 of a stopped ticker: such a reply neither registers nor raises
    // an error. As the id gives nothing to wait for, the test waits for the request and then for
    // the engine.
    QCOMPARE(ticker->competitionId(), 0);
    QVERIFY(prompter->requests().isEmpty());
    QCOMPARE(connected.size(), 0);
}

void TestLiveTicker::entryRefused_data()
{
    QTest::addColumn<bool>("acceptCompetition");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("acceptPassword");
    QTest::addColumn<QString>("warning");
    const QString noPassword = QStringLiteral(
        "Ohne <b>Kennwort</b> kann keine Verbindung zum Server aufgebaut werden.<br>Starten Sie den Liveticker neu "
        "und geben ein Kennwort ein.");
    QTest::newRow("competition cancelled") << false << "Pokal" << "" << false << QString();
    QTest::newRow("empty password") << true << "Pokal" << "" << true << noPassword;
    // A password is typed but the dialog is cancelled. This must count as no password and give the
    // same warning as an empty one.
    QTest::newRow("password cancelled") << true << "Pokal" << "secret" << false << noPassword;
    QTest::newRow("blank name") << true << "   " << "" << false
                                << QStringLiteral("Ohne <b>Wettkampfname</b> kann keine Verbindung zum Server "
                                                  "aufgebaut werden.<br>Starten Sie den Liveticker neu und geben "
                                                  "den Wettkampf ein.");
}

void TestLiveTicker::entryRefused()
{
    QFETCH(bool, acceptCompetition);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, acceptPassword);
    QFETCH(QString, warning);
    // When the competition dialog is cancelled no password dialog may follow, so just one answer
    // is queued.
    if (acceptCompetition)
        answerDialogs(name, QStringLiteral("Halle"), typed, acceptPassword);
    else
        driver->press(QStringLiteral("reject"));
    QSignalSpy active(ticker.get(), &LiveTicker::active);
    ticker->setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(ticker->competitionId(), -1, 10000);
    // Looks at the last signal, since the ticker may have reported itself on before the entry was
    // refused.
    QCOMPARE(active.last().at(0).toBool(), false);
    if (warning.isEmpty()) {
        QVERIFY(prompter->requests().isEmpty());
        // A cancelled dialog must not mark the competition as entered here.
        QVERIFY(!ticker->isEnteredByHand());
    } else {
        QCOMPARE(prompter->requests().size(), 1);
        QCOMPARE(prompter->requests().at(0).text, warning);
        QCOMPARE(prompter->requests().at(0).title, QStringLiteral("Liveticker"));
        QCOMPARE(prompter->requests().at(0).icon, int(PromptRequest::Warning));
    }
    waitIdle();
    // No refused entry may cause a post, not even one without a password.
    QVERIFY(stub.seen.isEmpty());
}

void TestLiveTicker::areaForms_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<QString>("ridden");
    QTest::addColumn<QString>("starter");
    QTest::addColumn<QString>("club");
    QTest::addColumn<bool>("result");
    // The last column tells whether a second post to the result page follows. States 4, 5 and 6
    // cause one, riding does not, and a pause suppresses it even in state 4.
    QTest::newRow("riding") << 1 << 0 << false << "0" << "A&B" << "RV Halle" << false;
    QTest::newRow("final") << 4 << 4250 << false << "42.5" << "A&B" << "RV Halle" << true;
    // The 4250 points are present but must not be posted: state 5 replaces them by -1, as state 6
    // does by -2.
    QTest::newRow("certificate") << 5 << 4250 << false << "-1" << "A&B" << "RV Halle" << true;
    QTest::newRow("absent") << 6 << 0 << false << "-2" << "A&B" << "RV Halle" << true;
    // In a pause the starter's name becomes "Pause" and the club is empty, while number, points
    // and discipline remain.
    QTest::newRow("pause") << 4 << 4250 << true << "42.5" << "Pause" << "" << false;
}

void TestLiveTicker::areaForms()
{
    QFETCH(int, state);
    QFETCH(int, points);
    QFETCH(bool, pause);
    QFETCH(QString, ridden);
    QFETCH(QString, starter);
    QFETCH(QString, club);
    QFETCH(bool, result);
    const NetStarterLong announced = makeStarter(101, 0, 5000, "A+B", 33, "Einer U17", "RV Halle");
    store->NextStarterReceived(&announced, TavixAddress(1, 1, 0));
    registerTicker(false);
    InfoTermArea area;
    area.starter = announced;
    area.starter.state = uint8_t(state);
    // Here the record's givenPoints holds the points ridden, posted as "ausgefahren", while the
    // announced points come from the area's own given field. Mixing them up would exchange 42.5
    // and 50.
    area.starter.givenPoints = points;
    area.given = 5000;
    area.pause = pause;
    area.running = true;
    // For a running clock the field holds the second at which it started. The wall clock stands at
    // 1700000000 s, so a start 95 s earlier gives a riding time of 95.
    area.clock = wallMs / 1000 - 95;
    ticker->AnzeigeWertung(&area);
    waitIdle();
    QCOMPARE(stub.seen.size(), result ? 2 : 1);
    const FormStub::Seen live = stub.seen.at(0);
    QCOMPARE(live.page, QByteArray("livedaten_eingabe.php"));
    QCOMPARE(live.names(), (QStringList{"Startnummer", "ID_Wettbewerb", "Starter", "Verein", "ausgefahren",
                                        "aufgestellt", "Disziplin", "Benutzer", "Fahrzeit_sec"}));
    QStringList values;
    for (const auto &f : live.fields)
        values << f.second;
    QCOMPARE(values, (QStringList{"101", "17", starter, club, ridden, "50", "Einer U17", password, "95"}));
    if (result) {
        QCOMPARE(stub.seen.at(1).page, QByteArray("liveticker_eingabe.php"));
        // The result page gets exactly the same form as the live page, riding time included.
        QCOMPARE(stub.seen.at(1).body, live.body);
    }
    // A stopped clock gives the seconds it kept.
    area.running = false;
    // With running off, the same field means elapsed seconds and is posted unchanged as 61.
    area.clock = 61;
    ticker->AnzeigeWertung(&area);
    waitIdle();
    QCOMPARE(stub.seen.last().value("Fahrzeit_sec"), QStringLiteral("61"));
}

void TestLiveTicker::baseAddress_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("base");
    const QString standard = QStringLiteral("https://localhost/liveticker/");
    QTest::newRow("none") << QStringList{"TavixInfoTerm"} << standard;
    // The address itself contains an equals sign, so the argument may be split only at the first
    // one.
    QTest::newRow("one") << QStringList{"TavixInfoTerm", "--url=https://tick.example/a=b/"}
                         << "https://tick.example/a=b/";
    // Two addresses contradict each other and neither is taken, whereas a single empty one
    // replaces the standard by an empty address.
    QTest::newRow("two") << QStringList{"TavixInfoTerm", "--url=https://a/", "--url=https://b/"} << standard;
    QTest::newRow("empty") << QStringList{"TavixInfoTerm", "--url="} << QString();
}

void TestLiveTicker::baseAddress()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, base);
    // init() has set the address of the test service. The address is static, so it must go back to
    // the standard before the arguments are examined.
    LiveTicker::resetBaseUrl();
    LogCapture log;
    LiveTicker other(store.get(), arguments);
    QCOMPARE(LiveTicker::baseUrl(), base);
    // Two arguments, the program name and one address, are the case in which a change is logged.
    // This includes the empty address, since it is taken over as well.
    QCOMPARE(log.matching(QStringLiteral("BASE_URL chnaged to:")).size(), arguments.size() == 2 ? 1 : 0);
}

void TestLiveTicker::endlessAnswersStopTheTicker_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("error");
    const QString tooLarge =
        QStringLiteral("Die Antwort des Servers ist größer als 4 MB und wurde nicht gelesen.");
    const QString tooSlow =
        QStringLiteral("Die Antwort des Servers kam nicht innerhalb von 3 Sekunden vollständig an.");
    QTest::newRow("registering, never ends") << int(HostileHttpServer::Endless) << false << tooLarge;
    QTest::newRow("registering, one byte a second") << int(HostileHttpServer::Trickle) << false << tooSlow;
    QTest::newRow("registered, never ends") << int(HostileHttpServer::Endless) << true << tooLarge;
    QTest::newRow("registered, endless chunks") << int(HostileHttpServer::EndlessChunked) << true << tooLarge;
}

// A ticker service whose answer never ends, or comes one byte a second: the
// post ends within the engine's limits (the time lowered for the test), at
// once rather than after six tries, without the terminal's memory growing
// by more than a few MB, and the ticker stops with its connection error
// naming the limit, as it stops on every failure.
void TestLiveTicker::endlessAnswersStopTheTicker()
{
    QFETCH(int, kind);
    QFETCH(bool, registered);
    QFETCH(QString, error);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::Kind(kind);
    QVERIFY(server.start(answer));
    HttpEngine *engine = HttpEngine::instance();
    // Makes sure that the 30000 put back by the guard is really the engine's normal value.
    QCOMPARE(engine->totalTimeoutMs(), 30000);
    engine->setTotalTimeout(3000);
    // A failing check leaves the function early. The guard restores the limit even then, so later
    // tests do not run with 3 s.
    const auto restore = qScopeGuard([engine] { engine->setTotalTimeout(30000); });
    QSignalSpy office(ticker.get(), &LiveTicker::sendTextMessage);
    LoopWatch watch;
    QElapsedTimer clock;
    if (registered) {
        registerTicker(true);
        office.clear();
        // The registration needs the well-behaved service, so the address changes only afterwards.
        // In the other branch the registration itself is what meets the bad answer.
        LiveTicker::setBaseUrl(server.url(QStringLiteral("/tick/")).toString());
        InfoTermArea area;
        area.starter = makeStarter(101, 0, 5000, "Anna");
        area.given = 5000;
        // Started after the registration, so that time and memory cover only the post under test.
        watch.start();
        clock.start();
        ticker->AnzeigeWertung(&area);
    } else {
        LiveTicker::setBaseUrl(server.url(QStringLiteral("/tick/")).toString());
        answerDialogs(QStringLiteral("Pokal"), QStringLiteral("Halle"), password);
        watch.start();
        clock.start();
        ticker->setActive(true);
    }
    QTRY_COMPARE_WITH_TIMEOUT(ticker->competitionId(), -1, 20000);
    const qint64 took = clock.elapsed();
    watch.stop();
    qDebug("%s: stopped after %lld ms, %.1f MB more memory at the peak, %.1f MB taken from the server",
           QTest::currentDataTag(), took, watch.peakGrowthMb(), double(server.bytesSent()) / (1 << 20));
    // Allows one second beyond the engine's own limit, 4000 ms in all.
    const QString late = LoopWatch::overLimit(took, 3000 + 1000);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    QVERIFY2(watch.peakGrowthMb() < LoopWatch::growthLimitMb, qPrintable(QString::number(watch.peakGrowthMb())));
    // A single request shows that the post was not tried again.
    QCOMPARE(server.requests(), 1);
    QTRY_VERIFY(!server.isSending());
    // What the program took off the connection: twice the bound at most, and
    // what the system buffers (a few MB).
    QVERIFY2(server.bytesSent() < qint64(32) << 20, qPrintable(QString::number(server.bytesSent())));
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().at(0).text, connectionError(error));
    QCOMPARE(prompter->requests().at(0).icon, int(PromptRequest::Critical));
    QCOMPARE(office.size(), registered ? 1 : 0);
    if (registered)
        QCOMPARE(office.at(0).at(0).value<NetTextMessage>().text, connectionError(error));
}

// A registration answered with nearly as much as the engine takes, two
// million lines before the id: the id is read from the last line without
// the lines becoming texts in memory, and the window never stands still.
void TestLiveTicker::longAnswerReadFromItsEnd()
{
    // 1,900,000 lines of two bytes are 3,800,000 bytes, and the last lines add 7. This stays below
    // the engine's 4 MB, which the next line checks, so the answer is read and not refused. The id
    // has spaces around it and a blank line after it.
    stub.replies["wettbewerbe_eingabe.php"] = QByteArray("x\n").repeated(1900000) + " 17 \r\n\n";
    QVERIFY(stub.replies["wettbewerbe_eingabe.php"].size() < HttpEngine::instance()->maxReplyBytes());
    answerDialogs(QStringLiteral("Pokal"), QStringLiteral("Halle"), password);
    prompter->answer(PromptAnswer());
    prompter->answerNo();
    LoopWatch watch;
    watch.start();
    ticker->setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(ticker->competitionId(), 17, 10000);
    watch.stop();
    qDebug("the window stood still %lld ms at most, memory %.1f MB more at the peak", watch.longestGapMs(),
           watch.peakGrowthMb());
    QVERIFY2(watch.peakGrowthMb() < LoopWatch::growthLimitMb, qPrintable(QString::number(watch.peakGrowthMb())));
    // The event loop may stand still for 1000 ms at the longest while the answer is received and
    // read.
    const QString held = LoopWatch::overLimit(watch.longestGapMs(), 1000);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    waitIdle();
}

// The service's number is that of the last line that reads as one.
void TestLiveTicker::idFromTheLastNumericLine()
{
    // "Danke 5" ends in a number but is none as a whole, and 3 stands too early. The 17 counts
    // although it has spaces and a tab around it and two lines after it.
    stub.replies["wettbewerbe_eingabe.php"] = "3\nDanke 5\n  17\t\nx\n\n";
    answerDialogs(QStringLiteral("Pokal"), QStringLiteral("Halle"), password);
    prompter->answer(PromptAnswer());
    prompter->answerNo();
    ticker->setActive(true);
    QTRY_COMPARE_WITH_TIMEOUT(ticker->competitionId(), 17, 10000);
    waitIdle();
}

void TestLiveTicker::compressedAnswersStopTheTicker_data()
{
    // The server's helper adds both the columns and the rows, so the names fetched in the test
    // must match the ones it defines.
    HostileHttpServer::addCompressedRows();
}

// A post answered with a gigabyte compressed into a megabyte: inflated no
// further than the size bound and refused as it refuses, the terminal's
// memory never growing by what the answer would inflate to, and the ticker
// stops naming the bound.
void TestLiveTicker::compressedAnswersStopTheTicker()
{
    QFETCH(QByteArray, encoding);
    QFETCH(bool, withLength);
    HostileHttpServer server;
    const HostileHttpServer::Answer answer = HostileHttpServer::compressedAnswer(encoding, withLength);
    // The body sent stays below 2 MB, less than the engine's bound. Only counting the inflated
    // bytes can therefore lead to the refusal.
    QVERIFY(answer.body.size() > 0 && answer.body.size() < 2 << 20);
    QVERIFY(server.start(answer));
    registerTicker(true);
    LiveTicker::setBaseUrl(server.url(QStringLiteral("/tick/")).toString());
    InfoTermArea area;
    area.starter = makeStarter(101, 0, 5000, "Anna");
    area.given = 5000;
    LogCapture log;
    LoopWatch watch;
    watch.start();
    ticker->AnzeigeWertung(&area);
    QTRY_COMPARE_WITH_TIMEOUT(ticker->competitionId(), -1, 20000);
    // Refused once its inflated bytes reach the bound.
    const QStringList ended = log.matching(QStringLiteral("HttpEngine: reply ended after"));
    QCOMPARE(ended.size(), 1);
    QVERIFY2(ended.first().endsWith(
                 QStringLiteral(" bytes: Die Antwort des Servers ist größer als 4 MB und wurde nicht gelesen.")),
             qPrintable(ended.first()));
    // Split at spaces, the log line has its byte count at index 4, after "HttpEngine:", "reply",
    // "ended" and "after". It may be 4194304 at most, so a change in the wording of that message
    // breaks this check.
    QVERIFY2(ended.first().section(QLatin1Char(' '), 4, 4).toLongLong() <= qint64(4) << 20,
             qPrintable(ended.first()));
    watch.stop();
    qDebug("%s: memory %.1f MB more at the peak", QTest::currentDataTag(), watch.peakGrowthMb());
    QVERIFY2(watch.peakGrowthMb() < LoopWatch::growthLimitMb, qPrintable(QString::number(watch.peakGrowthMb())));
    QCOMPARE(server.requests(), 1);
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().at(0).text,
             connectionError(QStringLiteral("Die Antwort des Servers ist größer als 4 MB und wurde nicht gelesen.")));
}

// A post answered with 100,000 header lines (refused as a header over its
// bound, or however long its reading takes) while a chief's station,
// a transport in a process of its own, sends to the terminal at its own
// pace: the window never waits for the lines, and every packet is
// acknowledged in time, as the kernel's time stamps of the packets and
// their acknowledgements show.
void TestLiveTicker::manyHeaderLinesKeepTheStationNetwork()
{
    QString why;
    // The station network is used for real here, so the test insists on an isolated environment
    // before it opens any transport.
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    TavixNetIo terminal(AppInfoTerm, 1, 0);
    FakePeer wire;
    QVERIFY(wire.openLoopback());
    PacedChief chief;
    QVERIFY(chief.start(work.filePath(QStringLiteral("chief.fifo"))));
    // The chief must be known to the terminal before the measuring starts, so that finding each
    // other does not count as delay.
    QTRY_VERIFY_WITH_TIMEOUT(terminal.isAppPresent(TavixAddress(AppChief, 1, 0)), 15000);

    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::ManyHeaders;
    answer.headerLines = 100000;
    answer.body = "17";
    QVERIFY(server.start(answer));
    registerTicker(false);
    HttpEngine *engine = HttpEngine::instance();
    // Reading so many lines may take long. The limit is halved to bound the test, and the guard
    // restores it.
    engine->setTotalTimeout(15000);
    const auto restore = qScopeGuard([engine] { engine->setTotalTimeout(30000); });
    LiveTicker::setBaseUrl(server.url(QStringLiteral("/tick/")).toString());
    // Drops what was recorded while the stations found each other, so that the data packets
    // counted later are those sent during the post.
    wire.clear();

    InfoTermArea area;
    area.starter = makeStarter(101, 0, 5000, "Anna");
    area.given = 5000;
    LoopWatch watch;
    watch.start();
    QElapsedTimer clock;
    clock.start();
    // The chief is already sending when the post begins, so packets fall into the time in which
    // the header lines arrive.
    chief.setSending(true);
    ticker->AnzeigeWertung(&area);
    QTRY_VERIFY_WITH_TIMEOUT(server.requests() >= 1 && !engine->isBusy() && engine->queueLength() == 0, 60000);
    // The answer may end at once: the chief goes on sending a while.
    QTRY_VERIFY_WITH_TIMEOUT(chief.sent() >= 10, 10000);
    const int sent = chief.setSending(false);
    watch.stop();
    const qint64 took = clock.elapsed();
    // The chief reports a packet only once it is settled, so the count is awaited after the
    // sending has stopped.
    QTRY_COMPARE_WITH_TIMEOUT(chief.countLines("TXSUCCESS"), sent, 30000);
    QCOMPARE(chief.countLines("TXFAILURE"), 0);
    wire.poll();

    // The first sending of each packet of the chief (0x11) to the terminal
    // (0x51), and the terminal's acknowledgement of it.
    QHash<quint32, qint64> dataAt, ackAt;
    // Packets are matched by sequence number and only the first stamp of each is kept. A packet
    // that had to be sent again is thus measured from its first sending, and the delay cannot look
    // shorter than it was.
    for (const PeerDatagram &d : wire.datagrams()) {
        if (d.kind() == DATA && d.srcAddr() == 0x11 && d.dstAddr() == 0x51 && !dataAt.contains(d.seq()))
            dataAt.insert(d.seq(), d.stampNs);
        if (d.kind() == ACK && d.srcAddr() == 0x51 && d.dstAddr() == 0x11 && !ackAt.contains(d.seq()))
            ackAt.insert(d.seq(), d.stampNs);
    }
    // As many data packets on the wire as commands given: none was missed by the recording, and
    // nothing else was counted.
    QCOMPARE(dataAt.size(), sent);
    qint64 latestMs = 0;
    for (auto it = dataAt.cbegin(); it != dataAt.cend(); ++it) {
        QVERIFY2(ackAt.contains(it.key()), qPrintable(QString::number(it.key())));
        // The stamps are nanoseconds; the division gives whole milliseconds rounded down, so
        // 2,500,000 ns count as 2 ms. The largest delay is kept.
        latestMs = std::max(latestMs, (ackAt.value(it.key()) - it.value()) / 1000000);
    }
    qDebug("ended after %lld ms, %d packets, acknowledged %lld ms after their sending at the latest, the window "
           "stood still %lld ms at most, memory %.1f MB more at the peak",
           took, sent, latestMs, watch.longestGapMs(), watch.peakGrowthMb());
    const QString held = LoopWatch::overLimit(watch.longestGapMs(), 1000);
    QVERIFY2(held.isEmpty(), qPrintable(held));
    // The slowest acknowledgement may take 1000 ms, the same limit as for the window standing
    // still.
    const QString late = LoopWatch::overLimit(latestMs, 1000);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    QVERIFY(sent >= 10);
}

TAVIX_TEST_MAIN(TestLiveTicker)
#include "tst_liveticker.moc"
