/*
 * Carries the queue choice from one printer to the next as a string.
 */
#include "lastprintchoice.h"

#include "printservice.h"

#include <QPrinter>

std::unique_ptr<QPrinter> LastPrintChoice::newPrinter() const
{
    std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
    if (!m_choice.isEmpty())
        PrintService::setChoice(printer.get(), m_choice);
    return printer;
}

void LastPrintChoice::keep(const QPrinter *printer)
{
    // An empty choice is stored as well; newPrinter() then sets none.
    if (printer->outputFileName().isEmpty())
        m_choice = PrintService::choice(printer);
}
