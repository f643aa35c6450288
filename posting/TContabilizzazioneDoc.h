#pragma once
// The invoice-posting engine: turns one invoice of the documents archive
// (FATTURE for sales, FATTURECAR for purchases) into the registrations that
// post it, held in memory: the document's own registration (subject,
// revenue or cost accounts, charges, stamp duty, withholding tax, VAT
// lines) and the registration of its stored RiBa instalments (their transfer
// to the bank or their collection). The analysis records its findings as
// errors (the document must not be posted) and warnings; the two write
// routines store what an analysis prepared.
//
// One engine per run: the posting road (ContabilizzazioneFatture) creates
// one for the analysis and one for the posting. Every statement is prepared
// once per run with bound parameters. The lookups of one run read one
// snapshot of the archive.
//
// Each write routine is one unit: the registration, its protocol check and
// the marks on its sources (the invoice's REGISTRATO and IDPNOTA, the
// instalments' CONTABILIZZATO, ID_CONTABILIZZATO and PAGATO) commit together
// through ledger::ScritturaRegistrazioni, or nothing of it is kept. A mark
// applies only to a source that is still unposted when the unit writes: a
// source another user posted meanwhile undoes the unit, and so does one he
// changed since the analysis read it (TLetturaDocumento).

#include "ledger/TCausale.h"
#include "ledger/TRegistrazione.h"
#include "platform/db/Database.h"
#include "schedule/RecordScadenze.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }
namespace schedule { class TDataModuleScadPagF; }

namespace posting {

// What the analysis tells the window about one document.
struct TInfoAnteprima {
    QString Linea;
    QDate DataDocumento;
    QDate DataRegistrazione;     // sales: the document date; purchases: DATAREGISTRAZIONE
    QDateTime ReceptionTime;     // purchases
    int32_t NProtocollo = 0;     // purchases
    QString NDocumento;
    QString TipoDocumento;
    QString CodiceSoggetto;
    QString RagSoc;
    int32_t CausaleContabile = 0;
    int32_t CausaleEffetti = 0;
    bool ContiNelleRighe = false;
    platform::Importo TotaleDaPagare;
    platform::Importo TotaleRate;
    uint8_t TipoEffetti = 0;     // 0 none/exception, 1 "Giro cassa", 2 "Incasso"
    int32_t Pagamento = 0;
};

// One prepared instalment as the analysis read it: its kind and grouping
// and, when grouped, its group's credit notes, resulting amount and carrier.
struct TRataLetta {
    bool Riba = false;
    bool Raggruppata = false;
    qint64 Gruppo = 0;
    qint64 NoteCredito = 0;
    platform::Importo ImportoGruppo;
    qint64 Portatore = 0;
    bool operator==(const TRataLetta &) const = default;
};

// What an analysis read of an invoice and of the instalments it prepared,
// that its registrations are built from: a write compares it with what is
// stored once it holds the rows, and refuses a document changed since.
struct TLetturaDocumento {
    // The invoice's header, one text per value (empty: not read).
    QStringList Testata;
    // Each prepared instalment's, by its key; its amount and due date are
    // those of its copy in Scadenze.
    std::map<int32_t, TRataLetta> Rate;
};

// One invoice as an analysis prepared it: what the preview shows of it, its
// findings, the registrations that post it and what they were built from.
// The writes take it back; the numbers the writer assigns stay in it.
struct AnteprimaDocumento {
    QString Id;
    TInfoAnteprima Info;
    // Errors (the document must not be posted) and warnings.
    QStringList Errori, Avvisi;
    // The document's registration and the instalments' (no date: none).
    ledger::TRegistrazione Documento;
    ledger::TRegistrazione Effetti;
    // The instalments the instalments' registration covers; each one's
    // Contabilizzato says whether it counted as already posted: only the
    // others are marked by its write.
    schedule::ArrayOfScadenze Scadenze;
    TLetturaDocumento Lettura;
    bool ConEffetti() const { return Effetti.PNota.DataRegistrazione.isValid(); }
};

// How a run posts: each document's entry and its bills' entry, the
// documents' entries alone, or the bills' entries alone of documents
// already posted. The users' settings keep it by its number.
enum class Modalita : int { DocumentiEdEffetti = 0, SoloDocumenti = 1, SoloEffetti = 2 };

struct TControPartita {
    QString Conto;
    platform::Importo Importo;
};
using TControPartite = std::vector<TControPartita>;

class TContabilizzazioneDoc : public QObject {
    Q_OBJECT
public:
    enum TipoDocumenti : int { Vendite = 0, Acquisti = 1 };

