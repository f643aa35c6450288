// Registration numbers per date, VAT protocol numbers per register and year.

#include "ledger/ArchivioContabile.h"
#include "ledger/AssegnazioneProtocollo.h"
#include "ledger/Numerazione.h"
#include "ledger/TDataModuleQuadrel.h"
#include "framework/forms/TableSql.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ledger {

qint64 NRegistrazioneSuccessiva(db::Database &archivio, const QDate &data, qint64 escludiCodiceInterno)
{
    db::Query &q = archivio.keptStatement(u"SELECT\n"
                                           "  COALESCE(MAX(NREGISTRAZIONE),0)+1 AS NREGISTRAZIONE\n"
                                           "FROM\n"
                                           "  PNOTA\n"
                                           "WHERE\n"
                                           "  DATAREGISTRAZIONE=:DATA\n"
                                           "  AND\n"
                                           "  CODICEINTERNO<>:ESCLUSO",
                                          archivio.keptReadTransaction());
    q.bind("DATA", data);
    q.bind("ESCLUSO", escludiCodiceInterno);
    return q.scalar().toLongLong();
}

qint64 NProtocolloSuccessivo(db::Database &archivio, const QString &tipoRegistro, const QString &numeroRegistro,
                             int anno, qint64 escludiCodiceInterno)
{
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    return NProtocolloSuccessivo(archivio, tr, tipoRegistro, numeroRegistro, anno, escludiCodiceInterno);
}

qint64 NProtocolloSuccessivo(db::Database &archivio, db::Transaction &tr, const QString &tipoRegistro,
                             const QString &numeroRegistro, int anno, qint64 escludiCodiceInterno)
{
    // The register's highest protocol of the year is the first key of its
    // year in the protocols' index.
    db::Query q(archivio, &tr, db::Sql::Composta(SqlUltimoProtocollo(PrefissoProtocolloAnno(":TIPO", ":NUMERO", ":ANNO"), ":ESCLUSO")));
    q.bind("TIPO", tipoRegistro);
    q.bind("NUMERO", numeroRegistro);
    q.bind("ANNO", anno);
    q.bind("ESCLUSO", escludiCodiceInterno);
    return q.scalar().toLongLong() + 1;
}

void RestituisciProtocollo(db::Database &archivio, db::Transaction &tr, const QString &tipoRegistro,
                           qint64 numeroRegistro, qint64 protocollo)
{
    db::Query r(archivio, &tr,
                u"UPDATE REGIVA SET\nNUMEROULTIMOPROTOCOLLO=NUMEROULTIMOPROTOCOLLO-1\nWHERE\n"
                 "  CODICE=:TIPO\n  AND\n  NUMERO=:NUMERO\n  AND\n  NUMEROULTIMOPROTOCOLLO=:PROT");
    r.bind("TIPO", tipoRegistro);
    r.bind("NUMERO", numeroRegistro);
    r.bind("PROT", protocollo);
    r.exec();
}

void Numerazione::ScriviUltimoProtocollo(db::Transaction &tr, const QString &tipo, int numero, qint64 protocollo,
                                         const QString &messaggioAssente)
{
    db::Query q(tr.database(), &tr,
                u"UPDATE REGIVA SET\n  NUMEROULTIMOPROTOCOLLO=?\nWHERE\n  CODICE=?\n  AND\n  NUMERO=?");
    TTabellaSql::eseguiSuUnaRiga(q, {protocollo, tipo, numero}, messaggioAssente);
}

void Numerazione::AlzaUltimoProtocollo(db::Database &archivio, const QString &tipo, int numero, qint64 protocollo,
                                       int attesaSecondi)
{
    // The register window holds the row while a user edits it: the wait for
    // it is bounded, and once it has run out no new try starts.
    db::TransactionParams tp = db::TransactionParams::readCommitted();
    tp.lockTimeout = std::max(0, attesaSecondi);
    QElapsedTimer attesa;
    attesa.start();
    for (int tentativo = 0;; ++tentativo) {
        db::Transaction tr(archivio, tp);
        tr.start();
        try {
            AlzaUltimoProtocollo(tr, tipo, numero, protocollo);
            tr.commit();
            return;
        } catch (const db::Error &err) {
            if (!err.isLockConflict() || tentativo >= 5 ||
                (attesaSecondi > 0 && attesa.elapsed() >= qint64(attesaSecondi) * 1000))
                throw;
        }
    }
}

