#pragma once

#include <QDialog>

class NamenSelector;

// The chief judge's dialog for the names of the officials of the area: the
// chief judge and, for each of up to three juries, the announcer and the
// scribe, each a name selector over the owner's stored list of names. The
// caller sets the names, runs exec() and reads them back after Accepted.
class KampfrichterDialog : public QDialog
{
    Q_OBJECT

public:
    // juryCount is clamped to 1..3; nameOwner keeps the stored list of names
    // (an address database; another object gives selectors without a list).
    KampfrichterDialog(QWidget *parent, int juryCount, QObject *nameOwner);

    QString getCommonName() const;
    void setCommonName(const QString &name);
    // Announcer and scribe of jury 1..3; empty / nothing for other numbers
    // and juries beyond the count.
    QString getName1(int jury) const;
    void setName1(int jury, const QString &name);
    QString getName2(int jury) const;
    void setName2(int jury, const QString &name);

    int juryCount() const { return m_juryCount; }

public slots:
    // Swaps announcer and scribe of the jury whose swap button was clicked.
    void swapNames();

private:
    NamenSelector *selector(NamenSelector *const *row, int jury) const;

    QObject *nameOwner;
    NamenSelector *commonName = nullptr;
    NamenSelector *announcers[3] = {nullptr, nullptr, nullptr};
    NamenSelector *scribes[3] = {nullptr, nullptr, nullptr};
    int m_juryCount = 1;
};
