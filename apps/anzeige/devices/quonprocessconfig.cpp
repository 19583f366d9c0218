/*
 * Lets the operator choose a data file, a program and parameters, and try them before use. A new
 * file refills the program list from the associations, and a new program fills in its usual
 * parameters. A test copies the fields into the process, starts it and counts down; the program
 * must survive the countdown and then end on request. The outcome is kept in m_testState: 0 is
 * untested, 1 failed, 2 passed and 3 changed after passing. Accepting with a state other than 2
 * asks for confirmation first.
 */
#include "quonprocessconfig.h"

#include "applicationwindow.h"
#include "assocprogram.h"
#include "basetext.h"
#include "builtinicons.h"
#include "helpviewer.h"
#include "quonprocess.h"
#include "userprompt.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const dialogTitle = "Tavix Qt - PocessSetup";
// Stands for the data file in the parameter field; setup() puts the absolute path in its place.
const QString placeholder = QStringLiteral("%DATEN%");
constexpr int testSeconds = 20;

// A piece of text to look for in a program's path, and the parameters proposed when it is found.
struct KnownProgram
{
    const char *name;
    const char *parameters;
};
// Matched in this order; the first name found in the program's path wins.
const KnownProgram knownPrograms[] = {
    {"wmplayer", "/fullscreen /play /close %DATEN%"},
    {"vlc", "--fullscreen --no-audio --loop %DATEN%"},
    {"xnview", "-full -slide %DATEN%"},
    {"powerpnt", "/S %DATEN%"},
    {"office", "/impress /show %DATEN%"},
};

} // namespace

QuonProcessConfig::QuonProcessConfig(QuonProcess *process)
    : QDialog(process->window())
    , m_process(process)
{
    setWindowTitle(QLatin1String(dialogTitle));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(new QLabel(tr("Geben Sie hier die Daten des zu startenden Programms ein."), this));
    layout->addSpacing(20);

    auto *grid = new QGridLayout;
    m_fileEdit = new QLineEdit(this);
    m_fileEdit->setObjectName(QStringLiteral("fileEdit"));
    m_programBox = new QComboBox(this);
    m_programBox->setObjectName(QStringLiteral("programBox"));
    m_paramEdit = new QLineEdit(this);
    m_paramEdit->setObjectName(QStringLiteral("paramEdit"));
    auto *browseFile = new QPushButton(baseText(81), this);
    auto *browseProgram = new QPushButton(baseText(81), this);
    grid->addWidget(new QLabel(ApplicationWindow::menuText(0) + QLatin1Char(':'), this), 0, 0,
                    Qt::AlignRight);
    grid->addWidget(m_fileEdit, 0, 1);
    grid->addWidget(browseFile, 0, 2);
    grid->addWidget(new QLabel(tr("Progam:"), this), 1, 0, Qt::AlignRight);
    grid->addWidget(m_programBox, 1, 1);
    grid->addWidget(browseProgram, 1, 2);
    grid->addWidget(new QLabel(tr("Parameter:"), this), 2, 0, Qt::AlignRight);
    grid->addWidget(m_paramEdit, 2, 1, 1, 2);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_testButton = new QPushButton(iconById(30), tr("Test"), this);
    m_helpButton = new QPushButton(iconById(28), baseText(76), this);
    auto *cancel = new QPushButton(baseText(68), this);
    auto *use = new QPushButton(tr("Benutzen"), this);
    buttons->addWidget(m_testButton);
    buttons->addWidget(m_helpButton);
    buttons->addStretch(10);
    buttons->addWidget(cancel);
    buttons->addWidget(use);
    layout->addLayout(buttons);

    // Enter in a text field asks for help.
    m_testButton->setDefault(true);
    m_helpButton->setDefault(true);

    connect(m_testButton, &QPushButton::clicked, this, &QuonProcessConfig::test);
    connect(m_helpButton, &QPushButton::clicked, this, &QuonProcessConfig::help);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(use, &QPushButton::clicked, this, &QuonProcessConfig::ok);
    connect(browseFile, &QPushButton::clicked, this, &QuonProcessConfig::BrowseFile);
    connect(browseProgram, &QPushButton::clicked, this, &QuonProcessConfig::BrowseProgram);
    // Both slots run on a change of program, untested first. The state is then already 0 when
    // setParameter changes the text, and paramChanged leaves it alone.
    connect(m_programBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QuonProcessConfig::untested);
    connect(m_programBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QuonProcessConfig::setParameter);
    connect(m_paramEdit, &QLineEdit::textChanged, this, &QuonProcessConfig::paramChanged);
    connect(m_fileEdit, &QLineEdit::textChanged, this, &QuonProcessConfig::fileChanged);
    connect(&m_pollTimer, &QTimer::timeout, this, &QuonProcessConfig::poll);
}

