/*
 * Keeps one session's current warehouse, its latest opening and its settings, and rebuilds stored
 * totals for serials and storage locations from the rows behind them. The constructor loads the
 * warehouse first, because the opening is looked up by it, and the settings last. Reads that must
 * see committed data go through m_transazione2, which letturaFresca() restarts, while lavoro()
 * picks the transaction for the rest. A UnitaScrittura redirects lavoro() through m_scritturaIn
 * for as long as it lives, so nested routines join its work without being handed a transaction.
 * The V2 routines take the caller's transaction as an argument instead.
 */
#include "stock/TDataModuleMagF.h"
#include "framework/dbutil/Descrizioni.h"

#include "framework/session/ImpostazioniTabX.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "platform/db/WriteScope.h"
#include "stock/ErroreSql.h"
#include "stock/TRicalcoloSer.h"

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace stock {

namespace {
// Shared by the whole process, not held per module. It stays invalid until setOggi() gives it a
// valid date, and oggi() then falls back to the system date.
QDate g_oggi;

// The platform's reading of a Boolean setting: "true"/"false" in any case,
// or a number (true when it is not zero); anything else is an error.
bool leggiBooleano(const QString &nome, const QString &testo)
{
    const QString t = testo.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' non è un valore booleano valido (impostazione %2)")
                                     .arg(testo, nome)
                                     .toStdString());
    // "0" and "0.0" give false; "1", "-1" and "0.5" give true.
    return v != 0;
}
} // namespace

// Passing an invalid QDate undoes an earlier setting: oggi() follows the system clock again.
void TDataModuleMagF::setOggi(const QDate &d) { g_oggi = d; }
QDate TDataModuleMagF::oggi() { return g_oggi.isValid() ? g_oggi : QDate::currentDate(); }

TDataModuleMagF::TDataModuleMagF(QObject *owner, TTabXForm *sessione) : QObject(owner), Sessione(sessione)
{
    setObjectName(QStringLiteral("DataModuleMagF"));
    // Concurrency isolation shows the data as committed when the transaction started; no wait
    // makes a lock conflict fail at once instead of blocking the user.
    m_transazione2 = std::make_unique<db::Transaction>(archivio(), db::TransactionParams::concurrencyNoWait());
    if (archivio().connected())
        m_transazione2->start();

    // A missing or blank parameter becomes "0", so after construction the code is not empty,
    // though warehouse 0 need not exist; VerificaMagazzinoCorrente() is what checks that.
    MagazzinoCorrente = Sessione->CaricaParametro(QStringLiteral("MagazzinoCorrente")).trimmed();
    if (MagazzinoCorrente.isEmpty())
        MagazzinoCorrente = QStringLiteral("0");

    // "0" stands for no opening. It stays when the archive is not connected or the warehouse has
    // no row in APERTUREMAG; otherwise the row with the latest date wins.
    AperturaCorrente = QStringLiteral("0");
    if (archivio().connected()) {
        bool ok = false;
        const qint64 magazzino = MagazzinoCorrente.toLongLong(&ok);
        // A warehouse code that is not a number stops the construction here, but only with a
        // connected archive, since without one the code is not needed for a query.
        if (!ok)
            throw std::runtime_error(
                QStringLiteral("'%1' non è un codice di magazzino valido").arg(MagazzinoCorrente).toStdString());
        Sessione->IBTransaction1.start();
        db::Query q(archivio(), &Sessione->IBTransaction1,
                    u"SELECT FIRST 1 IDAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=? "
                     "ORDER BY DATAAPERTURA DESC");
        q.bind(0, magazzino);
        const QVariant v = q.scalar();
        if (!v.isNull())
            AperturaCorrente = v.toString();
    }

    // An empty setting leaves Decimali at its initial 2. Without a connection ValoreTabX() hands
    // back an empty text, so that case ends with the defaults too.
    QString valore;
    ValoreTabX(QStringLiteral("Decimali"), false, valore);
    if (!valore.trimmed().isEmpty()) {
        bool ok = false;
        Decimali = valore.trimmed().toInt(&ok);
        if (!ok)
            throw std::runtime_error(
                QStringLiteral("'%1' non è un valore intero valido (impostazione Decimali)").arg(valore).toStdString());
    }
    ValoreTabX(QStringLiteral("ModelloPersonalizzazioni"), false, valore);
    ModelloPersonalizzazioni = valore.isEmpty() ? QStringLiteral("BASE") : valore;
    // Pairs each setting's name with the member it fills, so one loop applies the same rule to all
    // five: empty means false, and a text leggiBooleano() cannot read throws out of the
    // constructor.
    const std::pair<const char *, bool *> interruttori[] = {{"SommaPrecarichi", &SommaPrecarichi},
                                                            {"SommaOrdF", &SommaOrdF},
                                                            {"SottraiPrescarichi", &SottraiPrescarichi},
                                                            {"SottraiOrdC", &SottraiOrdC},
                                                            {"SottraiDifettosi", &SottraiDifettosi}};
    for (const auto &[nome, campo] : interruttori) {
        ValoreTabX(QString::fromLatin1(nome), false, valore);
        *campo = valore.isEmpty() ? false : leggiBooleano(QString::fromLatin1(nome), valore);
    }
}

