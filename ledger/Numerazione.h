#pragma once
// The numbering: the one writer of the register counters (a VAT register's
// last protocol in REGIVA, the registers' turn rows in
// PROTOCOLLOASSEGNAZIONE). Whoever else sets a counter calls it here, in the
// caller's transaction where one is given, so that a counter is written one
// way whatever road reaches it. The numbers a registration carries
// (PNOTA.NREGISTRAZIONE, PNOTA.NPROTOCOLLO) are decided here and under the
// turns beside it, and set through the registration writer
// (TScriviDBRegistrazione::ScriviNRegistrazione, ::ScriviNProtocollo) in the
// same transaction. Beside it, the reads of the next registration and
// protocol numbers and a protocol given back.
//
// The assignments themselves (which number, under which turn) are
// AssegnazioneProtocollo and TurniRegistrazione.

#include "framework/forms/TableSql.h"
#include "platform/db/Database.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace ledger {

class Numerazione {
public:
    // Sets the register's last protocol in `tr`; `messaggioAssente` is the
    // error when the register is no longer there (nothing written).
    static void ScriviUltimoProtocollo(db::Transaction &tr, const QString &tipo, int numero, qint64 protocollo,
                                       const QString &messaggioAssente);
    // Raises the register's last protocol to `protocollo` only where it is
    // lower, so that neither a lower number nor an older reading of another
    // user's number is ever stored; in a read-committed transaction of its
    // own, tried again while another user holds the register's row (up to
    // six times, waiting for it up to `attesaSecondi` in all, 0 the
    // connection's wait), committed. Errors: db::Error, nothing written.
    static void AlzaUltimoProtocollo(db::Database &archivio, const QString &tipo, int numero, qint64 protocollo,
                                     int attesaSecondi = 30);
    // The same in the caller's transaction, for a road that writes an entry
    // under the register's turn: the counter rises with the entry or not at
    // all, waiting for the register's row as the transaction's lock timeout
    // says. A register no longer there is left alone (nothing to raise).
    static void AlzaUltimoProtocollo(db::Transaction &tr, const QString &tipo, int numero, qint64 protocollo);

    // The register's turn: its row of PROTOCOLLOASSEGNAZIONE updated to
    // itself in `turno` (the statement waits while another transaction
    // holds it). False: the register has no row yet (CreaTurnoRegistro).
    static bool PrendiTurnoRegistro(db::Database &archivio, db::Transaction &turno, const QString &tipo,
                                    const QVariant &numero);
    // Adds the register's turn row, committed at once; one another writer
    // added meanwhile is fine.
    static void CreaTurnoRegistro(db::Database &archivio, const QString &tipo, const QVariant &numero,
                                  int attesaSecondi);

    // The protocol assignment's statements (AssegnazioneProtocollo), kept
    // prepared on the connection; parameters by position.
    // A pass's first step in the turn: (tipo, numero, inizio, fine, escluso,
    // registro, passo, n) -> (TURNO, BIGLIETTO, NUOVO, REGISTRO, PRIMA).
    static db::Query &PassoProtocollo(db::Database &archivio, db::Transaction &turno);
    // The entry's number is set by the registration writer's statement
    // (TScriviDBRegistrazione::ScriviNProtocollo).
    // Inside the caller's transaction: (biglietto, registro, n, tipo,
    // numero) -> (BIGLIETTO).
    static db::Query &ChiusuraProtocolloDelChiamante(db::Database &archivio, db::Transaction &tr);
    // A failed assignment puts the register's earlier last number back,
    // while it still stands on `protocollo`.
    static void RipristinaUltimoProtocollo(db::Database &archivio, db::Transaction &turno, const QVariant &prima,
                                           qint64 protocollo, const QString &tipo, const QString &numero);

    // --- the register window's rows ---------------------------------------------
    // The rows the VAT registers' table window keeps, in the caller's
    // transaction (the one that holds the register's lock), each answering
    // the rows it hit: a new register's placeholder (its CODICE and NUMERO),
    // the store of the window's fields on the register `tipo` `numero`
    // (every column its edit frame shows, the last protocol among them), and
    // the register's delete. The columns of `valori` are the window's code
    // constants, never data; every value is bound.
    static qint64 InserisciRegistro(db::Transaction &tr, const std::vector<TAssegnazione> &valori);
    static qint64 ScriviRegistro(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &tipo,
                                 const QString &numero);
    static qint64 EliminaRegistro(db::Transaction &tr, const QString &tipo, const QString &numero);
};

// Highest registration number committed on the date plus one; an entry key
// other than 0 is left out of the count (an entry takes no number from
// itself). Read through the connection's kept read-committed transaction.
qint64 NRegistrazioneSuccessiva(db::Database &archivio, const QDate &data, qint64 escludiCodiceInterno = 0);

// Highest protocol number of the register in the year plus one; an entry
// key other than 0 is left out of the count.
qint64 NProtocolloSuccessivo(db::Database &archivio, const QString &tipoRegistro, const QString &numeroRegistro,
                             int anno, qint64 escludiCodiceInterno = 0);
// The same in a read-committed transaction of the caller.
qint64 NProtocolloSuccessivo(db::Database &archivio, db::Transaction &readCommitted, const QString &tipoRegistro,
                             const QString &numeroRegistro, int anno, qint64 escludiCodiceInterno = 0);

// An entry that goes gives its protocol number back: the register's last
// number steps down by one only while it still stands on `protocollo` (a
// later number already given keeps it). In the caller's transaction.
void RestituisciProtocollo(db::Database &archivio, db::Transaction &tr, const QString &tipoRegistro,
                           qint64 numeroRegistro, qint64 protocollo);

} // namespace ledger
