/*
 * Puts the competition form, without its store and delete row, above an OK and a Cancel button and
 * leaves the chosen id for the caller to read afterwards.
 */
#include "wettkampfdialog.h"

#include "basetext.h"
#include "wettkampfedit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

WettkampfDialog::WettkampfDialog(QWidget *, AddressDB *database)
    : QDialog(nullptr)
    , db(database)
{
    auto *layout = new QVBoxLayout(this);
    setWindowTitle(QStringLiteral("Wettkampf Dialog"));
    edit = new WettkampfEdit(this, db, false, false);
    layout->addWidget(edit);
    auto *row = new QHBoxLayout;
    row->addStretch(10);
    auto *ok = new QPushButton(baseText(73), this);
    connect(ok, &QPushButton::clicked, this, &WettkampfDialog::OK);
    row->addWidget(ok);
    auto *cancel = new QPushButton(baseText(68), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    row->addStretch(10);
    layout->addLayout(row);
}

WettkampfDialog::~WettkampfDialog() = default;

void WettkampfDialog::OK()
{
    if (db) {
        // Saving comes first because a newly typed competition gets its id only when it is
        // inserted. Without a database id stays 0 and the dialog is still accepted.
        edit->save();
        id = edit->getId();
    }
    accept();
}
