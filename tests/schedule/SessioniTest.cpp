// Saved views turned into SQL, editing sessions (numbering, lock, MERGE,
// cleanup), the history step and the grouping of a session's instalments,
// on the demo firm's archive.

#include "tests/schedule/Fixture.h"
#include "tests/support/Processi.h"

#include "platform/db/WriteScope.h"
#include "schedule/ArchivioScadenze.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/InterrogazioneInsoluti.h"
#include "schedule/BancheSessione.h"
#include "schedule/FlussoRiba.h"
#include "schedule/TScritturaScadenze.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/VisteScadenze.h"
#include "platform/db/RigaEliminata.h"
#include "schedule/PresenzaSessione.h"
#include "tests/support/AttesaBlocco.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <cstdio>
#include <optional>
#include <iostream>
#include <string>
#include <thread>

using namespace schedule;

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

VistaScadenze vista(qint64 id = 0)
{
    VistaScadenze v;
    v.id = id;
    v.selezione = 4;  // everything
    v.selezione1 = 2; // invoices and credit notes
    return v;
}

TEST(ComponiSQLInterrogazione, EachFilterAddsItsConditionAndBindsItsValue)
{
    struct Caso {
        const char *nome;
        std::function<void(VistaScadenze &)> imposta;
        ModoScadenze modo;
        QStringList condizioni; // lines after "AA.CODICEINTERNO IS NOT NULL"
        QStringList ordine;
        QVariantMap parametri;
    };
    const ModoScadenze clienti{0, false}, fornitori{1, false};
    const std::vector<Caso> casi = {
        {"nothing", [](VistaScadenze &) {}, clienti, {}, {"AA.DATASCADENZA", "AA.CODICEINTERNO"}, {}},
        {"null selections: invoices only, order by due date",
         [](VistaScadenze &v) { v.selezione = QVariant(); v.selezione1 = QVariant(); v.ordinamento = QVariant(); },
         clienti, {"  AND", "  COALESCE(AA.TIPODOC,0)=0"}, {"AA.DATASCADENZA", "AA.CODICEINTERNO"}, {}},
        {"due dates and credit notes",
         [](VistaScadenze &v) {
             v.dataScadenzaIniziale = D(2026, 1, 1);
             v.dataScadenzaFinale = D(2026, 12, 31);
             v.selezione1 = 1;
             v.selezione = 2;
         },
         clienti,
         {"  AND", "  AA.DATASCADENZA>=:DATASCADENZAINIZIALE", "  AND", "  AA.DATASCADENZA<=:DATASCADENZAFINALE",
          "  AND", "  COALESCE(AA.TIPODOC,0)=1", "  AND", "  COALESCE(AA.PAGATO,0)=0"},
         {"AA.DATASCADENZA", "AA.CODICEINTERNO"},
         {{"DATASCADENZAINIZIALE", D(2026, 1, 1)}, {"DATASCADENZAFINALE", D(2026, 12, 31)}}},
        {"document dates, code with an apostrophe, codes, by name",
         [](VistaScadenze &v) {
             v.dataDocumentoIniziale = D(2026, 2, 1);
             v.dataDocumentoFinale = D(2026, 3, 1);
             v.codiceCliFor = QStringLiteral("D'A01");
             v.codiceBanca = 3;
             v.codicePagamento = 4;
             v.codiceTipoPagamento = 3;
             v.codiceNsBanca = 1;
             v.selezione = 1;
             v.ordinamento = 2;
         },
         fornitori,
         {"  AND", "  AA.DATADOCUMENTO>=:DATADOCUMENTOINIZIALE", "  AND", "  AA.DATADOCUMENTO<=:DATADOCUMENTOFINALE",
          "  AND", "  AA.CODICEPERSONA=:CODICECLIFOR", "  AND", "  AA.CODICEBANCAAPPOGGIO=:CODICEBANCA", "  AND",
          "  AA.CODICEPAGAMENTO=:CODICEPAGAMENTO", "  AND", "  AA.TIPOPAGAMENTO=:CODICETIPOPAGAMENTO", "  AND",
          "  AA.CODICENSBANCA=:CODICENSBANCA", "  AND", "  COALESCE(AA.EMESSARICHIESTAPAGAMENTO,0)=0"},
         {"BB.RAGSOC", "AA.CODICEINTERNO"},
         {{"DATADOCUMENTOINIZIALE", D(2026, 2, 1)},
          {"DATADOCUMENTOFINALE", D(2026, 3, 1)},
          {"CODICECLIFOR", "D'A01"},
          {"CODICEBANCA", 3LL},
          {"CODICEPAGAMENTO", 4LL},
          {"CODICETIPOPAGAMENTO", 3LL},
          {"CODICENSBANCA", 1LL}}},
        {"not posted, by document number",
         [](VistaScadenze &v) { v.selezione = 3; v.ordinamento = 3; }, clienti,
         {"  AND", "  COALESCE(AA.CONTABILIZZATO,0)=0"}, {"AA.NUMERODOCUMENTO", "AA.CODICEINTERNO"}, {}},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        VistaScadenze v = vista();
        c.imposta(v);
        const SqlVista s = ComponiSQLInterrogazione(c.modo, v);
        const QString tabella = c.modo.fornitori() ? "SCADFOR" : "SCADCLI";
        const QString soggetti = c.modo.fornitori() ? "FORNITO" : "CLIENTI";
        QStringList attese{"SELECT", "  AA.*", "FROM", "  " + tabella + " AA", "  LEFT JOIN " + soggetti + " BB ON",
                           "  AA.CODICEPERSONA=BB.CODICE", "WHERE", "  AA.CODICEINTERNO IS NOT NULL"};
        attese += c.condizioni;
        attese << "ORDER BY" << "  " + c.ordine[0] + "," << "  " + c.ordine[1];
        EXPECT_EQ(s.righe, attese);
        EXPECT_EQ(s.parametri, c.parametri);
        EXPECT_EQ(s.ordine, c.ordine);
        // The keys alone are read with the parties only when ordered by name.
        QStringList chiavi = s.origine;
        if (c.ordine[0] != QLatin1String("BB.RAGSOC")) {
            chiavi.removeAt(2);
            chiavi.removeAt(2);
        }
        EXPECT_EQ(s.origineChiavi, chiavi);
    }
    // The history reads its rows in their stored order.
    VistaScadenze h = vista(7);
    const SqlVista s = ComponiSQLInterrogazione({1, true}, h);
    EXPECT_EQ(s.righe, (QStringList{"SELECT", "  AA.*", "FROM", "  STOSCAFORR AA", "WHERE",
                                    "  AA.CODICETESTATA=:CODICETESTATA", "ORDER BY", "  AA.NRIGA"}));
    EXPECT_EQ(s.parametri.value("CODICETESTATA").toLongLong(), 7);
}

class SessioniTest : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        sql("DELETE FROM SCADCLI");
    }
    // One customer instalment with its state.
    int scadenza(const QString &persona, const QDate &scadenza, double importo, int pagato = 0, int tipoDoc = 0,
                 const QString &numero = QStringLiteral("1"), const QDate &documento = D(2026, 1, 10))
    {
        const int id = rata("SCADCLI", documento, numero, "NO LINEA", 1, persona, importo);
        sql("UPDATE SCADCLI SET DATASCADENZA=?, PAGATO=?, TIPODOC=? WHERE CODICEINTERNO=?",
            {scadenza, pagato, tipoDoc, id});
        return id;
    }
    QList<int> colonna(const QString &sqlText)
    {
        QList<int> r;
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(sessione->IBDatabase1, &tr, db::Sql::Composta(sqlText));
        q.open();
        while (!q.eof()) {
            r << int(q.value(0).toLongLong());
            q.next();
        }
        return r;
    }
};

TEST_F(SessioniTest, SessionNumbersTheRowsInTheViewsOrderAndLocksThem)
{
    // C003 Verdi, C001 Rossi, C002 Bianchi (by name: Bianchi, Rossi, Verdi).
    const QString nomi = scalar("SELECT LIST(RAGSOC, '|') FROM (SELECT RAGSOC FROM CLIENTI WHERE CODICE IN "
                                "('C001','C002','C003') ORDER BY RAGSOC)").toString();
    const int a = scadenza("C001", D(2026, 3, 1), 10);
    const int b = scadenza("C002", D(2026, 2, 1), 20);
    const int c = scadenza("C003", D(2026, 1, 1), 30);
    const int pagata = scadenza("C001", D(2026, 1, 5), 40, 1);
    VistaScadenze v = vista(1);
    v.selezione = 2; // not paid
    SessioniScadenze s(*scad, {0, false});
    EXPECT_EQ(s.Conteggio(v), 3);

    const auto aperta = s.Apri(v);
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
    EXPECT_EQ(colonna(QStringLiteral("SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=%1 ORDER BY NRIGA")
                          .arg(aperta.sessione)),
              (QList<int>{c, b, a}));
    EXPECT_EQ(colonna(QStringLiteral("SELECT NRIGA FROM EDITASCA WHERE CODICESESSIONE=%1 ORDER BY NRIGA")
                          .arg(aperta.sessione)),
              (QList<int>{1, 2, 3}));
    Q_UNUSED(pagata);

    // By name: the order of the customers' names.
    v.ordinamento = 2;
    const qint64 altra = s.NuovoCodiceSessione();
    s.Inizializza(altra, v);
    const QList<int> perNome =
        colonna(QStringLiteral("SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=%1 ORDER BY NRIGA").arg(altra));
    ASSERT_EQ(perNome.size(), 3);
    QStringList ordineNomi;
    for (int k : perNome)
        ordineNomi << scalar("SELECT C.RAGSOC FROM SCADCLI S JOIN CLIENTI C ON C.CODICE=S.CODICEPERSONA "
                             "WHERE S.CODICEINTERNO=?", {k}).toString();
    EXPECT_EQ(ordineNomi.join('|'), nomi);
    s.Azzera(altra);

    // Another user opening the same instalments is refused and leaves no rows.
    SessioniScadenze s2(scadAltro(), {0, false});
    const auto rifiutata = s2.Apri(v);
    EXPECT_EQ(rifiutata.esito, SessioniScadenze::Apertura::ScadenzeBloccate);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=?", {rifiutata.sessione}).toInt(), 0);
    // ... and can open them once the first session let them go.
    s.BloccaScadenze(aperta.sessione, false);
    const auto seconda = s2.Apri(v);
    EXPECT_EQ(seconda.esito, SessioniScadenze::Apertura::Aperta);
}

