#pragma once

#include "acjudgementdata.h"
#include "reglementrows.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QTableWidget>

class Wertungsbogen;
struct Wertung_t;

// The table of one score sheet's declared exercises with the marks of one
// jury, or of up to three juries side by side: row 0 before the first
// exercise, rows 1 to 30 the exercises, row 31 after the last. Rows can be
// marked, cells coloured by a colour kind (1 normal, 2 orange, 3 red, other
// light grey) and the mark columns' background changed as a whole. It never
// edits anything itself: all content comes through its slots.
class WertungTable : public QTableWidget
{
    Q_OBJECT

public:
    // TextColumnChars: the average characters of exercise text the table
    // asks room for.
    enum { Rows = 32, ColourKindRole = Qt::UserRole + 1, TextColumnChars = 24 };

    WertungTable(QWidget *parent, bool severalJuries);
    ~WertungTable() override;

    virtual void setCellText(int row, int column, const QString &text);

    void setCellColour(int row, int column, int kind);
    void setRowMark(int row, bool on);
    bool isRowMarked(int row) const { return row >= 0 && row < Rows && marked[row]; }
    // kindColumn: the kind's column of the one-jury layout (3 to 8).
    void setMarkColour(int row, int kindColumn, int colourKind);
    void setMarkBackground(const QBrush &brush);
    void resetColours();
    void setSelectionColours(const QColor &background, const QColor &text);
    QColor selectionBackground() const { return selBackground; }
    QColor selectionText() const { return selText; }
    void adjustSize();
    QSize sizeHint() const override;

    // The column of a mark kind (0 T, 1 P, 2 X, 3 W, 4 S, 5 O) for jury 1 to 3.
    int markColumn(int kind, int jury) const;

signals:
    void vScrollerVisible(bool visible);
    void colWidthChanged();

public slots:
    virtual void setWb(Wertungsbogen *wb, bool keepSelection = false);
    virtual void updateWertung(Wertung_t *w, int row = -1);
    virtual void displayFigures(QList<Uebung> list);
    virtual void displayJudgement(ACJudgementData j, int row = -1);
    void mark(bool on);
    void selectSelectedLineBackground();
    void selectSelectedLineTextcolor();
    void setAlternatigRowColor(bool on);
    void currentLineBackgroundChanged(QColor colour);
    void currentLineTextcolorChanged(QColor colour);

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    int textColumnWidth() const;
    void paintByKind(QTableWidgetItem *item, int row, int column, int kind);
    void paintNormal(QTableWidgetItem *item, int row, int column);
    void pickColour(bool background);

    bool severalJuries;
    int columnsPerKind;
    bool marked[Rows] = {};
    QBrush baseBrush;
    QBrush alternateBrush;
    bool alternateRows;
    QColor selBackground;
    QColor selText;
};