TDataModuleMagF::~TDataModuleMagF() = default;

db::Database &TDataModuleMagF::archivio() const { return Sessione->IBDatabase1; }

db::Transaction &TDataModuleMagF::letturaFresca()
{
    // Inside a caller's unit the reads must see its uncommitted rows, so its transaction is
    // returned as it is; restarting it would end the caller's work.
    if (m_letturaIn)
        return *m_letturaIn;
    // The restart drops the old snapshot, so rows that other connections have committed since the
    // previous read become visible. A query still open on this transaction must be finished before
    // the next call.
    m_transazione2->restart();
    return *m_transazione2;
}

db::Transaction &TDataModuleMagF::lavoro()
{
    // With a unit under way its transaction is used, otherwise the session's main one. Nothing is
    // committed here: that belongs to the unit or to whoever owns the session's work.
    db::Transaction &tr = m_scritturaIn ? *m_scritturaIn : Sessione->IBTransaction1;
    tr.start();
    return tr;
}

// Chooses between two ways of isolating the writes. With no outer unit and `propria` true it opens
// a separate transaction; in the other cases it shares a transaction and sets a savepoint, so its
// own part can be undone alone.
TDataModuleMagF::UnitaScrittura::UnitaScrittura(TDataModuleMagF &m, bool propria)
    : m_m(m), m_precedente(m.m_scritturaIn)
{
    if (m_precedente || !propria) {
        // Inside the caller's work: a savepoint marks where this one starts.
        m_tr = m_precedente ? m_precedente : &m.Sessione->IBTransaction1;
        m_tr->start();
        // The depth makes each nested name different: the first shared unit sets UNITAMAG1, one
        // inside it UNITAMAG2. Reusing a name in the same transaction would replace the outer
        // savepoint, and the outer unit could no longer return to its own start.
        m_savepoint = QStringLiteral("UNITAMAG%1").arg(++m.m_profonditaUnita);
        m.archivio().execute(db::Sql::Composta(QStringLiteral("SAVEPOINT ") + m_savepoint), m_tr);
    } else {
        m_propria = std::make_unique<db::Transaction>(m.archivio(), db::TransactionParams::concurrencyNoWait());
        m_tr = m_propria.get();
        m_tr->start();
    }
    // Done last on purpose: if the start or the savepoint throws, the destructor does not run, and
    // the module must not be left pointing at a transaction of a unit that was never built.
    m.m_scritturaIn = m_tr;
}

// A unit that goes out of scope without conferma() is undone, which is what makes an early return
// or an exception a rollback. Units must end in the reverse order of their creation, because each
// puts back the transaction and the depth it found.
TDataModuleMagF::UnitaScrittura::~UnitaScrittura()
{
    if (!m_chiusa)
        annulla();
    if (!m_savepoint.isEmpty())
        --m_m.m_profonditaUnita;
    m_m.m_scritturaIn = m_precedente;
}