// An open session holds its instalments through its one row: the module's
// writers of instalments meet it as they met a lock on the instalment, and
// nothing else does.
TEST_F(SessioniTest, TheSessionsRowStopsEveryWriterOfItsInstalmentsAndNoOther)
{
    const int a = scadenza("C001", D(2026, 3, 1), 10, 0, 0, "1");
    const int b = scadenza("C001", D(2026, 4, 1), 20, 0, 0, "2");
    const int fuori = scadenza("C002", D(2026, 4, 1), 30, 0, 0, "3");
    sql("UPDATE SCADCLI SET ID_CONTABILIZZATO=77, PAGATO=1, CONTABILIZZATO=1 WHERE CODICEINTERNO=?", {b});
    // A supplier's instalment under the same key is another instalment.
    sql("DELETE FROM SCADFOR WHERE CODICEINTERNO=?", {a});
    sql("INSERT INTO SCADFOR (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "CODICEPERSONA, DATASCADENZA, IMPORTORATA) VALUES (?, ?, '9', 'NO LINEA', 1, 'F001', ?, 5)",
        {a, D(2026, 1, 10), D(2026, 3, 1)});
    VistaScadenze v = vista(1);
    v.codiceCliFor = QStringLiteral("C001");
    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(v);
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCABLOCCO WHERE CODICESESSIONE=? AND TABELLA='SCADCLI'",
                     {aperta.sessione})
                  .toInt(),
              1);

    db::Database &d = altro().Archivio();
    auto documento = [](const char *numero) {
        schedule::TDocumentoScadenze doc;
        doc.Tipo = schedule::ScadenzeClienti;
        doc.DataDocumento = D(2026, 1, 10);
        doc.NumeroDocumento = QString::fromLatin1(numero);
        doc.CodicePersona = QStringLiteral("C001");
        return doc;
    };
    schedule::ArrayOfScadenze una(1);
    una[0].NumeroRata = 1;
    una[0].DataScadenza = D(2026, 5, 1);
    una[0].Importo = Importo::fromInt(10);
    auto perChiave = [&](LatoScadenze lato, int chiave, qint64 propria = 0) {
        return [&d, lato, chiave, propria](db::Transaction &tr) {
            db::Query q(d, &tr, db::Sql::Composta(QStringLiteral("UPDATE %1 SET NOTE='altro' WHERE CODICEINTERNO=?")
                                    .arg(TScritturaScadenze::TabellaViva(lato))));
            q.bind(0, chiave);
            q.exec();
            BlocchiSessioni::RispettaChiave(tr, lato, chiave, propria);
        };
    };
    struct Caso {
        const char *nome;
        std::function<void(db::Transaction &)> scrivi;
        bool riesce;
    };
    const std::vector<Caso> casi = {
        {"a document's instalments written again",
         [&](db::Transaction &tr) { schedule::TScritturaScadenze(d, tr).Scrivi(documento("1"), una); }, false},
        {"a document deleted", [&](db::Transaction &tr) { schedule::TScritturaScadenze(d, tr).EliminaDocumento(documento("1")); },
         false},
        {"a document moved to another customer",
         [&](db::Transaction &tr) {
             schedule::TDocumentoScadenze doc = documento("1");
             doc.CodicePersona = QStringLiteral("C002");
             schedule::TScritturaScadenze(d, tr).SpostaDocumento(documento("1"), doc, true);
         },
         false},
        {"a collection unlinked", [&](db::Transaction &tr) { schedule::TScritturaScadenze(d, tr).SganciaIncasso(77, true); },
         false},
        {"a mark by key", perChiave(LatoScadenze::Clienti, b), false},
        // (the session's own writes let its lock go first)
        {"a mark by key written for the session itself", perChiave(LatoScadenze::Clienti, b, aperta.sessione), true},
        {"another customer's document", [&](db::Transaction &tr) {
             schedule::TDocumentoScadenze doc = documento("3");
             doc.CodicePersona = QStringLiteral("C002");
             schedule::TScritturaScadenze(d, tr).Scrivi(doc, una);
         },
         true},
        {"a mark on an instalment outside the session", perChiave(LatoScadenze::Clienti, fuori), true},
        {"a supplier's instalment under the same key", perChiave(LatoScadenze::Fornitori, a), true},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        db::Transaction tr(d, db::TransactionParams::concurrencyNoWait());
        tr.start();
        try {
            c.scrivi(tr);
            EXPECT_TRUE(c.riesce);
        } catch (const db::Error &e) {
            EXPECT_FALSE(c.riesce) << e.message().toStdString();
            EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        }
        tr.rollback();
    }
    // A row lock on one of them is refused, and holds nothing.
    EXPECT_FALSE(scadAltro().CheckLockScadCli(QString::number(a), true));
    EXPECT_TRUE(scadAltro().CheckLockScadCli(QString::number(fuori), true));
    scadAltro().CheckLockScadCli(QString(), false);

    // A writer that waits for locks waits for the session's, then gives up.
    {
        db::TransactionParams attesa;
        attesa.wait = true;
        attesa.lockTimeout = 1;
        db::Transaction tr(d, attesa);
        tr.start();
        try {
            schedule::TScritturaScadenze(d, tr).Scrivi(documento("1"), una);
            ADD_FAILURE() << "written past the session's lock";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        }
    }

    // A session over other instalments opens beside it; one over any of
    // these does not.
    SessioniScadenze s2(scadAltro(), {0, false});
    VistaScadenze altra = vista(1);
    altra.codiceCliFor = QStringLiteral("C002");
    const auto accanto = s2.Apri(altra);
    EXPECT_EQ(accanto.esito, SessioniScadenze::Apertura::Aperta);
    s2.BloccaScadenze(accanto.sessione, false);
    s2.Azzera(accanto.sessione);
    EXPECT_EQ(s2.Apri(vista(1)).esito, SessioniScadenze::Apertura::ScadenzeBloccate);

    // Let go, the instalments are free; a change another user has not yet
    // committed keeps the session from taking them back.
    s.BloccaScadenze(aperta.sessione, false);
    {
        db::Transaction tr(d, db::TransactionParams::concurrencyNoWait());
        tr.start();
        schedule::TScritturaScadenze(d, tr).Scrivi(documento("1"), una);
        EXPECT_FALSE(s.BloccaScadenze(aperta.sessione));
        tr.rollback();
    }
    EXPECT_TRUE(s.BloccaScadenze(aperta.sessione));
    EXPECT_FALSE(scadAltro().CheckLockScadCli(QString::number(a), true));

    // Reset, the session leaves no row; one a program left behind when it
    // ended (its rows still there, its row held by nobody) stops no one.
    s.BloccaScadenze(aperta.sessione, false);
    s.Azzera(aperta.sessione);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCABLOCCO WHERE CODICESESSIONE=?", {aperta.sessione}).toInt(), 0);
    sql("INSERT INTO EDITASCABLOCCO (CODICESESSIONE, TABELLA) VALUES (99, 'SCADCLI')");
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO) VALUES (99, ?)", {a});
    EXPECT_TRUE(scadAltro().CheckLockScadCli(QString::number(a), true));
    scadAltro().CheckLockScadCli(QString(), false);
    // The collection stood for the unlinking only.
    sql("UPDATE SCADCLI SET ID_CONTABILIZZATO=NULL, PAGATO=0, CONTABILIZZATO=0 WHERE CODICEINTERNO=?", {b});
}

