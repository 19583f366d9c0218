#pragma once

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QPushButton;
class QuonProcess;

// The modal dialog in which the operator chooses the pause program: a data
// file, the program that shows it (the programs the system associates with
// the file are offered; known programs get default parameters) and its
// parameters. A test run lets the program run for 20 seconds, asks it to close
// and asks whether it ended properly; using an untested, failed or changed
// set-up needs a confirmation.
class QuonProcessConfig : public QDialog
{
    Q_OBJECT

public:
    explicit QuonProcessConfig(QuonProcess *process);

    // Applies the fields to the pause program: program, arguments, working
    // folder and environment.
    void setup();

    // 0 not tested, 1 test failed, 2 tested, 3 changed since the test.
    int testState() const { return m_testState; }
    int secondsLeft() const { return m_secondsLeft; }
    bool testRunning() const { return m_pollTimer.isActive(); }
    // The period of the test countdown (1000 ms).
    void setPollInterval(int ms) { m_pollIntervalMs = ms; }

    QLineEdit *fileEdit() const { return m_fileEdit; }
    QLineEdit *paramEdit() const { return m_paramEdit; }
    QComboBox *programBox() const { return m_programBox; }
    QPushButton *testButton() const { return m_testButton; }
    QPushButton *helpButton() const { return m_helpButton; }

    // The default parameters of a known program, matched anywhere in its path
    // ignoring case; "%DATEN%" for any other program.
    static QString defaultParameters(const QString &programPath);

public slots:
    void test();
    void ok();
    void BrowseProgram();
    void BrowseFile();
    void finished();
    void untested();
    void setParameter();
    void paramChanged();
    void fileChanged(const QString &file);
    void poll();
    void help();

private:
    void report(const QString &text);

    QuonProcess *m_process;
    QLineEdit *m_paramEdit = nullptr;
    QLineEdit *m_fileEdit = nullptr;
    QComboBox *m_programBox = nullptr;
    QTimer m_pollTimer;
    int m_testState = 0;
    int m_secondsLeft = 0;
    int m_pollIntervalMs = 1000;
    QPushButton *m_testButton = nullptr;
    QPushButton *m_helpButton = nullptr;
};
