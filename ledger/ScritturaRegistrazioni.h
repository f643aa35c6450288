#pragma once
// Several generated registrations, their VAT protocol numbers and the marks
// the caller writes on their sources, as ONE transaction: everything is
// committed by Conferma, or nothing is kept.
//
//   ledger::ScritturaRegistrazioni s(dm);
//   s.Scrivi(vendita);
//   s.AssegnaNProtocolloPNota(QString::number(vendita.PNota.CodiceInterno), true);
//   s.Scrivi(giro);
//   db::Query mark(dm.Archivio(), &s.transazione(), "UPDATE ...");  // marks
//   s.Conferma();
//
// Leaving the scope without Conferma (an exception, an early return) undoes
// every registration, number and mark written through it. After Conferma
// the same object writes the next unit in a new transaction with the
// statements it has prepared (a run of many small units); after a failure
// it keeps nothing more. The protocol numbers follow the serialised
// assignment of AssegnazioneProtocollo: the turn of each register used is
// held until the transaction has ended, so that other users numbering the
// same register wait for it and neither a gap nor a duplicate can arise; so
// are the registration numbers, by the turn of each date used. The
// registration keys (a generator) are consumed also when the write is
// undone.
//
// It is the one door of the journal's writes (ledger/TScriviDBRegistrazione
// is its inside, reached by no other area): the automatic roads write their
// units through it, and the journal window, the closing's undo, the
// export's and the fiscal books' marks write through it in a transaction
// of their own (see the second constructor).
//
// Every automatic road writes its entries here, so this is where an entry
// that does not balance is stopped: Scrivi and Riscrivi refuse it
// (ErroreSquadratura, naming the document and the difference) before
// anything of it reaches the archive, and the whole unit is undone; so is a
// new entry without its year (ESERCIZIO). The journal window, where the
// user types an entry, has its own check. The period rules of the writer
// (ledger/RegolePeriodo.h) refuse an entry the same way (ErroreRegola), and
// are read again for each unit.

#include "ledger/ErroreScrittura.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/TurniRegistrazione.h"
#include "ledger/TRegistrazione.h"
#include "ledger/TurniProtocollo.h"
#include "platform/db/WriteScope.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace ledger { class TDataModuleQuadrel; }
namespace ledger { class TScriviDBRegistrazione; }

namespace ledger {

// An entry refused because its rows do not balance (or, new, it has no
// year).
class ErroreSquadratura : public db::Error {
public:
    using db::Error::Error;
};

// Empty when the rows balance (to the tenth of a cent, as the invoice
// analysis checks them), else the message that refuses the entry: its
// document (number and date, or the entry's date and reason when it has no
// document) and the difference. A row whose side is neither "D" nor "A"
// (which the balance would count as Avere) refuses the entry first, naming
// the row.
QString Squadratura(const TRegistrazione &registrazione);
// Empty when the entry carries its year ("C" current, "P" previous), else
// the message that refuses it. A new entry is never stored without one.
QString SenzaEsercizio(const TRegistrazione &registrazione);

// What the user must correct when a store is refused for what was typed: an
// entry that does not balance (ErroreSquadratura) or a text longer than its
// column allows. Empty for any other failure, which the caller reports as
// its own (an internal error with the database's text).
QString CorrezioneRichiesta(const db::Error &e);

class ScritturaRegistrazioni {
public:
    // A read-committed transaction of its own on the data module's archive;
    // `attesaSecondi` bounds each wait for a lock (a register's turn
    // included).
    explicit ScritturaRegistrazioni(TDataModuleQuadrel &dataModule, int attesaSecondi = 30);
    // Writes inside `delChiamante`, a transaction its caller owns and ends
    // (a journal window's, under the entry's row lock; a print's or an
    // export's, with its own record): nothing is committed or undone here,
    // and after a failure the caller undoes its transaction. The numbers of
    // the day's turns are held in `turni` when given (the caller lets them
    // go once its transaction has ended), else by this object: it must then
    // outlive the caller's commit. The period rules and the balance hold as
    // on every road; the automatic roads' year check does not (a customs-bill
    // transfer copies its bill's year, empty in older archives, and what the
    // user types is checked by the journal window's own rules first,
    // journal/RegoleMemorizzazione.h). Conferma, Annulla and
    // AssegnaNProtocolloPNota are the own unit's alone.
    ScritturaRegistrazioni(db::Database &archivio, db::Transaction &delChiamante, TurniRegistrazione *turni = nullptr);
    ~ScritturaRegistrazioni();
    ScritturaRegistrazioni(const ScritturaRegistrazioni &) = delete;
    ScritturaRegistrazioni &operator=(const ScritturaRegistrazioni &) = delete;

    // The transaction, for the caller's own writes (marks on the sources).
    db::Transaction &transazione()
    {
        unita();
        return *m_tr;
    }

    // The writer's Scrivi and the data module's protocol assignment, with
    // their messages, without committing. A failure undoes everything at
    // once, and Conferma then refuses: nothing written so far is kept. An
    // entry that does not balance is such a failure (ErroreSquadratura).
    void Scrivi(TRegistrazione &registrazione);
    // The writer's rewrite and delete, on the same terms. A rewrite keeps
    // the entry's number while its date stays (moved, it takes the new
    // date's next one, written back into the record). Elimina is false when
    // the header was not there. Their failures are ErroreScrittura (which
    // step) or ErroreRegola (a period rule, naming the entry).
    void Riscrivi(TRegistrazione &registrazione);
    bool Elimina(qint64 codiceInterno);
    // Deletes the header of an entry begun and never stored (the journal
    // window's placeholder: no rows); false when there is none.
    bool EliminaSeVuota(qint64 codiceInterno);
    // The export's mark, only while the entry carries none; false when it
    // did (or is gone).
    bool SegnaEsportata(qint64 codiceInterno, const QString &numeroExport);
    // The definitive prints' marks: as number `numero` of the journal book,
    // and as printed in a VAT register; false when the entry is gone.
    bool SegnaStampaGiornale(qint64 codiceInterno, qint64 numero);
    bool SegnaStampaRegistroIva(qint64 codiceInterno);
    int AssegnaNProtocolloPNota(const QString &codiceInterno, bool aggiornaRegistro);
    // The year-end closing's unit: its entries dated on the closing and on
    // the reopening date pass the last-closing rule (ledger/RegolePeriodo.h).
    void EccezioneChiusura(const QDate &chiusura, const QDate &apertura);

    // Commits everything, then lets the registers' turns go. Throws
    // db::Error after an earlier failure or when the commit fails.
    void Conferma();
    // Undoes everything now (also what the destructor does without Conferma).
    void Annulla() noexcept;

private:
    TScriviDBRegistrazione &scrittore();
    void unita();
    void verificaQuadratura(const TRegistrazione &registrazione);
    void fallita() noexcept;
    // One operation of the writer: a failure ends the own unit.
    template <class F>
    auto esegui(F &&f) -> decltype(f());
    TDataModuleQuadrel *m_dm = nullptr; // none over a caller's transaction
    db::Database &m_db;
    int m_attesa;
    bool m_fallita = false;
    std::optional<db::Transaction> m_propria; // the own unit's transaction
    db::Transaction *m_tr;                    // the one written in
    std::optional<db::WriteScope> m_scope; // the own unit being written, over m_tr
    TurniProtocollo m_turni;
    std::optional<TurniRegistrazione> m_turniPropri;
    TurniRegistrazione *m_turniRegistrazione = nullptr;
    std::unique_ptr<TScriviDBRegistrazione> m_scrittore;
    QDate m_eccChiusura, m_eccApertura;
};

} // namespace ledger
