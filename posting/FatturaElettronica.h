#pragma once
// The electronic invoice (FatturaPA) as a read-only object model: one class
// per element group of the published format, loaded from a parsed document
// and read by the import of issued invoices. Nothing here writes XML.
//
// Every class has Reset (each field to its empty value, the defaults of
// DatiTrasmissione, children reset, lists emptied) and CaricaDaNodo, which
// resets and then loads: "by name" classes look each field up as the first
// child element of that name; "walk" classes visit their element's children
// in document order (a scalar met twice keeps the last value, each
// occurrence of a list element appends one item). Elements are matched by
// local name: namespace prefixes are not compared.
//
// Values never fail: text that does not convert gives the empty value of its
// kind (0, no date, code 0). Amounts are kept as the decimals written in the
// file (TFTE_Importo), never as binary reals.

#include "posting/NodoXml.h"
#include "platform/core/Importo.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace posting {

// An amount of the file: the decimal exactly as written (digits and scale).
// It reads exactly the texts StrXMLToFloat accepts (optional sign, digits
// with at most one "." or "," and an optional exponent), anything else - or
// a value past 38 significant digits - is 0.
class TFTE_Importo {
public:
    TFTE_Importo() = default;
    static TFTE_Importo DaTesto(const QString &testo);

    bool isZero() const { return m_mantissa == 0; }
    // The exact value as "-1234.5600" (the scale as read, exponent applied).
    QString Testo() const;
    double toDouble() const;
    // Rounded once to `decimali` (0 to 4), halves away from zero
    // (Arrotonda). Past the range of platform::Importo: ImportoOverflow.
    platform::Importo Arrotonda(int decimali) const;

    // Exact sum and comparison (scales aligned first). A sum past 38 digits
    // throws std::overflow_error.
    TFTE_Importo operator+(const TFTE_Importo &o) const;
    TFTE_Importo &operator+=(const TFTE_Importo &o) { return *this = *this + o; }
    bool operator==(const TFTE_Importo &o) const;
    bool operator!=(const TFTE_Importo &o) const { return !(*this == o); }

private:
    __extension__ typedef __int128 i128;
    i128 m_mantissa = 0;
    int m_scala = 0; // 0 to 38
};

// The root's failure: the document element lacks the header or the body.
class TFTE_Errore : public std::runtime_error {
public:
    explicit TFTE_Errore(const char *what) : std::runtime_error(what) {}
};

// A list of owned elements with a cursor (-1: on none).
template <class T>
class TFTE_Array {
public:
    TFTE_Array() = default;
    TFTE_Array(const TFTE_Array &) = delete;
    TFTE_Array &operator=(const TFTE_Array &) = delete;

    // Appends a reset element and puts the cursor on it.
    T &Aggiungi()
    {
        m_elementi.push_back(std::make_unique<T>());
        m_cursore = int(m_elementi.size()) - 1;
        return *m_elementi.back();
    }
    T *Corrente() const { return Fine() ? nullptr : m_elementi[size_t(m_cursore)].get(); }
    bool Fine() const { return m_cursore < 0 || m_cursore >= int(m_elementi.size()); }
    void Reset()
    {
        m_elementi.clear();
        m_cursore = -1;
    }
    int Conteggio() const { return int(m_elementi.size()); }
    const T &Elemento(int i) const { return *m_elementi.at(size_t(i)); }
    int Cursore() const { return m_cursore; }

protected:
    std::vector<std::unique_ptr<T>> m_elementi;
    int m_cursore = -1;
};

// --- header --------------------------------------------------------------------

class TFTE_IDFiscale {
public:
    TFTE_IDFiscale() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    QString IdPaese;
    QString IdCodice;
};

class TFTE_ContattiTrasmittente {
public:
    TFTE_ContattiTrasmittente() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    QString Telefono;
    QString EMail;
};

class TFTE_DatiTrasmissione {
public:
    TFTE_DatiTrasmissione() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    TFTE_IDFiscale IdTrasmittente;
    int32_t ProgressivoInvio = 0;
    QString FormatoTrasmissione;
    QString CodiceDestinatario;
    QString PECDestinatario;
    TFTE_ContattiTrasmittente ContattiTrasmittente;
};

