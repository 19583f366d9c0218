/*
 * Takes a registration from the choice of its file to the closing message. importFile runs the
 * file dialog, remembers the folder, builds a reader for the chosen type, shows that reader's
 * summary for confirmation in interactive mode and then passes the reader to the engine's
 * importMeldung. importFiles sits in front of it, piecing file names together and proposing each
 * one through fileName. While the engine works, it calls back into the editing hooks at the end,
 * which block until the user has closed the editor. The reader belongs to importFile, which
 * deletes it on each way out after its creation.
 */
#include "meldeimportdialog.h"

#include "accompetitorsheet.h"
#include "acsheetedit.h"
#include "cahkimport.h"
#include "competition.h"
#include "dateidialog.h"
#include "kurasxmlimport.h"
#include "meldelistedb.h"
#include "quonprops.h"
#include "resolvewildcardpath.h"
#include "sportleredit.h"
#include "userprompt.h"
#include "vereinedit.h"
#include "xmlimport.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace {
const QString importPathKey = QStringLiteral("MELDE_IMPORT_PATH");
// The most lines of club names the import's confirmation shows.
constexpr int maxListedClubs = 20;

// Runs an editor that deletes itself on close modally.
void runModal(QDialog *editor)
{
    // The guard turns null as soon as the editor is destroyed. Since that can happen inside any of
    // the calls below, it is tested again before each use.
    QPointer<QDialog> guard(editor);
    // Qt applies a change of modality only to a hidden window, so an editor that is already
    // showing must be hidden before exec() can make it modal.
    if (guard && !guard->isHidden())
        guard->hide();
    if (guard)
        guard->exec();
    if (guard)
        guard->deleteLater();
}

bool isPlainEmailAddress(const QString &address)
{
    // Compiled once and kept for later calls. The domain must end in a dot and at least two
    // letters, and blanks, quotes, angle brackets or umlauts make the match fail.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}$"));
    return plain.match(address).hasMatch();
}
} // namespace

MeldeImportDialog::MeldeImportDialog(bool interactive)
{
    // importFile gives the file dialog the address of this flag and reads it again after the
    // dialog has closed, to decide whether to ask for confirmation.
    editMode = interactive;
}

MeldeImportDialog::~MeldeImportDialog()
{
    // Still null when no import was started, which delete accepts.
    delete fileDialog;
}

QString MeldeImportDialog::getImportPath()
{
    return QuonProps::instance()->get(importPathKey, QString());
}

void MeldeImportDialog::setImportPath(const QString &path)
{
    qDebug() << "MeldeImportDialog::setImportPath" << path;
    QuonProps::instance()->setString(importPathKey, path);
}

MeldeImporter *MeldeImportDialog::createReader(int type, const QString &name)
{
    // The compressed and the general registration type share the reader of the plain XML type;
    // only the debug output differs. The caller owns the result.
    switch (type) {
    case KurasXml:
        return new KurasXmlImport(name);
    case MeldungXml:
        qDebug("FormatXml");
        return new XmlImport(name);
    case MeldungXqz:
    case Meldung:
        qDebug("FormatCompressedXml");
        qDebug("FormatXml");
        return new XmlImport(name);
    case AssociationWorkbook:
        qDebug("FormatHKG");
        return new CahkImport(name);
    default:
        return nullptr;
    }
}

// The reader must not be null. Text taken from the file is escaped throughout, because the result
// is shown as rich text and markup in a club name would otherwise be interpreted.
QString MeldeImportDialog::confirmationText(MeldeImporter *reader)
{
    QString text = QStringLiteral("<html><b>");
    if (reader->import()) {
        // A registration of many clubs names the first ones and counts the
        // rest, so that the question's buttons stay on the screen.
        const int listed = reader->clubs.size() > maxListedClubs ? maxListedClubs - 1 : reader->clubs.size();
        // With 20 clubs all 20 are listed. With 21, listed is 19 and the closing line counts the
        // other 2, so the list never exceeds 20 lines.
        for (int i = 0; i < listed; ++i)
            text += reader->clubs.at(i).Name.toHtmlEscaped() + QStringLiteral("<br>");
        if (listed < reader->clubs.size())
            text += tr("und %1 weitere Vereine").arg(reader->clubs.size() - listed) + QStringLiteral("<br>");
    } else {
        text += QStringLiteral("???");
    }
    text += QStringLiteral(" </b> ") + tr("meldet");
    // Stays as constructed when the reader yields no competition; the mail subject further down
    // uses its name in either case.
    Competition competition;
    if (reader->ImportWettbewerb(competition))
        text += tr(" für:<b> %1</b><br>am <b>%2</b>")
                    .arg(competition.Name.toHtmlEscaped(), competition.Datum.toString(QStringLiteral("dd MMMM yyyy")));
    text += QStringLiteral(".<br><br>");
    text += tr("%1 Sportler<br>%2 Starter").arg(reader->athletes.size()).arg(reader->starters.size());
    text += QStringLiteral("<br><br>");
    if (!reader->clubs.isEmpty()) {
        const Club &club = reader->clubs.first();
        const Athlete &contact = club.Fachwart;
        const QString name = contact.displayName();
        // A telephone number alone does not bring up the contact block; it needs a name or a mail
        // address.
        if (!name.isEmpty() || !contact.email.isEmpty()) {
            text += QStringLiteral("Kontakt:<br>") + name.toHtmlEscaped();
            text += QStringLiteral("<br>Tel. ") + contact.tel.toHtmlEscaped();
            // Only an address of the plain form becomes a link; anything else is shown as escaped
            // text, so the user can still read it.
            if (isPlainEmailAddress(contact.email)) {
                // The recipient and the subject are percent-encoded, so no
                // text of the file can end the attribute or add parameters.
                const QString target =
                    QString::fromLatin1(QUrl::toPercentEncoding(club.Name + QLatin1Char('<') + contact.email
                                                                    + QLatin1Char('>'),
                                                                "@"))
                    + QStringLiteral("?subject=")
                    + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Meldung ") + competition.Name));
                text += QStringLiteral("<br><a href=\"mailto:") + target.toHtmlEscaped() + QStringLiteral("\">")
                        + contact.email.toHtmlEscaped() + QStringLiteral("</a><br>");
            } else {
                text += QStringLiteral("<br>") + contact.email.toHtmlEscaped() + QStringLiteral("<br>");
            }
            text += QStringLiteral("<br>");
        }
    }
    text += tr("Wollen Sie die Meldung importieren?");
    return text;
}

