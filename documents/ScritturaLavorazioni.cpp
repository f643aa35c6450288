/*
 * Runs five fixed SQL statements on BARCODEUNICILAV and returns how many rows were touched. A
 * public method pairs its text with a query member of its own and passes the values to esegui,
 * which prepares, binds by position and executes. The value list therefore has to follow the order
 * of the question marks. A count of zero is returned like any other, so a caller that needs a
 * match has to test it.
 */
#include "documents/ScritturaLavorazioni.h"

namespace documents {

ScritturaLavorazioni::ScritturaLavorazioni(db::Database &db, db::Transaction &tr) : m_db(db), m_tr(tr) {}

ScritturaLavorazioni::~ScritturaLavorazioni() = default;

int ScritturaLavorazioni::esegui(std::unique_ptr<db::Query> &q, const QString &testo, const QVariantList &valori)
{
    // Recorded before the query is prepared and run, so that after a throw ultimoTesto and
    // ultimiValori give the statement that failed.
    m_ultimoTesto = testo;
    m_ultimiValori = valori;
    // Once q exists, testo is no longer read for the query: a member must always be passed with
    // the same text.
    if (!q)
        q = std::make_unique<db::Query>(m_db, &m_tr, db::Sql::Composta(testo));
    for (int i = 0; i < valori.size(); ++i)
        q->bind(i, valori[i]);
    q->exec();
    return int(q->rowsAffected());
}

// An empty AGGMAGPROD counts as zero: 5 gives 5, and a later -5 brings it back to 0. The kit's
// extension must come as an empty string when there is none, since a NULL bound there would equal
// nothing and match no row.
int ScritturaLavorazioni::aggiungiProdotta(const QVariant &quantita, const QVariant &ordine, const QVariant &codiceKit,
                                           const QVariant &estensioneKit)
{
    return esegui(m_prodotta,
                  QStringLiteral("UPDATE BARCODEUNICILAV SET AGGMAGPROD=COALESCE(AGGMAGPROD,0)+? WHERE ORDINE=? AND "
                                 "CODICEARTICOLO=? AND COALESCE(ESTENSIONECODICEARTICOLO,'')=? AND TERMINALE=1"),
                  {quantita, ordine, codiceKit, estensioneKit});
}

// Overwrites instead of adding, so repeating it is harmless. The rows are found through the launch
// ids in LANCI, terminal or not.
int ScritturaLavorazioni::quantitaLancio(const QVariant &quantita, const QVariant &ordine, const QVariant &codiceKit,
                                         const QVariant &estensioneKit)
{
    return esegui(m_quantita,
                  QStringLiteral("UPDATE BARCODEUNICILAV SET QUANTITA=? WHERE IDLAVORAZIONE IN (SELECT ID FROM LANCI "
                                 "WHERE ORDINE=? AND CODICEARTICOLO=? AND COALESCE(ESTENSIONECODICE,'')=?)"),
                  {quantita, ordine, codiceKit, estensioneKit});
}

int ScritturaLavorazioni::eliminaLancio(const QVariant &ordine, const QVariant &codiceKit,
                                        const QVariant &estensioneKit)
{
    return esegui(m_elimina,
                  QStringLiteral("DELETE FROM BARCODEUNICILAV WHERE ORDINE=? AND CODICEARTICOLO=? AND "
                                 "COALESCE(ESTENSIONECODICEARTICOLO,'')=?"),
                  {ordine, codiceKit, estensioneKit});
}

// The movement leads to work rows by order, article and extension, and their IDLAVORAZIONE then
// selects what is updated, including rows of that work whose own article differs. An id found
// several times still adds once: three rows sharing it each rise by 4 for a quantity of 4.
int ScritturaLavorazioni::aggiungiConsegnato(const QVariant &quantita, qint64 movimentoOrdine)
{
    return esegui(m_consegnato,
                  QStringLiteral("UPDATE BARCODEUNICILAV C SET C.CONSEGNATO=COALESCE(C.CONSEGNATO,0)+? WHERE "
                                 "C.IDLAVORAZIONE IN (SELECT B.IDLAVORAZIONE FROM MOVORD A LEFT JOIN BARCODEUNICILAV B "
                                 "ON (A.RIFIDDOC=B.ORDINE) AND(A.CODICEARTICOLO=B.CODICEARTICOLO) "
                                 "AND(COALESCE(A.ESTENSIONECODICEART,'')=COALESCE(B.ESTENSIONECODICEARTICOLO,'')) "
                                 "WHERE (A.ID=?) AND(B.IDLAVORAZIONE IS NOT NULL))"),
                  {quantita, movimentoOrdine});
}

// Reaches the same rows as aggiungiConsegnato, whose IS NOT NULL test drops what its LEFT JOIN
// adds. The order movement must still exist when this runs, or the subquery is empty and nothing
// is taken back.
int ScritturaLavorazioni::togliConsegnato(const QVariant &quantita, qint64 movimentoOrdine)
{
    return esegui(m_togliConsegnato,
                  QStringLiteral("UPDATE BARCODEUNICILAV C SET C.CONSEGNATO=COALESCE(C.CONSEGNATO,0)-? WHERE "
                                 "C.IDLAVORAZIONE IN (SELECT B.IDLAVORAZIONE FROM MOVORD A INNER JOIN BARCODEUNICILAV B "
                                 "ON A.RIFIDDOC=B.ORDINE AND A.CODICEARTICOLO=B.CODICEARTICOLO AND "
                                 "COALESCE(A.ESTENSIONECODICEART,'')=COALESCE(B.ESTENSIONECODICEARTICOLO,'') WHERE "
                                 "A.ID=? AND B.IDLAVORAZIONE IS NOT NULL)"),
                  {quantita, movimentoOrdine});
}

} // namespace documents
