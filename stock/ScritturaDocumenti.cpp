/*
 * Turns each mark, copy or header write into one statement whose table comes from the document's
 * kind or the invoice's side, with the callers' values bound by position. Methods that take a kind
 * pass it through Ammessa with the kinds they admit, so a wrong one stops before any text is
 * prepared. Most statements go through preparata, which keeps them on the connection, while
 * CopiaDaOrdine and EliminaTestataVuota prepare their own. The updates return a row count, by
 * which the caller learns whether the header was there and in the state required. The shared state
 * is m_ultimoTesto, the text for the failed statements' file.
 */
#include "stock/ScritturaDocumenti.h"

#include "stock/NomiAmmessi.h"
#include "stock/TipiDocumento.h"

#include <QSet>
#include <QStringList>

#include <initializer_list>

namespace stock {

namespace {

// The headers' table of `d` when it is one of `ammessi`; otherwise
// db::Error before anything is written.
QString Ammessa(Documento d, std::initializer_list<Documento> ammessi)
{
    return TabellaTestate(DocumentoAmmesso(d, ammessi));
}

constexpr std::initializer_list<Documento> kNote{Documento::Ddt, Documento::DdtCarico};
constexpr std::initializer_list<Documento> kOrdini{Documento::OrdineCliente, Documento::OrdineFornitore};

} // namespace

db::Query &ScritturaDocumenti::preparata(const QString &sql)
{
    // Set before the statement is prepared, so a text the database refuses is already the one
    // ultimoTesto returns.
    m_ultimoTesto = sql;
    return m_db.keptStatement(db::Sql::Composta(sql), m_tr);
}

qint64 ScritturaDocumenti::SegnaNotaFatturata(Documento documento, qint64 nota, qint64 fattura,
                                              const QVariant &data, const QVariant &numero)
{
    // Test and mark are one UPDATE, so of two runs on the same note the second finds FATTURATO at
    // 1 and writes 0 rows. COALESCE makes a NULL count as not invoiced.
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET\nFATTURATO=1,\nDATAFATTURA=?,\nNUMEROFATTURA=?,\nIDFATTURA=?\n"
                       "WHERE ID=? AND COALESCE(FATTURATO,0)=0")
            .arg(Ammessa(documento, kNote)));
    q.bind(0, data);
    q.bind(1, numero);
    q.bind(2, fattura);
    q.bind(3, nota);
    return RigheScritte(q);
}

qint64 ScritturaDocumenti::TogliNotaFatturata(Documento documento, qint64 nota)
{
    // Unlike the marking, this has no condition on the present value: a note already at 0 is
    // written again, so a result of 0 means the ID was not found.
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET FATTURATO=0 WHERE ID=?").arg(Ammessa(documento, kNote)));
    q.bind(0, nota);
    return RigheScritte(q);
}

qint64 ScritturaDocumenti::SegnaOrdineEvaso(Documento documento, qint64 ordine)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET FATTURATO='1' WHERE ID=?").arg(Ammessa(documento, kOrdini)));
    q.bind(0, ordine);
    return RigheScritte(q);
}

qint64 ScritturaDocumenti::TogliOrdineEvaso(Documento documento, qint64 ordine)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET FATTURATO=0 WHERE ID=?").arg(Ammessa(documento, kOrdini)));
    q.bind(0, ordine);
    return RigheScritte(q);
}

namespace {
constexpr std::initializer_list<Documento> kScaricati{
    Documento::Ddt,           Documento::DdtCarico,     Documento::Fattura,        Documento::FatturaCarico,
    Documento::Corrispettivo, Documento::OrdineCliente, Documento::OrdineFornitore};
} // namespace

qint64 ScritturaDocumenti::SegnaScaricato(Documento documento, qint64 id, int magazzino)
{
    // The column stores the warehouse number itself and TogliScaricato clears it to 0, so a
    // `magazzino` of 0 would read as not posted. The present value is not tested here and would be
    // overwritten.
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET SCARICATO=? WHERE ID=?").arg(Ammessa(documento, kScaricati)));
    q.bind(0, magazzino);
    q.bind(1, id);
    return RigheScritte(q);
}

qint64 ScritturaDocumenti::TogliScaricato(Documento documento, qint64 id)
{
    db::Query &q = preparata(
        QStringLiteral("UPDATE %1 SET SCARICATO=0 WHERE ID=?").arg(Ammessa(documento, kScaricati)));
    q.bind(0, id);
    return RigheScritte(q);
}

