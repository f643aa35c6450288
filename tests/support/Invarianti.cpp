#include "tests/support/Invarianti.h"

#include <memory>
#include <vector>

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

// The same with each amount taken to the cent, as the account totals take
// it: an entry of rows with fractions of a cent may balance as stored and
// not in the accounts.
#define SALDO_RIGA_CENTESIMO                                                                                          \
    "(CASE WHEN COALESCE(m.CODICEIVA, 0) = 0 THEN ROUND(COALESCE(m.IMPORTOTOTALE, 0), 2) "                           \
    "      WHEN COALESCE(TRIM(m.CONTO), '') <> '' THEN ROUND(COALESCE(m.IMPOSTA, 0), 2) ELSE 0 END) "                \
    "* (CASE WHEN m.DAREAVERE = 'D' THEN 1 ELSE -1 END)"

// A movement of a production: one of the production's causals, against a
// customer order (its RIFIDDOC is the order's id).
#define PRODUZIONE                                                                                                    \
    "EXISTS (SELECT 1 FROM TABX x WHERE x.NOME IN ('CauMagScaricoProd', 'CauMagCaricoProd') "                        \
    "AND TRIM(x.TESTO) = m.CAUSALE)"

// A sales document's row `r` taken over from a goods-in note (a credit
// note's): the goods-in note records the document it went into.
#define DA_CARICO                                                                                                     \
    "(CASE WHEN EXISTS (SELECT 1 FROM DDTCAR k WHERE k.ID = r.RIFDDT AND k.IDFATTURA = r.CODICEFATTURA) "             \
    "THEN 1 ELSE 0 END)"

const Regola kRegole[] = {
    {"registrazione non quadrata",
     {"PNOTA", "PNOTAMOV"},
     "SELECT p.CODICEINTERNO, p.NDOCUMENTO, SUM(" SALDO_RIGA ") AS DIFFERENZA FROM PNOTA p "
     "JOIN PNOTAMOV m ON m.CODICEREGISTRAZIONE = p.CODICEINTERNO GROUP BY p.CODICEINTERNO, p.NDOCUMENTO "
     "HAVING ABS(SUM(" SALDO_RIGA ")) >= 0.005"},
    {"registrazione non quadrata al centesimo",
     {"PNOTA", "PNOTAMOV"},
     "SELECT p.CODICEINTERNO, p.NDOCUMENTO, SUM(" SALDO_RIGA_CENTESIMO ") AS DIFFERENZA FROM PNOTA p "
     "JOIN PNOTAMOV m ON m.CODICEREGISTRAZIONE = p.CODICEINTERNO GROUP BY p.CODICEINTERNO, p.NDOCUMENTO "
     "HAVING SUM(" SALDO_RIGA_CENTESIMO ") <> 0"},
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
    {"registrazione di una chiusura che non è nello storico",
     {"LOGCHIUAPECONTREG", "LOGCHIUAPECONT"},
     "SELECT r.IDCHIUSURA, r.CODICEREGISTRAZIONE FROM LOGCHIUAPECONTREG r "
     "WHERE NOT EXISTS (SELECT 1 FROM LOGCHIUAPECONT l WHERE l.ID = r.IDCHIUSURA)"},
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
    // A sales document's RIFDDT names a delivery note, or on a credit note a
    // goods-in note (numbered apart): each is read with its kind.
    {"documento di trasporto fatturato da più fatture",
     {"RIGHE", "DDTCAR"},
     "SELECT x.RIFDDT, x.DI_CARICO, LIST(DISTINCT x.CODICEFATTURA) AS FATTURE FROM (SELECT r.RIFDDT, "
     "r.CODICEFATTURA, " DA_CARICO " AS DI_CARICO FROM RIGHE r WHERE r.RIFDDT > 0) x "
     "GROUP BY x.RIFDDT, x.DI_CARICO HAVING COUNT(DISTINCT x.CODICEFATTURA) > 1"},
    // A production moves an order's kit rows once for each production of it.
    {"riga di documento scaricata in magazzino più volte",
     {"MOVMAG", "TABX"},
     "SELECT RIFIDDOC, RIFLINEADOC, RIFNRIGADOC, CODICEARTICOLO, COUNT(*) AS MOVIMENTI FROM MOVMAG m "
     "WHERE RIFIDDOC > 0 AND RIFNRIGADOC IS NOT NULL AND NOT " PRODUZIONE " "
     "GROUP BY RIFIDDOC, RIFLINEADOC, RIFNRIGADOC, CODICEARTICOLO, CAUSALE, MAGAZZINO, NUMEROSERIALE "
     "HAVING COUNT(*) > 1"},
};

