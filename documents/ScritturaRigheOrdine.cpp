/*
 * Each public method hands a fixed UPDATE of RIGHEORDC, with its values in the order of the
 * question marks, to one private routine that runs it and returns the rows changed.
 */
#include "documents/ScritturaRigheOrdine.h"

namespace documents {

int ScritturaRigheOrdine::esegui(const QString &testo, const QVariantList &valori)
{
    // Kept before the query is built, so that they still describe this statement if a later step
    // throws.
    m_ultimoTesto = testo;
    m_ultimiValori = valori;
    db::Query q(m_db, &m_tr, db::Sql::Composta(testo));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.exec();
    return int(q.rowsAffected());
}

int ScritturaRigheOrdine::codiceIvaEsenzione(qint64 ordine, const QString &codiceIva)
{
    // A null quantity is passed over like a zero one, and so is a code that is empty but not null.
    return esegui(QStringLiteral("UPDATE RIGHEORDC SET CODIVA=? WHERE CODICEDOCUMENTO=? AND QUANTITAINCIFRE>0 AND "
                                 "CODIVA IS NULL"),
                  {codiceIva, ordine});
}

int ScritturaRigheOrdine::descrizione(const QVariant &ordine, const QVariant &nriga, const QVariant &descrizione)
{
    return esegui(QStringLiteral("UPDATE RIGHEORDC SET DESCRIZIONE=? WHERE CODICEDOCUMENTO=? AND NRIGA=?"),
                  {descrizione, ordine, nriga});
}

int ScritturaRigheOrdine::quantita(const QVariant &ordine, const QVariant &nriga, const QVariant &quantita)
{
    return esegui(QStringLiteral("UPDATE RIGHEORDC SET QUANTITAINCIFRE=? WHERE CODICEDOCUMENTO=? AND NRIGA=?"),
                  {quantita, ordine, nriga});
}

int ScritturaRigheOrdine::seriale(const QVariant &ordine, const QVariant &nriga, const QVariant &seriale)
{
    // A null order or row number equals nothing in SQL: the result is 0, with no error.
    return esegui(QStringLiteral("UPDATE RIGHEORDC SET SERIALE=? WHERE CODICEDOCUMENTO=? AND NRIGA=?"),
                  {seriale, ordine, nriga});
}

} // namespace documents
