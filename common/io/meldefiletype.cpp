#include "meldefiletype.h"

#include <QFile>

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

// The first bytes of a file as UTF-8 text up to the first NUL byte; empty when
// the file cannot be read.
static QString leadingText(const QFileInfo &file, qint64 maxBytes)
{
    QFile f(file.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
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
