#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

// Answers modal dialogs that do not go through the message seam (font, input,
// file, colour and print dialogs, the programs' own dialogs): every 20 ms it
// looks at QApplication::activeModalWidget(), records what it sees once per
// dialog, and answers with the next scripted step: fill fields by object name
// (or the focused field), then press a button by its text, or accept/reject.
// Without a script a dialog is rejected.
class ModalDriver : public QObject
{
    Q_OBJECT

public:
    struct Seen
    {
        QString className;
        QString objectName;
        QString title;
        QString text;           // message box text or label text, if any
        int icon = 0;           // QMessageBox::Icon, 0 for other dialogs
        QString defaultButton;  // text of the default button, if any
    };
    struct Step
    {
        QString button;                  // button text ('&' ignored); "accept"/"reject" call the slot
        QHash<QString, QString> fields;  // object name -> value; "" = the focused field
        std::function<void(QWidget *)> action; // runs before fields and button, if set
    };

    explicit ModalDriver(QObject *parent = nullptr);
    ~ModalDriver() override;

    void press(const QString &button) { Step s; s.button = button; m_steps << s; }
    void fillAndPress(const QHash<QString, QString> &fields, const QString &button)
    {
        Step s;
        s.fields = fields;
        s.button = button;
        m_steps << s;
    }
    void step(const Step &s) { m_steps << s; }
    // Used for every dialog once the script is empty; default: reject.
    void setFallback(std::function<Step(const Seen &)> f) { m_fallback = std::move(f); }

    const QList<Seen> &seen() const { return m_seen; }
    int pending() const { return m_steps.size(); }
    void clear() { m_seen.clear(); }

private:
    void poll();
    static Seen describe(QWidget *dialog);
    static bool apply(QWidget *dialog, const Step &step);

    QTimer m_timer;
    QList<Step> m_steps;
    QList<Seen> m_seen;
    QPointer<QWidget> m_last;
    std::function<Step(const Seen &)> m_fallback;
};
