#include "stock/ScritturaDocumenti.h"

#include <QStringList>

#include <initializer_list>

namespace stock {

namespace {

// The table is one of those the mark belongs to, never a caller's text.
const QString &tabellaDi(const QString &tabella, std::initializer_list<const char *> ammesse)
{
    for (const char *t : ammesse)
        if (tabella == QLatin1String(t))
            return tabella;
    throw db::Error(QStringLiteral("tabella dei documenti non prevista: %1").arg(tabella));
}

qint64 esegui(db::Query &q)
{
    q.exec();
    return q.rowsAffected();
}

} // namespace

db::Query &ScritturaDocumenti::preparata(const QString &sql)
{
    m_ultimoTesto = sql;
    return m_db.keptStatement(sql, m_tr);
}

qint64 ScritturaDocumenti::SegnaNotaFatturata(const QString &tabella, qint64 nota, qint64 fattura,
                                              const QVariant &data, const QVariant &numero)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET\nFATTURATO=1,\nDATAFATTURA=?,\nNUMEROFATTURA=?,\nIDFATTURA=?\n"
                       "WHERE ID=? AND COALESCE(FATTURATO,0)=0")
            .arg(tabellaDi(tabella, {"DDT", "DDTCAR"})));
    q.bind(0, data);
    q.bind(1, numero);
    q.bind(2, fattura);
    q.bind(3, nota);
    return esegui(q);
}

qint64 ScritturaDocumenti::TogliNotaFatturata(const QString &tabella, qint64 nota)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET FATTURATO=0 WHERE ID=?").arg(tabellaDi(tabella, {"DDT", "DDTCAR"})));
    q.bind(0, nota);
    return esegui(q);
}

qint64 ScritturaDocumenti::SegnaOrdineEvaso(const QString &tabella, qint64 ordine)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET FATTURATO='1' WHERE ID=?").arg(tabellaDi(tabella, {"ORDC", "ORDF"})));
    q.bind(0, ordine);
    return esegui(q);
}

qint64 ScritturaDocumenti::TogliOrdineEvaso(const QString &tabella, qint64 ordine)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET FATTURATO=0 WHERE ID=?").arg(tabellaDi(tabella, {"ORDC", "ORDF"})));
    q.bind(0, ordine);
    return esegui(q);
}

namespace {
const std::initializer_list<const char *> kScaricati{"DDT", "DDTCAR", "FATTURE", "FATTURECAR", "CORRISP",
                                                     "ORDC", "ORDF"};
} // namespace

qint64 ScritturaDocumenti::SegnaScaricato(const QString &tabella, qint64 id, int magazzino)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET SCARICATO=? WHERE ID=?").arg(tabellaDi(tabella, kScaricati)));
    q.bind(0, magazzino);
    q.bind(1, id);
    return esegui(q);
}

qint64 ScritturaDocumenti::TogliScaricato(const QString &tabella, qint64 id)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET SCARICATO=0 WHERE ID=?").arg(tabellaDi(tabella, kScaricati)));
    q.bind(0, id);
    return esegui(q);
}

qint64 ScritturaDocumenti::SegnaDataMerce(const QString &tabella, qint64 id)
{
    const QString colonna =
        tabellaDi(tabella, {"DDT", "DDTCAR", "FATTURE", "FATTURECAR", "CORRISP"}).contains(QLatin1String("CAR"))
            ? QStringLiteral("DATAARRIVOMERCE")
            : QStringLiteral("DATAPARTENZAMERCE");
    db::Query &q =
        preparata(QStringLiteral("UPDATE %1 SET %2=CURRENT_DATE WHERE ID=? AND %2 IS NULL").arg(tabella, colonna));
    q.bind(0, id);
    return esegui(q);
}

namespace {
const std::initializer_list<const char *> kTestateDaOrdine{"DDT", "DDTCAR", "FATTURE", "FATTURECAR"};
const std::initializer_list<const char *> kColonneDaOrdine{
    "RAGSOCDEST",      "INDIRIZZODEST",   "CAPDEST",        "CITTADEST",      "PROVINCIADEST",      "NAZIONEDEST",
    "CODICEPAGAMENTO", "CODICEBANCA",     "BANCA",          "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE",
    "SPESETRASPORTO",  "SPESEIMBALLO",    "NOTE",           "INFO1",          "INFO3",              "DATAINIZIOTRASP",
    "ORAINIZIOTRASP",  "TRASPORTOACURA",  "VETTORE",        "PORTO",          "PESO",               "COLLI",
    "ASPETTOBENI",     "AGENTE"};
} // namespace

qint64 ScritturaDocumenti::CopiaDaOrdine(const QString &tabella, qint64 id, const QStringList &colonne,
                                         const QVariantList &valori)
{
    if (colonne.size() != valori.size())
        throw db::Error(QStringLiteral("colonne e valori della copia dall'ordine non corrispondono"));
    QString set = QStringLiteral("ID=ID");
    for (const QString &c : colonne)
        set += QLatin1Char(',') + tabellaDi(c, kColonneDaOrdine) + QStringLiteral("=?");
    m_ultimoTesto = QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(tabellaDi(tabella, kTestateDaOrdine), set);
    // The columns vary from a call to the next: prepared for this one only.
    db::Query q(m_db, &m_tr, m_ultimoTesto);
    int i = 0;
    for (const QVariant &v : valori)
        q.bind(i++, v);
    q.bind(i, id);
    return esegui(q);
}

qint64 ScritturaDocumenti::ImpostaParte(const QString &tabella, qint64 id, const QVariantList &parte)
{
    const QString &t = tabellaDi(tabella, kTestateDaOrdine);
    if (parte.size() != 7)
        throw db::Error(QStringLiteral("dati della parte incompleti"));
    db::Query &q = preparata(QStringLiteral("UPDATE %1 SET %2=?, RAGSOCDEST=?, INDIRIZZODEST=?, CAPDEST=?, CITTADEST=?, "
                                            "PROVINCIADEST=?, NAZIONEDEST=? WHERE ID=?")
                                 .arg(t, t.contains(QLatin1String("CAR")) ? QStringLiteral("CODICEFORNITORE")
                                                                          : QStringLiteral("CODICECLIENTE")));
    int i = 0;
    for (const QVariant &v : parte)
        q.bind(i++, v);
    q.bind(i, id);
    return esegui(q);
}

} // namespace stock
