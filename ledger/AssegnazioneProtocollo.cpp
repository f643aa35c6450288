#include "ledger/AssegnazioneProtocollo.h"

#include "ledger/Numerazione.h"
#include "ledger/TScriviDBRegistrazione.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ledger {

namespace {

// A row held by another transaction: waited for until the lock timeout ran
// out, or until the holder committed a change to it (Firebird reports both
// alike).
bool conflittoDiBlocco(const db::Error &e)
{
    return e.hasCode(db::code::updateConflict) || e.hasCode(db::code::lockConflict);
}

// An archive's refusal (one of its exceptions) stays its sentence alone and
// keeps its name, for whoever shows it.
db::Error erroreInterno(const QString &testo, const db::Error &e)
{
    db::Error errore(db::messaggioPasso(testo + "\r", e), e.codes(), e.sqlCode());
    if (!e.eccezioneArchivio().isEmpty())
        errore.setEccezioneArchivio(e.eccezioneArchivio(), e.testoMotore());
    return errore;
}

QString erroreAssegnazione()
{
    return QStringLiteral("Errore interno durante l'assegnazione del numero protocollo:");
}

QString erroreRegistro()
{
    return QStringLiteral("Errore interno durante l'aggiornamento del numero protocollo:");
}

} // namespace

AssegnazioneProtocollo::AssegnazioneProtocollo(db::Database &archivio, db::Transaction &principale,
                                               db::Transaction &transazione)
    : m_db(archivio), m_principale(principale), m_tr(transazione)
{
}

AssegnazioneProtocollo::AssegnazioneProtocollo(db::Database &archivio, db::Transaction &principale,
                                               db::Transaction &transazione, TurniProtocollo &turni)
    : m_db(archivio), m_principale(principale), m_tr(transazione), m_turni(&turni)
{
}

namespace {

// The ticket read again (the generator's current value).
const char *const kBiglietto = "SELECT GEN_ID(GENSUPPNPROTOCOLLOPNOTA, 0) FROM RDB$DATABASE";

// The step by which an assignment advances the ticket generator. Another
// program's assignment advances it by one; the module's own assignments by
// this step, so that an assignment that reads the ticket again after it has
// let its turn go can tell the module's later assignments (a multiple of
// the step) from another program's (which the module's turn does not hold
// back).
constexpr qint64 kPassoBiglietto = qint64(1) << 20;

} // namespace

// --- the assignment's steps ---------------------------------------------------

int AssegnazioneProtocollo::RegistroNelPasso(bool aggiornaRegistro, bool delChiamante, bool registroGiaScritto)
{
    // When the assignment commits its own number, the first step of each
    // pass writes the register's last number (MASSIMO+1), by a transaction
    // of its own committed inside the server, before the number is written:
    // a register row held by another user is found out while nothing is
    // committed yet, within a short wait, and the assignment stops there.
    // (Not in the caller's transaction: that one may predate the commit of
    // the previous assignment on the register and would then meet an update
    // conflict on the register's row; not in the turn's: the turn ends with
    // a rollback, which lets the next assignment waiting for it go on, where
    // a commit would give it an update conflict.) Inside a caller's
    // transaction the number is written in that transaction, to end with it;
    // the first step then only finds out that the row is free, the first
    // time the transaction reaches the register.
    if (!aggiornaRegistro)
        return 0;
    if (!delChiamante)
        return 1;
    return registroGiaScritto ? 0 : 2;
}

QVariant AssegnazioneProtocollo::NumeroDaTenere(int passaggio, bool delChiamante, qint64 numero)
{
    // A repeated pass of an assignment that commits its own number keeps the
    // number it committed while no other entry holds it (the assignments
    // that took the turn after it may have given higher ones: a new number
    // would leave a gap).
    return passaggio > 0 && !delChiamante ? QVariant(numero) : QVariant();
}

bool AssegnazioneProtocollo::SoloDelModulo(qint64 bigliettoPreso, qint64 bigliettoRiletto)
{
    // The module's own assignments advance the ticket by whole steps (they
    // took the turn after this one: their numbers follow); anything else is
    // another program's assignment, which may have taken the same number.
    return (bigliettoRiletto - bigliettoPreso) % kPassoBiglietto == 0;
}