// The session rows' writer names columns only from its own lists and never
// writes a column the caller left out: a refusal writes nothing.
TEST_F(SessioniTest, TheSessionWriterRefusesColumnsAndValuesItWasNotGiven)
{
    const int k = scadenza("C001", D(2026, 3, 1), 10);
    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
    db::Database &a = sessione->IBDatabase1;
    sql("UPDATE EDITASCA SET NOTE='tenere' WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {aperta.sessione, k});
    {
        db::WriteScope w(a);
        ScritturaSessione scrittura(a, w.transaction(), aperta.sessione);
        EXPECT_THROW(scrittura.Marca(QStringLiteral("PAGATO"), QStringLiteral("ID_PAGATO"), k, 1), db::Error);
        EXPECT_THROW(scrittura.Marca(QStringLiteral("CONTABILIZZATO"), QStringLiteral("NOTE"), k, 1), db::Error);
        EXPECT_THROW(scrittura.SegnaStato(k, QStringLiteral("NOTE")), db::Error);
        // Every column but the notes: refused, the row keeps its notes.
        QVariantMap valori;
        for (const char *c : {"DATADOCUMENTO", "NUMERODOCUMENTO", "LINEADOCUMENTO", "NUMERORATA", "IDDOCUMENTO",
                              "TOTALERATE", "DATASCADENZA", "CODICEPAGAMENTO", "TIPOPAGAMENTO", "IMPORTORATA",
                              "IMPORTODOCUMENTO", "CODICEBANCAAPPOGGIO", "DESCRIZIONEBANCA", "CODICEBANCAABI",
                              "CODICESPORTELLOCAB", "NCONTOCORRENTE", "EMESSARICHIESTAPAGAMENTO", "PAGATO",
                              "CODICENSBANCA", "CONTABILIZZATO", "ID_CONTABILIZZATO", "CONTABILIZZATO_INS",
                              "ID_CONTABILIZZATO_INS", "CONTABILIZZATO_PAGINS", "ID_CONTABILIZZATO_PAGINS", "TIPODOC",
                              "RAGGRUPPATO", "CODICEINTRAGGRUPP", "CIN", "CODICEIBAN", "ID_GIRO_EFFETTO_A_BANCA"})
            valori.insert(QString::fromLatin1(c), QVariant());
        valori.insert(QStringLiteral("NUMERODOCUMENTO"), QStringLiteral("1"));
        valori.insert(QStringLiteral("IMPORTORATA"), 10);
        EXPECT_THROW(scrittura.ModificaRiga(k, false, valori), db::Error);
        EXPECT_EQ(scalar("SELECT NOTE FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {aperta.sessione, k})
                      .toString(),
                  "tenere");
        valori.insert(QStringLiteral("NOTE"), QStringLiteral("nuove"));
        EXPECT_EQ(scrittura.ModificaRiga(k, false, valori), 1);
        w.commit();
    }
    EXPECT_EQ(scalar("SELECT NOTE FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {aperta.sessione, k})
                  .toString(),
              "nuove");
    // The grouped-instalments check reads the table of the document's kind,
    // the schedule's own.
    schedule::TDocumentoScadenze documento;
    documento.Tipo = schedule::ScadenzeOrdiniFornitori;
    documento.DataDocumento = QDate(2026, 1, 1);
    EXPECT_FALSE(schedule::TScritturaScadenze::RateRaggruppate(a, documento));
}

TEST_F(SessioniTest, ACodeWithAnApostropheSelectsItsOwnInstalments)
{
    sql("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES ('D''A1', 'D''Amico')");
    const int mia = scadenza("D'A1", D(2026, 4, 1), 15);
    scadenza("C001", D(2026, 4, 1), 25);
    VistaScadenze v = vista(1);
    v.codiceCliFor = QStringLiteral("D'A1");
    SessioniScadenze s(*scad, {0, false});
    EXPECT_EQ(s.Conteggio(v), 1);
    const auto aperta = s.Apri(v);
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    EXPECT_EQ(colonna(QStringLiteral("SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=%1").arg(aperta.sessione)),
              QList<int>{mia});
}

TEST_F(SessioniTest, SaveMergesChangesAndBringsBackAnInstalmentDeletedMeanwhile)
{
    const int a = scadenza("C001", D(2026, 3, 1), 10);
    const int b = scadenza("C002", D(2026, 2, 1), 20);
    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    sql("UPDATE EDITASCA SET PAGATO=1, NOTE='incassata', NUMERODOCUMENTO='X' WHERE CODICESESSIONE=? AND "
        "CODICEINTERNO=?",
        {aperta.sessione, a});
    // The locks are released at close, before the save; meanwhile another
    // program deletes an instalment.
    s.BloccaScadenze(aperta.sessione, false);
    sql("DELETE FROM SCADCLI WHERE CODICEINTERNO=?", {b});
    s.Salva(aperta.sessione);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {a}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT NOTE FROM SCADCLI WHERE CODICEINTERNO=?", {a}).toString(), "incassata");
    // The document's identity is never changed by a save.
    EXPECT_EQ(scalar("SELECT NUMERODOCUMENTO FROM SCADCLI WHERE CODICEINTERNO=?", {a}).toString(), "1");
    EXPECT_EQ(scalar("SELECT IMPORTORATA FROM SCADCLI WHERE CODICEINTERNO=?", {b}).toDouble(), 20.0);
    EXPECT_EQ(scalar("SELECT CODICEPERSONA FROM SCADCLI WHERE CODICEINTERNO=?", {b}).toString(), "C002");
    s.Azzera(aperta.sessione);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=?", {aperta.sessione}).toInt(), 0);
}

// A change another user commits after the session's copy read the
// instalments and before the session holds them is copied again under the
// hold: the session never writes the old values back over it.
TEST_F(SessioniTest, AChangeCommittedBetweenTheCopyAndTheLockIsNotWrittenOver)
{
    const int a = scadenza("C001", D(2026, 3, 1), 10);
    const int b = scadenza("C002", D(2026, 2, 1), 20);
    SessioniScadenze s(*scad, {0, false});
    const qint64 sessione = s.NuovoCodiceSessione();
    s.Inizializza(sessione, vista(1));
    sql("UPDATE SCADCLI SET PAGATO=1, NOTE='incassata' WHERE CODICEINTERNO=?", {a});

    ASSERT_EQ(s.Prendi(sessione, vista(1)), SessioniScadenze::Apertura::Aperta);
    EXPECT_EQ(scalar("SELECT PAGATO FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {sessione, a}).toInt(),
              1);
    EXPECT_EQ(colonna(QStringLiteral("SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=%1 ORDER BY NRIGA")
                          .arg(sessione)),
              (QList<int>{b, a}));
    // Held: another user's writer is refused.
    EXPECT_FALSE(scadAltro().CheckLockScadCli(QString::number(a), true));
    scadAltro().CheckLockScadCli(QString(), false);

    // The session's own change is saved beside the other user's.
    sql("UPDATE EDITASCA SET IMPORTORATA=25 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {sessione, b});
    s.BloccaScadenze(sessione, false);
    s.Salva(sessione);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {a}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT NOTE FROM SCADCLI WHERE CODICEINTERNO=?", {a}).toString(), "incassata");
    EXPECT_EQ(scalar("SELECT IMPORTORATA FROM SCADCLI WHERE CODICEINTERNO=?", {b}).toDouble(), 25.0);
    s.Azzera(sessione);
}

// The write-back made while the session still holds its instalments: the
// other users' writers meet the hold until the session lets go after it.
TEST_F(SessioniTest, SaveWhileTheSessionStillHoldsItsInstalments)
{
    const int a = scadenza("C001", D(2026, 3, 1), 10);
    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    sql("UPDATE EDITASCA SET PAGATO=1 WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {aperta.sessione, a});
    // A write-back that looks for the session's own row meets its hold.
    EXPECT_THROW(s.Salva(aperta.sessione), db::Error);
    s.Salva(aperta.sessione, true);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {a}).toInt(), 1);
    EXPECT_FALSE(scadAltro().CheckLockScadCli(QString::number(a), true));
    scadAltro().CheckLockScadCli(QString(), false);
    s.BloccaScadenze(aperta.sessione, false);
    EXPECT_TRUE(scadAltro().CheckLockScadCli(QString::number(a), true));
    scadAltro().CheckLockScadCli(QString(), false);
    s.Azzera(aperta.sessione);
}

TEST_F(SessioniTest, HistoryCopiesTheViewAndItsInstalmentsInOrder)
{
    const int a = scadenza("C001", D(2026, 3, 1), 10);
    const int b = scadenza("C002", D(2026, 2, 1), 20);
    sql("INSERT INTO INTSCAC (ID, TITOLO, CODICENSBANCA, SELEZIONE, SELEZIONE1, ORDINAMENTO, TIPOREPORT) "
        "VALUES (50, 'Da storicizzare', NULL, 4, 2, 0, 3)");
    VistaScadenze v = vista(50);
    v.tipoReport = 3;
    SessioniScadenze s(*scad, {0, false});
    const qint64 id = s.Storicizza(v, QStringLiteral("Storico d'aprile"));
    EXPECT_EQ(scalar("SELECT TITOLO FROM STOSCACLIT WHERE ID=?", {id}).toString(), "Storico d'aprile");
    EXPECT_EQ(scalar("SELECT TIPOREPORT FROM STOSCACLIT WHERE ID=?", {id}).toInt(), 3);
    EXPECT_EQ(colonna(QStringLiteral("SELECT CODICEINTERNO FROM STOSCACLIR WHERE CODICETESTATA=%1 ORDER BY NRIGA")
                          .arg(id)),
              (QList<int>{b, a}));
    // A supplier header takes its key from the same generator.
    SessioniScadenze f(*scad, {1, false});
    sql("INSERT INTO INTSCAF (ID, TITOLO, SELEZIONE, SELEZIONE1) VALUES (50, 'Fornitori', 4, 2)");
    const qint64 idf = f.Storicizza(vista(50), QStringLiteral("Storico d'aprile"));
    EXPECT_EQ(idf, id + 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOSCAFORR WHERE CODICETESTATA=?", {idf}).toInt(), 7);

    // The historic mode opens the rows as a session, in their order, unlocked.
    SessioniScadenze h(*scad, {0, true});
    VistaScadenze vh = vista(id);
    EXPECT_EQ(h.Conteggio(vh), 2);
    const auto aperta = h.Apri(vh);
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
    EXPECT_EQ(colonna(QStringLiteral("SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=%1 ORDER BY NRIGA")
                          .arg(aperta.sessione)),
              (QList<int>{b, a}));
    // A view deleted meanwhile: nothing of the history is stored.
    const int prima = scalar("SELECT COUNT(*) FROM STOSCACLIR").toInt();
    EXPECT_THROW(s.Storicizza(vista(999), QStringLiteral("Nessuna")), db::Error);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOSCACLIR").toInt(), prima);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM STOSCACLIT WHERE TITOLO='Nessuna'").toInt(), 0);
}

// The unpaid-items view is titled after its user: a name as long as the
// users' archive takes still gives a title the view can store.
TEST_F(SessioniTest, TheUnpaidItemsViewOfAUserWithALongName)
{
    sessione->NomeUtente = QStringLiteral("Ufficio amministrazione e contabilita' fornitori di Milano");
    const qint64 id = schedule::PreparaInterrogazioneInsoluti(sessione.get(), QStringLiteral("C001"), QDate());
    const QString titolo = scalar("SELECT TITOLO FROM INTSCAC WHERE ID=?", {id}).toString();
    EXPECT_EQ(titolo, QStringLiteral("Insoluti (utente Ufficio amministrazione e contabilita' for)"));
    EXPECT_EQ(scalar("SELECT CODICECLIFOR FROM INTSCAC WHERE ID=?", {id}).toString(), "C001");
}

// The unpaid-items road's view shows the customer's open bills and those
// that came back unpaid, until their payment is posted: its charge-back and
// payment are reached there. Another view of the unpaid bills alone keeps
// to the open ones.
TEST_F(SessioniTest, TheUnpaidItemsViewShowsTheCustomersReturnedBills)
{
    const qint64 id = schedule::PreparaInterrogazioneInsoluti(sessione.get(), QStringLiteral("C003"), QDate());
    const QVariant tipo = scalar("SELECT CODICETIPOPAGAMENTO FROM INTSCAC WHERE ID=?", {id});
    const struct {
        int pagato, pagamentoContabilizzato;
        bool mostrata;
    } casi[] = {{0, 0, true}, {2, 0, true}, {3, 0, true}, {3, 1, false}, {1, 0, false}};
    QList<int> attese;
    int numero = 0;
    for (const auto &c : casi) {
        const int k = scadenza("C003", D(2026, 11, 30), 100, c.pagato, 0, QString::number(++numero));
        sql("UPDATE SCADCLI SET TIPOPAGAMENTO=?, CONTABILIZZATO_INS=?, CONTABILIZZATO_PAGINS=? WHERE "
            "CODICEINTERNO=?",
            {tipo, c.pagato >= 2 ? 1 : 0, c.pagamentoContabilizzato, k});
        if (c.mostrata)
            attese << k;
    }
    // Another customer's returned bill.
    const int altro = scadenza("C001", D(2026, 11, 30), 100, 2, 0, "9");
    sql("UPDATE SCADCLI SET TIPOPAGAMENTO=? WHERE CODICEINTERNO=?", {tipo, altro});

    auto leggi = [&](qint64 vista) {
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(sessione->IBDatabase1, &tr, db::Sql(u"SELECT * FROM INTSCAC WHERE ID=:ID"));
        q.bind(QStringLiteral("ID"), vista);
        q.open();
        return VistaScadenze::daRiga([&](const QString &c) { return q.value(c); });
    };
    SessioniScadenze s(*scad, {0, false});
    const VistaScadenze insoluti = leggi(id);
    EXPECT_EQ(insoluti.selezione.toInt(), 2);
    EXPECT_EQ(s.Conteggio(insoluti), attese.size());
    const auto aperta = s.Apri(insoluti);
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
    EXPECT_EQ(colonna(QStringLiteral("SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=%1 ORDER BY NRIGA")
                          .arg(aperta.sessione)),
              attese);
    s.BloccaScadenze(aperta.sessione, false);

    // The same selection in a view of the firm's: the open bill alone.
    sql("INSERT INTO INTSCAC (ID, TITOLO, CODICECLIFOR, CODICETIPOPAGAMENTO, SELEZIONE, SELEZIONE1) VALUES (77, "
        "'Non pagate', 'C003', ?, 2, 0)",
        {tipo});
    EXPECT_EQ(s.Conteggio(leggi(77)), 1);
}

TEST(NumeroRaggruppamento, MarksTheGroupsNumber)
{
    const std::pair<const char *, const char *> casi[] = {
        {"123", "123+"}, {"123+", "123*"}, {"123*", "123*"}, {"", ""}, {"1+2", "1+2+"}, {"1*2", "1*2+"}};
    for (const auto &[da, a] : casi)
        EXPECT_EQ(NumeroRaggruppamento(QString::fromLatin1(da)), QString::fromLatin1(a)) << da;
}

TEST_F(SessioniTest, GroupingOnTheCompatibleInstalments)
{
    const QDate scad1 = D(2026, 5, 31);
    const int k11 = scadenza("C001", scad1, 100, 0, 0, "11", D(2026, 1, 1));
    const int k12 = scadenza("C001", scad1, 50, 0, 0, "12", D(2026, 1, 2));
    const int k13 = scadenza("C001", scad1, 30, 0, 0, "13", D(2026, 1, 3));
    const int k14 = scadenza("C001", scad1, 20, 0, 1, "14", D(2026, 1, 4)); // credit note
    // Never members: paid, another due date, another person, another bank.
    scadenza("C001", scad1, 70, 1, 0, "15");
    scadenza("C001", D(2026, 6, 30), 70, 0, 0, "16");
    scadenza("C002", scad1, 70, 0, 0, "17");
    const int altraBanca = scadenza("C001", scad1, 70, 0, 0, "18");
    sql("UPDATE SCADCLI SET CODICENSBANCA=2 WHERE CODICEINTERNO=?", {altraBanca});

    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    const int32_t sess = int32_t(aperta.sessione);
    schedule::ArrayOfInteger compatibili;
    scad->TrovaScadenzeRaggruppabili(sess, k11, compatibili);
    EXPECT_EQ(compatibili, (schedule::ArrayOfInteger{k12, k13, k14}));

    const int32_t testa = scad->RaggruppaScadenze(0, sess, k11, {k12, k13, k14});
    ASSERT_GT(testa, 0);
    auto campo = [&](const char *c) {
        return scalar(QStringLiteral("SELECT %1 FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?").arg(c),
                      {sess, testa});
    };
    EXPECT_DOUBLE_EQ(campo("IMPORTORATA").toDouble(), 160.0);
    EXPECT_EQ(campo("TIPODOC").toInt(), 0);
    EXPECT_EQ(campo("CODICEINTRAGGRUPP").toInt(), -k11);
    EXPECT_EQ(campo("LINEADOCUMENTO").toString(), "NO LINEA");
    EXPECT_EQ(campo("NUMERODOCUMENTO").toString(), "11+");
    EXPECT_EQ(campo("NOTE").toString(), "Altri doc: +FT 12 +FT 13 -NC 14");
    EXPECT_EQ(campo("NUMERORATA").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND RAGGRUPPATO=1 AND CODICEINTRAGGRUPP=?",
                     {sess, testa})
                  .toInt(),
              4);
    // Neither members nor the head join another group.
    scad->TrovaScadenzeRaggruppabili(sess, k12, compatibili);
    EXPECT_TRUE(compatibili.empty());
    // The session saved: the head is a new instalment of the schedule.
    s.BloccaScadenze(aperta.sessione, false);
    s.Salva(aperta.sessione);
    EXPECT_EQ(scalar("SELECT CODICEINTRAGGRUPP FROM SCADCLI WHERE CODICEINTERNO=?", {k13}).toInt(), testa);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTORATA FROM SCADCLI WHERE CODICEINTERNO=?", {testa}).toDouble(), 160.0);
}

// Instalments C002 settles for C001 (the alternative payer, with its bank
// and account stored on them) make one bill for C002: the head carries the
// payer and its account, and an instalment of another payer never joins.
TEST_F(SessioniTest, AGroupCarriesItsMembersPayerAndNeverMixesTwo)
{
    impostazione(QStringLiteral("AbilitaCodPersAlternativo"), QStringLiteral("1"));
    const QDate scad1 = D(2026, 5, 31);
    const int k1 = scadenza("C001", scad1, 100, 0, 0, "31", D(2026, 1, 1));
    const int k2 = scadenza("C001", scad1, 50, 0, 0, "32", D(2026, 1, 2));
    const int proprio = scadenza("C001", scad1, 70, 0, 0, "33", D(2026, 1, 3)); // C001 pays it itself
    const int altro = scadenza("C001", scad1, 40, 0, 0, "34", D(2026, 1, 4));   // another payer
    sql("UPDATE SCADCLI SET CODICEPERSONAALTERNATIVO='C002', CODICEIBAN='IT60X0542811101000000123456', CIN='X', "
        "NCONTOCORRENTE='000000123456' WHERE CODICEINTERNO IN (?, ?)",
        {k1, k2});
    sql("UPDATE SCADCLI SET CODICEPERSONAALTERNATIVO='C003' WHERE CODICEINTERNO=?", {altro});

    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    const int32_t sess = int32_t(aperta.sessione);
    schedule::ArrayOfInteger compatibili;
    scad->TrovaScadenzeRaggruppabili(sess, k1, compatibili);
    EXPECT_EQ(compatibili, (schedule::ArrayOfInteger{k2}));
    scad->TrovaScadenzeRaggruppabili(sess, proprio, compatibili);
    EXPECT_EQ(compatibili, (schedule::ArrayOfInteger{})) << "C001's own bill joined another payer's";
    // Asked directly, two payers are refused and nothing is written.
    try {
        scad->RaggruppaScadenze(0, sess, k1, {proprio});
        ADD_FAILURE() << "a group of two payers was formed";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains("pagatori diversi")) << e.what();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND COALESCE(CODICEINTRAGGRUPP,0)<>0", {sess})
                  .toInt(),
              0);

    const int32_t testa = scad->RaggruppaScadenze(0, sess, k1, {k2});
    ASSERT_GT(testa, 0);
    EXPECT_EQ(scalar("SELECT CODICEPERSONAALTERNATIVO || '|' || CODICEIBAN || '|' || CIN || '|' || NCONTOCORRENTE "
                     "FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?",
                     {sess, testa})
                  .toString(),
              "C002|IT60X0542811101000000123456|X|000000123456");
    const schedule::SessioneRiba riba = schedule::LeggiSessioneRiba(*scad, sess, true);
    ASSERT_NE(riba.riga(testa), nullptr);
    EXPECT_EQ(riba.riga(testa)->rata.codicePersona, "C002");
    EXPECT_EQ(riba.riga(testa)->rata.ragSoc, scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE='C002'").toString());
    // Saved, the schedule's bill asks C002.
    s.BloccaScadenze(aperta.sessione, false);
    s.Salva(aperta.sessione);
    EXPECT_EQ(scalar("SELECT CODICEPERSONAALTERNATIVO || '|' || CODICEIBAN FROM SCADCLI WHERE CODICEINTERNO=?", {testa})
                  .toString(),
              "C002|IT60X0542811101000000123456");
}

// Without the firm's alternative payer the bill asks the customer whatever
// payer a row still holds: such rows group as any other, and the head keeps
// no payer its members do not share. With it, a payer stored empty is no
// payer: it groups with the rows that have none and the head asks the
// customer (the RiBa file reads the head's payer before the customer).
TEST_F(SessioniTest, APayerTheFirmDoesNotUseOrAnEmptyOneNeitherSplitsNorNamesTheBill)
{
    const QDate scad1 = D(2026, 5, 31);
    const int conC002 = scadenza("C001", scad1, 100, 0, 0, "51", D(2026, 1, 1));
    const int senza = scadenza("C001", scad1, 50, 0, 0, "52", D(2026, 1, 2));
    const int vuoto = scadenza("C001", scad1, 30, 0, 0, "53", D(2026, 1, 3));
    sql("UPDATE SCADCLI SET CODICEPERSONAALTERNATIVO='C002' WHERE CODICEINTERNO=?", {conC002});
    sql("UPDATE SCADCLI SET CODICEPERSONAALTERNATIVO='' WHERE CODICEINTERNO=?", {vuoto});
    const auto pagatore = [&](qint64 sess, int chiave) {
        return scalar("SELECT CODICEPERSONAALTERNATIVO FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?",
                      {sess, chiave});
    };
    for (const char *impostata : {"0", "1"}) {
        SCOPED_TRACE(impostata);
        impostazione(QStringLiteral("AbilitaCodPersAlternativo"), QLatin1String(impostata));
        const bool alternativo = QLatin1String(impostata) == QLatin1String("1");
        SessioniScadenze s(*scad, {0, false});
        const auto aperta = s.Apri(vista(1));
        ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
        const int32_t sess = int32_t(aperta.sessione);
        schedule::ArrayOfInteger compatibili;
        scad->TrovaScadenzeRaggruppabili(sess, senza, compatibili);
        std::sort(compatibili.begin(), compatibili.end());
        const schedule::ArrayOfInteger attese =
            alternativo ? schedule::ArrayOfInteger{vuoto} : schedule::ArrayOfInteger{conC002, vuoto};
        EXPECT_EQ(compatibili, attese);
        const schedule::ArrayOfInteger membri =
            alternativo ? schedule::ArrayOfInteger{senza} : schedule::ArrayOfInteger{senza, conC002};
        const int32_t testa = scad->RaggruppaScadenze(0, sess, vuoto, membri);
        ASSERT_GT(testa, 0);
        EXPECT_TRUE(pagatore(sess, testa).isNull()) << pagatore(sess, testa).toString().toStdString();
        // The RiBa file and its checks ask the customer for the head's bill.
        const schedule::SessioneRiba riba = schedule::LeggiSessioneRiba(*scad, sess, alternativo);
        const schedule::RigaSessioneRiba *capo = riba.riga(testa);
        ASSERT_NE(capo, nullptr);
        EXPECT_EQ(capo->rata.codicePersona, "C001");
        EXPECT_EQ(capo->rata.ragSoc, scalar("SELECT RAGSOC FROM CLIENTI WHERE CODICE='C001'").toString());
        s.BloccaScadenze(aperta.sessione, false);
    }
}

// Our bank in a session of C001 (our bank 1 on its record): the totals per
// bank count a credit note negative, and "Proponi Ns. Banca" counts and
// assigns only the open instalments without a bank; a bill issued through
// bank 2, or one already paid, keeps what it has.
TEST_F(SessioniTest, BankTotalsNetCreditNotesAndTheProposalChangesOnlyWhatItCounts)
{
    const QDate scad1 = D(2026, 6, 30);
    const int fattura = scadenza("C001", scad1, 100, 0, 0, "41");
    const int nota = scadenza("C001", scad1, 30, 0, 1, "NC42");
    const int aperta = scadenza("C001", scad1, 20, 0, 0, "43");
    const int emessa = scadenza("C001", scad1, 25, 0, 0, "44");
    const int pagata = scadenza("C001", scad1, 15, 1, 0, "45");
    sql("UPDATE SCADCLI SET CODICENSBANCA=2 WHERE CODICEINTERNO IN (?, ?)", {fattura, nota});
    sql("UPDATE SCADCLI SET CODICENSBANCA=2, EMESSARICHIESTAPAGAMENTO=1 WHERE CODICEINTERNO=?", {emessa});
    ASSERT_EQ(scalar("SELECT NSBANCA FROM CLIENTI WHERE CODICE='C001'").toInt(), 1);

    SessioniScadenze s(*scad, {0, false});
    VistaScadenze v = vista(1);
    v.codiceCliFor = QStringLiteral("C001");
    const auto apertura = s.Apri(v);
    ASSERT_EQ(apertura.esito, SessioniScadenze::Apertura::Aperta);
    const qint64 sess = apertura.sessione;
    db::Database &a = sessione->IBDatabase1;
    BancheSessione banche(a, sess, ScadenzeClienti);
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        // Bank 2: 100,00 - 30,00 + 25,00 (demo's bank 1 rows aside).
        bool trovata = false;
        for (const TotaleBancaSessione &t : banche.Totali(tr, false))
            if (t.codiceNsBanca == QLatin1String("2")) {
                trovata = true;
                EXPECT_EQ(db::toImporto(t.totale), platform::Importo::fromInt(95));
            }
        EXPECT_TRUE(trovata);
    }
    const RiepilogoBancheSessione r = banche.Riepilogo();
    EXPECT_EQ(r.senzaBanca, 1) << "the summary counts an instalment the proposal does not change";
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        ScritturaSessione scrittura(a, tr, sess);
        qint64 scritte = 0;
        for (const auto &[persona, banca] : banche.BancheDaProporre(tr))
            scritte += scrittura.AssegnaBancaPersona(persona, banca);
        EXPECT_EQ(scritte, r.senzaBanca);
        tr.commit();
    }
    const auto banca = [&](int chiave) {
        return scalar("SELECT CODICENSBANCA FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {sess, chiave});
    };
    EXPECT_EQ(banca(aperta).toInt(), 1);
    EXPECT_EQ(banca(emessa).toInt(), 2) << "an issued bill left the bank that holds it";
    EXPECT_EQ(banca(fattura).toInt(), 2);
    EXPECT_TRUE(banca(pagata).isNull()) << "a paid instalment was given a bank";
    s.BloccaScadenze(sess, false);
}

// "Edita banche" over two banks, each with credit notes: a group of an
// invoice and a credit note counts once, at its net, and a credit note on
// its own counts negative beside it.
TEST_F(SessioniTest, BankTotalsNetGroupHeadsOnEveryBank)
{
    const QDate scad1 = D(2026, 6, 30);
    const int fattura = scadenza("C001", scad1, 100, 0, 0, "71", D(2026, 1, 1));
    const int nota = scadenza("C001", scad1, 30, 0, 1, "NC72", D(2026, 1, 2));
    const int sola = scadenza("C001", scad1, 20, 0, 1, "NC75", D(2026, 1, 5));
    const int altra = scadenza("C002", scad1, 40, 0, 0, "73", D(2026, 1, 3));
    const int altraNota = scadenza("C002", scad1, 15, 0, 1, "NC74", D(2026, 1, 4));
    sql("UPDATE SCADCLI SET CODICENSBANCA=2 WHERE CODICEINTERNO IN (?, ?, ?)", {fattura, nota, sola});
    sql("UPDATE SCADCLI SET CODICENSBANCA=3 WHERE CODICEINTERNO IN (?, ?)", {altra, altraNota});
    SessioniScadenze s(*scad, {0, false});
    const auto apertura = s.Apri(vista(1));
    ASSERT_EQ(apertura.esito, SessioniScadenze::Apertura::Aperta);
    const qint64 sess = apertura.sessione;
    const int32_t testa = scad->RaggruppaScadenze(0, int32_t(sess), fattura, {nota});
    ASSERT_GT(testa, 0);
    db::Database &a = sessione->IBDatabase1;
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    QMap<QString, platform::Importo> totali;
    for (const TotaleBancaSessione &t : BancheSessione(a, sess, ScadenzeClienti).Totali(tr, false))
        totali[t.codiceNsBanca] = db::toImporto(t.totale);
    EXPECT_EQ(totali.value("2"), platform::Importo::fromInt(50)); // (100,00 - 30,00) - 20,00
    EXPECT_EQ(totali.value("3"), platform::Importo::fromInt(25));
    tr.commit();
    s.BloccaScadenze(sess, false);
}

// A group is one bill: once its head is issued through bank 2 its members
// (left without a bank, the issue marks the head alone) are not counted nor
// given C001's bank 1; an open group's members are, with their head.
TEST_F(SessioniTest, TheProposalLeavesTheMembersOfAnIssuedGroupWithItsHead)
{
    const QDate scad1 = D(2026, 6, 30);
    const int emesse[] = {scadenza("C001", scad1, 100, 0, 0, "61", D(2026, 1, 1)),
                          scadenza("C001", scad1, 50, 0, 0, "62", D(2026, 1, 2))};
    const QDate scad2 = D(2026, 7, 31);
    const int aperte[] = {scadenza("C001", scad2, 70, 0, 0, "63", D(2026, 1, 3)),
                          scadenza("C001", scad2, 20, 0, 0, "64", D(2026, 1, 4))};
    SessioniScadenze s(*scad, {0, false});
    VistaScadenze v = vista(1);
    v.codiceCliFor = QStringLiteral("C001");
    const auto apertura = s.Apri(v);
    ASSERT_EQ(apertura.esito, SessioniScadenze::Apertura::Aperta);
    const qint64 sess = apertura.sessione;
    const int32_t testaEmessa = scad->RaggruppaScadenze(0, int32_t(sess), emesse[0], {emesse[1]});
    const int32_t testaAperta = scad->RaggruppaScadenze(0, int32_t(sess), aperte[0], {aperte[1]});
    db::Database &a = sessione->IBDatabase1;
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        ScritturaSessione scrittura(a, tr, sess);
        scrittura.AssegnaBanca(testaEmessa, 2);
        scrittura.SegnaEmessa(testaEmessa);
        tr.commit();
    }
    BancheSessione banche(a, sess, ScadenzeClienti);
    const RiepilogoBancheSessione r = banche.Riepilogo();
    EXPECT_EQ(r.senzaBanca, 3) << "the open group and its two members";
    {
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        ScritturaSessione scrittura(a, tr, sess);
        qint64 scritte = 0;
        for (const auto &[persona, banca] : banche.BancheDaProporre(tr))
            scritte += scrittura.AssegnaBancaPersona(persona, banca);
        EXPECT_EQ(scritte, r.senzaBanca);
        tr.commit();
    }
    const auto banca = [&](int chiave) {
        return scalar("SELECT CODICENSBANCA FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?", {sess, chiave});
    };
    EXPECT_EQ(banca(testaEmessa).toInt(), 2);
    for (const int k : emesse)
        EXPECT_TRUE(banca(k).isNull()) << "a member of the bill bank 2 holds was given bank " << banca(k).toInt();
    for (const int k : {int(testaAperta), aperte[0], aperte[1]})
        EXPECT_EQ(banca(k).toInt(), 1) << k;
    s.BloccaScadenze(sess, false);
}

