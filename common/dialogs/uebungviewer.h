#pragma once

#include "reglementrows.h"

#include <QList>
#include <QPixmap>
#include <QTreeWidget>

// A list of rule-book exercises, the form the rule-book queries deliver.
using ACFigureList = QList<Uebung>;

// A flat list of rule-book exercises (code, text, point value) from which
// the operator drags an exercise with the left mouse button; the drag carries
// the exercise code as plain text. Pressing a row announces its code.
class UebungViewer : public QTreeWidget
{
    Q_OBJECT

public:
    UebungViewer(QWidget *parent, bool sortable);

    // Resizes the three columns to their contents.
    void fitColumns();
    // The value column's text: "%5.2f".
    static QString valueText(double value);
    // What a drag of the item carries: its code (column 0) as plain text.
    static QMimeData *createDragData(const QTreeWidgetItem *item);
    // The picture under the cursor while the item is dragged: as wide as the
    // first two columns and as high as the row, light grey, "code | text".
    QPixmap createDragPicture(const QTreeWidgetItem *item) const;

signals:
    void uebungSelected(QString code);

public slots:
    void ListChanged(ACFigureList exercises);
    void uebungClicked(QTreeWidgetItem *item, int column);

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
