#pragma once

#include <QDialog>

class AddressDB;
class WettkampfEdit;

// The small dialog in which the chief judge chooses or enters the
// competition of the day. OK stores the form through its selector and keeps
// the chosen competition's id.
class WettkampfDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog is a window of its own: the parent is not used.
    WettkampfDialog(QWidget *parent, AddressDB *db);
    ~WettkampfDialog() override;

    AddressDB *db = nullptr;
    WettkampfEdit *edit = nullptr;
    int id = 0;

public slots:
    void OK();
};
