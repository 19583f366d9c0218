#include "meldefiletype.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char *meldeFileTypeSuffix(MeldeFileType type)
{
    switch (type) {
    case KurasXml:
    case MeldungXml:
    case Meldung:
    case PiloXml:
        return "xml";
    case MeldungXqz:
        return "xqz";
    case Pdf:
        return "pdf";
    case JudgementCsv:
    case TrainingTimesCsv:
    case PiloCsv:
        return "csv";
    case JudgementXls:
    case AssociationWorkbook:
        return "xls";
    case Database:
        return "ldb";
    default:
        return "";
    }
}

QStringList meldeFileTypeSuffixes(MeldeFileType type)
{
    switch (type) {
    case Meldung:
        return {QStringLiteral("xml"), QStringLiteral("xqz")};
    case AssociationWorkbook:
        return {QStringLiteral("xls"), QStringLiteral("xlsx")};
    default: {
        const QString suffix = QString::fromLatin1(meldeFileTypeSuffix(type));
        return suffix.isEmpty() ? QStringList() : QStringList(suffix);
    }
    }
}

// The first bytes of a file as UTF-8 text up to the first NUL byte; empty when
// the file cannot be read or is no regular file: a named pipe or a device
// would hold the caller (the file browser's icons among them) until another
// program writes to it, so it is opened without waiting and left unread.
static QString leadingText(const QFileInfo &file, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(file.absoluteFilePath());
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat status;
    QFile f;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QString();
    }
    QByteArray bytes = f.read(maxBytes);
    f.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

MeldeFileType detectMeldeFileType(const QFileInfo &file)
{
    const QString suffix = file.suffix().toLower();
    if (suffix == QLatin1String("xqz"))
        return Meldung;
    if (suffix == QLatin1String("ldb"))
        return Database;
    if (suffix == QLatin1String("pdf"))
        return Pdf;
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx"))
        return AssociationWorkbook;
    if (suffix == QLatin1String("csv")) {
        const QString text = leadingText(file, 100);
        return text.contains(QLatin1String("TRAINING"), Qt::CaseInsensitive) ? TrainingTimesCsv : PiloCsv;
    }
    if (suffix != QLatin1String("xml"))
        return Unknown;
    const QString text = leadingText(file, 10000);
    if (text.contains(QLatin1String("cycleball_notification"), Qt::CaseInsensitive))
        return PiloXml;
    if (text.contains(QLatin1String("Kunstradmeldung"), Qt::CaseInsensitive))
        return KurasXml;
    if (text.contains(QLatin1String("Teammeldung"), Qt::CaseInsensitive))
        return TeamRegistration;
    if (!text.contains(QLatin1String("Meldung"), Qt::CaseInsensitive))
        return Unknown;
    return text.contains(QLatin1String("Wertungsblatt"), Qt::CaseInsensitive) ? JudgementCsv : Meldung;
}
