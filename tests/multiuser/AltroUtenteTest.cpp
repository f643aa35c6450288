// Every road that writes, met by another user holding the rows it needs:
// the user reads that another user holds the data and what to do, in
// Italian, with what the road knows (the article, the account), never
// "Errore interno" nor the engine's English, and nothing of the road is
// kept. On the embedded engine and on a real server.
//
// A road is one row of `strade()`: its name, what it needs committed
// (`prepara`), the statements the other user runs and keeps open
// (`blocchi`, in one no-wait transaction, before the road starts), the road
// as the user runs it (`corri`: what the user read, the messages shown or
// the error it ended with), the words the message must carry (`nomina`,
// empty for none) and the tables whose rows must come out as they were
// (`tabelle`).

#include "fiscal/StoricoChiusure.h"
#include "fiscal/StoricoLiquidazioni.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/windows/TCausaliForm.h"
#include "platform/db/AttesaBlocchi.h"
#include "schedule/CausaliIncasso.h"
#include "schedule/EsportazioneRiba.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/StatiSessione.h"
#include "schedule/TDataModuleScadPagF.h"
#include "tests/guards/ProduzioneFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <tuple>

namespace {

using guardie::ProduzioneFixture;

class AltroUtente;

struct Strada {
    const char *nome; // the test's name: letters and digits
    std::function<void(AltroUtente &)> prepara;
    QStringList blocchi;
    std::function<QString(AltroUtente &)> corri;
    QString nomina;
    QStringList tabelle;
};

const std::vector<Strada> &strade();

class AltroUtente : public ProduzioneFixture, public ::testing::WithParamInterface<std::tuple<size_t, bool>> {
public:
    AltroUtente() { suServer = std::get<1>(GetParam()); }
    void TearDown() override
    {
        sessioni.reset();
        scad.reset();
        ProduzioneFixture::TearDown();
    }
    // What the roads' rows use.
    using ProduzioneFixture::annulla;
    using ProduzioneFixture::ordineKit;
    using ProduzioneFixture::produci;
    using qt::DataModuleTest::dm;
    using qt::DataModuleTest::script;

    // What the user read of `f` run as a window's command runs it: the
    // messages shown and the error it ended with.
    QString detto(const std::function<void()> &f)
    {
        script.reset();
        ui::guard(f);
        const QString t = script.log().join(QStringLiteral(" | "));
        script.reset();
        return t;
    }
    // The rows of `tabelle`, as committed now.
    QString impronta(const QStringList &tabelle)
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        for (const QString &t : tabelle) {
            db::Query q(dm->Archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t)));
            h.addData(t.toUtf8());
            for (q.open(); !q.eof(); q.next())
                for (int i = 0; i < q.fieldCount(); ++i)
                    h.addData((q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString()).toUtf8() + '\x1f');
        }
        tr.commit();
        return QString::fromLatin1(h.result().toHex());
    }
    // A journal entry of 500 on two accounts of the demo firm.
    ledger::TRegistrazione registrazione(const char *causale = "5")
    {
        ledger::TRegistrazione r;
        dm->ResetPNota(r.PNota);
        r.PNota.DataRegistrazione = QDate(2026, 12, 1);
        r.PNota.Esercizio = "C";
        r.PNota.Causale = causale;
        r.PNota.Importo = platform::Importo(500);
        for (const auto &[conto, lato] : {std::pair{"06001000001", "D"}, std::pair{"05001000001", "A"}}) {
            r.Movimenti.push_back(ledger::TPNotaMov{});
            r.Movimenti.back().Conto = conto;
            r.Movimenti.back().DareAvere = lato;
            r.Movimenti.back().ImportoTotale = platform::Importo(500);
        }
        return r;
    }
    // A customer instalment of 500, open.
    qint64 rata()
    {
        const qint64 id = scalar("SELECT GEN_ID(CODICEINTERNOSCADCLICOUNTER, 1) FROM RDB$DATABASE").toLongLong();
        sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
            "CODICEPERSONA, DATASCADENZA, IMPORTORATA) VALUES (?, '2026-11-30', '33', 'NO LINEA', 1, 'C001', "
            "'2026-12-30', 500)",
            {id});
        return id;
    }
    // The progressive rows of the kit and its components, as a recalculation
    // leaves them.
    void progressivi()
    {
        for (const char *a : {"COMP-A", "COMP-B", "KIT-A"}) {
            QString errore;
            ASSERT_TRUE(mag->RicalcoloProgMag("1", mag->AperturaCorrente, "", "31/12/2026", a, "", errore))
                << errore.toStdString();
        }
        rinnovaSessione();
        ASSERT_EQ(scalar("SELECT COUNT(*) FROM PROGMAG").toInt(), 3);
    }
    // An editing session of the schedule browser over customer C001's
    // instalments, open as the browser leaves it.
    void apriSessione()
    {
        scad = std::make_unique<schedule::TDataModuleScadPagF>(nullptr, sessione.get());
        sessioni = std::make_unique<schedule::SessioniScadenze>(*scad, schedule::ModoScadenze{0, false});
        schedule::VistaScadenze v;
        v.selezione = 4;
        v.selezione1 = 2;
        v.codiceCliFor = QStringLiteral("C001");
        const auto aperta = sessioni->Apri(v);
        ASSERT_EQ(aperta.esito, schedule::SessioniScadenze::Apertura::Aperta) << aperta.errore.toStdString();
        codiceSessione = aperta.sessione;
    }
    qint64 chiave = 0;
    qint64 codiceSessione = 0;
    std::unique_ptr<schedule::TDataModuleScadPagF> scad;
    std::unique_ptr<schedule::SessioniScadenze> sessioni;
    QTemporaryDir cartella;
};

