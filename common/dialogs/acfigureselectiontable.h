#pragma once

#include "comboboxdelegatetable.h"

#include <QPixmap>
#include <QStringList>

class ACCompetitorSheet;
class QAction;
class QMenu;
class QMimeData;

// The exercise table of a score sheet: one row per place of the sheet's 30
// exercise places with code, rule-book text and value. Exercises are picked
// from the rule book of the sheet's discipline, typed, dropped as plain-text
// codes (from the rule-book list or another sheet) or moved inside the table,
// and deleted, inserted, swapped, cut and pasted through the context menu and
// the keys Insert and Delete. Every change goes into a copy of the sheet's
// registration that is handed back to the sheet, then valuesChanged() tells
// the owner. Rows beyond the number of exercises allowed stay inactive.
class ACFigureSelectionTable : public ComboBoxDelegateTable
{
    Q_OBJECT

public:
    enum MenuId { DeleteEntry = 1, DeleteSelectedEntry = 2, MoveDownEntry = 3, SwapEntry = 4, CutEntry = 5,
                  PasteEntry = 6 };

    ACFigureSelectionTable(ACCompetitorSheet *sheet, QWidget *parent = nullptr);

    // Places 0..29 of the sheet's exercise list.
    void swapFigures(int a, int b);
    void moveFigure(int from, int to);
    void removeFigure(int place);
    void removeFigures(const QList<int> &places);
    void removeSelectedFigures();

    // What a drag from the current row carries (its code as plain text) and
    // the picture shown under the cursor; null / empty without a draggable row.
    QMimeData *createDragData() const;
    QPixmap createDragPicture() const;

    // The context menu and its entry of an id; the cut row (-1 for none).
    QMenu *contextMenu() const { return menu; }
    QAction *menuAction(int id) const;
    int cutRow() const { return cut; }
    // Readies the menu for a request at a viewport position: makes the cell
    // there current when nothing is selected, enables swap for two cells.
    void prepareMenu(const QPoint &viewportPos);

    // What a drop of the text on the row does: from this table (fromHere) it
    // moves the current row's exercise there, from elsewhere it writes the
    // code into the place. False when refused (no row, the current row
    // itself, a code of another discipline).
    bool dropText(int row, const QString &text, bool fromHere);

    const QStringList &codeChoices() const { return codes; }
    const QStringList &textChoices() const { return texts; }

public slots:
    void updateAll() override;
    void delRow() override;
    void insertRow() override;
    virtual void readFromDB();
    void selected(int row, int column, int index) override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void updateRow(int row) override;

private:
    // The 30 codes of the sheet's list, and writing a changed row of them back.
    QStringList placeCodes() const;
    void storeCodes(const QStringList &places);
    // Whether a dragged text fits the discipline of the sheet's list.
    bool fits(const QMimeData *data) const;
    void menuChosen(int id);

    ACCompetitorSheet *sheet;
    QStringList codes;
    QStringList texts;
    QMenu *menu = nullptr;
    QAction *swapAction = nullptr;
    int cut = -1;
};
