#include "stock/TDataModuleVusk.h"
#include "platform/db/InUso.h"

#include "framework/session/TTabXForm.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <vector>
#include "platform/db/CursoreChiuso.h"
#include "platform/db/ReadScope.h"
#include "platform/db/WriteScope.h"
#include "stock/ImportoRiga.h"
#include "stock/LetturaNumeri.h"
#include "stock/NumerazioneDocumenti.h"
#include "stock/RiproduttoreAplay.h"
#include "stock/ScritturaDocumenti.h"
#include "stock/TDataModuleMagF.h"

using platform::Importo;

namespace stock {

TDataModuleVusk::TDataModuleVusk(QObject *owner, TTabXForm *sessione)
    : QObject(owner), m_sessione(sessione), m_aplay(std::make_unique<stock::RiproduttoreAplay>()),
      m_player(m_aplay.get())
{
    setObjectName(QStringLiteral("DataModuleVusk"));
    m_aux3 = std::make_unique<db::Transaction>(archivio(), db::TransactionParams::concurrencyNoWait());
}

TDataModuleVusk::~TDataModuleVusk() = default;

db::Database &TDataModuleVusk::archivio() const { return m_sessione->IBDatabase1; }

void TDataModuleVusk::SettaStockAudioPlayer(stock::RiproduttoreSuoni *p) { m_player = p ? p : m_aplay.get(); }

db::Transaction &TDataModuleVusk::QueryAux3Fresca()
{
    m_aux3->restart();
    return *m_aux3;
}

void TDataModuleVusk::ValoreTabX(const QString &nome, bool perUtente, QString &valore)
{
    valore = m_sessione->ValoreTabX(nome, perUtente);
}

bool TDataModuleVusk::DecodificaArticolo(stock::TArticolo &a, QString &errore)
{
    errore.clear();
    a.Codice2.clear();
    a.Descrizione1.clear();
    a.Descrizione2.clear();
    a.Udm.clear();
    a.Note.clear();
    a.CodIva = 0;
    a.PrezzoListinoFornitore = a.Sconto1 = a.Sconto2 = a.Sconto3 = Importo();
    a.PrezzoAcquistoNetto = a.PrezzoVendita = a.Provvigione = Importo();
    a.Bloccato = false;
    a.QuantitaPresente = Importo();

    const QString magazzino = m_magf ? m_magf->MagazzinoCorrente : QStringLiteral("0");
    const QString apertura = m_magf ? m_magf->AperturaCorrente : QStringLiteral("0");
    const bool senzaEstensione = a.Estensione.isEmpty();
    db::Query q(archivio(), &QueryAux3Fresca(),
                db::Sql::Composta(QStringLiteral("SELECT A.CODICE2,A.DESCRIZIONE1,A.DESCRIZIONE2,A.UDM,A.CODIVA,\n"
                               "A.PREZZOLISTINOFORNITORE,A.SCONTO1,A.SCONTO2,A.SCONTO3,\n"
                               "A.PREZZOACQUISTONETTO,A.PREZZOVENDITA,A.NOTE,A.STATUS,\n"
                               "B.QUANTITAPRESENTE\n"
                               ",A.TIPOARTICOLO\n"
                               "FROM ANAMAG A LEFT JOIN PROGMAG B ON\n"
                               "(A.CODICE=B.CODICE)\n"
                               "AND((A.ESTENSIONE=B.ESTENSIONE)\n"
                               "OR((A.ESTENSIONE IS NULL)AND(B.ESTENSIONE IS NULL)))\n"
                               "AND(B.MAGAZZINO=?)\n"
                               "AND(B.IDAPERTURA=?)\n"
                               "WHERE (A.CODICE=?)\n") +
                    (senzaEstensione ? QStringLiteral("AND(A.ESTENSIONE IS NULL)") : QStringLiteral("AND(A.ESTENSIONE=?)"))));
    q.bind(0, magazzino);
    q.bind(1, apertura);
    q.bind(2, a.Codice);
    if (!senzaEstensione)
        q.bind(3, a.Estensione);
    q.open();
    if (q.eof()) {
        QString controllo;
        ValoreTabX(QStringLiteral("ControlloTestoDoc1"), false, controllo);
        if (controllo == QLatin1String("1")) {
            QString suono;
            ValoreTabX(QStringLiteral("SUONOERROREDDTCAR"), false, suono);
            if (!suono.isEmpty())
                m_player->Riproduci(suono);
            errore = QStringLiteral("Articolo inesistente");
        }
        return false;
    }
    a.Codice2 = q.asString(QStringLiteral("CODICE2"));
    a.Descrizione1 = q.asString(QStringLiteral("DESCRIZIONE1"));
    a.Descrizione2 = q.asString(QStringLiteral("DESCRIZIONE2"));
    a.Udm = q.asString(QStringLiteral("UDM"));
    a.Note = q.asString(QStringLiteral("NOTE"));
    a.CodIva = int(q.asInt(QStringLiteral("CODIVA")));
    a.PrezzoListinoFornitore = q.asImporto(QStringLiteral("PREZZOLISTINOFORNITORE"));
    a.Sconto1 = q.asImporto(QStringLiteral("SCONTO1"));
    a.Sconto2 = q.asImporto(QStringLiteral("SCONTO2"));
    a.Sconto3 = q.asImporto(QStringLiteral("SCONTO3"));
    a.PrezzoAcquistoNetto = q.asImporto(QStringLiteral("PREZZOACQUISTONETTO"));
    a.PrezzoVendita = q.asImporto(QStringLiteral("PREZZOVENDITA"));
    a.Bloccato = q.asString(QStringLiteral("STATUS")) == QLatin1String("1");
    a.QuantitaPresente = q.asImporto(QStringLiteral("QUANTITAPRESENTE"));
    return true;
}

int TDataModuleVusk::decimali() const { return m_magf ? m_magf->Decimali : 2; }

Importo TDataModuleVusk::importo(const Importo &prezzo, const Importo &quantita, const Importo &s1, const Importo &s2,
                                 const Importo &s3) const
{
    return stock::importoRiga(prezzo, quantita, s1, s2, s3, decimali());
}

#define IMPORTO_RIGA(nome)                                                                                          \
    Importo TDataModuleVusk::nome(const Importo &prezzo, const Importo &quantita, const Importo &s1,                \
                                  const Importo &s2, const Importo &s3)                                             \
    {                                                                                                               \
        return importo(prezzo, quantita, s1, s2, s3);                                                               \
    }
IMPORTO_RIGA(CalcolaImportoRigaDDT)
IMPORTO_RIGA(CalcolaImportoRigaDDTCar)
IMPORTO_RIGA(CalcolaImportoRigaFattura)
IMPORTO_RIGA(CalcolaImportoRigaFatturaCar)
IMPORTO_RIGA(CalcolaImportoRigaOrdF)
IMPORTO_RIGA(CalcolaImportoRigaOrdC)
IMPORTO_RIGA(CalcolaImportoRigaCorrisp)
#undef IMPORTO_RIGA

// --- numbering ---------------------------------------------------------------

void TDataModuleVusk::controllaOrdine(const QString &serie, bool perData, const QDate &data, db::Transaction &tr)
{
    if (!data.isValid())
        return;
    // Only documents after `data` are read (none, as a series is numbered in
    // its dates' order): the series and date index's range past it.
    db::Query &q = archivio().keptStatement(
        u"SELECT FIRST 1 NDOCUMENTO, DATADOCUMENTO FROM FATTURE\n"
         "WHERE LINEA=? AND DATADOCUMENTO>? AND DATADOCUMENTO<=? AND NDOCUMENTO IS NOT NULL\n"
         "ORDER BY DATADOCUMENTO DESC, CHAR_LENGTH(TRIM(LEADING '0' FROM NDOCUMENTO)) DESC,\n"
         "TRIM(LEADING '0' FROM NDOCUMENTO) DESC",
        tr);
    q.bind(0, serie);
    q.bind(1, data);
    q.bind(2, perData ? QDate(9999, 12, 31) : QDate(data.year(), 12, 31));
    q.open();
    if (q.eof()) {
        q.close();
        return;
    }
    const QString numero = q.asString(QStringLiteral("NDOCUMENTO"));
    const QDate ultima = q.asDate(QStringLiteral("DATADOCUMENTO"));
    q.close();
    throw stock::DataFuoriSerie(serie, data, numero, ultima);
}

QString TDataModuleVusk::prossimoNumero(bool acquisti, const QString &serie, const QDate &data, db::Transaction &tr,
                                        const stock::SerieNumerazione *letta, bool inOrdine)
{
    const QString tabella = acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    stock::SerieNumerazione s;
    if (letta) {
        s = *letta;
    } else {
        db::Query &q = archivio().keptStatement(
                    u"SELECT\n  NCIFRENUMDOC,\n  ESTENSIONENUMERAZIONE,\n  INCREMENTONUMDOCDATAPIUREC\nFROM\n"
                     "  LINEE\nWHERE NOME=?", tr);
        q.bind(0, serie);
        q.open();
        if (!q.eof()) {
            s.suffisso = q.asString(QStringLiteral("ESTENSIONENUMERAZIONE"));
            if (!q.isNull(QStringLiteral("NCIFRENUMDOC")))
                s.cifre = int(q.asInt(QStringLiteral("NCIFRENUMDOC")));
            s.perData = q.asInt(QStringLiteral("INCREMENTONUMDOCDATAPIUREC")) == 1;
        }
        q.close();
    }
    if (acquisti && s.cifre == 0)
        return stock::prossimoNumero(s, true, {});
    if (inOrdine && !acquisti)
        controllaOrdine(serie, s.perData, data, tr);
    // Yearly numbering reads its year's numbers through the index that holds
    // them in the search's order (FATTURE_NUMERAZIONE): the key's prefix
    // bounds the series and year, and the conditions on the columns
    // themselves, written so that no other index is taken for them, keep the
    // result exact whatever a series' name holds.
    const QString chiaveNumero = QStringLiteral(
        "(LINEA || '|' || EXTRACT(YEAR FROM DATADOCUMENTO) || '|' || LPAD(CHAR_LENGTH(TRIM(LEADING '0' FROM "
        "NDOCUMENTO)), 2, '0') || TRIM(LEADING '0' FROM NDOCUMENTO))");
    QString sql;
    QVariantList valori;
    if (!s.perData) {
        sql = QStringLiteral("SELECT NDOCUMENTO FROM %1\nWHERE %2 STARTING WITH ?\nAND (LINEA || '' = ?)\n"
                             "AND (DATADOCUMENTO + 0 >= ?) AND (DATADOCUMENTO + 0 <= ?)\nAND NDOCUMENTO IS NOT NULL\n"
                             "ORDER BY %2 DESC")
                  .arg(tabella, chiaveNumero);
        valori << serie + QStringLiteral("|%1|").arg(data.year()) << serie << QDate(data.year(), 1, 1)
               << QDate(data.year(), 12, 31);
    } else {
        QString condizione;
        valori << serie;
        // The latest date of a numbered document: a header still waiting
        // for its number (made from a note, numbered by the transfer that
        // fills it) has none to continue from, and its date read as the
        // latest would start the series again at 1.
        db::Query &m = archivio().keptStatement(
                    db::Sql::Composta(QStringLiteral("SELECT\n  MAX(DATADOCUMENTO) AS MAX_DATA\nFROM\n  %1\nWHERE\n  LINEA=?\n"
                                   "  AND NDOCUMENTO IS NOT NULL").arg(tabella)), tr);
        m.bind(0, serie);
        const QVariant ultima = m.scalar();
        if (!ultima.isNull() && ultima.toDate().isValid()) {
            condizione = QStringLiteral("AND(DATADOCUMENTO=?)");
            valori << ultima.toDate();
        } else {
            condizione = QStringLiteral("AND(DATADOCUMENTO IS NULL)");
        }
        sql = QStringLiteral("SELECT NDOCUMENTO FROM %1\nWHERE (LINEA=?)\n%2\nAND NDOCUMENTO IS NOT NULL\n"
                             "ORDER BY CHAR_LENGTH(TRIM(LEADING '0' FROM NDOCUMENTO)) DESC,\n"
                             "TRIM(LEADING '0' FROM NDOCUMENTO) DESC")
                  .arg(tabella, condizione);
    }
    // Only the numbers that can decide the next one reach the client: read
    // longest first (leading zeros dropped), they stop at the first that
    // cannot (see LetturaNumeri); the numbering orders them itself. A
    // server sends a cursor's rows in batches, producing the whole batch
    // first: the first few rows, which decide but in odd series, are asked
    // for alone; a reading they leave undecided is done again whole.
    QStringList esistenti;
    for (const int limite : {8, 0}) {
        db::Query &q = archivio().keptStatement(
            db::Sql::Composta(limite ? QStringLiteral("SELECT FIRST %1").arg(limite) + sql.mid(int(qstrlen("SELECT"))) : sql), tr);
        for (int i = 0; i < valori.size(); ++i)
            q.bind(i, valori[i]);
        esistenti.clear();
        stock::LetturaNumeri lettura;
        bool deciso = false;
        int letti = 0;
        for (q.open(); !q.eof(); q.next()) {
            ++letti;
            const QString n = q.asString(QStringLiteral("NDOCUMENTO"));
            if (lettura.fine(n)) {
                deciso = true;
                break;
            }
            esistenti << n;
        }
        q.close();
        if (deciso || letti < limite)
            break;
    }
    return stock::prossimoNumero(s, acquisti, esistenti);
}

void TDataModuleVusk::ProssimoNumeroFattura(const QString &serie, QString &numero, const QDate &data)
{
    numero.clear();
    numero = prossimoNumero(false, serie, data, QueryAux3Fresca());
}

void TDataModuleVusk::ProssimoNumeroFatturaCar(const QString &serie, QString &numero, const QDate &data)
{
    numero.clear();
    numero = prossimoNumero(true, serie, data, QueryAux3Fresca());
}

namespace {

// Takes the series' turn in `turno` (read committed, waiting): its row of
// NUMERAZIONEASSEGNAZIONE updated to itself and held until `turno` ends. A
// missing row is added and committed first; a row another transaction
// updated and committed while this one waited is taken again. The same
// statement brings back the series' numbering settings, read as the turn
// is taken, and, with `generatore`, draws the new header's key from it.
// isc_lock_timeout: a wait with a time limit that ran out.
constexpr long kAttesaScaduta = 335544510;

struct Turno {
    stock::SerieNumerazione serie;
    qint64 chiave = 0;
};

Turno prendiTurno(db::Database &d, db::Transaction &turno, const QString &tabella, const QString &serie,
                  qint64 limiteMs, const QString &generatore = QString())
{
    // The series' row read as LINEE's first row of the name was.
    auto impostazione = [](const char *c) {
        return QStringLiteral("(SELECT FIRST 1 %1 FROM LINEE WHERE NOME=?)").arg(QLatin1String(c));
    };
    const QString sql =
        QStringLiteral("UPDATE NUMERAZIONEASSEGNAZIONE SET LINEA=LINEA WHERE TABELLA=? AND LINEA=?\nRETURNING %1,%2,%3%4")
            .arg(impostazione("NCIFRENUMDOC"), impostazione("ESTENSIONENUMERAZIONE"),
                 impostazione("INCREMENTONUMDOCDATAPIUREC"),
                 generatore.isEmpty() ? QString() : QStringLiteral(",GEN_ID(\"%1\", 1)").arg(generatore));

    QElapsedTimer attesa;
    attesa.start();
    for (int tentativo = 0;; ++tentativo) {
        // Read committed: what the caller read in it holds nothing back;
        // only a wait that failed starts it again.
        if (tentativo == 0)
            turno.start();
        else
            turno.restart();
        db::Query &u = d.keptStatement(db::Sql::Composta(sql), turno);
        u.bind(0, tabella);
        u.bind(1, serie);
        for (int i = 2; i < 5; ++i)
            u.bind(i, serie);
        try {
            u.exec();
        } catch (const db::Error &e) {
            // The holder committed while this one waited: take it again,
            // as long as the whole wait stays within the limit.
            if (e.isLockConflict() && attesa.elapsed() < limiteMs)
                continue;
            // Still held when the wait ran out: another user is numbering
            // the series.
            if (e.isLockConflict() || e.hasCode(kAttesaScaduta))
                throw stock::SerieOccupata(serie, &e);
            throw;
        }
        if (u.rowsAffected() > 0) {
            Turno t;
            if (!u.value(0).isNull())
                t.serie.cifre = u.value(0).toInt();
            t.serie.suffisso = u.value(1).toString();
            t.serie.perData = u.value(2).toInt() == 1;
            if (!generatore.isEmpty())
                t.chiave = u.value(3).toLongLong();
            u.close();
            return t;
        }
        // Added by another user whose transaction has not ended yet.
        if (tentativo > 0)
            throw stock::SerieOccupata(serie);
        try {
            db::Transaction nuova(d, db::TransactionParams::readCommitted(true));
            nuova.start();
            db::Query i(d, &nuova, u"INSERT INTO NUMERAZIONEASSEGNAZIONE (TABELLA, LINEA) VALUES (?, ?)");
            i.bind(0, tabella);
            i.bind(1, serie);
            i.exec();
            nuova.commit();
        } catch (const db::Error &) {
            // another user added it meanwhile
        }
    }
}

// Whether a header holds the key, as committed now.
bool chiavePresa(db::Database &d, const QString &tabella, qint64 chiave)
{
    db::Query &q = d.keptStatement(db::Sql::Composta(QStringLiteral("SELECT 1 FROM %1 WHERE ID=?").arg(tabella)),
                                   d.keptReadTransaction());
    q.bind(0, chiave);
    return !q.scalar().isNull();
}

// A header's key that no row holds. Another program of the suite, or an
// import, may have written headers past the counter: a key drawn that one
// of them already holds moves the counter past the table's highest key, so
// that the next headers do not meet them one by one. Read as committed now.
qint64 chiaveLibera(db::Database &d, const QString &tabella, const QString &generatore, qint64 chiave)
{
    for (int tentativo = 0; tentativo < 3; ++tentativo) {
        qint64 massima = 0;
        {
            // The key's own row through its index, read by the connection's
            // kept read-committed reader (every header asks it); the
            // table's highest key (a whole read) only when the key is taken.
            if (!chiavePresa(d, tabella, chiave))
                return chiave;
            db::ReadScope lettura(d);
            db::Query m(d, &lettura.transaction(), db::Sql::Composta(QStringLiteral("SELECT MAX(ID) FROM %1").arg(tabella)));
            massima = m.scalar().toLongLong();
        }
        chiave = d.nextGeneratorValue(generatore, std::max<qint64>(1, massima - chiave + 1));
    }
    return chiave;
}

// Whether a header's INSERT failed on its key: taken by another program's
// header committed while the INSERT waited for it (the key was free when
// read). The INSERT alone is undone; the unit goes on with the next key.
bool chiavePresaNelFrattempo(db::Database &d, const db::Error &e, const QString &tabella, qint64 chiave)
{
    return !db::perUtente(e) && (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup)) &&
           chiavePresa(d, tabella, chiave);
}

// A header refused because its key is taken (written meanwhile by another
// program past the counter): said in Italian, with what to do.
QString chiaveOccupata(bool acquisti)
{
    return QStringLiteral("Impossibile inserire la nuova %1: il suo numero interno è già usato da un documento "
                          "scritto da un altro programma. Riprovare.")
        .arg(acquisti ? QStringLiteral("fattura d'acquisto") : QStringLiteral("fattura"));
}

} // namespace