qint64 ScritturaDocumenti::SegnaDataMerce(Documento documento, qint64 id)
{
    // Narrower than kScaricati: the two order kinds can be committed but are refused here.
    const QString tabella = Ammessa(documento, {Documento::Ddt, Documento::DdtCarico, Documento::Fattura,
                                                Documento::FatturaCarico, Documento::Corrispettivo});
    const QString colonna =
        DiFornitori(documento) ? QStringLiteral("DATAARRIVOMERCE") : QStringLiteral("DATAPARTENZAMERCE");
    // The IS NULL test keeps a date already there, so 0 rows means either that the date was filled
    // before or that the header is gone.
    db::Query &q =
        preparata(QStringLiteral("UPDATE %1 SET %2=CURRENT_DATE WHERE ID=? AND %2 IS NULL").arg(tabella, colonna));
    q.bind(0, id);
    return RigheScritte(q);
}

namespace {
constexpr std::initializer_list<Documento> kTestateDaOrdine{Documento::Ddt, Documento::DdtCarico, Documento::Fattura,
                                                           Documento::FatturaCarico};
// Column names become part of the SQL text and cannot be bound like values, so CopiaDaOrdine
// checks each one against this list; a new column to copy must be added here first.
const std::initializer_list<const char *> kColonneDaOrdine{
    "RAGSOCDEST",      "INDIRIZZODEST",   "CAPDEST",        "CITTADEST",      "PROVINCIADEST",      "NAZIONEDEST",
    "CODICEPAGAMENTO", "CODICEBANCA",     "BANCA",          "CODICEBANCAABI", "CODICESPORTELLOCAB", "NCONTOCORRENTE",
    "SPESETRASPORTO",  "SPESEIMBALLO",    "NOTE",           "INFO1",          "INFO3",              "DATAINIZIOTRASP",
    "ORAINIZIOTRASP",  "TRASPORTOACURA",  "VETTORE",        "PORTO",          "PESO",               "COLLI",
    "ASPETTOBENI",     "AGENTE"};
} // namespace

qint64 ScritturaDocumenti::CopiaDaOrdine(Documento documento, qint64 id, const QStringList &colonne,
                                         const QVariantList &valori)
{
    if (colonne.size() != valori.size())
        throw db::Error(QStringLiteral("colonne e valori della copia dall'ordine non corrispondono"));
    // Starting from ID=ID lets each column be appended with a leading comma: NOTE and PORTO give
    // "ID=ID,NOTE=?,PORTO=?". With no columns the SET is still valid and the statement just locks
    // the row.
    QString set = QStringLiteral("ID=ID");
    for (const QString &c : colonne)
        set += QLatin1Char(',') + ColonnaAmmessa(c, kColonneDaOrdine) + QStringLiteral("=?");
    m_ultimoTesto = QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(Ammessa(documento, kTestateDaOrdine), set);
    // The columns vary from a call to the next: prepared for this one only.
    db::Query q(m_db, &m_tr, db::Sql::Composta(m_ultimoTesto));
    int i = 0;
    for (const QVariant &v : valori)
        q.bind(i++, v);
    // After the loop `i` equals the number of values, which is the index of the WHERE mark: with
    // two columns the ID goes to 2.
    q.bind(i, id);
    return RigheScritte(q);
}

qint64 ScritturaDocumenti::ImpostaParte(Documento documento, qint64 id, const QVariantList &parte)
{
    const QString t = Ammessa(documento, kTestateDaOrdine);
    // The text below has seven marks ahead of the WHERE, filled at 0 to 6 in the order of `parte`,
    // with the party's code first; the ID then takes 7.
    if (parte.size() != 7)
        throw db::Error(QStringLiteral("dati della parte incompleti"));
    db::Query &q = preparata(QStringLiteral("UPDATE %1 SET %2=?, RAGSOCDEST=?, INDIRIZZODEST=?, CAPDEST=?, CITTADEST=?, "
                                            "PROVINCIADEST=?, NAZIONEDEST=? WHERE ID=?")
                                 .arg(t, DiFornitori(documento) ? QStringLiteral("CODICEFORNITORE")
                                                               : QStringLiteral("CODICECLIENTE")));
    int i = 0;
    for (const QVariant &v : parte)
        q.bind(i++, v);
    q.bind(i, id);
    return RigheScritte(q);
}