    TContabilizzazioneDoc(QObject *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TContabilizzazioneDoc() override;

    // Prepares the statements of the kind (0 sales, 1 purchases), then the
    // subject's (SettaTipoSoggetto with the same kind).
    void SettaTipoDocumenti(int tipo);
    // 0 customers, 1 suppliers, 2 none (the subject statement stays empty).
    void SettaTipoSoggetto(int tipo);
    void SettaModalita(Modalita modalita) { m_modalita = modalita; }
    Modalita ModalitaScelta() const { return m_modalita; }
    int TipoDocumenti() const { return m_tipo; }

    // On at creation: the stored instalments must add up to the total to pay.
    bool ControlloTotaleRate = true;

    // The company settings read at creation.
    QString CodIvaBollo;          // FTE_CodIVABollo
    bool EffettiSommaUniti = false;
    bool EffettiNoCheckCont = false;
    bool EffettiCliMultipli = false;
    bool EffettiCliConScad = false;

    // Analyses the invoice of that id into its preview. A database failure
    // is not caught.
    AnteprimaDocumento AnalizzaDocumento(const QString &id);

    // Write one registration of a preview with its marks, as one unit; a
    // failure throws db::Error with its reason for the memo, and nothing of
    // the unit is kept then. The numbers the writer assigned stay in the
    // preview. A document whose header (or, for the instalments' unit,
    // whose instalments) another user changed since the analysis is
    // refused, to be analysed again. The instalments of a collection
    // ("Incasso") are also marked paid.
    void ScriviRegistrazioneDocumento(AnteprimaDocumento &anteprima);
    void ScriviRegistrazioneEffetti(AnteprimaDocumento &anteprima);

    // Whether the invoice `id`, already posted, still has bills that "Solo
    // Effetti" would register: a posting cut short between the invoice's
    // entry and its bills' entry leaves it so, and the modes that post
    // documents no longer offer it. Analyses the invoice as "Solo Effetti"
    // does (the results of the last analysis are replaced); an invoice
    // with no instalment left unposted is not analysed.
    bool EffettiDaRegistrare(const QString &id);

    // Seconds a write waits for a lock (a register's turn included).
    int AttesaSecondi = 30;

    // The opposite side: "A" <-> "D" after upper-casing, else empty.
    static QString SezioneOpposta(const QString &sezione);

    // What the customer or supplier of an invoice is to pay, which its
    // instalments add up to: the net of the withholding tax when there is
    // one, else the document's total; for a sale, with the discount or
    // surcharge on the total and without the split-payment VAT (the public
    // body pays that to the State).
    static platform::Importo TotaleDaPagare(bool acquisti, const platform::Importo &totaleDocumento,
                                            const platform::Importo &nettoDaPagare,
                                            const platform::Importo &ritenuta,
                                            const platform::Importo &scontoMaggiorazione,
                                            const platform::Importo &ivaScissione);
    // The kind of the instalments of a document whose type has the
    // classification `classificazione` (TIPIDOC.FATTURANOTACREDITO): 1 for
    // a credit note ("N"), else 0. An invoice and a credit note may share
    // number, date and series: each has the instalments of its kind.
    static int TipoRate(const QString &classificazione);

    // The invoice's posting mark, the pair of SganciaRegistrazione: the
    // invoice `id` of the kind `tipo` posted by the entry `registrazione`
    // (a sale: FATTURE's REGISTRATO and IDPNOTA; a purchase: FATTURECAR's,
    // and its NREGISTRAZIONE, the entry's number `nRegistrazione`, null:
    // none), in `tr`, only while it is not posted yet. The rows marked: 0
    // when another user posted it first, or it is gone, and the caller
    // refuses its unit. The statement of each kind is prepared once and
    // carried into each unit's transaction.
    qint64 SegnaRegistrata(db::Transaction &tr, enum TipoDocumenti tipo, qint64 id, qint64 registrazione,
                           const QVariant &nRegistrazione);
    // The entry `codiceInterno` is going from the journal: the invoice it
    // posted (of either kind) is unposted again, its REGISTRATO, IDPNOTA
    // and, for a purchase, NREGISTRAZIONE cleared, so that it can be posted
    // anew. Runs in the caller's transaction, beside the entry's delete; an
    // entry that posted no invoice changes nothing. With
    // `effettiDallaFattura` (the setting by which a sales invoice's mark
    // also tells its bills posted) a sales invoice whose bills' entry is
    // still in the journal keeps REGISTRATO and only stops naming the entry.
    static void SganciaRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                                     bool effettiDallaFattura);
    // Whether the entry `codiceInterno` is the registration of an invoice of
    // the documents archive (sales or purchase), read in `tr`: that
    // invoice's instalments were made with the document and belong to it, so
    // they stay when the entry goes (the invoice is only unposted).
    static bool RegistraUnaFattura(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno);

protected:
    // An account and its side, as a document type configures a charge.
    struct ContoLato {
        QString conto, da;
    };
    // One of the invoice's five VAT slots, as the registration posts it.
    struct Castelletto {
        platform::Importo imponibile, imposta;
        int32_t codice = 0;
        bool scissione = false; // a sale's split-payment VAT: the customer does not pay it
    };
    // The working state of one analysis: what each step reads of the
    // archive and decides, handed on to the steps after it. The preview it
    // makes is the caller's, filled as the steps go (the lists and the info
    // are its own).
    struct Analisi {
        Analisi(const QString &documento, AnteprimaDocumento &r)
            : id(documento), anteprima(r), errori(r.Errori), avvisi(r.Avvisi), info(r.Info)
        {
        }
        QString id;
        AnteprimaDocumento &anteprima;
        QStringList &errori;
        QStringList &avvisi;
        TInfoAnteprima &info;

