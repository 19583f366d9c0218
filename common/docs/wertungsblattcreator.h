#pragma once

#include "wertungsbogencreator.h"

#include <QStringList>
#include <QVector>

class QPainter;

// The juries' judging sheets of the chosen starters: on paper the judged
// sheet of every final starter in landscape, one page per jury; as a
// spreadsheet one table that sets the marks of all juries side by side for
// every exercise, with a formula per mark kind that compares the first and the
// last jury. Starters without a final judgement are reported in one message.
class WertungsBlattCreator : public WertungsBogenCreator
{
    Q_OBJECT

public:
    WertungsBlattCreator(WettkampfDB *database, ReglementDB *reglement, int wettkampfId);

    QString title() override;
    int supportedOutputs() override;
    void build() override;
    bool paint(QPainter *painter) override;

protected:
    // Walks the chosen starters: paints (while painter is set) or tabulates
    // the judged ones and reports the others. True when a page was painted.
    bool collect();
    // The rows of one judged starter.
    void appendSheetRows(ACCompetitorSheet &sheet);
    // The spreadsheet column letters of a column counted from 0.
    static QString columnName(int index);
    // The table of the collected rows, each mark kind a group of one column
    // per jury and the comparison column.
    void writeTable();
    void markFormulaCells();

    // One table row of a starter: its four leading cells and, for each mark
    // kind, the cells of its juries; rows but the totals compare the first
    // and the last jury in the last column of each group.
    struct Row
    {
        QString lead;
        QVector<QStringList> marks;
        bool totals = false;
    };

    QPainter *painter = nullptr;
    QString table;
    // The rows of the judged starters (a row without lead: the empty row
    // before a starter) and the most juries one of them has.
    QVector<Row> rows;
    int juries = 0;
};