AssegnazioneProtocollo::Lavoro AssegnazioneProtocollo::leggiRegistrazione(const QString &codiceInterno,
                                                                          bool aggiornaRegistro)
{
    Lavoro w;
    bool ok = false;
    w.chiave = codiceInterno.trimmed().toLongLong(&ok);
    w.aggiornaRegistro = aggiornaRegistro;
    w.delChiamante = m_turni != nullptr;
    m_tr.start();
    QDate data;
    if (ok) {
        db::Query &q = m_db.keptStatement(
            u"SELECT\n  DATAREGISTRAZIONE,\n  TIPOREGISTROIVA,\n  NREGISTROIVA\nFROM\n  PNOTA\nWHERE\n"
             "  CODICEINTERNO=:CODICE",
            m_tr);
        q.bind("CODICE", w.chiave);
        q.open();
        if (!q.eof()) {
            data = q.asDate("DATAREGISTRAZIONE");
            w.tipo = q.asString("TIPOREGISTROIVA").trimmed();
            w.numero = q.isNull("NREGISTROIVA") ? QString() : q.asString("NREGISTROIVA");
        }
        q.close();
    }
    if (!ok || w.tipo.isEmpty() || w.numero.isEmpty())
        throw db::Error(QStringLiteral("Registrazione non trovata"));
    w.anno = (data.isValid() ? data : QDate::currentDate()).year();
    return w;
}

void AssegnazioneProtocollo::scegliTurno(Lavoro &w)
{
    // Only one assignment per register at a time: the register's row of
    // PROTOCOLLOASSEGNAZIONE is updated (to itself) in a waiting transaction
    // that stays open until the number is committed and is then rolled back,
    // so that the others wait for it in turn. An update of an existing row,
    // not an insert: waiters on a pending insert that is undone can all
    // stall, waiters on an update are let go one by one.
    //
    // The transaction's own lock timeout is the short wait for the
    // register's row (reached within the turn, see
    // Numerazione::PassoProtocollo); the wait for the turn is made of such
    // waits, up to AttesaSecondi.
    const int attesaRegistro = std::max(1, AttesaRegistroSecondi);
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = AttesaSecondi > 0 ? std::min(AttesaSecondi, attesaRegistro) : attesaRegistro;
    // Inside a caller's transaction the turn is kept until the caller's
    // transaction has ended (one turn per register, taken once).
    const std::pair<QString, QString> registro{w.tipo, w.numero};
    w.turno = nullptr;
    if (w.delChiamante) {
        const auto t = m_turni->m_turni.find(registro);
        if (t != m_turni->m_turni.end())
            w.turno = t->second.get();
    }
    if (!w.turno) {
        w.turnoProprio = std::make_unique<db::Transaction>(m_db, tp);
        w.turno = w.turnoProprio.get();
    }
    w.registroNelPasso =
        RegistroNelPasso(w.aggiornaRegistro, w.delChiamante, w.delChiamante && m_turni->m_registri.count(registro));
}

void AssegnazioneProtocollo::finisciTurno(Lavoro &w)
{
    // The turn ends here when it is the assignment's own, or when it was not
    // handed to the caller's turns yet.
    if ((!w.delChiamante || w.turnoProprio) && w.turno->active())
        w.turno->rollback();
}

void AssegnazioneProtocollo::fallita(Lavoro &w)
{
    // A failure after the first step wrote the register's last number puts
    // the earlier one back.
    if (w.registroScritto) {
        try {
            Numerazione::RipristinaUltimoProtocollo(m_db, *w.turno, w.registroPrima, w.n, w.tipo, w.numero);
        } catch (const db::Error &) {
            // The failure reported is the assignment's.
        }
        w.registroScritto = false;
    }
    finisciTurno(w);
}