// A month of daily invoices of one customer grouped into one bill: the
// head's notes list more documents than its notes take, and the group
// still forms with every member.
TEST_F(SessioniTest, AGroupOfManyDocumentsFormsWithNotesCutToTheirColumn)
{
    const QDate scad1 = D(2026, 5, 31);
    const int partenza = scadenza("C001", scad1, 10, 0, 0, "2026/FT/000100", D(2026, 4, 1));
    schedule::ArrayOfInteger membri;
    for (int i = 1; i <= 120; ++i)
        membri.push_back(scadenza("C001", scad1, 10, 0, 0, QStringLiteral("2026/FT/%1").arg(100 + i, 6, 10, QLatin1Char('0')),
                                  D(2026, 4, 1).addDays(i / 5)));
    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    const int32_t sess = int32_t(aperta.sessione);
    int32_t testa = 0;
    ASSERT_NO_THROW(testa = scad->RaggruppaScadenze(0, sess, partenza, membri));
    auto campo = [&](const char *c) {
        return scalar(QStringLiteral("SELECT %1 FROM EDITASCA WHERE CODICESESSIONE=? AND CODICEINTERNO=?").arg(c),
                      {sess, testa});
    };
    EXPECT_DOUBLE_EQ(campo("IMPORTORATA").toDouble(), 1210.0);
    const QString note = campo("NOTE").toString();
    EXPECT_EQ(note.size(), 2000);
    EXPECT_TRUE(note.startsWith("Altri doc: +FT 2026/FT/000101 +FT 2026/FT/000102")) << note.left(60).toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND RAGGRUPPATO=1 AND CODICEINTRAGGRUPP=?",
                     {sess, testa})
                  .toInt(),
              121);
    s.BloccaScadenze(aperta.sessione, false);
}

