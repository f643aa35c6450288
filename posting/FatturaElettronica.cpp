/*
 * Loads an electronic invoice from its XML tree into the TFTE_ classes and supplies the exact
 * decimal amount they use. Loading starts at TFTE_FatturaElettronica and goes down through nested
 * CaricaDaNodo calls, each of which resets its object before filling it. A class's campi() pairs
 * element names with fields, and the visitor passed to it decides whether they are cleared, looked
 * up by name or matched during a walk of the children. Overloads and concepts then choose how each
 * kind of field is read. Amounts stay as an integer mantissa and a decimal scale until Arrotonda
 * turns them into a platform amount.
 */
#include "posting/FatturaElettronica.h"

#include "framework/fatturapa/FTElettroniche.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

// --- amounts ----------------------------------------------------------------------

namespace posting {

namespace {
// __extension__ keeps pedantic builds from warning about the non-standard 128-bit type.
__extension__ typedef __int128 i128;
// The largest signed 128-bit value is about 1.7 x 10^38, so any 38-digit number fits and not every
// 39-digit one does.
constexpr int kMaxCifre = 38;

// n must not exceed 38, as 10^39 no longer fits; a zero or negative n gives 1.
i128 potenza10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Accepts ASCII digits only, unlike QChar::isDigit, because accumula subtracts '0' from the
// character. An empty string passes, so callers that need a digit test for emptiness themselves.
bool soloCifre(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The significant digits of a whole number written in `cifre`, or false when
// there are more than 38 of them.
bool accumula(const QString &cifre, i128 &v, int &significative)
{
    // v and significative carry over between calls, so the whole part and the decimals build one
    // number: "12" then "50" gives 1250 with 4 digits. Zeros before the first other digit are not
    // counted, so "0" then "05" gives 5 with 1 digit. The limit is tested before multiplying,
    // which keeps v from overflowing.
    for (QChar c : cifre) {
        const int d = c.unicode() - '0';
        if (v == 0 && d == 0)
            continue;
        if (++significative > kMaxCifre)
            return false;
        v = v * 10 + d;
    }
    return true;
}
} // namespace

// Text that cannot be read gives a default amount, not an exception, so a caller cannot tell it
// from a written zero. For "-12.50" the result is mantissa -1250 with scale 2.
TFTE_Importo TFTE_Importo::DaTesto(const QString &testo)
{
    // The grammar of StrXMLToFloat: decoded, the first "." as the decimal
    // separator "," - so "1.5" and "1,5" read alike and "1.234,56" is 0.
    QString t = DecodificaTestoXML(testo);
    const int punto = t.indexOf(QLatin1Char('.'));
    if (punto >= 0)
        t[punto] = QLatin1Char(',');
    QString mantissa = t;
    int esponente = 0;
    // An exponent is split off first, so that the mantissa left over holds only a sign, digits and
    // a comma.
    const int e = t.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        mantissa = t.left(e);
        QString esp = t.mid(e + 1);
        bool negativo = false;
        if (esp.startsWith(QLatin1Char('-')) || esp.startsWith(QLatin1Char('+'))) {
            negativo = esp.startsWith(QLatin1Char('-'));
            esp = esp.mid(1);
        }
        if (esp.isEmpty() || !soloCifre(esp))
            return {};
        // Leading zeros go before the length is tested, so "00002" counts as one digit. At most
        // four digits remain, which toInt can hold.
        while (esp.size() > 1 && esp.startsWith(QLatin1Char('0')))
            esp = esp.mid(1);
        if (esp.size() > 4)
            return {}; // a real would overflow or vanish
        esponente = negativo ? -esp.toInt() : esp.toInt();
    }
    bool negativo = false;
    if (mantissa.startsWith(QLatin1Char('-')) || mantissa.startsWith(QLatin1Char('+'))) {
        negativo = mantissa.startsWith(QLatin1Char('-'));
        mantissa = mantissa.mid(1);
    }
    // Splits at the first comma. A second one, or a sign out of place, stays in one of the two
    // parts and is refused by soloCifre.
    const int virgola = mantissa.indexOf(QLatin1Char(','));
    const QString intera = virgola < 0 ? mantissa : mantissa.left(virgola);
    const QString decimali = virgola < 0 ? QString() : mantissa.mid(virgola + 1);
    // One part may be missing, so ",5" and "5," are both read, while "," or a lone sign is not.
    if (intera.isEmpty() && decimali.isEmpty())
        return {};
    if (!soloCifre(intera) || !soloCifre(decimali))
        return {};
    i128 v = 0;
    int significative = 0;
    if (!accumula(intera, v, significative) || !accumula(decimali, v, significative))
        return {};
    // The exponent moves the decimal point: "12,5E-1" has mantissa 125 and scale 1 + 1 = 2, which
    // is 1.25. The scale may be negative here and is brought to 0 or more below.
    int scala = int(decimali.size()) - esponente;
    // Zero returns here, so "-0,00" keeps neither its sign nor its two decimals.
    if (v == 0)
        return {};
    // Trailing zeros past the 38th decimal carry nothing.
    while (scala > kMaxCifre && v % 10 == 0) {
        v /= 10;
        --scala;
    }
    // A value that still needs more than 38 decimals, such as "1E-39", reads as zero instead of
    // being rounded.
    if (scala > kMaxCifre)
        return {};
    // Turns a negative scale into real zeros: "1,5E3" is 15 at scale -2, then 150 at -1, then 1500
    // at 0. Each zero counts as a digit, so the 38-digit limit holds here too.
    while (scala < 0) {
        if (++significative > kMaxCifre)
            return {};
        v *= 10;
        ++scala;
    }
    TFTE_Importo r;
    r.m_mantissa = negativo ? -v : v;
    r.m_scala = scala;
    return r;
}

QString TFTE_Importo::Testo() const
{
    i128 v = m_mantissa < 0 ? -m_mantissa : m_mantissa;
    QString cifre;
    // The loop runs at least once, so a zero mantissa still gives the digit "0".
    do {
        cifre.prepend(QChar('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    // Pads until one digit is left before the point: mantissa 5 at scale 2 grows from "5" to "005"
    // and then reads "0.05".
    while (cifre.size() <= m_scala)
        cifre.prepend(QLatin1Char('0'));
    if (m_scala > 0)
        cifre.insert(cifre.size() - m_scala, QLatin1Char('.'));
    return (m_mantissa < 0 ? QStringLiteral("-") : QString()) + cifre;
}

double TFTE_Importo::toDouble() const
{
    bool ok = false;
    const double d = Testo().toDouble(&ok);
    return ok ? d : 0;
}

// Rounds halves away from zero, since the sign is set aside while rounding. -1.005 to 2 decimals:
// 1005 / 10 is 100 with remainder 5, which goes up to 101 and gives -1.01. Amounts with no more
// decimals than asked for are not rounded.
platform::Importo TFTE_Importo::Arrotonda(int decimali) const
{
    if (decimali < 0 || decimali > platform::Importo::Decimals)
        throw std::invalid_argument("TFTE_Importo::Arrotonda: decimals out of range");
    i128 v = m_mantissa;
    int scala = m_scala;
    if (scala > decimali) {
        const i128 p = potenza10(scala - decimali);
        const bool neg = v < 0;
        i128 a = neg ? -v : v;
        const i128 resto = a % p;
        a /= p;
        // Half or more of `p` (twice the remainder could pass 2^127).
        if (resto >= p - resto)
            ++a;
        v = neg ? -a : a;
        scala = decimali;
    }
    // Now `scala` <= decimali <= 4: to ten-thousandths, the range checked
    // before the product (38 digits times 10^4 would pass 2^127).
    const i128 fattore = potenza10(platform::Importo::Decimals - scala);
    // Dividing the limit instead of multiplying the value keeps the test itself from overflowing.
    // Once it passes, the product fits 64 bits and the cast below loses nothing. For 12.5 the
    // mantissa is 125 and the factor 1000, giving 125000 ten-thousandths.
    if (v > i128(INT64_MAX) / fattore || v < -i128(INT64_MAX) / fattore)
        throw platform::ImportoOverflow("TFTE_Importo: amount out of range");
    v *= fattore;
    return platform::Importo::fromScaled(static_cast<std::int64_t>(v));
}

namespace {
// Both mantissas at the larger scale; false when one would pass 38 digits.
bool allinea(i128 a, int sa, i128 b, int sb, i128 &ra, i128 &rb, int &scala)
{
    // For 1.5 and 2.25 the scales are 1 and 2, so 15 becomes 150 and 225 stays. Only the side with
    // the smaller scale enters its loop. A mantissa of 10^37 or more already has 38 digits, hence
    // the limit / 10. After false the outputs may be half scaled and must not be used.
    static const i128 limite = potenza10(kMaxCifre);
    scala = sa > sb ? sa : sb;
    ra = a;
    rb = b;
    for (int i = sa; i < scala; ++i) {
        if (ra >= limite / 10 || ra <= -limite / 10)
            return false;
        ra *= 10;
    }
    for (int i = sb; i < scala; ++i) {
        if (rb >= limite / 10 || rb <= -limite / 10)
            return false;
        rb *= 10;
    }
    return true;
}
} // namespace

// The result takes the larger scale and keeps trailing zeros: 1.50 + 0.5 is 200 at scale 2, which
// Testo writes as "2.00".
TFTE_Importo TFTE_Importo::operator+(const TFTE_Importo &o) const
{
    i128 a, b;
    int scala;
    if (!allinea(m_mantissa, m_scala, o.m_mantissa, o.m_scala, a, b, scala))
        throw std::overflow_error("TFTE_Importo: sum past 38 digits");
    TFTE_Importo r;
    r.m_mantissa = a + b;
    r.m_scala = scala;
    static const i128 limite = potenza10(kMaxCifre);
    if (r.m_mantissa >= limite || r.m_mantissa <= -limite)
        throw std::overflow_error("TFTE_Importo: sum past 38 digits");
    return r;
}

// Compares values, not their written form: 1.5 and 1.50 both become 150 at scale 2 and are equal.
bool TFTE_Importo::operator==(const TFTE_Importo &o) const
{
    i128 a, b;
    int scala;
    if (allinea(m_mantissa, m_scala, o.m_mantissa, o.m_scala, a, b, scala))
        return a == b;
    // One side cannot be brought to the other's scale: it has more digits
    // than the other can hold, so they differ unless the trailing zeros of
    // the larger scale go.
    return false;
}

// --- loading ----------------------------------------------------------------------------
//
// Each class names its fields once, in campi(): Reset empties what it names
// and CaricaDaNodo loads it, by name or by walking the children (see the
// header). A by-name group is loaded only when its element has children.

namespace {
QString testo(const NodoXml &padre, const char *nome) { return ValoreNodoStr(padre.figlio(nome)); }
// Tells an element with content from one that is missing or empty; the Presente flag of the fiscal
// representative relies on the same test as the loader.
bool pieno(const NodoXml &n) { return !n.isNull() && n.hasChildNodes(); }

// A field holding a code of the format, read through its table.
struct Codice {
    // A reference into the owning object, so a Codice can be passed by value and still write the
    // class's own field.
    uint8_t &valore;
    uint8_t (*daTesto)(const QString &);
};
// Walk only: a group read from its first element alone.
template <class T>
struct Primo {
    // The wrapper is made anew on every campi() call, but this reference always leads to the same
    // field, which is what lets its address mark it as already read.
    T &o;
};
// Walk only: a group read only from an element that has children.
template <class T>
struct SePieno {
    T &o;
};

// Having CaricaDaNodo makes a type a group; having Aggiungi, which returns a new element to load,
// makes it a list. Anything else is treated as a plain value, so a new class needs only the right
// members to be handled.
template <class T>
concept Gruppo = requires(T &t, const NodoXml &n) { t.CaricaDaNodo(n); };
template <class T>
concept Lista = requires(T &t, const NodoXml &n) { t.Aggiungi().CaricaDaNodo(n); };

// The value of one element.
void leggi(const NodoXml &n, QString &v) { v = ValoreNodoStr(n); }
void leggi(const NodoXml &n, int32_t &v) { v = ValoreNodoInt(n); }
void leggi(const NodoXml &n, QDate &v) { v = ValoreNodoData(n); }
void leggi(const NodoXml &n, TFTE_Importo &v) { v = TFTE_Importo::DaTesto(ValoreNodoStr(n)); }
// Only the exact text "SI" is true; "si", "NO" or an empty value is false.
void leggi(const NodoXml &n, bool &v) { v = ValoreNodoStr(n) == QLatin1String("SI"); }
void leggi(const NodoXml &n, Codice c) { c.valore = c.daTesto(ValoreNodoStr(n)); }

// Groups and lists clear themselves; a plain field gets its type's empty value, such as an empty
// string, 0, an invalid date or an empty vector.
template <class C>
void azzera(C &c)
{
    if constexpr (Gruppo<C> || Lista<C>)
        c.Reset();
    else
        c = C{};
}
// Needed beside the template above because a Codice holds a reference and cannot be assigned; the
// non-template overload is preferred for it.
void azzera(Codice &c) { c.valore = 0; }
template <class T>
void azzera(Primo<T> &p) { p.o.Reset(); }
template <class T>
void azzera(SePieno<T> &p) { p.o.Reset(); }

// One child element met on a walk, read into the field of its name.
template <class C>
void caricaElemento(const NodoXml &n, C &c, std::vector<const void *> &)
{
    // A group met again is replaced, not merged, since its CaricaDaNodo resets first. A list gains
    // one element for every XML element met.
    if constexpr (Gruppo<C>)
        c.CaricaDaNodo(n);
    else if constexpr (Lista<C>)
        c.Aggiungi().CaricaDaNodo(n);
    else
        leggi(n, c);
}
void caricaElemento(const NodoXml &n, std::vector<int32_t> &v, std::vector<const void *> &)
{
    // Repeated elements are collected in document order, without removing duplicates.
    v.push_back(ValoreNodoInt(n));
}
template <class T>
void caricaElemento(const NodoXml &n, Primo<T> &p, std::vector<const void *> &letti)
{
    // The address of the field identifies it within this walk. It is marked before loading, so
    // even an empty first element counts and later ones are ignored.
    if (std::find(letti.begin(), letti.end(), &p.o) != letti.end())
        return;
    letti.push_back(&p.o);
    p.o.CaricaDaNodo(n);
}
template <class T>
void caricaElemento(const NodoXml &n, SePieno<T> &p, std::vector<const void *> &)
{
    if (n.hasChildNodes())
        p.o.CaricaDaNodo(n);
}

// --- the fields of each class -----------------------------------------------------------

template <class V>
void campi(TFTE_IDFiscale &o, V &&v)
{
    // The text is the XML element name and must match it; a misspelt one raises no error, the
    // field is simply never filled from its element. The order of the calls does not affect the
    // result.
    v("IdPaese", o.IdPaese);
    v("IdCodice", o.IdCodice);
}
template <class V>
void campi(TFTE_ContattiTrasmittente &o, V &&v)
{
    v("Telefono", o.Telefono);
    v("EMail", o.EMail);
}
template <class V>
void campi(TFTE_DatiTrasmissione &o, V &&v)
{
    v("IdTrasmittente", o.IdTrasmittente);
    v("ProgressivoInvio", o.ProgressivoInvio);
    v("FormatoTrasmissione", o.FormatoTrasmissione);
    v("CodiceDestinatario", o.CodiceDestinatario);
    v("PECDestinatario", o.PECDestinatario);
    v("ContattiTrasmittente", o.ContattiTrasmittente);
}
template <class V>
void campi(TFTE_Anagrafica &o, V &&v) // TipoSoggetto follows from Denominazione
{
    v("Denominazione", o.Denominazione);
    v("Nome", o.Nome);
    v("Cognome", o.Cognome);
}
template <class V>
void campi(TFTE_DatiAnagrafici &o, V &&v)
{
    v("IdFiscaleIVA", o.IdFiscaleIVA);
    v("CodiceFiscale", o.CodiceFiscale);
    v("Anagrafica", o.Anagrafica);
    // The temporary pairs the byte with the function that decodes its text, and lives until the v
    // call ends.
    v("RegimeFiscale", Codice{o.RegimeFiscale, StrToRegimeFiscale});
}
template <class V>
void campi(TFTE_Sede &o, V &&v)
{
    v("Indirizzo", o.Indirizzo);
    v("CAP", o.CAP);
    v("Comune", o.Comune);
    v("Provincia", o.Provincia);
    v("Nazione", o.Nazione);
    v("NumeroCivico", o.NumeroCivico);
}
template <class V>
void campi(TFTE_Soggetto &o, V &&v)
{
    v("DatiAnagrafici", o.DatiAnagrafici);
    v("Sede", o.Sede);
}
template <class V>
void campi(TFTE_FatturaElettronicaHeader &o, V &&v)
{
    v("DatiTrasmissione", o.DatiTrasmissione);
    v("CedentePrestatore", o.CedentePrestatore);
    v("RappresentanteFiscale", o.RappresentanteFiscale);
    v("CessionarioCommittente", o.CessionarioCommittente);
}
template <class V>
void campi(TFTE_DatiRitenuta &o, V &&v)
{
    v("TipoRitenuta", Codice{o.TipoRitenuta, StrToTipoRitenuta});
    v("ImportoRitenuta", o.ImportoRitenuta);
    v("AliquotaRitenuta", o.AliquotaRitenuta);
    v("CausalePagamento", Codice{o.CausalePagamento, StrToCausalePagamento});
}
template <class V>
void campi(TFTE_DatiBollo &o, V &&v)
{
    v("BolloVirtuale", o.BolloVirtuale);
    v("ImportoBollo", o.ImportoBollo);
}
template <class V>
void campi(TFTE_DatiCassaPrevidenziale &o, V &&v)
{
    v("TipoCassa", Codice{o.TipoCassa, StrToTipoCassa});
    v("AlCassa", o.AlCassa);
    v("ImportoContributoCassa", o.ImportoContributoCassa);
    v("AliquotaIVA", o.AliquotaIVA);
    v("Natura", Codice{o.Natura, StrToNatura});
    v("ImponibileCassa", o.ImponibileCassa);
    v("Ritenuta", o.Ritenuta);
    v("RiferimentoAmministrazione", o.RiferimentoAmministrazione);
}
template <class V>
void campi(TFTE_ScontoMaggiorazione &o, V &&v)
{
    v("Tipo", Codice{o.Tipo, StrToTipoScontoMaggiorazione});
    v("Percentuale", o.Percentuale);
    v("Importo", o.Importo);
}
template <class V>
void campi(TFTE_DatiGeneraliDocumento &o, V &&v)
{
    v("TipoDocumento", Codice{o.TipoDocumento, StrToTipoDocumento});
    v("Divisa", o.Divisa);
    v("Data", o.Data);
    v("Numero", o.Numero);
    v("DatiRitenuta", o.DatiRitenuta);
    v("DatiBollo", o.DatiBollo);
    v("DatiCassaPrevidenziale", o.DatiCassaPrevidenziale);
    v("Arrotondamento", o.Arrotondamento);
    v("ImportoTotaleDocumento", o.ImportoTotaleDocumento);
    v("Causale", o.Causale);
    v("ScontoMaggiorazione", o.ScontoMaggiorazione);
}
template <class V>
void campi(TFTE_CodiceArticolo &o, V &&v)
{
    v("CodiceTipo", o.CodiceTipo);
    v("CodiceValore", o.CodiceValore);
}
template <class V>
void campi(TFTE_AltriDatiGestionali &o, V &&v)
{
    v("TipoDato", o.TipoDato);
    v("RiferimentoTesto", o.RiferimentoTesto);
    v("RiferimentoNumero", o.RiferimentoNumero);
    v("RiferimentoData", o.RiferimentoData);
}
template <class V>
void campi(TFTE_DatiRiepilogo &o, V &&v)
{
    v("AliquotaIVA", o.AliquotaIVA);
    v("Natura", Codice{o.Natura, StrToNatura});
    v("SpeseAccessorie", o.SpeseAccessorie);
    v("ImponibileImporto", o.ImponibileImporto);
    v("Imposta", o.Imposta);
    v("EsigibilitaIVA", Codice{o.EsigibilitaIVA, StrToEsigibilitaIVA});
    v("RiferimentoNormativo", o.RiferimentoNormativo);
}
template <class V>
void campi(TFTE_DettaglioPagamento &o, V &&v)
{
    v("Beneficiario", o.Beneficiario);
    v("ModalitaPagamento", Codice{o.ModalitaPagamento, StrToModalitaPagamento});
    v("ImportoPagamento", o.ImportoPagamento);
    v("DataScadenzaPagamento", o.DataScadenzaPagamento);
    v("IBAN", o.IBAN);
    v("ABI", o.ABI);
    v("CAB", o.CAB);
    v("BIC", o.BIC);
}
// Walked: a scalar met twice keeps the last value, a list element appends.
template <class V>
void campi(TFTE_DatiOrdineAcquisto &o, V &&v)
{
    v("RiferimentoNumeroLinea", o.RiferimentoNumeroLinea);
    v("IdDocumento", o.IdDocumento);
    v("Data", o.Data);
    v("CodiceCIG", o.CodiceCIG);
}
template <class V>
void campi(TFTE_DatiFattureCollegate &o, V &&v)
{
    v("RiferimentoNumeroLinea", o.RiferimentoNumeroLinea);
    v("IdDocumento", o.IdDocumento);
    v("Data", o.Data);
}
template <class V>
void campi(TFTE_DatiDDT &o, V &&v)
{
    v("NumeroDDT", o.NumeroDDT);
    v("DataDDT", o.DataDDT);
    v("RiferimentoNumeroLinea", o.RiferimentoNumeroLinea);
}
template <class V>
void campi(TFTE_DatiGenerali &o, V &&v)
{
    v("DatiGeneraliDocumento", o.DatiGeneraliDocumento);
    v("DatiOrdineAcquisto", o.DatiOrdineAcquisto);
    v("DatiFattureCollegate", o.DatiFattureCollegate);
    v("DatiDDT", o.DatiDDT);
}
template <class V>
void campi(TFTE_DettaglioLinee &o, V &&v)
{
    v("NumeroLinea", o.NumeroLinea);
    // When a line carries several article codes, the first is kept. Without Primo each further one
    // would replace it.
    v("CodiceArticolo", Primo<TFTE_CodiceArticolo>{o.CodiceArticolo});
    v("Descrizione", o.Descrizione);
    v("Quantita", o.Quantita);
    v("UnitaMisura", o.UnitaMisura);
    v("PrezzoUnitario", o.PrezzoUnitario);
    v("ScontoMaggiorazione", o.ScontoMaggiorazione);
    v("PrezzoTotale", o.PrezzoTotale);
    v("AliquotaIVA", o.AliquotaIVA);
    v("Natura", Codice{o.Natura, StrToNatura});
    v("RiferimentoAmministrazione", o.RiferimentoAmministrazione);
    v("AltriDatiGestionali", Primo<TFTE_AltriDatiGestionali>{o.AltriDatiGestionali});
}
template <class V>
void campi(TFTE_BeniServizi &o, V &&v)
{
    v("DettaglioLinee", o.DettaglioLinee);
    v("DatiRiepilogo", o.DatiRiepilogo);
}
template <class V>
void campi(TFTE_DatiPagamento &o, V &&v)
{
    v("CondizioniPagamento", Codice{o.CondizioniPagamento, StrToCondizioniPagamento});
    v("DettaglioPagamento", o.DettaglioPagamento);
}
template <class V>
void campi(TFTE_FatturaElettronicaBody &o, V &&v)
{
    // Loading resets the group, so an empty repeated element would wipe what an earlier one had
    // filled; SePieno leaves it alone. A repeated element with content still replaces the earlier
    // one.
    v("DatiGenerali", SePieno<TFTE_DatiGenerali>{o.DatiGenerali});
    v("DatiBeniServizi", SePieno<TFTE_BeniServizi>{o.DatiBeniServizi});
    v("DatiPagamento", o.DatiPagamento);
}

// --- the two ways of loading ------------------------------------------------------------

template <class T>
void azzeraCampi(T &o)
{
    // The visitor ignores the names and lets overload resolution pick the right azzera for each
    // field or wrapper.
    campi(o, [](const char *, auto &&c) { azzera(c); });
}

// Each field from the first child element of its name.
template <class T>
void caricaPerNome(T &o, const NodoXml &nodo)
{
    // Calls the class's own Reset, not azzeraCampi, so that members outside campi(), such as the
    // Presente flags, are cleared too when an object is reused.
    o.Reset();
    campi(o, [&nodo](const char *nome, auto &&c) {
        // A group whose element is missing or empty stays as Reset left it. A plain field is
        // assigned in either case, so for a missing element it takes what the reader returns for a
        // null node. There is no leggi for a list, so classes loaded this way hold groups and
        // single values.
        if constexpr (Gruppo<std::remove_cvref_t<decltype(c)>>) {
            const NodoXml n = nodo.figlio(nome);
            if (pieno(n))
                c.CaricaDaNodo(n);
        } else
            leggi(nodo.figlio(nome), c);
    });
}

// The element children in document order, each into the field of its name.
template <class T>
void caricaPercorrendo(T &o, const NodoXml &nodo)
{
    o.Reset();
    // Local to one call, so "first element" is judged anew for each parent, for example for every
    // invoice line.
    std::vector<const void *> letti; // the groups read from their first element
    for (NodoXml n = nodo.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // Text and comments between the elements are children as well and are passed over.
        if (!n.isElement())
            continue;
        // campi() cannot be stopped half way, so the flag makes the remaining calls do nothing
        // once a field has matched. An element that no field names is ignored.
        bool trovato = false;
        campi(o, [&](const char *nome, auto &&c) {
            if (!trovato && n.nomeLocaleUguale(nome)) {
                trovato = true;
                caricaElemento(n, c, letti);
            }
        });
    }
}
} // namespace

// --- header -----------------------------------------------------------------------------

void TFTE_IDFiscale::Reset() { azzeraCampi(*this); }
void TFTE_IDFiscale::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_ContattiTrasmittente::Reset() { azzeraCampi(*this); }
void TFTE_ContattiTrasmittente::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_DatiTrasmissione::Reset()
{
    azzeraCampi(*this);
    // Set after azzeraCampi, which would empty them. They describe an object that was only reset;
    // when CaricaDaNodo runs, both fields are assigned again from their elements.
    FormatoTrasmissione = QStringLiteral("FPR12");
    CodiceDestinatario = QStringLiteral("0000000");
}
void TFTE_DatiTrasmissione::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_Anagrafica::Reset()
{
    azzeraCampi(*this);
    // Zero marks a party that has not been loaded; TipoSoggetto is not in campi(), so it needs
    // clearing here.
    TipoSoggetto = 0;
}
void TFTE_Anagrafica::CaricaDaNodo(const NodoXml &n)
{
    caricaPerNome(*this, n);
    // Must follow the load, which resets this field and fills Denominazione: 1 when there is a
    // company name, 2 when there is none.
    TipoSoggetto = Denominazione.isEmpty() ? 2 : 1;
}

void TFTE_DatiAnagrafici::Reset() { azzeraCampi(*this); }
void TFTE_DatiAnagrafici::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_Sede::Reset() { azzeraCampi(*this); }
void TFTE_Sede::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_Soggetto::Reset() { azzeraCampi(*this); }
void TFTE_Soggetto::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_FatturaElettronicaHeader::Reset()
{
    azzeraCampi(*this);
    RappresentanteFiscalePresente = false;
}
void TFTE_FatturaElettronicaHeader::CaricaDaNodo(const NodoXml &n)
{
    caricaPerNome(*this, n);
    // True exactly when caricaPerNome loaded the group, since both use pieno. It comes afterwards
    // because the Reset inside the load clears the flag.
    RappresentanteFiscalePresente = pieno(n.figlio("RappresentanteFiscale"));
}

// --- body -------------------------------------------------------------------------------

void TFTE_DatiRitenuta::Reset() { azzeraCampi(*this); }
void TFTE_DatiRitenuta::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_DatiBollo::Reset() { azzeraCampi(*this); }
void TFTE_DatiBollo::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_DatiCassaPrevidenziale::Reset() { azzeraCampi(*this); }
void TFTE_DatiCassaPrevidenziale::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_ScontoMaggiorazione::Reset() { azzeraCampi(*this); }
void TFTE_ScontoMaggiorazione::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_DatiGeneraliDocumento::Reset()
{
    azzeraCampi(*this);
    ImportoTotaleDocumentoPresente = false;
}
void TFTE_DatiGeneraliDocumento::CaricaDaNodo(const NodoXml &n)
{
    caricaPerNome(*this, n);
    // Separates a total written as 0 from one that is absent or blank, as ImportoTotaleDocumento
    // is zero in both cases. The text itself is tested, so unreadable text also counts as present.
    ImportoTotaleDocumentoPresente = !testo(n, "ImportoTotaleDocumento").trimmed().isEmpty();
}

void TFTE_CodiceArticolo::Reset() { azzeraCampi(*this); }
void TFTE_CodiceArticolo::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_AltriDatiGestionali::Reset() { azzeraCampi(*this); }
void TFTE_AltriDatiGestionali::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_DatiRiepilogo::Reset() { azzeraCampi(*this); }
void TFTE_DatiRiepilogo::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_DettaglioPagamento::Reset() { azzeraCampi(*this); }
void TFTE_DettaglioPagamento::CaricaDaNodo(const NodoXml &n) { caricaPerNome(*this, n); }

void TFTE_DatiOrdineAcquisto::Reset() { azzeraCampi(*this); }
// Walked, not looked up by name, because a name lookup would see only the first of several
// elements with the same name. The same holds for the other classes that use caricaPercorrendo.
void TFTE_DatiOrdineAcquisto::CaricaDaNodo(const NodoXml &n) { caricaPercorrendo(*this, n); }

void TFTE_DatiFattureCollegate::Reset() { azzeraCampi(*this); }
void TFTE_DatiFattureCollegate::CaricaDaNodo(const NodoXml &n) { caricaPercorrendo(*this, n); }

void TFTE_DatiDDT::Reset() { azzeraCampi(*this); }
void TFTE_DatiDDT::CaricaDaNodo(const NodoXml &n) { caricaPercorrendo(*this, n); }

void TFTE_DatiGenerali::Reset() { azzeraCampi(*this); }
void TFTE_DatiGenerali::CaricaDaNodo(const NodoXml &n) { caricaPercorrendo(*this, n); }

void TFTE_DettaglioLinee::Reset() { azzeraCampi(*this); }
void TFTE_DettaglioLinee::CaricaDaNodo(const NodoXml &n) { caricaPercorrendo(*this, n); }

void TFTE_BeniServizi::Reset() { azzeraCampi(*this); }
void TFTE_BeniServizi::CaricaDaNodo(const NodoXml &n) { caricaPercorrendo(*this, n); }

void TFTE_DatiPagamento::Reset() { azzeraCampi(*this); }
void TFTE_DatiPagamento::CaricaDaNodo(const NodoXml &n) { caricaPercorrendo(*this, n); }

void TFTE_FatturaElettronicaBody::Reset() { azzeraCampi(*this); }
void TFTE_FatturaElettronicaBody::CaricaDaNodo(const NodoXml &n) { caricaPercorrendo(*this, n); }

// --- root -------------------------------------------------------------------------------

void TFTE_FatturaElettronica::Reset()
{
    // Both parts are always present as members, so clearing them empties the whole invoice.
    Header.Reset();
    Body.Reset();
}

void TFTE_FatturaElettronica::CaricaDaNodo(const NodoXml &documento)
{
    // Resets before anything can throw, so a failed load leaves nothing of an earlier invoice
    // behind.
    Reset();
    const NodoXml header = documento.figlio("FatturaElettronicaHeader");
    // documento must be the element that directly holds the header and the body. A missing header
    // throws with the whole object empty.
    if (header.isNull())
        throw TFTE_Errore("FatturaElettronicaHeader non trovato");
    // An element that is present but empty is accepted and leaves the header at its reset values,
    // including the default format and recipient code.
    if (header.hasChildNodes())
        Header.CaricaDaNodo(header);
    const NodoXml body = documento.figlio("FatturaElettronicaBody");
    // By now the header has been loaded, so after this exception the object holds a header and an
    // empty body; callers should not use it as a complete invoice.
    if (body.isNull())
        throw TFTE_Errore("FatturaElettronicaBody non trovato");
    if (body.hasChildNodes())
        Body.CaricaDaNodo(body);
}

} // namespace posting
