#include "tests/support/Invarianti.h"

#include <memory>

namespace qt {

namespace {

struct Regola {
    const char *nome;
    // The tables the rule reads (a rule over a table the archive lacks is
    // left out: an archive of another program need not have them all).
    QStringList tabelle;
    // A query whose rows are the violations; each column is shown.
    const char *sql;
};

// The sign of a row and what it adds to its entry's balance: a VAT row adds
// its tax when it names the VAT account (an exempt or non-taxable line has
// none), every other row its amount. A VAT code of 0 is no code: the
// program's plain rows carry it, and the program reads them as plain rows.
#define SALDO_RIGA                                                                                                    \
    "(CASE WHEN COALESCE(m.CODICEIVA, 0) = 0 THEN COALESCE(m.IMPORTOTOTALE, 0) "                                     \
    "      WHEN COALESCE(TRIM(m.CONTO), '') <> '' THEN COALESCE(m.IMPOSTA, 0) ELSE 0 END) "                          \
    "* (CASE WHEN m.DAREAVERE = 'D' THEN 1 ELSE -1 END)"

const Regola kRegole[] = {
    {"registrazione non quadrata",
     {"PNOTA", "PNOTAMOV"},
     "SELECT p.CODICEINTERNO, p.NDOCUMENTO, SUM(" SALDO_RIGA ") AS DIFFERENZA FROM PNOTA p "
     "JOIN PNOTAMOV m ON m.CODICEREGISTRAZIONE = p.CODICEINTERNO GROUP BY p.CODICEINTERNO, p.NDOCUMENTO "
     "HAVING ABS(SUM(" SALDO_RIGA ")) >= 0.005"},
    {"riga di prima nota senza segno",
     {"PNOTAMOV"},
     "SELECT m.CODICEREGISTRAZIONE, m.NRIGA, m.CONTO, m.DAREAVERE FROM PNOTAMOV m "
     "WHERE m.DAREAVERE IS NULL OR m.DAREAVERE NOT IN ('D', 'A')"},
    {"protocollo IVA usato due volte nel registro e nell'anno",
     {"PNOTA"},
     "SELECT TIPOREGISTROIVA, NREGISTROIVA, EXTRACT(YEAR FROM DATAREGISTRAZIONE) AS ANNO, NPROTOCOLLO, "
     "LIST(CODICEINTERNO) AS REGISTRAZIONI FROM PNOTA "
     "WHERE NPROTOCOLLO > 0 AND COALESCE(TRIM(TIPOREGISTROIVA), '') <> '' "
     "GROUP BY 1, 2, 3, 4 HAVING COUNT(*) > 1"},
    {"riga di prima nota senza la sua registrazione",
     {"PNOTA", "PNOTAMOV"},
     "SELECT m.CODICEREGISTRAZIONE, m.NRIGA FROM PNOTAMOV m "
     "WHERE NOT EXISTS (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = m.CODICEREGISTRAZIONE)"},
    {"registrazione con un cliente che non esiste",
     {"PNOTA", "CLIENTI"},
     "SELECT p.CODICEINTERNO, p.CODICECLIENTE FROM PNOTA p WHERE COALESCE(TRIM(p.CODICECLIENTE), '') <> '' "
     "AND NOT EXISTS (SELECT 1 FROM CLIENTI c WHERE c.CODICE = p.CODICECLIENTE)"},
    {"registrazione con un fornitore che non esiste",
     {"PNOTA", "FORNITO"},
     "SELECT p.CODICEINTERNO, p.CODICEFORNITORE FROM PNOTA p WHERE COALESCE(TRIM(p.CODICEFORNITORE), '') <> '' "
     "AND NOT EXISTS (SELECT 1 FROM FORNITO f WHERE f.CODICE = p.CODICEFORNITORE)"},
    {"scadenza cliente con un cliente che non esiste",
     {"SCADCLI", "CLIENTI"},
     "SELECT s.CODICEINTERNO, s.CODICEPERSONA FROM SCADCLI s WHERE COALESCE(TRIM(s.CODICEPERSONA), '') <> '' "
     "AND NOT EXISTS (SELECT 1 FROM CLIENTI c WHERE c.CODICE = s.CODICEPERSONA)"},
    {"scadenza fornitore con un fornitore che non esiste",
     {"SCADFOR", "FORNITO"},
     "SELECT s.CODICEINTERNO, s.CODICEPERSONA FROM SCADFOR s WHERE COALESCE(TRIM(s.CODICEPERSONA), '') <> '' "
     "AND NOT EXISTS (SELECT 1 FROM FORNITO f WHERE f.CODICE = s.CODICEPERSONA)"},
    {"scadenza cliente contabilizzata da una registrazione che non esiste",
     {"SCADCLI", "PNOTA"},
     "SELECT s.CODICEINTERNO, s.ID_CONTABILIZZATO, s.ID_CONTABILIZZATO_INS, s.ID_CONTABILIZZATO_PAGINS "
     "FROM SCADCLI s WHERE "
     "(s.ID_CONTABILIZZATO > 0 AND NOT EXISTS (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = s.ID_CONTABILIZZATO)) "
     "OR (s.ID_CONTABILIZZATO_INS > 0 AND NOT EXISTS "
     "    (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = s.ID_CONTABILIZZATO_INS)) "
     "OR (s.ID_CONTABILIZZATO_PAGINS > 0 AND NOT EXISTS "
     "    (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = s.ID_CONTABILIZZATO_PAGINS))"},
    {"scadenza fornitore contabilizzata da una registrazione che non esiste",
     {"SCADFOR", "PNOTA"},
     "SELECT s.CODICEINTERNO, s.ID_CONTABILIZZATO, s.ID_CONTABILIZZATO_INS, s.ID_CONTABILIZZATO_PAGINS "
     "FROM SCADFOR s WHERE "
     "(s.ID_CONTABILIZZATO > 0 AND NOT EXISTS (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = s.ID_CONTABILIZZATO)) "
     "OR (s.ID_CONTABILIZZATO_INS > 0 AND NOT EXISTS "
     "    (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = s.ID_CONTABILIZZATO_INS)) "
     "OR (s.ID_CONTABILIZZATO_PAGINS > 0 AND NOT EXISTS "
     "    (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = s.ID_CONTABILIZZATO_PAGINS))"},
    {"fattura collegata a una registrazione che non esiste",
     {"FATTURE", "PNOTA"},
     "SELECT f.ID, f.NDOCUMENTO, f.IDPNOTA FROM FATTURE f WHERE f.IDPNOTA > 0 "
     "AND NOT EXISTS (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = f.IDPNOTA)"},
    {"fattura d'acquisto collegata a una registrazione che non esiste",
     {"FATTURECAR", "PNOTA"},
     "SELECT f.ID, f.NDOCUMENTO, f.IDPNOTA FROM FATTURECAR f WHERE f.IDPNOTA > 0 "
     "AND NOT EXISTS (SELECT 1 FROM PNOTA p WHERE p.CODICEINTERNO = f.IDPNOTA)"},
    {"scadenza di una fattura che non esiste",
     {"SCADCLI", "FATTURE"},
     "SELECT s.CODICEINTERNO, s.IDDOCUMENTO FROM SCADCLI s WHERE s.IDDOCUMENTO > 0 "
     "AND NOT EXISTS (SELECT 1 FROM FATTURE f WHERE f.ID = s.IDDOCUMENTO)"},
    {"documento di trasporto fatturato da più fatture",
     {"RIGHE"},
     "SELECT r.RIFDDT, LIST(DISTINCT r.CODICEFATTURA) AS FATTURE FROM RIGHE r WHERE r.RIFDDT > 0 "
     "GROUP BY r.RIFDDT HAVING COUNT(DISTINCT r.CODICEFATTURA) > 1"},
    {"riga di documento scaricata in magazzino più volte",
     {"MOVMAG"},
     "SELECT RIFIDDOC, RIFLINEADOC, RIFNRIGADOC, CODICEARTICOLO, COUNT(*) AS MOVIMENTI FROM MOVMAG "
     "WHERE RIFIDDOC > 0 AND RIFNRIGADOC IS NOT NULL "
     "GROUP BY RIFIDDOC, RIFLINEADOC, RIFNRIGADOC, CODICEARTICOLO, CAUSALE, MAGAZZINO, NUMEROSERIALE "
     "HAVING COUNT(*) > 1"},
};

QString valoreTesto(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.userType() == qMetaTypeId<platform::Importo>())
        return v.value<platform::Importo>().toCanonical();
    return v.toString().trimmed();
}

} // namespace

QStringList VerificaInvarianti(db::Database &archivio)
{
    QStringList violazioni;
    db::Transaction tr(archivio, db::TransactionParams::readCommitted());
    tr.start();
    for (const Regola &r : kRegole) {
        bool presenti = true;
        for (const QString &t : r.tabelle)
            presenti = presenti && archivio.tableExists(t);
        if (!presenti)
            continue;
        db::Query q(archivio, &tr, QString::fromUtf8(r.sql));
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList campi;
            for (int i = 0; i < q.fieldCount(); ++i)
                campi << q.fields()[size_t(i)].name + "=" + valoreTesto(q.value(i));
            violazioni << QString::fromUtf8(r.nome) + ": " + campi.join(", ");
        }
        q.close();
    }
    tr.commit();
    return violazioni;
}

QStringList VerificaInvarianti(const QString &percorso)
{
    db::Database archivio;
    db::ConnectParams p;
    p.database = percorso;
    archivio.connect(p);
    return VerificaInvarianti(archivio);
}

} // namespace qt