TEST_F(SessioniTest, AGroupIsRefusedWhenAnyOfItsRowsIsIssuedPaidUnpaidOrPosted)
{
    const QDate scad1 = D(2026, 5, 31);
    const int partenza = scadenza("C001", scad1, 100, 0, 0, "21", D(2026, 1, 1));
    const int membro = scadenza("C001", scad1, 40, 0, 0, "22", D(2026, 1, 2));
    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    const int32_t sess = int32_t(aperta.sessione);
    const int righe = scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=?", {sess}).toInt();
    // The start in each state, then a member that changed after it was
    // found compatible.
    const struct {
        const char *colonna;
        int valore;
        int chiave;
        const char *stato;
    } casi[] = {{"PAGATO", 1, partenza, "pagata"},
                {"PAGATO", 2, partenza, "insoluta"},
                {"PAGATO", 3, partenza, "pagata"},
                {"EMESSARICHIESTAPAGAMENTO", 1, partenza, "emessa"},
                {"CONTABILIZZATO", 1, partenza, "contabilizzata"},
                {"PAGATO", 1, membro, "pagata"},
                {"PAGATO", 2, membro, "insoluta"}};
    for (const auto &c : casi) {
        sql(QStringLiteral("UPDATE EDITASCA SET %1=? WHERE CODICESESSIONE=? AND CODICEINTERNO=?").arg(c.colonna),
            {c.valore, sess, c.chiave});
        try {
            scad->RaggruppaScadenze(0, sess, partenza, {membro});
            ADD_FAILURE() << c.colonna << "=" << c.valore << " " << c.chiave;
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromStdString(e.what()),
                      QStringLiteral("La scadenza con CodiceInterno %1 è %2: non può far parte di un raggruppamento")
                          .arg(c.chiave)
                          .arg(QLatin1String(c.stato)));
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=?", {sess}).toInt(), righe);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=? AND COALESCE(RAGGRUPPATO,0)<>0", {sess})
                      .toInt(),
                  0);
        sql(QStringLiteral("UPDATE EDITASCA SET %1=0 WHERE CODICESESSIONE=? AND CODICEINTERNO=?").arg(c.colonna),
            {sess, c.chiave});
    }
    // Open again: the group forms.
    EXPECT_GT(scad->RaggruppaScadenze(0, sess, partenza, {membro}), 0);
    s.BloccaScadenze(aperta.sessione, false);
}