void TDataModuleMagF::UnitaScrittura::conferma()
{
    // A second call, or one after annulla(), does nothing.
    if (m_chiusa)
        return;
    // Only a transaction of its own is committed. A unit behind a savepoint is merely marked
    // closed: its writes stay pending in the shared transaction and stand or fall with the outer
    // commit.
    if (m_propria) {
        try {
            m_propria->commit();
        } catch (const db::Error &) {
            // Works because m_chiusa is still false here. Setting it before the commit would turn
            // this call into a no-op and leave the failed transaction active.
            annulla();
            throw;
        }
    }
    m_chiusa = true;
}

void TDataModuleMagF::UnitaScrittura::annulla() noexcept
{
    if (m_chiusa)
        return;
    // Set before the attempt, so the destructor does not try again after an explicit call, even
    // when the rollback itself failed.
    m_chiusa = true;
    try {
        if (m_propria) {
            if (m_propria->active())
                m_propria->rollback();
        } else if (m_tr->active()) {
            // Takes back what was written since the savepoint and keeps the earlier writes of the
            // shared transaction, which remains open for its owner.
            m_m.archivio().execute(db::Sql::Composta(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint), m_tr);
        }
    } catch (...) {
    }
}

void TDataModuleMagF::SettaMagazzinoCorrente(const QString &codice)
{
    // The parameter is saved first, so if that throws the module keeps its old warehouse. The
    // member must be changed before CheckUltimaApertura(), which looks up the opening by it.
    Sessione->ScriviParametroQuorven(Sessione->DittaCorrente, QStringLiteral("MagazzinoCorrente"), codice);
    MagazzinoCorrente = codice;
    CheckUltimaApertura();
}

bool TDataModuleMagF::VerificaMagazzinoCorrente(QString &messaggio)
{
    const QString dove = QStringLiteral("\r\nAndare in Magazzino - Magazzino corrente");
    // Two refusals with different sentences: no code at all, and a code that is not numeric or has
    // no row in MAGAZZINI. `messaggio` is left untouched when the warehouse is valid.
    if (MagazzinoCorrente.isEmpty()) {
        messaggio = QStringLiteral("Attenzione: non è stato impostato un magazzino.") + dove;
        return false;
    }
    bool ok = false;
    const qint64 codice = MagazzinoCorrente.toLongLong(&ok);
    bool trovato = false;
    if (ok) {
        Sessione->IBTransaction1.start();
        db::Query q(archivio(), &Sessione->IBTransaction1, u"SELECT CODICE FROM MAGAZZINI WHERE CODICE=?");
        q.bind(0, codice);
        trovato = !q.scalar().isNull();
    }
    if (!trovato) {
        messaggio = QStringLiteral("Attenzione: non è stato impostato un magazzino valido.") + dove;
        return false;
    }
    return true;
}

// Looks up the latest opening again and stores it as a company setting only when it differs from
// the one in memory. The member changes even if saving fails, so false means that the setting was
// not written, not that the opening is unknown.
bool TDataModuleMagF::CheckUltimaApertura()
{
    QString apertura = QStringLiteral("0");
    bool ok = false;
    const qint64 magazzino = MagazzinoCorrente.toLongLong(&ok);
    if (ok) {
        // Read through the restarted transaction, so an opening that another workstation has just
        // committed is found; the session's main transaction may hold an older view.
        db::Query q(archivio(), &letturaFresca(),
                    u"SELECT FIRST 1 IDAPERTURA, DATAAPERTURA FROM APERTUREMAG WHERE MAGAZZINO=? "
                     "ORDER BY DATAAPERTURA DESC");
        q.bind(0, magazzino);
        const QVariant v = q.scalar();
        if (!v.isNull())
            apertura = v.toString();
    }
    if (apertura == AperturaCorrente)
        return true;
    AperturaCorrente = apertura;
    return SettaValoreTabX(QStringLiteral("IDAperturaCorrente"), apertura, false);
}

void TDataModuleMagF::DescrizioneMagazzinoCorrente(QString &descrizione)
{
    descrizione.clear();
    bool ok = false;
    const qint64 codice = MagazzinoCorrente.toLongLong(&ok);
    if (MagazzinoCorrente.isEmpty() || !ok)
        return;
    descrizione = dbutil::LeggiDescrizione(Sessione->IBTransaction1, {"MAGAZZINI"}, codice).testo();
}

