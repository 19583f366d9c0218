#pragma once

#include <QGroupBox>

class Club;
class QuonLineEdit;

// The contact person of a club record: name, street, postcode, town, phone,
// fax and e-mail, editable or read-only.
class AnsprechpartnerView : public QGroupBox
{
    Q_OBJECT

public:
    AnsprechpartnerView(QWidget *parent, Club *record, bool readOnly);
    ~AnsprechpartnerView() override;

    Club *record = nullptr;
    QuonLineEdit *nameEdit = nullptr;
    QuonLineEdit *strEdit = nullptr;
    QuonLineEdit *plzEdit = nullptr;
    QuonLineEdit *ortEdit = nullptr;
    QuonLineEdit *telEdit = nullptr;
    QuonLineEdit *faxEdit = nullptr;
    QuonLineEdit *emailEdit = nullptr;
    QWidget *plzBox = nullptr;

signals:
    void focused();

public slots:
    void updateAll();
    void emitFocused();
    void slotFachwartInput(const QString &text);
    void slotPLZInput(const QString &text);
    void slotOrtInput(const QString &text);
    void slotStrInput(const QString &text);
    void slotTelInput(const QString &text);
    void slotEmailInput(const QString &text);
    void slotFaxInput(const QString &text);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The width of a postcode field with its label: int(1.2 x w1) + int(1.2 x w2)
// of "PLZ:" and "D-888888" in the given font.
int postcodeBoxWidth(const QFontMetrics &metrics);