void AssegnazioneProtocollo::prepara(Lavoro &w)
{
    // Every statement is prepared before the turn is taken, so that the
    // others wait only for their executions; they stay prepared on the
    // connection for the next assignments.
    w.passo = &Numerazione::PassoProtocollo(m_db, *w.turno);
    w.scrivi = &TScriviDBRegistrazione::ScriviNProtocollo(m_db, m_tr);
    w.chiusura = w.delChiamante ? &Numerazione::ChiusuraProtocolloDelChiamante(m_db, m_tr)
                                : &m_db.keptStatement(db::Sql::Composta(QString::fromLatin1(kBiglietto)), m_tr);
    try {
        w.turno->start();
        w.passo->prepare();
        w.scrivi->prepare();
        w.chiusura->prepare();
    } catch (const db::Error &e) {
        finisciTurno(w);
        throw erroreInterno(erroreAssegnazione(), e);
    }
}

AssegnazioneProtocollo::Passo AssegnazioneProtocollo::prendiTurno(Lavoro &w, const QVariant &numeroDaTenere,
                                                                  const QElapsedTimer &attesa)
{
    // The turn and a ticket, drawn within the register's turn: it still
    // tells this assignment that another one (of a program that does not
    // take the turn) started meanwhile, and tells such a program about this
    // one. With them the number, from the highest one read in the turn's
    // transaction (read committed): it sees every number committed so far.
    Passo p;
    db::Query &passo = *w.passo;
    for (int tentativo = 0;; ++tentativo) {
        passo.bind(0, w.tipo);
        passo.bind(1, w.numero);
        passo.bind(2, QDate(w.anno, 1, 1));
        passo.bind(3, QDate(w.anno, 12, 31));
        passo.bind(4, w.chiave);
        passo.bind(5, w.registroNelPasso);
        passo.bind(6, kPassoBiglietto);
        passo.bind(7, numeroDaTenere);
        try {
            passo.exec();
        } catch (const db::Error &e) {
            passo.close();
            // The turn row was committed by the transaction this one waited
            // for (the row's first assignment adding it: that turn is over),
            // or the short wait of the turn's transaction ran out while
            // another assignment holds the turn (the engine reports both as
            // an update conflict): take the turn again, up to AttesaSecondi
            // in all.
            if (!conflittoDiBlocco(e) || (AttesaSecondi > 0 && attesa.elapsed() >= qint64(AttesaSecondi) * 1000))
                throw;
            --tentativo;
            continue;
        }
        const bool preso = passo.value(0).toInt() > 0;
        p.biglietto = passo.value(1).toLongLong();
        p.nuovo = passo.value(2).toLongLong();
        p.esitoRegistro = passo.value(3).toInt();
        p.registroPrima = passo.value(4);
        passo.close();
        // The register's row was held: once more (the holder may have
        // committed while this one waited, which the engine reports as it
        // reports a wait run out), then give up.
        if (preso && p.esitoRegistro < 0 && !w.ritentatoRegistro) {
            w.ritentatoRegistro = true;
            --tentativo;
            continue;
        }
        if (preso)
            return p;
        if (tentativo > 0)
            throw db::Error(QStringLiteral("il turno del registro %1 %2 non si trova").arg(w.tipo, w.numero));
        creaTurno(w.tipo, w.numero);
    }
}

int AssegnazioneProtocollo::scriviNumero(Lavoro &w, qint64 nuovo)
{
    // The number, without the entry's own earlier one; inside a caller's
    // transaction at least the highest that transaction sees plus one.
    db::Query &scrivi = *w.scrivi;
    w.n = nuovo;
    scrivi.bind(0, w.n);
    scrivi.bind(1, w.chiave);
    scrivi.bind(2, w.delChiamante ? 1 : 0);
    scrivi.bind(3, w.tipo);
    scrivi.bind(4, w.numero);
    scrivi.bind(5, QDate(w.anno, 1, 1));
    scrivi.bind(6, QDate(w.anno, 12, 31));
    scrivi.exec();
    const int righe = scrivi.eof() ? 0 : scrivi.value(0).toInt();
    w.n = scrivi.eof() ? w.n : scrivi.value(1).toLongLong();
    scrivi.close();
    return righe;
}

