#include "posting/NodoXml.h"

#include <libxml/tree.h>

#include <cstring>

namespace posting {

namespace {
// Text between elements made only of blanks is formatting, not content.
bool soloSpazi(const xmlNode *n)
{
    if (n->type != XML_TEXT_NODE)
        return false;
    for (const xmlChar *c = n->content; c && *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
            return false;
    return true;
}
xmlNode *saltaSpazi(xmlNode *n)
{
    while (n && soloSpazi(n))
        n = n->next;
    return n;
}
// The text and CDATA under `n`, in document order. An entity reference is
// not followed: an entity the file declares is never expanded, so a few
// references to a large one cannot make a text many times the file.
void testoSotto(const xmlNode *n, QByteArray &out)
{
    for (const xmlNode *c = n->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content)
                out += reinterpret_cast<const char *>(c->content);
        } else if (c->type == XML_ELEMENT_NODE) {
            testoSotto(c, out);
        }
    }
}
const char *nomeLocale(const xmlNode *n)
{
    const char *nome = reinterpret_cast<const char *>(n->name);
    if (!nome)
        return "";
    // A prefix the document never declared stays in the name.
    if (!n->ns)
        if (const char *due = std::strrchr(nome, ':'))
            return due + 1;
    return nome;
}
} // namespace

bool NodoXml::isElement() const { return m_n && m_n->type == XML_ELEMENT_NODE; }

QString NodoXml::localName() const { return m_n ? QString::fromUtf8(nomeLocale(m_n)) : QString(); }

bool NodoXml::nomeLocaleUguale(const char *nome) const
{
    return m_n && m_n->type == XML_ELEMENT_NODE && std::strcmp(nomeLocale(m_n), nome) == 0;
}

NodoXml NodoXml::firstChild() const { return NodoXml(m_n ? saltaSpazi(m_n->children) : nullptr); }

NodoXml NodoXml::nextSibling() const { return NodoXml(m_n ? saltaSpazi(m_n->next) : nullptr); }

NodoXml NodoXml::figlio(const char *nome) const
{
    if (!m_n)
        return {};
    for (xmlNode *c = m_n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::strcmp(nomeLocale(c), nome) == 0)
            return NodoXml(c);
    return {};
}

QString NodoXml::text() const
{
    if (!m_n)
        return {};
    if (m_n->type == XML_ENTITY_REF_NODE)
        return {};
    if (m_n->type != XML_ELEMENT_NODE)
        return QString::fromUtf8(reinterpret_cast<const char *>(m_n->content));
    QByteArray t;
    testoSotto(m_n, t);
    return QString::fromUtf8(t);
}

QString NodoXml::nodeValue() const
{
    if (!m_n || m_n->type == XML_ELEMENT_NODE)
        return {};
    if (m_n->type == XML_ENTITY_REF_NODE)
        return text();
    return QString::fromUtf8(reinterpret_cast<const char *>(m_n->content));
}

} // namespace posting