void TDataModuleMagF::ValoreTabX(const QString &nome, bool perUtente, QString &valore)
{
    valore = archivio().connected() ? Sessione->ValoreTabX(nome, perUtente) : QString();
}

bool TDataModuleMagF::SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente)
{
    // Written and committed in a scope of its own, so a setting is kept even if the session's
    // pending work is later rolled back. A database error becomes false, without a message.
    try {
        db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
        session::ImpostazioniTabX(archivio(), scope.transaction())
            .scrivi(nome, valore, perUtente, Sessione->GetNumUser());
        scope.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

int TDataModuleMagF::CoefficienteTerminalino()
{
    // A non-blank parameter decides alone, and one that is not an integer counts as 0. Without it
    // the primary screen decides: 1920 by 1080 gives 250, while 240 by 320 gives 0 because both
    // sides must be larger.
    const QString p = Sessione->CaricaParametro(QStringLiteral("CoefficienteTerminalino")).trimmed();
    if (!p.isEmpty()) {
        bool ok = false;
        const int v = p.toInt(&ok);
        return ok ? v : 0;
    }
    const QScreen *s = QGuiApplication::primaryScreen();
    if (s && s->size().width() > 240 && s->size().height() > 320)
        return 250;
    return 0;
}

void TDataModuleMagF::EscapeNomeFile(const QString &nome, QString &risultato)
{
    risultato = nome;
    // Each character that Windows forbids in file names becomes two dashes, so "A/B:1" turns into
    // "A--B--1". The replacement contains none of these characters, so the order of the passes
    // does not matter.
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        risultato.replace(c, QStringLiteral("--"));
}

// --- serial progressives ---------------------------------------------------------

bool TDataModuleMagF::RicalcolaSeriale(const QString &seriale)
{
    // One scope for one serial: if the recalculation throws, the commit below is not reached.
    db::WriteScope scope(archivio());
    const bool ok = RicalcolaSerialeV2(seriale, scope.transaction());
    scope.commit();
    return ok;
}

bool TDataModuleMagF::RicalcolaSerialeV2(const QString &seriale, db::Transaction &tr)
{
    db::Query leggi(archivio(), &tr, db::Sql::Composta(stock::sqlStatoSeriale()));
    leggi.bind(0, seriale);
    stock::StatoSeriale stato;
    // A serial without a state to read has nothing to recompute and counts as success.
    if (!stock::leggiStatoSeriale(leggi, stato))
        return true;
    const stock::EsitoSeriale e = stock::calcolaSeriale(stato);
    try {
        // The old state is passed along with the newly computed result. Only a failure of this
        // step gets the table's name in its message; an error from the reading above reaches the
        // caller unchanged.
        TRicalcoloSer::AggiornaConservandoChiusure(archivio(), tr, seriale, stato, e);
    } catch (const db::Error &err) {
        // An archive's refusal stays its sentence alone, and keeps its name.
        db::Error errore(
            db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento della tabella SERIALI:\r"), err),
            err.codes(), err.sqlCode());
        if (!err.eccezioneArchivio().isEmpty())
            errore.setEccezioneArchivio(err.eccezioneArchivio(), err.testoMotore());
        throw errore;
    }
    return true;
}

bool TDataModuleMagF::RicalcolaSerialiArticolo(const QString &codice, const QString &estensione)
{
    // The serials are collected first in a short transaction that ends with this block, so no
    // cursor stays open while each one is rewritten and committed.
    QStringList seriali;
    {
        db::Transaction tr(archivio());
        tr.start();
        db::Query q(archivio(), &tr,
                    u"SELECT SERIALE FROM SERIALI WHERE CODICEARTICOLO=? AND COALESCE(ESTENSIONE,'')=? "
                     "ORDER BY SERIALE");
        q.bind(0, codice);
        q.bind(1, estensione);
        for (q.open(); !q.eof(); q.next())
            seriali << q.asString("SERIALE");
    }
    for (const QString &s : seriali) {
        try {
            // Each serial commits by itself, so when the third of five fails, the first two stay
            // recalculated and the last two are not attempted. The error is thrown again with the
            // serial's name in front and the same codes.
            RicalcolaSeriale(s);
        } catch (const db::Error &e) {
            throw db::Error(QStringLiteral("Fallito il ricalcolo dei progressivi seriale \"%1\": ").arg(s) + e.message(),
                            e.codes(), e.sqlCode());
        }
    }
    return true;
}

int TDataModuleMagF::ValoreStdCompSeriali()
{
    const QString v = Sessione->ValoreTabX(QStringLiteral("CompSeriali"), false);
    const QStringList nomi = {"Standard2", "Standard3", "Standard4", "Standard5", "Standard6"};
    // The position in the list plus one: "Standard2" gives 1, "Standard4" gives 3, "Standard6"
    // gives 5. A text not in the list, the empty one included, gives 0.
    const int i = int(nomi.indexOf(v));
    return i < 0 ? 0 : i + 1;
}

// --- stock by storage location -----------------------------------------------------

namespace {
// The totals of one article at one location. A date stays invalid when no movement qualifies, and
// is then stored as NULL.
struct Giacenza {
    platform::Importo presente, impegnata;
    QDate ultimoCarico, ultimoScarico;
};

// V2: movements whose causal is in CAUMAG1; the unload date from unloads and
// pre-unloads. The older form joins the causals as outer joins (same sums)
// and takes its unload date from pre-loads, as it always did.
Giacenza leggiGiacenza(db::Database &db, db::Transaction &tr, qint64 magazzino, const QString &ubicazione,
                       const QString &codice, const QString &estensione, bool v2)
{
    Giacenza g;
    // Each variant contains exactly one placeholder, even the one that tests for NULL, so the four
    // binds below fit all of them. The V2 form treats a NULL and an empty extension as the same
    // article.
    const QString estMov = v2 ? QStringLiteral("COALESCE(M.ESTENSIONECODICEART,'')=?")
                              : (estensione.isEmpty() ? QStringLiteral("M.ESTENSIONECODICEART IS NULL AND ''=?")
                                                      : QStringLiteral("M.ESTENSIONECODICEART=?"));
    // The causal's coefficients give each movement its sign. With 10 loaded (present 1), 4
    // unloaded (present -1) and 3 pre-unloaded (pre-unloaded 1), the other coefficients being 0,
    // the sum is 10 - 4 - 3 = 3. Pre-loads are added.
    db::Query q(db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT SUM(COALESCE(M.QUANTITA*C.MOVIMENTAQPRESENTE,0)+COALESCE(M.QUANTITA*"
                               "C.MOVIMENTAQPRECARICATA,0)-COALESCE(M.QUANTITA*C.MOVIMENTAQPRESCARICATA,0)), "
                               "MAX(CASE WHEN C.MOVIMENTAQPRESENTE>0 OR C.MOVIMENTAQPRECARICATA>0 THEN M.DATA END), "
                               "MAX(CASE WHEN C.MOVIMENTAQPRESENTE<0 OR C.MOVIMENTAQPRESCARICATA%1 THEN M.DATA END) "
                               "FROM MOVMAG M %2 JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE WHERE M.MAGAZZINO=? AND "
                               "M.CODICEARTICOLO=? AND %3 AND M.UBICAZIONE=?")
                    .arg(v2 ? QStringLiteral("<0") : QStringLiteral(">0"), v2 ? QString() : QStringLiteral("LEFT"),
                         estMov)));
    q.bind(0, magazzino);
    q.bind(1, codice);
    q.bind(2, estensione);
    q.bind(3, ubicazione);
    q.open();
    // An aggregate without GROUP BY returns one row even when no movement matches, so the row is
    // read without testing for the end.
    g.presente = q.asImporto(0);
    g.ultimoCarico = q.value(1).toDate();
    g.ultimoScarico = q.value(2).toDate();
    q.close();
    const QString estOrd = v2 ? QStringLiteral("COALESCE(M.ESTENSIONECODICEART,'')=?")
                              : (estensione.isEmpty() ? QStringLiteral("M.ESTENSIONECODICEART IS NULL AND ''=?")
                                                      : QStringLiteral("M.ESTENSIONECODICEART=?"));
    const QString ordinata = v2 ? QStringLiteral("COALESCE(M.QUANTITAORDINATA,0)") : QStringLiteral("M.QUANTITAORDINATA");
    // What customers' orders still hold: 10 ordered, 4 delivered and 1 cancelled leave 5, times
    // the causal's coefficient. The two forms differ on a NULL ordered quantity: the older one
    // gets a NULL product, which SUM skips, while V2 counts it as 0, so 2 delivered would
    // contribute -2.
    db::Query o(db, &tr,
                db::Sql::Composta(QStringLiteral("SELECT SUM((%1-COALESCE(M.QUANTITAEVASA,0)-COALESCE(M.QUANTITAANNULLATA,0))*"
                               "C.INCORDCLICONQORD) FROM MOVORD M JOIN CAUORD C ON C.CODICE=M.CAUSALE WHERE "
                               "M.MAGAZZINO=? AND M.CODICEARTICOLO=? AND %2 AND M.UBICAZIONEMERCE=? AND C.INCORDCLICONQORD>0")
                    .arg(ordinata, estOrd)));
    o.bind(0, magazzino);
    o.bind(1, codice);
    o.bind(2, estensione);
    o.bind(3, ubicazione);
    g.impegnata = db::toImporto(o.scalar());
    return g;
}

// Updates the row with the same warehouse, location, article and extension, or inserts it when
// there is none. The placeholders are filled by position, so their order must stay that of
// valoriGiacenza().
const db::Sql kScriviGiacenza = u"UPDATE OR INSERT INTO UBICAZIONIGIACENZE (MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE, "
    "QUANTITAPRESENTE, QUANTITAIMPEGNATA, DATAULTIMOCARICO, DATAULTIMOSCARICO) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
    "MATCHING (MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE)";

QVariantList valoriGiacenza(qint64 magazzino, const QString &ubicazione, const QString &codice,
                            const QString &estensione, const Giacenza &g)
{
    // Quantities are rounded to two decimals here, independently of the Decimali setting. An
    // invalid date goes in as NULL, which clears a date stored earlier when its movements no
    // longer exist.
    return {magazzino,
            ubicazione,
            codice,
            estensione,
            QVariant::fromValue(Arrotonda(2, g.presente)),
            QVariant::fromValue(Arrotonda(2, g.impegnata)),
            g.ultimoCarico.isValid() ? QVariant(g.ultimoCarico) : QVariant(),
            g.ultimoScarico.isValid() ? QVariant(g.ultimoScarico) : QVariant()};
}

void scriviGiacenza(db::Database &db, db::Transaction &tr, const QVariantList &valori)
{
    db::Query w(db, &tr, kScriviGiacenza);
    for (int i = 0; i < valori.size(); ++i)
        w.bind(i, valori[i]);
    w.exec();
}
} // namespace

void TDataModuleMagF::RicalcolaUbicazione(TTabXForm *sessione, db::Transaction &tr, qint64 magazzino,
                                          const QString &ubicazione, const QString &codice, const QString &estensione)
{
    const QString tag = sessione->ValoreTabX(QStringLiteral("TagNonUbicato"), false);
    // The test for an empty tag is needed because every text starts with the empty one: without
    // it, no location would be recalculated when the setting is missing.
    if (!tag.isEmpty() && ubicazione.startsWith(tag))
        return;
    db::Database &db = sessione->IBDatabase1;
    const Giacenza g = leggiGiacenza(db, tr, magazzino, ubicazione, codice, estensione, true);
    // There is no catch here: a database error reaches the caller, who owns `tr` and decides what
    // to undo.
    scriviGiacenza(db, tr, valoriGiacenza(magazzino, ubicazione, codice, estensione, g));
}

bool TDataModuleMagF::CalcoloUbicazioneGiacenzeV2(const QString &magazzino, const QString &ubicazione,
                                                  const QString &codice, const QString &estensione, db::Transaction &tr)
{
    const QString tag = Sessione->ValoreTabX(QStringLiteral("TagNonUbicato"), false);
    if (!tag.isEmpty() && ubicazione.startsWith(tag))
        return true;
    const qint64 mag = magazzino.trimmed().toLongLong();
    const Giacenza g = leggiGiacenza(archivio(), tr, mag, ubicazione, codice, estensione, true);
    // Only the write is guarded. Its failure is told and returned as false with the transaction
    // left as it is, for the caller to undo, while an error in the reading above is thrown.
    try {
        scriviGiacenza(archivio(), tr, valoriGiacenza(mag, ubicazione, codice, estensione, g));
    } catch (const db::Error &e) {
        Interlocutore().Errore(QStringLiteral("Ricalcolo giacenza ubicazione fallito\r") + e.message());
        return false;
    }
    return true;
}

bool TDataModuleMagF::CalcoloUbicazioneGiacenze(const QString &magazzino, const QString &ubicazione,
                                                const QString &codice, const QString &estensione)
{
    // Inside CalcoloGiacenze() this is the unit's transaction; called alone, it is the session's
    // main one, and the row stays pending there.
    db::Transaction &tr = lavoro();
    const qint64 mag = magazzino.trimmed().toLongLong();
    const Giacenza g = leggiGiacenza(archivio(), tr, mag, ubicazione, codice, estensione, false);
    const QString tag = Sessione->ValoreTabX(QStringLiteral("TagNonUbicato"), false);
    // Skipping a location is a success, so CalcoloGiacenze() goes on with the next one when it
    // meets movements without a location.
    if (ubicazione.isEmpty() || (!tag.isEmpty() && ubicazione.startsWith(tag)))
        return true;
    // Prepared outside the try so that the handler can record the statement together with the
    // exact values that were refused.
    const QVariantList valori = valoriGiacenza(mag, ubicazione, codice, estensione, g);
    try {
        scriviGiacenza(archivio(), tr, valori);
    } catch (const db::Error &e) {
        stock::salvaErrore(kScriviGiacenza.testo(), valori, e.message());
        Interlocutore().Errore(db::messaggioPasso(QStringLiteral("Errore interno SQL. Ricalcolo Ubicazioni Giacenze fallito.\r"), e));
        return false;
    }
    return true;
}

bool TDataModuleMagF::CalcoloGiacenze(const QString &magazzino, const QString &codice, const QString &estensione)
{
    // The list is read completely before the unit starts, since its query runs on the transaction
    // for committed data and the writes go to another. Only locations found in movements are
    // visited, so an article without any ends in true with nothing written.
    QStringList ubicazioni;
    {
        db::Query q(archivio(), &letturaFresca(),
                    db::Sql::Composta(QStringLiteral("SELECT DISTINCT UBICAZIONE FROM MOVMAG WHERE MAGAZZINO=? AND CODICEARTICOLO=? AND %1")
                        .arg(estensione.isEmpty() ? QStringLiteral("ESTENSIONECODICEART IS NULL")
                                                  : QStringLiteral("ESTENSIONECODICEART=?"))));
        q.bind(0, magazzino.trimmed().toLongLong());
        q.bind(1, codice);
        // The form for an empty extension has no third placeholder, so there is nothing to bind.
        if (!estensione.isEmpty())
            q.bind(2, estensione);
        for (q.open(); !q.eof(); q.next())
            ubicazioni << q.asString("UBICAZIONE");
    }
    // From here lavoro() returns this unit's transaction, which is how the calls in the loop write
    // into it.
    UnitaScrittura unita(*this);
    for (const QString &u : ubicazioni)
        if (!CalcoloUbicazioneGiacenze(magazzino, u, codice, estensione))
            return false;
    try {
        // Commits all locations together. Inside another operation it only closes this part, and
        // the outer unit's commit makes the rows permanent.
        unita.conferma();
    } catch (const db::Error &e) {
        Interlocutore().Errore(db::messaggioPasso(QStringLiteral("Errore interno SQL. Ricalcolo Ubicazioni Giacenze fallito.\r"), e));
        return false;
    }
    return true;
}

} // namespace stock
