#pragma once

#include "person.h"
#include "starter_t.h"
#include "tavixprotocol.h"

#include <QByteArray>
#include <QDate>

#include <cstring>

// The athlete of the tests' score sheets: Anna Adler (GER).
inline Person annaAdler(const QDate &birth = QDate(2000, 3, 4))
{
    Person anna;
    anna.setVorname(QStringLiteral("Anna"));
    anna.setNachname(QStringLiteral("Adler"));
    anna.birthDate = birth;
    anna.gender = 2;
    anna.setNation(QStringLiteral("GER"));
    return anna;
}

// The registration row of Anna Adler's women's single in the open class,
// four exercises that pass the shipped rule book's checks, as sheet and
// start number id; club and athlete ids are left 0.
inline Starter_t annaAdlerSingle(int id)
{
    Starter_t row;
    std::memset(static_cast<void *>(&row), 0, sizeof(row));
    row.ID = id;
    row.startNumber = id;
    row.m_w = 2;
    row.Diszi = 1;
    row.AK = 7;
    const char *codes[] = {"1001a", "1104n", "1181a", "1301n"};
    for (int i = 0; i < 4; ++i)
        std::strcpy(row.code(i), codes[i]);
    std::strcpy(row.WbName, "Adler, Anna");
    return row;
}

// A score sheet (4/3, frame included) as the office or a chief sends it: the
// registration row with one athlete of the club "RV Musterstadt" (BDR).
inline QByteArray sheetPayload(const Starter_t &row, const QString &sheetName, int ruleYear, int flag = 0,
                               const Person &athlete = annaAdler())
{
    QByteArray payload(TavixProtocol::FrameSize + int(sizeof(NetStarter_t)), '\0');
    payload[0] = 4;
    payload[1] = 3;
    TavixProtocol::packStarter(reinterpret_cast<NetStarter_t *>(payload.data() + TavixProtocol::FrameSize), row,
                               {&athlete}, true, QStringLiteral("RV Musterstadt"), sheetName, QStringLiteral("BDR"),
                               ruleYear, flag);
    return payload;
}
