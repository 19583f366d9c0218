#pragma once

#include <QDialog>

class QCheckBox;

// The chief judge's choice of how a starter change runs: whether the judges'
// names are asked for at every change of category, whether the starts of
// several riding areas are synchronised, and whether the licences are checked
// at the chief judge's desk. The caller sets the three boxes, runs exec() and
// reads them back, whatever way the dialog was closed.
class ObmannWorkflowDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ObmannWorkflowDialog(QWidget *parent);

    void setRemindJudgeNames(bool on);
    bool remindJudgeNames() const;
    void setSyncAreas(bool on);
    bool syncAreas() const;
    void setLicencesAtChief(bool on);
    bool licencesAtChief() const;

private:
    QCheckBox *remindBox;
    QCheckBox *syncBox;
    QCheckBox *licenceBox;
};
