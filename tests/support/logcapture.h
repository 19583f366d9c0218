#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every debug-log message while it lives (the message text only, as
// the code wrote it), from any thread, and restores the previous handler when
// destroyed. Messages are still passed on to the previous handler when echo is
// set. A capture made while another lives takes the messages until it goes.
class LogCapture
{
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();

    QStringList lines() const;
    void clear();
    // Lines that contain the fragment / start with the prefix.
    QStringList matching(const QString &fragment) const;
    int countStartingWith(const QString &prefix) const;
    bool contains(const QString &line) const { return lines().contains(line); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList m_lines;
    bool m_echo;
    QtMessageHandler m_previous = nullptr;
    LogCapture *m_outer = nullptr;
};
