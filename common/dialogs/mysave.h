#pragma once

#include <QWidget>

// A row of two buttons under the competition form: store and delete the
// chosen competition.
class mysave : public QWidget
{
    Q_OBJECT

public:
    explicit mysave(QWidget *parent);

signals:
    void save();
    void remove();
};
