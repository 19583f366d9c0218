/*
 * Lays out two icon buttons and passes their clicks on as the signals save and remove; the storing
 * and deleting is left to the receivers.
 */
#include "mysave.h"

#include "builtinicons.h"

#include <QHBoxLayout>
#include <QPushButton>

mysave::mysave(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Takes up the spare width, which pushes both buttons to the end of the row.
    layout->addStretch(10);
    auto *saveButton = new QPushButton(iconById(25), QString(), this);
    saveButton->setToolTip(tr("Speichert den ausgewählten Wettkampf"));
    connect(saveButton, &QPushButton::clicked, this, &mysave::save);
    layout->addWidget(saveButton);
    auto *removeButton = new QPushButton(iconById(5), QString(), this);
    removeButton->setToolTip(tr("Löscht den ausgewählten Wettkampf"));
    connect(removeButton, &QPushButton::clicked, this, &mysave::remove);
    layout->addWidget(removeButton);
}
