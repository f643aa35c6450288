#pragma once
// Codes of the Italian electronic invoice (FatturaPA) turned into the small
// ordinals the invoice model stores, readers of numbers and dates written in
// XML, and the pair of routines that make a text safe for XML character
// data and undo character references.
//
// Texts are the module's 8-bit Windows-1252 texts: the *Ansi routines work
// on those bytes; the QString forms convert through our own Windows-1252
// table (characters it cannot hold count as unknown ones). Nothing here
// depends on the process locale.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>

// Each routine compares the code exactly (case, whole text, no trimming);
// a text that is no listed code gives 0.
std::uint8_t StrToRegimeFiscale(const QString &codice);
std::uint8_t StrToNatura(const QString &codice);
std::uint8_t StrToTipoScontoMaggiorazione(const QString &codice);
std::uint8_t StrToTipoDocumento(const QString &codice);
std::uint8_t StrToEsigibilitaIVA(const QString &codice);
std::uint8_t StrToCondizioniPagamento(const QString &codice);
std::uint8_t StrToModalitaPagamento(const QString &codice);
std::uint8_t StrToTipoRitenuta(const QString &codice);
std::uint8_t StrToCausalePagamento(const QString &codice);
std::uint8_t StrToTipoCassa(const QString &codice);

// The description of a fiscal regime's ordinal, as the prints show it;
// empty for 0 or an unknown ordinal.
QString DescrizioneRegimeFiscale(std::uint8_t regime);

// A named character reference and its Windows-1252 character.
struct TFTE_EntitaXML {
    const char *nome;
    unsigned char carattere;
};
// The 112 named references and the 125 codes written as numeric ones, in
// the order the decoder applies them.
const TFTE_EntitaXML *EntitaXMLNominali(int &quante);
const unsigned char *EntitaXMLNumeriche(int &quante);

QByteArray CodificaTestoXMLAnsi(const QByteArray &testo);
QByteArray DecodificaTestoXMLAnsi(const QByteArray &testo);
QString CodificaTestoXML(const QString &testo);
QString DecodificaTestoXML(const QString &testo);

// None of these raises: a text that does not convert gives 0 (an invalid
// QDate for a date).
std::int32_t StrXMLToInt(const QString &testo);
double StrXMLToFloat(const QString &testo);
QDate StrXMLToData(const QString &testo);

// The value of an XML element: the text of its first child when it has
// children, else its own text, decoded. Works with any DOM node type that
// offers hasChildNodes(), firstChild(), and text() on its element form or
// nodeValue() (QDomNode among them), so this unit does not tie its users to
// one XML library.
template <class Node>
QString ValoreNodoStr(const Node &nodo)
{
    auto testoDi = [](const auto &n) -> QString {
        const auto e = n.toElement();
        return e.isNull() ? n.nodeValue() : e.text();
    };
    const QString t = nodo.hasChildNodes() ? testoDi(nodo.firstChild()) : testoDi(nodo);
    return DecodificaTestoXML(t);
}
template <class Node>
std::int32_t ValoreNodoInt(const Node &nodo) { return StrXMLToInt(ValoreNodoStr(nodo)); }
template <class Node>
double ValoreNodoFloat(const Node &nodo) { return StrXMLToFloat(ValoreNodoStr(nodo)); }
template <class Node>
QDate ValoreNodoData(const Node &nodo) { return StrXMLToData(ValoreNodoStr(nodo)); }
