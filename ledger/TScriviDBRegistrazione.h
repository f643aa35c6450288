#pragma once
// The registration writer, the inside of ledger::ScritturaRegistrazioni (the
// one door of the journal's writes: no window nor any other area's file
// reaches this header; the layers' check refuses it): every journal entry
// reaches the archive through it, whether generated or typed in the journal window, stored new,
// rewritten or deleted; no other code writes PNOTA or PNOTAMOV, and the
// header's columns are listed once, here. The ways PNOTA changes: a header
// written whole (Scrivi, Riscrivi), deleted (Elimina, EliminaSeVuota), its
// number of the day and its VAT protocol (ScriviNRegistrazione,
// ScriviNProtocollo, for the numbering), the export's mark (SegnaEsportata)
// and the definitive prints' mark (SegnaStampa...); PNOTAMOV's rows are
// written and deleted with their header. Each statement is prepared on
// first use and reused for every registration and row. By default each Scrivi commits
// (retaining) or undoes its whole registration; a writer made to write in
// its caller's transaction commits nothing and undoes nothing, so that
// several registrations and their marks end together (see
// ledger/ScritturaRegistrazioni.h).

#include "ledger/ErroreScrittura.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/TurniRegistrazione.h"
#include "ledger/TRegistrazione.h"
#include "platform/db/Database.h"

#include <QObject>

#include <QDate>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ledger { class TDataModuleQuadrel; }

namespace ledger {

class TScriviDBRegistrazione : public QObject {
    Q_OBJECT
public:
    // Who ends the writes: the writer after each registration, or the
    // owner of the transaction, once for all of them.
    enum class Conferma { OgniRegistrazione, DalChiamante };

    // With Conferma::DalChiamante the registration numbers' turns are kept
    // in `turni` (the caller lets them go once its transaction has ended),
    // or in the writer until it is destroyed when none is given.
    TScriviDBRegistrazione(QObject *owner, TDataModuleQuadrel &dataModule, db::Transaction &transazione,
                           Conferma conferma = Conferma::OgniRegistrazione,
                           ledger::TurniRegistrazione *turni = nullptr);
    // The same on an archive reached without a data module.
    TScriviDBRegistrazione(QObject *owner, db::Database &archivio, db::Transaction &transazione,
                           Conferma conferma = Conferma::OgniRegistrazione,
                           ledger::TurniRegistrazione *turni = nullptr);
    ~TScriviDBRegistrazione() override;

    // The step of a rewrite or a delete that failed, and its error.
    using Passo = PassoScrittura;
    using Errore = ErroreScrittura;

    // Writes one registration and commits with retaining. A key left 0 is
    // assigned first and stays in the record, also on failure. A number
    // left 0 is assigned once the header and its rows are written, in the
    // date's turn (ledger/TurniRegistrazione.h), held from then until
    // the registration is committed: two writers never give one number
    // twice on a date, and a failure leaves no gap (nor a number in the
    // record).
    // Errors are Errore with the writer's messages; nothing of the
    // registration is left in the archive then. With Conferma::DalChiamante
    // nothing is committed or undone here: after a failure the caller must
    // undo its transaction. The registration numbers then also count the
    // registrations this writer wrote in the transaction so far (the numbers
    // of the data module see committed entries only).
    void Scrivi(TRegistrazione &registrazione);

    // Rewrites a stored registration (key `CodiceInterno`): its rows are
    // replaced (deleted, then written again numbered 1, 2, 3 ... in list
    // order) and every column of its header is written from the record, as
    // Scrivi writes them. It keeps its number while its date stays; moved to
    // another date (or without a number) it takes that date's next number in
    // the date's turn, written back into the record. Errors: Errore, with
    // "Errore interno durante l'azzeramento dei movimenti:", "... il
    // salvataggio dei movimenti:" or "... il salvataggio dei dati:", a
    // carriage return and the database's text (a header that is gone is an
    // error too). Committing and undoing as Scrivi.
    //
    // A rewrite keeps one party on the entry, its bills and its document:
    // the party of the posting of an invoice of the documents archive stays
    // the invoice's (corrected on the document, posted again), and the
    // party of the header moves only with the row of its account (a header
    // of another customer or supplier than the one the row's account
    // belongs to would have the bills ask one party and the ledger
    // another). Both are refused as ErroreRegola, nothing written.
    void Riscrivi(TRegistrazione &registrazione);

    // Deletes a registration, rows first. False when its header was not
    // there (any rows left without it are gone all the same). Errors:
    // Errore with the database's own text; `passo` tells rows from header.
    // Committing and undoing as Scrivi.
    bool Elimina(qint64 codiceInterno);
    // Deletes the header of an entry begun and never stored: a placeholder
    // (only its date, number, year and reason: see EspressioneSegnaposto)
    // without rows; false when there is no such header (an entry stored
    // meanwhile stays). Committing and undoing as Scrivi.
    bool EliminaSeVuota(qint64 codiceInterno);

