#include "posting/FatturaElettronica.h"

#include "framework/fatturapa/FTElettroniche.h"

#include <cmath>
#include <cstring>

// --- amounts ----------------------------------------------------------------------

namespace posting {

namespace {
__extension__ typedef __int128 i128;
constexpr int kMaxCifre = 38;

i128 potenza10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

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
    const int virgola = mantissa.indexOf(QLatin1Char(','));
    const QString intera = virgola < 0 ? mantissa : mantissa.left(virgola);
    const QString decimali = virgola < 0 ? QString() : mantissa.mid(virgola + 1);
    if (intera.isEmpty() && decimali.isEmpty())
        return {};
    if (!soloCifre(intera) || !soloCifre(decimali))
        return {};
    i128 v = 0;
    int significative = 0;
    if (!accumula(intera, v, significative) || !accumula(decimali, v, significative))
        return {};
    int scala = int(decimali.size()) - esponente;
    if (v == 0)
        return {};
    // Trailing zeros past the 38th decimal carry nothing.
    while (scala > kMaxCifre && v % 10 == 0) {
        v /= 10;
        --scala;
    }
    if (scala > kMaxCifre)
        return {};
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
    do {
        cifre.prepend(QChar('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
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
    if (v > i128(INT64_MAX) / fattore || v < -i128(INT64_MAX) / fattore)
        throw platform::ImportoOverflow("TFTE_Importo: amount out of range");
    v *= fattore;
    return platform::Importo::fromScaled(static_cast<std::int64_t>(v));
}

namespace {
// Both mantissas at the larger scale; false when one would pass 38 digits.
bool allinea(i128 a, int sa, i128 b, int sb, i128 &ra, i128 &rb, int &scala)
{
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

// --- loading helpers ----------------------------------------------------------------

namespace {
QString testo(const NodoXml &padre, const char *nome) { return ValoreNodoStr(padre.figlio(nome)); }
int32_t intero(const NodoXml &padre, const char *nome) { return ValoreNodoInt(padre.figlio(nome)); }
QDate data(const NodoXml &padre, const char *nome) { return ValoreNodoData(padre.figlio(nome)); }
TFTE_Importo importo(const NodoXml &padre, const char *nome) { return TFTE_Importo::DaTesto(testo(padre, nome)); }
bool flag(const NodoXml &padre, const char *nome) { return testo(padre, nome) == QLatin1String("SI"); }
template <class F>
uint8_t codice(const NodoXml &padre, const char *nome, F conv)
{
    return conv(testo(padre, nome));
}
// Loads an object from the child of that name only when the child exists and
// has child nodes; true when loaded.
template <class T>
bool oggetto(const NodoXml &padre, const char *nome, T &o)
{
    const NodoXml n = padre.figlio(nome);
    if (n.isNull() || !n.hasChildNodes())
        return false;
    o.CaricaDaNodo(n);
    return true;
}
// The element children in document order.
template <class F>
void visita(const NodoXml &nodo, F f)
{
    for (NodoXml n = nodo.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement())
            f(n);
}
TFTE_Importo importoNodo(const NodoXml &n) { return TFTE_Importo::DaTesto(ValoreNodoStr(n)); }
} // namespace

// --- header ---------------------------------------------------------------------------

void TFTE_IDFiscale::Reset()
{
    IdPaese.clear();
    IdCodice.clear();
}
void TFTE_IDFiscale::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    IdPaese = testo(n, "IdPaese");
    IdCodice = testo(n, "IdCodice");
}

void TFTE_ContattiTrasmittente::Reset()
{
    Telefono.clear();
    EMail.clear();
}
void TFTE_ContattiTrasmittente::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    Telefono = testo(n, "Telefono");
    EMail = testo(n, "EMail");
}

void TFTE_DatiTrasmissione::Reset()
{
    IdTrasmittente.Reset();
    ProgressivoInvio = 0;
    FormatoTrasmissione = QStringLiteral("FPR12");
    CodiceDestinatario = QStringLiteral("0000000");
    PECDestinatario.clear();
    ContattiTrasmittente.Reset();
}
void TFTE_DatiTrasmissione::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    oggetto(n, "IdTrasmittente", IdTrasmittente);
    ProgressivoInvio = intero(n, "ProgressivoInvio");
    FormatoTrasmissione = testo(n, "FormatoTrasmissione");
    CodiceDestinatario = testo(n, "CodiceDestinatario");
    PECDestinatario = testo(n, "PECDestinatario");
    oggetto(n, "ContattiTrasmittente", ContattiTrasmittente);
}

void TFTE_Anagrafica::Reset()
{
    TipoSoggetto = 0;
    Denominazione.clear();
    Nome.clear();
    Cognome.clear();
}
void TFTE_Anagrafica::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    Denominazione = testo(n, "Denominazione");
    Nome = testo(n, "Nome");
    Cognome = testo(n, "Cognome");
    TipoSoggetto = Denominazione.isEmpty() ? 2 : 1;
}

void TFTE_DatiAnagrafici::Reset()
{
    IdFiscaleIVA.Reset();
    CodiceFiscale.clear();
    Anagrafica.Reset();
    RegimeFiscale = 0;
}
void TFTE_DatiAnagrafici::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    oggetto(n, "IdFiscaleIVA", IdFiscaleIVA);
    CodiceFiscale = testo(n, "CodiceFiscale");
    oggetto(n, "Anagrafica", Anagrafica);
    RegimeFiscale = codice(n, "RegimeFiscale", StrToRegimeFiscale);
}

void TFTE_Sede::Reset()
{
    for (QString *s : {&Indirizzo, &CAP, &Comune, &Provincia, &Nazione, &NumeroCivico})
        s->clear();
}
void TFTE_Sede::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    Indirizzo = testo(n, "Indirizzo");
    CAP = testo(n, "CAP");
    Comune = testo(n, "Comune");
    Provincia = testo(n, "Provincia");
    Nazione = testo(n, "Nazione");
    NumeroCivico = testo(n, "NumeroCivico");
}

