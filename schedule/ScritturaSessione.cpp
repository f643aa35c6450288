/*
 * Changes the EDITASCA rows of one editing session, binding the session number into each statement
 * and running it in the caller's transaction. Statements whose text is fixed, or has a few known
 * forms, go through preparata and are kept under a key; the copy, the group head and the merge
 * build their own query at each call. A group takes two calls with the same new number:
 * InserisciCapo adds its head, then Raggruppa points the members at it. The marks rely on the link
 * this leaves in CODICEINTRAGGRUPP: negative on a head, positive on a member, zero or null on a
 * row outside groups.
 */
#include "schedule/ScritturaSessione.h"

#include "ledger/NoLinea.h"
#include "schedule/BancheSessione.h"

#include <QStringList>

namespace schedule {

// The database and the transaction are held by reference, here and in the store of prepared
// queries, so both must outlive this object.
ScritturaSessione::ScritturaSessione(db::Database &database, db::Transaction &transazione, qint64 sessione)
    : m_db(database), m_tr(transazione), m_sessione(sessione), m_preparate(database, transazione)
{
}

ScritturaSessione::~ScritturaSessione() = default;

// The key alone identifies the statement, so one key must stand for one SQL text. Methods whose
// text varies put the varying part in the key ("stato:PAGATO", "riga:F"); without it a call could
// run the statement prepared for another column.
db::Query &ScritturaSessione::preparata(const QString &chiave, const std::function<db::Sql()> &sql)
{
    return m_preparate(chiave, sql);
}

// Keys 7 and 9 give "(CODICEINTERNO=:K0 OR CODICEINTERNO=:K1)", with K0=7 and K1=9 added to what
// `parametri` already holds. The list must not be empty: the brackets would enclose nothing and
// the statement would not parse.
QString ScritturaSessione::ElencoChiavi(const std::vector<int32_t> &chiavi, QVariantMap &parametri)
{
    QStringList r;
    for (size_t i = 0; i < chiavi.size(); ++i) {
        const QString nome = QStringLiteral("K%1").arg(i);
        r << QStringLiteral("    CODICEINTERNO=:") + nome;
        parametri.insert(nome, chiavi[i]);
    }
    // The brackets keep the ORs together behind the caller's AND; without them the second key
    // onwards would match rows of other sessions too.
    return QStringLiteral("  (\n") + r.join(QStringLiteral("\n    OR\n")) + QStringLiteral("\n  )");
}

// The text depends on the mode and on the view, so the query is built anew at each call. Nothing
// is deleted first: a session that already has rows needs Azzera before it, as the numbering
// starts again from 1.
void ScritturaSessione::Copia(const ModoScadenze &modo, const SqlVista &vista)
{
    db::Query q(m_db, &m_tr,
                db::Sql::Composta(QStringLiteral("INSERT INTO EDITASCA") + ColonneCopiaNumerata(modo, QStringLiteral("CODICESESSIONE"))
                    + QLatin1Char('\n') + SqlRigheNumerate(modo, vista)));
    // The view's own parameters are bound first, then CHIAVE, which carries the session number.
    legaParametri(q, vista.parametri);
    q.bind(QStringLiteral("CHIAVE"), m_sessione);
    q.exec();
}

void ScritturaSessione::Azzera()
{
    db::Query &q = preparata(QStringLiteral("azzera"),
                             []() -> db::Sql { return u"DELETE FROM EDITASCA\nWHERE\n  CODICESESSIONE=:S"; });
    q.bind(QStringLiteral("S"), m_sessione);
    q.exec();
}

// On a head the mark reaches its members as well: with head 12 and members 3 and 5, key 12 changes
// three rows. On a member's key only that row changes, and the head keeps its state. The value is
// written whatever PAGATO held before.
qint64 ScritturaSessione::SegnaPagato(qint64 chiave, int pagato)
{
    db::Query &q = preparata(QStringLiteral("pagato"), []() -> db::Sql {
        return u"UPDATE EDITASCA SET\n  PAGATO=:P\nWHERE\n  CODICESESSIONE=:S\n  AND\n"
                "  (CODICEINTERNO=:K OR (CODICEINTRAGGRUPP=:K AND RAGGRUPPATO=1))";
    });
    q.bind(QStringLiteral("P"), pagato);
    q.bind(QStringLiteral("S"), m_sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.exec();
    return q.rowsAffected();
}

// Unlike TuttoPagato this includes the rows merged into groups. The count also takes in rows that
// were issued already, so it is the session's number of rows.
qint64 ScritturaSessione::TuttoRichiesta()
{
    db::Query &q = preparata(QStringLiteral("tuttoRichiesta"), []() -> db::Sql {
        return u"UPDATE EDITASCA SET\n  EMESSARICHIESTAPAGAMENTO=1\nWHERE\n  CODICESESSIONE=:S";
    });
    q.bind(QStringLiteral("S"), m_sessione);
    q.exec();
    return q.rowsAffected();
}

// Members are left out, so after this a head can be paid while its members are not; SegnaPagato on
// the head is what carries the state down to them.
qint64 ScritturaSessione::TuttoPagato()
{
    db::Query &q = preparata(QStringLiteral("tuttoPagato"), []() -> db::Sql {
        // An unpaid bill (unpaid, or unpaid then paid) is owed in the books
        // until its own posting: the mark-all leaves it as it is.
        return u"UPDATE EDITASCA SET\n  PAGATO=1\nWHERE\n  CODICESESSIONE=:S\n  AND\n"
                "  COALESCE(RAGGRUPPATO,0)=0\n  AND\n  COALESCE(PAGATO,0) NOT IN (2,3)";
    });
    q.bind(QStringLiteral("S"), m_sessione);
    q.exec();
    return q.rowsAffected();
}

// Sets the column to 1 whatever it held, so 0 rows means that the session has no such key.
// SegnaEmessa differs: there 0 can also mean that the row was issued before.
qint64 ScritturaSessione::SegnaStato(qint64 chiave, const QString &stato)
{
    // The column is one of two, never a caller's text.
    if (stato != QLatin1String("PAGATO") && stato != QLatin1String("EMESSARICHIESTAPAGAMENTO"))
        throw db::Error(QStringLiteral("stato della scadenza non previsto: %1").arg(stato));
    // The column name is part of the text, as SQL cannot take it as a parameter; hence the check
    // above and a key for each column.
    db::Query &q = preparata(QStringLiteral("stato:") + stato, [&]() -> db::Sql {
        return db::Sql::Composta(
            QStringLiteral("UPDATE EDITASCA SET %1=1 WHERE CODICESESSIONE=:S AND CODICEINTERNO=:K").arg(stato));
    });
    q.bind(QStringLiteral("S"), m_sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.exec();
    return q.rowsAffected();
}

qint64 ScritturaSessione::SegnaEmessa(qint64 chiave)
{
    // The test on the present value is in the UPDATE itself, so a second call for the same row
    // changes nothing and returns 0. A null counts as not issued.
    db::Query &q = preparata(QStringLiteral("emessa"), []() -> db::Sql {
        return u"UPDATE EDITASCA SET EMESSARICHIESTAPAGAMENTO=1 WHERE CODICESESSIONE=:SESSIONE "
                "AND CODICEINTERNO=:CODICEINTERNO AND COALESCE(EMESSARICHIESTAPAGAMENTO,0)=0";
    });
    q.bind(QStringLiteral("SESSIONE"), m_sessione);
    q.bind(QStringLiteral("CODICEINTERNO"), chiave);
    q.exec();
    return q.rowsAffected();
}

qint64 ScritturaSessione::Marca(const QString &colonna, const QString &colonnaId, qint64 chiave, const QVariant &id)
{
    static const QStringList marche{QStringLiteral("CONTABILIZZATO"), QStringLiteral("CONTABILIZZATO_INS"),
                                    QStringLiteral("CONTABILIZZATO_PAGINS")};
    // Both names end up in the SQL text. The second must be the first with "ID_" in front, so
    // CONTABILIZZATO_INS goes with ID_CONTABILIZZATO_INS; a crossed pair would record the entry
    // under another posting.
    if (!marche.contains(colonna) || colonnaId != QStringLiteral("ID_") + colonna)
        throw db::Error(QStringLiteral("marca della scadenza non prevista: %1, %2").arg(colonna, colonnaId));
    // The key needs just `colonna`, since `colonnaId` follows from it. The last condition keeps
    // the first posting's entry number from being overwritten by a later one.
    db::Query &q = preparata(QStringLiteral("marca:") + colonna, [&]() -> db::Sql {
        return db::Sql::Composta(QStringLiteral("UPDATE EDITASCA SET\n  %1=1,\n  %2=:ID\nWHERE\n  CODICESESSIONE=:S\n  AND\n"
                              "  CODICEINTERNO=:K\n  AND\n  COALESCE(%1,0)=0")
            .arg(colonna, colonnaId));
    });
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("S"), m_sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.exec();
    return q.rowsAffected();
}

qint64 ScritturaSessione::SegnaGirati(const QVariant &id)
{
    // The test <=0 takes the rows outside groups (zero or null) and the heads, whose link is
    // negative; the members, with a positive link, stay as they are. A head made from row 7 holds
    // -7 and is marked.
    db::Query &q = preparata(QStringLiteral("girati"), []() -> db::Sql {
        return u"UPDATE EDITASCA SET\n  PAGATO=1,\n  ID_GIRO_EFFETTO_A_BANCA=:ID\nWHERE\n"
                "  CODICESESSIONE=:S\n  AND\n  COALESCE(CODICEINTRAGGRUPP,0)<=0";
    });
    q.bind(QStringLiteral("ID"), id);
    q.bind(QStringLiteral("S"), m_sessione);
    q.exec();
    return q.rowsAffected();
}

// Replaces the bank the row had, with no look at its state; AssegnaBancaPersona is the one that
// spares rows already worked on.
qint64 ScritturaSessione::AssegnaBanca(qint64 chiave, const QVariant &banca)
{
    db::Query &q = preparata(QStringLiteral("banca"), []() -> db::Sql {
        return u"UPDATE EDITASCA SET\n  CODICENSBANCA=:B\nWHERE\n  CODICESESSIONE=:S\n  AND\n"
                "  CODICEINTERNO=:K";
    });
    q.bind(QStringLiteral("B"), banca);
    q.bind(QStringLiteral("S"), m_sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.exec();
    return q.rowsAffected();
}

qint64 ScritturaSessione::AssegnaBancaPersona(const QString &persona, const QVariant &banca)
{
    // The table has the alias A because the shared condition is written for an alias; the same
    // name must be used in both places.
    db::Query &q = preparata(QStringLiteral("bancaPersona"), []() -> db::Sql {
        return db::Sql::Composta(QStringLiteral("UPDATE EDITASCA A SET\nA.CODICENSBANCA=:CODICENSBANCA\nWHERE\n"
                                                "  A.CODICESESSIONE=:S\n  AND\n  A.CODICEPERSONA=:CODICEPERSONA\n  AND\n  ")
                                 + CondizioneBancaDaProporre(QStringLiteral("A")));
    });
    q.bind(QStringLiteral("CODICENSBANCA"), banca);
    q.bind(QStringLiteral("S"), m_sessione);
    q.bind(QStringLiteral("CODICEPERSONA"), persona);
    q.exec();
    return q.rowsAffected();
}

// The head is an INSERT from a SELECT on `partenza`, which must be a row of this session: if it is
// not there, nothing is inserted. Person, due date, terms and banks come from that row, while
// number, amount, note and document kind come from the caller. The head starts neither issued,
// paid nor posted, with a document amount of 0, and its link is minus the starting key (7 gives
// -7).
void ScritturaSessione::InserisciCapo(bool fornitori, qint32 nuovo, qint64 partenza, const QString &numero,
                                      const Importo &importo, const QString &note, int tipoDoc, bool conPagatore)
{
    // Two suppliers can use the same document number on the same date, so for suppliers the count
    // behind the head's NUMERORATA stays within one CODICEPERSONA.
    const QString persona = fornitori ? QStringLiteral("      AND\n      B.CODICEPERSONA=A.CODICEPERSONA\n") : QString();
    // The CASTs give a type to parameters that stand alone in the SELECT list, where Firebird has
    // no column to infer it from.
    db::Query i(m_db, &m_tr,
                db::Sql::Composta(QStringLiteral(
                    "INSERT INTO EDITASCA(\nCODICESESSIONE,\nCODICEINTERNO,\nDATADOCUMENTO,\nNUMERODOCUMENTO,\n"
                    "LINEADOCUMENTO,\nNUMERORATA,\nCODICEPERSONA,\nTOTALERATE,\nDATASCADENZA,\nCODICEPAGAMENTO,\n"
                    "TIPOPAGAMENTO,\nIMPORTORATA,\nIMPORTODOCUMENTO,\nCODICEBANCAAPPOGGIO,\nDESCRIZIONEBANCA,\n"
                    "CODICEBANCAABI,\nCODICESPORTELLOCAB,\nNOTE,\nEMESSARICHIESTAPAGAMENTO,\nPAGATO,\n"
                    "CODICENSBANCA,\nCONTABILIZZATO,\nRIEMISSIONE,\nTIPODOC,\nRAGGRUPPATO,\nCODICEINTRAGGRUPP,\n"
                    "NCONTOCORRENTE,\nCIN,\nCODICEIBAN,\nCODICEPERSONAALTERNATIVO\n)\n"
                    "SELECT\n  A.CODICESESSIONE,\n  CAST(:NUOVO AS INTEGER),\n  A.DATADOCUMENTO,\n"
                    "  CAST(:NUMERO AS VARCHAR(30)),\n  CAST(:NOLINEA AS VARCHAR(10)),\n  (\n    SELECT\n"
                    "      COALESCE(COUNT(*),0)+1\n    FROM\n      EDITASCA B\n    WHERE\n"
                    "      B.CODICESESSIONE=A.CODICESESSIONE\n      AND\n      B.DATADOCUMENTO=A.DATADOCUMENTO\n"
                    "      AND\n      B.NUMERODOCUMENTO=CAST(:NUMERO AS VARCHAR(30))\n      AND\n"
                    "      B.LINEADOCUMENTO=:NOLINEA\n      AND\n      B.NUMERORATA=A.NUMERORATA\n")
                    + persona
                    + QStringLiteral(
                        "  ),\n  A.CODICEPERSONA,\n  A.TOTALERATE,\n  A.DATASCADENZA,\n  A.CODICEPAGAMENTO,\n"
                        "  A.TIPOPAGAMENTO,\n  CAST(:IMPORTO AS NUMERIC(18,4)),\n  0,\n  A.CODICEBANCAAPPOGGIO,\n"
                        "  A.DESCRIZIONEBANCA,\n  A.CODICEBANCAABI,\n  A.CODICESPORTELLOCAB,\n"
                        "  CAST(:NOTE AS VARCHAR(2000)),\n  0,\n  0,\n  A.CODICENSBANCA,\n  0,\n  A.RIEMISSIONE,\n"
                        "  CAST(:TIPODOC AS SMALLINT),\n  0,\n  -A.CODICEINTERNO,\n"
                        "  A.NCONTOCORRENTE,\n  A.CIN,\n  A.CODICEIBAN,\n"
                        "  CASE WHEN CAST(:CONPAGATORE AS SMALLINT)=1 THEN NULLIF(TRIM(A.CODICEPERSONAALTERNATIVO),'') END\nFROM\n  EDITASCA A\nWHERE\n"
                        "  A.CODICESESSIONE=:S\n  AND\n  A.CODICEINTERNO=:H")));
    i.bind(QStringLiteral("NUOVO"), nuovo);
    i.bind(QStringLiteral("NUMERO"), numero);
    i.bind(QStringLiteral("NOLINEA"), ledger::NoLinea());
    i.bind(QStringLiteral("IMPORTO"), importo);
    i.bind(QStringLiteral("NOTE"), note);
    i.bind(QStringLiteral("TIPODOC"), tipoDoc);
    i.bind(QStringLiteral("CONPAGATORE"), conPagatore ? 1 : 0);
    i.bind(QStringLiteral("S"), m_sessione);
    i.bind(QStringLiteral("H"), partenza);
    i.exec();
}

// Stores the head's number as a positive link in each member, which is what SegnaPagato later
// looks for. `nuovo` must be the number given to InserisciCapo. A result below the number of
// distinct keys means that some were not in the session.
qint64 ScritturaSessione::Raggruppa(const std::vector<int32_t> &chiavi, qint32 nuovo)
{
    QVariantMap pc;
    pc.insert(QStringLiteral("S"), m_sessione);
    const QString elenco = ElencoChiavi(chiavi, pc);
    // The text grows with the number of keys, so this query is not kept among the prepared ones.
    db::Query u(m_db, &m_tr,
                db::Sql::Composta(QStringLiteral("UPDATE EDITASCA SET\nRAGGRUPPATO=1,\nCODICEINTRAGGRUPP=:NUOVO\nWHERE\n"
                               "CODICESESSIONE=:S\n  AND\n")
                    + elenco));
    legaParametri(u, pc);
    u.bind(QStringLiteral("NUOVO"), nuovo);
    u.exec();
    return u.rowsAffected();
}

// The statement has two forms, one for customers and one for suppliers, each prepared under its
// own key.
qint64 ScritturaSessione::ModificaRiga(qint64 chiave, bool fornitori, const QVariantMap &valori)
{
    db::Query &u = preparata(fornitori ? QStringLiteral("riga:F") : QStringLiteral("riga:C"), [&]() -> db::Sql {
        QString sql = QStringLiteral(
            "UPDATE EDITASCA SET\nDATADOCUMENTO=:DATADOCUMENTO,\nNUMERODOCUMENTO=:NUMERODOCUMENTO,\n"
            "LINEADOCUMENTO=:LINEADOCUMENTO,\nNUMERORATA=:NUMERORATA,\nIDDOCUMENTO=:IDDOCUMENTO,\nTOTALERATE=:TOTALERATE,\n"
            "DATASCADENZA=:DATASCADENZA,\nCODICEPAGAMENTO=:CODICEPAGAMENTO,\nTIPOPAGAMENTO=:TIPOPAGAMENTO,\n"
            "IMPORTORATA=:IMPORTORATA,\nIMPORTODOCUMENTO=:IMPORTODOCUMENTO,\nCODICEBANCAAPPOGGIO=:CODICEBANCAAPPOGGIO,\n"
            "DESCRIZIONEBANCA=:DESCRIZIONEBANCA,\nCODICEBANCAABI=:CODICEBANCAABI,\nCODICESPORTELLOCAB=:CODICESPORTELLOCAB,\n"
            "NCONTOCORRENTE=:NCONTOCORRENTE,\nNOTE=:NOTE,\nEMESSARICHIESTAPAGAMENTO=:EMESSARICHIESTAPAGAMENTO,\n"
            "PAGATO=:PAGATO,\nCODICENSBANCA=:CODICENSBANCA,\nCONTABILIZZATO=:CONTABILIZZATO,\n"
            "ID_CONTABILIZZATO=:ID_CONTABILIZZATO,\nCONTABILIZZATO_INS=:CONTABILIZZATO_INS,\n"
            "ID_CONTABILIZZATO_INS=:ID_CONTABILIZZATO_INS,\nCONTABILIZZATO_PAGINS=:CONTABILIZZATO_PAGINS,\n"
            "ID_CONTABILIZZATO_PAGINS=:ID_CONTABILIZZATO_PAGINS,\nTIPODOC=:TIPODOC,\nRAGGRUPPATO=:RAGGRUPPATO,\n"
            "CODICEINTRAGGRUPP=:CODICEINTRAGGRUPP,\nCIN=:CIN,\nCODICEIBAN=:CODICEIBAN");
        // Left out for suppliers, so the loop below does not ask their callers for this value; a
        // customer's row without it is refused.
        if (!fornitori)
            sql += QStringLiteral(",ID_GIRO_EFFETTO_A_BANCA=:ID_GIRO_EFFETTO_A_BANCA");
        sql += QStringLiteral("\nWHERE\n  CODICESESSIONE=:S\n  AND\n  CODICEINTERNO=:K");
        return db::Sql::Composta(sql);
    });
    // Every column is written: one the caller left out is an error, never
    // a value cleared behind its back.
    for (const QString &nome : u.paramNames()) {
        // These two are not columns to edit: they pick the row, and are bound below from the
        // session and from `chiave`, even if `valori` has entries with those names.
        if (nome == QLatin1String("S") || nome == QLatin1String("K"))
            continue;
        // A name that is present with a null value passes; only an absent one throws, and it does
        // so before the statement runs. Names in `valori` that the statement does not use are
        // ignored.
        if (!valori.contains(nome))
            throw db::Error(QStringLiteral("valore mancante per %1").arg(nome));
        u.bind(nome, valori.value(nome));
    }
    u.bind(QStringLiteral("S"), m_sessione);
    u.bind(QStringLiteral("K"), chiave);
    u.exec();
    return u.rowsAffected();
}

} // namespace schedule
