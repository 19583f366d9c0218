/*
 * Adds navigation to a rule-book browser. showExercise() derives the discipline from the exercise
 * code and remembers it, and the three chapter buttons then jump to the anchor that anchor() gives
 * for that discipline. The protocol box is filled once, in the constructor, from the folder that
 * baseText(87) names; showProtocol() builds the file path back from the chosen entry.
 */
#include "obmannreglementbrowser.h"

#include "basetext.h"
#include "conversions.h"
#include "reglementbrowser.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The values index both tables in anchor(), so their order must match the tables, and the first
// and last value are the limits of its range check.
enum Chapter { StartChapter, EndChapter, GeneralChapter, DifficultyChapter, ExecutionChapter };

const QString protocolPrefix = QStringLiteral("Protokoll_");
const QString protocolSuffix = QStringLiteral(".html");
} // namespace

ObmannReglementBrowser::ObmannReglementBrowser(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setWindowTitle(QStringLiteral("Obmann - Reglement - Browser "));

    m_browser = new ReglementBrowser(this);
    layout->addWidget(m_browser);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(5, 0, 5, 0);
    layout->addLayout(row);
    row->addWidget(new QLabel(tr("UCI-Protokoll:"), this));
    m_protocols = new QComboBox(this);
    row->addWidget(m_protocols);
    row->addStretch(10);
    auto *general = new QPushButton(tr("Allgemeines"), this);
    connect(general, &QPushButton::clicked, this, &ObmannReglementBrowser::showAllgemeines);
    row->addWidget(general);
    auto *difficulty = new QPushButton(baseText(22), this);
    connect(difficulty, &QPushButton::clicked, this, &ObmannReglementBrowser::showSchwierigkeit);
    row->addWidget(difficulty);
    auto *execution = new QPushButton(baseText(24), this);
    connect(execution, &QPushButton::clicked, this, &ObmannReglementBrowser::showAusfuehrung);
    row->addWidget(execution);

    const QStringList files = QDir(baseText(87))
                                  .entryList(QStringList(protocolPrefix + QStringLiteral("*") + protocolSuffix),
                                             QDir::Files, QDir::Name);
    // Works on a copy of each file name: "Protokoll_Kunst.html" is offered as "Kunst".
    // showProtocol() adds the same prefix and suffix again.
    for (QString name : files) {
        name.remove(protocolPrefix);
        name.remove(protocolSuffix);
        m_protocols->addItem(name);
    }
    // textActivated comes from a choice by the user, not from filling the box, so no protocol is
    // loaded at the start. It also comes when the current entry is chosen again, which leads back
    // to a protocol after browsing elsewhere.
    connect(m_protocols, &QComboBox::textActivated, this,
            &ObmannReglementBrowser::showProtocol);

    resize(640, 480);
}

ObmannReglementBrowser::~ObmannReglementBrowser() = default;

QString ObmannReglementBrowser::anchor(int discipline, int chapter)
{
    static const char *const unicycle[] = {"Start_Einrad", "Ende_Einrad", "1.2.000", "1.4.000", "P_1.4.019"};
    static const char *const others[] = {"8.1.036", "8.1.041", "8.2.000", "8.4.000", "P_8.4.027"};
    if (chapter < StartChapter || chapter > ExecutionChapter)
        return QString();
    // Discipline 0, the value before an exercise was shown, falls to the second table.
    const bool isUnicycle = discipline == 5 || discipline == 7;
    return QString::fromLatin1(isUnicycle ? unicycle[chapter] : others[chapter]);
}

void ObmannReglementBrowser::showExercise(const QString &what)
{
    // "START:1101" gives "1101". Without a colon indexOf() returns -1, and the added 1 makes mid()
    // take the whole text.
    const QString code = what.mid(what.indexOf(QLatin1Char(':')) + 1);
    if (what.startsWith(QStringLiteral("START"))) {
        m_discipline = disziOfUebung(code);
        m_browser->scrollToParagraph(anchor(m_discipline, StartChapter));
    } else if (what.startsWith(QStringLiteral("ENDE"))) {
        m_discipline = disziOfUebung(code);
        m_browser->scrollToParagraph(anchor(m_discipline, EndChapter));
    } else {
        m_discipline = disziOfUebung(what);
        m_browser->showParagraph(what);
    }
}

void ObmannReglementBrowser::languageChanged() {}

void ObmannReglementBrowser::showSchwierigkeit()
{
    m_browser->scrollToParagraph(anchor(m_discipline, DifficultyChapter));
}

void ObmannReglementBrowser::showAusfuehrung()
{
    m_browser->scrollToParagraph(anchor(m_discipline, ExecutionChapter));
}

void ObmannReglementBrowser::showAllgemeines()
{
    m_browser->scrollToParagraph(anchor(m_discipline, GeneralChapter));
}

void ObmannReglementBrowser::showProtocol(const QString &name)
{
    qDebug() << name;
    const QString path =
        QFileInfo(QDir(baseText(87)), protocolPrefix + name + protocolSuffix).absoluteFilePath();
    m_browser->setSource(QUrl::fromLocalFile(path));
}