TEST_F(SessioniTest, AGroupStartsOnlyFromAnOpenInvoiceInstalmentOutsideAnyGroup)
{
    const int partenza = scadenza("C001", D(2026, 5, 31), 100);
    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    const int32_t sess = int32_t(aperta.sessione);
    const QString emessa = QStringLiteral("Non è possibile effettuare il raggruppamento a partire da una scadenza "
                                          "emessa, pagata o contabilizzata");
    // The session's row as the grouping reads it (nulls count as 0).
    const struct {
        const char *impostazione;
        QString rifiuto;
    } casi[] = {
        {"TIPODOC=NULL, PAGATO=NULL, RAGGRUPPATO=NULL, CODICEINTRAGGRUPP=NULL", QString()},
        {"TIPODOC=0, PAGATO=0, CODICEINTRAGGRUPP=0", QString()},
        {"TIPODOC=1", QStringLiteral("Non è possibile effettuare il raggruppamento a partire dalla scadenza di una "
                                     "nota credito")},
        {"TIPODOC=1, PAGATO=1", QStringLiteral("Non è possibile effettuare il raggruppamento a partire dalla "
                                               "scadenza di una nota credito")},
        {"RAGGRUPPATO=1, CODICEINTRAGGRUPP=7", QStringLiteral("La scadenza corrente è già raggruppata")},
        {"CODICEINTRAGGRUPP=-7", QStringLiteral("La scadenza corrente è già un raggruppamento")},
        {"EMESSARICHIESTAPAGAMENTO=1", emessa},
        {"PAGATO=1", emessa},
        {"PAGATO=2", emessa},
        {"PAGATO=3", emessa},
        {"CONTABILIZZATO=1", emessa},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.impostazione);
        sql("UPDATE EDITASCA SET TIPODOC=0, EMESSARICHIESTAPAGAMENTO=0, PAGATO=0, CONTABILIZZATO=0, RAGGRUPPATO=0, "
            "CODICEINTRAGGRUPP=0 WHERE CODICESESSIONE=?",
            {sess});
        sql(QStringLiteral("UPDATE EDITASCA SET %1 WHERE CODICESESSIONE=? AND CODICEINTERNO=?")
                .arg(QLatin1String(c.impostazione)),
            {sess, partenza});
        EXPECT_EQ(scad->RifiutoPartenzaRaggruppamento(sess, partenza), c.rifiuto);
    }
    // An instalment the session does not hold is left to the grouping.
    EXPECT_EQ(scad->RifiutoPartenzaRaggruppamento(sess, partenza + 1000), QString());
    EXPECT_EQ(scad->RifiutoPartenzaRaggruppamento(sess + 1, partenza), QString());
    s.BloccaScadenze(aperta.sessione, false);
}

TEST_F(SessioniTest, AGroupsAmountIsTheSignedSumOfItsInstalmentsInTheSession)
{
    const QDate scad1 = D(2026, 5, 31);
    const int ft100 = scadenza("C001", scad1, 100, 0, 0, "31");
    const int nc30 = scadenza("C001", scad1, 30, 0, 1, "32");
    const int nc100 = scadenza("C001", scad1, 100, 0, 1, "33");
    const int ftNulla = scadenza("C001", scad1, 0.01, 0, 0, "34");
    sql("UPDATE SCADCLI SET TIPODOC=NULL WHERE CODICEINTERNO=?", {ftNulla});
    SessioniScadenze s(*scad, {0, false});
    const auto aperta = s.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta);
    const int32_t sess = int32_t(aperta.sessione);
    const struct {
        ArrayOfInteger chiavi;
        Importo somma;
    } casi[] = {
        {{ft100, nc30}, Importo::fromInt(70)},
        {{nc30}, Importo::fromInt(-30)},
        {{ft100, nc100}, Importo()},
        {{nc100, ftNulla}, Importo::fromCents(-9999)},
        {{ftNulla}, Importo::fromCents(1)},
        // Keys the session does not hold add nothing.
        {{ft100, 99999}, Importo::fromInt(100)},
        {{99999}, Importo()},
    };
    std::vector<ArrayOfInteger> gruppi;
    for (const auto &c : casi)
        gruppi.push_back(c.chiavi);
    const std::vector<Importo> somme = scad->ImportiRaggruppamenti(sess, gruppi);
    ASSERT_EQ(somme.size(), gruppi.size());
    for (size_t i = 0; i < somme.size(); ++i)
        EXPECT_EQ(somme[i], casi[i].somma) << "case " << i;
    s.BloccaScadenze(aperta.sessione, false);
}

TEST_F(SessioniTest, ATitleIsRefusedWhenEmptyTooLongOrUsedByAHeaderOfTheSameTable)
{
    // A customer history header titled with an apostrophe, from the demo's
    // view 11 ("Scadenze clienti da incassare").
    SessioniScadenze(*scad, {0, false}).Storicizza(vista(11), QStringLiteral("Storico d'aprile"));
    const ModoScadenze clienti{0, false}, storicoClienti{0, true}, storicoFornitori{1, true};
    const QString usato = QStringLiteral("Attenzione: il titolo inserito è già stato usato");
    const struct {
        ModoScadenze modo;
        QString titolo;
        QString rifiuto;
    } casi[] = {
        {storicoClienti, QString(), QStringLiteral("Attenzione: è necessario inserire un titolo")},
        {storicoClienti, QString(41, QLatin1Char('x')),
         QStringLiteral("Attenzione: il titolo inserito è troppo lungo (max 40 car.)")},
        {storicoClienti, QString(40, QLatin1Char('x')), QString()},
        {storicoClienti, QStringLiteral("Storico d'aprile"), usato},
        {storicoClienti, QStringLiteral("Storico d'Aprile"), QString()},
        {storicoFornitori, QStringLiteral("Storico d'aprile"), QString()},
        {clienti, QStringLiteral("Storico d'aprile"), QString()},
        {clienti, QStringLiteral("Scadenze clienti da incassare"), usato},
        {storicoClienti, QStringLiteral("Scadenze clienti da incassare"), QString()},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.modo.tabellaViste().toStdString() + " " + c.titolo.toStdString());
        EXPECT_EQ(VisteScadenze(sessione->IBDatabase1, c.modo).RifiutoTitolo(c.titolo), c.rifiuto);
    }
}

