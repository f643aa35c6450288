/*
 * Inserts and deletes movements in MOVMAG and MOVORD, and changes the quantities of existing order
 * movements. The public methods go through esegui, which keeps one prepared query per statement
 * and returns the number of rows touched. Delivered and cancelled quantities are added to or
 * subtracted from inside the UPDATE, on the value the row holds, so callers pass differences and
 * need not read the row first. All of it runs in the transaction given to the constructor, and no
 * commit is made here.
 */
#include "documents/ScritturaMovimenti.h"

namespace documents {

namespace {

// Columns, question marks and the value list in inserisci go by position: a new column has to be
// added at the same place in all three. A NULL registration date becomes the database's current
// date.
const char *const kInserisciMovMag =
    "INSERT INTO MOVMAG (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFIDDOC, RIFLINEADOC, RIFDATADOC, RIFNUMDOC, "
    "RIFNRIGADOC, CODICECLIENTE, CODICEFORNITORE, CODICEARTICOLO, ESTENSIONECODICEART, QUANTITA, PREZZO, "
    "DATAREGISTRAZIONE, CODICEVALUTA, CAMBIOADOTTATO, PREZZOACQUISTO, SCONTOAPPLICATO, NUMEROSERIALE, UBICAZIONE, "
    "DATASCADENZA, MOVINVALUTA, SUBMAG, RIFMOVORD, PERCONERI, CHIUSURA_SER, EVASAPRODUZIONE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, COALESCE(?, CURRENT_DATE), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The supplier comes before the customer here, the reverse of MOVMAG, so the two value lists
// cannot be copied from one another.
const char *const kInserisciMovOrd =
    "INSERT INTO MOVORD (ID, MAGAZZINO, CAUSALE, DATA, NOMEOPERAZIONE, RIFIDDOC, RIFLINEADOC, RIFDATADOC, RIFNUMDOC, "
    "RIFNRIGADOC, CODICEFORNITORE, CODICECLIENTE, CODICEARTICOLO, ESTENSIONECODICEART, QUANTITAORDINATA, "
    "QUANTITAEVASA, QUANTITAANNULLATA, BACKORD, PREZZO, DATAREGISTRAZIONE, CODICEVALUTA, CAMBIOADOTTATO, "
    "PREZZOACQUISTO, NUMEROSERIALE, UBICAZIONEMERCE, DATASCADENZAMERCE, MOVINVALUTA, NOECOMMERCE, CODICECARTONE, "
    "SERIALECARTONE, SERIALECARTONEASSEGNATO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "COALESCE(?, CURRENT_DATE), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

ScritturaMovimenti::ScritturaMovimenti(db::Database &db, db::Transaction &tr) : m_db(db), m_tr(tr) {}
ScritturaMovimenti::~ScritturaMovimenti() = default;

// The text and values are stored first, so they still describe the failed statement when preparing
// or executing throws. The text given on the first call is the one q keeps; a different text needs
// a query member of its own.
int ScritturaMovimenti::esegui(std::unique_ptr<db::Query> &q, const char *sql, const QVariantList &valori)
{
    m_ultimoTesto = QString::fromLatin1(sql);
    m_ultimiValori = valori;
    if (!q)
        q = std::make_unique<db::Query>(m_db, &m_tr, db::Sql::Composta(m_ultimoTesto));
    for (int i = 0; i < valori.size(); ++i)
        q->bind(i, valori[i]);
    q->exec();
    return int(q->rowsAffected());
}

// An id of 0 means none was assigned and takes the next generator value; any other is written as
// given. The id is returned so the caller can refer to the new row.
qint64 ScritturaMovimenti::inserisci(const MovimentoMagazzino &m)
{
    const qint64 id = m.id ? m.id : m_db.nextGeneratorValue(QStringLiteral("IDMOVMAGCOUNTER"), 1, &m_tr);
    esegui(m_insMag, kInserisciMovMag,
           {id, m.magazzino, m.causale, m.data, m.nomeOperazione, m.rifIdDoc, m.rifLineaDoc, m.rifDataDoc, m.rifNumDoc,
            m.rifNRigaDoc, m.codiceCliente, m.codiceFornitore, m.codiceArticolo, m.estensioneCodiceArt, m.quantita,
            m.prezzo, m.dataRegistrazione, m.codiceValuta, m.cambioAdottato, m.prezzoAcquisto, m.scontoApplicato,
            m.numeroSeriale, m.ubicazione, m.dataScadenza, m.movInValuta, m.subMag, m.rifMovOrd, m.percOneri,
            m.chiusuraSer, m.evasaProduzione});
    return id;
}

int ScritturaMovimenti::eliminaMovimento(qint64 id)
{
    return esegui(m_delMag, "DELETE FROM MOVMAG WHERE ID=?", {id});
}

// The series acts as a second condition on the id: when the movement belongs to another series
// nothing is deleted and 0 comes back.
int ScritturaMovimenti::eliminaMovimento(qint64 id, const QVariant &rifLineaDoc)
{
    // No series and the empty one are the same series: a movement written
    // under none goes as one written under the empty one.
    return esegui(m_delMagLinea, "DELETE FROM MOVMAG WHERE ID=? AND COALESCE(RIFLINEADOC,'')=?",
                  {id, QVariant(rifLineaDoc.toString())});
}

// Same id rule as for warehouse movements, but on the generator of MOVORD, so the ids of the two
// tables are counted separately.
qint64 ScritturaMovimenti::inserisci(const MovimentoOrdine &m)
{
    const qint64 id = m.id ? m.id : m_db.nextGeneratorValue(QStringLiteral("IDMOVORDCOUNTER"), 1, &m_tr);
    esegui(m_insOrd, kInserisciMovOrd,
           {id, m.magazzino, m.causale, m.data, m.nomeOperazione, m.rifIdDoc, m.rifLineaDoc, m.rifDataDoc, m.rifNumDoc,
            m.rifNRigaDoc, m.codiceFornitore, m.codiceCliente, m.codiceArticolo, m.estensioneCodiceArt,
            m.quantitaOrdinata, m.quantitaEvasa, m.quantitaAnnullata, m.backOrd, m.prezzo, m.dataRegistrazione,
            m.codiceValuta, m.cambioAdottato, m.prezzoAcquisto, m.numeroSeriale, m.ubicazioneMerce,
            m.dataScadenzaMerce, m.movInValuta, m.noEcommerce, m.codiceCartone, m.serialeCartone,
            m.serialeCartoneAssegnato});
    return id;
}

int ScritturaMovimenti::eliminaOrdine(qint64 id) { return esegui(m_delOrd, "DELETE FROM MOVORD WHERE ID=?", {id}); }

// A NULL delivered quantity counts as zero, so adding 3 gives 3. The quantity passed must not be
// NULL, as the sum would become NULL. BACKORD is left as it stands.
int ScritturaMovimenti::aggiungiEvasa(qint64 id, const QVariant &quantita)
{
    return esegui(m_evasa, "UPDATE MOVORD SET QUANTITAEVASA=COALESCE(QUANTITAEVASA,0)+? WHERE ID=?", {quantita, id});
}

// Reverses aggiungiEvasa when given the same quantity: 7 less 3 returns to 4.
int ScritturaMovimenti::togliEvasa(qint64 id, const QVariant &quantita)
{
    return esegui(m_togliEvasa, "UPDATE MOVORD SET QUANTITAEVASA=COALESCE(QUANTITAEVASA,0)-? WHERE ID=?", {quantita, id});
}

// Sets the delivered quantity to whatever leaves nothing open, regardless of what was delivered
// before: 10 ordered and 2 cancelled give 8. Running it twice changes nothing more.
int ScritturaMovimenti::evadiTutto(qint64 id)
{
    return esegui(m_evadiTutto,
                  "UPDATE MOVORD SET QUANTITAEVASA=COALESCE(QUANTITAORDINATA,0)-COALESCE(QUANTITAANNULLATA,0) WHERE ID=?",
                  {id});
}

// The two quantities are bound twice, once to be added and once to work out what stays open. With
// 10 ordered, 4 delivered and 1 cancelled, 3 more delivered and 2 more cancelled leave 0, so
// BACKORD becomes 0; with 2 delivered instead, 1 stays open and backOrd is stored.
int ScritturaMovimenti::aggiungiEvasaEAnnullata(qint64 id, const QVariant &evasa, const QVariant &annullata,
                                                const QVariant &backOrd)
{
    // Nothing left open (more may arrive than was open): no back order,
    // whatever mark was chosen. The SET clause reads the row as it was.
    return esegui(m_evasaAnnullata,
                  "UPDATE MOVORD SET QUANTITAEVASA=COALESCE(QUANTITAEVASA,0)+?, "
                  "QUANTITAANNULLATA=COALESCE(QUANTITAANNULLATA,0)+?, "
                  "BACKORD=IIF(COALESCE(QUANTITAORDINATA,0)-COALESCE(QUANTITAEVASA,0)-COALESCE(QUANTITAANNULLATA,0)"
                  "-CAST(? AS NUMERIC(18,4))-CAST(? AS NUMERIC(18,4))<=0, 0, CAST(? AS NUMERIC(18,4))) WHERE ID=?",
                  {evasa, annullata, evasa, annullata, backOrd, id});
}

// Replaces the ordered quantity and leaves BACKORD alone. When both change, impostaBackOrder has
// to run afterwards, because it tests the ordered quantity found in the row.
int ScritturaMovimenti::impostaOrdinata(qint64 id, const QVariant &quantita)
{
    return esegui(m_ordinata, "UPDATE MOVORD SET QUANTITAORDINATA=? WHERE ID=?", {quantita, id});
}

// The value is stored as passed, not limited to the open quantity: with 10 ordered, 6 delivered
// and 1 cancelled, 3 are open and the value goes in; with 9 delivered the result is 0.
int ScritturaMovimenti::impostaBackOrder(qint64 id, const QVariant &quantita)
{
    // A movement with nothing left open keeps no back order.
    return esegui(m_backOrd,
                  "UPDATE MOVORD SET BACKORD=IIF(COALESCE(QUANTITAORDINATA,0)-COALESCE(QUANTITAEVASA,0)"
                  "-COALESCE(QUANTITAANNULLATA,0)<=0, 0, CAST(? AS NUMERIC(18,4))) WHERE ID=?",
                  {quantita, id});
}

} // namespace documents
