#pragma once

#include "assocbackend.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <memory>

// A registry of file associations held in memory: a tree of keys with their
// default values and named values (in the order they were set), and a table
// of associations by identifier. The XDG backend fills one from the desktop
// files and mime lists; tests fill one by hand.
class MemoryAssocBackend : public AssocBackend
{
public:
    MemoryAssocBackend();
    ~MemoryAssocBackend() override;

    // Filling (paths "\" separated below a root; missing keys are created).
    void addKey(Key root, const QString &path);
    void setDefault(Key root, const QString &path, const QString &value);
    void setValue(Key root, const QString &path, const QString &name, const QString &data);
    void setAssociation(const QString &identifier, const QString &executable, const QString &friendlyName);
    // Empties the tree below a root and the association table.
    void clearRoot(Key root);
    void clearAssociations();

    Key openKey(Key parent, const QString &path) override;
    void closeKey(Key key) override;
    bool queryValue(Key key, const QString &name, QString *data) override;
    bool queryInfoKey(Key key, int *subKeys, int *values) override;
    bool enumKey(Key key, int index, QString *name) override;
    bool enumValue(Key key, int index, QString *name) override;
    bool assocQuery(int flags, int kind, const QString &identifier, QString *answer) override;

    int openKeyCount() const { return m_open.size(); }

private:
    struct Node
    {
        bool hasDefault = false;
        QString defaultValue;
        QList<QPair<QString, QString>> values;
        QList<QPair<QString, std::shared_ptr<Node>>> children;
    };
    Node *nodeOf(Key key) const;
    Node *walk(Node *from, const QString &path, bool create);

    std::shared_ptr<Node> m_roots[3];
    QHash<Key, Node *> m_open;
    Key m_nextKey = 100;
    QHash<QString, QPair<QString, QString>> m_assoc; // identifier -> executable, name
};
