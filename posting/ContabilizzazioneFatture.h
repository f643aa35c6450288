#pragma once
// The invoice posting's road without its window: the invoices of a filter
// are analysed in a mode into what the preview lists (one row per document
// with its state, the findings for the memo, the counts), then the
// documents that passed are posted, each registration a unit of its own.
// Questions, notices and progress go through the Interlocutore; what the
// window shows comes back as values.
//
// The modes: "Documenti ed Effetti" posts each document and its bills,
// "Solo Documenti" the documents alone, "Solo Effetti" the bills alone of
// documents already posted. A posted invoice is offered again only to
// "Solo Effetti"; an invoice without bills never is.

#include "platform/core/Interlocutore.h"
#include "posting/FiltroFatture.h"
#include "posting/TContabilizzazioneDoc.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace posting {

// A preview row's state (its colour on screen), kept by the window as its
// number.
enum class StatoAnteprima : int { Pronto = 0, ConAvvisi = 1, ConAnomalie = 2 };

// One analysed invoice as the preview lists it.
struct RigaAnteprimaFattura {
    int Id = 0;
    TInfoAnteprima Info;
    QStringList Avvisi, Errori;
    StatoAnteprima Stato = StatoAnteprima::Pronto;
    // This run posts its bills: the mode takes bills and it has them.
    bool ConRegEffetti = false;
};

struct EsitoAnalisiFatture {
    // Every analysed invoice the mode offers, in the filter's order.
    std::vector<RigaAnteprimaFattura> Righe;
    // What the posting takes back: the rows without anomalies, in order.
    std::vector<AnteprimaDocumento> Preparati;
    QStringList Memo;
    int Pronti = 0;         // documents this mode posts
    int ConEffetti = 0;     // documents whose bills this mode posts
    int ConAvvisi = 0;
    int ConAnomalie = 0;
    // Invoices already posted whose bills a posting cut short left to "Solo
    // Effetti" (named in the memo, not listed).
    int EffettiSospesi = 0;
    // A database failure that ended the analysis, as its message: the rows
    // and the memo are those made before it, and nothing is to be posted.
    QString Errore;
};

struct EsitoContabilizzazioneFatture {
    QStringList Memo;
    int Generate = 0; // registrations written
    int Fallite = 0;  // registrations refused, each named in the memo
};

class ContabilizzazioneFatture {
public:
    ContabilizzazioneFatture(ledger::TDataModuleQuadrel &dataModule, enum TContabilizzazioneDoc::TipoDocumenti tipo,
                             Modalita modalita, bool controlloTotaleRate);

    // Analyses the filter's invoices; `io` hears the progress (0-100).
    EsitoAnalisiFatture Analizza(const FiltroFatture &filtro, const platform::Interlocutore &io) const;
    // Posts what an analysis in the same mode prepared, after asking
    // (nullopt: nothing to post, told; or the user said no); a document's
    // refusal is named in the memo and the run goes on. The numbers the
    // writer assigned stay in `preparati`.
    std::optional<EsitoContabilizzazioneFatture> Contabilizza(std::vector<AnteprimaDocumento> &preparati,
                                               const platform::Interlocutore &io) const;

    // Whether an invoice of the filter, posted or not, is analysed in this
    // mode: a posted one only for "Solo Effetti".
    bool DaAnalizzare(bool registrato) const { return !registrato || m_modalita == Modalita::SoloEffetti; }
    // Whether an analysed invoice is listed in this mode: "Solo Effetti"
    // lists only those with bills.
    bool DaElencare(const AnteprimaDocumento &a) const { return m_modalita != Modalita::SoloEffetti || a.ConEffetti(); }

    // What the preview's total line says after an analysis.
    static QString TestoTotaleDocumenti(Modalita modalita, qint64 pronti, qint64 conEffetti);

private:
    void prepara(TContabilizzazioneDoc &motore) const;
    QString intestazione(const QString &nDocumento, const QDate &data, const QString &linea,
                         const QString &fornitore) const;

    ledger::TDataModuleQuadrel &m_dm;
    enum TContabilizzazioneDoc::TipoDocumenti m_tipo;
    Modalita m_modalita;
    bool m_controlloTotaleRate;
};

} // namespace posting