// --- sessions left by a program that ended without resetting them ----------------

const char *const kSessioneFiglio = "QUADREL_PROVA_SESSIONE";
const char *const kArchivioFiglio = "QUADREL_PROVA_ARCHIVIO";

// Run only as the process of the server's case below: opens a session of the
// customers' instalments on the archive it is given, says "@pronto" with
// the session's code and waits to be killed.
TEST(SessioneUccisa, Figlio)
{
    if (qEnvironmentVariable(kSessioneFiglio).isEmpty())
        GTEST_SKIP() << "solo come processo delle prove delle sessioni abbandonate";
    db::Database d;
    db::ConnectParams p;
    p.database = qEnvironmentVariable(kArchivioFiglio);
    d.connect(p);
    const qint64 sessione = d.nextGeneratorValue(QStringLiteral("CODICESESSIONEEDITASCACOUNTER"));
    PresenzaSessione presenza(d, sessione);
    {
        db::WriteScope w(d);
        ScritturaSessione(d, w.transaction(), sessione).Copia({0, false}, ComponiSQLInterrogazione({0, false}, vista(1)));
        w.commit();
    }
    std::printf("@%lld\n", static_cast<long long>(sessione));
    std::fflush(stdout);
    std::string riga;
    while (std::getline(std::cin, riga)) {
    }
}

class SessioniAbbandonateTest : public SessioniTest {
protected:
    void rimuoveSoloLeAbbandonate();
    void unProgrammaPrecedenteSulloStessoArchivio();
    void loScrittoreInAttesaDiUnaSessioneChiusaPassa();
    int righe(qint64 sessione)
    {
        return scalar("SELECT COUNT(*) FROM EDITASCA WHERE CODICESESSIONE=?", {sessione}).toInt();
    }
};

class SessioniAbbandonateServerTest : public SessioniAbbandonateTest {
protected:
    SessioniAbbandonateServerTest() { suServer = true; }
};

