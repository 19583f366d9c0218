#pragma once

#include "modaldriver.h"

#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTextDocument>

// Reads every real message box as the user sees it and closes it (a
// question is answered No), in place of a user: what the box's label shows
// of its text, markup read as the label reads it, plain text as it stands.
// Other modal dialogs are counted and rejected.
class BoxReader
{
public:
    BoxReader()
    {
        m_driver.setFallback([this](const ModalDriver::Seen &) {
            ModalDriver::Step step;
            step.action = [this](QWidget *dialog) {
                auto *box = qobject_cast<QMessageBox *>(dialog);
                auto *label = box ? box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")) : nullptr;
                if (label)
                    texts << shownText(label->text(), label->textFormat());
                else
                    ++others;
            };
            step.button = QStringLiteral("reject");
            return step;
        });
    }

    // The text as a label of that format shows it.
    static QString shownText(const QString &text, Qt::TextFormat format)
    {
        if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
            return text;
        QTextDocument shown;
        shown.setHtml(text);
        return shown.toPlainText();
    }

    // The driver, for steps a test scripts before the boxes.
    ModalDriver &driver() { return m_driver; }

    QStringList texts;
    int others = 0;

private:
    ModalDriver m_driver;
};