void TFTE_Soggetto::Reset()
{
    DatiAnagrafici.Reset();
    Sede.Reset();
}
void TFTE_Soggetto::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    oggetto(n, "DatiAnagrafici", DatiAnagrafici);
    oggetto(n, "Sede", Sede);
}

void TFTE_FatturaElettronicaHeader::Reset()
{
    DatiTrasmissione.Reset();
    CedentePrestatore.Reset();
    RappresentanteFiscale.Reset();
    CessionarioCommittente.Reset();
    RappresentanteFiscalePresente = false;
}
void TFTE_FatturaElettronicaHeader::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    oggetto(n, "DatiTrasmissione", DatiTrasmissione);
    oggetto(n, "CedentePrestatore", CedentePrestatore);
    RappresentanteFiscalePresente = oggetto(n, "RappresentanteFiscale", RappresentanteFiscale);
    oggetto(n, "CessionarioCommittente", CessionarioCommittente);
}

// --- body: by-name classes --------------------------------------------------------------

void TFTE_DatiRitenuta::Reset()
{
    TipoRitenuta = 0;
    ImportoRitenuta = {};
    AliquotaRitenuta = {};
    CausalePagamento = 0;
}
void TFTE_DatiRitenuta::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    TipoRitenuta = codice(n, "TipoRitenuta", StrToTipoRitenuta);
    ImportoRitenuta = importo(n, "ImportoRitenuta");
    AliquotaRitenuta = importo(n, "AliquotaRitenuta");
    CausalePagamento = codice(n, "CausalePagamento", StrToCausalePagamento);
}

void TFTE_DatiBollo::Reset()
{
    BolloVirtuale = false;
    ImportoBollo = {};
}
void TFTE_DatiBollo::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    BolloVirtuale = flag(n, "BolloVirtuale");
    ImportoBollo = importo(n, "ImportoBollo");
}

void TFTE_DatiCassaPrevidenziale::Reset()
{
    TipoCassa = 0;
    AlCassa = ImportoContributoCassa = AliquotaIVA = ImponibileCassa = {};
    Natura = 0;
    Ritenuta = false;
    RiferimentoAmministrazione.clear();
}
void TFTE_DatiCassaPrevidenziale::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    TipoCassa = codice(n, "TipoCassa", StrToTipoCassa);
    AlCassa = importo(n, "AlCassa");
    ImportoContributoCassa = importo(n, "ImportoContributoCassa");
    AliquotaIVA = importo(n, "AliquotaIVA");
    Natura = codice(n, "Natura", StrToNatura);
    ImponibileCassa = importo(n, "ImponibileCassa");
    Ritenuta = flag(n, "Ritenuta");
    RiferimentoAmministrazione = testo(n, "RiferimentoAmministrazione");
}

