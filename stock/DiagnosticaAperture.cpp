// Stock-opening diagnostics: an archive whose PROGMAG predates the stock
// openings gets the three columns of the current layout, and APERTUREMAG
// when it lacks it.
//
// The columns are added in place rather than by rebuilding the table: the
// engine cannot rename a table, so a rebuild has to drop PROGMAG before the
// new one is filled, and a failure in between loses the rows. Added with
// DEFAULT 0 NOT NULL, IDAPERTURA and STATUSNEGATIVITA read 0 on every
// existing row from the commit that makes them exist (the engine keeps the
// default in the row format), so columns, values, places and indexes come
// in one transaction. A second one drops the default and the NOT NULL,
// leaving the plain columns of the current layout; should it fail, the next
// run finishes it without asking (it changes no row).

#include "framework/session/TTabXForm.h"
#include "platform/db/WriteScope.h"
#include "stock/ArchivioMagazzino.h"
#include "stock/TDataModuleMagF.h"

namespace {

// A new column, the column it follows in the current layout, its type.
struct ColonnaApertura {
    const char *nome, *dopo, *tipo;
};
const ColonnaApertura kColonne[] = {
    {"IDAPERTURA", "MAGAZZINO", "INTEGER DEFAULT 0 NOT NULL"},
    {"DATAAPERTURA", "PREZZOMEDIOINIZIALE", "DATE"},
    {"STATUSNEGATIVITA", "PREZZOMEDIO", "SMALLINT DEFAULT 0 NOT NULL"},
};
struct Indice {
    const char *nome;
    db::Sql ddl;
};
const Indice kIndici[] = {
    {"PROGMAG_CODEST", "CREATE INDEX PROGMAG_CODEST ON PROGMAG (CODICE, ESTENSIONE)"},
    {"PROGMAG_UBICAZIONE", "CREATE INDEX PROGMAG_UBICAZIONE ON PROGMAG (UBICAZIONE)"},
    {"PROGMAG_RICERCA", "CREATE INDEX PROGMAG_RICERCA ON PROGMAG (MAGAZZINO, IDAPERTURA, CODICE, ESTENSIONE)"},
};

const QString kDomanda = QStringLiteral("Attenzione: la tabella PROGMAG non è aggiornata. Procedere all'aggiornamento?\r\n"
                                        "(Non consentendo l'aggiornamento, non sarà possibile aprire l'anagrafica di "
                                        "magazzino)");

// The columns of PROGMAG that still carry the default the update filled
// them with (NOT NULL with a default): only IDAPERTURA and STATUSNEGATIVITA
// can.
QStringList colonneDaCompletare(db::Database &db)
{
    QStringList r;
    db::Transaction t(db, db::TransactionParams::readCommitted());
    t.start();
    db::Query q(db, &t,
                u"SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='PROGMAG' "
                 "AND RDB$FIELD_NAME IN ('IDAPERTURA', 'STATUSNEGATIVITA') AND RDB$NULL_FLAG=1 AND "
                 "RDB$DEFAULT_SOURCE IS NOT NULL ORDER BY RDB$FIELD_POSITION");
    for (q.open(); !q.eof(); q.next())
        r << q.value(0).toString();
    return r;
}

bool indiceSuProgmag(db::Database &db, db::Transaction &t, const QString &nome)
{
    db::Query q(db, &t, u"SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME=? AND RDB$RELATION_NAME='PROGMAG'");
    q.bind(0, nome);
    return !q.scalar().isNull();
}

} // namespace

bool stock::TDataModuleMagF::DiagnosticaApertureMag()
{
    db::Database &db = Sessione->IBDatabase1;
    const QStringList colonne = db.columnsOf(QStringLiteral("PROGMAG"));
    const auto passo = [&](int numero, const QString &messaggio, const std::function<void(db::Transaction &)> &lavoro) {
        try {
            db::WriteScope scope(db, db::TransactionParams::concurrencyNoWait());
            lavoro(scope.transaction());
            if (PrimaDelCommitDiagnostica)
                PrimaDelCommitDiagnostica(numero);
            scope.commit();
            return true;
        } catch (const db::Error &e) {
            Interlocutore().Errore(db::messaggioPasso(messaggio + QStringLiteral("\r"), e));
            return false;
        }
    };
    const auto completa = [&](const QStringList &daCompletare) {
        return passo(2, QStringLiteral("Errore interno durante la ristrutturazione di PROGMAG"), [&](db::Transaction &t) {
            for (const QString &c : daCompletare) {
                db::Query(db, &t, db::Sql::Composta(QStringLiteral("ALTER TABLE PROGMAG ALTER %1 DROP DEFAULT").arg(c))).exec();
                db::Query(db, &t, db::Sql::Composta(QStringLiteral("ALTER TABLE PROGMAG ALTER %1 DROP NOT NULL").arg(c))).exec();
            }
        });
    };

    bool risultato = true;
    if (!colonne.contains(QLatin1String("IDAPERTURA"))) {
        if (!Interlocutore().Chiedi({kDomanda, true, true}))
            return false;
        // The order the table will have: each new column after the one it
        // follows (at the end when the table lacks that one).
        QStringList ordine = colonne;
        QStringList nuove;
        for (const ColonnaApertura &c : kColonne) {
            const QString nome = QLatin1String(c.nome);
            if (ordine.contains(nome))
                continue;
            const int dopo = int(ordine.indexOf(QLatin1String(c.dopo)));
            ordine.insert(dopo < 0 ? ordine.size() : dopo + 1, nome);
            nuove << nome;
        }
        risultato = passo(1, QStringLiteral("Errore interno durante la ristrutturazione di PROGMAG"), [&](db::Transaction &t) {
            for (const ColonnaApertura &c : kColonne)
                if (nuove.contains(QLatin1String(c.nome)))
                    db::Query(db, &t, db::Sql::Composta(QStringLiteral("ALTER TABLE PROGMAG ADD %1 %2").arg(c.nome, c.tipo))).exec();
            // Places are set in the table's order, so that each one set
            // stays where it is put.
            for (int i = 0; i < ordine.size(); ++i)
                if (nuove.contains(ordine[i]))
                    db::Query(db, &t, db::Sql::Composta(QStringLiteral("ALTER TABLE PROGMAG ALTER %1 POSITION %2").arg(ordine[i]).arg(i + 1)))
                        .exec();
            for (const auto &[nome, ddl] : kIndici)
                if (!indiceSuProgmag(db, t, QLatin1String(nome)))
                    db::Query(db, &t, ddl).exec();
        });
        if (risultato)
            risultato = completa(colonneDaCompletare(db));
    } else if (const QStringList daCompletare = colonneDaCompletare(db); !daCompletare.isEmpty()) {
        risultato = completa(daCompletare);
    }

    if (risultato && !db.tableExists(QStringLiteral("APERTUREMAG"))) {
        Interlocutore().Informa(QStringLiteral("Creazione tabella APERTUREMAG"));
        risultato = passo(3, QStringLiteral("Errore interno durante la creazione della tabella APERTURAMAG"),
                          [&](db::Transaction &t) {
                              for (const session::ArchiveAddition &a : stock::stockAdditions())
                                  if (a.kind == session::ArchiveAddition::Kind::Table &&
                                      a.table == QLatin1String("APERTUREMAG"))
                                      db::Query(db, &t, db::Sql::Composta(a.ddl)).exec();
                          });
    }
    return risultato;
}