bool MeldeImportDialog::importFile(MeldeListeDB *db, QuonDB *reglement, bool option1, bool option2, bool option3)
{
    // The dialog is created once and reused, so later calls have to bring its interactive state up
    // to date.
    if (!fileDialog)
        fileDialog = new DateiDialog(nullptr, true, nullptr, Meldung, &editMode);
    else
        fileDialog->setInteractive(editMode);
    fileDialog->setPath(getImportPath());
    if (!fileName.isEmpty())
        fileDialog->setFilename(fileName);
    fileDialog->exec();
    const QString name = fileDialog->getFilename();
    const int type = fileDialog->getType(true);
    // Leaving here keeps the stored folder as it was, so a cancelled dialog does not change where
    // the next one starts.
    if (fileDialog->result() != QDialog::Accepted) {
        qDebug("Import skipped");
        return false;
    }
    // Stores the folder without the file name: /data/club/a.xml gives /data/club.
    setImportPath(QFileInfo(name).absolutePath());

    MeldeImporter *reader = createReader(type, name);
    // A type without a reader skips the question, as confirmationText would dereference the null
    // pointer.
    if (reader && editMode
        && !askYesNoRich(QStringLiteral("MeldungsImport"), confirmationText(reader), PromptRequest::Information, true)) {
        delete reader;
        return false;
    }
    const bool result = importMeldung(reader, db, reglement, option1, option2, option3);
    if (!result) {
        // The engine's own error text takes precedence; the general sentence appears only when
        // there is none.
        const QString text = errorText.isEmpty() ? tr("Der Import wurde abgebrochen") : errorText;
        showRichMessage(QStringLiteral("<html>") + text + QStringLiteral("</html>"), PromptRequest::Critical);
    }
    delete reader;
    return result;
}

void MeldeImportDialog::importFiles(const QStringList &names, MeldeListeDB *db, QuonDB *reglement)
{
    QString candidate;
    for (const QString &name : names) {
        // The joint stands for at least one character in wildcard notation. The arguments "My" and
        // "Club.xml" become "My*?Club.xml", which fits "My Club.xml" and also a name with several
        // blanks. The pieces pile up until they name an existing file; a remainder that never does
        // is dropped without a message.
        candidate = candidate.isEmpty() ? name : candidate + QStringLiteral("*?") + name;
        candidate = resolveWildcardPath(candidate);
        qDebug() << "---->" << candidate;
        if (QFileInfo(candidate).isFile()) {
            // Only proposes the file: the dialog still opens for each one. The name stays set
            // after the loop, so a later importFile proposes it again.
            fileName = candidate;
            importFile(db, reglement, true, false, false);
            candidate.clear();
        }
    }
}

void MeldeImportDialog::editClub(AddressDB *db, Club &club)
{
    // The editor gets the address of the caller's record, which must therefore stay alive until
    // runModal returns.
    runModal(VereinEdit::editImported(db, &club));
}

void MeldeImportDialog::incompleteAthlete(AddressDB *db, Athlete &person)
{
    editAthlete(db, person);
}

void MeldeImportDialog::editAthlete(AddressDB *db, Athlete &person)
{
    runModal(SportlerEdit::editImported(db, &person));
}

bool MeldeImportDialog::sheetError(ACCompetitorSheet &sheet)
{
    return editSheet(sheet);
}

bool MeldeImportDialog::editSheet(ACCompetitorSheet &sheet)
{
    return ACSheetEdit::editModal(&sheet, QStringLiteral("Lumo-Qt Starter Import"));
}
