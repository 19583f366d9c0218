#pragma once

#include "accompetitordata.h"
#include "accompetitorsheet.h"
#include "disziplinartselector.h"
#include "quondialog.h"

#include <QDate>
#include <QList>
#include <QString>

class ACAthleteSelectionTable;
class ACFigureSelectionTable;
class ACTeamSelector;
class MeldeListeDB;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSplitter;
class QValidator;
class QuonDBSelector;
class QuonDBString;
class QuonTouchArea;
class ReglementDB;
class ReglementViewer;

// The editor of one score sheet (registration): athletes or team, best
// performance with date and place, club and start community, discipline, age
// class, gender, sheet name and the declared exercises. It keeps the state
// last stored apart from what the widgets edit, checks the sheet against the
// rule book before storing it, follows changes that others make to the sheet,
// its team, clubs and athletes, and prints the sheet or the training form.
// Opened for a sheet object (the import's), it hands that sheet the last
// stored registration when it is destroyed, and reports to its opener whether
// it stored the sheet while it was open.
class ACSheetEdit : public QuonDialog
{
    Q_OBJECT

public:
    explicit ACSheetEdit(ACCompetitorSheet *sheet);
    ~ACSheetEdit() override;

    // Opens an editor for the sheet under that window title and runs it
    // modally. True when a save succeeded while it was open; on return the
    // sheet holds the last stored registration (unchanged when none was).
    static bool editModal(ACCompetitorSheet *sheet, const QString &title);

    // Whether a save succeeded since the editor was opened.
    bool hasStored() const { return storedOnce; }
    // A flag of the opener's that becomes true at every successful save
    // (null: none); it outlives the editor, which deletes itself on close.
    void reportStoreTo(bool *flag) { storeFlag = flag; }

    int getId() override;
    bool isChanged() override;

    // Asks for the form to print: the score sheet or the training form.
    void chooseForm();
    // The validator of the best performance that every editor shares.
    static QValidator *bestValidator();

    // The state last taken over or stored, and the one the widgets edit.
    ACCompetitorData stored;
    ACCompetitorData edited;
    ACCompetitorSheet ownSheet;
    ACCompetitorSheet *openingSheet = nullptr;
    MeldeListeDB *registrationDb = nullptr;
    ReglementDB *ruleBook = nullptr;
    bool trainingForm = false;

    ACAthleteSelectionTable *athleteTable = nullptr;
    ACFigureSelectionTable *figureTable = nullptr;
    QLineEdit *pbBestEdit = nullptr;
    QLineEdit *pbPlaceEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QDateEdit *pbDateEdit = nullptr;
    QCheckBox *sgBox = nullptr;
    QLabel *clubLabel = nullptr;
    DisziplinArtSelector *disziSelector = nullptr;
    QuonDBSelector *ageSelector = nullptr;
    ACTeamSelector *teamSelector = nullptr;
    QLabel *checksumLabel = nullptr;
    QLabel *pointsLabel = nullptr;
    QSplitter *splitter = nullptr;
    QuonTouchArea *touchArea = nullptr;
    ReglementViewer *ruleViewer = nullptr;

public slots:
    virtual void updateAll();
    void test() override;
    void undoAll() override;
    bool save() override;
    void slotSportlerChanged(int id) override;
    void slotSportlerRemoved(int id) override;
    void slotVereinChanged(int id) override;
    void slotVereinRemoved(int id) override;
    virtual void slotSheetChanged(int id);
    virtual void slotSheetRemoved(int id);
    virtual void slotTeamChanged(int id);
    void print() override;
    virtual void preview();
    void printPreview(QPrinter *printer) override;
    void slotPbPlace(QString text);
    void slotPbDate(QDate date);
    void slotPbBest(QString text);
    void slotName(QString text);
    void slotAhleteSelected();
    void slotAgeSelected(const QuonDBString *entry);
    void slotTeamSelected(const QuonDBString *entry);
    void slotDisziChanged(DISZIPLINART discipline);
    void updateAgeClassesAndGender();
    void slotFiguresChanged();

private:
    void setupWindow();
    QWidget *createHeader();
    QWidget *createExerciseArea();
    // The sheet name shown in the edit, stored through its textChanged.
    void proposeName(const QString &name);

    QList<QuonDBString *> disziEntries;
    bool storedOnce = false;
    bool *storeFlag = nullptr;
    // Set when the editor closes past its unsaved-data question.
    bool discarding = false;
};
