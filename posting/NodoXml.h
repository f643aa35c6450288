#pragma once
// A read-only view of one node of a parsed XML document (libxml2), shaped as
// the framework's ValoreNodoStr/Int/Float/Data expect (hasChildNodes,
// firstChild, toElement, text, nodeValue), plus what the electronic-invoice
// model needs to walk a document: the child nodes in document order and
// their local names.
//
// Blank text between elements is not a node here: a group written over
// several lines has the same children as one written on one line, and an
// element holding only blanks has none.

#include <QString>

struct _xmlNode;

namespace posting {

class NodoXml {
public:
    NodoXml() = default;
    explicit NodoXml(_xmlNode *n) : m_n(n) {}

    bool isNull() const { return m_n == nullptr; }
    bool isElement() const;
    // The name without its namespace prefix ("p:Data" and "Data" both give
    // "Data").
    QString localName() const;
    bool nomeLocaleUguale(const char *nome) const;

    bool hasChildNodes() const { return !firstChild().isNull(); }
    NodoXml firstChild() const;
    NodoXml nextSibling() const;
    // The first child element of that local name; null when none.
    NodoXml figlio(const char *nome) const;

    // For ValoreNodoStr: the element itself (null when this is no element),
    // the text of an element (all its text, children included) and the value
    // of a text node.
    NodoXml toElement() const { return isElement() ? *this : NodoXml(); }
    QString text() const;
    QString nodeValue() const;

private:
    _xmlNode *m_n = nullptr;
};

} // namespace posting
