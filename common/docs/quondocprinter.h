#pragma once

#include "quondocwriter.h"

#include <QList>
#include <QPair>
#include <QRect>
#include <QTextCursor>
#include <QTextFormat>

#include <functional>

class PrintJob;
class QPrinter;

// A4 in points (595 x 842), the page size of the documents.
extern const QSizeF a4PagePoints;

// Prints a text document on a QPrinter (printer, PDF file or preview) with a
// page header on top of every page and a footer (date, footer text or title,
// "n / N") at the bottom. Works on copies: a scaling pass rescales fonts,
// indents, frames, paddings and images from screen to printer resolution and
// gives tables solid black borders; a layout pass keeps tables from starting
// at the very bottom of a page and rows from straddling pages. Margins are at
// least 10 mm. The caller's documents are never changed.
class QuonDocPrinter : public QuonDocWriter
{
public:
    QuonDocPrinter();
    ~QuonDocPrinter() override;

    // False when there was nothing to print, the printer could not be painted
    // on, or the job (when given, the one the pages go through) did not print.
    bool print(QPrinter *printer, QTextDocument *document, QTextDocument *header, const QString &footerText,
               PrintJob *job = nullptr);
    bool printPages(QPrinter *printer, PrintJob *job = nullptr);
    void clear();
    // Bottom margin of every paragraph: 0 none, 1 half a line, 2 one line.
    void setParagraphSpacing(int spacing) { paragraphSpacing = spacing; }

protected:
    bool documentBegin() override;
    bool documentEnd() override;
    void tableBegin(QTextTable *table) override;
    void frameBegin(QTextFrame *frame) override;
    void image(const QTextImageFormat &format) override;

private:
    void breakTable(QTextTable *table);
    // The top of the text of the table's first cell, the top of the table as
    // the layout gives the frame's bounds, read from the layout of that cell's
    // first block; false when the table does not start with a block of its own.
    bool firstCellTop(QTextTable *table, double *top) const;
    // Gives the cursor's block the page break after it, unless it has it already.
    void markBreakAfter(QTextCursor cursor);
    // Makes a change to the body that is being laid out, from the given position on.
    void changeBody(int from, const std::function<void()> &change);

    double scale = 1.0;
    QRect pageRect;
    QTextDocument *body = nullptr;
    QTextDocument *header = nullptr;
    QTextDocument *footer = nullptr;
    bool scaling = false;
    int paragraphSpacing = 0;
    // Images whose new size is put in once the walk over their document ends
    // (replacing them during the walk would pull the text from under it).
    QList<QPair<QTextFrame *, QTextImageFormat>> resizedImages;
};