// The next opening removes the rows of the sessions whose program is gone,
// whatever the session was (a live one holding its instalments, a history
// or print one holding nothing), and leaves those of the sessions still
// open, of this attachment or of another user's.
void SessioniAbbandonateTest::rimuoveSoloLeAbbandonate()
{
    scadenza("C001", D(2026, 3, 1), 10);
    scadenza("C002", D(2026, 2, 1), 20);
    // Another program's session, its rows committed and its presence held,
    // that ends without resetting it: through a server a process of its
    // own, killed; on the embedded engine (one engine a process here) an
    // attachment of its own, which goes.
    QProcess figlio;
    db::Database staccata;
    std::unique_ptr<PresenzaSessione> presenzaStaccata;
    qint64 uccisa = 0;
    if (suServer) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSessioneFiglio, "1");
        env.insert(kArchivioFiglio, archivio());
        figlio.setProcessEnvironment(env);
        figlio.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=SessioneUccisa.Figlio"});
        QElapsedTimer t;
        t.start();
        QString uscita;
        while (!uccisa && t.elapsed() < qt::kLimiteProcessoMs && figlio.state() != QProcess::NotRunning) {
            figlio.waitForReadyRead(200);
            while (figlio.canReadLine()) {
                const QString r = QString::fromUtf8(figlio.readLine()).trimmed();
                uscita += r + "\n";
                if (r.startsWith('@'))
                    uccisa = r.mid(1).toLongLong();
            }
        }
        ASSERT_GT(uccisa, 0) << uscita.toStdString() << figlio.readAllStandardError().toStdString();
    } else {
        db::ConnectParams p;
        p.database = archivio();
        staccata.connect(p);
        uccisa = staccata.nextGeneratorValue(QStringLiteral("CODICESESSIONEEDITASCACOUNTER"));
        presenzaStaccata = std::make_unique<PresenzaSessione>(staccata, uccisa);
        db::WriteScope w(staccata);
        ScritturaSessione(staccata, w.transaction(), uccisa)
            .Copia({0, false}, ComponiSQLInterrogazione({0, false}, vista(1)));
        w.commit();
    }
    ASSERT_EQ(righe(uccisa), 2);

    // This user's live session (its instalments held), and another user's
    // session that holds no instalment (a history's, a print's).
    SessioniScadenze mie(*scad, {0, false});
    const auto aperta = mie.Apri(vista(1));
    ASSERT_EQ(aperta.esito, SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
    SessioniScadenze altrui(scadAltro(), {0, false});
    const qint64 viva = altrui.NuovoCodiceSessione();
    altrui.Inizializza(viva, vista(1));
    // Another user's live session whose window went without resetting it:
    // its rows and its row of EDITASCABLOCCO stay behind.
    qint64 lasciata = 0;
    {
        SessioniScadenze s(scadAltro(), {0, false});
        lasciata = s.NuovoCodiceSessione();
        s.Inizializza(lasciata, vista(1));
        s.BloccaScadenze(lasciata, false);
        sql("INSERT INTO EDITASCABLOCCO (CODICESESSIONE, TABELLA) VALUES (?, 'SCADCLI')", {lasciata});
    }
    // A session given out after the archive asked for presences, which
    // holds none.
    const qint64 vecchia = mie.NuovoCodiceSessione();
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NRIGA) SELECT ?, CODICEINTERNO, 1 FROM SCADCLI "
        "WHERE CODICEPERSONA='C001'",
        {vecchia});

    if (suServer) {
        figlio.kill();
        ASSERT_TRUE(qt::attendiFine(figlio));
    } else {
        staccata.disconnect();
    }

    // A server learns of the killed client on its own time: the opening is
    // looked at again until it has.
    int rimosse = SessioniScadenze::RimuoviAbbandonate(dm->Archivio());
    {
        QElapsedTimer t;
        t.start();
        while (righe(uccisa) > 0 && t.elapsed() < 30000) {
            std::this_thread::yield();
            rimosse += SessioniScadenze::RimuoviAbbandonate(dm->Archivio());
        }
    }
    EXPECT_EQ(rimosse, 3);
    EXPECT_EQ(righe(uccisa), 0);
    EXPECT_EQ(righe(lasciata), 0);
    EXPECT_EQ(righe(vecchia), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCABLOCCO WHERE CODICESESSIONE=?", {lasciata}).toInt(), 0);
    // The open ones stay, the live one still holding its instalments.
    EXPECT_EQ(righe(aperta.sessione), 2);
    EXPECT_EQ(righe(viva), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCABLOCCO WHERE CODICESESSIONE=?", {aperta.sessione}).toInt(), 1);
    EXPECT_FALSE(sqlAltro("UPDATE EDITASCABLOCCO SET TABELLA=TABELLA WHERE CODICESESSIONE=?", {aperta.sessione}));
    EXPECT_EQ(SessioniScadenze::RimuoviAbbandonate(dm->Archivio()), 0);

    // Reset, a session leaves nothing for the next opening.
    mie.BloccaScadenze(aperta.sessione, false);
    mie.Azzera(aperta.sessione);
    altrui.Azzera(viva);
    EXPECT_EQ(SessioniScadenze::RimuoviAbbandonate(dm->Archivio()), 0);
    EXPECT_EQ(righe(aperta.sessione) + righe(viva), 0);
    // Nothing of the presences is ever committed.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCAPRESENZA").toInt(), 0);
}

// Two programs on one archive, as when a firm's workstations are upgraded
// one at a time: this one, and an older one that holds no presence for its
// sessions (here an attachment that does not say its version). The older
// program's sessions opened before this program raised the archive stay,
// whether they hold their lock row or not; a new session of the older
// program is refused before its first row, naming the version it needs;
// and a session whose lock row another attachment holds is never cleaned.
void SessioniAbbandonateTest::unProgrammaPrecedenteSulloStessoArchivio()
{
    scadenza("C001", D(2026, 3, 1), 10);
    scadenza("C002", D(2026, 2, 1), 20);
    // The archive before this program's upgrade raised it.
    sql("DELETE FROM VERSIONEARCHIVIO");
    db::Database vecchio;
    {
        db::ConnectParams p;
        p.database = archivio();
        vecchio.connect(p);
        db::Transaction t(vecchio);
        t.start();
        vecchio.execute("EXECUTE BLOCK AS DECLARE X INTEGER; BEGIN "
                        "X = RDB$SET_CONTEXT('USER_SESSION', 'QUADREL_VERSIONE', NULL); END",
                        &t);
        t.commit();
    }
    auto copia = [&](qint64 sessione) {
        db::WriteScope w(vecchio);
        ScritturaSessione(vecchio, w.transaction(), sessione)
            .Copia({0, false}, ComponiSQLInterrogazione({0, false}, vista(1)));
        w.commit();
    };
    auto tieni = [&](db::Transaction &t, qint64 sessione) {
        t.start();
        db::Query q(vecchio, &t, "UPDATE EDITASCABLOCCO SET TABELLA=TABELLA WHERE CODICESESSIONE=?");
        q.bind(0, sessione);
        q.exec();
    };
    // The older program's live session, holding its lock row, and its
    // history session, which holds no lock.
    const qint64 viva = vecchio.nextGeneratorValue("CODICESESSIONEEDITASCACOUNTER");
    copia(viva);
    {
        db::WriteScope w(vecchio);
        db::Query q(vecchio, &w.transaction(), "INSERT INTO EDITASCABLOCCO (CODICESESSIONE, TABELLA) VALUES (?, 'SCADCLI')");
        q.bind(0, viva);
        q.exec();
        w.commit();
    }
    db::Transaction bloccoViva(vecchio, db::TransactionParams::readCommitted(false));
    tieni(bloccoViva, viva);
    const qint64 storico = vecchio.nextGeneratorValue("CODICESESSIONEEDITASCACOUNTER");
    copia(storico);

    // This program opens the archive and raises it, then opens the browser.
    const session::UpgradeResult r = session::upgradeArchive(dm->Archivio(), scheduleAdditions());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.added, QStringList{"conversione VERSIONEMINIMA su VERSIONEARCHIVIO"});
    EXPECT_EQ(SessioniScadenze::RimuoviAbbandonate(dm->Archivio()), 0);
    EXPECT_EQ(righe(viva), 2);
    EXPECT_EQ(righe(storico), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCABLOCCO WHERE CODICESESSIONE=?", {viva}).toInt(), 1);

    // A new session of the older program: refused at once, nothing written.
    const qint64 rifiutata = vecchio.nextGeneratorValue("CODICESESSIONEEDITASCACOUNTER");
    try {
        copia(rifiutata);
        ADD_FAILURE() << "la sessione del programma precedente è stata scritta";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains(
            QString::fromUtf8("Questo archivio richiede la versione 2026.12.17 o successiva del programma")))
            << e.message().toStdString();
    }
    EXPECT_EQ(righe(rifiutata), 0);
    // This program's sessions go on as before.
    SessioniScadenze mie(*scad, {0, false});
    const qint64 mia = mie.NuovoCodiceSessione();
    mie.Inizializza(mia, vista(1));
    EXPECT_EQ(righe(mia), 2);

    // A session given out after the raise, without a presence, whose lock
    // row another attachment holds: its cleanup is undone whole, until the
    // holder lets go.
    const qint64 tenuta = mie.NuovoCodiceSessione();
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO, NRIGA) SELECT ?, CODICEINTERNO, 1 FROM SCADCLI",
        {tenuta});
    sql("INSERT INTO EDITASCABLOCCO (CODICESESSIONE, TABELLA) VALUES (?, 'SCADCLI')", {tenuta});
    db::Transaction bloccoTenuta(vecchio, db::TransactionParams::readCommitted(false));
    tieni(bloccoTenuta, tenuta);
    EXPECT_EQ(SessioniScadenze::RimuoviAbbandonate(dm->Archivio()), 0);
    EXPECT_EQ(righe(tenuta), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCAPRESENZA").toInt(), 0);
    bloccoTenuta.rollback();
    EXPECT_EQ(SessioniScadenze::RimuoviAbbandonate(dm->Archivio()), 1);
    EXPECT_EQ(righe(tenuta), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EDITASCABLOCCO WHERE CODICESESSIONE=?", {tenuta}).toInt(), 0);

    // The older program's sessions are still there for it to save and end.
    EXPECT_EQ(righe(viva) + righe(storico) + righe(mia), 6);
    bloccoViva.rollback();
    mie.Azzera(mia);
}

TEST_F(SessioniAbbandonateTest, AnOlderProgramsSessionsAreLeftAndItsNewOnesRefused)
{
    unProgrammaPrecedenteSulloStessoArchivio();
}
TEST_F(SessioniAbbandonateServerTest, AnOlderProgramsSessionsAreLeftAndItsNewOnesRefused)
{
    unProgrammaPrecedenteSulloStessoArchivio();
}

TEST_F(SessioniAbbandonateTest, TheOpeningRemovesOnlyTheSessionsWhoseProgramIsGone) { rimuoveSoloLeAbbandonate(); }
TEST_F(SessioniAbbandonateServerTest, TheOpeningRemovesOnlyTheSessionsWhoseProgramIsGone)
{
    rimuoveSoloLeAbbandonate();
}

// A statement waits for an open session's row; the session lets it go and
// another transaction, queued first, deletes the row and commits: the
// engine then refuses the waiting statement with "cannot update erased
// record", told in Italian as another user's change. A writer's look at the
// sessions waits for no session's row.
void SessioniAbbandonateTest::loScrittoreInAttesaDiUnaSessioneChiusaPassa()
{
    const int a = scadenza("C001", D(2026, 3, 1), 10);
    db::Database terzo;
    db::ConnectParams p;
    p.database = archivio();
    terzo.connect(p);
    db::Database &altra = altro().Archivio();

    // `scrittore` runs on the other user's attachment and waits for the row;
    // what it says, or nothing when the delete did not get the row first
    // (the engine wakes both at once when the session lets go).
    auto catena = [&](const std::function<void(db::Transaction &, qint64)> &scrittore) -> std::optional<QString> {
        SessioniScadenze s(*scad, {0, false});
        const qint64 sessione = s.NuovoCodiceSessione();
        s.Inizializza(sessione, vista(1));
        sql("INSERT INTO EDITASCABLOCCO (CODICESESSIONE, TABELLA) VALUES (?, 'SCADCLI')", {sessione});
        db::Transaction tenuta(dm->Archivio(), db::TransactionParams::readCommitted(false));
        tenuta.start();
        {
            db::Query q(dm->Archivio(), &tenuta, "UPDATE EDITASCABLOCCO SET TABELLA=TABELLA WHERE CODICESESSIONE=?");
            q.bind(0, sessione);
            q.exec();
        }
        std::atomic<bool> cancellata{false}, conferma{false}, fineCancella{false}, fineScrittore{false},
            scrittoPrima{false};
        std::thread cancella([&] {
            db::Transaction t(terzo, db::TransactionParams::readCommitted());
            t.start();
            db::Query q(terzo, &t, "DELETE FROM EDITASCABLOCCO WHERE CODICESESSIONE=?");
            q.bind(0, sessione);
            q.exec();
            cancellata = true;
            while (!conferma)
                std::this_thread::yield();
            t.commit();
            fineCancella = true;
        });
        EXPECT_TRUE(qt::attendiStatementInAttesa(dm->Archivio(), "DELETE FROM EDITASCABLOCCO",
                                                 [&] { return cancellata.load(); }));
        QString esito = QStringLiteral("passato");
        std::thread scrivi([&] {
            db::Transaction w(altra, db::TransactionParams::readCommitted());
            w.start();
            try {
                scrittore(w, sessione);
            } catch (const db::Error &e) {
                esito = e.message() + (db::rigaEliminata(e) ? "|eliminata" : "")
                        + (e.isLockConflict() ? "|conflitto" : "");
            }
            scrittoPrima = !cancellata;
            w.rollback();
            fineScrittore = true;
        });
        EXPECT_TRUE(qt::attendiStatementInAttesa(dm->Archivio(), "UPDATE EDITASCABLOCCO",
                                                 [&] { return fineScrittore.load(); }));
        // The session lets its row go: the delete, queued first, takes it.
        tenuta.rollback();
        QElapsedTimer t;
        t.start();
        while (!cancellata && t.elapsed() < 20000)
            std::this_thread::yield();
        EXPECT_TRUE(cancellata);
        conferma = true;
        cancella.join();
        scrivi.join();
        EXPECT_TRUE(fineCancella);
        s.Azzera(sessione);
        if (scrittoPrima)
            return std::nullopt;
        return esito;
    };
    auto produci = [&](const std::function<void(db::Transaction &, qint64)> &scrittore) {
        for (int i = 0; i < 40; ++i)
            if (const std::optional<QString> esito = catena(scrittore))
                return *esito;
        return QStringLiteral("(mai prodotto)");
    };

    const QString grezzo = produci([&](db::Transaction &w, qint64 sessione) {
        db::Query q(altra, &w, "UPDATE EDITASCABLOCCO SET TABELLA=TABELLA WHERE CODICESESSIONE=?");
        q.bind(0, sessione);
        q.exec();
    });
    EXPECT_TRUE(grezzo.startsWith(QString::fromUtf8(db::kTestoRigaEliminata))) << grezzo.toStdString();
    EXPECT_TRUE(grezzo.endsWith("|eliminata|conflitto")) << grezzo.toStdString();
    EXPECT_FALSE(grezzo.contains("erased")) << grezzo.toStdString();


    // A writer's look at the sessions does not wait: a session's row held,
    // by the session or by a cleanup's delete not yet committed, refuses it
    // at once as another user's change (a session holds its row until it
    // closes, which no writer waits out).
    for (bool cancellazione : {false, true}) {
        SCOPED_TRACE(cancellazione ? "delete pending" : "session open");
        SessioniScadenze s(*scad, {0, false});
        const qint64 sessione = s.NuovoCodiceSessione();
        s.Inizializza(sessione, vista(1));
        sql("INSERT INTO EDITASCABLOCCO (CODICESESSIONE, TABELLA) VALUES (?, 'SCADCLI')", {sessione});
        db::Transaction tenuta(terzo, db::TransactionParams::readCommitted(false));
        tenuta.start();
        {
            db::Query q(terzo, &tenuta,
                        cancellazione ? db::Sql(u"DELETE FROM EDITASCABLOCCO WHERE CODICESESSIONE=?")
                                      : db::Sql(u"UPDATE EDITASCABLOCCO SET TABELLA=TABELLA WHERE CODICESESSIONE=?"));
            q.bind(0, sessione);
            q.exec();
        }
        db::Transaction w(altra, db::TransactionParams::readCommitted());
        w.start();
        QElapsedTimer t;
        t.start();
        try {
            BlocchiSessioni::RispettaChiave(w, LatoScadenze::Clienti, a);
            ADD_FAILURE() << "went past a held session row";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        }
        EXPECT_LT(t.elapsed(), 10000);
        w.rollback();
        tenuta.rollback();
        s.Azzera(sessione);
    }
}

TEST_F(SessioniAbbandonateTest, AWaitingStatementMeetsADeletedSessionRowAndAWriterWaitsForNone)
{
    loScrittoreInAttesaDiUnaSessioneChiusaPassa();
}
TEST_F(SessioniAbbandonateServerTest, AWaitingStatementMeetsADeletedSessionRowAndAWriterWaitsForNone)
{
    loScrittoreInAttesaDiUnaSessioneChiusaPassa();
}

} // namespace