// A journal row has a side: "D" or "A". A VAT row that names no account
// (an exempt line) moves no account and needs none.
const Regola kRegoleLatoRiga[] = {
    {"riga di prima nota senza il suo lato (D o A)",
     {"PNOTAMOV"},
     "SELECT m.CODICEREGISTRAZIONE, m.NRIGA, m.CONTO, m.DAREAVERE FROM PNOTAMOV m "
     "WHERE COALESCE(m.DAREAVERE, '') NOT IN ('D', 'A') "
     "AND (COALESCE(m.CODICEIVA, 0) = 0 OR COALESCE(TRIM(m.CONTO), '') <> '')"},
};

// A VAT row's tax is its rate times its taxable (five cents of play: a tax
// split from a total, or read from an electronic invoice's summary, may be
// a cent or two away from the product; a wrong rate is never that close);
// a supplier's instalment of a document points at that document.
const Regola kRegoleIvaEScadenze[] = {
    {"riga IVA la cui imposta non è l'aliquota per l'imponibile",
     {"PNOTAMOV", "CODIVA"},
     "SELECT m.CODICEREGISTRAZIONE, m.NRIGA, m.CODICEIVA, m.IMPONIBILE, m.IMPOSTA, c.ALIQUOTA FROM PNOTAMOV m "
     "JOIN CODIVA c ON c.CODICE = m.CODICEIVA WHERE COALESCE(m.CODICEIVA, 0) <> 0 "
     "AND ABS(COALESCE(m.IMPOSTA, 0) - COALESCE(m.IMPONIBILE, 0) * COALESCE(c.ALIQUOTA, 0) / 100) >= 0.05"},
    {"scadenza fornitore di un documento che non esiste",
     {"SCADFOR", "FATTURECAR"},
     "SELECT s.CODICEINTERNO, s.IDDOCUMENTO FROM SCADFOR s WHERE s.IDDOCUMENTO > 0 "
     "AND NOT EXISTS (SELECT 1 FROM FATTURECAR f WHERE f.ID = s.IDDOCUMENTO)"},
};

// A movement of the stock ledger whose quantity feeds a total, with its
// causal's multiplier `m`: over the movements of the row's warehouse,
// article and extension from its opening's date on, leaving out causals
// that do nothing and the closing causal.
#define SOMMA_MOVIMENTI(m)                                                                                            \
    "COALESCE((SELECT SUM(v.QUANTITA * COALESCE(c." m ", 0)) FROM MOVMAG v JOIN CAUMAG1 c ON c.CODICE = v.CAUSALE "  \
    "WHERE v.MAGAZZINO = g.MAGAZZINO AND v.CODICEARTICOLO = g.CODICE "                                               \
    "AND COALESCE(v.ESTENSIONECODICEART, '') = COALESCE(g.ESTENSIONE, '') AND v.DATA >= a.DATAAPERTURA "             \
    "AND COALESCE(c.NESSUNAOPERAZIONE, 0) = 0 AND NOT EXISTS (SELECT 1 FROM TABX x WHERE x.NOME = 'CausaleChiusura' " \
    "AND TRIM(x.TESTO) = COALESCE(v.CAUSALE, ''))), 0)"