void Numerazione::AlzaUltimoProtocollo(db::Transaction &tr, const QString &tipo, int numero, qint64 protocollo)
{
    db::Query u(tr.database(), &tr,
                u"UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO=? WHERE CODICE=? AND "
                 "NUMERO=? AND COALESCE(NUMEROULTIMOPROTOCOLLO,0)<?");
    u.bind(0, protocollo);
    u.bind(1, tipo);
    u.bind(2, qint64(numero));
    u.bind(3, protocollo);
    u.exec();
}

bool Numerazione::PrendiTurnoRegistro(db::Database &archivio, db::Transaction &turno, const QString &tipo,
                                      const QVariant &numero)
{
    db::Query &u = archivio.keptStatement(u"UPDATE PROTOCOLLOASSEGNAZIONE SET\n"
                                           "  NREGISTROIVA=NREGISTROIVA\nWHERE\n"
                                           "  TIPOREGISTROIVA=?\n  AND NREGISTROIVA=?",
                                          turno);
    u.bind(0, tipo);
    u.bind(1, numero);
    u.exec();
    return u.rowsAffected() > 0;
}

void Numerazione::CreaTurnoRegistro(db::Database &archivio, const QString &tipo, const QVariant &numero,
                                    int attesaSecondi)
{
    // The register's first turn on this archive (a register the schema did
    // not know yet). Another writer adding it at the same moment makes this
    // insert fail on the key once that one has committed: the row is there.
    db::TransactionParams cp = db::TransactionParams::readCommitted(true);
    cp.lockTimeout = attesaSecondi;
    try {
        db::WriteScope crea(archivio, cp);
        db::Query i(archivio, &crea.transaction(),
                    "INSERT INTO PROTOCOLLOASSEGNAZIONE(TIPOREGISTROIVA,NREGISTROIVA) VALUES(?,?)");
        i.bind(0, tipo);
        i.bind(1, numero);
        i.exec();
        crea.commit();
    } catch (const db::Error &e) {
        if (!e.hasCode(db::code::uniqueKeyViolation) && !e.hasCode(db::code::noDup))
            throw;
    }
}