qint64 AssegnazioneProtocollo::rileggiBiglietto(Lavoro &w, const QVariant &biglietto)
{
    // The ticket read again. Inside a caller's transaction, when no other
    // assignment started meanwhile (or `biglietto` is null), also the
    // register's last number, written in that transaction to end with it.
    db::Query &chiusura = *w.chiusura;
    try {
        if (w.delChiamante) {
            chiusura.bind(0, biglietto);
            chiusura.bind(1, w.aggiornaRegistro ? 1 : 0);
            chiusura.bind(2, w.n);
            chiusura.bind(3, w.tipo);
            chiusura.bind(4, w.numero);
        }
        chiusura.exec();
        const qint64 t2 = chiusura.value(0).toLongLong();
        chiusura.close();
        return t2;
    } catch (const db::Error &e) {
        fallita(w);
        throw erroreInterno(w.delChiamante && w.aggiornaRegistro ? erroreRegistro() : erroreAssegnazione(), e);
    }
}

int AssegnazioneProtocollo::Assegna(const QString &codiceInterno, bool aggiornaRegistro)
{
    Lavoro w = leggiRegistrazione(codiceInterno, aggiornaRegistro);
    scegliTurno(w);
    prepara(w);
    const std::pair<QString, QString> registro{w.tipo, w.numero};

    QElapsedTimer attesa;
    attesa.start();
    for (int passaggio = 0;; ++passaggio) {
        if (passaggio > MassimoRipetizioni) {
            fallita(w);
            throw db::Error(erroreAssegnazione() + "\r"
                            + QStringLiteral("altre assegnazioni contemporanee hanno impedito di completarla dopo "
                                             "%1 tentativi.")
                                  .arg(MassimoRipetizioni + 1));
        }
        const QVariant numeroDaTenere = NumeroDaTenere(passaggio, w.delChiamante, w.n);
        Passo p;
        try {
            p = prendiTurno(w, numeroDaTenere, attesa);
        } catch (const db::Error &e) {
            fallita(w);
            throw erroreInterno(erroreAssegnazione(), e);
        }
        if (p.esitoRegistro < 0) {
            fallita(w);
            throw db::Error(QStringLiteral("Attenzione: il registro IVA %1 %2 è in uso da parte di un altro utente: "
                                           "il numero protocollo non è stato assegnato")
                                .arg(w.tipo, w.numero));
        }
        if (w.registroNelPasso == 1 && p.esitoRegistro > 0) {
            if (!w.registroScritto)
                w.registroPrima = p.registroPrima;
            w.registroScritto = true;
        }
        if (w.delChiamante && w.turnoProprio)
            m_turni->m_turni[registro] = std::move(w.turnoProprio);
        if (Osservatore)
            Osservatore(Punto::BigliettoPreso, passaggio);
        // A repeated pass that keeps the number has nothing to change: what
        // happened meanwhile did not take this entry's number.
        if (!numeroDaTenere.isNull() && p.nuovo == w.n)
            break;
        const qint64 prima = w.n;
        try {
            if (scriviNumero(w, p.nuovo) != 1)
                throw db::Error(QStringLiteral("Registrazione non trovata"));
        } catch (const db::Error &e) {
            fallita(w);
            throw erroreInterno(erroreAssegnazione(), e);
        }
        if (w.delChiamante && passaggio > 0 && w.n == prima) {
            rileggiBiglietto(w, QVariant());
            break;
        }
        if (!w.delChiamante) {
            try {
                m_tr.commitRetaining();
            } catch (const db::Error &e) {
                fallita(w);
                throw erroreInterno(erroreAssegnazione(), e);
            }
        }
        if (Osservatore)
            Osservatore(Punto::NumeroScritto, passaggio);
        if (w.delChiamante) {
            // The turn is kept to the end of the caller's transaction: any
            // other ticket drawn meanwhile makes the pass run again.
            if (rileggiBiglietto(w, p.biglietto) == p.biglietto)
                break;
            continue;
        }
        // The number is committed: the turn goes to the next assignment now,
        // and the ticket is read once it has gone.
        finisciTurno(w);
        if (SoloDelModulo(p.biglietto, rileggiBiglietto(w, QVariant())))
            break;
    }
    if (w.delChiamante && w.aggiornaRegistro)
        m_turni->m_registri.insert(registro);
    finisciTurno(w);
    return int(w.n);
}

void AssegnazioneProtocollo::creaTurno(const QString &tipo, const QString &numero)
{
    Numerazione::CreaTurnoRegistro(m_db, tipo, numero, AttesaSecondi);
}


} // namespace ledger