bool TDataModuleVusk::inserisciTestata(bool acquisti, QString &chiave, const QString &serie, const QDate &data,
                                       const QString &tipo, const QString *numeroDato)
{
    const QString tabella = acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    const QString messaggio = QStringLiteral("Errore interno: impossibile inserire un nuovo record");
    // The header is written in the series' turn and committed with it, in a
    // transaction of its own: the session's main transaction holds the
    // windows' pending work and is not this call's to commit.
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = AttesaTurnoSecondi;
    db::WriteScope scope(archivio(), tp);
    db::Transaction &turno = scope.transaction();
    try {
        controllaTipo(turno, tipo);
        const QString generatore = acquisti ? QStringLiteral("IDFATTURECARCOUNTER") : QStringLiteral("IDFATTURECOUNTER");
        chiave = QString::number(
            chiaveLibera(archivio(), tabella, generatore, m_sessione->ValoreGeneratore(generatore).toLongLong()));
        QString numero;
        if (numeroDato) {
            numero = *numeroDato;
        } else {
            const Turno t = prendiTurno(archivio(), turno, tabella, serie, qint64(AttesaTurnoSecondi) * 1000);
            numero = prossimoNumero(acquisti, serie, data, turno, &t.serie, true);
        }
        for (int tentativo = 0;; ++tentativo) {
            try {
                scriviTestata(turno, acquisti, chiave, serie, data, numero, tipo);
                break;
            } catch (const db::Error &e) {
                if (tentativo >= 2 || !chiavePresaNelFrattempo(archivio(), e, tabella, chiave.toLongLong()))
                    throw;
                chiave = QString::number(
                    chiaveLibera(archivio(), tabella, generatore, archivio().nextGeneratorValue(generatore, 1, &turno)));
            }
        }
        scope.commit();
        return true;
    } catch (const stock::DataFuoriSerie &e) {
        scope.rollback();
        Interlocutore().Errore(e.messaggio());
        return false;
    } catch (const stock::TestataNonValida &e) {
        scope.rollback();
        Interlocutore().Errore(e.messaggio());
        return false;
    } catch (const stock::SerieOccupata &e) {
        scope.rollback();
        Interlocutore().Errore(e.message());
        return false;
    } catch (const db::Error &e) {
        scope.rollback();
        if (!db::perUtente(e) && (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup))) {
            Interlocutore().Errore(chiaveOccupata(acquisti));
            return false;
        }
        Interlocutore().Errore(db::perUtente(e) ? e.message()
                               : acquisti                       ? messaggio
                                                                : messaggio + QLatin1Char('\n') + e.message());
        return false;
    }
}