// A total stored to the cent differs from its movements when it is more than
// half a cent away: 0,125 rounded half away from zero is stored as 0,13.
#define TOTALE_DIVERSO(colonna, m) "ABS(COALESCE(g." colonna ", 0) - " SOMMA_MOVIMENTI(m) ") > 0.005"

// The open quantity of the warehouse's order movements of the row's article
// and extension, with the causal's multiplier `m`.
#define SOMMA_ORDINI(m)                                                                                               \
    "COALESCE((SELECT SUM((COALESCE(o.QUANTITAORDINATA, 0) - COALESCE(o.QUANTITAEVASA, 0) "                          \
    "- COALESCE(o.QUANTITAANNULLATA, 0)) * COALESCE(c." m ", 0)) FROM MOVORD o JOIN CAUORD c ON c.CODICE = o.CAUSALE " \
    "WHERE o.MAGAZZINO = g.MAGAZZINO AND o.CODICEARTICOLO = g.CODICE "                                               \
    "AND COALESCE(o.ESTENSIONECODICEART, '') = COALESCE(g.ESTENSIONE, '')), 0)"

// What a location holds, from the movements of its warehouse, article and
// extension that name it (a pre-load counts as present, a pre-unload as gone),
// and what customer orders commit there.
#define GIACENZA_UBICAZIONE                                                                                           \
    "COALESCE((SELECT SUM(COALESCE(v.QUANTITA * c.MOVIMENTAQPRESENTE, 0) + COALESCE(v.QUANTITA * "                   \
    "c.MOVIMENTAQPRECARICATA, 0) - COALESCE(v.QUANTITA * c.MOVIMENTAQPRESCARICATA, 0)) FROM MOVMAG v "             \
    "JOIN CAUMAG1 c ON c.CODICE = v.CAUSALE WHERE v.MAGAZZINO = u.MAGAZZINO AND v.CODICEARTICOLO = u.CODICEARTICOLO " \
    "AND COALESCE(v.ESTENSIONECODICEART, '') = u.ESTENSIONECODICE AND v.UBICAZIONE = u.CODICEUBICAZIONE), 0)"
#define IMPEGNO_UBICAZIONE                                                                                            \
    "COALESCE((SELECT SUM((COALESCE(o.QUANTITAORDINATA, 0) - COALESCE(o.QUANTITAEVASA, 0) "                          \
    "- COALESCE(o.QUANTITAANNULLATA, 0)) * c.INCORDCLICONQORD) FROM MOVORD o JOIN CAUORD c ON c.CODICE = o.CAUSALE " \
    "WHERE o.MAGAZZINO = u.MAGAZZINO AND o.CODICEARTICOLO = u.CODICEARTICOLO "                                       \
    "AND COALESCE(o.ESTENSIONECODICEART, '') = u.ESTENSIONECODICE AND o.UBICAZIONEMERCE = u.CODICEUBICAZIONE "       \
    "AND c.INCORDCLICONQORD > 0), 0)"

// A document row whose header is not there.
#define RIGA_SENZA_TESTATA(righe, chiave, testata)                                                                    \
    "SELECT r." chiave ", r.NRIGA FROM " righe " r WHERE NOT EXISTS (SELECT 1 FROM " testata " t WHERE t.ID = r." chiave ")"

