#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A suite registration document ("Meldung") made up from a few numbers, the
// same bytes on every run: women's elite singles with a valid routine, one
// athlete each, spread over the clubs; on request some carry a team with an
// e-mail address, some are team registrations with a substitute (whose
// routine does not fit the discipline), some ride as a start community, and
// some repeat an earlier registration under its own or another sheet name.
struct SuiteXmlFixture
{
    int registrations = 50;
    int clubs = 5;
    int teamEvery = 0;      // every n-th registration names a team with e-mail
    int squadEvery = 0;     // every n-th is a team of four with a substitute
    int communityEvery = 0; // every n-th is a pair of athletes of two clubs
    int repeatEvery = 0;    // every n-th repeats the registration n-1 before it
    int renameEvery = 0;    // every n-th repeats it under another sheet name
    bool clubsByLetters = false; // club names told apart by letters ("RV Berka"), not by a number

    // A last name of its own for every number: syllables by decimal digit.
    static QString lastName(int n)
    {
        static const char *const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "wi", "zu"};
        QString name;
        do {
            name.prepend(QLatin1String(syllables[n % 10]));
            n /= 10;
        } while (n > 0);
        name.prepend(QStringLiteral("Ber"));
        return name;
    }

    static QString firstName(int n)
    {
        static const char *const names[] = {"Anna", "Berta", "Clara", "Dora", "Emma", "Frieda", "Greta"};
        return QLatin1String(names[n % 7]);
    }

    QString clubName(int n) const
    {
        return clubsByLetters ? QStringLiteral("RV ") + lastName(n) : QStringLiteral("RV Musterstadt %1").arg(n + 1);
    }

    // One person element; the club is written only for a start community.
    static QString person(const char *tag, int n, const QString &club = QString())
    {
        QString text = QStringLiteral("<%1><Lizenznummer>%2</Lizenznummer><Nation>GER</Nation><Jahrgang>%3</Jahrgang>"
                                      "<Name>%4 %5</Name><Vorname>%4</Vorname><Nachname>%5</Nachname>"
                                      "<Geschlecht>w</Geschlecht><Geb Tag=\"%6\" Monat=\"%7\"/>")
                           .arg(QLatin1String(tag))
                           .arg(10010000000LL + n)
                           .arg(1990 + n % 12)
                           .arg(firstName(n), lastName(n))
                           .arg(1 + n % 28)
                           .arg(1 + n % 12);
        if (!club.isEmpty())
            text += QStringLiteral("<Verein>%1</Verein><Verband>BDR</Verband>").arg(club);
        return text + QStringLiteral("</%1>").arg(QLatin1String(tag));
    }

    static bool every(int n, int i) { return n > 0 && i % n == n - 1; }

    // The "Starter" of registration i, which names its athlete(s) by number.
    QString starter(int i, int athlete, const QString &sheetName) const
    {
        const bool squad = every(squadEvery, i);
        const bool community = !squad && every(communityEvery, i);
        const QString club = clubName(i % clubs);
        QString text = QStringLiteral("<Starter><Kopfdaten><Disziplin>%1</Disziplin><AK>E</AK><Geschlecht>w"
                                      "</Geschlecht><WBName>%2</WBName>")
                           .arg(squad ? QStringLiteral("4er Kunstfahren Frauen") : QStringLiteral("1er Kunstfahren Frauen"),
                                sheetName);
        if (!community)
            text += QStringLiteral("<Verein>%1</Verein><Verband>BDR</Verband>").arg(club);
        if (i % 3 == 0)
            text += QStringLiteral("<Bestleistung><Punkte>%1,%2</Punkte><Datum>%3.%4.2025</Datum><Ort>Halle</Ort>"
                                   "</Bestleistung>")
                        .arg(100 + i % 50)
                        .arg(i % 100, 2, 10, QLatin1Char('0'))
                        .arg(1 + i % 28)
                        .arg(1 + i % 12);
        else
            text += QStringLiteral("<Bestleistung><Punkte></Punkte><Datum></Datum><Ort></Ort></Bestleistung>");
        if (squad || every(teamEvery, i))
            text += QStringLiteral("<TeamName>Team %1</TeamName><TeamMail>team%1@example.org</TeamMail>").arg(i + 1);
        if (squad) {
            for (int k = 0; k < 4; ++k)
                text += person("Sportler", athlete + k);
            text += person("Substitute", athlete + 4);
        } else if (community) {
            text += person("Sportler", athlete, club);
            text += person("Sportler", athlete + 1, clubName((i + 1) % clubs));
        } else {
            text += person("Sportler", athlete);
        }
        text += QStringLiteral("</Kopfdaten><Wertungsbogen>");
        const char *const codes[] = {"1001a", "1104n", "1181a", "1301n"};
        for (int k = 0; k < 4; ++k)
            text += QStringLiteral("<Uebung><LaufendeNummer>%1</LaufendeNummer><Uebungsnummer>%2</Uebungsnummer>"
                                   "</Uebung>")
                        .arg(k + 1)
                        .arg(QLatin1String(codes[k]));
        return text + QStringLiteral("<Aufgestellt>12,30</Aufgestellt><Pruefsumme>0</Pruefsumme></Wertungsbogen>"
                                     "</Starter>");
    }

    QByteArray xml() const
    {
        QString body;
        int athlete = 0;
        QList<int> athleteOf;
        for (int i = 0; i < registrations; ++i) {
            if (i > 0 && every(repeatEvery, i)) {
                body += starter(i - 1, athleteOf.at(i - 1), sheetName(i - 1));
                athleteOf << athleteOf.at(i - 1);
                continue;
            }
            if (i > 0 && every(renameEvery, i)) {
                body += starter(i - 1, athleteOf.at(i - 1), sheetName(i - 1) + QStringLiteral(" (neu)"));
                athleteOf << athleteOf.at(i - 1);
                continue;
            }
            athleteOf << athlete;
            body += starter(i, athlete, sheetName(i));
            athlete += every(squadEvery, i) ? 5 : every(communityEvery, i) ? 2 : 1;
        }
        const QString text =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Meldung><Version>20030602</Version>"
                           "<Datum>01.02.2026</Datum><Software><Programm>Lumo2008-Qt</Programm><Release>4.4.7.2"
                           "</Release></Software><Reglement>01.01.2026</Reglement><Wettkampf><Name>Pokal</Name>"
                           "<Ort>Halle</Ort><Ausrichter>RV</Ausrichter><Datum>14.03.2026</Datum></Wettkampf>"
                           "<Verantwortlich><Name>Kontakt, Karl</Name><Strasse>Weg 1</Strasse><Ort>12345/Musterstadt"
                           "</Ort><Telefon>0123</Telefon><Email>karl@example.org</Email></Verantwortlich>"
                           "<Startpositionen><Anzahl>%1</Anzahl>")
                .arg(registrations)
            + body + QStringLiteral("</Startpositionen></Meldung>\n");
        return text.toUtf8();
    }

    // The sheet name of registration i: its athlete's name, or the team's.
    QString sheetName(int i) const
    {
        if (every(squadEvery, i))
            return QStringLiteral("Team %1").arg(i + 1);
        return QStringLiteral("Starter %1").arg(i + 1);
    }
};