class TFTE_Anagrafica {
public:
    TFTE_Anagrafica() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    uint8_t TipoSoggetto = 0; // 1 a firm (Denominazione given), 2 a person, 0 after Reset
    QString Denominazione;
    QString Nome;
    QString Cognome;
};

class TFTE_DatiAnagrafici {
public:
    TFTE_DatiAnagrafici() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    TFTE_IDFiscale IdFiscaleIVA;
    QString CodiceFiscale;
    TFTE_Anagrafica Anagrafica;
    uint8_t RegimeFiscale = 0;
};

class TFTE_Sede {
public:
    TFTE_Sede() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    QString Indirizzo;
    QString CAP;
    QString Comune;
    QString Provincia;
    QString Nazione;
    QString NumeroCivico;
};

class TFTE_Soggetto {
public:
    TFTE_Soggetto() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    TFTE_DatiAnagrafici DatiAnagrafici;
    TFTE_Sede Sede;
};

class TFTE_FatturaElettronicaHeader {
public:
    TFTE_FatturaElettronicaHeader() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    TFTE_DatiTrasmissione DatiTrasmissione;
    TFTE_Soggetto CedentePrestatore;
    TFTE_Soggetto RappresentanteFiscale;
    TFTE_Soggetto CessionarioCommittente;
    bool RappresentanteFiscalePresente = false;
};

// --- body ------------------------------------------------------------------------

class TFTE_DatiRitenuta {
public:
    TFTE_DatiRitenuta() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    uint8_t TipoRitenuta = 0;
    TFTE_Importo ImportoRitenuta;
    TFTE_Importo AliquotaRitenuta;
    uint8_t CausalePagamento = 0;
};

class TFTE_DatiBollo {
public:
    TFTE_DatiBollo() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    bool BolloVirtuale = false;
    TFTE_Importo ImportoBollo;
};

class TFTE_DatiCassaPrevidenziale {
public:
    TFTE_DatiCassaPrevidenziale() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    uint8_t TipoCassa = 0;
    TFTE_Importo AlCassa;
    TFTE_Importo ImportoContributoCassa;
    TFTE_Importo AliquotaIVA;
    uint8_t Natura = 0;
    TFTE_Importo ImponibileCassa;
    bool Ritenuta = false;
    QString RiferimentoAmministrazione;
};

class TFTE_ScontoMaggiorazione {
public:
    TFTE_ScontoMaggiorazione() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    uint8_t Tipo = 0;
    TFTE_Importo Percentuale;
    TFTE_Importo Importo;
};
using TFTE_ScontoMaggiorazione_Array = TFTE_Array<TFTE_ScontoMaggiorazione>;

class TFTE_DatiGeneraliDocumento {
public:
    TFTE_DatiGeneraliDocumento() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    uint8_t TipoDocumento = 0;
    QString Divisa;
    QDate Data;
    QString Numero;
    TFTE_DatiRitenuta DatiRitenuta;
    TFTE_DatiBollo DatiBollo;
    TFTE_DatiCassaPrevidenziale DatiCassaPrevidenziale;
    TFTE_Importo Arrotondamento;
    TFTE_Importo ImportoTotaleDocumento;
    // The total is optional in the format and many files leave it out: its
    // absence (or an empty element) is not a total of 0.
    bool ImportoTotaleDocumentoPresente = false;
    QString Causale;
    TFTE_ScontoMaggiorazione ScontoMaggiorazione;
};

class TFTE_DatiOrdineAcquisto {
public:
    TFTE_DatiOrdineAcquisto() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo); // walk
    std::vector<int32_t> RiferimentoNumeroLinea;
    QString IdDocumento;
    QDate Data;
    QString CodiceCIG;
};
using TFTE_DatiOrdineAcquisto_Array = TFTE_Array<TFTE_DatiOrdineAcquisto>;

class TFTE_DatiFattureCollegate {
public:
    TFTE_DatiFattureCollegate() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo); // walk
    std::vector<int32_t> RiferimentoNumeroLinea;
    QString IdDocumento;
    QDate Data;
};
using TFTE_DatiFattureCollegate_Array = TFTE_Array<TFTE_DatiFattureCollegate>;

class TFTE_DatiDDT {
public:
    TFTE_DatiDDT() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo); // walk
    QString NumeroDDT;
    QDate DataDDT;
    std::vector<int32_t> RiferimentoNumeroLinea;
};
using TFTE_DatiDDT_Array = TFTE_Array<TFTE_DatiDDT>;

