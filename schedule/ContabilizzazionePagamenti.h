#pragma once
// The preview of an editing session's instalments ready to post, and the
// entries composed (one for all, or one per instalment) and written with
// the marks of the instalments they post.

#include "ledger/TRegistrazione.h"
#include "platform/core/Importo.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/SessioniScadenze.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace schedule {

// One instalment of the preview.
struct RigaAnteprima {
    QDate dataDoc;
    QString numeroDoc, lineaDoc, soggetto;
    platform::Importo importoRata;
    QDate dataScad, dataContabilizzazione;
    QString tipoPag;
    int codicePagamento = 0, numeroRata = 0;
    QString codiceSoggetto, conto, note;
    bool contoCodificato = false, soggettoCodificato = false;
    qint64 codiceInterno = 0;
    bool capogruppo = false; // heads a group of the session
    bool notaCredito = false; // a credit note's (TIPODOC 1): a refund, money leaving the bank
};

class ContabilizzazionePagamenti {
public:
    // `storico`: the state and the posted mark are read and written on the
    // live instalments (a historic snapshot); otherwise on the session copy
    // (and the live instalment with it). `emissione`: issued instead of paid.
    ContabilizzazionePagamenti(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo, qint64 sessione, bool storico,
                               bool emissione);

    // A historic snapshot `VistaDistinta` posted from its session copy
    // ("Contabilizza Distinta"): its rows paid (or issued) and its open
    // ones, which the posting marks paid (or issued) with their entries, in
    // the session, the live instalment and the snapshot (its other columns
    // may be stale); not those whose live instalment came back unpaid since
    // (for paid ones), which stay as they are.
    bool Distinta = false;
    qint64 VistaDistinta = 0;

    // The bound of each wait for another user's write (an instalment, a
    // session holding one, a register's turn).
    int AttesaSecondi = 30;

    // The company setting TipoControlloContabScad read: issued instalments
    // are posted when it is "1" (or in the issue mode, for customers).
    bool ControlloSuEmissione() const;

    std::vector<RigaAnteprima> CaricaAnteprima();

    // The checks of the rows (parties and their accounts, one date for a
    // single entry) and of the reason; the refusal, empty when the run may
    // start. Fills `causale`.
    QString Verifica(const std::vector<RigaAnteprima> &righe, const QString &testoCausale, bool unica,
                     CausalePagamento &causale);

    // The entries of the run, in the preview's order: one for all, or one
    // per instalment; either way each instalment carries the reason's
    // expenses (ImportoConto1), so the bank's row is what reached it.
    // `stdContabScad` 1: the grouped description.
    std::vector<ledger::TRegistrazione> Componi(const std::vector<RigaAnteprima> &righe, const CausalePagamento &causale,
                                        bool unica, int stdContabScad);

    // Writes the entries with the marks of their instalments, all in one
    // transaction; `progresso` (done, total) after each entry. Throws
    // db::Error, nothing kept. The keys of the entries come back in them.
    // The session keeps its lock on its instalments all along: the lock is
    // the session's one row (BlocchiSessioni), which the write never meets,
    // since the checks of the other sessions leave the session's own out;
    // so no other user takes the instalments half way through the run.
    void Scrivi(std::vector<ledger::TRegistrazione> &registrazioni, const std::vector<RigaAnteprima> &righe, bool unica,
                const std::function<void(int, int)> &progresso = {});

    // "EF.FT. n.12+13-14 sc.31/01/2024": the documents of a group head's
    // members (or the instalment's own) and its due date.
    QString ComponiDescrSupplStd2(qint64 chiave);

private:
    ledger::TDataModuleQuadrel &m_dm;
    ModoScadenze m_modo;
    qint64 m_sessione;
    bool m_storico, m_emissione;
};

} // namespace schedule
