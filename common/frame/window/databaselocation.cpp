// Where the chief judge's program and the judge's station keep their database
// file, the one-time takeover of an older installation's file, and the check
// of an opened database.
#include "applicationwindow.h"

#include "quondb.h"
#include "quonprops.h"
#include "userprompt.h"
#include "windowsversion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// The marker file that the installer of a new version leaves for a program.
QString markerName(const QString &application)
{
    if (application == QLatin1String("Lumo2008"))
        return QStringLiteral("Lumo2008.txt");
    if (application == QLatin1String("TavixTraining2008"))
        return QStringLiteral("Tavix Training2008.txt");
    if (application == QLatin1String("TavixAusbildung"))
        return QStringLiteral("Tavix Ausbildung.txt");
    if (application == QLatin1String("TrainingsZeiten") || application == QLatin1String("TrainingsAnzeige"))
        return QStringLiteral("TrainingsZeiten.txt");
    if (application == QLatin1String("TavixWettkampfbuero"))
        return QStringLiteral("Wettkampfbüro.txt");
    return QStringLiteral("Tavix-Qt.txt");
}

// The first line of the marker (up to a zero byte), as Latin-1; the marker is
// renamed afterwards, so it is read only once.
QString readMarker(const QString &marker)
{
    QFile file(marker);
    QString line;
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readLine();
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        line = QString::fromLatin1(bytes);
        file.close();
    }
    QFile::rename(marker, marker + QStringLiteral(".txt"));
    return line;
}

const qint64 minimumDatabaseSize = 2048;

} // namespace

QString ApplicationWindow::getDatabasePath(const char *fileName)
{
    const QString alternative = QSettings().value(QStringLiteral("ALTERNATIVE_DB")).toString();
    if (!alternative.isEmpty()) {
        showRichMessage(QCoreApplication::applicationName(),
             tr("Hinweis:<p>Sie verwenden die <b>alternative Datenbank</b><br>'%1'").arg(alternative.toHtmlEscaped()),
             PromptRequest::Information);
        return alternative;
    }
    const QString home = QDir::homePath();
    const QString folder = home + QStringLiteral("/AppData/Local/Lumo_Tavix/databases/");
    QDir().mkpath(folder);
    const QString name = QString::fromUtf8(fileName);
    const QString path = folder + name;
    if (QFileInfo::exists(path))
        return path;

    const QString application = QCoreApplication::applicationName();
    const QString marker = home + QStringLiteral("/Kunstrad/update/oldPath_") + markerName(application);
    if (!QFileInfo::exists(marker))
        return path;
    QString oldFolder = readMarker(marker);
    oldFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    oldFolder.remove(QLatin1Char('\n'));
    if (oldFolder.isEmpty())
        return path;
    const int version = windowsVersion();
    qDebug() << "ApplicationWindow::getDatabasePath Windows version" << version;

    QString source = oldFolder + QLatin1Char('/') + name;
    if (oldFolder.contains(QLatin1String("C:/program"), Qt::CaseInsensitive) && version > 0x7F) {
        const int slash = oldFolder.indexOf(QLatin1Char('/'));
        const QString candidate =
            home + QStringLiteral("/AppData/Local/VirtualStore") + oldFolder.mid(slash) + QLatin1Char('/') + name;
        const QFileInfo info(candidate);
        if (info.exists() && info.size() > minimumDatabaseSize)
            source = candidate;
    }
    const QFileInfo sourceInfo(source);
    bool copied = false;
    if (sourceInfo.exists() && sourceInfo.size() >= minimumDatabaseSize)
        copied = QFile::copy(source, path);
    if (!copied && application != QLatin1String("TavixObmann") && application != QLatin1String("TavixKampfrichter")) {
        const QString address = supportAddress();
        const QString link = QStringLiteral("<a href=\"mailto:%1?subject=Windows Migration&body=alte Installation:%2\">%1</a>")
                                 .arg(address, source.toHtmlEscaped());
        showRichMessage(QStringLiteral("Windows Migration"),
             tr("Bei der <b> Übernahme </b>der Daten Ihrer bisherigen Installation ist ein <b>Problem</b> "
                "aufgetreten!<br>Die Daten konnten nicht von: <b>'%1'</b> übernommen werden.<p>Bitte setzen Sie "
                "sich mit dem Hersteller in Verbindung ")
                     .arg(source.toHtmlEscaped()) +
                 link,
             PromptRequest::Warning);
    }
    return path;
}

