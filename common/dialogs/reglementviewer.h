#pragma once

#include <QFrame>
#include <QString>

class ACCompetitorSheet;
class DisziplinArtSelector;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QValidator;
class UebungViewer;

// The rule-book search beside a score sheet's exercise table: finds the
// exercises of the sheet's discipline by part of their text and a point range
// and lists them in an exercise tree, from which they are dragged into the
// sheet; two boxes hide exercises, or whole exercise groups, the sheet holds.
class ReglementViewer : public QFrame
{
    Q_OBJECT

public:
    // sheet: the edited sheet (its rule book and exercises); kindSelector:
    // the editor's discipline-kind selector, or null. Both are borrowed.
    ReglementViewer(QWidget *parent, ACCompetitorSheet *sheet, DisziplinArtSelector *kindSelector);

    // The validator of the point bounds that every panel shares: up to two
    // digits, a comma or point, up to two digits.
    static QValidator *pointValidator();

    QLineEdit *textField() const { return text; }
    QLineEdit *lowerField() const { return lower; }
    QLineEdit *upperField() const { return upper; }
    UebungViewer *exerciseTree() const { return tree; }
    QCheckBox *notOnSheetBox() const { return notOnSheet; }
    QCheckBox *groupNotOnSheetBox() const { return groupNotOnSheet; }
    QPushButton *searchButton() const { return search; }

public slots:
    virtual void suchen();
    // Jumps a rule-book browser to the exercise's paragraph; this panel has
    // none, so nothing happens.
    virtual void erleuterung(QString code);

private:
    QLineEdit *boundField();

    ACCompetitorSheet *sheet;
    DisziplinArtSelector *kindSelector;
    QLineEdit *text = nullptr;
    QLineEdit *lower = nullptr;
    QLineEdit *upper = nullptr;
    UebungViewer *tree = nullptr;
    QCheckBox *notOnSheet = nullptr;
    QCheckBox *groupNotOnSheet = nullptr;
    QPushButton *search = nullptr;
};