        // The invoice.
        QString linea, tipoDocumento, nDocumento, soggetto, causaleIncasso;
        QDate dataDocumento, dataRegistrazioneFattura;
        QDateTime receptionTime;
        bool registrato = false;
        bool protocolloVuoto = false;
        int32_t protocolloFattura = 0;
        int32_t pagamento = 0;
        platform::Importo speseBancarie, speseTrasporto, speseImballo, totaleImponibile, imponibileNetto, art15A,
            art15B, ritAcc, totaleDocumento, nettoDaPagare, scontoMaggiorazione, arrotondamento;
        QString codiciIva[5];
        platform::Importo imponibili[5], imposte[5];
        // The VAT slots and the amounts made of them.
        Castelletto slot[5];
        platform::Importo totaleIva, ivaScissione, importoDocumento;
        // The document type's posting configuration.
        bool configurato = false;
        ContoLato bancarie, trasporto, imballo, a15A, a15B, ritenuta;
        QString classificazione, causaleContabile, causaleGiro, codiceIvaArt15;
        int tipoIncasso = 0;
        // The reasons.
        ledger::TCausale causale, causaleEffetti;
        bool causaleDecodificata = false;
        bool causaleEffettiScelta = false;
        QString segnoIva, contoIva;
        // The subject.
        QString contoSoggetto, contropartita;
        // The stored instalments.
        schedule::ArrayOfScadenze memorizzate;
        // The protocol, and the key this run keeps when the document passes.
        int32_t protocollo = 0;
        std::tuple<QString, int, int, int> chiaveProtocollo;
        bool protocolloDaTenere = false;
        // The accounts of the rows.
        TControPartite contropartite;
        // The stamp duty's VAT code, once its row is posted.
        QString codiceBollo;
        // Whether the journal holds the bills' entry (-1: not read yet).
        int effettiInGiornale = -1;
    };

