/*
 * Shows a sheet's exercises as rows and turns user actions into a new list of place codes. An edit
 * reads the codes from sheet->competitor, changes a copy and hands it back through setCompetitor;
 * the cells are then refilled from the sheet, so they are a view and not the data. valuesChanged
 * tells the owner to read the result from the same sheet. The menu and drag and drop end in the
 * same few list operations. Without a sheet the rows stay empty and edits change nothing.
 */
#include "acfigureselectiontable.h"

#include "accompetitorsheet.h"
#include "basetext.h"
#include "conversions.h"
#include "quonaction.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

ACFigureSelectionTable::ACFigureSelectionTable(ACCompetitorSheet *sheet, QWidget *parent)
    : ComboBoxDelegateTable(FigureList::Places, 3, false, parent)
    , sheet(sheet)
{
    setHorizontalHeaderLabels({baseText(18).remove(QLatin1Char('\n')), baseText(19), baseText(42)});
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setToolTip(tr("<b>Eingabe der Übungen</b><br>Sie können die Übungen direkt eingeben, oder durch "
                  "'Doppelklick' mit der <b> linken Maustaste</b> die Auswahl öffnen.<p>Mit der <b>linken "
                  "Maustaste</b> können Sie Übungen per Drag&Drop verschieben, oder aus dem Reglement (oder "
                  "anderen Wertungsbögen) einfügen<p>Mit der <b>rechten Maustaste</b> stehen zusätzliche "
                  "Funktionen wie: verschieben, löschen ... zur Verfügung.</p>"));
    resizeColumnsToContents();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setAcceptDrops(true);
    setDragEnabled(true);

    menu = new QMenu(this);
    const struct
    {
        int id;
        QString text;
    } entries[] = {{DeleteEntry, tr("löschen und aufrücken")},
                   {DeleteSelectedEntry, tr("markierte Übungen löschen und aufrücken")},
                   {MoveDownEntry, tr("Übunge(n) nach unten verschieben")},
                   {SwapEntry, tr("Übungen tauschen")},
                   {CutEntry, baseText(70)},
                   {PasteEntry, baseText(71)}};
    for (const auto &entry : entries) {
        if (entry.id == CutEntry)
            menu->addSeparator();
        auto *action = new QuonAction(entry.text, menu, entry.id);
        // Copied into the lambda by value, because the loop entry no longer exists when the action
        // is triggered.
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { menuChosen(id); });
        if (id == SwapEntry)
            swapAction = action;
    }

    // The choices are loaded before the rows are filled. The owner cannot be connected yet, so it
    // needs another updateAll after connecting to hear valuesChanged.
    readFromDB();
    updateAll();
}

