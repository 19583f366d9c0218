#pragma once

#include "printerwindow.h"
#include "printserver.h"

// What a user does in the print window in most print tests: choose the
// queue and press OK. For PrinterDialog::setDialogRunner.
inline int chooseQueueAndAccept(PrinterWindow *window, const QString &queue = PrintServer::queue())
{
    window->chooseQueue(queue);
    window->accept();
    return window->result();
}