void TDataModuleVusk::scriviTestata(db::Transaction &tr, bool acquisti, const QString &chiave, const QString &serie,
                                   const QDate &data, const QString &numero, const QString &tipo,
                                   const QStringList &colonne, const QVariantList &valori,
                                   const QStringList &ritorno, QVariantList *ritornati)
{
    // The completion's columns are the caller's own constants (never data).
    ScritturaDocumenti(archivio(), tr)
        .ScriviTestata(LatoDi(acquisti), chiave, serie, data,
                       numero, tipo, m_sessione->NumeroUtente, colonne, valori, ritorno, ritornati);
}

void TDataModuleVusk::controllaTipo(db::Transaction &tr, const QString &tipo)
{
    // A series needs no row of its own (its numbering has defaults), a
    // kind of document does: the posting reads its configuration there.
    if (tipo.isEmpty())
        return;
    tr.start();
    db::Query &q = archivio().keptStatement(u"SELECT FIRST 1 1 FROM TIPIDOC WHERE TIPODOCUMENTO=?", tr);
    const db::CursoreChiuso chiusura(q);
    q.bind(0, tipo);
    q.open();
    if (q.eof())
        throw TestataNonValida(QStringLiteral("Impossibile creare la fattura: il tipo di documento \"%1\" non esiste. "
                                              "Sceglierne uno tra i tipi di documento.")
                                   .arg(tipo));
}

