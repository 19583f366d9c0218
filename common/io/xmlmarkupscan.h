#pragma once

#include <QStringView>

// Follows the markup of an XML text before any parser reads it, in one pass
// over the text fed in pieces, so that a reader can refuse a text whose
// markup would make the parser slow or large. It keeps how deep elements
// nest (a start tag opens a level and an end tag closes one; empty elements,
// comments, CDATA sections, processing instructions and the document type
// declaration, its internal subset included, leave the depth as it is), how
// many attributes one start tag carries (one per '=' outside quoted values)
// and whether the internal subset of a document type declaration declares
// entities. A reader with limits of its own overrides the hooks,
// which see each start tag with its local name, each attribute and the
// document type declaration, and may stop the scan there. Past markup the
// parser does not accept the counts may be wrong, but the parser stops there.
class XmlMarkupScan
{
public:
    XmlMarkupScan() = default;
    virtual ~XmlMarkupScan() = default;
    XmlMarkupScan(const XmlMarkupScan &) = delete;
    XmlMarkupScan &operator=(const XmlMarkupScan &) = delete;

    // Reads the next piece of the text. false once a hook has stopped the
    // scan; the rest of the text is not read then.
    bool read(QStringView piece);

    // The elements open at the point read to.
    int depth() const { return m_depth; }
    // The deepest nesting met so far.
    int deepest() const { return m_deepest; }
    // The most attributes of one start tag met so far.
    int mostAttributes() const { return m_mostAttributes; }
    // Whether the internal subset of the document type declaration declares
    // an entity.
    bool declaresEntities() const { return m_entities; }

    // How many characters of a local name the hooks are given at the most.
    static constexpr int maxNameSize = 16;

protected:
    // Each hook returns whether the scan goes on.
    // A start tag, at its '>': its local name (what follows a prefix, cut to
    // maxNameSize characters) and whether it is an empty element (<a/>);
    // depth() already counts an element that is not empty.
    virtual bool startTag(QStringView localName, bool empty);
    // An attribute of the start tag being read, at its '='; count is how
    // many the tag has so far.
    virtual bool attribute(int count);
    // The start of a document type declaration.
    virtual bool doctype();

private:
    enum State : quint8 {
        Text,
        Open,
        Name,
        Tag,
        Quoted,
        EndTag,
        Bang,   // after "<!"
        Markup, // a comment, CDATA section or processing instruction
        Doctype,
        SubsetMarkup // a comment or processing instruction in the internal subset
    };

    void step(char16_t c);
    void doctypeStep(char16_t c);
    void closeStartTag(bool empty);
    void enterMarkup(State state, char16_t closer, int times);
    bool closes(char16_t c);

    State m_state = Text;
    bool m_stopped = false;
    int m_depth = 0;
    int m_deepest = 0;
    int m_attributes = 0; // of the start tag being read
    int m_mostAttributes = 0;
    bool m_entities = false;
    bool m_slash = false;  // the last character of the start tag so far was '/'
    bool m_subset = false; // inside the internal subset
    char16_t m_quote = 0;  // the quote of the value being read
    // What closes the comment, CDATA section or processing instruction being
    // read, and how many of its closing characters were read in a row.
    char16_t m_closer = 0;
    int m_closerTimes = 0;
    int m_run = 0;
    // Characters of "--" or "[CDATA[" matched after "<!", and which.
    int m_matched = 0;
    const char16_t *m_opener = nullptr;
    // Characters of "<!ENTITY" matched in the internal subset.
    int m_entityMatched = 0;
    // The two characters before the one being read, in the declaration.
    char16_t m_previous = 0;
    char16_t m_beforePrevious = 0;
    char16_t m_name[maxNameSize] = {};
    int m_nameSize = 0;
};