namespace {

// The files SQLite keeps beside a database: its write-ahead log, the log's
// shared memory and a rollback journal. They belong to the file: a log
// left beside another file of the name would be read into that one, or
// deleted by SQLite with the commits it holds.
const char *const companionSuffixes[] = {"-wal", "-shm", "-journal"};

// The per-user settings of the database the user chose at the question of
// checkDatabase, and of the file it takes the place of.
const char *const chosenKey = "CHOSEN_DB";
const char *const chosenForKey = "CHOSEN_DB_FOR";

// Keeps chosen as the database in place of given from now on. A database
// chosen in place of one chosen before stands for the same file the first
// did; choosing that file itself again forgets the choice. Written at once:
// a program that is killed afterwards still finds it at its next start.
void rememberDatabase(const QString &given, const QString &chosen)
{
    QSettings settings;
    const QString replaced = settings.value(QLatin1String(chosenKey)).toString() == given
                                     && settings.contains(QLatin1String(chosenForKey))
                                 ? settings.value(QLatin1String(chosenForKey)).toString()
                                 : given;
    if (chosen == replaced) {
        settings.remove(QLatin1String(chosenKey));
        settings.remove(QLatin1String(chosenForKey));
    } else {
        settings.setValue(QLatin1String(chosenKey), chosen);
        settings.setValue(QLatin1String(chosenForKey), replaced);
    }
    settings.sync();
    qDebug() << "ApplicationWindow::checkDatabase uses" << chosen << "in place of" << replaced;
}

// A name for a new database beside path that no file has yet.
QString newDatabaseName(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString name = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                             + (n == 1 ? QStringLiteral("-neu") : QStringLiteral("-neu%1").arg(n)) + suffix;
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

// Renames a file and the companions it has to aside and the same suffixes,
// all or none: on a failure every file renamed already goes back. The
// companions renamed, by their new names.
bool setAside(const QString &path, const QString &aside, QStringList *moved)
{
    QList<QPair<QString, QString>> done;
    const auto undo = [&done] {
        for (auto it = done.crbegin(); it != done.crend(); ++it)
            QFile::rename(it->second, it->first);
    };
    if (!QFile::rename(path, aside))
        return false;
    done << qMakePair(path, aside);
    for (const char *suffix : companionSuffixes) {
        const QString from = path + QLatin1String(suffix);
        if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink())
            continue;
        const QString to = aside + QLatin1String(suffix);
        if (!QFile::rename(from, to)) {
            qDebug() << "ApplicationWindow::checkDatabase cannot set aside" << from;
            undo();
            return false;
        }
        done << qMakePair(from, to);
        *moved << to;
    }
    return true;
}

} // namespace

QString ApplicationWindow::databaseInUse(const QString &path)
{
    QSettings settings;
    if (settings.value(QLatin1String(chosenForKey)).toString() != path)
        return path;
    const QString chosen = settings.value(QLatin1String(chosenKey)).toString();
    // Never a new, empty database under the chosen name: a chosen file that
    // is gone leaves the given one, and its check asks again.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile()) {
        qDebug() << "ApplicationWindow::databaseInUse the database chosen for" << path << "is missing:" << chosen;
        return path;
    }
    qDebug() << "ApplicationWindow::databaseInUse" << chosen << "in place of" << path;
    return chosen;
}

