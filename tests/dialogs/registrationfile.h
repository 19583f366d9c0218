#pragma once

#include "dateidialog.h"
#include "modaldriver.h"

#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <QStringList>

// Registration files of the suite's XML for the import dialog's tests, and
// the file dialog's answer that chooses one.

// A registration of the suite's XML: contact, and per club one athlete and
// one sheet with the given exercises, the first with the given start number
// and the sheet name "Adler, Anna", the others numbered on from it.
inline QByteArray registrationXml(const QStringList &clubs, const QString &exercises, int startNumber = 101)
{
    QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Meldung><Version>20030602</Version>"
                       "<Datum>01.02.2026</Datum><Software><Programm>Lumo2008-Qt</Programm><Release>4.4.7.2"
                       "</Release></Software><Reglement>01.01.2026</Reglement>"
                       "<Wettkampf><Name>Pokal &amp; Preis</Name><Ort>Halle</Ort><Ausrichter>RV</Ausrichter>"
                       "<Datum>14.03.2026</Datum></Wettkampf><Verantwortlich><Name>Kontakt, Karl</Name>"
                       "<Telefon>0123</Telefon><Email>karl@example.org</Email></Verantwortlich>"
                       "<Startpositionen><Anzahl>%1</Anzahl>")
            .arg(clubs.size());
    for (int i = 0; i < clubs.size(); ++i) {
        const QString sheet =
            i == 0 ? QStringLiteral("Adler, Anna") : QStringLiteral("Adler, Anna %1").arg(i);
        text += QStringLiteral(
                    "<Starter><Kopfdaten><Disziplin>1er Kunstfahren Frauen</Disziplin><AK>E</AK>"
                    "<Geschlecht>w</Geschlecht><WBName>%1</WBName><Startnummer>%2</Startnummer>"
                    "<Verein>%3</Verein><Verband>BDR</Verband>"
                    "<Sportler><Lizenznummer>100 1234 5678</Lizenznummer><Nation>GER</Nation>"
                    "<Jahrgang>2008</Jahrgang><Name>Anna Adler</Name><Vorname>Anna</Vorname><Nachname>Adler"
                    "</Nachname><Geschlecht>w</Geschlecht><Geb Tag=\"17\" Monat=\"5\"/></Sportler>"
                    "</Kopfdaten><Wertungsbogen>%4<Aufgestellt>12,30</Aufgestellt><Pruefsumme>0</Pruefsumme>"
                    "</Wertungsbogen></Starter>")
                    .arg(sheet)
                    .arg(startNumber + i)
                    .arg(clubs.at(i).toHtmlEscaped(), exercises);
    }
    return (text + QStringLiteral("</Startpositionen></Meldung>\n")).toUtf8();
}

// The same of one club.
inline QByteArray registrationXml(const QString &club, const QString &exercises, int startNumber = 101)
{
    return registrationXml(QStringList{club}, exercises, startNumber);
}

inline QString exerciseList(const QStringList &codes)
{
    QString text;
    for (int i = 0; i < codes.size(); ++i)
        text += QStringLiteral(
                    "<Uebung><LaufendeNummer>%1</LaufendeNummer><Uebungsnummer>%2</Uebungsnummer></Uebung>")
                    .arg(i + 1)
                    .arg(codes.at(i));
    return text;
}

// Chooses a file and a type in the import file dialog and accepts it.
inline ModalDriver::Step chooseFile(const QString &path, int type)
{
    ModalDriver::Step step;
    step.action = [path, type](QWidget *widget) {
        auto *dialog = qobject_cast<DateiDialog *>(widget);
        if (!dialog)
            return;
        int row = -1;
        for (int i = 0; i < dialog->selector->count(); ++i)
            if (dialog->selector->item(i)->data(Qt::UserRole).toInt() == type)
                row = i;
        if (row < 0) {
            auto *item = new QListWidgetItem(QStringLiteral("type %1").arg(type), dialog->selector);
            item->setData(Qt::UserRole, type);
            row = dialog->selector->count() - 1;
        }
        dialog->selector->setCurrentRow(row);
        dialog->fileEdit->setText(path);
    };
    step.button = QStringLiteral("accept");
    return step;
}