// The whole path is searched without regard to case, folders included. A path that contains two of
// the names gets the parameters of the one listed earlier; without a match the data file is the
// only parameter.
QString QuonProcessConfig::defaultParameters(const QString &programPath)
{
    for (const KnownProgram &known : knownPrograms) {
        if (programPath.contains(QLatin1String(known.name), Qt::CaseInsensitive))
            return QLatin1String(known.parameters);
    }
    return placeholder;
}

// Copies the fields into the process object, which uses them at its next start. Both test() and
// ok() call it, so what runs is what the fields held at that moment.
void QuonProcessConfig::setup()
{
    QString data;
    if (!m_fileEdit->text().isEmpty())
        data = QFileInfo(m_fileEdit->text()).absoluteFilePath();

    // The text is split before the file path is put in, so a path with spaces stays one argument:
    // "--loop %DATEN%" with "/data/my film.avi" gives two arguments. Quotes in the field have no
    // grouping effect.
    QStringList arguments = m_paramEdit->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Looks for an argument that is exactly the placeholder. If there is one, the placeholder is
    // replaced throughout the list; if not, the path goes to the end.
    if (arguments.contains(placeholder)) {
        for (QString &argument : arguments)
            argument.replace(placeholder, data);
    } else {
        arguments << data;
    }
    m_process->m_arguments = arguments;

    // The item's data holds the executable, while its visible text may also carry the friendly
    // name.
    const QString program =
        m_programBox->currentIndex() < 0 ? QString() : m_programBox->currentData().toString();
    m_process->m_program = program;
    qDebug().noquote() << program;
    for (const QString &argument : qAsConst(arguments))
        qDebug().noquote() << argument;

    QProcess &process = m_process->m_process;
    // Built anew from the system's environment each time, so folders of earlier choices do not
    // pile up in PATH.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QFileInfo info(program);
    // A bare name, or no program at all, has no folder of its own; the working directory is reset
    // so that none remains from an earlier choice.
    if (info.fileName() == program) {
        process.setWorkingDirectory(QString());
    } else {
        const QString absolute = info.absoluteFilePath();
        // The last occurrence counts because a folder may be named like the program:
        // "/opt/show/show" gives "/opt/show/", where the first occurrence would give "/opt/".
        const QString folder = absolute.left(absolute.lastIndexOf(info.fileName()));
        qDebug().noquote() << " PATH=" << folder;
        process.setWorkingDirectory(folder);
        // Appended at the end, so folders already in PATH are searched before the program's own.
        const QString path = environment.value(QStringLiteral("PATH")) + QLatin1Char(':') + folder;
        environment.insert(QStringLiteral("PATH"), path);
        qDebug().noquote() << "setting PATH to: '" + path + QLatin1Char('\'');
    }
    process.setProcessEnvironment(environment);
}

// Runs at each change of the selected program and overwrites parameters typed by hand. Clearing
// the program list empties the field as well.
void QuonProcessConfig::setParameter()
{
    if (m_programBox->currentIndex() < 0) {
        m_paramEdit->clear();
        return;
    }
    m_paramEdit->setText(defaultParameters(m_programBox->currentData().toString()));
}

// Called for every edit of the path, including single keystrokes. The list is rebuilt only when
// the text names an existing file, so a half-typed path keeps the previous programs.
void QuonProcessConfig::fileChanged(const QString &file)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isDir()) {
        QList<AssocProgram> programs;
        listOpenWithPrograms(m_fileEdit->text(), programs);
        m_programBox->clear();
        for (const AssocProgram &program : qAsConst(programs)) {
            m_programBox->addItem(program.name + QLatin1String(" (") +
                                      QFileInfo(program.executable).baseName() + QLatin1Char(')'),
                                  program.executable);
        }
    }
    // Refilling the list changes the selection and has already reset the state to 0. A passed test
    // turns into 3 here when the list was left as it was, for example for a path that does not
    // exist.
    if (m_testState == 2)
        m_testState = 3;
}

void QuonProcessConfig::BrowseFile()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Auswahl der Daten"), m_fileEdit->text());
    // Setting the text triggers fileChanged, which refreshes the program list.
    if (!file.isEmpty())
        m_fileEdit->setText(file);
}

void QuonProcessConfig::BrowseProgram()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("direkte Auswahl des Programms"));
    if (file.isEmpty())
        return;
    // The path serves as both text and data, since setup() reads the data.
    m_programBox->insertItem(0, file, file);
    m_programBox->setCurrentIndex(0);
}

void QuonProcessConfig::untested()
{
    m_testState = 0;
}

// Only a passed test is affected; after 0 or 1 the earlier reason for the warning still holds.
void QuonProcessConfig::paramChanged()
{
    if (m_testState == 2)
        m_testState = 3;
}

// The text is shown as rich text, so callers must escape the parts that come from outside.
void QuonProcessConfig::report(const QString &text)
{
    PromptRequest request;
    request.kind = PromptRequest::Message;
    request.title = QLatin1String(dialogTitle);
    request.text = text;
    request.richText = true;
    request.icon = PromptRequest::Critical;
    UserPrompt::ask(request);
}

