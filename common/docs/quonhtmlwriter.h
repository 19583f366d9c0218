#pragma once

#include "quondocwriter.h"

#include <QFile>
#include <QTextCharFormat>

class QTextList;

// Writes a text document as one self-contained UTF-8 HTML file: paragraphs
// with alignment and page-break styles, lists, tables with header rows,
// widths, alignment and spans, inline bold/italic/underline/strike-out,
// colour and size changes, links and anchors, and images embedded as PNG
// data URLs. All text of the document is escaped.
class QuonHtmlWriter : public QuonDocWriter
{
public:
    QuonHtmlWriter();
    ~QuonHtmlWriter() override;

    using QuonDocWriter::write;
    // Writes into the caller's device (opened write-only when it is closed);
    // false when it is not writable or the write fails. The device is closed
    // at the end.
    bool write(QIODevice *device, QTextDocument *document);

protected:
    void writeBlock(const QTextBlock &block) override;
    bool documentBegin() override;
    bool documentEnd() override;
    void tableBegin(QTextTable *table) override;
    void tableEnd() override;
    void rowBegin(bool header) override;
    void rowEnd(bool header) override;
    void cellBegin(const QTextTableCell &cell, bool header) override;
    void cellEnd(bool header) override;
    void fragment(const QTextFragment &fragment, bool last) override;

private:
    void startParagraph(const QTextBlock &block);
    void closeParagraph();
    void changeFormat(const QTextCharFormat &format);
    // The point size of the format's text, -1 for a size in pixels.
    int pointSize(const QTextCharFormat &format) const;
    QString imageTag(const QTextImageFormat &format) const;
    void put(const QString &text);

    QTextList *list = nullptr;
    QTextCharFormat charFormat;
    bool writeImageSize = true;
    bool collapseSpaces = false;
    bool skipImages = false;
    bool bodyOnly = false;
    bool firstBlock = true;
    QFile file;
    QIODevice *device = nullptr;
    bool externalDevice = false;
    int baseFontSize = -1;
    int sizeLevel = 0;
    int pageWidth = 0;
};
