#include "xmlmarkupscan.h"

#include <QtGlobal>

namespace {
const char16_t commentOpener[] = u"--";
const char16_t cdataOpener[] = u"[CDATA[";
const char16_t entityDeclaration[] = u"<!ENTITY";
constexpr int entityDeclarationSize = int(sizeof entityDeclaration / sizeof *entityDeclaration) - 1;

// Whether c ends the name of a start tag: white space, or markup that the
// tag reads.
bool endsName(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/' || c == '"' || c == '\'' ||
           c == '=';
}
} // namespace

bool XmlMarkupScan::startTag(QStringView, bool)
{
    return true;
}

bool XmlMarkupScan::attribute(int)
{
    return true;
}

bool XmlMarkupScan::doctype()
{
    return true;
}

// Inlined into read(): it runs once for every character.
Q_ALWAYS_INLINE void XmlMarkupScan::step(char16_t c)
{
    switch (m_state) {
    case Text:
        if (c == '<')
            m_state = Open;
        break;
    case Open:
        if (c == '/') {
            m_state = EndTag;
        } else if (c == '?') {
            enterMarkup(Markup, '?', 1);
        } else if (c == '!') {
            m_state = Bang;
            m_matched = 0;
        } else {
            // The first character belongs to the name, whatever it is.
            m_state = Name;
            m_name[0] = c;
            m_nameSize = 1;
            m_attributes = 0;
            m_slash = false;
        }
        break;
    case Name:
        if (c == ':') {
            m_nameSize = 0; // the local name follows the prefix
            break;
        }
        if (!endsName(c)) {
            if (m_nameSize < maxNameSize)
                m_name[m_nameSize++] = c;
            break;
        }
        // The rest of the tag reads the character that ends the name.
        m_state = Tag;
        [[fallthrough]];
    case Tag:
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = Quoted;
        } else if (c == '=') {
            m_mostAttributes = qMax(m_mostAttributes, ++m_attributes);
            if (!attribute(m_attributes))
                m_stopped = true;
        } else if (c == '>') {
            closeStartTag(m_slash);
        }
        // An empty element's tag ends in "/>".
        m_slash = c == '/';
        break;
    case Quoted:
        // Quoted values may hold '>' and '='.
        if (c == m_quote)
            m_state = Tag;
        break;
    case EndTag:
        if (c == '>') {
            m_depth = qMax(0, m_depth - 1);
            m_state = Text;
        }
        break;
    case Bang:
        // "<!--" opens a comment, "<![CDATA[" a CDATA section; anything else
        // is the document type declaration.
        if (m_matched == 0)
            m_opener = c == '[' ? cdataOpener : commentOpener;
        if (c == m_opener[m_matched]) {
            if (m_opener[++m_matched] == 0)
                enterMarkup(Markup, m_opener == commentOpener ? '-' : ']', 2);
        } else {
            m_state = Doctype;
            m_quote = 0;
            m_subset = false;
            m_entityMatched = 0;
            m_previous = m_beforePrevious = 0;
            if (doctype())
                doctypeStep(c);
            else
                m_stopped = true;
        }
        break;
    case Markup:
        if (closes(c))
            m_state = Text;
        break;
    case Doctype:
    case SubsetMarkup:
        doctypeStep(c);
        break;
    }
}

bool XmlMarkupScan::read(QStringView piece)
{
    qsizetype at = 0;
    const qsizetype size = piece.size();
    while (at < size && !m_stopped) {
        // Text runs to the next '<', which Qt finds fast.
        if (m_state == Text && piece[at] != QLatin1Char('<')) {
            at = piece.indexOf(QLatin1Char('<'), at);
            if (at < 0)
                break;
        }
        step(piece[at++].unicode());
    }
    return !m_stopped;
}

// The document type declaration, up to its '>' outside the internal subset.
// Quoted values, and comments and processing instructions in the subset, may
// hold any character; "<!ENTITY" elsewhere in the subset declares an entity.
void XmlMarkupScan::doctypeStep(char16_t c)
{
    if (m_state == SubsetMarkup) {
        if (closes(c))
            m_state = Doctype;
    } else if (m_quote != 0) {
        if (c == m_quote)
            m_quote = 0;
        m_entityMatched = 0;
    } else if (c == '"' || c == '\'') {
        m_quote = c;
        m_entityMatched = 0;
    } else if (c == '[') {
        m_subset = true;
    } else if (c == ']') {
        m_subset = false;
    } else if (c == '>' && !m_subset) {
        m_state = Text;
    } else if (m_subset && c == '-' && m_previous == '-' && m_beforePrevious == '!') {
        enterMarkup(SubsetMarkup, '-', 2);
        m_entityMatched = 0;
    } else if (m_subset && c == '?' && m_previous == '<') {
        enterMarkup(SubsetMarkup, '?', 1);
        m_entityMatched = 0;
    } else if (m_subset) {
        if (c == entityDeclaration[m_entityMatched]) {
            if (++m_entityMatched == entityDeclarationSize) {
                m_entities = true;
                m_entityMatched = 0;
            }
        } else {
            m_entityMatched = c == entityDeclaration[0] ? 1 : 0;
        }
    }
    m_beforePrevious = m_previous;
    m_previous = c;
}

void XmlMarkupScan::closeStartTag(bool empty)
{
    m_state = Text;
    if (!empty)
        m_deepest = qMax(m_deepest, ++m_depth);
    if (!startTag(QStringView(m_name, m_nameSize), empty))
        m_stopped = true;
}

// A comment ("-->"), CDATA section ("]]>") or processing instruction ("?>")
// runs to times the character closer, then '>'.
void XmlMarkupScan::enterMarkup(State state, char16_t closer, int times)
{
    m_state = state;
    m_closer = closer;
    m_closerTimes = times;
    m_run = 0;
}

// Whether c is the '>' that closes the markup entered, counting only what
// was read since it opened.
bool XmlMarkupScan::closes(char16_t c)
{
    if (c == '>' && m_run >= m_closerTimes)
        return true;
    m_run = c == m_closer ? m_run + 1 : 0;
    return false;
}