    // The steps of AnalizzaDocumento, in its order; each records its
    // findings in the analysis' lists. Reachable by a derived class so that
    // each step can be checked on its own.
    void azzeraRisultati(Analisi &a);
    bool leggiFattura(Analisi &a);            // false: no such invoice
    void castellettiIva(Analisi &a);
    void importoDocumento(Analisi &a);        // and the total to pay
    void leggiConfigurazione(Analisi &a);
    void classificazione(Analisi &a);
    void causaleContabilizzazione(Analisi &a);
    void causaleEffetti(Analisi &a);
    void soggetto(Analisi &a);
    void rateMemorizzate(Analisi &a);
    void eccezioniGiroEffetti(Analisi &a);
    void totaleNullo(Analisi &a);
    void codiciIvaMancanti(Analisi &a);
    void numeroProtocollo(Analisi &a);
    void contiDelleRighe(Analisi &a);
    void testataDocumento(Analisi &a);
    // The document's rows, in their order.
    void righeSoggettoEContropartite(Analisi &a);
    void righeSpese(Analisi &a);
    void righeArt15A(Analisi &a);
    void rigaArt15B(Analisi &a);
    void righeRitenuta(Analisi &a);
    void righeScissione(Analisi &a);
    void righeIva(Analisi &a);
    void rigaBollo(Analisi &a);
    void quadraturaDocumento(Analisi &a);
    // After both registrations: the books' period rules (block date, last
    // closing, printed journal) the writer will ask of each.
    void periodiChiusi(Analisi &a);
    void contiDellaRegistrazione(Analisi &a, const ledger::TMovimenti &righe, const QString &registrazione);
    // The instalments' registration, in its order.
    struct Effetto {
        QDate scadenza;
        platform::Importo importo;
    };
    std::vector<Effetto> effettiDaContabilizzare(Analisi &a);
    void testataEffetti(Analisi &a, const std::vector<Effetto> &effetti);
    void righeEffetti(Analisi &a, const std::vector<Effetto> &effetti);
    void differenzaTotaleDaPagare(Analisi &a);
    // With EffettiNoCheckCont: whether the journal holds the invoice's
    // bills' entry (the entry of the document without a VAT register).
    bool effettiInGiornale(Analisi &a);
    // The rows of the reason's one or two accounts for an amount.
    void righeCausaleEffetti(Analisi &a, const platform::Importo &importo, const QString &descrizione);

private:
    struct Dichiarazioni;
    void preparaLetture();
    bool decodificaCausale(const QString &codice, ledger::TCausale &causale);
    bool contoEsiste(const QString &conto);
    void decodificaConto(QString &conto, QString &descrizione);

    ledger::TDataModuleQuadrel *m_dm;
    std::unique_ptr<schedule::TDataModuleScadPagF> m_scad;
    enum TipoDocumenti m_tipo = Vendite;
    int m_tipoSoggetto = 0;
    Modalita m_modalita = Modalita::DocumentiEdEffetti;
    std::unique_ptr<Dichiarazioni> m_q;
    // The reasons and accounts of one run, read once.
    std::map<QString, ledger::TCausale> m_causali;
    std::map<QString, bool> m_conti;
    std::map<QString, std::pair<QString, QString>> m_contiDecodificati;

    // The protocols of the documents this run prepared: a second document
    // with one of them is refused like one already stored.
    std::set<std::tuple<QString, int, int, int>> m_protocolliPreparati;
};

} // namespace posting