const QStringList kMagazzino{"MOVMAG", "MOVORD", "PROGMAG", "BARCODEUNICILAV"};
const QStringList kGiornale{"PNOTA", "PNOTAMOV", "PCONTI", "SCADCLI"};
const QStringList kSessione{"EDITASCA", "SCADCLI"};
const char *const kRataTenuta =
    "UPDATE SCADCLI SET CONTABILIZZATO=CONTABILIZZATO WHERE CODICEINTERNO=(SELECT MAX(CODICEINTERNO) FROM SCADCLI)";

const std::vector<Strada> &strade()
{
    static const std::vector<Strada> elenco = {
        // Production from a customer order's kit, and its undo.
        {"ProduzioneImpegnoDelComponente", [](AltroUtente &t) { t.ordineKit(); },
         {"UPDATE MOVORD SET QUANTITAEVASA=QUANTITAEVASA WHERE RIFNRIGADOC=2"},
         [](AltroUtente &t) { return t.detto([&] { t.produci(1); }); }, "L'impegno d'ordine del componente \"COMP-A\"",
         kMagazzino},
        {"ProduzioneProgressivoDelComponente",
         [](AltroUtente &t) {
             t.ordineKit();
             t.progressivi();
         },
         {"UPDATE PROGMAG SET ID=ID WHERE CODICE='COMP-A'"},
         [](AltroUtente &t) { return t.detto([&] { t.produci(1); }); },
         "Il progressivo di magazzino dell'articolo COMP-A", kMagazzino},
        {"ProduzioneLavorazioni", [](AltroUtente &t) { t.ordineKit(); },
         {"UPDATE BARCODEUNICILAV SET AGGMAGPROD=AGGMAGPROD WHERE TERMINALE=1"},
         [](AltroUtente &t) { return t.detto([&] { t.produci(1); }); }, "La lavorazione del kit \"KIT-A\"", kMagazzino},
        {"AnnullamentoProduzioneImpegno",
         [](AltroUtente &t) {
             t.ordineKit();
             t.script.expectMessage(ui::Kind::Warning, "andranno in negativo");
             ASSERT_TRUE(t.produci(1));
         },
         {"UPDATE MOVORD SET QUANTITAEVASA=QUANTITAEVASA WHERE RIFNRIGADOC=2"},
         [](AltroUtente &t) { return t.detto([&] { t.annulla(); }); }, "L'impegno d'ordine del componente \"COMP-A\"",
         kMagazzino},
        {"AnnullamentoProduzioneProgressivo",
         [](AltroUtente &t) {
             t.ordineKit();
             t.script.expectMessage(ui::Kind::Warning, "andranno in negativo");
             ASSERT_TRUE(t.produci(1));
         },
         {"UPDATE PROGMAG SET ID=ID WHERE CODICE='COMP-A'"},
         [](AltroUtente &t) { return t.detto([&] { t.annulla(); }); },
         "Il progressivo di magazzino dell'articolo COMP-A", kMagazzino},
        {"AnnullamentoProduzioneLavorazioni",
         [](AltroUtente &t) {
             t.ordineKit();
             t.script.expectMessage(ui::Kind::Warning, "andranno in negativo");
             ASSERT_TRUE(t.produci(1));
         },
         {"UPDATE BARCODEUNICILAV SET AGGMAGPROD=AGGMAGPROD WHERE TERMINALE=1"},
         [](AltroUtente &t) { return t.detto([&] { t.annulla(); }); }, "La lavorazione del kit \"KIT-A\"", kMagazzino},
        // A journal entry rewritten and deleted through the journal's one
        // door while another user holds it.
        {"RegistrazioneRiscritta",
         [](AltroUtente &t) {
             ledger::TRegistrazione r = t.registrazione();
             ledger::ScritturaRegistrazioni s(*t.dm, 1);
             s.Scrivi(r);
             s.Conferma();
             t.chiave = r.PNota.CodiceInterno;
         },
         {"UPDATE PNOTA SET CODICEINTERNO=CODICEINTERNO WHERE CODICEINTERNO=(SELECT MAX(CODICEINTERNO) FROM PNOTA)"},
         [](AltroUtente &t) {
             ledger::TRegistrazione r = t.registrazione();
             r.PNota.CodiceInterno = t.chiave;
             r.Movimenti[0].ImportoTotale = r.Movimenti[1].ImportoTotale = r.PNota.Importo = platform::Importo(600);
             return t.detto([&] {
                 ledger::ScritturaRegistrazioni s(*t.dm, 1);
                 s.Riscrivi(r);
                 s.Conferma();
             });
         },
         QString(), kGiornale},
        {"RegistrazioneEliminata",
         [](AltroUtente &t) {
             ledger::TRegistrazione r = t.registrazione();
             ledger::ScritturaRegistrazioni s(*t.dm, 1);
             s.Scrivi(r);
             s.Conferma();
             t.chiave = r.PNota.CodiceInterno;
         },
         {"UPDATE PNOTAMOV SET CODICEREGISTRAZIONE=CODICEREGISTRAZIONE WHERE CODICEREGISTRAZIONE=(SELECT MAX(CODICEINTERNO) FROM PNOTA)"},
         [](AltroUtente &t) {
             return t.detto([&] {
                 ledger::ScritturaRegistrazioni s(*t.dm, 1);
                 s.Elimina(t.chiave);
                 s.Conferma();
             });
         },
         QString(), kGiornale},
        // A collection straight on an instalment another user is posting.
        {"IncassoRataTenuta", [](AltroUtente &t) { t.chiave = t.rata(); },
         {"UPDATE SCADCLI SET CONTABILIZZATO=CONTABILIZZATO WHERE CODICEINTERNO=(SELECT MAX(CODICEINTERNO) FROM SCADCLI)"},
         [](AltroUtente &t) {
             ledger::TRegistrazione r = t.registrazione();
             return t.detto([&] { schedule::ScriviIncasso(*t.dm, schedule::ModoScadenze{0, false}, r, t.chiave, true, 1); });
         },
         QString(), kGiornale},
        // The closings' history recalculating the chart's running totals
        // while another user edits an account in the chart window.
        {"RicalcoloProgressivi", nullptr, {"UPDATE PCONTI SET CODICE=CODICE WHERE CODICE='06001000001'"},
         [](AltroUtente &t) {
             return t.detto([&] {
                 try {
                     fiscal::chiusura::StoricoChiusure(*t.dm).RicalcolaProgressivi();
                 } catch (const fiscal::chiusura::ErroreChiusura &e) {
                     ui::error(e.messaggio);
                 }
             });
         },
         QString(), {"PCONTI"}},
        // A new VAT settlement period that another user is adding too.
        {"NuovoPeriodoLiquidazione", nullptr,
         {"INSERT INTO IVAMESI (ID, ANNO, MESE) VALUES (GEN_ID(IDIVAMESICOUNTER, 1), '2031', '01')"},
         [](AltroUtente &t) {
             return t.detto([&] {
                 if (!fiscal::liq::StoricoLiquidazioni(t.dm->Archivio()).Inserisci("2031", "01", platform::Importo(), 1))
                     ui::warning(QStringLiteral("Attenzione: il periodo impostato è già presente nello storico"));
             });
         },
         QString(), {"IVAMESI"}},
        // The RiBa file marking its bills in the session and writing them
        // back to instalments another user is posting.
        {"RibaSegnaEmesse",
         [](AltroUtente &t) {
             t.chiave = t.rata();
             t.apriSessione();
         },
         {kRataTenuta},
         [](AltroUtente &t) {
             schedule::FlussoRiba flusso;
             flusso.chiavi = {int32_t(t.chiave)};
             const QString file = t.cartella.filePath(QStringLiteral("riba.txt"));
             const QString letto = t.detto([&] {
                 schedule::EsportazioneRiba::Scrivi(*t.scad, schedule::ModoScadenze{0, false}, t.codiceSessione, flusso,
                                                    file, true);
             });
             EXPECT_FALSE(QFile::exists(file)) << "a file that says the bills were presented";
             return letto;
         },
         QString(), kSessione},
        // A status mark of the session on a row another user holds.
        {"SessioneSegnoDiStato",
         [](AltroUtente &t) {
             t.chiave = t.rata();
             t.apriSessione();
         },
         {"UPDATE EDITASCA SET PAGATO=PAGATO WHERE CODICEINTERNO=(SELECT MAX(CODICEINTERNO) FROM SCADCLI)"},
         [](AltroUtente &t) {
             return t.detto([&] {
                 schedule::StatiSessione(*t.scad, schedule::ModoScadenze{0, false}).Segna(t.codiceSessione, t.chiave, 1);
             });
         },
         QString(), kSessione},
        // The session's work written back to an instalment another user is
        // posting.
        {"SessioneSalvata",
         [](AltroUtente &t) {
             t.chiave = t.rata();
             t.apriSessione();
         },
         {kRataTenuta},
         [](AltroUtente &t) { return t.detto([&] { t.sessioni->Salva(t.codiceSessione); }); }, QString(), kSessione},
        // A table window's row another user holds.
        {"TabellaCausaliModifica", nullptr, {"UPDATE CAUSALI SET CODICE=CODICE WHERE CODICE=3"},
         [](AltroUtente &t) {
             ledger::TCausaliForm w(nullptr, t.dm.get());
             return t.detto([&] {
                 if (w.Posiziona("3"))
                     w.Edit();
             });
         },
         QString(), {"CAUSALI"}},
    };
    return elenco;
}

