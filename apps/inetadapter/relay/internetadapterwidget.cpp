/*
 * Lays out the relay window as a form above a centred row of two buttons. It decides nothing about
 * connections: clicks leave as the start and stop signals, and the fields are reached through the
 * accessors.
 */
#include "internetadapterwidget.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

InternetAdapterWidget::InternetAdapterWidget(const QString &title, bool server, QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(title + QStringLiteral(" -- Widget"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_serverAddress = new QLineEdit;
    m_serverAddress->setObjectName(QStringLiteral("serverAddress"));
    form->addRow(QStringLiteral("Server-Adresse:"), m_serverAddress);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    form->addRow(QStringLiteral("Status:"), m_status);
    // In client mode these rows are left out and m_allow and m_clients keep their null
    // initialisers, so a caller has to test them before use.
    if (server) {
        m_allow = new QLineEdit;
        m_allow->setObjectName(QStringLiteral("allowedClients"));
        m_allow->setPlaceholderText(QStringLiteral("127.0.0.1, 192.168.1.0/24"));
        form->addRow(QStringLiteral("allowed clients:"), m_allow);
        m_clients = new QLabel;
        m_clients->setObjectName(QStringLiteral("activeClients"));
        form->addRow(QStringLiteral("active clients:"), m_clients);
    }
    layout->addLayout(form);
    layout->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(10);
    m_connect = new QPushButton(QStringLiteral("Connect"));
    buttons->addWidget(m_connect);
    m_disconnect = new QPushButton(QStringLiteral("Disconnect"));
    buttons->addWidget(m_disconnect);
    buttons->addStretch(10);
    layout->addLayout(buttons);
    // The click is passed from signal to signal, without a slot between; the checked flag of
    // clicked() is dropped because start() takes no argument.
    connect(m_connect, &QPushButton::clicked, this, &InternetAdapterWidget::start);
    connect(m_disconnect, &QPushButton::clicked, this, &InternetAdapterWidget::stop);
}
