#pragma once
// The assignment of a VAT protocol number to a stored entry.
//
// The assignment is serialised per register through the register's row of
// PROTOCOLLOASSEGNAZIONE (taken by an update in a waiting transaction, so
// that concurrent assignments queue up): the numbers of one register and
// year are the highest in use plus one and run without gaps or duplicates.
// A ticket generator (GENSUPPNPROTOCOLLOPNOTA), drawn in the turn and read
// again once the number is committed and the turn let go, still tells an
// assignment that another program's assignment (one that does not take the
// turn) started meanwhile: the module's own assignments advance it by a
// whole step, other programs by one. The assignment then runs again: it
// keeps its number while no other entry holds it, else it takes the next
// one, up to a bounded number of passes.
//
// The register's last number (REGIVA) is written before the entry's number
// and a register row held by another user stops the assignment, after a
// short wait, with nothing committed.
//
// An assignment inside a caller's transaction (several registrations that
// must end together) commits nothing: its number and the register's last
// number are written in that transaction, and the register's turn is kept
// in a TurniProtocollo until the caller's transaction has ended.

#include "ledger/TurniProtocollo.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace ledger {

class AssegnazioneProtocollo {
public:
    // `transazione` reads the entry, writes its number and is committed with
    // retaining; the tickets are drawn and read in the register's turn.
    // (`principale`, the session's main transaction, is kept for the callers
    // and is not used.)
    AssegnazioneProtocollo(db::Database &archivio, db::Transaction &principale, db::Transaction &transazione);
    // Inside the caller's `transazione`, which the assignment never commits
    // nor undoes; the turns stay in `turni`. The caller's transaction should
    // be read committed: a snapshot older than another user's last
    // assignment on the register meets an update conflict on the register.
    AssegnazioneProtocollo(db::Database &archivio, db::Transaction &principale, db::Transaction &transazione,
                           TurniProtocollo &turni);

    // Passes after the first before giving up.
    static constexpr int MassimoRipetizioni = 20;
    // Seconds an assignment waits for another one on the same register.
    int AttesaSecondi = 30;
    // Seconds it waits for the register's row held by another user (the
    // register window locks it while it is edited) before it stops with
    // nothing committed; the register's turn is held meanwhile.
    int AttesaRegistroSecondi = 1;

    // Points at which a test can act between the steps of a pass.
    enum class Punto { BigliettoPreso, NumeroScritto };
    std::function<void(Punto, int passaggio)> Osservatore;

    int Assegna(const QString &codiceInterno, bool aggiornaRegistro);

    // What the first step of a pass does to the register's last number:
    // 0 nothing, 1 writes it (an assignment that commits its own number),
    // 2 only finds out that the register's row is free (the first time a
    // caller's transaction reaches the register).
    static int RegistroNelPasso(bool aggiornaRegistro, bool delChiamante, bool registroGiaScritto);
    // The number a pass keeps while no other entry holds it (null: none).
    static QVariant NumeroDaTenere(int passaggio, bool delChiamante, qint64 numero);
    // Whether only the module's own assignments drew a ticket between the
    // two readings (else another program may have taken the same number).
    static bool SoloDelModulo(qint64 bigliettoPreso, qint64 bigliettoRiletto);

protected:
    // One assignment's working state, from one step to the next.
    struct Lavoro {
        qint64 chiave = 0;
        QString tipo, numero;
        int anno = 0;
        bool aggiornaRegistro = false;
        bool delChiamante = false;
        std::unique_ptr<db::Transaction> turnoProprio;
        db::Transaction *turno = nullptr;
        int registroNelPasso = 0;
        bool registroScritto = false;
        QVariant registroPrima;
        bool ritentatoRegistro = false;
        qint64 n = 0;
        db::Query *passo = nullptr, *scrivi = nullptr, *chiusura = nullptr;
    };
    // What one pass's first step read in the turn.
    struct Passo {
        qint64 biglietto = 0;
        qint64 nuovo = 0;
        int esitoRegistro = 0;
        QVariant registroPrima;
    };

    // The entry's register and year as the caller's transaction sees it.
    // Errors: "Registrazione non trovata".
    Lavoro leggiRegistrazione(const QString &codiceInterno, bool aggiornaRegistro);
    // The register's turn: the caller's held one, or one of its own.
    void scegliTurno(Lavoro &w);
    void prepara(Lavoro &w);
    // The turn taken, the ticket drawn, the next number read (and the
    // register's last number reached, see RegistroNelPasso).
    Passo prendiTurno(Lavoro &w, const QVariant &numeroDaTenere, const QElapsedTimer &attesa);
    // The entry's number written; the rows it hit.
    int scriviNumero(Lavoro &w, qint64 nuovo);
    qint64 rileggiBiglietto(Lavoro &w, const QVariant &biglietto);
    void finisciTurno(Lavoro &w);
    void fallita(Lavoro &w);

private:
    db::Database &m_db;
    db::Transaction &m_principale;
    db::Transaction &m_tr;
    TurniProtocollo *m_turni = nullptr;
    void creaTurno(const QString &tipo, const QString &numero);
};

} // namespace ledger
