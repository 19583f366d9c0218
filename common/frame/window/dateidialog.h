#pragma once

#include "meldefiletype.h"
#include "quondbstring.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QListWidget;
class QRadioButton;

// One entry of a format table handed to DateiDialog; a table ends with an
// entry whose name is null.
struct DateiFormat
{
    const char *name;
    MeldeFileType type;
};

// The user's working folder for imports and exports: home + "/Kunstrad/",
// created when missing.
QString getKunstradDir();

// The dialog through which every program asks for a file to import or to
// export to: a format list, a file name with a browse button and, where the
// caller offers it, the "interactive" option. Accepted only with a completed
// name (working folder, suffix of the format) of a readable import file, or
// of an export file that does not exist (or was deleted after a question).
class DateiDialog : public QDialog
{
    Q_OBJECT

public:
    DateiDialog(QWidget *parent, bool import, const DateiFormat *formats, int defaultType, bool *interactive);
    ~DateiDialog() override;

    void setPath(const QString &folder);
    void setFilename(const QString &name);
    QString getFilename();
    MeldeFileType getType(bool onlyIfAccepted);
    void setInteractive(bool on);
    // A file the dialog never deletes (the program's own open database): an
    // export onto it is refused and the dialog stays open.
    void setProtectedFile(const QString &path);

    // A proposed text made into a portable file name; empty when the user
    // rejects the correction.
    static QString correctFileName(const QString &name, bool ask);

    QLineEdit *fileEdit = nullptr;
    QListWidget *selector = nullptr;

public slots:
    void done(int result) override;
    void BrowseFile();
    void toggleInteractiv(bool on);

private:
    void selectType(int type);
    QList<QuonDBString> formats;
    QString path;
    bool import = false;
    bool *interactive = nullptr;
    QRadioButton *interactiveButton = nullptr;
    QString protectedFile;
};
