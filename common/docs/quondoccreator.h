#pragma once

#include "doccreator.h"

class ACStartResultlist;
class AddressDB;
class ReglementDB;

// A document of the chief judge's competition: proposes its file name from
// the document name, the competition's name and year, and builds its page
// header from the competition record.
class QuonDocCreator : public DocCreator
{
    Q_OBJECT

public:
    QuonDocCreator(AddressDB *database, ReglementDB *reglement, int wettkampfId);

    QString defaultFileName() override;

protected:
    // The page header from the competition with wettkampfId; kept as it is
    // when the competition is not found.
    void makeHeader();
    // The spreadsheet sheets of a start list (ACStartResultlist::toHtml type
    // 1), one per page, each named after the area of its page.
    void nameAreaSheets(const ACStartResultlist &list);

    // The competition database (the chief judge's competition database derives
    // from it); not owned.
    AddressDB *database;
    ReglementDB *reglement;
};
