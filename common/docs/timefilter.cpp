/*
 * Offers a time span behind a check box and reduces a result list by it. filter() first gathers
 * the categories that have a matching entry, then takes each of them whole from the input.
 */
#include "timefilter.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>

Timefilter::Timefilter(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 0, 0, 0);
    auto *active = new QCheckBox(tr("Zeit"), this);
    active->setChecked(false);
    layout->addWidget(active);
    auto *span = new QWidget(this);
    auto *spanLayout = new QHBoxLayout(span);
    spanLayout->setContentsMargins(5, 0, 0, 0);
    spanLayout->addWidget(new QLabel(tr("von") + QLatin1Char(':'), span));
    fromEdit = new QTimeEdit(span);
    fromEdit->setDisplayFormat(QStringLiteral("hh:mm"));
    fromEdit->setTime(QTime(0, 0));
    spanLayout->addWidget(fromEdit);
    spanLayout->addWidget(new QLabel(tr("bis") + QLatin1Char(':'), span));
    toEdit = new QTimeEdit(span);
    toEdit->setDisplayFormat(QStringLiteral("hh:mm"));
    // With 23:59 alone a judging at 23:59:30 would fall outside the default span.
    toEdit->setTime(QTime(23, 59, 59));
    spanLayout->addWidget(toEdit);
    layout->addWidget(span);
    span->setEnabled(false);
    connect(active, &QCheckBox::toggled, span, &QWidget::setEnabled);
}

ACStartResultlist Timefilter::filter(const ACStartResultlist &in) const
{
    // The field lies in the span widget, so its enabled state follows the check box.
    if (!fromEdit->isEnabled())
        return in;
    const QTime from = fromEdit->time();
    const QTime to = toEdit->time();
    QList<int> keys;
    for (const ACStartResult &entry : in.entries) {
        // Each category is noted once, in the order of its first match.
        if (keys.contains(entry.categoryKey) || entry.state != 4 || !entry.judgedAt.isValid())
            continue;
        const QTime at = entry.judgedAt.time();
        // Both ends belong to the span and the date plays no part. A start later than the end
        // matches nothing.
        if (at < from || at > to)
            continue;
        keys << entry.categoryKey;
        qDebug().noquote() << QStringLiteral("Timefilter: ") + entry.judgedAt.toString(Qt::ISODate) + QLatin1Char(' ')
                                  + entry.name + QLatin1Char(' ') + entry.title;
    }
    ACStartResultlist out;
    for (int i = 0; i < keys.size(); ++i) {
        // Taken from the input, so entries outside the span stay in. Ranking comes before the
        // joining, which keeps categories apart.
        ACStartResultlist category = in.filterByCategory(keys.at(i));
        category.calcRanking();
        if (i == 0)
            out = category;
        else
            out.entries << category.entries;
    }
    return out;
}
