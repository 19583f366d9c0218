/*
 * Shows the stations known to the transport as a table with a count. Each newApp or appLost signal
 * leads to a full rebuild from the transport's station list, so the table holds no state of its
 * own that could drift from it. Warnings from the same transport appear in a message box.
 */
#include "appviewer.h"

#include "tavixnetio.h"
#include "userprompt.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

appViewer::appViewer(QWidget *parent, TavixNetIo *netIo)
    : QWidget(parent)
    , m_netIo(netIo)
    , m_captionLabel(new QLabel(this))
    , m_countLabel(new QLabel(QStringLiteral("0"), this))
    , m_tree(new QTreeWidget(this))
{
    m_tree->setColumnCount(3);
    m_tree->setRootIsDecorated(false);
    m_tree->setSortingEnabled(true);

    auto *layout = new QVBoxLayout(this);
    auto *caption = new QHBoxLayout;
    caption->addWidget(m_captionLabel);
    caption->addWidget(m_countLabel);
    caption->addStretch();
    layout->addLayout(caption);
    layout->addWidget(m_tree);

    connect(m_netIo, &TavixNetIo::newApp, this, &appViewer::newApp);
    connect(m_netIo, &TavixNetIo::appLost, this, &appViewer::appLost);
    connect(m_netIo, &TavixNetIo::Warning, this, &appViewer::Warning);
    // Fills the header and the caption, which the constructor leaves without text.
    languageChanged();
}

void appViewer::languageChanged()
{
    m_tree->setHeaderLabels({tr("Fläche"), tr("    Programm   "), tr("Rechner")});
    for (int column = 0; column < m_tree->columnCount(); ++column)
        m_tree->resizeColumnToContents(column);
    m_captionLabel->setText(tr("gefundene Tavix Komponenten:"));
}

void appViewer::newApp(const AppLocation &)
{
    appDetails();
}

void appViewer::appLost(const AppLocation &station)
{
    qDebug("app %d.%d.%d at '%s' lost!!!", int(station.address.type), int(station.address.area),
           int(station.address.sub), qPrintable(station.hostName()));
    appDetails();
}

// Clearing deletes the old rows, so a selection does not survive a change. The rows copy their
// texts and keep no pointer to a station.
void appViewer::appDetails()
{
    m_tree->clear();
    const AutoDeleteList<AppLocation> &stations = m_netIo->stationList();
    for (int i = 0; i < stations.count(); ++i) {
        const AppLocation *station = stations.at(i);
        auto *row = new QTreeWidgetItem(m_tree);
        // Monitors get an empty area cell, but they are still listed and counted.
        if (station->address.type != AppNetMon)
            row->setText(0, QString::number(station->address.area));
        row->setTextAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
        row->setText(1, station->address.getAppName());
        row->setText(2, station->hostName());
    }
    m_countLabel->setText(QString::number(stations.count()));
}

void appViewer::Warning(const QString &text)
{
    // Drops a warning that arrives while showRichMessage() is still running for an earlier one. It
    // is not kept for later, so a burst of warnings yields one box.
    if (m_warningShown)
        return;
    m_warningShown = true;
    showRichMessage(QStringLiteral("NetIoWarning"), text, PromptRequest::Warning);
    m_warningShown = false;
}

void appViewer::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChanged();
    QWidget::changeEvent(event);
}