void TFTE_ScontoMaggiorazione::Reset()
{
    Tipo = 0;
    Percentuale = Importo = {};
}
void TFTE_ScontoMaggiorazione::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    Tipo = codice(n, "Tipo", StrToTipoScontoMaggiorazione);
    Percentuale = importo(n, "Percentuale");
    Importo = importo(n, "Importo");
}

void TFTE_DatiGeneraliDocumento::Reset()
{
    TipoDocumento = 0;
    Divisa.clear();
    Data = QDate();
    Numero.clear();
    DatiRitenuta.Reset();
    DatiBollo.Reset();
    DatiCassaPrevidenziale.Reset();
    Arrotondamento = ImportoTotaleDocumento = {};
    ImportoTotaleDocumentoPresente = false;
    Causale.clear();
    ScontoMaggiorazione.Reset();
}
void TFTE_DatiGeneraliDocumento::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    TipoDocumento = codice(n, "TipoDocumento", StrToTipoDocumento);
    Divisa = testo(n, "Divisa");
    Data = data(n, "Data");
    Numero = testo(n, "Numero");
    oggetto(n, "DatiRitenuta", DatiRitenuta);
    oggetto(n, "DatiBollo", DatiBollo);
    oggetto(n, "DatiCassaPrevidenziale", DatiCassaPrevidenziale);
    Arrotondamento = importo(n, "Arrotondamento");
    ImportoTotaleDocumento = importo(n, "ImportoTotaleDocumento");
    ImportoTotaleDocumentoPresente = !testo(n, "ImportoTotaleDocumento").trimmed().isEmpty();
    Causale = testo(n, "Causale");
    oggetto(n, "ScontoMaggiorazione", ScontoMaggiorazione);
}

void TFTE_CodiceArticolo::Reset()
{
    CodiceTipo.clear();
    CodiceValore.clear();
}
void TFTE_CodiceArticolo::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    CodiceTipo = testo(n, "CodiceTipo");
    CodiceValore = testo(n, "CodiceValore");
}

void TFTE_AltriDatiGestionali::Reset()
{
    TipoDato.clear();
    RiferimentoTesto.clear();
    RiferimentoNumero = {};
    RiferimentoData = QDate();
}
void TFTE_AltriDatiGestionali::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    TipoDato = testo(n, "TipoDato");
    RiferimentoTesto = testo(n, "RiferimentoTesto");
    RiferimentoNumero = importo(n, "RiferimentoNumero");
    RiferimentoData = data(n, "RiferimentoData");
}

void TFTE_DatiRiepilogo::Reset()
{
    AliquotaIVA = SpeseAccessorie = ImponibileImporto = Imposta = {};
    Natura = 0;
    EsigibilitaIVA = 0;
    RiferimentoNormativo.clear();
}
void TFTE_DatiRiepilogo::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    AliquotaIVA = importo(n, "AliquotaIVA");
    Natura = codice(n, "Natura", StrToNatura);
    SpeseAccessorie = importo(n, "SpeseAccessorie");
    ImponibileImporto = importo(n, "ImponibileImporto");
    Imposta = importo(n, "Imposta");
    EsigibilitaIVA = codice(n, "EsigibilitaIVA", StrToEsigibilitaIVA);
    RiferimentoNormativo = testo(n, "RiferimentoNormativo");
}

void TFTE_DettaglioPagamento::Reset()
{
    Beneficiario.clear();
    ModalitaPagamento = 0;
    ImportoPagamento = {};
    DataScadenzaPagamento = QDate();
    IBAN.clear();
    ABI.clear();
    CAB.clear();
    BIC.clear();
}
void TFTE_DettaglioPagamento::CaricaDaNodo(const NodoXml &n)
{
    Reset();
    Beneficiario = testo(n, "Beneficiario");
    ModalitaPagamento = codice(n, "ModalitaPagamento", StrToModalitaPagamento);
    ImportoPagamento = importo(n, "ImportoPagamento");
    DataScadenzaPagamento = data(n, "DataScadenzaPagamento");
    IBAN = testo(n, "IBAN");
    ABI = testo(n, "ABI");
    CAB = testo(n, "CAB");
    BIC = testo(n, "BIC");
}