class TFTE_DatiGenerali {
public:
    TFTE_DatiGenerali() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo); // walk
    TFTE_DatiGeneraliDocumento DatiGeneraliDocumento;
    TFTE_DatiOrdineAcquisto_Array DatiOrdineAcquisto;
    TFTE_DatiFattureCollegate_Array DatiFattureCollegate;
    TFTE_DatiDDT_Array DatiDDT;
};

class TFTE_CodiceArticolo {
public:
    TFTE_CodiceArticolo() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    QString CodiceTipo;
    QString CodiceValore;
};

class TFTE_AltriDatiGestionali {
public:
    TFTE_AltriDatiGestionali() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    QString TipoDato;
    QString RiferimentoTesto;
    TFTE_Importo RiferimentoNumero;
    QDate RiferimentoData;
};

class TFTE_DettaglioLinee {
public:
    TFTE_DettaglioLinee() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo); // walk
    int32_t NumeroLinea = 0;
    TFTE_CodiceArticolo CodiceArticolo;
    QString Descrizione;
    TFTE_Importo Quantita;
    QString UnitaMisura;
    TFTE_Importo PrezzoUnitario;
    TFTE_ScontoMaggiorazione_Array ScontoMaggiorazione;
    TFTE_Importo PrezzoTotale;
    TFTE_Importo AliquotaIVA;
    uint8_t Natura = 0;
    QString RiferimentoAmministrazione;
    TFTE_AltriDatiGestionali AltriDatiGestionali;
};
using TFTE_DettaglioLinee_Array = TFTE_Array<TFTE_DettaglioLinee>;

class TFTE_DatiRiepilogo {
public:
    TFTE_DatiRiepilogo() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    TFTE_Importo AliquotaIVA;
    uint8_t Natura = 0;
    TFTE_Importo SpeseAccessorie;
    TFTE_Importo ImponibileImporto;
    TFTE_Importo Imposta;
    uint8_t EsigibilitaIVA = 0;
    QString RiferimentoNormativo;
};

// The VAT summary: the one list a reader walks with Primo / Successivo.
class TFTE_DatiRiepilogo_Array : public TFTE_Array<TFTE_DatiRiepilogo> {
public:
    void Primo() { m_cursore = m_elementi.empty() ? -1 : 0; }
    void Successivo()
    {
        if (m_cursore >= 0 && m_cursore < int(m_elementi.size()))
            ++m_cursore;
    }
};

class TFTE_BeniServizi {
public:
    TFTE_BeniServizi() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo); // walk
    TFTE_DettaglioLinee_Array DettaglioLinee;
    TFTE_DatiRiepilogo_Array DatiRiepilogo;
};

class TFTE_DettaglioPagamento {
public:
    TFTE_DettaglioPagamento() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo);
    QString Beneficiario;
    uint8_t ModalitaPagamento = 0;
    TFTE_Importo ImportoPagamento;
    QDate DataScadenzaPagamento;
    QString IBAN;
    QString ABI;
    QString CAB;
    QString BIC;
};
using TFTE_DettaglioPagamento_Array = TFTE_Array<TFTE_DettaglioPagamento>;

class TFTE_DatiPagamento {
public:
    TFTE_DatiPagamento() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo); // walk
    uint8_t CondizioniPagamento = 0;
    TFTE_DettaglioPagamento_Array DettaglioPagamento;
};
using TFTE_DatiPagamento_Array = TFTE_Array<TFTE_DatiPagamento>;

class TFTE_FatturaElettronicaBody {
public:
    TFTE_FatturaElettronicaBody() { Reset(); }
    void Reset();
    void CaricaDaNodo(const NodoXml &nodo); // walk
    TFTE_DatiGenerali DatiGenerali;
    TFTE_BeniServizi DatiBeniServizi;
    TFTE_DatiPagamento_Array DatiPagamento;
};

// The root: takes the document element (whatever its name).
class TFTE_FatturaElettronica {
public:
    TFTE_FatturaElettronica() { Reset(); }
    void Reset();
    // Loads the header and the first body; a document element without a
    // header or a body child throws TFTE_Errore, keeping what was loaded.
    void CaricaDaNodo(const NodoXml &documento);
    TFTE_FatturaElettronicaHeader Header;
    TFTE_FatturaElettronicaBody Body;
};

} // namespace posting
