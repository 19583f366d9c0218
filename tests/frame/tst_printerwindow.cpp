#include "namedpipe.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printjob.h"
#include "printpreview.h"
#include "printserver.h"
#include "printservice.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "userprinter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cups/cups.h>

namespace {

// The window returns within the limit of the service's question and a
// little more, also when the service does not answer.
constexpr qint64 openWithinMs = 11000;

const QString serverDefault = QStringLiteral("TavixQ");
const QString userQueue = QStringLiteral("Beta");

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void printHello(QPrinter *printer)
{
    QPainter painter(printer);
    painter.drawText(100, 100, QStringLiteral("Hallo Druck"));
}

QComboBox *queueBox(PrinterWindow *window)
{
    return window->findChild<QComboBox *>(QStringLiteral("queueBox"));
}

QLabel *stateLine(PrinterWindow *window)
{
    return window->findChild<QLabel *>(QStringLiteral("queueState"));
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Prints a line through a job on the printer: the job's attributes as the
// service keeps them once it completed on the queue, empty with *failure
// saying why when it did not.
QVariantMap printedJob(const PrintServer &server, QPrinter *printer, const QString &queue, QString *failure)
{
    PrintJob job(printer);
    QPainter painter;
    if (job.begin(&painter)) {
        painter.drawText(100, 100, QStringLiteral("Hallo Druck"));
        job.end(&painter);
    }
    *failure = job.reason();
    const QString state = job.result() == PrintJob::Printed ? server.lastJobEndState(queue) : QString();
    if (state != QLatin1String("completed")) {
        *failure += QStringLiteral(" (the job: %1)").arg(state);
        return {};
    }
    return server.lastJobAttributes(queue);
}

// Sets an environment variable for the scope, and gives the old value back.
class EnvScope
{
public:
    EnvScope() = default;
    ~EnvScope()
    {
        for (auto it = m_old.cbegin(); it != m_old.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        if (!m_old.contains(name))
            m_old.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    QMap<QByteArray, QByteArray> m_old;
};

} // namespace

// The print window as the user meets it: what it preselects (the queue
// chosen before, the user's own default, the service's default), the
// queues' states and the service's state as plain text, file output beside
// the queues and without a service, and its size with long queue names.
class TstPrinterWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    EnvScope *m_env = nullptr;

    // A user with no default printer of their own: an empty home, no
    // system-wide options, neither PRINTER nor LPDEST.
    void plainUser()
    {
        m_env->set("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        m_env->set("CUPS_SERVERROOT", m_dir.filePath(QStringLiteral("etc")).toUtf8());
        m_env->set("PRINTER", QByteArray());
        m_env->set("LPDEST", QByteArray());
        QDir(m_dir.filePath(QStringLiteral("home"))).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("etc"))).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
    }

    // The service with three queues, TavixQ its default.
    bool threeQueues(PrintServer &server)
    {
        return server.start() && server.addQueue(serverDefault) && server.addQueue(userQueue) &&
               server.setDefault(serverDefault);
    }

private slots:
    void init()
    {
        m_env = new EnvScope;
        plainUser();
    }
    void cleanup()
    {
        PrinterDialog::setDialogRunner({});
        PrinterDialog::setFileAsker({});
        delete m_env;
        m_env = nullptr;
    }

    void userChoicesRead_data()
    {
        QTest::addColumn<QString>("lpdest");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QByteArray>("userOptions");
        QTest::addColumn<QByteArray>("systemOptions");
        QTest::addColumn<QStringList>("queues");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("instances");
        const QStringList three{QStringLiteral("Beta"), QStringLiteral("TavixQ"), QStringLiteral("tavixsheets")};
        QTest::newRow("nothing set") << QString() << QString() << QByteArray() << QByteArray() << three << QString()
                                     << QStringList();
        QTest::newRow("the last default of a file")
            << QString() << QString() << QByteArray("Default TavixQ\n# Default tavixsheets\nDefault Beta\n")
            << QByteArray() << three << "Beta" << QStringList();
        QTest::newRow("any case of keyword and queue")
            << QString() << QString() << QByteArray("default beta\n") << QByteArray() << three << "Beta"
            << QStringList();
        QTest::newRow("instances with quoted options")
            << QString() << QString()
            << QByteArray("Dest Beta/a copies=2 job-sheets='none,none'\nDEST tavixsheets/\"b c\" "
                          "sides=\"two-sided-long-edge\"\nDest Beta/a copies=4\n")
            << QByteArray("Dest Beta/a copies=3\nDest Beta/sys\n") << three << QString()
            << QStringList{QStringLiteral("Beta/a=4"), QStringLiteral("Beta/sys="),
                           QStringLiteral("tavixsheets/b c=")};
        QTest::newRow("an instance not set up prints on its queue")
            << QString() << QStringLiteral("Beta/fehlt") << QByteArray() << QByteArray() << three << "Beta"
            << QStringList();
        QTest::newRow("blanks around PRINTER")
            << QString() << QStringLiteral(" TavixQ ") << QByteArray() << QByteArray() << three << "TavixQ"
            << QStringList();
        QTest::newRow("LPDEST not listed, PRINTER listed")
            << QStringLiteral("lp") << QStringLiteral("tavixsheets") << QByteArray() << QByteArray() << three
            << "tavixsheets" << QStringList();
        QTest::newRow("no queue listed") << QStringLiteral("Beta") << QString() << QByteArray() << QByteArray()
                                         << QStringList() << QString() << QStringList();
    }

    // The user's defaults and instances as the options files and the
    // environment give them, without the service.
    void userChoicesRead()
    {
        QFETCH(QString, lpdest);
        QFETCH(QString, printer);
        QFETCH(QByteArray, userOptions);
        QFETCH(QByteArray, systemOptions);
        QFETCH(QStringList, queues);
        QFETCH(QString, chosen);
        QFETCH(QStringList, instances);
        const UserPrinter user = UserPrinter::fromSources(lpdest, printer, userOptions, systemOptions);
        QCOMPARE(user.defaultAmong(queues), chosen);
        QStringList seen;
        for (const UserPrinter::Instance &instance : user.instances())
            seen << instance.name() + QLatin1Char('=') + instance.options.value(QStringLiteral("copies"));
        seen.sort();
        QCOMPARE(seen, instances);
    }

    // An options file that is a named pipe (or any file that is not a
    // regular one) is not read: it would hold the window.
    void optionsFileThatIsAPipe()
    {
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("home/.cups"))));
        const NamedPipe pipe(m_dir.filePath(QStringLiteral("home/.cups/lpoptions")), 3000);
        QVERIFY(pipe.isMade());
        QElapsedTimer clock;
        clock.start();
        const UserPrinter user = UserPrinter::read();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!pipe.readerWasBlocked());
        QVERIFY(user.defaults().isEmpty());
    }

    void queueStateShown_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("shown");
        QTest::newRow("accepting") << int(PrintServer::Accepting) << QString();
        QTest::newRow("refusing") << int(PrintServer::Refusing)
                                  << QString::fromUtf8("nimmt keine Aufträge an (Papier fehlt)");
        QTest::newRow("stopped") << int(PrintServer::Stopped) << QStringLiteral("ist angehalten");
    }

    // The preselected queue's state is on the window's state line.
    void queueStateShown()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(int, state);
        QFETCH(QString, shown);
        PrintServer server;
        QVERIFY2(server.start(PrintServer::QueueState(state)), qPrintable(server.error()));
        QString seen = QStringLiteral("not opened");
        PrinterDialog::setDialogRunner([&seen](PrinterWindow *d) {
            seen = stateLine(d)->text();
            return int(QDialog::Rejected);
        });
        PrinterDialog dialog(nullptr, nullptr);
        dialog.setNoPrinterHint(false);
        dialog.exec();
        // A stopped queue's own message ("Paused") follows in brackets.
        if (shown.isEmpty())
            QCOMPARE(seen, shown);
        else
            QVERIFY2(seen.startsWith(shown), qPrintable(seen));
    }

    void stateMessageAsWritten_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("markup and an entity") << QStringLiteral("Papierstau <b>Fach 2</b> &amp; Toner");
        QTest::newRow("a picture from a pipe") << QStringLiteral("<img src=%1>");
        QTest::newRow("a picture without end") << QStringLiteral("<img src=/dev/zero>");
        QTest::newRow("a picture in a paragraph") << QStringLiteral("<p>Toner <img src=\"%1\"></p>");
    }

    // A refusing queue's state message, as a network printer sends it
    // through the service, is shown as written: no markup is read, no
    // picture it names is opened (a named pipe would hold the window).
    void stateMessageAsWritten()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, message);
        const NamedPipe pipe(m_dir.filePath(QStringLiteral("picture")), 3000);
        QVERIFY(pipe.isMade());
        if (message.contains(QLatin1String("%1")))
            message = message.arg(pipe.path());
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY2(server.setAccepting(false, message), qPrintable(server.error()));
        QString seen;
        Qt::TextFormat format = Qt::AutoText;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            d->show();
            d->adjustSize();
            QLabel *line = stateLine(d);
            line->sizeHint();
            line->grab();
            seen = line->text();
            format = line->textFormat();
            return int(QDialog::Rejected);
        });
        PrinterDialog dialog(nullptr, nullptr);
        dialog.setNoPrinterHint(false);
        QElapsedTimer clock;
        clock.start();
        dialog.exec();
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!pipe.readerWasBlocked());
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(seen, QString::fromUtf8("nimmt keine Aufträge an (%1)").arg(message));
    }

    void longQueueName_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("127 characters") << 127;
        QTest::newRow("255 characters") << 255;
    }

    // A long queue name keeps the window on a small screen (1366×768): it
    // is cut in the window, and the whole name is its tool tip and what is
    // printed on.
    void longQueueName()
    {
        QFETCH(int, length);
        const QString name = QStringLiteral("Drucker-im-Kampfgericht-") +
                             QString(length - 24, QLatin1Char('x')).replace(40, 3, QStringLiteral("<b>"));
        QCOMPARE(name.size(), length);
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrinterWindow window(printer.get(), nullptr);
        PrintService::Queue queue;
        queue.name = name;
        queue.accepting = false;
        queue.message = QString(300, QLatin1Char('m'));
        window.setQueues({queue}, name);
        window.show();
        window.adjustSize();
        qDebug("a queue name of %d characters: the window is %dx%d", length, window.frameGeometry().width(),
               window.frameGeometry().height());
        QVERIFY2(window.frameGeometry().width() <= 1366 && window.frameGeometry().height() <= 768,
                 qPrintable(QStringLiteral("%1x%2").arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));
        QVERIFY2(window.sizeHint().width() <= 1366, qPrintable(QString::number(window.sizeHint().width())));
        QCOMPARE(window.chosenQueue(), name);
        QComboBox *box = queueBox(&window);
        QVERIFY(box->currentText() != name);
        QVERIFY(box->currentText().size() < name.size());
        // The tool tip shows the name as written, markup and all.
        const QString tip = box->itemData(box->currentIndex(), Qt::ToolTipRole).toString();
        QVERIFY2(tip == name || (Qt::mightBeRichText(tip) && tip.contains(name.toHtmlEscaped())), qPrintable(tip));
        window.accept();
        QCOMPARE(printer->printerName(), name);
    }

    // With no default of the user's own, the service's default is
    // preselected, not the first queue.
    void serviceDefaultPreselected()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(threeQueues(server), qPrintable(server.error()));
        QString chosen;
        PrinterDialog::setDialogRunner([&chosen](PrinterWindow *d) {
            chosen = d->chosenQueue();
            return int(QDialog::Rejected);
        });
        PrinterDialog dialog(nullptr, nullptr);
        dialog.setNoPrinterHint(false);
        dialog.exec();
        QCOMPARE(chosen, serverDefault);
    }

    void userDefaultPreselected_data()
    {
        QTest::addColumn<QByteArray>("printerVariable");
        QTest::addColumn<QByteArray>("lpdest");
        QTest::addColumn<QByteArray>("userOptions");
        QTest::addColumn<QByteArray>("systemOptions");
        QTest::addColumn<QString>("chosen");
        const QByteArray none;
        QTest::newRow("lpoptions") << none << none << QByteArray("Default Beta\n") << none << "Beta";
        QTest::newRow("PRINTER") << QByteArray("Beta") << none << none << none << "Beta";
        QTest::newRow("LPDEST") << none << QByteArray("Beta") << none << none << "Beta";
        QTest::newRow("LPDEST before PRINTER")
            << QByteArray("TavixQ") << QByteArray("Beta") << none << none << "Beta";
        QTest::newRow("PRINTER before lpoptions")
            << QByteArray("Beta") << none << QByteArray("Default tavixsheets\n") << none << "Beta";
        QTest::newRow("system-wide lpoptions") << none << none << none << QByteArray("Default Beta\n") << "Beta";
        QTest::newRow("own lpoptions before the system's")
            << none << none << QByteArray("Default Beta\n") << QByteArray("Default tavixsheets\n") << "Beta";
        QTest::newRow("an instance")
            << none << none
            << QByteArray("Dest tavixsheets/entwurf copies=2\nDefault Beta/zweiseitig sides=two-sided-long-edge\n")
            << none << "Beta/zweiseitig";
        QTest::newRow("instance by PRINTER")
            << QByteArray("Beta/entwurf") << none << QByteArray("Dest Beta/entwurf copies=3\n") << none
            << "Beta/entwurf";
        QTest::newRow("a queue the service does not have")
            << QByteArray("Gibtsnicht") << none << none << none << "TavixQ";
    }

    // The user's own default printer, named as the system's print tools
    // name it (LPDEST, PRINTER, the user's lpoptions, the system's), is
    // preselected before the service's default; lpoptions instances are
    // choices of their own.
    void userDefaultPreselected()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QByteArray, printerVariable);
        QFETCH(QByteArray, lpdest);
        QFETCH(QByteArray, userOptions);
        QFETCH(QByteArray, systemOptions);
        QFETCH(QString, chosen);
        PrintServer server;
        QVERIFY2(threeQueues(server), qPrintable(server.error()));
        m_env->set("PRINTER", printerVariable);
        m_env->set("LPDEST", lpdest);
        if (!userOptions.isNull())
            QVERIFY(writeFile(m_dir.filePath(QStringLiteral("home/.cups/lpoptions")), userOptions));
        if (!systemOptions.isNull())
            QVERIFY(writeFile(m_dir.filePath(QStringLiteral("etc/lpoptions")), systemOptions));
        QString seen;
        QStringList listed;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            QComboBox *box = queueBox(d);
            seen = box->currentData().toString();
            for (int row = 0; row < box->count(); ++row)
                listed << box->itemData(row).toString();
            d->accept();
            return d->result();
        });
        PrinterDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(seen, chosen);
        // Every instance is a choice; it prints on its queue.
        for (const char *instance : {"tavixsheets/entwurf", "Beta/zweiseitig", "Beta/entwurf"})
            QCOMPARE(listed.contains(QLatin1String(instance)),
                     userOptions.contains(instance) || systemOptions.contains(instance));
        QCOMPARE(dialog.printer()->printerName(), chosen.section(QLatin1Char('/'), 0, 0));
        if (userOptions.contains("copies=3"))
            QCOMPARE(dialog.printer()->copyCount(), 3);
        if (userOptions.contains("two-sided-long-edge"))
            QCOMPARE(PrintService::sides(dialog.printer()), int(QPrinter::DuplexNone));
    }

    void instanceOptionsStayWithTheInstance_data()
    {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("sides");
        const QString duplex = PrintServer::duplexQueue();
        const QString instance = duplex + QStringLiteral("/zwei");
        QTest::newRow("the instance") << QStringList() << duplex << 2 << "two-sided-long-edge";
        QTest::newRow("its plain queue") << QStringList{duplex} << duplex << 1 << "one-sided";
        QTest::newRow("another queue")
            << QStringList{PrintServer::queue()} << PrintServer::queue() << 1 << "one-sided";
        QTest::newRow("another queue, then the instance again")
            << QStringList{PrintServer::queue(), instance} << duplex << 2 << "two-sided-long-edge";
        QTest::newRow("its plain queue, then the instance again")
            << QStringList{duplex, instance} << duplex << 2 << "two-sided-long-edge";
    }

    // The user's default is an instance with copies and sides of its own:
    // the window opens on it with its options; the instance's options
    // belong to it, so its plain queue, or another one, prints what the
    // window shows for it (one copy, one side), and choosing the instance
    // again brings its options back. The job read back from the service
    // carries what the window showed.
    void instanceOptionsStayWithTheInstance()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QStringList, choices);
        QFETCH(QString, queue);
        QFETCH(int, copies);
        QFETCH(QString, sides);
        PrintServer server;
        QVERIFY2(server.start() && server.addDuplexQueue(), qPrintable(server.error()));
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("home/.cups/lpoptions")),
                          "Default tavixduplex/zwei copies=2 sides=two-sided-long-edge\n"));
        QString opened;
        int shownCopies = 0;
        int shownSides = -1;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            opened = d->chosenEntry();
            for (const QString &choice : qAsConst(choices))
                if (!d->chooseQueue(choice))
                    return int(QDialog::Rejected);
            shownCopies = d->findChild<QSpinBox *>(QStringLiteral("copies"))->value();
            shownSides = d->findChild<QComboBox *>(QStringLiteral("sides"))->currentIndex();
            d->accept();
            return d->result();
        });
        PrinterDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(opened, PrintServer::duplexQueue() + QStringLiteral("/zwei"));
        QCOMPARE(shownCopies, copies);
        QCOMPARE(shownSides, sides == QLatin1String("one-sided") ? 0 : 1);
        QCOMPARE(dialog.printer()->printerName(), queue);
        QString failure;
        const QVariantMap attributes = printedJob(server, dialog.printer(), queue, &failure);
        QVERIFY2(!attributes.isEmpty(), qPrintable(failure));
        QCOMPARE(attributes.value(QStringLiteral("copies"), 1).toInt(), copies);
        QCOMPARE(attributes.value(QStringLiteral("sides")).toString(), sides);
    }

    void instanceChosenLast_data()
    {
        QTest::addColumn<bool>("sameWindow");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collated");
        const QString instance = PrintServer::queue() + QStringLiteral("/zwei");
        // The chief's "Drucker..." makes a new window for the same printer.
        QTest::newRow("a new window: the instance")
            << false << QStringList() << PrintServer::queue() << 2 << false;
        QTest::newRow("the same window after a cancel: the instance")
            << true << QStringList() << PrintServer::queue() << 2 << false;
        // The instance's options go with it: the copies and their collation
        // are what a first opening shows (three copies chosen after it, to
        // see the collation at the queue).
        QTest::newRow("a new window: its plain queue")
            << false << QStringList{PrintServer::queue(), QStringLiteral("3")} << PrintServer::queue() << 3
            << true;
        QTest::newRow("a new window: another queue")
            << false << QStringList{userQueue, QStringLiteral("3")} << userQueue << 3 << true;
        // Copies the user changed while the instance was shown are the
        // user's: they stay when another queue is chosen.
        QTest::newRow("a new window: copies changed, then its plain queue")
            << false << QStringList{QStringLiteral("5"), PrintServer::queue()} << PrintServer::queue() << 5
            << true;
    }

    // The user's default is an instance with copies of its own, not
    // collated (set up with the print system's own tool): accepted in the
    // print window, it is what the window opens on again for the same
    // printer, a new window as the chief's "Drucker..." makes, or the same
    // one after a cancel, with its options. Choosing its plain queue or
    // another one then shows and prints what a first opening shows, collated,
    // and keeps copies the user changed. Each step is a queue to choose or a
    // number of copies to set.
    void instanceChosenLast()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        TAVIX_REQUIRE_TOOL("lpoptions");
        QFETCH(bool, sameWindow);
        QFETCH(QStringList, steps);
        QFETCH(QString, queue);
        QFETCH(int, copies);
        QFETCH(bool, collated);
        PrintServer server;
        QVERIFY2(threeQueues(server), qPrintable(server.error()));
        const QString instance = PrintServer::queue() + QStringLiteral("/zwei");
        // As root, lpoptions writes the system's file, in a folder of the test's own.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("etc"))));
        QString output;
        QVERIFY2(PrintServer::lpoptions({QStringLiteral("-p"), instance, QStringLiteral("-o"),
                                         QStringLiteral("copies=2"), QStringLiteral("-o"),
                                         QStringLiteral("collate=false")},
                                        &output),
                 qPrintable(output));
        QVERIFY2(PrintServer::lpoptions({QStringLiteral("-d"), instance}, &output), qPrintable(output));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        struct Shown
        {
            QString entry;
            int copies = 0;
            bool collate = false;
        };
        QList<Shown> opened;
        bool cancel = false;
        QStringList todo;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            auto *copiesBox = d->findChild<QSpinBox *>(QStringLiteral("copies"));
            auto *collateBox = d->findChild<QCheckBox *>(QStringLiteral("collate"));
            opened.append({d->chosenEntry(), copiesBox->value(), collateBox->isChecked()});
            if (cancel)
                return int(QDialog::Rejected);
            for (const QString &step : qAsConst(todo)) {
                bool number = false;
                const int n = step.toInt(&number);
                if (number)
                    copiesBox->setValue(n);
                else if (!d->chooseQueue(step))
                    return int(QDialog::Rejected);
            }
            d->accept();
            return d->result();
        });
        // The first window opens on the user's default, the instance, and is accepted.
        auto first = std::make_unique<PrinterDialog>(printer.get(), nullptr);
        // A cancel at once is no sign of a missing printer here.
        first->setNoPrinterHint(false);
        QCOMPARE(first->exec(), 1);
        PrinterDialog *last = first.get();
        std::unique_ptr<PrinterDialog> second;
        if (sameWindow) {
            cancel = true;
            QCOMPARE(first->exec(), 0);
            cancel = false;
        } else {
            second = std::make_unique<PrinterDialog>(printer.get(), nullptr);
            last = second.get();
        }
        todo = steps;
        QCOMPARE(last->exec(), 1);
        QCOMPARE(opened.size(), sameWindow ? 3 : 2);
        for (const Shown &shown : qAsConst(opened)) {
            QCOMPARE(shown.entry, instance);
            QCOMPARE(shown.copies, 2);
            QVERIFY(!shown.collate);
        }
        QCOMPARE(printer->printerName(), queue);
        QCOMPARE(printer->copyCount(), copies);
        QCOMPARE(printer->collateCopies(), collated);
        QString failure;
        const QVariantMap attributes = printedJob(server, printer.get(), queue, &failure);
        QVERIFY2(!attributes.isEmpty(), qPrintable(failure));
        QCOMPARE(attributes.value(QStringLiteral("copies"), 1).toInt(), copies);
        QCOMPARE(attributes.value(QStringLiteral("Collate")).toString(),
                 collated ? QStringLiteral("true") : QString());
    }

    void previewWindowAfterCancel_data()
    {
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QStringList>("answers");
        // The instance is the user's default: the first opening offers it.
        QTest::newRow("the default instance: cancel, print")
            << true << QStringList{QStringLiteral("cancel"), QStringLiteral("print")};
        QTest::newRow("the default instance: cancel, cancel, print, cancel, print")
            << true
            << QStringList{QStringLiteral("cancel"), QStringLiteral("cancel"), QStringLiteral("print"),
                           QStringLiteral("cancel"), QStringLiteral("print")};
        // The user's default is the plain queue: the user chooses the instance.
        QTest::newRow("the instance chosen: print, cancel, print")
            << false
            << QStringList{QStringLiteral("choose"), QStringLiteral("cancel"), QStringLiteral("print")};
        // A cancel of the file's name after "Datei (PDF)" is a cancel too.
        QTest::newRow("the instance chosen: print, file cancelled, print")
            << false
            << QStringList{QStringLiteral("choose"), QStringLiteral("file"), QStringLiteral("print")};
    }

    // The preview keeps its print window. An instance with two copies on
    // both sides (set up with the print system's own tool) that the window
    // offered or the user chose is offered again, with its options, after
    // the window was cancelled, and every print comes out at the service
    // with two copies on both sides. Each answer is what the user does in
    // one opening: cancel, choose the instance and print, or print what the
    // window offers, or choose "Datei (PDF)" and cancel the file's name.
    void previewWindowAfterCancel()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        TAVIX_REQUIRE_TOOL("lpoptions");
        QFETCH(bool, isDefault);
        QFETCH(QStringList, answers);
        PrintServer server;
        QVERIFY2(server.start() && server.addDuplexQueue() && server.setDefault(PrintServer::queue()),
                 qPrintable(server.error()));
        const QString queue = PrintServer::duplexQueue();
        const QString instance = queue + QStringLiteral("/zwei");
        // As root, lpoptions writes the system's file, in a folder of the test's own.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("etc"))));
        QString output;
        QVERIFY2(PrintServer::lpoptions({QStringLiteral("-p"), instance, QStringLiteral("-o"),
                                         QStringLiteral("copies=2"), QStringLiteral("-o"),
                                         QStringLiteral("sides=two-sided-long-edge")},
                                        &output),
                 qPrintable(output));
        QVERIFY2(PrintServer::lpoptions({QStringLiteral("-d"), isDefault ? instance : PrintServer::queue()},
                                        &output),
                 qPrintable(output));
        PrintPreview preview;
        // The pages go to the service as a document's print sends them.
        int jobs = 0;
        QStringList failures;
        connect(&preview, &PrintPreview::paintRequested, this, [&](QPrinter *printer) {
            PrintJob job(printer);
            QPainter painter;
            if (job.begin(&painter)) {
                painter.drawText(100, 100, QStringLiteral("Hallo Druck"));
                job.end(&painter);
            }
            if (PrintJob::isQueue(printer))
                ++jobs;
            if (job.result() != PrintJob::Printed)
                failures << job.reason();
        });
        QStringList offered;
        int answer = 0;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            const QString step = answers.value(answer++);
            const int copies = d->findChild<QSpinBox *>(QStringLiteral("copies"))->value();
            const int sides = d->findChild<QComboBox *>(QStringLiteral("sides"))->currentIndex();
            offered << QStringLiteral("%1, %2 copies, sides %3").arg(d->chosenEntry()).arg(copies).arg(sides);
            if (step == QLatin1String("cancel"))
                return int(QDialog::Rejected);
            if (step == QLatin1String("choose") && !d->chooseQueue(instance))
                return int(QDialog::Rejected);
            if (step == QLatin1String("file") && !d->chooseQueue(QString()))
                return int(QDialog::Rejected);
            d->accept();
            return d->result();
        });
        PrinterDialog::setFileAsker(
            [](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
        // Answers the hint that a window cancelled at once may show.
        ScriptedPrompter prompter;
        QStringList expected;
        int printed = 0;
        for (int i = 0; i < answers.size(); ++i) {
            preview.findChild<QAction *>(QStringLiteral("printAction"))->trigger();
            if (i > 0 || isDefault)
                expected << QStringLiteral("%1, 2 copies, sides 1").arg(instance);
            else
                offered.removeFirst(); // the user's default, before the instance is chosen
            QCOMPARE(jobs, printed + int(answers.at(i) == QLatin1String("print") ||
                                         answers.at(i) == QLatin1String("choose")));
            if (jobs == printed)
                continue;
            printed = jobs;
            QCOMPARE(server.lastJobEndState(queue), QStringLiteral("completed"));
            const QVariantMap attributes = server.lastJobAttributes(queue);
            QCOMPARE(attributes.value(QStringLiteral("copies"), 1).toInt(), 2);
            QCOMPARE(attributes.value(QStringLiteral("sides")).toString(),
                     QStringLiteral("two-sided-long-edge"));
        }
        QCOMPARE(offered, expected);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(server.settledDocuments(), printed);
    }

    // The queue the user chose in the window is preselected at the next
    // print with the same printer, before the defaults.
    void chosenQueueKept()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(threeQueues(server), qPrintable(server.error()));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrinterDialog dialog(printer.get(), nullptr);
        QStringList preselected;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            preselected << d->chosenQueue();
            d->chooseQueue(userQueue);
            d->accept();
            return d->result();
        });
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(preselected, QStringList({serverDefault, userQueue}));
        QString reason;
        PrintJob job(printer.get());
        QPainter painter;
        QVERIFY2(job.begin(&painter), qPrintable(job.reason()));
        painter.drawText(100, 100, QStringLiteral("Hallo Druck"));
        QVERIFY2(job.end(&painter), qPrintable(job.reason()));
        QVERIFY(!server.lastJobAttributes(userQueue).isEmpty());
    }

    // "Datei (PDF)" is offered beside the service's queues and writes the
    // file; nothing goes to the service.
    void fileBesideQueues()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(threeQueues(server), qPrintable(server.error()));
        const QString pdf = m_dir.filePath(QStringLiteral("beside.pdf"));
        QString fileRow;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            QComboBox *box = queueBox(d);
            const int row = box->findData(QString());
            fileRow = row < 0 ? QString() : box->itemText(row);
            if (box->count() < 4 || !d->chooseQueue(QString()))
                return int(QDialog::Rejected);
            d->accept();
            return d->result();
        });
        PrinterDialog::setFileAsker([&pdf](QWidget *, const QString &, const QString &, const QString &) {
            return pdf;
        });
        PrinterDialog dialog(nullptr, nullptr);
        dialog.setNoPrinterHint(false);
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(fileRow, QStringLiteral("Datei (PDF)"));
        QVERIFY(!PrintJob::isQueue(dialog.printer()));
        printHello(dialog.printer());
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Hallo Druck")));
        QCOMPARE(server.settledDocuments(), 0);
    }

    void windowWithoutService_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("frozen") << "frozen" << QStringLiteral("print.sock: keine Antwort nach 5 s");
        QTest::newRow("packets dropped") << "dropped" << QStringLiteral("127.0.0.1:6319: keine Antwort nach 5 s");
        QTest::newRow("no socket") << "no socket" << QStringLiteral("none.sock: No such file or directory");
    }

    // With the service frozen, its address dropping packets, or no service
    // at all, the window opens within the limit with "Datei (PDF)", which
    // prints to a file; the state line names the service and why no queue
    // is listed.
    void windowWithoutService()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, kind);
        QFETCH(QString, named);
        QString why;
        if (kind == QLatin1String("dropped") && !PrintServer::canDropPackets(&why))
            QSKIP(qPrintable(why));
        PrintServer server;
        if (kind == QLatin1String("frozen")) {
            QVERIFY2(server.start(), qPrintable(server.error()));
            QVERIFY(server.setFrozen(true));
        } else if (kind == QLatin1String("dropped")) {
            QVERIFY2(server.dropPackets(), qPrintable(server.error()));
        } else {
            PrintServer::useAddress(m_dir.filePath(QStringLiteral("none.sock")).toLocal8Bit());
        }
        std::unique_ptr<ReleaseLater> release;
        if (kind == QLatin1String("frozen"))
            release = std::make_unique<ReleaseLater>(server.processId(), 30000);
        const QString pdf = m_dir.filePath(QStringLiteral("silent.pdf"));
        int shown = 0;
        QString state;
        QStringList listed;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            ++shown;
            state = stateLine(d)->text();
            QComboBox *box = queueBox(d);
            for (int row = 0; row < box->count(); ++row)
                listed << box->itemText(row);
            d->accept();
            return d->result();
        });
        PrinterDialog::setFileAsker([&pdf](QWidget *, const QString &, const QString &, const QString &) {
            return pdf;
        });
        ScriptedPrompter prompter;
        PrinterDialog dialog(nullptr, nullptr);
        QElapsedTimer clock;
        clock.start();
        const int result = dialog.exec();
        const qint64 took = clock.elapsed();
        server.setFrozen(false);
        qDebug("window without a service (%s): %lld ms", qPrintable(kind), took);
        QVERIFY2(took < openWithinMs, qPrintable(QString::number(took)));
        QCOMPARE(shown, 1);
        QCOMPARE(result, 1);
        QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
        QCOMPARE(listed, QStringList(QStringLiteral("Datei (PDF)")));
        QVERIFY2(state.contains(QStringLiteral("der Druckdienst ist nicht erreichbar (")) && state.contains(named),
                 qPrintable(state));
        QVERIFY(!PrintJob::isQueue(dialog.printer()));
        printHello(dialog.printer());
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Hallo Druck")));
    }
};

TAVIX_TEST_MAIN(TstPrinterWindow)
#include "tst_printerwindow.moc"