QString TDataModuleVusk::ScriviTestataFattura(db::Transaction &tr, bool acquisti, const QString &serie,
                                              const QDate &data, const QString &tipo, const QString *numeroDato,
                                              const QStringList &colonne, const QVariantList &valori,
                                              QString *chiaveData, const QStringList &ritorno,
                                              QVariantList *ritornati)
{
    const QString tabella = acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    const QString generatore = acquisti ? QStringLiteral("IDFATTURECARCOUNTER") : QStringLiteral("IDFATTURECOUNTER");
    controllaTipo(tr, tipo);
    QString numero;
    qint64 nuova = 0;
    if (numeroDato) {
        numero = *numeroDato;
        tr.start();
        // A sales header waiting for its number that could never be given
        // one in its dates' order is refused now, before anything is
        // written (the transfer that numbers it checks again under the
        // series' turn).
        if (!acquisti && numero.isEmpty()) {
            stock::SerieNumerazione s;
            db::Query &q = archivio().keptStatement(
                u"SELECT FIRST 1 INCREMENTONUMDOCDATAPIUREC FROM LINEE WHERE NOME=?", tr);
            q.bind(0, serie);
            const QVariant modo = q.scalar();
            controllaOrdine(serie, !modo.isNull() && modo.toInt() == 1, data, tr);
        }
        nuova = chiaveLibera(archivio(), tabella, generatore, archivio().nextGeneratorValue(generatore, 1, &tr));
    } else {
        // The key comes with the turn; it is the header's once the number
        // is found (a search that fails leaves a gap in the keys, as a
        // refused header does, and no number taken).
        const Turno t =
            prendiTurno(archivio(), tr, tabella, serie, qint64(AttesaTurnoSecondi) * 1000, generatore);
        numero = prossimoNumero(acquisti, serie, data, tr, &t.serie, true);
        nuova = chiaveLibera(archivio(), tabella, generatore, t.chiave);
    }
    QString chiave = QString::number(nuova);
    if (chiaveData)
        *chiaveData = chiave;
    for (int tentativo = 0;; ++tentativo) {
        try {
            scriviTestata(tr, acquisti, chiave, serie, data, numero, tipo, colonne, valori, ritorno, ritornati);
            return chiave;
        } catch (const db::Error &e) {
            if (tentativo >= 2 || !chiavePresaNelFrattempo(archivio(), e, tabella, nuova))
                throw;
            nuova = chiaveLibera(archivio(), tabella, generatore, archivio().nextGeneratorValue(generatore, 1, &tr));
            chiave = QString::number(nuova);
            if (chiaveData)
                *chiaveData = chiave;
        }
    }
}

