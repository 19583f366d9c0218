/*
 * Lays out one common name selector and, for each jury, a heading, an announcer, a scribe and a
 * swap button. The selectors themselves hold the names, so getters and setters work on them
 * directly and nothing is copied on accept. Both arrays have three slots; those beyond m_juryCount
 * stay null, which is why access by jury number goes through selector() and a null check.
 */
#include "kampfrichterdialog.h"

#include "addressdb.h"
#include "basetext.h"
#include "builtinicons.h"
#include "namenselector.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KampfrichterDialog::KampfrichterDialog(QWidget *parent, int count, QObject *owner)
    : QDialog(parent)
    , nameOwner(owner)
    , m_juryCount(qBound(1, count, 3))
{
    setModal(true);
    auto *column = new QVBoxLayout(this);
    setWindowTitle(tr("Tavix-Qt Jury Namen"));
    column->addWidget(new QLabel(tr("Bitte geben sie die Namen der Jury ein.<br>"), this));
    column->addSpacing(10);

    // Gives null when the owner is not an AddressDB; the selectors are then created with a null
    // database.
    AddressDB *db = qobject_cast<AddressDB *>(nameOwner);
    auto *grid = new QGridLayout;
    column->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("<html><b>") + baseText(29) + QStringLiteral("</b></html>"), this), 0, 0);
    commonName = new NamenSelector(this, db, QString());
    grid->addWidget(commonName, 0, 1);

    const QPixmap swapPicture = iconById(83).pixmap(QSize(100, 100));
    for (int jury = 1; jury <= m_juryCount; ++jury) {
        // Each jury takes three rows below the common name in row 0: jury 1 starts at row 1, jury
        // 2 at row 4, jury 3 at row 7.
        const int row = 3 * (jury - 1) + 1;
        grid->addWidget(new QLabel(QStringLiteral("<html><br><b><u>") + tr("Jury %1").arg(jury) +
                                       QStringLiteral(":</u></b></html>"),
                                   this),
                        row, 0);
        grid->addWidget(new QLabel(baseText(27), this), row + 1, 0);
        announcers[jury - 1] = new NamenSelector(this, db, QString());
        grid->addWidget(announcers[jury - 1], row + 1, 1);
        grid->addWidget(new QLabel(baseText(28), this), row + 2, 0);
        scribes[jury - 1] = new NamenSelector(this, db, QString());
        grid->addWidget(scribes[jury - 1], row + 2, 1);

        auto *swap = new QPushButton(this);
        swap->setIcon(QIcon(swapPicture));
        swap->setIconSize(swapPicture.size());
        swap->setToolTip(tr("Tauscht Ansager und Schreiber"));
        // The zero-based array index, read back by swapNames(), which serves the buttons of all
        // juries.
        swap->setProperty("Index", jury - 1);
        connect(swap, &QPushButton::clicked, this, &KampfrichterDialog::swapNames);
        // Spans two rows, so the button stands beside both names it exchanges.
        grid->addWidget(swap, row + 1, 2, 2, 1);
    }

    column->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    buttons->addStretch(10);
    auto *ok = new QPushButton(baseText(73), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    auto *cancel = new QPushButton(baseText(68), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(10);
}

NamenSelector *KampfrichterDialog::selector(NamenSelector *const *row, int jury) const
{
    // The range check protects only the array access. With two juries, jury 3 passes it and yields
    // the null slot, so callers must still test the result.
    return jury >= 1 && jury <= 3 ? row[jury - 1] : nullptr;
}

QString KampfrichterDialog::getCommonName() const
{
    return commonName->getCurrentText();
}

void KampfrichterDialog::setCommonName(const QString &name)
{
    commonName->setCurrentText(name, true);
}

QString KampfrichterDialog::getName1(int jury) const
{
    NamenSelector *s = selector(announcers, jury);
    return s ? s->getCurrentText() : QString();
}

void KampfrichterDialog::setName1(int jury, const QString &name)
{
    if (NamenSelector *s = selector(announcers, jury))
        s->setCurrentText(name, true);
}

QString KampfrichterDialog::getName2(int jury) const
{
    NamenSelector *s = selector(scribes, jury);
    return s ? s->getCurrentText() : QString();
}

void KampfrichterDialog::setName2(int jury, const QString &name)
{
    if (NamenSelector *s = selector(scribes, jury))
        s->setCurrentText(name, true);
}

void KampfrichterDialog::swapNames()
{
    // sender() is null when the slot is called directly instead of through a signal; without a
    // button there is no jury to swap.
    if (!sender())
        return;
    bool ok = false;
    const int index = sender()->property("Index").toInt(&ok);
    if (!ok || index < 0 || index > 2 || !announcers[index] || !scribes[index])
        return;
    // The scribe's name has to be kept first, because the next line overwrites it.
    const QString kept = scribes[index]->getCurrentText();
    scribes[index]->setCurrentText(announcers[index]->getCurrentText(), true);
    announcers[index]->setCurrentText(kept, true);
}