// An invoice's totals agree with its rows and its VAT slots (checked once
// they are computed: a header whose totals were never computed carries none).
#define TOTALI_FATTURA(testata, righe, fuoriBase)                                                                     \
    "SELECT f.ID, f.NDOCUMENTO, f.TOTALEMERCE, f.TOTALEIMPONIBILE, f.TOTALEIVA, f.TOTALEDOCUMENTO FROM " testata " f "  \
    "WHERE (f.TOTALEMERCE IS NOT NULL OR f.TOTALEDOCUMENTO IS NOT NULL) AND ("                                        \
    "(EXISTS (SELECT 1 FROM " righe " r WHERE r.CODICEFATTURA = f.ID AND r.CODIVA IS NOT NULL) AND "                \
    " ABS(COALESCE(f.TOTALEMERCE, 0) - (SELECT SUM(COALESCE(r.IMPORTO, 0)) FROM " righe " r "                        \
    "  WHERE r.CODICEFATTURA = f.ID AND r.CODIVA IS NOT NULL)) >= 0.005) "                                           \
    "OR ABS(COALESCE(f.TOTALEIMPONIBILE, 0) - COALESCE(f.IMPONIBILE1, 0) - COALESCE(f.IMPONIBILE2, 0) "              \
    "  - COALESCE(f.IMPONIBILE3, 0) - COALESCE(f.IMPONIBILE4, 0) - COALESCE(f.IMPONIBILE5, 0)) >= 0.005 "            \
    "OR ABS(COALESCE(f.TOTALEIVA, 0) - COALESCE(f.IMPOSTA1, 0) - COALESCE(f.IMPOSTA2, 0) - COALESCE(f.IMPOSTA3, 0) "  \
    "  - COALESCE(f.IMPOSTA4, 0) - COALESCE(f.IMPOSTA5, 0)) >= 0.005 "                                              \
    "OR ABS(COALESCE(f.TOTALEDOCUMENTO, 0) - COALESCE(f.TOTALEIMPONIBILE, 0) - COALESCE(f.TOTALEIVA, 0) "            \
    "  - COALESCE(f.ARROTONDAMENTO, 0)" fuoriBase ") >= 0.005)"