QString TDataModuleVusk::EliminaTestataVuota(bool acquisti, qint64 chiave, const QString &parte)
{
    const QString tabella = acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    db::TransactionParams tp = db::TransactionParams::readCommitted(true);
    tp.lockTimeout = AttesaTurnoSecondi;
    try {
        db::WriteScope scope(archivio(), tp);
        db::Transaction &tr = scope.transaction();
        QString serie;
        QDate data;
        bool numerata = false;
        {
            db::Query q(archivio(), &tr,
                        db::Sql::Composta(QStringLiteral("SELECT LINEA, DATADOCUMENTO, NDOCUMENTO FROM %1 WHERE ID=?").arg(tabella)));
            q.bind(0, chiave);
            q.open();
            if (q.eof())
                return QString();
            serie = q.asString(QStringLiteral("LINEA"));
            data = q.isNull(QStringLiteral("DATADOCUMENTO")) ? QDate() : q.asDate(QStringLiteral("DATADOCUMENTO"));
            numerata = !q.isNull(QStringLiteral("NDOCUMENTO"));
        }
        // Under the turn, no other header of the series is being numbered
        // against this one's number. A header without a number needs none:
        // the transfer that would number it gives it rows in the same
        // unit, and a header with rows is not deleted.
        Turno t;
        if (numerata)
            t = prendiTurno(archivio(), tr, tabella, serie, qint64(AttesaTurnoSecondi) * 1000);
        QVariant numero;
        if (!ScritturaDocumenti(archivio(), tr).EliminaTestataVuota(LatoDi(acquisti), chiave, parte.trimmed(), numero))
            return QString();
        // A sales invoice's number goes only when the series gives it again
        // to its next invoice.
        if (numerata && !acquisti && !numero.isNull() && !numero.toString().isEmpty() && data.isValid() &&
            prossimoNumero(false, serie, data, tr, &t.serie) != numero.toString())
            return QString();
        scope.commit();
        return numero.isNull() ? QStringLiteral("") : numero.toString();
    } catch (const db::Error &) {
        // Held by someone, or the turn not to be had: it stays as it is.
        return QString();
    }
}

