#include "logcapture.h"
#include "testenv.h"
#include "userprompt.h"

// Without a user interface a message becomes one debug-log line.
class TstMessageCore : public QObject
{
    Q_OBJECT
private slots:
    void messageWithoutUserInterfaceIsLogged()
    {
        LogCapture log;
        showMessage(QStringLiteral("kein Fenster"), PromptRequest::Critical);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("kein Fenster")});
    }
};

TAVIX_TEST_MAIN_CORE(TstMessageCore)
#include "tst_messagecore.moc"
