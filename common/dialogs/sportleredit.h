#pragma once

#include "athlete.h"
#include "quondialog.h"

class AddressDB;
class EmailEdit;
class LanguageSelector;
class NationSelector;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QWidget;
class UCIValidator;
class VereinSelector;

// The editor of one person of the address database (athlete, commissaire,
// responsible person): checks the entries, finds a stored person that is the
// same or very similar and merges with it, stores the person, and follows
// changes and deletions made elsewhere. Opened for an imported person it
// writes every stored person back into that record.
class SportlerEdit : public QuonDialog
{
    Q_OBJECT

public:
    SportlerEdit(AddressDB *addressDb, QuonDB *db, int id, bool copy, int defaultClub);
    ~SportlerEdit() override;

    static SportlerEdit *open(AddressDB *addressDb, QuonDB *db, int id, bool copy, int defaultClub);
    static SportlerEdit *editImported(AddressDB *addressDb, Athlete *record);

    int getId() override;
    bool isChanged() override;
    void undoAll() override;
    bool save() override;
    bool validate();
    void merge();
    void updateView();

    AddressDB *addressDb = nullptr;
    Athlete edited;
    Athlete stored;
    Athlete *imported = nullptr;
    QString errorText;
    int duplicateId = -1;
    bool merging = false;

    QLineEdit *vornameEdit = nullptr;
    QLineEdit *nachnameEdit = nullptr;
    QPushButton *swapButton = nullptr;
    QDateEdit *dateEdit = nullptr;
    QButtonGroup *genderGroup = nullptr;
    VereinSelector *vereinSelector = nullptr;
    NationSelector *nationSelector = nullptr;
    LanguageSelector *languageSelector = nullptr;
    QLineEdit *uciEdit = nullptr;
    UCIValidator *uciValidator = nullptr;
    QCheckBox *sportlerBox = nullptr;
    QCheckBox *kommissaerBox = nullptr;
    QCheckBox *verantwortlichBox = nullptr;
    QLineEdit *pocEdit = nullptr;
    QLineEdit *emergencyPhoneEdit = nullptr;
    QLineEdit *strEdit = nullptr;
    QWidget *plzBox = nullptr;
    QLineEdit *plzEdit = nullptr;
    QLineEdit *ortEdit = nullptr;
    QLineEdit *telEdit = nullptr;
    EmailEdit *emailEdit = nullptr;

public slots:
    void slotSportlerRemoved(int id) override;
    void slotSportlerChanged(int id) override;
    void slotNachnameInput(const QString &text);
    void slotVornameInput(const QString &text);
    void slotLizenseInput();
    void slotPLZInput(const QString &text);
    void slotOrtInput(const QString &text);
    void slotStrInput(const QString &text);
    void slotTelInput(const QString &text);
    void slotEmailInput(const QString &text);
    void slotVereinInput(int id);
    void slotGeschlechtInput(int id);
    void slotGebDateInput(const QDate &date);
    void slotNationInput(const QString &text);
    void swapNames();
    void slotLanguageInput(const QString &text);
    void slotEmergencyPOCInput(const QString &text);
    void slotEmergencyPhoneInput(const QString &text);
    void attributeChanged();
    void editNext();
};