TEST_P(AltroUtente, IsToldInItalianWithWhatToDoAndNothingIsKept)
{
    const Strada &s = strade()[std::get<0>(GetParam())];
    if (s.prepara)
        s.prepara(*this);
    ASSERT_FALSE(HasFatalFailure());
    script.reset();
    rinnovaSessione();
    const QString prima = impronta(s.tabelle);
    // Each road waits for the other user as long as every other does, here
    // a second, then tells him; never for as long as the row is held.
    db::impostaAttesaBlocchi(dm->Archivio(), 1);

    db::Transaction altra(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
    altra.start();
    for (const QString &b : s.blocchi) {
        db::Query q(altro().Archivio(), &altra, db::Sql::Composta(b));
        q.exec();
        ASSERT_GT(q.rowsAffected(), 0) << b.toStdString();
    }
    const QString letto = s.corri(*this);
    altra.rollback();

    EXPECT_TRUE(letto.contains(QRegularExpression("da (parte di )?un altro utente"))) << letto.toStdString();
    EXPECT_FALSE(letto.contains("Errore interno")) << letto.toStdString();
    static const QRegularExpression inglese(
        "\\b(lock|deadlock|conflicts?|concurrent|transaction|update|erased)\\b",
        QRegularExpression::CaseInsensitiveOption);
    EXPECT_FALSE(letto.contains(inglese)) << letto.toStdString();
    if (!s.nomina.isEmpty())
        EXPECT_TRUE(letto.contains(s.nomina)) << letto.toStdString();
    rinnovaSessione();
    EXPECT_EQ(impronta(s.tabelle), prima) << "a road kept part of its work";
}

INSTANTIATE_TEST_SUITE_P(Strade, AltroUtente,
                         ::testing::Combine(::testing::Range<size_t>(0, strade().size()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<AltroUtente::ParamType> &i) {
                             return std::string(strade()[std::get<0>(i.param)].nome) +
                                    (std::get<1>(i.param) ? "_Server" : "_Incorporato");
                         });

} // namespace
