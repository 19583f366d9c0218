#pragma once

#include "autodeletelist.h"
#include "competition.h"
#include "quondbstring.h"

#include <QGroupBox>

class AddressDB;
class HttpCompetitionWidget;
class QDateEdit;
class QLineEdit;
class QToolButton;
class QuonDBSelector;

// The form of a competition: its date, name, place and organiser. The name
// is chosen from the competitions of a database or typed as a new one; the
// online calendar can be searched around the entered date. Storing goes
// through the selector's protocol; the form follows the database's changes.
class WettkampfEdit : public QGroupBox
{
    Q_OBJECT

public:
    // withButtons: a store and delete row below the form; single: only the
    // competition set with setId is listed and no new one can be entered.
    WettkampfEdit(QWidget *parent, AddressDB *db, bool withButtons, bool single);
    ~WettkampfEdit() override;

    // Puts a competition into the form; null empties place and organiser and
    // sets the date to today.
    void showCompetition(const Competition *record);
    void save();
    int getId() const;
    void setId(int id);

    Competition form;
    bool single = false;
    int filterId = 0;
    AddressDB *db = nullptr;
    QDateEdit *dateEdit = nullptr;
    QLineEdit *placeEdit = nullptr;
    QLineEdit *organiserEdit = nullptr;
    QuonDBSelector *selector = nullptr;
    AutoDeleteList<QuonDBString> competitions;
    HttpCompetitionWidget *calendar = nullptr;
    QToolButton *searchButton = nullptr;

public slots:
    void slotWettkampfInput(const QString &text);
    void slotOrtInput(const QString &text);
    void slotVeranstalterInput(const QString &text);
    void slotDatumInput(const QDate &date);
    void update();
    void selected(const QuonDBString *entry);
    void checkEntryChanged(QString &changes);
    void slotSave(int id);
    void slotSave();
    void slotRemove();
    void slotUpdate();
    void searchHttp();
    void WettkampfSelected(const Competition &record);
};
