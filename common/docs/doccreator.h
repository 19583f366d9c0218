#pragma once

#include "lastprintchoice.h"

#include <QObject>
#include <QPrinter>
#include <QStringList>
#include <QTextDocument>
#include <functional>

class Competition;
class PrintJob;
class QFileDialog;
class QPainter;
class QWidget;

// A printable document and its five outputs: printer, print preview, PDF
// file, spreadsheet export (XLSX, XLS, CSV) and office export (RTF, ODT,
// HTML). A document contributes its title, an option widget, the outputs it
// supports, a proposed file name and build(), which fills the body for the
// output at hand (outputMode); a document whose body stays empty draws its
// pages in paint(). The output slots run the dialogs, choose the writer by
// the file's suffix, open a written file with the desktop's default program
// and report a failed write.
class DocCreator : public QObject
{
    Q_OBJECT

public:
    // Output flags of supportedOutputs().
    enum Output { PrintOutput = 1, PreviewOutput = 2, PdfOutput = 4, SpreadsheetOutput = 8, OfficeOutput = 16 };
    // What the current build() serves.
    enum OutputMode { PagedMode = 0, SpreadsheetMode = 1, OfficeMode = 2 };

    explicit DocCreator(int wettkampfId);
    ~DocCreator() override;

    virtual void setWettkampf(int id);
    virtual QString title();
    // Created on the first call with that parent and kept; later parents are ignored.
    virtual QWidget *optionWidget(QWidget *parent);
    virtual int supportedOutputs();
    virtual QString defaultFileName();
    virtual QString documentName();
    virtual void build();
    virtual bool paint(QPainter *painter);

    // Whether a folder may be written to; tests replace the check.
    using WritableCheck = std::function<bool(const QString &folder)>;
    static void setWritableCheck(WritableCheck check);

signals:
    void supportedOutputChanged();

public slots:
    void print();
    void preview();
    void pdf();
    void excel();
    void word();

private slots:
    void print(QPrinter *printer);

protected:
    // Fills the page header from the competition (document name, name, place,
    // date and logos).
    void buildPageHeader(const Competition &competition);
    // Runs a prepared save dialog; the chosen file is left in fileName. True
    // when the file may be written.
    bool chooseSaveFile(QFileDialog *dialog);

    int outputMode = PagedMode;
    QString fileName;
    QTextDocument document;
    QTextDocument header;
    QString footer;
    QPrinter::Orientation orientation = QPrinter::Portrait;
    QStringList sheetNames;
    QString htmlBody;
    int wettkampfId = 0;

private:
    // Puts the built document on the printer through the job; false when
    // nothing could be painted or the job did not print.
    bool printDocument(QPrinter *printer, PrintJob &job);
    bool writeRtf(const QString &name);
    bool writeOdt(const QString &name);
    bool writeSpreadsheet(const QString &name);
    bool writeCsv(const QString &name);
    bool writeHtml(const QString &name);
    void openOrReport(bool written);
    QFileDialog *saveDialog(const QString &caption, const QStringList &filters);

    QWidget *options = nullptr;
    // The queue or instance this document was printed on last, which its
    // print window offers again.
    LastPrintChoice printChoice;
};
