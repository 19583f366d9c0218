#pragma once

#include <QGroupBox>

class AddressDB;
class Club;
class LogoInput;
class NationSelector;
class QCheckBox;
class QLineEdit;
class QuonLineEdit;
class VereinSelector;

// The club's own fields: in edit mode name, nation, federation, number and
// logo of a club record; in read-only mode a club choice (starting on the
// default club) with federation and number, and "nur dieser Verein" to
// restrict a list to the shown club.
class VereinView : public QGroupBox
{
    Q_OBJECT

public:
    VereinView(QWidget *parent, AddressDB *db, Club *record, bool readOnly);
    ~VereinView() override;

    AddressDB *db = nullptr;
    Club *record = nullptr;
    QLineEdit *nameEdit = nullptr;
    NationSelector *nationSelector = nullptr;
    QuonLineEdit *verbandEdit = nullptr;
    QuonLineEdit *nummerEdit = nullptr;
    LogoInput *logoInput = nullptr;
    VereinSelector *selector = nullptr;
    QCheckBox *singleBox = nullptr;
    int announcedId = 0;

signals:
    void vereinSelected();
    void focused();
    void singleVerein(int id);

public slots:
    void updateAll();
    void emitFocused();
    void slotNationInput(const QString &text);
    void slotVereinInput(const QString &text);
    void slotVerbandInput(const QString &text);
    void slotNummerInput(const QString &text);
    void vereinSelected(int id);
    void slotSingleVerein();
    void slotLogoInput();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