namespace {

// One pass's first step in the turn's transaction, in one statement: the
// register's turn (its row of PROTOCOLLOASSEGNAZIONE updated to itself; the
// statement waits while another assignment holds it; a row this transaction
// already holds is taken again at once), the ticket (the generator advanced
// by P_PASSO), and the highest number of the register in the year without
// the entry's own, as one row. TURNO 0: the register has no row yet.
//
// NUOVO is the number the pass gives: MASSIMO+1, or P_N (the number an
// earlier pass committed on the entry) while no other entry of the register
// and year holds it.
//
// With P_REGISTRO the register's row is reached too, BEFORE the entry's
// number is written, by a transaction of its own that the statement starts
// and commits inside the server: 1 writes NUOVO as the register's last
// number (unless the pass keeps P_N), 2 only finds out that the row is free
// (an update to itself). A row another user holds (the register window
// locks it while it is edited) is waited for as long as the turn's
// transaction waits for a lock (short), then REGISTRO is -1 and nothing was
// written; so too when the holder committed while this one waited.
// REGISTRO 1: done, PRIMA the register's last number before it.
const char *const kPassoTesto =
    "EXECUTE BLOCK (\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?,\n"
    "  P_INIZIO DATE = ?,\n"
    "  P_FINE DATE = ?,\n"
    "  P_ESCLUSO BIGINT = ?,\n"
    "  P_REGISTRO SMALLINT = ?,\n"
    "  P_PASSO BIGINT = ?,\n"
    "  P_N BIGINT = ?)\n"
    "RETURNS (TURNO INTEGER, BIGLIETTO BIGINT, NUOVO BIGINT, REGISTRO SMALLINT, PRIMA INTEGER)\n"
    "AS\n"
    "DECLARE VARIABLE MASSIMO BIGINT;\n"
    "BEGIN\n"
    "  UPDATE PROTOCOLLOASSEGNAZIONE SET\n"
    "    NREGISTROIVA=NREGISTROIVA\n"
    "  WHERE\n"
    "    TIPOREGISTROIVA=:P_TIPO\n"
    "    AND\n"
    "    NREGISTROIVA=:P_NUMERO;\n"
    "  TURNO = ROW_COUNT;\n"
    "  REGISTRO = 0;\n"
    "  IF (TURNO > 0) THEN\n"
    "  BEGIN\n"
    "    BIGLIETTO = GEN_ID(GENSUPPNPROTOCOLLOPNOTA, :P_PASSO);\n"
    "    MASSIMO = 0;\n"
    "    %1\n"
    "    INTO\n"
    "      :MASSIMO;\n"
    "    NUOVO = MASSIMO + 1;\n"
    "    IF (P_N IS NOT NULL) THEN\n"
    "      IF (P_N > MASSIMO OR NOT EXISTS(\n"
    "        SELECT\n"
    "          1\n"
    "        FROM\n"
    "          PNOTA\n"
    "        WHERE\n"
    "          (%2) = %3 || LPAD(:P_N, 10, '0')\n"
    "          AND\n"
    "          CODICEINTERNO<>:P_ESCLUSO)) THEN\n"
    "        NUOVO = P_N;\n"
    "    IF (P_REGISTRO > 0 AND NUOVO IS DISTINCT FROM P_N) THEN\n"
    "    BEGIN\n"
    "      IN AUTONOMOUS TRANSACTION DO\n"
    "        UPDATE REGIVA SET\n"
    "          NUMEROULTIMOPROTOCOLLO=IIF(:P_REGISTRO = 1, :NUOVO, NUMEROULTIMOPROTOCOLLO)\n"
    "        WHERE\n"
    "          CODICE=:P_TIPO\n"
    "          AND\n"
    "          NUMERO=:P_NUMERO\n"
    "        RETURNING\n"
    "          OLD.NUMEROULTIMOPROTOCOLLO\n"
    "        INTO\n"
    "          :PRIMA;\n"
    "      REGISTRO = 1;\n"
    "      WHEN GDSCODE lock_conflict, GDSCODE lock_timeout, GDSCODE deadlock, GDSCODE update_conflict DO\n"
    "        REGISTRO = -1;\n"
    "    END\n"
    "  END\n"
    "  SUSPEND;\n"
    "END";

// An assignment that fails after its first step wrote the register's last
// number puts the earlier one back (while nobody changed it since).
const char *const kRipristino =
    "EXECUTE BLOCK (\n"
    "  P_PRIMA INTEGER = ?,\n"
    "  P_N INTEGER = ?,\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?)\n"
    "AS\n"
    "BEGIN\n"
    "  IN AUTONOMOUS TRANSACTION DO\n"
    "    UPDATE REGIVA SET\n"
    "      NUMEROULTIMOPROTOCOLLO=:P_PRIMA\n"
    "    WHERE\n"
    "      CODICE=:P_TIPO\n"
    "      AND\n"
    "      NUMERO=:P_NUMERO\n"
    "      AND\n"
    "      NUMEROULTIMOPROTOCOLLO=:P_N;\n"
    "END";

// Inside the caller's transaction: the ticket read again and, when no other
// assignment started meanwhile and the register's last number is asked for,
// that number, written in the caller's transaction to end with it. A NULL
// ticket writes it without comparing.
const char *const kChiusuraDelChiamante =
    "EXECUTE BLOCK (\n"
    "  P_BIGLIETTO BIGINT = ?,\n"
    "  P_REGISTRO SMALLINT = ?,\n"
    "  P_N INTEGER = ?,\n"
    "  P_TIPO VARCHAR(10) = ?,\n"
    "  P_NUMERO INTEGER = ?)\n"
    "RETURNS (BIGLIETTO BIGINT)\n"
    "AS\n"
    "BEGIN\n"
    "  BIGLIETTO = GEN_ID(GENSUPPNPROTOCOLLOPNOTA, 0);\n"
    "  IF (P_REGISTRO = 1 AND (P_BIGLIETTO IS NULL OR BIGLIETTO = P_BIGLIETTO)) THEN\n"
    "    UPDATE REGIVA SET\n"
    "      NUMEROULTIMOPROTOCOLLO=:P_N\n"
    "    WHERE\n"
    "      CODICE=:P_TIPO\n"
    "      AND\n"
    "      NUMERO=:P_NUMERO;\n"
    "  SUSPEND;\n"
    "END";

// The blocks' texts with the reads of the register's protocols in the year
// (through the index of the protocols by register and year), composed once.
QString prefissoNelBlocco()
{
    return PrefissoProtocolloAnno(QStringLiteral(":P_TIPO"), QStringLiteral(":P_NUMERO"),
                                  QStringLiteral("EXTRACT(YEAR FROM :P_INIZIO)"));
}

const QString &kPasso()
{
    static const QString t = QString::fromLatin1(kPassoTesto)
                                 .arg(SqlUltimoProtocollo(prefissoNelBlocco(), QStringLiteral(":P_ESCLUSO")),
                                      ChiaveProtocolloAnno(QString()), prefissoNelBlocco());
    return t;
}

} // namespace