// --- the invoices' headers --------------------------------------------------------------

namespace {

// The totals' assignments: a column of the totals set to its value, the
// header's lock, the stamp duty's caption.
bool assegnazioneTotali(const QString &a)
{
    // Built once, on the first call: the nine names here plus five prefixes numbered 1 to 5,
    // IMPONIBILE1 to ESENZIONE5, 34 in all.
    static const QSet<QString> colonne = [] {
        QSet<QString> c{"SPESETRASPORTO", "SPESEIMBALLO",     "ARTICOLO15A", "TOTALEMERCE",     "NETTOMERCE",
                        "TOTALEIMPONIBILE", "TOTALEIVA", "TOTALEDOCUMENTO", "TOTNETTODAPAGARE"};
        for (int n = 1; n <= 5; ++n)
            for (const char *p : {"IMPONIBILE", "CODIVA", "PERCIVA", "IMPOSTA", "ESENZIONE"})
                c.insert(QLatin1String(p) + QString::number(n));
        return c;
    }();
    // These two carry no mark and take no value, so they are accepted only as whole texts.
    if (a == QLatin1String("ID=ID") || a == QLatin1String("BOLLO='Bollo'"))
        return true;
    // Cuts the last two characters and looks up the rest: "TOTALEIVA=?" gives TOTALEIVA. The match
    // is exact, so a space before the equals sign is enough to be refused.
    return a.endsWith(QLatin1String("=?")) && colonne.contains(a.left(a.size() - 2));
}

} // namespace

void ScritturaDocumenti::ScriviTestata(Lato lato, const QString &id, const QString &serie,
                                       const QDate &data, const QString &numero, const QString &tipo,
                                       const QVariant &operatore, const QStringList &colonne,
                                       const QVariantList &valori, const QStringList &ritorno,
                                       QVariantList *ritornati)
{
    const QString t = TabellaTestate(FatturaDi(lato));
    if (colonne.size() != valori.size())
        throw db::Error(QStringLiteral("Colonne e valori della testata non corrispondono"));
    // `nomi` and `dati` are parallel lists, twelve entries each: the value at an index belongs to
    // the name at the same index. Adding or moving a column means changing both.
    QStringList nomi{QStringLiteral("ID"),        QStringLiteral("LINEA"),     QStringLiteral("DATADOCUMENTO"),
                     QStringLiteral("NDOCUMENTO"), QStringLiteral("PAGATO"),    QStringLiteral("STAMPATO"),
                     QStringLiteral("REGISTRATO"), QStringLiteral("SCARICATO"), QStringLiteral("ACC"),
                     QStringLiteral("TIPODOCUMENTO"), QStringLiteral("OPERATORE"),
                     lato == Lato::Fornitori ? QStringLiteral("DATAARRIVOMERCE")
                                             : QStringLiteral("DATAPARTENZAMERCE")};
    const int zero = 0;
    // An empty number is stored as NULL, not as an empty string, because NumeraTestata later fills
    // NDOCUMENTO only where it is NULL.
    QVariantList dati{id,
                      serie,
                      data,
                      numero.isEmpty() ? QVariant() : QVariant(numero),
                      zero,
                      zero,
                      zero,
                      zero,
                      zero,
                      tipo.isEmpty() ? QVariant() : QVariant(tipo),
                      operatore,
                      QVariant()};
    for (int i = 0; i < colonne.size(); ++i) {
        // The search covers the names appended so far too, so a column never appears twice in the
        // INSERT and the last value given wins. OPERATORE is found at 10 and replaces that value;
        // NOTE is not found and is appended at 12.
        const qsizetype j = nomi.indexOf(colonne[i]);
        if (j >= 0) {
            dati[j] = valori[i];
        } else {
            nomi << colonne[i];
            dati << valori[i];
        }
    }
    QStringList segnaposto;
    for (qsizetype i = 0; i < nomi.size(); ++i)
        segnaposto << QStringLiteral("?");
    db::Query &q = preparata(
        QStringLiteral("INSERT INTO %1 (%2) VALUES(%3)%4")
            .arg(t, nomi.join(QLatin1Char(',')), segnaposto.join(QLatin1Char(',')),
                 ritorno.isEmpty() ? QString() : QStringLiteral(" RETURNING ") + ritorno.join(QLatin1Char(','))));
    for (int i = 0; i < dati.size(); ++i)
        q.bind(i, dati[i]);
    q.exec();
    if (ritornati) {
        ritornati->clear();
        for (int i = 0; i < ritorno.size(); ++i)
            *ritornati << q.value(i);
    }
    // The statement stays on the connection after this call, so its returned row is released here,
    // even when the caller passed no `ritornati`. Values must be read before this point.
    if (!ritorno.isEmpty())
        q.close();
}