QAction *ACFigureSelectionTable::menuAction(int id) const
{
    for (QAction *action : menu->actions()) {
        // The separator is an action too, but carries no data; isValid keeps it out of the
        // comparison.
        if (action->data().isValid() && action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

void ACFigureSelectionTable::readFromDB()
{
    // Both lists start with an empty entry and grow in step, so an index names the same exercise
    // in either column, and index 0 clears the place.
    codes = QStringList{QString()};
    texts = QStringList{QString()};
    if (sheet) {
        for (const Uebung &exercise : sheet->loadReglementUebungen()) {
            codes << exercise.code.text();
            texts << exercise.text;
        }
    }
    comboValues[0] = codes;
    comboValues[1] = texts;
    // The value column follows from the exercise and offers no choice.
    comboValues[2] = QStringList();
}

void ACFigureSelectionTable::updateAll()
{
    if (sheet) {
        const int allowed = sheet->maxUebungen() + sheet->getWheelGap();
        // The allowance can exceed the table or be negative: 35 gives 30 active rows in a table of
        // 30, -1 gives none.
        setActiveRows(qBound(0, allowed, rowCount()));
    }
    for (int row = 0; row < rowCount(); ++row)
        updateRow(row);
    emit valuesChanged();
}

void ACFigureSelectionTable::updateRow(int row)
{
    if (!sheet || row < 0 || row >= FigureList::Places)
        return;
    QList<Uebung> rows;
    sheet->getUebungsListe(rows);
    // value() yields a default entry for a place beyond the list, which blanks the row.
    const Uebung entry = rows.value(row);
    setCellText(row, 0, entry.code.text(), Qt::AlignCenter);
    setCellText(row, 1, entry.text, Qt::AlignLeft | Qt::AlignVCenter);
    // A place without text shows an empty value cell instead of a zero.
    const QString value =
        entry.text.isEmpty() ? QString() : QString::fromLatin1(formatPoints(entry.value)) + QLatin1Char(' ');
    setCellText(row, 2, value, Qt::AlignRight | Qt::AlignVCenter);
}

QStringList ACFigureSelectionTable::placeCodes() const
{
    QStringList places;
    for (int i = 0; i < FigureList::Places; ++i)
        places << (sheet ? sheet->competitor.getFigure(i) : QString());
    return places;
}

void ACFigureSelectionTable::storeCodes(const QStringList &places)
{
    if (!sheet)
        return;
    ACCompetitorData copy = sheet->competitor;
    // Clearing first lets the empty places be skipped below: a place not written again is a place
    // without an exercise.
    copy.figures.clear();
    for (int i = 0; i < FigureList::Places; ++i) {
        if (!places.value(i).isEmpty())
            copy.setFigure(i, places.at(i));
    }
    sheet->setCompetitor(copy);
}

// The column is ignored because the code and text choices share their indexes; an index out of
// range gives an empty code.
void ACFigureSelectionTable::selected(int row, int, int index)
{
    if (!sheet)
        return;
    ACCompetitorData copy = sheet->competitor;
    copy.setFigure(row, codes.value(index));
    sheet->setCompetitor(copy);
    updateAll();
}

// Moves the later codes up and appends an empty one, so the list keeps its length: A, B, C without
// place 1 becomes A, C, empty. It neither refills the rows nor emits valuesChanged; callers finish
// with updateAll.
void ACFigureSelectionTable::removeFigure(int place)
{
    if (place < 0 || place >= FigureList::Places)
        return;
    QStringList places = placeCodes();
    places.removeAt(place);
    places << QString();
    storeCodes(places);
}

void ACFigureSelectionTable::delRow()
{
    removeFigure(currentRow());
    clearSelection();
    updateAll();
}

void ACFigureSelectionTable::removeFigures(const QList<int> &places)
{
    QList<int> order = places;
    // Works from the highest place down, since each removal shifts the places after it. Two marked
    // cells of one row give duplicates, which would remove a neighbour too: 2, 5, 2 becomes 5, 2.
    std::sort(order.begin(), order.end(), std::greater<int>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (int place : qAsConst(order))
        removeFigure(place);
    updateAll();
}

void ACFigureSelectionTable::removeSelectedFigures()
{
    QList<int> rows;
    for (const QModelIndex &index : selectedIndexes())
        rows << index.row();
    removeFigures(rows);
    clearSelection();
}

void ACFigureSelectionTable::insertRow()
{
    const int current = currentRow();
    QStringList places = placeCodes();
    // Without a current row (-1) the gap opens at place 0. Dropping the last code keeps the
    // length, so an exercise in the last place is lost.
    places.insert(qBound(0, current, FigureList::Places - 1), QString());
    places.removeLast();
    storeCodes(places);
    updateAll();
}

void ACFigureSelectionTable::swapFigures(int a, int b)
{
    qDebug("ACFigureSelectionTable::swapFigures %d %d", a, b);
    if (a == b || a < 0 || b < 0 || a >= FigureList::Places || b >= FigureList::Places)
        return;
    QStringList places = placeCodes();
    places.swapItemsAt(a, b);
    storeCodes(places);
    // A swap touches no other place, so two rows are refilled instead of the whole table.
    updateRow(a);
    updateRow(b);
    emit valuesChanged();
}

// Takes the code out and inserts it at the target, shifting those between: moving 1 to 3 turns A,
// B, C, D into A, C, D, B. That is why every row is refilled.
void ACFigureSelectionTable::moveFigure(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= FigureList::Places || to >= FigureList::Places)
        return;
    QStringList places = placeCodes();
    places.move(from, to);
    storeCodes(places);
    updateAll();
}

void ACFigureSelectionTable::prepareMenu(const QPoint &viewportPos)
{
    if (selectedIndexes().isEmpty() || currentRow() < 0) {
        if (QTableWidgetItem *under = itemAt(viewportPos))
            setCurrentItem(under);
    }
    // Counts cells, not rows; two cells of the same row enable the entry, but swapFigures then
    // returns without a change.
    swapAction->setEnabled(selectedIndexes().size() == 2);
}

void ACFigureSelectionTable::contextMenuEvent(QContextMenuEvent *event)
{
    // itemAt works in viewport coordinates, which exclude the headers, so the global position is
    // mapped to the viewport.
    prepareMenu(viewport()->mapFromGlobal(event->globalPos()));
    menu->exec(event->globalPos());
    event->accept();
}

void ACFigureSelectionTable::menuChosen(int id)
{
    switch (id) {
    case DeleteEntry:
        delRow();
        break;
    case DeleteSelectedEntry:
        removeSelectedFigures();
        break;
    case MoveDownEntry:
        insertRow();
        break;
    case SwapEntry: {
        const QModelIndexList cells = selectedIndexes();
        if (cells.size() >= 2)
            swapFigures(cells.at(0).row(), cells.at(1).row());
        break;
    }
    case CutEntry:
        // Only the row number is kept; the exercise stays in its place until a paste moves it.
        cut = currentRow();
        break;
    case PasteEntry:
        if (cut >= 0 && cut < FigureList::Places && cut != currentRow()) {
            moveFigure(cut, currentRow());
            emit valuesChanged();
        }
        // One cut serves one paste, even when that paste moved nothing.
        cut = -1;
        break;
    default:
        break;
    }
}

QMimeData *ACFigureSelectionTable::createDragData() const
{
    const int row = currentRow();
    if (row < 0 || row >= FigureList::Places || !item(row, 0))
        return nullptr;
    // The caller owns the data; startDrag passes it on to the QDrag.
    auto *data = new QMimeData;
    data->setText(item(row, 0)->text());
    return data;
}

QPixmap ACFigureSelectionTable::createDragPicture() const
{
    const int row = currentRow();
    if (row < 0 || row >= FigureList::Places || !item(row, 0))
        return QPixmap();
    QString text = item(row, 0)->text() + QStringLiteral(" | ");
    if (const QTableWidgetItem *textCell = item(row, 1))
        text += textCell->text();
    // At least one pixel each way, because a painter cannot draw on a pixmap without size.
    QPixmap picture(qMax(1, columnWidth(1)), qMax(1, rowHeight(row)));
    picture.fill(QColor(QStringLiteral("lightgray")));
    QPainter painter(&picture);
    painter.setFont(font());
    painter.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return picture;
}

// Replaces the inherited drag, which would clear or remove the source cells after a move. Here the
// drop handler changes the list itself, so the result of exec is not needed.
void ACFigureSelectionTable::startDrag(Qt::DropActions)
{
    QMimeData *data = createDragData();
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(createDragPicture());
    drag->exec(Qt::MoveAction);
}

bool ACFigureSelectionTable::fits(const QMimeData *data) const
{
    if (!sheet || !data || !data->hasFormat(QStringLiteral("text/plain")))
        return false;
    return sheet->competitor.figures.fitsDisci(Figure(data->text()));
}

void ACFigureSelectionTable::dragEnterEvent(QDragEnterEvent *event)
{
    if (!fits(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The base handler is not called, so the view's dragging state is set here; dropEvent resets
    // it.
    setState(DraggingState);
}

void ACFigureSelectionTable::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class handles the drop indicator and scrolling, but may refuse the cell under the
    // cursor; the accept afterwards overrules that.
    ComboBoxDelegateTable::dragMoveEvent(event);
    event->accept();
}

void ACFigureSelectionTable::dropEvent(QDropEvent *event)
{
    setState(NoState);
    const QMimeData *data = event->mimeData();
    // rowAt gives -1 below the last row, which dropText refuses. The source decides between moving
    // inside this table and writing a code from elsewhere.
    if (!fits(data) || !dropText(rowAt(event->pos().y()), data->text(), event->source() == this)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

bool ACFigureSelectionTable::dropText(int row, const QString &text, bool fromHere)
{
    if (!sheet || row < 0 || row >= FigureList::Places || (fromHere && row == currentRow()))
        return false;
    if (!sheet->competitor.figures.fitsDisci(Figure(text)))
        return false;
    if (fromHere) {
        if (currentRow() < 0)
            return false;
        moveFigure(currentRow(), row);
        return true;
    }
    // A code from outside replaces what the place held; no other place shifts, so one row is
    // refilled.
    ACCompetitorData copy = sheet->competitor;
    copy.setFigure(row, text);
    sheet->setCompetitor(copy);
    updateRow(row);
    emit valuesChanged();
    return true;
}
