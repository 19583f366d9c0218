#pragma once

#include "quondocwriter.h"

#include <QFile>
#include <QTextDocument>

// Writes a document as an RTF file for the office export: the body with its
// tables, lists, inline styles, links, bookmarks and PNG pictures, a page
// set-up from the body's page size, a running footer (date, footer text,
// page n of N) and a running header from a page-header document. Text
// outside ASCII is written as Unicode control words.
class QuonRtfWriter : public QuonDocWriter
{
public:
    QuonRtfWriter();
    ~QuonRtfWriter() override;

    using QuonDocWriter::write;
    // header may be null; an empty footer text prints "erstellt mit Tavix-Qt".
    bool write(const QString &fileName, QTextDocument *document, QTextDocument *header, const QString &footer);

protected:
    bool documentBegin() override;
    bool documentEnd() override;
    void tableBegin(QTextTable *table) override;
    void tableEnd() override;
    void tableRowBegin(QTextTable *table, int row) override;
    void tableRowEnd(QTextTable *table, int row) override;
    void cellBegin(const QTextTableCell &cell, bool header) override;
    void cellEnd(bool header) override;
    void coveredCell(const QTextTableCell &cell, bool header) override;
    void blockBegin(const QTextBlock &block) override;
    void blockEnd(const QTextBlock &block) override;
    void pageBreak() override;
    void image(const QTextImageFormat &format) override;
    void fragment(const QTextFragment &fragment, bool last) override;

private:
    int frameWidth(QTextFrame *frame);
    QString rowDefinition(QTextTable *table, int row);
    void put(const QString &text);
    bool inTable() const { return tableFormat.isTableFormat(); }

    QFile file;
    int textWidth = -1;
    int textHeight = -1;
    bool firstBlockInCell = false;
    QTextDocument headerDocument;
    QString footerHtml;
    int tableDepth = 0;
    int tableWidth = -1;
};
