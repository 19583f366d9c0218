#pragma once

#include <QString>

// Turns a path holding the wildcard "*" into the path of an existing entry,
// one component at a time: the folder is listed with the component as a
// file-name wildcard (any letter case, entries in name order ignoring case),
// and the first entry in which the component, read as a regular expression
// with every "*?" standing for one white-space character, finds a match is
// taken; the rest of the path is then resolved inside it. A path without "*",
// or one that cannot be resolved, comes back unchanged.
QString resolveWildcardPath(const QString &path);
