#pragma once

#include <QLineEdit>

// The line edit of the club and contact views: no predictive text, red text
// while a validator refuses it, the start of a long text visible, and a
// read-only look without frame whose clicks tell the view that it was chosen.
class QuonLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit QuonLineEdit(QWidget *parent);
    QuonLineEdit(const QString &text, QWidget *parent);

    virtual void setReadOnly(bool flag);

signals:
    void focused();

public slots:
    virtual void setText(const QString &text);
    void adjustTextColor();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setUp();
};
