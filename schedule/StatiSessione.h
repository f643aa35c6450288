#pragma once
// The collection states an editing session gives its instalments: unpaid,
// paid, unpaid then paid (one instalment, or a group head with its
// members), payment request issued or paid for the whole session, and, on a
// historic snapshot, the same two "all" marks written into the live
// instalments while the snapshot still agrees with them.
//
// Each write runs in a transaction of its own: the session's main
// transaction, which other windows share, is never committed here.

#include "schedule/SessioniScadenze.h"

#include <QString>

namespace schedule { class TDataModuleScadPagF; }

namespace schedule {

// PAGATO of an instalment.
enum StatoPagato : int { Aperta = 0, Pagata = 1, Insoluta = 2, InsolutoPagato = 3 };

// The single marks of the session page.
enum class Segno { Insoluto, Pagato, PagInsoluto };

// The state the mark gives.
int NuovoStato(Segno segno);

// The refusal of a mark by the instalment's state (PAGATO, CONTABILIZZATO);
// empty when the mark may go on.
QString RifiutoPerStato(Segno segno, int pagato, int contabilizzato);

// What the "all paid" mark tells of the `n` unpaid instalments it left as
// they were; empty for none.
QString InsoluteLasciate(int n);

// Whether a mark needs a RiBa payment (mark unpaid, mark unpaid then paid).
bool RichiedeRiba(Segno segno);

class StatiSessione {
public:
    StatiSessione(TDataModuleScadPagF &dm, const ModoScadenze &modo) : m_dm(dm), m_modo(modo) {}

    // Gives the instalment `chiave` of the session (and, when it heads a
    // group, every member pointing to it) the state `pagato`; the rows
    // written.
    int Segna(qint64 sessione, qint64 chiave, int pagato);
    // Every row of the session: payment request issued.
    int TuttoRichiesta(qint64 sessione);
    // Every row that is not a group member: paid, but for the unpaid ones
    // (unpaid, unpaid then paid), which keep their state as the single mark
    // refuses them; `lasciate` gets how many.
    int TuttoPagato(qint64 sessione, int *lasciate = nullptr);

    // History: the snapshot rows that differ from the live instalments in
    // what the "all" mark reads (requested; or paid and grouped).
    int DifferenzeStorico(qint64 sessione, bool pagato);
    // History: the live instalments of the snapshot get the mark, the
    // differences looked for again in the same transaction; the rows
    // written, or -1 (nothing written) when there are some.
    // The unpaid live instalments keep their state, as TuttoPagato's rows.
    int TuttoStorico(qint64 sessione, bool pagato, int *lasciate = nullptr);

    // History: the snapshot rows whose posting would differ from the live
    // instalment (gone, posted, grouped, or a document field changed).
    int DifferenzeContabilizzazione(qint64 sessione);

    // A slip of a snapshot ("Contabilizza Distinta"): its rows not in a
    // group and not posted that its posting marks with `stato` (PAGATO or
    // EMESSARICHIESTAPAGAMENTO) as it posts them (`daSegnare`: those
    // without it), and, for PAGATO, those it leaves as they are and does
    // not post because their live instalment came back unpaid (state 2 or
    // 3) since the snapshot was stored (`insolute`).
    struct ApertiDistinta {
        int daSegnare = 0, insolute = 0;
    };
    ApertiDistinta ContaDistinta(qint64 sessione, const QString &stato);

    // The refusal of the mark `segno` on the session's instalment `chiave`,
    // read from the session: by its state (RifiutoPerStato), then, for the
    // marks that need one, without RiBa payment terms; empty when the mark
    // may go on or the instalment is not in the session (the mark then
    // says so).
    QString RifiutoSegno(qint64 sessione, qint64 chiave, Segno segno);

    // The payment terms' mode (MODALITAPAGAMENTO); null when the terms are
    // not coded.
    QVariant ModalitaPagamento(qint64 codicePagamento);

private:
    TDataModuleScadPagF &m_dm;
    ModoScadenze m_modo;
};

} // namespace schedule