// A label rather than a runnable statement: it has no VALUES and lists only the columns passed in,
// so it differs from what ultimoTesto gives after ScriviTestata.
QString ScritturaDocumenti::TestoTestata(Lato lato, const QStringList &colonne)
{
    return QStringLiteral("INSERT INTO %1 (%2)").arg(TabellaTestate(FatturaDi(lato)), colonne.join(QStringLiteral(",\n")));
}

qint64 ScritturaDocumenti::ScriviTotali(Lato lato, const QVariant &id, const QStringList &assegnazioni,
                                        const QVariantList &valori)
{
    const QString t = TabellaTestate(FatturaDi(lato));
    const QString testo =
        QStringLiteral("UPDATE %1 SET\n%2\nWHERE\n  ID=?").arg(t, assegnazioni.join(QStringLiteral(",\n")));
    // Recorded ahead of the checks, so a refused assignment or a wrong count of values also leaves
    // its text for the file of failed statements.
    m_ultimoTesto = testo;
    qsizetype valoriAttesi = 0;
    for (const QString &a : assegnazioni) {
        if (!assegnazioneTotali(a))
            throw db::Error(QStringLiteral("assegnazione dei totali non prevista: %1").arg(a));
        // Adds 1 for each assignment that ends in a mark. ID=ID, TOTALEIVA=? and BOLLO='Bollo'
        // together expect one value, and the header's ID is then bound at 1.
        valoriAttesi += a.endsWith(QLatin1Char('?'));
    }
    if (valoriAttesi != valori.size())
        throw db::Error(QStringLiteral("assegnazioni e valori dei totali non corrispondono"));
    db::Query &q = preparata(testo);
    int i = 0;
    for (const QVariant &v : valori)
        q.bind(i++, v);
    q.bind(i, id);
    return RigheScritte(q);
}

qint64 ScritturaDocumenti::NumeraTestata(Lato lato, qint64 id, const QString &numero)
{
    // The NULL test in the WHERE means a number once given is not replaced by a second call, which
    // writes 0 rows.
    m_ultimoTesto = QStringLiteral("UPDATE %1 SET NDOCUMENTO=? WHERE ID=? AND NDOCUMENTO IS NULL")
                        .arg(TabellaTestate(FatturaDi(lato)));
    db::Query &q = preparata(m_ultimoTesto);
    q.bind(0, numero);
    q.bind(1, id);
    return RigheScritte(q);
}

bool ScritturaDocumenti::EliminaTestataVuota(Lato lato, qint64 id, const QString &parte,
                                             QVariant &numero)
{
    const QString tabella = TabellaTestate(FatturaDi(lato));
    const bool acquisti = lato == Lato::Fornitori;
    // The party and the absence of rows are tested by the DELETE itself, leaving no gap between
    // check and removal. COALESCE lets an empty `parte` match a header whose party is NULL.
    m_ultimoTesto =
        QStringLiteral("DELETE FROM %1 F WHERE F.ID=? AND COALESCE(F.%2,'')=? AND NOT EXISTS "
                       "(SELECT 1 FROM %3 R WHERE R.CODICEFATTURA=F.ID) RETURNING F.NDOCUMENTO")
            .arg(tabella, acquisti ? QStringLiteral("CODICEFORNITORE") : QStringLiteral("CODICECLIENTE"),
                 acquisti ? QStringLiteral("RIGHEFATTURECAR") : QStringLiteral("RIGHE"));
    db::Query d(m_db, &m_tr, db::Sql::Composta(m_ultimoTesto));
    d.bind(0, id);
    d.bind(1, parte);
    d.exec();
    // Count and returned number are both read before the close. `numero` is assigned in either
    // case and is a deleted header's number only when the result is true.
    const bool eliminata = d.rowsAffected() == 1;
    numero = d.value(0);
    d.close();
    return eliminata;
}

} // namespace stock
