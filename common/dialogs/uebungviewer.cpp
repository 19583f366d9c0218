/*
 * Shows exercises as rows of a three-column tree and turns mouse input on them into a signal or a
 * drag. ListChanged replaces all rows at once. A press on a row emits the text of its column 0,
 * and moving on with the left button held drags that same text, so column 0 is what identifies a
 * row to the outside.
 */
#include "uebungviewer.h"

#include "basetext.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

UebungViewer::UebungViewer(QWidget *parent, bool sortable)
    : QTreeWidget(parent)
{
    setColumnCount(3);
    setRootIsDecorated(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(sortable);
    setSortingEnabled(sortable);
    setFrameStyle(QFrame::NoFrame);
    setHeaderLabels({baseText(18).remove(QLatin1Char('\n')), baseText(19), baseText(42)});
    sortByColumn(0, Qt::AscendingOrder);
    header()->setStretchLastSection(false);
    // Column 1 takes the width the other two leave over. This needs the stretching of the last
    // section switched off, and resizing this column in fitColumns has no effect.
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
    fitColumns();
    connect(this, &QTreeWidget::itemPressed, this, &UebungViewer::uebungClicked);
}

void UebungViewer::fitColumns()
{
    for (int column = 0; column < 3; ++column)
        resizeColumnToContents(column);
}

QString UebungViewer::valueText(double value)
{
    // Pads to five characters with two decimals: 0.5 becomes " 0.50", 12.25 stays "12.25".
    return QString::asprintf("%5.2f", value);
}

void UebungViewer::ListChanged(ACFigureList exercises)
{
    clear();
    for (const Uebung &exercise : qAsConst(exercises)) {
        // Giving the tree as parent appends the row and hands it to the tree, so clear() deletes
        // it on the next call.
        auto *row = new QTreeWidgetItem(this);
        row->setText(0, exercise.code.text());
        row->setText(1, exercise.text);
        row->setText(2, valueText(exercise.value));
    }
    fitColumns();
    updateGeometry();
}

void UebungViewer::uebungClicked(QTreeWidgetItem *item, int)
{
    if (item)
        emit uebungSelected(item->text(0));
}

bool UebungViewer::event(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitColumns();
    return QTreeWidget::event(event);
}

QMimeData *UebungViewer::createDragData(const QTreeWidgetItem *item)
{
    auto *mime = new QMimeData;
    mime->setText(item ? item->text(0) : QString());
    return mime;
}

QPixmap UebungViewer::createDragPicture(const QTreeWidgetItem *item) const
{
    // The item must not be null here, unlike in createDragData.
    const QRect rowRect = visualItemRect(item);
    const int width = columnWidth(0) + columnWidth(1);
    const int height = qMax(rowRect.height(), 1);
    // At least one pixel each way, since a painter cannot begin on an empty pixmap.
    QPixmap picture(qMax(width, 1), height);
    picture.fill(QColor(QStringLiteral("lightgray")));
    QPainter painter(&picture);
    painter.setFont(font());
    painter.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     item->text(0) + QStringLiteral(" | ") + item->text(1));
    painter.end();
    return picture;
}

void UebungViewer::mouseMoveEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = currentItem();
    // The whole button set is compared, so left and right held together start no drag.
    if (event->buttons() != Qt::LeftButton || !item) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(createDragData(item));
    drag->setPixmap(createDragPicture(item));
    drag->exec(Qt::MoveAction);
}