// --- body: walk classes --------------------------------------------------------------------

void TFTE_DatiOrdineAcquisto::Reset()
{
    RiferimentoNumeroLinea.clear();
    IdDocumento.clear();
    Data = QDate();
    CodiceCIG.clear();
}
void TFTE_DatiOrdineAcquisto::CaricaDaNodo(const NodoXml &nodo)
{
    Reset();
    visita(nodo, [this](const NodoXml &n) {
        if (n.nomeLocaleUguale("RiferimentoNumeroLinea"))
            RiferimentoNumeroLinea.push_back(ValoreNodoInt(n));
        else if (n.nomeLocaleUguale("IdDocumento"))
            IdDocumento = ValoreNodoStr(n);
        else if (n.nomeLocaleUguale("Data"))
            Data = ValoreNodoData(n);
        else if (n.nomeLocaleUguale("CodiceCIG"))
            CodiceCIG = ValoreNodoStr(n);
    });
}

void TFTE_DatiFattureCollegate::Reset()
{
    RiferimentoNumeroLinea.clear();
    IdDocumento.clear();
    Data = QDate();
}
void TFTE_DatiFattureCollegate::CaricaDaNodo(const NodoXml &nodo)
{
    Reset();
    visita(nodo, [this](const NodoXml &n) {
        if (n.nomeLocaleUguale("RiferimentoNumeroLinea"))
            RiferimentoNumeroLinea.push_back(ValoreNodoInt(n));
        else if (n.nomeLocaleUguale("IdDocumento"))
            IdDocumento = ValoreNodoStr(n);
        else if (n.nomeLocaleUguale("Data"))
            Data = ValoreNodoData(n);
    });
}

void TFTE_DatiDDT::Reset()
{
    NumeroDDT.clear();
    DataDDT = QDate();
    RiferimentoNumeroLinea.clear();
}
void TFTE_DatiDDT::CaricaDaNodo(const NodoXml &nodo)
{
    Reset();
    visita(nodo, [this](const NodoXml &n) {
        if (n.nomeLocaleUguale("NumeroDDT"))
            NumeroDDT = ValoreNodoStr(n);
        else if (n.nomeLocaleUguale("DataDDT"))
            DataDDT = ValoreNodoData(n);
        else if (n.nomeLocaleUguale("RiferimentoNumeroLinea"))
            RiferimentoNumeroLinea.push_back(ValoreNodoInt(n));
    });
}

void TFTE_DatiGenerali::Reset()
{
    DatiGeneraliDocumento.Reset();
    DatiOrdineAcquisto.Reset();
    DatiFattureCollegate.Reset();
    DatiDDT.Reset();
}
void TFTE_DatiGenerali::CaricaDaNodo(const NodoXml &nodo)
{
    Reset();
    visita(nodo, [this](const NodoXml &n) {
        if (n.nomeLocaleUguale("DatiGeneraliDocumento"))
            DatiGeneraliDocumento.CaricaDaNodo(n);
        else if (n.nomeLocaleUguale("DatiOrdineAcquisto"))
            DatiOrdineAcquisto.Aggiungi().CaricaDaNodo(n);
        else if (n.nomeLocaleUguale("DatiFattureCollegate"))
            DatiFattureCollegate.Aggiungi().CaricaDaNodo(n);
        else if (n.nomeLocaleUguale("DatiDDT"))
            DatiDDT.Aggiungi().CaricaDaNodo(n);
    });
}

