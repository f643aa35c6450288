/*
 * Works out an account's ledger card and writes its rows to PARTITARI under a session code of its
 * own. Mostra runs the calculation into m_partitario; ScriviSessione then clears this object's
 * former session, draws a new code and inserts the rows. Where PARTITARI_SESSIONI exists, the
 * session is also registered there and its row stays locked by the open transaction m_presa, so
 * that another window's clean-up can tell a session in use from an abandoned one. The destructor
 * deletes the current session while the database is still connected.
 */
#include "journal/partitario/MostraPartitario.h"

#include "framework/dialogs/Dialogs.h"
#include "journal/partitario/CalcolaPartitario.h"
#include "journal/partitario/ValoriPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/db/WriteScope.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <cmath>
#include <iterator>
#include <memory>

namespace {

// The codes and the SQL code are carried over, so a caller can still tell the kind of error once
// the text has been put in front.
db::Error conTesto(const QString &testo, const db::Error &e)
{
    return db::Error(testo + "\r" + e.message(), e.codes(), e.sqlCode());
}

// A zero number and a missing one become the same NULL in the table.
QVariant nullSeZero(qint64 v) { return v == 0 ? QVariant() : QVariant(qlonglong(v)); }
QVariant nullSeVuoto(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QVariant nullSeNonValida(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }
// Zero and negative amounts both become NULL. The running balance is bound without this helper and
// keeps its zero or its sign.
QVariant nullSeNonPositivo(const platform::Importo &i) { return i.sign() > 0 ? valoreDb(i) : QVariant(); }

// The columns of a display row, in the order they are bound.
const char *const kColonnePartitari[] = {"CODICESESSIONE", "NRIGA", "DATAREGISTRAZIONE", "NREGISTRAZIONE", "CAUSALE",
                                         "DESCRIZIONESUPPLEMENTARE", "DARE", "AVERE", "CONTROPARTITA",
                                         "DESCRIZIONEOPERAZIONE", "NPROTOCOLLO", "SALDOPROG", "CODICEINTERNOREG",
                                         "DATADOCUMENTO", "NUMERODOCUMENTO"};
constexpr int kColonne = int(std::size(kColonnePartitari));
// A full block therefore carries 32 * 15 = 480 parameters.
constexpr int kRigheBlocco = 32;

// One statement inserting `righe` display rows, their values bound in row
// order (the parameters take the types of the table's own columns).
QString bloccoInserimenti(int righe)
{
    QStringList colonne, parametri, inserimenti;
    for (const char *c : kColonnePartitari)
        colonne << QLatin1String(c);
    for (int r = 0; r < righe; ++r) {
        QStringList valori;
        for (int c = 0; c < kColonne; ++c) {
            // Row 1, column 3 is named P1_3 and takes the type of PARTITARI.NREGISTRAZIONE. The
            // question marks follow one another row by row, which lets the binding go by position:
            // row * kColonne + column.
            const QString p = QStringLiteral("P%1_%2").arg(r).arg(c);
            parametri << QStringLiteral("%1 TYPE OF COLUMN PARTITARI.%2 = ?").arg(p, colonne[c]);
            valori << ':' + p;
        }
        inserimenti << QStringLiteral("  INSERT INTO PARTITARI(%1) VALUES(%2);\n")
                           .arg(colonne.join(','), valori.join(','));
    }
    return QStringLiteral("EXECUTE BLOCK (%1)\nAS\nBEGIN\n%2END").arg(parametri.join(QStringLiteral(",\n")),
                                                                     inserimenti.join(QString()));
}

// For work on session rows another window may hold: the conflict has to come back as an error at
// once instead of making this window wait.
db::TransactionParams senzaAttesa()
{
    db::TransactionParams p = db::TransactionParams::readCommitted(false);
    return p;
}

} // namespace

// QObject is given no parent here, so Qt does not destroy this object along with the window.
TMostraPartitario::TMostraPartitario(QWidget *finestra, TDataModuleQuadrel *dataModule)
    : QObject(nullptr), m_finestra(finestra), m_dm(dataModule)
{
}

TMostraPartitario::~TMostraPartitario()
{
    // An exception must not leave a destructor, so a failed delete is dropped. The rows then stay
    // in the table for a later clean-up.
    try {
        if (m_dm->Connesso())
            cancellaSessioneCorrente();
    } catch (...) {
    }
    // Let go only after the delete, which works through this transaction because it holds the lock
    // on the session row.
    m_presa.reset();
}

bool TMostraPartitario::registro()
{
    // Negative means not asked yet, then 1 or 0. The archive is asked once per object, so a table
    // created later is not noticed by this one.
    if (m_registro < 0)
        m_registro = m_dm->Archivio().tableExists(QStringLiteral("PARTITARI_SESSIONI")) ? 1 : 0;
    return m_registro == 1;
}

bool TMostraPartitario::Mostra(const QString &conto)
{
    auto avviso = std::make_unique<TComunicazioneForm>(m_finestra, QStringLiteral("Calcolo partitario in corso"), true);
    avviso->show();
    // Lets the notice be painted before the calculation occupies the thread.
    QCoreApplication::processEvents();
    {
        // The calculator lives in its own block and is gone before the session is written.
        TCalcolaPartitario calcolo(nullptr, m_dm);
        calcolo.DataInizio = DataInizio;
        calcolo.DataFine = DataFine;
        calcolo.RiportaTotaliIniziali = RiportaTotaliIniziali;
        calcolo.BarraProgresso = avviso->BarraProgresso;
        // A new card each time, so nothing of a former calculation stays in it. The account goes
        // in after the reset.
        m_partitario = TPartitario();
        m_dm->ResetPartitario(m_partitario);
        m_partitario.Conto = conto;
        calcolo.Calcola(m_partitario);
    }
    avviso->SettaMessaggio(QStringLiteral("Preparazione della visualizzazione"));
    avviso->SettaProgresso(0);
    BarraProgresso = avviso->BarraProgresso;
    // The bar belongs to the notice, which is destroyed on return. The guard is declared later, so
    // it clears the pointer first, also when ScriviSessione throws.
    struct Ripristino {
        QProgressBar *&barra;
        ~Ripristino() { barra = nullptr; }
    } ripristino{BarraProgresso};
    return ScriviSessione();
}

// ---------------------------------------------------------------------------
bool TMostraPartitario::ScriviSessione()
{
    db::Database &a = m_dm->Archivio();
    // The former session has to go now: m_codice is overwritten below, and with it this object's
    // only way to find those rows.
    if (m_codice > 0) {
        try {
            AzzeraSessione();
        } catch (const db::Error &e) {
            throw conTesto(QStringLiteral("Errore durante l'azzeramento della sessione"), e);
        }
    }

    db::Transaction tr(a);
    try {
        // A generator is not undone by a rollback, so a failed attempt leaves a gap in the codes
        // and no code is given out twice.
        m_codice = a.nextGeneratorValue(QStringLiteral("SESSIONE_PARTITARI_COUNTER"));
        tr.start();
        if (registro()) {
            // Registered and held before its rows are written, so that no
            // clean-up takes it.
            db::Query r(a, &tr, "INSERT INTO PARTITARI_SESSIONI(CODICESESSIONE) VALUES(:C)");
            r.bind("C", m_codice);
            r.exec();
            // Committed here because m_presa is another transaction and can update the row only
            // once it is visible to it.
            tr.commit();
            m_presa = std::make_unique<db::Transaction>(a, senzaAttesa());
            m_presa->start();
            // The update changes no value; it is there for the lock. Until m_presa ends, a delete
            // of this row from another transaction meets a conflict.
            db::Query h(a, m_presa.get(),
                        "UPDATE PARTITARI_SESSIONI SET CODICESESSIONE=CODICESESSIONE WHERE CODICESESSIONE=:C");
            h.bind("C", m_codice);
            h.exec();
            tr.start();
        }

        // The rows go in blocks of kRigheBlocco inserts (one statement
        // each), the last few one by one.
        db::Query blocco(a, &tr, bloccoInserimenti(kRigheBlocco));
        db::Query ins(a, &tr, bloccoInserimenti(1));
        blocco.prepare();
        ins.prepare();
        if (BarraProgresso)
            BarraProgresso->setValue(0);
        const size_t n = m_partitario.Righe.size();
        // Binds card row i from position `base` on, in the order of kColonnePartitari. NRIGA is i
        // + 1, so sorting by it gives back the card's order.
        auto lega = [this](db::Query &q, int base, size_t i) {
            const TPartitario_Riga &r = m_partitario.Righe[i];
            q.bind(base + 0, m_codice);
            q.bind(base + 1, qlonglong(i + 1));
            q.bind(base + 2, nullSeNonValida(r.DataRegistrazione));
            q.bind(base + 3, nullSeZero(r.NRegistrazione));
            q.bind(base + 4, nullSeVuoto(r.Causale));
            q.bind(base + 5, nullSeVuoto(r.DescrizioneSupplementare));
            q.bind(base + 6, nullSeNonPositivo(r.Dare));
            q.bind(base + 7, nullSeNonPositivo(r.Avere));
            q.bind(base + 8, nullSeVuoto(r.ControPartita));
            q.bind(base + 9, nullSeVuoto(r.DescrizioneOperazione));
            q.bind(base + 10, nullSeZero(r.NProtocollo));
            q.bind(base + 11, valoreDb(r.SaldoProg));
            q.bind(base + 12, nullSeZero(r.CodiceInternoReg));
            q.bind(base + 13, nullSeNonValida(r.DataDocumento));
            q.bind(base + 14, nullSeVuoto(r.NumeroDocumento));
        };
        // Starts at -1 so that the first percentage is shown even when it is 0.
        int ultimo = -1;
        for (size_t i = 0; i < n;) {
            // With 70 rows: two blocks of 32, then 6 single inserts.
            const bool pieno = n - i >= size_t(kRigheBlocco);
            db::Query &q = pieno ? blocco : ins;
            const size_t righe = pieno ? size_t(kRigheBlocco) : 1;
            for (size_t k = 0; k < righe; ++k)
                lega(q, int(k) * kColonne, i + k);
            q.exec();
            i += righe;
            if (BarraProgresso) {
                // After the first block of 70 rows this is 32 / 70, shown as 46. The loop does not
                // run for n = 0, so there is no division by zero.
                const int p = int(std::lround(double(i) / double(n) * 100.0));
                if (p != ultimo)
                    BarraProgresso->setValue(ultimo = p);
            }
        }
        tr.commit();
    } catch (const db::Error &e) {
        // The failure may have come before the start or between the commit and the second start,
        // when there is nothing to roll back. A registration already committed is still named by
        // m_codice, and the next clean-up of this object deletes it.
        if (tr.active())
            tr.rollback();
        throw conTesto(QStringLiteral("Errore durante la composizione del partitario"), e);
    }
    return true;
}

bool TMostraPartitario::AzzeraSessione()
{
    if (m_codice <= 0)
        return true;
    cancellaSessioneCorrente();
    // Measured from the own code: were the distance 100, session 500 would look at codes up to
    // 400.
    cancellaSessioniVecchie(m_codice - DistanzaSessioniVecchie);
    return true;
}

// The own session, through the transaction that holds it.
void TMostraPartitario::cancellaSessioneCorrente()
{
    if (m_codice <= 0)
        return;
    db::Database &a = m_dm->Archivio();
    std::unique_ptr<db::Transaction> proprio;
    db::Transaction *t = m_presa.get();
    // While m_presa is active the delete must go through it, as any other transaction would run
    // into this object's own lock. Being read committed, it sees the card rows committed after it
    // began. Without it a transaction of its own serves.
    if (!t || !t->active()) {
        proprio = std::make_unique<db::Transaction>(a);
        t = proprio.get();
    }
    {
        db::WriteScope scrittura(*t);
        db::Query d(a, t, "DELETE FROM PARTITARI WHERE CODICESESSIONE=:C");
        d.bind("C", m_codice);
        d.exec();
        if (registro()) {
            db::Query s(a, t, "DELETE FROM PARTITARI_SESSIONI WHERE CODICESESSIONE=:C");
            s.bind("C", m_codice);
            s.exec();
        }
        scrittura.commit();
    }
    m_presa.reset();
}

// Sessions at or below `limite`: each is taken (deleted) without waiting; a
// session another window holds refuses and is kept. Rows of sessions that
// were never registered are old rows of windows that are gone.
void TMostraPartitario::cancellaSessioniVecchie(qint64 limite)
{
    // Without the register there is no way to tell whether a session is in use, so nothing is
    // deleted.
    if (!registro())
        return;
    db::Database &a = m_dm->Archivio();
    std::vector<qint64> codici;
    {
        // The codes are collected first and this reading transaction ends with the block, before
        // the deletes begin.
        db::TransactionParams p = db::TransactionParams::readCommitted();
        p.readOnly = true;
        db::Transaction lettura(a, p);
        db::Query q(a, &lettura, "SELECT CODICESESSIONE FROM PARTITARI_SESSIONI WHERE CODICESESSIONE<=:L");
        q.bind("L", limite);
        for (q.open(); !q.eof(); q.next())
            codici.push_back(q.value(0).toLongLong());
    }
    for (const qint64 codice : codici) {
        try {
            // One transaction per session, so a refusal undoes nothing of the sessions already
            // deleted.
            db::WriteScope scrittura(a, senzaAttesa());
            db::Transaction &t = scrittura.transaction();
            // The registration goes first because it is the row its window locks: a conflict shows
            // before any card row is touched.
            db::Query s(a, &t, "DELETE FROM PARTITARI_SESSIONI WHERE CODICESESSIONE=:C");
            s.bind("C", codice);
            s.exec();
            db::Query d(a, &t, "DELETE FROM PARTITARI WHERE CODICESESSIONE=:C");
            d.bind("C", codice);
            d.exec();
            scrittura.commit();
        } catch (const db::Error &e) {
            // Only a lock conflict means "in use" and is passed over; other errors go up to the
            // caller.
            if (!e.isLockConflict())
                throw;
        }
    }
    db::Transaction t(a, senzaAttesa());
    t.start();
    db::Query d(a, &t,
                "DELETE FROM PARTITARI P\n"
                "WHERE\n"
                "  P.CODICESESSIONE<=:L\n"
                "  AND\n"
                "  NOT EXISTS(SELECT 1 FROM PARTITARI_SESSIONI S WHERE S.CODICESESSIONE=P.CODICESESSIONE)");
    d.bind("L", limite);
    d.exec();
    t.commit();
}

void TMostraPartitario::ImpostaOrdinamentoGriglia(int situazione, db::Transaction &tr)
{
    db::Database &a = m_dm->Archivio();
    // The transaction is the caller's and stays active on return. Whatever the caller had pending
    // in it is committed or undone together with the two updates.
    if (!tr.active())
        tr.start();
    try {
        // Clears the order of every field of this user's grid first, so that NRIGA remains the
        // only sorted one.
        db::Query azzera(a, &tr,
                         "UPDATE STOASP1 SET\n"
                         "ORDINAMENTO=NULL\n"
                         "WHERE\n"
                         "  CODICEPROGETTO=:PROGETTO\n"
                         "  AND\n"
                         "  CODICESITUAZIONE=:SITUAZIONE\n"
                         "  AND\n"
                         "  CODICEUTENTE=:UTENTE");
        azzera.bind("PROGETTO", m_dm->CodiceProgetto);
        azzera.bind("SITUAZIONE", situazione);
        azzera.bind("UTENTE", m_dm->Sessione()->GetNumUser());
        azzera.exec();
        db::Query riga(a, &tr,
                       "UPDATE STOASP1 SET\n"
                       "ORDINAMENTO=10\n"
                       "WHERE\n"
                       "  CODICEPROGETTO=:PROGETTO\n"
                       "  AND\n"
                       "  CODICESITUAZIONE=:SITUAZIONE\n"
                       "  AND\n"
                       "  CODICEUTENTE=:UTENTE\n"
                       "  AND\n"
                       "  NOMECAMPO='NRIGA'");
        riga.bind("PROGETTO", m_dm->CodiceProgetto);
        riga.bind("SITUAZIONE", situazione);
        riga.bind("UTENTE", m_dm->Sessione()->GetNumUser());
        riga.exec();
        tr.commitRetaining();
    } catch (const db::Error &) {
        // Both updates are undone together, so the grid is not left with its order cleared and no
        // NRIGA set.
        tr.rollbackRetaining();
        throw;
    }
}