// --- the protocol assignment's statements ------------------------------------

db::Query &Numerazione::PassoProtocollo(db::Database &archivio, db::Transaction &turno)
{
    return archivio.keptStatement(db::Sql::Composta(kPasso()), turno);
}

db::Query &Numerazione::ChiusuraProtocolloDelChiamante(db::Database &archivio, db::Transaction &tr)
{
    return archivio.keptStatement(db::Sql::Composta(QString::fromLatin1(kChiusuraDelChiamante)), tr);
}

void Numerazione::RipristinaUltimoProtocollo(db::Database &archivio, db::Transaction &turno, const QVariant &prima,
                                             qint64 protocollo, const QString &tipo, const QString &numero)
{
    db::Query r(archivio, &turno, db::Sql::Composta(QString::fromLatin1(kRipristino)));
    r.bind(0, prima);
    r.bind(1, protocollo);
    r.bind(2, tipo);
    r.bind(3, numero);
    r.exec();
}

} // namespace ledger

// --- the data module's numbering operations --------------------------------

void ledger::TDataModuleQuadrel::CalcolaNRegistrazione(const QDate &dataRegistrazione, QString &numero)
{
    numero = QString::number(ledger::NRegistrazioneSuccessiva(Archivio(), dataRegistrazione));
}

int ledger::TDataModuleQuadrel::CalcolaNProtocolloDaPNota(const QString &tipoRegistro, const QString &numeroRegistro,
                                                  const QString &dataRegistrazione)
{
    int anno = QDate::currentDate().year();
    if (!dataRegistrazione.trimmed().isEmpty()) {
        const QDate d = fmt::strToDate(dataRegistrazione);
        if (!d.isValid())
            throw db::Error(QStringLiteral("'%1' non è una data valida").arg(dataRegistrazione));
        anno = d.year();
    }
    return int(ledger::NProtocolloSuccessivo(Archivio(), tipoRegistro, numeroRegistro, anno));
}

int ledger::TDataModuleQuadrel::CalcolaNumProtocolloDaRegistro(const QString &tipoRegistro, const QString &numeroRegistro)
{
    db::Transaction tr(Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(Archivio(), &tr,
                "SELECT\n  NUMEROULTIMOPROTOCOLLO\nFROM\n  REGIVA\nWHERE\n  CODICE=:TIPO\n  AND\n  NUMERO=:NUMERO");
    q.bind("TIPO", tipoRegistro);
    q.bind("NUMERO", numeroRegistro);
    q.open();
    const int r = q.eof() ? 1 : int(q.asInt("NUMEROULTIMOPROTOCOLLO")) + 1;
    q.close();
    return r;
}

int ledger::TDataModuleQuadrel::AssegnaNProtocolloPNota(const QString &codiceInterno, bool aggiornaRegistro,
                                                db::Transaction &transazione)
{
    ledger::AssegnazioneProtocollo a(Archivio(), TransazionePrincipale(), transazione);
    return a.Assegna(codiceInterno, aggiornaRegistro);
}

// --- the register window's rows --------------------------------------------------

namespace {
// REGIVA keyed as the register window keys it: CODICE, then NUMERO.
TTabellaSql righeRegistri()
{
    return TTabellaSql({QStringLiteral("REGIVA"), QStringLiteral("CODICE"), {QStringLiteral("NUMERO")}});
}
QString chiaveRegistro(const QString &tipo, const QString &numero) { return tipo + QLatin1Char(';') + numero; }
} // namespace

qint64 ledger::Numerazione::InserisciRegistro(db::Transaction &tr, const std::vector<TAssegnazione> &valori)
{
    const TComandoSql c = Componi(QStringLiteral("INSERT INTO REGIVA"), TTabellaSql::colonneValori(valori));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

qint64 ledger::Numerazione::ScriviRegistro(db::Transaction &tr, const std::vector<TAssegnazione> &valori,
                                           const QString &tipo, const QString &numero)
{
    const TComandoSql c =
        Componi(QStringLiteral("UPDATE REGIVA"), righeRegistri().assegnazioni(valori, chiaveRegistro(tipo, numero)));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}

qint64 ledger::Numerazione::EliminaRegistro(db::Transaction &tr, const QString &tipo, const QString &numero)
{
    const TComandoSql c =
        Componi(QStringLiteral("DELETE FROM\n  REGIVA"), righeRegistri().sullaRiga(chiaveRegistro(tipo, numero)));
    db::Query q(tr.database(), &tr, db::Sql::Composta(c.testo));
    return TTabellaSql::esegui(q, c.parametri);
}
