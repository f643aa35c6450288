// Grouping of the instalments of an editing session: which instalments can
// join a group, and the forming of a group head in EDITASCA.
#include "schedule/SessioniScadenze.h"
#include "ledger/NoLinea.h"
#include "schedule/TDataModuleScadPagF.h"

#include "platform/db/WriteScope.h"

#include <QSet>

#include <stdexcept>

namespace {

// "(CODICEINTERNO=:K0 OR CODICEINTERNO=:K1 ...)" over the keys, bound.
QString elencoChiavi(const ArrayOfInteger &chiavi, QVariantMap &parametri)
{
    QStringList r;
    for (size_t i = 0; i < chiavi.size(); ++i) {
        const QString nome = QStringLiteral("K%1").arg(i);
        r << QStringLiteral("    CODICEINTERNO=:") + nome;
        parametri.insert(nome, chiavi[i]);
    }
    return QStringLiteral("  (\n") + r.join(QStringLiteral("\n    OR\n")) + QStringLiteral("\n  )");
}

} // namespace

void TDataModuleScadPagF::TrovaScadenzeRaggruppabili(int32_t sessione, int32_t chiave, ArrayOfInteger &risultato)
{
    risultato.clear();
    db::Database &a = Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query r(a, &tr,
                QStringLiteral("SELECT\n  CODICEPERSONA,\n  DATASCADENZA,\n"
                               "  COALESCE(CODICEBANCAAPPOGGIO,0) AS CODICEBANCAAPPOGGIO,\n"
                               "  COALESCE(CODICENSBANCA,0) AS CODICENSBANCA\nFROM\n  EDITASCA\nWHERE\n"
                               "  CODICESESSIONE=:S\n  AND\n  CODICEINTERNO=:K"));
    r.bind(QStringLiteral("S"), sessione);
    r.bind(QStringLiteral("K"), chiave);
    r.open();
    QVariant persona, scadenza;
    qint64 banca = 0, nsBanca = 0;
    if (!r.eof()) {
        persona = r.value(QStringLiteral("CODICEPERSONA"));
        scadenza = r.value(QStringLiteral("DATASCADENZA"));
        banca = r.asInt(QStringLiteral("CODICEBANCAAPPOGGIO"));
        nsBanca = r.asInt(QStringLiteral("CODICENSBANCA"));
    }
    r.close();
    const bool senzaPersona = persona.isNull() || persona.toString().isEmpty();
    QStringList sql{"SELECT", "  CODICEINTERNO", "FROM", "  EDITASCA", "WHERE", "  CODICESESSIONE=:S", "  AND",
                    "  CODICEINTERNO<>:K", "  AND"};
    sql << (senzaPersona ? QStringLiteral("  CODICEPERSONA IS NULL") : QStringLiteral("  CODICEPERSONA=:PERSONA"));
    sql << QStringLiteral("  AND")
        << (scadenza.isNull() ? QStringLiteral("  DATASCADENZA IS NULL") : QStringLiteral("  DATASCADENZA=:SCADENZA"));
    sql << QStringLiteral("  AND")
        << (banca == 0 ? QStringLiteral("  COALESCE(CODICEBANCAAPPOGGIO,0)=0") : QStringLiteral("  CODICEBANCAAPPOGGIO=:BANCA"));
    sql << QStringLiteral("  AND")
        << (nsBanca == 0 ? QStringLiteral("  COALESCE(CODICENSBANCA,0)=0") : QStringLiteral("  CODICENSBANCA=:NSBANCA"));
    sql << QStringLiteral("  AND") << QStringLiteral("  COALESCE(EMESSARICHIESTAPAGAMENTO,0)=0") << QStringLiteral("  AND")
        << QStringLiteral("  COALESCE(PAGATO,0)=0") << QStringLiteral("  AND") << QStringLiteral("  COALESCE(CONTABILIZZATO,0)=0")
        << QStringLiteral("  AND") << QStringLiteral("  COALESCE(RAGGRUPPATO,0)=0") << QStringLiteral("  AND")
        << QStringLiteral("  COALESCE(CODICEINTRAGGRUPP,0)>=0") << QStringLiteral("ORDER BY") << QStringLiteral("  CODICEINTERNO");
    db::Query q(a, &tr, sql.join(QLatin1Char('\n')));
    schedule::legaParametri(q, {{QStringLiteral("S"), sessione},
                                {QStringLiteral("K"), chiave},
                                {QStringLiteral("PERSONA"), persona},
                                {QStringLiteral("SCADENZA"), scadenza},
                                {QStringLiteral("BANCA"), banca},
                                {QStringLiteral("NSBANCA"), nsBanca}});
    q.open();
    while (!q.eof()) {
        risultato.push_back(int32_t(q.asInt(QStringLiteral("CODICEINTERNO"))));
        q.next();
    }
    q.close();
    tr.commit();
}

