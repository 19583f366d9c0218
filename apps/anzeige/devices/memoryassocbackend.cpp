/*
 * Keeps a registry as three trees of nodes and a separate table of associations. The filling
 * methods create the path they are given, while the query methods only follow existing ones.
 * Opened keys are plain numbers mapped to nodes, and they do not keep those nodes alive. Names are
 * matched without regard to case throughout, and enumeration follows the order of insertion.
 */
#include "memoryassocbackend.h"

namespace {
// The read buffer of a value holds 255 bytes and the terminating zero.
constexpr int valueBufferSize = 256;
} // namespace

MemoryAssocBackend::MemoryAssocBackend()
{
    for (auto &root : m_roots)
        root = std::make_shared<Node>();
}

MemoryAssocBackend::~MemoryAssocBackend() = default;

// Root keys 1 to 3 select m_roots[0] to m_roots[2]; other numbers must be open keys. Zero and
// closed keys give null, which the query methods turn into a failure.
MemoryAssocBackend::Node *MemoryAssocBackend::nodeOf(Key key) const
{
    if (key >= CurrentUser && key <= ClassesRoot)
        return m_roots[key - 1].get();
    return m_open.value(key, nullptr);
}

// Follows the path one part at a time. Empty parts are skipped, so an empty path yields the start
// node itself. The start node is used unchecked and must not be null.
MemoryAssocBackend::Node *MemoryAssocBackend::walk(Node *from, const QString &path, bool create)
{
    Node *node = from;
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        Node *next = nullptr;
        for (const auto &child : node->children) {
            if (child.first.compare(part, Qt::CaseInsensitive) == 0) {
                next = child.second.get();
                break;
            }
        }
        if (!next) {
            if (!create)
                return nullptr;
            // The list holds the node by shared pointer, so the raw pointer stays valid when the
            // list of children grows.
            auto made = std::make_shared<Node>();
            next = made.get();
            node->children.append(qMakePair(part, made));
        }
        node = next;
    }
    return node;
}

void MemoryAssocBackend::addKey(Key root, const QString &path)
{
    walk(nodeOf(root), path, true);
}

void MemoryAssocBackend::setDefault(Key root, const QString &path, const QString &value)
{
    Node *node = walk(nodeOf(root), path, true);
    // The flag tells an empty default value from a missing one.
    node->hasDefault = true;
    node->defaultValue = value;
}

// An existing value keeps its place and the spelling of its name and only gets new data, so the
// enumeration order does not change.
void MemoryAssocBackend::setValue(Key root, const QString &path, const QString &name, const QString &data)
{
    Node *node = walk(nodeOf(root), path, true);
    for (auto &value : node->values) {
        if (value.first.compare(name, Qt::CaseInsensitive) == 0) {
            value.second = data;
            return;
        }
    }
    node->values.append(qMakePair(name, data));
}

void MemoryAssocBackend::setAssociation(const QString &identifier, const QString &executable,
                                        const QString &friendlyName)
{
    // Stored in lower case because assocQuery looks up the lowered identifier; a second entry for
    // the same identifier replaces the first.
    m_assoc.insert(identifier.toLower(), qMakePair(executable, friendlyName));
}

// Keys opened below this root still point into the old tree, so they must be closed before the
// call and not used after it. The root key itself stays usable, as nodeOf reads the new node.
void MemoryAssocBackend::clearRoot(Key root)
{
    if (root >= CurrentUser && root <= ClassesRoot)
        m_roots[root - 1] = std::make_shared<Node>();
}

void MemoryAssocBackend::clearAssociations()
{
    m_assoc.clear();
}

AssocBackend::Key MemoryAssocBackend::openKey(Key parent, const QString &path)
{
    Node *from = nodeOf(parent);
    if (!from)
        return 0;
    Node *node = walk(from, path, false);
    if (!node)
        return 0;
    // Each opening gets its own number, even for the same node, so closing one leaves the others
    // open. Counting starts at 100, clear of the root keys.
    const Key key = m_nextKey++;
    m_open.insert(key, node);
    return key;
}

void MemoryAssocBackend::closeKey(Key key)
{
    m_open.remove(key);
}

bool MemoryAssocBackend::queryValue(Key key, const QString &name, QString *data)
{
    const Node *node = nodeOf(key);
    if (!node)
        return false;
    QString found;
    bool present = false;
    if (name.isEmpty()) {
        present = node->hasDefault;
        found = node->defaultValue;
    } else {
        for (const auto &value : node->values) {
            if (value.first.compare(name, Qt::CaseInsensitive) == 0) {
                present = true;
                found = value.second;
                break;
            }
        }
    }
    // The limit counts bytes in the local encoding, not characters: 255 bytes plus the terminating
    // zero just fit, 256 fail. On failure the caller's text is left untouched.
    if (!present || found.toLocal8Bit().size() + 1 > valueBufferSize)
        return false;
    *data = found;
    return true;
}

bool MemoryAssocBackend::queryInfoKey(Key key, int *subKeys, int *values)
{
    const Node *node = nodeOf(key);
    if (!node)
        return false;
    *subKeys = node->children.size();
    *values = node->values.size();
    return true;
}

bool MemoryAssocBackend::enumKey(Key key, int index, QString *name)
{
    const Node *node = nodeOf(key);
    if (!node || index < 0 || index >= node->children.size())
        return false;
    *name = node->children.at(index).first;
    return true;
}

bool MemoryAssocBackend::enumValue(Key key, int index, QString *name)
{
    const Node *node = nodeOf(key);
    if (!node || index < 0 || index >= node->values.size())
        return false;
    *name = node->values.at(index).first;
    return true;
}

bool MemoryAssocBackend::assocQuery(int flags, int kind, const QString &identifier, QString *answer)
{
    Q_UNUSED(flags)
    const auto it = m_assoc.constFind(identifier.toLower());
    if (it == m_assoc.constEnd())
        return false;
    // Any kind other than Executable yields the friendly name. An empty text counts as no answer,
    // so an entry without a name still gives its executable.
    const QString text = kind == Executable ? it->first : it->second;
    if (text.isEmpty())
        return false;
    *answer = text;
    return true;
}