bool ApplicationWindow::checkDatabase(QWidget *parent, QuonDB *db)
{
    const QString title = parent ? parent->windowTitle() : QString();
    // The file the program opened, and the one the user's answers speak of.
    const QString given = db->fileName();
    QString subject = given;
    QString reason = db->openFailure().isEmpty() ? db->lastError() : db->openFailure();
    bool named = false;
    bool busy = db->isBusy();
    for (;;) {
        if (db->isOpen())
            break;
        // A file that another program holds locked was found neither wrong
        // nor right: nothing else takes its place, the user may try again.
        if (busy) {
            qDebug() << "ApplicationWindow::checkDatabase database in use by another program:" << subject;
            PromptRequest request;
            request.kind = PromptRequest::Buttons;
            request.title = title;
            request.icon = PromptRequest::Warning;
            request.text = tr("Die Datenbank '%1' wird gerade von einem anderen Programm verwendet und kann nicht "
                              "geöffnet werden. Sie bleibt unverändert erhalten.\n\nBeenden Sie das andere Programm "
                              "oder warten Sie, bis es fertig ist, und versuchen Sie es dann erneut.")
                               .arg(subject);
            request.buttons = QStringList{tr("Abbrechen"), tr("Erneut versuchen")};
            request.defaultButton = 1;
            request.escapeButton = 0;
            if (UserPrompt::ask(request).button != 1) {
                qDebug() << "ApplicationWindow::checkDatabase not tried again";
                return false;
            }
            db->open(subject, false);
            reason = db->openFailure();
            busy = db->isBusy();
            continue;
        }
        // A database that SQLite reads but that was refused for what it
        // holds (objects or a size no program makes) stays under its name,
        // with its log and every commit in it, unchanged: it may be a backup
        // or another program's file. So does everything the user names
        // here: a name that the program cannot use as its database is
        // refused with the reason, and the user asked again. The user
        // chooses another database, or names a new one; nothing runs on a
        // new database under the refused file's name.
        if (!named && !db->isRefused())
            break;
        qDebug() << "ApplicationWindow::checkDatabase refused database:" << subject << reason;
        PromptRequest request;
        request.kind = PromptRequest::TextInput;
        request.title = title;
        request.icon = PromptRequest::Warning;
        request.text = tr("Die Datenbank '%1' wird nicht verwendet:\n%2\n\nSie bleibt unverändert erhalten. Geben "
                          "Sie den Namen einer anderen Datenbank an, oder den einer neuen, die angelegt wird:")
                           .arg(subject, reason);
        request.value = newDatabaseName(given);
        const PromptAnswer answer = UserPrompt::ask(request);
        const QString chosen = answer.text.trimmed();
        if (!answer.accepted || chosen.isEmpty()) {
            qDebug() << "ApplicationWindow::checkDatabase no other database chosen";
            return false;
        }
        subject = QFileInfo(QFileInfo(chosen).isRelative() ? QFileInfo(given).absolutePath() + QLatin1Char('/') + chosen
                                                            : chosen)
                      .absoluteFilePath();
        named = true;
        db->open(subject, false);
        reason = db->openFailure();
        busy = db->isBusy();
    }
    if (named && db->isOpen()) {
        rememberDatabase(given, subject);
        // The settings of the program's data live in the database in use.
        if (QuonProps::instance()->database() == db)
            QuonProps::instance()->setDB(db);
    }
    if (db->isOpen()) {
        if (!db->isReadLocked() && !db->isWriteLocked())
            return true;
        QString text;
        if (db->hasReadPassword() || db->hasWritePassword())
            text = tr("Die Datenbank ist <b>Passwort geschützt und kann nicht bearbeitet werden!</b> Sie können "
                      "lediglich die vorliegenden Daten ausdrucken!<br><br>");
        else
            text = tr("Die Datenbank ist <b>schreibgeschützt und kann nicht bearbeitet werden!</b> Sie können "
                      "lediglich die vorliegenden Daten ausdrucken!<br><br>Um arbeiten zu können, müssen Sie der "
                      "Datei '<b>%1</b>' Schreibrechte geben, oder das Programm mit dem richtigen Benutzer starten.")
                       .arg(db->fileName().toHtmlEscaped());
        showRichMessage(title, text, PromptRequest::Warning);
        return false;
    }

    const QString path = db->fileName();
    qDebug() << "ApplicationWindow::checkDatabase no database:" << path;
    db->close();
    // Only a file is set aside: a folder or another kind of name is left.
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) && !info.isFile()) {
        qDebug() << "ApplicationWindow::checkDatabase no file:" << path;
        showRichMessage(title, tr("'<b>%1</b>' ist keine Datei und kann nicht als Datenbank verwendet werden.")
                                   .arg(path.toHtmlEscaped()),
                        PromptRequest::Critical);
        return false;
    }
    const QString cannotCreate =
        tr("Die Datenbank '<b>%1</b>' kann nicht angelegt werden!<br><br>Folgende Ursachen sind möglich: <ul><li> es "
           "existiert eine <b>fehlerhafte Datei</b> </li><li> der Name enthält <b>Umlaute oder Sonderzeichen</b> "
           "(z.B. Benutzername)</li><li> das <b>Verzeichnis</b> ist <b>schreibgeschützt</b>.</li></ul>Korrigieren "
           "sie die Berechtigungen im Dateisystem, oder starten das Programm mit dem richtigen Benutzer.")
            .arg(path.toHtmlEscaped());
    // The unusable file is kept under a new name, its log and journal with
    // it: it may hold data that can still be rescued.
    if (QFileInfo::exists(path)) {
        const QString aside =
            path + QStringLiteral(".unusable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QStringList companions;
        if (!setAside(path, aside, &companions)) {
            qDebug() << "ApplicationWindow::checkDatabase cannot set aside" << path;
            showRichMessage(title, cannotCreate, PromptRequest::Critical);
            return false;
        }
        qDebug() << "ApplicationWindow::checkDatabase kept the unusable file as" << aside << companions;
        QString text = tr("Die Datei '<b>%1</b>' ist keine lesbare Datenbank.<br><br>Sie wurde unverändert als "
                          "'<b>%2</b>' aufbewahrt; eine neue, leere Datenbank wird angelegt.")
                           .arg(path.toHtmlEscaped(), aside.toHtmlEscaped());
        if (!companions.isEmpty())
            text += tr("<br><br>Die zugehörigen Dateien liegen daneben: '<b>%1</b>'")
                        .arg(companions.join(QStringLiteral("', '")).toHtmlEscaped());
        showRichMessage(title, text, PromptRequest::Warning);
    }
    const bool opened = db->open(path, false);
    if (!opened)
        showRichMessage(title, cannotCreate, PromptRequest::Critical);
    return opened;
}