int32_t TDataModuleScadPagF::RaggruppaScadenze(uint8_t tipo, int32_t sessione, int32_t partenza,
                                               const ArrayOfInteger &membri)
{
    ArrayOfInteger chiavi = membri;
    chiavi.push_back(partenza);
    QVariantMap pc;
    pc.insert(QStringLiteral("S"), sessione);
    const QString elenco = elencoChiavi(chiavi, pc);
    db::Database &a = Archivio();
    try {
        db::WriteScope w(a);
        db::Query r(a, &w.transaction(),
                    QStringLiteral("SELECT\n  CODICEINTERNO,\n  NUMERODOCUMENTO,\n  COALESCE(TIPODOC,0) AS TIPODOC,\n"
                                   "  IMPORTORATA,\n  COALESCE(EMESSARICHIESTAPAGAMENTO,0) AS EMESSA,\n"
                                   "  COALESCE(PAGATO,0) AS PAGATO,\n  COALESCE(CONTABILIZZATO,0) AS CONTABILIZZATO,\n"
                                   "  COALESCE(RAGGRUPPATO,0) AS RAGGRUPPATO,\n"
                                   "  COALESCE(CODICEINTRAGGRUPP,0) AS CODICEINTRAGGRUPP\n"
                                   "FROM\n  EDITASCA\nWHERE\n  CODICESESSIONE=:S\n  AND\n")
                        + elenco + QStringLiteral("\nORDER BY\n  DATADOCUMENTO,\n  NUMERODOCUMENTO"));
        schedule::legaParametri(r, pc);
        r.open();
        QString note = QStringLiteral("Altri doc:");
        QString numero;
        Importo somma;
        QSet<int32_t> lette;
        while (!r.eof()) {
            const int32_t chiave = int32_t(r.asInt(QStringLiteral("CODICEINTERNO")));
            lette.insert(chiave);
            // Read in the grouping's own transaction: a row issued, paid or
            // posted meanwhile is refused too.
            const QString stato = r.asInt(QStringLiteral("EMESSA")) != 0           ? QStringLiteral("emessa")
                                  : r.asInt(QStringLiteral("PAGATO")) != 0         ? QStringLiteral("pagata")
                                  : r.asInt(QStringLiteral("CONTABILIZZATO")) != 0 ? QStringLiteral("contabilizzata")
                                  : r.asInt(QStringLiteral("RAGGRUPPATO")) != 0 ||
                                          r.asInt(QStringLiteral("CODICEINTRAGGRUPP")) < 0
                                      ? QStringLiteral("già raggruppata")
                                      : QString();
            if (!stato.isEmpty())
                throw std::runtime_error((QStringLiteral("La scadenza con CodiceInterno %1 è ").arg(chiave) + stato +
                                          QStringLiteral(": non può far parte di un raggruppamento"))
                                             .toStdString());
            const bool notaCredito = r.asInt(QStringLiteral("TIPODOC")) == 1;
            const Importo importo = r.asImporto(QStringLiteral("IMPORTORATA"));
            somma = notaCredito ? somma - importo : somma + importo;
            const QString n = r.asString(QStringLiteral("NUMERODOCUMENTO"));
            if (chiave == partenza)
                numero = n;
            else
                note += (notaCredito ? QStringLiteral(" -NC ") : QStringLiteral(" +FT ")) + n;
            r.next();
        }
        r.close();
        for (int32_t chiave : chiavi)
            if (!lette.contains(chiave))
                throw std::runtime_error(
                    QStringLiteral("La scadenza con CodiceInterno %1 non è nella sessione di editazione").arg(chiave)
                        .toStdString());
        numero = schedule::NumeroRaggruppamento(numero);
        int32_t nuovo = 0;
        if (tipo == 0 || tipo == 1)
            nuovo = int32_t(a.nextGeneratorValue(tipo == 0 ? QStringLiteral("CODICEINTERNOSCADCLICOUNTER")
                                                           : QStringLiteral("CODICEINTERNOSCADFORCOUNTER"),
                                                 1, &w.transaction()));
        const QString persona = tipo == 1 ? QStringLiteral("      AND\n      B.CODICEPERSONA=A.CODICEPERSONA\n") : QString();
        db::Query i(a, &w.transaction(),
                    QStringLiteral(
                        "INSERT INTO EDITASCA(\nCODICESESSIONE,\nCODICEINTERNO,\nDATADOCUMENTO,\nNUMERODOCUMENTO,\n"
                        "LINEADOCUMENTO,\nNUMERORATA,\nCODICEPERSONA,\nTOTALERATE,\nDATASCADENZA,\nCODICEPAGAMENTO,\n"
                        "TIPOPAGAMENTO,\nIMPORTORATA,\nIMPORTODOCUMENTO,\nCODICEBANCAAPPOGGIO,\nDESCRIZIONEBANCA,\n"
                        "CODICEBANCAABI,\nCODICESPORTELLOCAB,\nNOTE,\nEMESSARICHIESTAPAGAMENTO,\nPAGATO,\n"
                        "CODICENSBANCA,\nCONTABILIZZATO,\nRIEMISSIONE,\nTIPODOC,\nRAGGRUPPATO,\nCODICEINTRAGGRUPP\n)\n"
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
                            "  CAST(:TIPODOC AS SMALLINT),\n  0,\n  -A.CODICEINTERNO\nFROM\n  EDITASCA A\nWHERE\n"
                            "  A.CODICESESSIONE=:S\n  AND\n  A.CODICEINTERNO=:H"));
        i.bind(QStringLiteral("NUOVO"), nuovo);
        i.bind(QStringLiteral("NUMERO"), numero);
        i.bind(QStringLiteral("NOLINEA"), ledger::NoLinea());
        i.bind(QStringLiteral("IMPORTO"), somma < Importo() ? Importo() - somma : somma);
        i.bind(QStringLiteral("NOTE"), note);
        i.bind(QStringLiteral("TIPODOC"), somma < Importo() ? 1 : 0);
        i.bind(QStringLiteral("S"), sessione);
        i.bind(QStringLiteral("H"), partenza);
        i.exec();
        db::Query u(a, &w.transaction(),
                    QStringLiteral("UPDATE EDITASCA SET\nRAGGRUPPATO=1,\nCODICEINTRAGGRUPP=:NUOVO\nWHERE\n"
                                   "CODICESESSIONE=:S\n  AND\n")
                        + elenco);
        schedule::legaParametri(u, pc);
        u.bind(QStringLiteral("NUOVO"), nuovo);
        u.exec();
        w.commit();
        return nuovo;
    } catch (const db::Error &e) {
        throw std::runtime_error((QStringLiteral("Errore interno: ") + e.message()).toStdString());
    }
}