void QuonProcessConfig::test()
{
    setup();
    if (m_process->start()) {
        // Connected only after a successful start, so the signals of a failed start do not reach
        // finished() and the error is reported once.
        connect(m_process, &QuonProcess::finished, this, &QuonProcessConfig::finished, Qt::UniqueConnection);
        m_pollTimer.start(m_pollIntervalMs);
        m_secondsLeft = testSeconds;
        // Stays disabled until finished(), so a second test cannot begin during the countdown.
        m_testButton->setEnabled(false);
    } else {
        report(tr("konnte das Program: <b>'%1'</b> nicht starten!")
                   .arg(m_programBox->currentText().toHtmlEscaped()));
        m_testState = 1;
    }
}

// Each tick takes one off, so the button goes from "19 sec" down to 0.
void QuonProcessConfig::poll()
{
    --m_secondsLeft;
    m_testButton->setText(QStringLiteral("%1 sec").arg(m_secondsLeft));
    if (m_secondsLeft > 0)
        return;
    // The timer must be stopped before finished() is called, because finished() takes an active
    // timer to mean that the program ended too early.
    m_pollTimer.stop();
    m_process->stop();
    finished();
}

// Reached in two ways: from poll() when the countdown is over, or by the process signal when the
// program ends or fails. The state of the timer tells them apart.
void QuonProcessConfig::finished()
{
    m_testButton->setEnabled(true);
    m_testButton->setText(tr("Test"));
    // A crash emits the signal twice, and after poll() the real end is still to come; without this
    // the operator would be asked or warned again.
    disconnect(m_process, &QuonProcess::finished, this, &QuonProcessConfig::finished);
    qDebug("Das Programm hat sich beendet");

    // The program lasted the whole countdown and was asked to close. Whether it really disappeared
    // is left to the operator, and the answer decides between passed and failed.
    if (!m_pollTimer.isActive()) {
        PromptRequest question;
        question.kind = PromptRequest::YesNo;
        question.title = windowTitle();
        question.text = tr("Wurde das Program jetzt erfolgreich beendet?");
        question.icon = PromptRequest::Question;
        question.defaultButton = 1;
        if (UserPrompt::ask(question).accepted) {
            m_testState = 2;
        } else {
            report(tr("<b>Beenden Sie das Program bitte manuell!</b>"));
            m_testState = 1;
        }
        return;
    }

    // Ended by itself during the countdown: a pause program must keep running.
    m_pollTimer.stop();
    QString text = tr("Das Program: <b>'%1'</b> hat sich unerwartet beendet!<br>")
                       .arg(m_programBox->currentText().toHtmlEscaped());
    // A heading appears only when something was collected. The pieces are escaped so that markup
    // characters in the program's output show up as text.
    const auto appendPieces = [&text](const QString &heading, const QStringList &pieces) {
        if (pieces.isEmpty())
            return;
        text += QLatin1String("<br><b>") + heading + QLatin1String("</b><br>");
        for (const QString &piece : pieces) {
            if (!piece.isEmpty())
                text += piece.toHtmlEscaped() + QLatin1String("<br>");
        }
    };
    appendPieces(tr("Meldungen:"), m_process->stdoutPieces());
    appendPieces(tr("Fehlermeldungen:"), m_process->stderrPieces());
    report(text);
    m_testState = 1;
}

void QuonProcessConfig::ok()
{
    // Ends a running countdown so that no tick arrives once the dialog is closed.
    m_pollTimer.stop();
    // The reason shown depends on the state, and its text may hold HTML entities, hence the rich
    // text below. Declining returns with the dialog still open and nothing copied.
    if (m_testState != 2) {
        QString reason;
        if (m_testState == 0)
            reason = tr("Sie es nicht getestet haben");
        else if (m_testState == 1)
            reason = tr("der Test nicht erfolgreich war");
        else
            reason = tr("Sie Parameter ge&auml;ndert haben");
        PromptRequest question;
        question.kind = PromptRequest::YesNo;
        question.title = windowTitle();
        question.text = tr("Wollen Sie das Program wirklich in der Pause starten, obwohl <b>") + reason +
                        QLatin1String("</b>?");
        question.richText = true;
        question.icon = PromptRequest::Question;
        question.defaultButton = 0;
        if (!UserPrompt::ask(question).accepted)
            return;
        // The confirmation counts like a passed test: accepting again without changes does not ask
        // a second time.
        m_testState = 2;
    }
    // Repeated even after a test, because the fields may have changed since then.
    setup();
    accept();
}

void QuonProcessConfig::help()
{
    HelpViewer::showHelp(QStringLiteral("QuonProcessConfig"));
    HelpViewer::instance()->setWindowIcon(windowIcon());
}
