#pragma once

#include "acstartresultlist.h"

#include <QWidget>

class QTimeEdit;

// The result list's filter on the time of day at which judgings were
// released: with "Zeit" checked only the categories with a final judgement
// inside the span remain, each complete and ranked on its own.
class Timefilter : public QWidget
{
public:
    explicit Timefilter(QWidget *parent = nullptr);

    ACStartResultlist filter(const ACStartResultlist &in) const;

    QTimeEdit *fromEdit = nullptr;
    QTimeEdit *toEdit = nullptr;
};