// The documents and the stock ledger: notes billed once, marks that point
// at what exists, movements of documents that exist, totals that agree.
const Regola kRegoleDocumenti[] = {
    {"riga di documento di trasporto fatturata due volte nella stessa fattura",
     {"RIGHE"},
     "SELECT r.CODICEFATTURA, r.RIFDDT, r.RIFMOVMAG, COUNT(*) AS RIGHE FROM RIGHE r "
     "WHERE r.RIFDDT > 0 AND r.RIFMOVMAG IS NOT NULL GROUP BY r.CODICEFATTURA, r.RIFDDT, r.RIFMOVMAG "
     "HAVING COUNT(*) > 1"},
    {"documento di trasporto fatturato con più righe di quante ne abbia",
     {"RIGHE", "RIGHEDDT", "RIGHEDDTCAR", "DDTCAR"},
     "SELECT x.RIFDDT, x.DI_CARICO, COUNT(*) AS FATTURATE FROM (SELECT r.RIFDDT, " DA_CARICO " AS DI_CARICO "
     "FROM RIGHE r WHERE r.RIFDDT > 0) x GROUP BY x.RIFDDT, x.DI_CARICO "
     "HAVING COUNT(*) > CASE WHEN x.DI_CARICO = 1 "
     "THEN (SELECT COUNT(*) FROM RIGHEDDTCAR d WHERE d.CODICEDOCUMENTO = x.RIFDDT) "
     "ELSE (SELECT COUNT(*) FROM RIGHEDDT d WHERE d.CODICEDOCUMENTO = x.RIFDDT) END"},
    {"documento di carico fatturato con più righe di quante ne abbia",
     {"RIGHEFATTURECAR", "RIGHEDDTCAR"},
     "SELECT r.RIFDDTCAR, COUNT(*) AS FATTURATE FROM RIGHEFATTURECAR r WHERE r.RIFDDTCAR > 0 GROUP BY r.RIFDDTCAR "
     "HAVING COUNT(*) > (SELECT COUNT(*) FROM RIGHEDDTCAR d WHERE d.CODICEDOCUMENTO = r.RIFDDTCAR)"},
    {"documento di trasporto fatturato da una fattura che non esiste",
     {"DDT", "FATTURE"},
     "SELECT d.ID, d.NDOCUMENTO, d.IDFATTURA FROM DDT d WHERE COALESCE(d.FATTURATO, 0) <> 0 "
     "AND NOT EXISTS (SELECT 1 FROM FATTURE f WHERE f.ID = d.IDFATTURA)"},
    {"documento di carico fatturato da una fattura che non esiste",
     {"DDTCAR", "FATTURECAR", "FATTURE"},
     "SELECT d.ID, d.NDOCUMENTO, d.IDFATTURA FROM DDTCAR d WHERE COALESCE(d.FATTURATO, 0) <> 0 "
     "AND NOT EXISTS (SELECT 1 FROM FATTURECAR f WHERE f.ID = d.IDFATTURA) "
     "AND NOT EXISTS (SELECT 1 FROM FATTURE f WHERE f.ID = d.IDFATTURA)"},
    {"movimento di magazzino di un documento che non esiste",
     {"MOVMAG", "DDT", "FATTURE", "CORRISP", "DDTCAR", "FATTURECAR", "ORDC", "TABX"},
     "SELECT m.ID, m.RIFIDDOC, m.RIFLINEADOC, m.CAUSALE FROM MOVMAG m WHERE m.RIFIDDOC > 0 "
     "AND NOT (" PRODUZIONE " AND EXISTS (SELECT 1 FROM ORDC o WHERE o.ID = m.RIFIDDOC)) "
     "AND NOT EXISTS (SELECT 1 FROM DDT d WHERE d.ID = m.RIFIDDOC AND d.LINEA IS NOT DISTINCT FROM m.RIFLINEADOC) "
     "AND NOT EXISTS (SELECT 1 FROM FATTURE d WHERE d.ID = m.RIFIDDOC AND d.LINEA IS NOT DISTINCT FROM m.RIFLINEADOC) "
     "AND NOT EXISTS (SELECT 1 FROM CORRISP d WHERE d.ID = m.RIFIDDOC AND d.LINEA IS NOT DISTINCT FROM m.RIFLINEADOC) "
     "AND NOT EXISTS (SELECT 1 FROM DDTCAR d WHERE d.ID = m.RIFIDDOC AND d.LINEA IS NOT DISTINCT FROM m.RIFLINEADOC) "
     "AND NOT EXISTS (SELECT 1 FROM FATTURECAR d WHERE d.ID = m.RIFIDDOC "
     "AND d.LINEA IS NOT DISTINCT FROM m.RIFLINEADOC)"},
    // The totals of the opening in force (no later opening of the warehouse)
    // against the movements since it opened.
    {"progressivo di magazzino diverso dai suoi movimenti",
     {"PROGMAG", "APERTUREMAG", "MOVMAG", "CAUMAG1", "TABX"},
     "SELECT g.ID, g.MAGAZZINO, g.IDAPERTURA, g.CODICE, g.ESTENSIONE, g.QUANTITAPRESENTE, "
     SOMMA_MOVIMENTI("MOVIMENTAQPRESENTE") " AS DAI_MOVIMENTI FROM PROGMAG g "
     "JOIN APERTUREMAG a ON a.MAGAZZINO = g.MAGAZZINO AND a.IDAPERTURA = g.IDAPERTURA "
     "WHERE NOT EXISTS (SELECT 1 FROM APERTUREMAG b WHERE b.MAGAZZINO = a.MAGAZZINO AND b.DATAAPERTURA > a.DATAAPERTURA) "
     "AND (" TOTALE_DIVERSO("QUANTITAPRESENTE", "MOVIMENTAQPRESENTE") " OR "
     TOTALE_DIVERSO("QACQUISTATA", "MOVIMENTAQACQUISTATA") " OR " TOTALE_DIVERSO("QVENDUTA", "MOVIMENTAQVENDUTA")
     " OR " TOTALE_DIVERSO("QALTRICARICHI", "MOVIMENTAQALTRICARICHI") " OR "
     TOTALE_DIVERSO("QALTRISCARICHI", "MOVIMENTAQALTRISCARICHI") " OR "
     TOTALE_DIVERSO("QPRECARICATA", "MOVIMENTAQPRECARICATA") " OR "
     TOTALE_DIVERSO("QPRESCARICATA", "MOVIMENTAQPRESCARICATA") ")"},
    // The open orders of the opening in force, against every open order
    // movement of the warehouse (an order counts whatever its date).
    {"ordini aperti del magazzino diversi dai loro movimenti",
     {"PROGMAG", "APERTUREMAG", "MOVORD", "CAUORD"},
     "SELECT g.ID, g.MAGAZZINO, g.IDAPERTURA, g.CODICE, g.ESTENSIONE, g.ORDINICLI, "
     SOMMA_ORDINI("INCORDCLICONQORD") " AS CLI_DAI_MOVIMENTI, g.ORDINIFOR, "
     SOMMA_ORDINI("INCORDFORCONQORD") " AS FOR_DAI_MOVIMENTI FROM PROGMAG g "
     "JOIN APERTUREMAG a ON a.MAGAZZINO = g.MAGAZZINO AND a.IDAPERTURA = g.IDAPERTURA "
     "WHERE NOT EXISTS (SELECT 1 FROM APERTUREMAG b WHERE b.MAGAZZINO = a.MAGAZZINO AND b.DATAAPERTURA > a.DATAAPERTURA) "
     "AND (ABS(COALESCE(g.ORDINICLI, 0) - " SOMMA_ORDINI("INCORDCLICONQORD") ") > 0.005 "
     "OR ABS(COALESCE(g.ORDINIFOR, 0) - " SOMMA_ORDINI("INCORDFORCONQORD") ") > 0.005)"},
    // Only where the firm keeps locations: with them off no road brings the
    // rows up to date, and what they hold is no part of the books.
    {"giacenza di ubicazione diversa dai suoi movimenti",
     {"UBICAZIONIGIACENZE", "MOVMAG", "CAUMAG1", "MOVORD", "CAUORD", "TABX"},
     "SELECT u.MAGAZZINO, u.CODICEUBICAZIONE, u.CODICEARTICOLO, u.ESTENSIONECODICE, u.QUANTITAPRESENTE, "
     GIACENZA_UBICAZIONE " AS DAI_MOVIMENTI, u.QUANTITAIMPEGNATA, " IMPEGNO_UBICAZIONE " AS IMPEGNO_DAGLI_ORDINI "
     "FROM UBICAZIONIGIACENZE u WHERE EXISTS (SELECT 1 FROM TABX x WHERE x.NOME = 'GestioneUbicazioni' "
     "AND TRIM(x.TESTO) = '1') AND (ABS(COALESCE(u.QUANTITAPRESENTE, 0) - " GIACENZA_UBICAZIONE ") > 0.005 "
     "OR ABS(COALESCE(u.QUANTITAIMPEGNATA, 0) - " IMPEGNO_UBICAZIONE ") > 0.005)"},
    // A document row's movements stay only while a row points at one of them
    // (the row that was posted, or an invoice row that took the note's row
    // over): a movement left behind by a row that went moves the stock twice
    // once the goods are delivered again.
    {"movimento di magazzino di una riga di documento che nessuna riga richiama",
     {"MOVMAG", "RIGHEDDT", "RIGHEDDTCAR", "RIGHE", "RIGHEFATTURECAR", "RCORRISP", "TABX"},
     "SELECT m.ID, m.RIFIDDOC, m.RIFLINEADOC, m.RIFNRIGADOC, m.CAUSALE, m.CODICEARTICOLO FROM MOVMAG m "
     "WHERE m.RIFIDDOC > 0 AND m.RIFNRIGADOC IS NOT NULL AND NOT " PRODUZIONE " "
     "AND NOT EXISTS (SELECT 1 FROM MOVMAG s WHERE s.RIFIDDOC = m.RIFIDDOC "
     "AND s.RIFLINEADOC IS NOT DISTINCT FROM m.RIFLINEADOC AND s.RIFNRIGADOC = m.RIFNRIGADOC "
     "AND s.CAUSALE IS NOT DISTINCT FROM m.CAUSALE AND ("
     "EXISTS (SELECT 1 FROM RIGHEDDT r WHERE r.RIFMOVMAG = s.ID) "
     "OR EXISTS (SELECT 1 FROM RIGHEDDTCAR r WHERE r.RIFMOVMAG = s.ID) "
     "OR EXISTS (SELECT 1 FROM RIGHE r WHERE r.RIFMOVMAG = s.ID) "
     "OR EXISTS (SELECT 1 FROM RIGHEFATTURECAR r WHERE r.RIFMOVMAG = s.ID) "
     "OR EXISTS (SELECT 1 FROM RCORRISP r WHERE r.RIFMOVMAG = s.ID)))"},
    {"riga di documento di trasporto senza il suo documento",
     {"RIGHEDDT", "DDT"}, RIGA_SENZA_TESTATA("RIGHEDDT", "CODICEDOCUMENTO", "DDT")},
    {"riga di corrispettivo senza il suo documento",
     {"RCORRISP", "CORRISP"}, RIGA_SENZA_TESTATA("RCORRISP", "CODICEDOCUMENTO", "CORRISP")},
    {"riga di documento di carico senza il suo documento",
     {"RIGHEDDTCAR", "DDTCAR"}, RIGA_SENZA_TESTATA("RIGHEDDTCAR", "CODICEDOCUMENTO", "DDTCAR")},
    {"riga di fattura senza la sua fattura",
     {"RIGHE", "FATTURE"}, RIGA_SENZA_TESTATA("RIGHE", "CODICEFATTURA", "FATTURE")},
    {"riga di fattura d'acquisto senza la sua fattura",
     {"RIGHEFATTURECAR", "FATTURECAR"}, RIGA_SENZA_TESTATA("RIGHEFATTURECAR", "CODICEFATTURA", "FATTURECAR")},
    {"riga d'ordine cliente senza il suo ordine",
     {"RIGHEORDC", "ORDC"}, RIGA_SENZA_TESTATA("RIGHEORDC", "CODICEDOCUMENTO", "ORDC")},
    {"riga d'ordine fornitore senza il suo ordine",
     {"RIGHEORDF", "ORDF"}, RIGA_SENZA_TESTATA("RIGHEORDF", "CODICEDOCUMENTO", "ORDF")},
    {"fattura con totali diversi dalle sue righe",
     {"FATTURE", "RIGHE"},
     TOTALI_FATTURA("FATTURE", "RIGHE", " - COALESCE(f.ARTICOLO15A, 0) + COALESCE(f.ARTICOLO15B, 0)")},
    {"fattura d'acquisto con totali diversi dalle sue righe",
     {"FATTURECAR", "RIGHEFATTURECAR"},
     TOTALI_FATTURA("FATTURECAR", "RIGHEFATTURECAR", "")},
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
    std::vector<const Regola *> regole;
    for (const Regola &r : kRegole)
        regole.push_back(&r);
    for (const Regola &r : kRegoleLatoRiga)
        regole.push_back(&r);
    for (const Regola &r : kRegoleIvaEScadenze)
        regole.push_back(&r);
    for (const Regola &r : kRegoleDocumenti)
        regole.push_back(&r);
    for (const Regola *pr : regole) {
        const Regola &r = *pr;
        bool presenti = true;
        for (const QString &t : r.tabelle)
            presenti = presenti && archivio.tableExists(t);
        if (!presenti)
            continue;
        db::Query q(archivio, &tr, db::Sql::Composta(QString::fromUtf8(r.sql)));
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
