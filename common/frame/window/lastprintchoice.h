#pragma once

#include <QString>
#include <memory>

class QPrinter;

// What one print route (a document, a judged sheet) printed on last: the
// queue or instance the user chose in its print window. Each print gets a
// new printer (one whose file could not be written keeps nothing of it),
// which starts from that choice, so that the window opened anew offers it
// again while the service still has it. A file chosen instead, or a print
// window cancelled, leaves the choice as it was.
class LastPrintChoice
{
public:
    // A new PDF printer pointed at the last choice (none before the first).
    std::unique_ptr<QPrinter> newPrinter() const;
    // Takes the choice of a printer whose print window was accepted.
    void keep(const QPrinter *printer);
    QString choice() const { return m_choice; }

private:
    QString m_choice;
};