QString TDataModuleVusk::NumeraTestataFattura(db::Transaction &tr, bool acquisti, qint64 chiave)
{
    const QString tabella = acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    auto leggi = [&](QString &serie, QDate &data) {
        db::Query &q = archivio().keptStatement(
            db::Sql::Composta(QStringLiteral("SELECT LINEA, DATADOCUMENTO, NDOCUMENTO FROM %1 WHERE ID=?").arg(tabella)), tr);
        q.bind(0, chiave);
        q.open();
        if (q.eof()) {
            q.close();
            throw db::Error(QStringLiteral("Documento %1 non trovato").arg(chiave));
        }
        serie = q.asString(QStringLiteral("LINEA"));
        data = q.isNull(QStringLiteral("DATADOCUMENTO")) ? QDate() : q.asDate(QStringLiteral("DATADOCUMENTO"));
        const QVariant numero = q.isNull(QStringLiteral("NDOCUMENTO")) ? QVariant() : q.value(QStringLiteral("NDOCUMENTO"));
        q.close();
        return numero;
    };
    tr.start();
    QString serie;
    QDate data;
    if (const QVariant n = leggi(serie, data); !n.isNull())
        return n.toString();
    const Turno t = prendiTurno(archivio(), tr, tabella, serie, qint64(AttesaTurnoSecondi) * 1000);
    // Read again under the turn: another unit may have numbered it while
    // this one waited.
    if (const QVariant n = leggi(serie, data); !n.isNull())
        return n.toString();
    const QString numero =
        prossimoNumero(acquisti, serie, data.isValid() ? data : TDataModuleMagF::oggi(), tr, &t.serie, true);
    if (ScritturaDocumenti(archivio(), tr).NumeraTestata(LatoDi(acquisti), chiave, numero) != 1)
        throw db::Error(QStringLiteral("Documento %1 non trovato").arg(chiave));
    return numero;
}

bool TDataModuleVusk::InserisciTestataFattura(QString &chiave, const QString &serie, const QDate &data,
                                              const QString &tipo)
{
    return inserisciTestata(false, chiave, serie, data, tipo, nullptr);
}

bool TDataModuleVusk::InserisciTestataFatturaCar(QString &chiave, const QString &serie, const QDate &data,
                                                 const QString &tipo)
{
    return inserisciTestata(true, chiave, serie, data, tipo, nullptr);
}

bool TDataModuleVusk::InserisciTestataFatturaCarNum(QString &chiave, const QString &numero, const QDate &data,
                                                    const QString &serie, const QString &tipo)
{
    return inserisciTestata(true, chiave, serie, data, tipo, &numero);
}

// --- VAT summary and totals ------------------------------------------------------

namespace {

using GruppoIva = TDataModuleVusk::GruppoIva;

// The net of an amount after the header discount p1 then p2, to the cent.
Importo netto(const Importo &lordo, const Importo &p1, const Importo &p2)
{
    return stock::importoRiga(lordo, 1, p1, p2, Importo(), 2);
}

} // namespace

QString TDataModuleVusk::SelezioneGruppiIva(const QString &righe, const QString &chiave)
{
    return QStringLiteral("SELECT\n  A.CODIVA,\n  B.ALIQUOTA,\n  B.DESCRIZIONERIDOTTA,\n"
                          "  SUM(A.IMPORTO) AS IMPONIBILE\nFROM\n  %1 A LEFT JOIN CODIVA B ON\n"
                          "  A.CODIVA=B.CODICE\nWHERE\n  A.CODICEFATTURA=%2\n  AND\n  A.CODIVA IS NOT NULL\n"
                          "GROUP BY\n  A.CODIVA,\n  B.ALIQUOTA,\n  B.DESCRIZIONERIDOTTA\nORDER BY\n  4 DESC")
        .arg(righe, chiave);
}

TDataModuleVusk::GruppoIva TDataModuleVusk::GruppoIvaDa(const db::Query &q)
{
    GruppoIva g;
    g.codice = q.asString(QStringLiteral("CODIVA"));
    g.conAliquota = !q.isNull(QStringLiteral("ALIQUOTA"));
    g.aliquota = q.asImporto(QStringLiteral("ALIQUOTA"));
    g.descrizione = q.asString(QStringLiteral("DESCRIZIONERIDOTTA"));
    g.imponibile = q.asImporto(QStringLiteral("IMPONIBILE"));
    return g;
}

QStringList TDataModuleVusk::ColonneTestataTotali(bool acquisti)
{
    // Made once: every invoice's transfer asks for them.
    static const QStringList vendite = [] {
        return QStringList{"PERCSCONTO", "SCONTO2",      "SPESEBANCARIE", "SPESETRASPORTO", "SPESEIMBALLO",
                           "RITACC",     "ENASARCO",     "ARTICOLO15A",   "ARTICOLO15B",    "ARROTONDAMENTO"};
    }();
    static const QStringList acquistiColonne = [] {
        return QStringList{"PERCSCONTO", "SCONTO2",  "SPESEBANCARIE", "SPESETRASPORTO",
                           "SPESEIMBALLO", "RITACC", "ENASARCO",      "ARROTONDAMENTO"};
    }();
    return acquisti ? acquistiColonne : vendite;
}

