#pragma once

#include "applicationwindow.h"

class NetMonMainWindow;

// The network monitor's main window: the program frame around the monitor's
// central view.
class NetMonWindow : public ApplicationWindow
{
    Q_OBJECT

public:
    NetMonWindow();

    NetMonMainWindow *view() const { return m_view; }
    // The extra text of the about box.
    static QString aboutText();

public slots:
    void about() override;

private:
    NetMonMainWindow *m_view;
};
