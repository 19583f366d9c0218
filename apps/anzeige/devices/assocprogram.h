#pragma once

#include "assocbackend.h"

#include <QList>
#include <QString>
#include <QStringList>

// One program that can open a data file: its display name and the full path
// of its executable.
struct AssocProgram
{
    QString name;
    QString executable;
};

// The programs that can open `file`, the system's default program first and
// every executable once; true when the list is not empty.
bool listOpenWithPrograms(const QString &file, QList<AssocProgram> &programs);
// The program named by a candidate identifier (a program file name, a program
// identifier or an extension with its point); true when it has an executable.
bool queryAssociatedProgram(const QString &identifier, AssocProgram &program);
// The program that opens `file` by default.
bool queryDefaultProgram(const QString &file, AssocProgram &program);
// The extensions looked up for `file`: one, "." followed by its suffix.
QStringList fileExtensions(const QString &file);
// An open-with list key: its sub-key names, then its values (by "MRUList"
// order when the key has one, else their names).
QStringList readOpenWithMruList(AssocBackend::Key key);