    // Marks a registration as exported with the export's number (INFO1),
    // only while it carries no mark (INFO1 NULL or empty); false when it
    // did (or is gone).
    // Committing and undoing as Scrivi.
    bool SegnaEsportata(qint64 codiceInterno, const QString &numeroExport);

    // The mark the definitive prints of the fiscal books leave on a printed
    // registration (NRIGABOLLATO), in the values the journal window's print
    // lock reads: 0 not printed; 1000000 printed in a VAT register only;
    // 1000000 + n printed in a VAT register and as number n of the journal
    // book; any other positive n printed as number n of the journal book.
    // The journal book's print keeps the VAT register's part of the mark
    // (a number past 999999 is kept as 999999, still read as printed in the
    // journal); the VAT register's print keeps the journal's number. False
    // when the registration is gone. Committing and undoing as Scrivi.
    bool SegnaStampaGiornale(qint64 codiceInterno, qint64 numero);
    bool SegnaStampaRegistroIva(qint64 codiceInterno);

    // --- the numbers a registration carries -----------------------------
    // Set here for the numbering (ledger::Numerazione and the assignments
    // beside it), in the transaction it gives, under the turn it holds:
    // which number, and when, is the numbering's.
    //
    // The registration's number of the day (NREGISTRAZIONE), in `tr`.
    // Errors: db::Error when the registration is not there.
    static void ScriviNRegistrazione(db::Database &archivio, db::Transaction &tr, qint64 codiceInterno,
                                     qint64 numero);
    // The statement that sets the registration's VAT protocol (NPROTOCOLLO)
    // in `tr`, kept prepared on the connection so that the assignment
    // prepares it before it takes the register's turn; parameters by
    // position: (n, codice, conta, tipo, numero, inizio, fine) -> (RIGHE,
    // N), N the number written (with conta 1 at least the highest this
    // transaction sees on the register in the year plus one), RIGHE the rows
    // it hit.
    static db::Query &ScriviNProtocollo(db::Database &archivio, db::Transaction &tr);

    // --- the period rules (ledger/RegolePeriodo.h) ---------------------------
    // Scrivi, Riscrivi and Elimina refuse an entry against them (ErroreRegola,
    // before anything of it is written; a header without rows, the journal
    // window's placeholder, holds nothing of the books and passes); so is a
    // VAT settlement period that is no month or year. They are read once per
    // unit: after each registration with Conferma::OgniRegistrazione, else
    // until NuovaUnita (the caller's transaction has ended). A new entry
    // that takes its date's turn first in its unit has them read with the
    // turn (one exchange for both) and asked right after it.
    void NuovaUnita() { m_regole.NuovaUnita(); }
    // The year-end closing's unit and its undo: see RegolePeriodo.
    void EccezioneChiusura(const QDate &chiusura, const QDate &apertura)
    {
        m_regole.EccezioneChiusura(chiusura, apertura);
    }

private:
    // The stored header as the rules read it; none when it is gone.
    std::optional<RegolePeriodo::Memorizzata> memorizzata(qint64 codiceInterno);
    // Empty when the rewrite keeps the entry, its customer's or supplier's
    // row and its document on one party, else the message that refuses it.
    QString rifiutoSoggetto(const TRegistrazione &registrazione);
    QString rifiutoDocumento(const TPNota &p, const TPNota &memorizzata);
    // The invoice of the documents archive (FATTURE, FATTURECAR) whose
    // posting the entry is: its number, date and series as a message names
    // them.
    struct FatturaArchivio {
        QString numero, data, linea;
    };
    std::optional<FatturaArchivio> fatturaArchivio(const char *tabella, qint64 chiave);
    db::Query &query(const QString &sql);
    // One mark on one entry: the statement with its values bound, run in
    // the writer's transaction; true when a row took it.
    bool Segna(const QString &sql, const std::function<void(db::Query &)> &lega);
    void scriviRighe(const TRegistrazione &registrazione, bool digitata,
                     const std::function<void(int, const db::Error &)> &errore);
    void chiudi(bool ok);
    // The date's number on a header this transaction has written.
    void numera(qint64 codiceInterno, qint64 numero);

    db::Database &m_db;
    db::Transaction &m_tr;
    RegolePeriodo m_regole{m_db, m_tr};
    Conferma m_conferma;
    std::map<QDate, int> m_ultimiNumeri; // per date, Conferma::DalChiamante only
    std::unique_ptr<ledger::TurniRegistrazione> m_turniPropri;
    ledger::TurniRegistrazione *m_turni = nullptr;
    qint64 m_chiaveInMano = 0; // a registration key drawn ahead
    std::map<QDate, qint64> m_ultimiDati; // the last number given per date
};

} // namespace ledger
