/*
 * Builds the INSERT and UPDATE texts of ANAMAG and runs both through esegui, which binds by
 * position, so values must follow the order of the question marks.
 */
#include "stock/ScritturaArticoli.h"

namespace stock {

void ScritturaArticoli::esegui(const QString &testo, const QVariantList &valori)
{
    // Stored before preparing and running, so after a throw the two getters still describe the
    // statement that failed.
    m_ultimoTesto = testo;
    m_ultimiValori = valori;
    db::Query q(m_db, &m_tr, db::Sql::Composta(testo));
    for (int i = 0; i < valori.size(); ++i)
        q.bind(i, valori[i]);
    q.exec();
}

QString ScritturaArticoli::testoInserimento(const QStringList &colonne)
{
    QStringList segni;
    for (int i = 0; i < colonne.size(); ++i)
        segni << QStringLiteral("?");
    return QStringLiteral("INSERT INTO ANAMAG (%1) VALUES (%2)")
        .arg(colonne.join(QStringLiteral(", ")), segni.join(QStringLiteral(", ")));
}

void ScritturaArticoli::inserisci(const QStringList &colonne, const QVariantList &valori)
{
    esegui(testoInserimento(colonne), valori);
}

void ScritturaArticoli::aggiorna(const QString &assegnazioni, const QVariantList &valori, const QString &codice,
                                 const QString &estensione)
{
    QVariantList tutti = valori;
    tutti << codice;
    // The key values must match the WHERE chosen below: two marks with an extension, only the code
    // without one.
    if (!estensione.isEmpty())
        tutti << estensione;
    esegui(QStringLiteral("UPDATE ANAMAG SET %1 WHERE %2")
               .arg(assegnazioni, estensione.isEmpty() ? QStringLiteral("CODICE=? AND COALESCE(ESTENSIONE,'')=''")
                                                       : QStringLiteral("CODICE=? AND ESTENSIONE=?")),
           tutti);
}

} // namespace stock