void TFTE_DettaglioLinee::Reset()
{
    NumeroLinea = 0;
    CodiceArticolo.Reset();
    Descrizione.clear();
    Quantita = PrezzoUnitario = PrezzoTotale = AliquotaIVA = {};
    UnitaMisura.clear();
    ScontoMaggiorazione.Reset();
    Natura = 0;
    RiferimentoAmministrazione.clear();
    AltriDatiGestionali.Reset();
}
void TFTE_DettaglioLinee::CaricaDaNodo(const NodoXml &nodo)
{
    Reset();
    bool articoloLetto = false, altriDatiLetti = false; // first only
    visita(nodo, [&](const NodoXml &n) {
        if (n.nomeLocaleUguale("NumeroLinea"))
            NumeroLinea = ValoreNodoInt(n);
        else if (n.nomeLocaleUguale("CodiceArticolo")) {
            if (!articoloLetto) {
                CodiceArticolo.CaricaDaNodo(n);
                articoloLetto = true;
            }
        } else if (n.nomeLocaleUguale("Descrizione"))
            Descrizione = ValoreNodoStr(n);
        else if (n.nomeLocaleUguale("Quantita"))
            Quantita = importoNodo(n);
        else if (n.nomeLocaleUguale("UnitaMisura"))
            UnitaMisura = ValoreNodoStr(n);
        else if (n.nomeLocaleUguale("PrezzoUnitario"))
            PrezzoUnitario = importoNodo(n);
        else if (n.nomeLocaleUguale("ScontoMaggiorazione"))
            ScontoMaggiorazione.Aggiungi().CaricaDaNodo(n);
        else if (n.nomeLocaleUguale("PrezzoTotale"))
            PrezzoTotale = importoNodo(n);
        else if (n.nomeLocaleUguale("AliquotaIVA"))
            AliquotaIVA = importoNodo(n);
        else if (n.nomeLocaleUguale("Natura"))
            Natura = StrToNatura(ValoreNodoStr(n));
        else if (n.nomeLocaleUguale("RiferimentoAmministrazione"))
            RiferimentoAmministrazione = ValoreNodoStr(n);
        else if (n.nomeLocaleUguale("AltriDatiGestionali")) {
            if (!altriDatiLetti) {
                AltriDatiGestionali.CaricaDaNodo(n);
                altriDatiLetti = true;
            }
        }
    });
}

void TFTE_BeniServizi::Reset()
{
    DettaglioLinee.Reset();
    DatiRiepilogo.Reset();
}
void TFTE_BeniServizi::CaricaDaNodo(const NodoXml &nodo)
{
    Reset();
    visita(nodo, [this](const NodoXml &n) {
        if (n.nomeLocaleUguale("DettaglioLinee"))
            DettaglioLinee.Aggiungi().CaricaDaNodo(n);
        else if (n.nomeLocaleUguale("DatiRiepilogo"))
            DatiRiepilogo.Aggiungi().CaricaDaNodo(n);
    });
}

void TFTE_DatiPagamento::Reset()
{
    CondizioniPagamento = 0;
    DettaglioPagamento.Reset();
}
void TFTE_DatiPagamento::CaricaDaNodo(const NodoXml &nodo)
{
    Reset();
    visita(nodo, [this](const NodoXml &n) {
        if (n.nomeLocaleUguale("CondizioniPagamento"))
            CondizioniPagamento = StrToCondizioniPagamento(ValoreNodoStr(n));
        else if (n.nomeLocaleUguale("DettaglioPagamento"))
            DettaglioPagamento.Aggiungi().CaricaDaNodo(n);
    });
}

void TFTE_FatturaElettronicaBody::Reset()
{
    DatiGenerali.Reset();
    DatiBeniServizi.Reset();
    DatiPagamento.Reset();
}
void TFTE_FatturaElettronicaBody::CaricaDaNodo(const NodoXml &nodo)
{
    Reset();
    visita(nodo, [this](const NodoXml &n) {
        if (n.nomeLocaleUguale("DatiGenerali")) {
            if (n.hasChildNodes())
                DatiGenerali.CaricaDaNodo(n);
        } else if (n.nomeLocaleUguale("DatiBeniServizi")) {
            if (n.hasChildNodes())
                DatiBeniServizi.CaricaDaNodo(n);
        } else if (n.nomeLocaleUguale("DatiPagamento"))
            DatiPagamento.Aggiungi().CaricaDaNodo(n);
    });
}

// --- root -------------------------------------------------------------------------------

void TFTE_FatturaElettronica::Reset()
{
    Header.Reset();
    Body.Reset();
}

void TFTE_FatturaElettronica::CaricaDaNodo(const NodoXml &documento)
{
    Reset();
    const NodoXml header = documento.figlio("FatturaElettronicaHeader");
    if (header.isNull())
        throw TFTE_Errore("FatturaElettronicaHeader non trovato");
    if (header.hasChildNodes())
        Header.CaricaDaNodo(header);
    const NodoXml body = documento.figlio("FatturaElettronicaBody");
    if (body.isNull())
        throw TFTE_Errore("FatturaElettronicaBody non trovato");
    if (body.hasChildNodes())
        Body.CaricaDaNodo(body);
}

} // namespace posting
