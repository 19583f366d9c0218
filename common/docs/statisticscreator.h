#pragma once

#include "quondoccreator.h"

#include <QRect>

class PresentDisziSelector;
class WettkampfDB;

// The jury statistics of the current competition: for every starter whose
// judging is final, bar charts that set the juries side by side (fault marks,
// difficulty cuts, deductions and tactical points) and the correlation of
// each pair of juries, three starters per page, each category on new pages
// after a page with its heading. Drawn in paint(); the body stays empty.
class StatisticsCreator : public QuonDocCreator
{
    Q_OBJECT

public:
    StatisticsCreator(WettkampfDB *database, ReglementDB *reglement, int wettkampfId);

    // Also reloads the categories of the selector.
    void setWettkampf(int id) override;
    QString title() override;
    // The category selector.
    QWidget *optionWidget(QWidget *parent) override;
    int supportedOutputs() override;
    bool paint(QPainter *painter) override;

protected:
    // The charts of one starter's judgements in area; lineFactor: device
    // units per point of font size.
    void paintJudgeCharts(QPainter *painter, QRect area, double lineFactor, int sheetId);
    // One row of a correlation panel: the bar of value r (0 to 1) from left,
    // full width for 1, with its percentage inside from 0.75 on, else beside it.
    static void paintCorrelationRow(QPainter *painter, const QRect &row, int left, int fullWidth, double r);
    WettkampfDB *wettkampfDb() const;

    PresentDisziSelector *disziSelector = nullptr;
};