bool TDataModuleVusk::ComponiTotali(bool acquisti, const QString &chiave, db::Transaction &tr,
                                    const AggiunteTestata *aggiunte, QStringList &assegnazioni, QVariantList &valori,
                                    bool *conBollo)
{
    const QString testata = acquisti ? QStringLiteral("FATTURECAR") : QStringLiteral("FATTURE");
    const QString righe = acquisti ? QStringLiteral("RIGHEFATTURECAR") : QStringLiteral("RIGHE");
    tr.start();
    assegnazioni.clear();
    valori.clear();
    if (conBollo)
        *conBollo = false;

    // 1. The header's discounts, expenses and amounts outside the base.
    Importo p1, p2, bancarie, trasporto, imballo, ritacc, enasarco, a15a, a15b, arrotondamento;
    {
        const QStringList colonne = ColonneTestataTotali(acquisti);
        std::vector<QVariant> letti;
        if (aggiunte && aggiunte->testata) {
            letti = *aggiunte->testata;
        } else {
            db::Query &q = archivio().keptStatement(
                db::Sql::Composta(QStringLiteral("SELECT\n  %1\nFROM\n  %2\nWHERE\n  ID=?")
                    .arg(colonne.join(QStringLiteral(",\n  ")), testata)),
                tr);
            q.bind(0, chiave);
            q.open();
            if (!q.eof())
                letti = q.row();
            q.close();
        }
        if (letti.size() == size_t(colonne.size())) {
            auto importo = [&](const char *c) { return db::toImporto(letti[size_t(colonne.indexOf(QLatin1String(c)))]); };
            p1 = importo("PERCSCONTO");
            p2 = importo("SCONTO2");
            bancarie = importo("SPESEBANCARIE");
            trasporto = importo("SPESETRASPORTO");
            imballo = importo("SPESEIMBALLO");
            ritacc = importo("RITACC");
            enasarco = importo("ENASARCO");
            arrotondamento = importo("ARROTONDAMENTO");
            if (!acquisti) {
                a15a = importo("ARTICOLO15A");
                a15b = importo("ARTICOLO15B");
            }
        }
    }
    if (aggiunte) {
        trasporto += aggiunte->trasporto;
        imballo += aggiunte->imballo;
    }
    const Importo spese = bancarie + trasporto + imballo;

    // 2. The rows per VAT code, the largest taxable amount first.
    std::vector<GruppoIva> gruppi;
    if (aggiunte && aggiunte->gruppi) {
        gruppi = *aggiunte->gruppi;
    } else {
        db::Query &q = archivio().keptStatement(db::Sql::Composta(SelezioneGruppiIva(righe, QStringLiteral("?"))), tr);
        q.bind(0, chiave);
        for (q.open(); !q.eof(); q.next())
            gruppi.push_back(GruppoIvaDa(q));
        q.close();
    }
    for (GruppoIva &g : gruppi)
        g.descrizione = g.descrizione.left(acquisti ? 12 : 18);
    // 3. At most five codes.
    if (gruppi.size() > 5) {
        Interlocutore().Errore(QStringLiteral("Superato il numero massimo di codici IVA gestibili"));
        return false;
    }
    // 4. The slot that takes the expenses.
    int slotSpese = 0;
    if (acquisti) {
        std::stable_sort(gruppi.begin(), gruppi.end(),
                         [](const GruppoIva &a, const GruppoIva &b) { return a.aliquota > b.aliquota; });
        slotSpese = int(gruppi.size()) - 1;
    } else {
        QString criterio;
        if (aggiunte && aggiunte->criterioSpese)
            criterio = *aggiunte->criterioSpese;
        else
            ValoreTabX(QStringLiteral("CriterioCodIVASpese"), false, criterio);
        if (criterio == QLatin1String("1")) {
            Importo massimo = -1;
            for (int i = 0; i < int(gruppi.size()); ++i)
                if (gruppi[i].aliquota > massimo) {
                    massimo = gruppi[i].aliquota;
                    slotSpese = i;
                }
        }
    }

    // 5-6. The statement, every value bound.
    assegnazioni << QStringLiteral("ID=ID");
    auto imposta = [&](const QString &colonna, const QVariant &v) {
        assegnazioni << colonna + QStringLiteral("=?");
        valori << v;
    };
    if (aggiunte) {
        imposta(QStringLiteral("SPESETRASPORTO"), QVariant::fromValue(trasporto));
        imposta(QStringLiteral("SPESEIMBALLO"), QVariant::fromValue(imballo));
        // The stamp duty over every exempt row of the invoice, the
        // transfer's own included.
        const Importo soglia = Importo::fromScaled(10); // 0.001
        if (aggiunte->bolloAmmesso && aggiunte->minimo > soglia && aggiunte->bollo > soglia &&
            !aggiunte->ivaEsente.trimmed().isEmpty()) {
            // Compared as the archive compares texts: trailing blanks aside.
            auto senzaCoda = [](const QString &t) {
                qsizetype n = t.size();
                while (n > 0 && t[n - 1] == QLatin1Char(' '))
                    --n;
                return t.left(n);
            };
            const QString esenzione = senzaCoda(aggiunte->ivaEsente);
            Importo esente;
            for (const GruppoIva &g : gruppi)
                if (senzaCoda(g.codice) == esenzione)
                    esente += g.imponibile;
            if (esente - aggiunte->minimo > soglia) {
                // A purchase invoice's total leaves the duty out.
                if (!acquisti)
                    a15a = aggiunte->bollo;
                imposta(QStringLiteral("ARTICOLO15A"), QVariant::fromValue(aggiunte->bollo));
                assegnazioni << QStringLiteral("BOLLO='Bollo'");
                if (conBollo)
                    *conBollo = true;
            }
        }
    }
    Importo merce, imponibile, iva;
    for (int n = 1; n <= 5; ++n) {
        const QString k = QString::number(n);
        if (n > int(gruppi.size())) {
            for (const char *c : {"IMPONIBILE", "CODIVA", "PERCIVA", "IMPOSTA", "ESENZIONE"})
                imposta(QLatin1String(c) + k, QVariant());
            continue;
        }
        const GruppoIva &g = gruppi[n - 1];
        merce += g.imponibile;
        Importo net = netto(g.imponibile, p1, p2);
        if (n - 1 == slotSpese)
            net = (net + spese).rounded(2);
        imponibile += net;
        imposta(QStringLiteral("IMPONIBILE") + k, QVariant::fromValue(net));
        imposta(QStringLiteral("CODIVA") + k, g.codice);
        if (g.conAliquota && g.aliquota > 0) {
            const Importo tassa = net.percent(g.aliquota, 2);
            iva += tassa;
            imposta(QStringLiteral("PERCIVA") + k, QVariant::fromValue(g.aliquota.rounded(2)));
            imposta(QStringLiteral("IMPOSTA") + k, QVariant::fromValue(tassa));
            imposta(QStringLiteral("ESENZIONE") + k, QVariant());
        } else {
            imposta(QStringLiteral("PERCIVA") + k, QVariant());
            imposta(QStringLiteral("IMPOSTA") + k, QVariant());
            imposta(QStringLiteral("ESENZIONE") + k, QString(g.descrizione).replace(QLatin1Char(','), QLatin1Char('.')));
        }
    }
    const Importo documento = (imponibile + iva + arrotondamento + a15a - a15b).rounded(2);
    imposta(QStringLiteral("TOTALEMERCE"), QVariant::fromValue(merce.rounded(2)));
    imposta(QStringLiteral("NETTOMERCE"), QVariant::fromValue(netto(merce, p1, p2)));
    imposta(QStringLiteral("TOTALEIMPONIBILE"), QVariant::fromValue(imponibile.rounded(2)));
    imposta(QStringLiteral("TOTALEIVA"), QVariant::fromValue(iva.rounded(2)));
    imposta(QStringLiteral("TOTALEDOCUMENTO"), QVariant::fromValue(documento));
    imposta(QStringLiteral("TOTNETTODAPAGARE"), QVariant::fromValue((documento - ritacc - enasarco).rounded(2)));
    return true;
}

