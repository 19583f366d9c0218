#pragma once

#include "printerwindow.h"
#include "printserver.h"

// What a user does in the print window in most print tests: choose the
// queue and press OK; a window that does not list the queue (the service
// did not answer its question) is cancelled, and noted with the test's
// print service. For PrinterDialog::setDialogRunner.
inline int chooseQueueAndAccept(PrinterWindow *window, const QString &queue = PrintServer::queue())
{
    if (!window->chooseQueue(queue)) {
        PrintServer::noteWindowWithoutQueue();
        return int(QDialog::Rejected);
    }
    window->accept();
    return window->result();
}