bool TDataModuleVusk::calcolaTotali(bool acquisti, const QString &chiave, bool commit, db::Transaction *trDato)
{
    db::Transaction &tr = trDato ? *trDato : m_sessione->IBTransaction1;
    QStringList assegnazioni;
    QVariantList valori;
    if (!ComponiTotali(acquisti, chiave, tr, nullptr, assegnazioni, valori))
        return false;

    // 7. Written by the headers' writer; an update that hits no header is a
    // failure too.
    ScritturaDocumenti scrittura(archivio(), tr);
    try {
        if (scrittura.ScriviTotali(LatoDi(acquisti), chiave,
                                   assegnazioni, valori) != 1)
            throw db::Error(QStringLiteral("Documento %1 non trovato").arg(chiave));
        if (commit)
            tr.commitRetaining();
        return true;
    } catch (const db::Error &e) {
        QFile f(QStringLiteral("errore.sql"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(scrittura.ultimoTesto().toUtf8());
        if (commit)
            tr.rollbackRetaining();
        Interlocutore().Errore(db::messaggioPasso(
            QStringLiteral("Errore interno durante il calcolo degli imponibili e delle imposte\n"), e));
        return false;
    }
}

bool TDataModuleVusk::CalcolaTotaliFattura(const QString &chiave, bool commit)
{
    return calcolaTotali(false, chiave, commit, nullptr);
}

bool TDataModuleVusk::CalcolaTotaliFatturaTr(const QString &chiave, bool commit, db::Transaction *tr)
{
    return calcolaTotali(false, chiave, commit, tr);
}

bool TDataModuleVusk::CalcolaTotaliFatturaCar(const QString &chiave, bool commit)
{
    return calcolaTotali(true, chiave, commit, nullptr);
}

bool TDataModuleVusk::CalcolaTotaliFatturaCarTr(const QString &chiave, bool commit, db::Transaction *tr)
{
    return calcolaTotali(true, chiave, commit, tr);
}

Importo TDataModuleVusk::ValoreScontoPagamento(const QString &codice)
{
    if (codice.isEmpty())
        return Importo();
    m_sessione->IBTransaction1.start();
    db::Query &q = archivio().keptStatement(
                u"SELECT PERCSCONTOSULPAGAMENTO FROM PAGAMENT\nWHERE CODICE=?", m_sessione->IBTransaction1);
    q.bind(0, codice);
    q.open();
    const Importo r = q.eof() ? Importo() : q.asImporto(QStringLiteral("PERCSCONTOSULPAGAMENTO"));
    q.close();
    return r;
}

namespace {

// Whether a document takes the customer's discount, by the setting
// "ScontiDaClienteFattura" (1: never; 0 or unset: not on a credit note).
bool scontoClienteAmmesso(const QString &impostazione, bool notaCredito)
{
    bool ok = false;
    int modo = impostazione.trimmed().toInt(&ok);
    if (!ok)
        modo = 0;
    return !(modo == 1 || (modo == 0 && notaCredito));
}

Importo componiSconto(const Importo &p, const Importo &c)
{
    if (p <= Importo::fromScaled(100)) // 0.01
        return c;
    // p + c x (100 - p) / 100, exact in ten-billionths, then rounded once
    // (rounding the complement (100 - p)(100 - c) / 100 instead sent a half
    // of the fifth decimal toward zero).
    const __int128 d = __int128(p.scaled()) * 1000000 + __int128(c.scaled()) * (100 * Importo::Scale - p.scaled());
    if (d > INT64_MAX || d < -INT64_MAX)
        throw platform::ImportoOverflow("header discount out of range");
    return Importo::fromDecimal(std::int64_t(d), 10);
}

} // namespace

Importo TDataModuleVusk::ValoreScontoCliente(const QString &codice, bool notaCredito)
{
    if (codice.isEmpty())
        return Importo();
    QString testo;
    ValoreTabX(QStringLiteral("ScontiDaClienteFattura"), false, testo);
    if (!scontoClienteAmmesso(testo, notaCredito))
        return Importo();
    m_sessione->IBTransaction1.start();
    db::Query &q = archivio().keptStatement(u"SELECT PERCSCONTO FROM CLIENTI\nWHERE CODICE=?",
                                            m_sessione->IBTransaction1);
    q.bind(0, codice);
    q.open();
    const Importo r = q.eof() ? Importo() : q.asImporto(QStringLiteral("PERCSCONTO"));
    q.close();
    return r;
}

Importo TDataModuleVusk::CalcolaPercScontoDocumento(const QString &pagamento, const QString &cliente, bool notaCredito)
{
    return componiSconto(ValoreScontoPagamento(pagamento), ValoreScontoCliente(cliente, notaCredito));
}

Importo TDataModuleVusk::ScontoDocumento(const QVariant &scontoPagamento, const QVariant &scontoCliente,
                                         const QString &scontiDaCliente, bool notaCredito)
{
    return componiSconto(db::toImporto(scontoPagamento),
                         scontoClienteAmmesso(scontiDaCliente, notaCredito) ? db::toImporto(scontoCliente) : Importo());
}

} // namespace stock
