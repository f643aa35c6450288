// Writing what an analysis prepared: each registration with its marks as one
// unit, and what another user's posting meanwhile does to it.

#include "ledger/RegolePeriodo.h"
#include "ledger/ScritturaRegistrazioni.h"
#include "platform/core/Formats.h"
#include "tests/posting/Fixture.h"

#include <functional>

using namespace posting_test;

namespace {

using Preparato = posting::AnteprimaDocumento;

} // namespace

class ScritturaTest : public PostingTest {
protected:
    Preparato analizza(ledger::TDataModuleQuadrel &d, int id,
                       posting::Modalita modalita = posting::Modalita::DocumentiEdEffetti)
    {
        posting::TContabilizzazioneDoc m(nullptr, &d);
        m.SettaTipoDocumenti(0);
        m.SettaModalita(modalita);
        return m.AnalizzaDocumento(QString::number(id));
    }
    int voci() { return scalar("SELECT COUNT(*) FROM PNOTA WHERE NDOCUMENTO LIKE '8%' OR NDOCUMENTO LIKE '97%'").toInt(); }
};

TEST_F(ScritturaTest, DocumentoEdEffettiConIMarchi)
{
    Fattura f;
    f.rate = {{QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "610"}};
    const int id = fattura(f);
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.Errori.isEmpty());
    auto m = motore();
    ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
    ASSERT_NO_THROW(m->ScriviRegistrazioneEffetti(p));
    EXPECT_NE(p.Documento.PNota.CodiceInterno, 0);
    EXPECT_EQ(scalar("SELECT REGISTRATO FROM FATTURE WHERE ID=?", {id}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT IDPNOTA FROM FATTURE WHERE ID=?", {id}).toInt(), p.Documento.PNota.CodiceInterno);
    EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=?", {p.Documento.PNota.CodiceInterno}).toInt(),
              800 + id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CONTABILIZZATO=1 AND ID_CONTABILIZZATO=?",
                     {p.Effetti.PNota.CodiceInterno})
                  .toInt(),
              2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {p.Effetti.PNota.CodiceInterno}).toInt(),
              3);
}

// A payment code past 16 bits (PAGAMENTO is an INTEGER, on the invoice and
// on the entry) reaches the document's entry whole.
TEST_F(ScritturaTest, UnCodiceDiPagamentoOltreISediciBitArrivaIntero)
{
    const char *colonne = "DESCRIZIONE, TIPOPAGAMENTO, DECORRENZA, GIORNODECORRENZA, RICHIEDENCONTOCORRENTE, "
                          "VALOREMINIMORATA, NUMERORATE, MESEESCLUSO1, MESEESCLUSO2, MESEESCLUSO3, TIPOESCLUSIONE1, "
                          "TIPOESCLUSIONE2, TIPOESCLUSIONE3, GIORNOPOSTICIPO1, GIORNOPOSTICIPO2, GIORNOPOSTICIPO3, "
                          "DIFFGGRATA1DADECORR, INTERVALLOMESITRARATE, IVASUPRIMARATA, PRIMARATASOLOIVA, "
                          "CONDIZIONIPAGAMENTO, MODALITAPAGAMENTO";
    for (const int codice : {40000, 2147483647}) {
        SCOPED_TRACE(codice);
        sql(QStringLiteral("INSERT INTO PAGAMENT (CODICE, %1) SELECT ?, %1 FROM PAGAMENT WHERE CODICE=3").arg(colonne),
            {codice});
        Fattura f;
        f.pagamento = codice;
        const int id = fattura(f);
        Preparato p = analizza(*dm, id);
        ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
        EXPECT_EQ(p.Documento.PNota.Pagamento, codice);
        auto m = motore();
        ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
        ASSERT_NO_THROW(m->ScriviRegistrazioneEffetti(p));
        EXPECT_EQ(scalar("SELECT PAGAMENTO FROM PNOTA WHERE CODICEINTERNO=?", {p.Documento.PNota.CodiceInterno})
                      .toLongLong(),
                  codice);
    }
}

// Another customer's invoice of the same number and date, stored without a
// series: its instalments are not this invoice's, neither in the analysis's
// total of the instalments nor in the bills the posting marks.
TEST_F(ScritturaTest, LeRateDiUnAltroClienteNonSonoDellaFattura)
{
    const QString altroCliente = scalar("SELECT MIN(CODICE) FROM CLIENTI WHERE CODICE<>'C001'").toString();
    ASSERT_FALSE(altroCliente.isEmpty());
    const int id = fattura(Fattura());
    const QString numero = scalar("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {id}).toString();
    for (int n = 1; n <= 2; ++n)
        sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
            "CODICEPERSONA, DATASCADENZA, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA) VALUES (?, ?, ?, 'NO LINEA', ?, "
            "?, ?, 3, 3, 300)",
            {9000 + n, QDate(2026, 11, 5), numero, n, altroCliente, QDate(2026, 12, 31)});
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
    auto m = motore();
    ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
    ASSERT_NO_THROW(m->ScriviRegistrazioneEffetti(p));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEPERSONA='C001' AND NUMERODOCUMENTO=? AND "
                     "CONTABILIZZATO=1",
                     {numero})
                  .toInt(),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (9001, 9002) AND "
                     "COALESCE(CONTABILIZZATO,0)=0")
                  .toInt(),
              2);
}

TEST_F(ScritturaTest, UnErroreDopoLaRegistrazioneNonLasciaNulla)
{
    Fattura f;
    const int id = fattura(f);
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.Errori.isEmpty());
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    // The invoice's mark fails after the registration was written.
    sql("CREATE EXCEPTION PROVA_GUASTO 'guasto di prova'");
    sql("CREATE TRIGGER FATTURE_GUASTO FOR FATTURE BEFORE UPDATE AS BEGIN EXCEPTION PROVA_GUASTO; END");
    auto m = motore();
    try {
        m->ScriviRegistrazioneDocumento(p);
        FAIL() << "nessun errore";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith("Errore durante l'aggiornamento del documento da contabilizzare\r"))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("guasto di prova"));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
    EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURE WHERE ID=?", {id}).toInt(), 0);

    // The instalments' unit: a failing mark undoes its registration too.
    sql("CREATE TRIGGER SCADCLI_GUASTO FOR SCADCLI BEFORE UPDATE AS BEGIN EXCEPTION PROVA_GUASTO; END");
    EXPECT_THROW(m->ScriviRegistrazioneEffetti(p), db::Error);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO>1000 AND CONTABILIZZATO=1").toInt(), 0);
}

TEST_F(ScritturaTest, DueUtentiNonContabilizzanoDueVolteLaStessaFattura)
{
    Fattura f;
    const int id = fattura(f);
    ledger::TDataModuleQuadrel &d2 = altro();
    Preparato p1 = analizza(*dm, id), p2 = analizza(d2, id);
    ASSERT_TRUE(p1.Errori.isEmpty());
    ASSERT_TRUE(p2.Errori.isEmpty());
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();

    posting::TContabilizzazioneDoc m1(nullptr, dm.get()), m2(nullptr, &d2);
    m1.SettaTipoDocumenti(0);
    m2.SettaTipoDocumenti(0);
    ASSERT_NO_THROW(m1.ScriviRegistrazioneDocumento(p1));
    try {
        m2.ScriviRegistrazioneDocumento(p2);
        FAIL() << "posted twice";
    } catch (const db::Error &e) {
        // Its protocol is taken by the other user's posting of this very
        // invoice: that is what is said.
        EXPECT_EQ(e.message(), QStringLiteral("Il documento risulta già contabilizzato da un altro utente: la "
                                              "registrazione non è stata memorizzata"));
    }
    ASSERT_NO_THROW(m1.ScriviRegistrazioneEffetti(p1));
    try {
        m2.ScriviRegistrazioneEffetti(p2);
        FAIL() << "bills posted twice";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains("1° rata risulta già contabilizzata")) << e.message().toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima + 2);
    EXPECT_EQ(scalar("SELECT IDPNOTA FROM FATTURE WHERE ID=?", {id}).toInt(), p1.Documento.PNota.CodiceInterno);
}

TEST_F(ScritturaTest, SenzaProtocolloInComuneIlMarchioDellaFatturaFerma)
{
    // A document type whose reason has no register: only the invoice's mark
    // tells that another user posted it.
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CLIENTE, DACLIFOR, CONTO1, DA1, TIPOIMPORTO1, CONTO2, DA2, "
        "TIPOIMPORTO2, MOVIMENTACPARTITA) VALUES (41, 'Senza registro', 1, 'D', '30001000001', 'A', 3, '12002000001', "
        "'A', 5, 0)");
    Fattura f;
    f.tipo = tipoDocumento({{"CAUSALECONTABILE", 41}});
    const int id = fattura(f);
    ledger::TDataModuleQuadrel &d2 = altro();
    Preparato p1 = analizza(*dm, id, posting::Modalita::SoloDocumenti),
              p2 = analizza(d2, id, posting::Modalita::SoloDocumenti);
    ASSERT_TRUE(p1.Errori.isEmpty()) << p1.Errori.join(";").toStdString();
    posting::TContabilizzazioneDoc m1(nullptr, dm.get()), m2(nullptr, &d2);
    ASSERT_NO_THROW(m1.ScriviRegistrazioneDocumento(p1));
    const int dopo = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    try {
        m2.ScriviRegistrazioneDocumento(p2);
        FAIL() << "posted twice";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith("Errore durante l'aggiornamento del documento da contabilizzare\r"));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), dopo);
}

// An instalment another user holds while the bills are posted: the user
// reads which one and to try again, never the engine's words; nothing is
// kept, and once the other user is done the same posting goes through.
TEST_F(ScritturaTest, UnaRataInUsoDaUnAltroUtenteSiRiprova)
{
    Fattura f;
    f.rate = {{QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "610"}};
    const int id = fattura(f);
    const int seconda = m_scad;
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
    auto m = motore();
    m->AttesaSecondi = 1;
    ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    db::Transaction tr(altro().Archivio(), db::TransactionParams::readCommitted());
    tr.start();
    db::Query u(altro().Archivio(), &tr, "UPDATE SCADCLI SET NUMERORATA=NUMERORATA WHERE CODICEINTERNO=?");
    u.bind(0, seconda);
    u.exec();
    try {
        m->ScriviRegistrazioneEffetti(p);
        ADD_FAILURE() << "posted over a held instalment";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), "Errore durante l'aggiornamento della scadenza da contabilizzare\rLa 2° rata è in uso "
                               "da un altro utente: non è stato memorizzato nulla. Riprovare tra qualche istante.");
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
    tr.rollback();
    EXPECT_NO_THROW(m->ScriviRegistrazioneEffetti(p));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima + 1);
}

TEST_F(ScritturaTest, UnaRataGiaContabilizzataTieneLaSuaRegistrazione)
{
    // The instalment carries the mark of an entry it never writes, on purpose.
    controllaInvarianti = false;
    Fattura f;
    f.tipo = tipoDocumento({{"TIPOCONTABILIZZAINCASSO", 2}});
    f.pagamento = 1;
    f.tipoPagamento = 1;
    f.rate = {{QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "610"}};
    const int id = fattura(f);
    sql("UPDATE SCADCLI SET CONTABILIZZATO=1, ID_CONTABILIZZATO=4242 WHERE CODICEINTERNO=?", {m_scad - 1});
    Preparato p = analizza(*dm, id, posting::Modalita::SoloEffetti);
    ASSERT_TRUE(p.Errori.isEmpty());
    ASSERT_EQ(p.Scadenze.size(), 2u);
    auto m = motore(0, posting::Modalita::SoloEffetti);
    ASSERT_NO_THROW(m->ScriviRegistrazioneEffetti(p));
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {m_scad - 1}).toInt(), 4242);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {m_scad - 1}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {m_scad}).toInt(),
              p.Effetti.PNota.CodiceInterno);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {m_scad}).toInt(), 1);
    EXPECT_EQ(p.Effetti.PNota.Importo, I("610"));
}

// The writer is the last guard of the road: a prepared registration that
// does not balance when it is written is refused with its document and the
// difference, and neither it nor any mark is kept.
TEST_F(ScritturaTest, UnaRegistrazioneSquadrataNonVieneScritta)
{
    fmt::setEntryFormats(true);
    Fattura f;
    f.numero = "970";
    const int id = fattura(f);
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.Errori.isEmpty());
    p.Documento.Movimenti.front().ImportoTotale = I("1240");
    p.Effetti.Movimenti.back().ImportoTotale = I("1200");
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    auto m = motore();
    try {
        m->ScriviRegistrazioneDocumento(p);
        FAIL() << "written";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), "La registrazione del documento n° 970 del 05/11/2026 presenta una squadratura di "
                               "20,00: non è stata memorizzata");
    }
    EXPECT_THROW(m->ScriviRegistrazioneEffetti(p), ledger::ErroreSquadratura);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
    EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURE WHERE ID=?", {id}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO=? AND CONTABILIZZATO=1", {m_scad}).toInt(), 0);
}

// An invoice dated in October is not posted once October is closed or
// printed: the writer refuses the entry with the rule's message and the
// invoice, and neither the entry, the invoice's mark nor the instalments'
// entry is kept.
TEST_F(ScritturaTest, UnaFatturaInUnPeriodoChiusoOStampatoNonVieneContabilizzata)
{
    Fattura f;
    f.numero = "971";
    f.data = QDate(2026, 10, 20);
    const int id = fattura(f);
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join("; ").toStdString();
    const QString documento = "\rRegistrazione del 20/10/2026 (documento n° 971 del 20/10/2026): non è stata "
                              "memorizzata";
    struct Caso {
        const char *nome, *tabx, *valore;
        QString atteso;
    };
    sql("INSERT INTO STGIORN (ID, DATAINIZIALE, DATAFINALE, DATASTAMPA, NPRIMAPAGINA, NULTIMAPAGINA, "
        "NPRIMAREGISTRAZIONE, NULTIMAREGISTRAZIONE) VALUES (2, '2026-10-01', '2026-10-31', '2026-11-05', 2, 3, 6, 40)");
    impostazione("DataLimiteBlocco", "31/10/2026");
    const std::vector<Caso> casi = {
        {"data blocco", "AbilitaBloccoData", "1",
         "Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026" + documento},
        {"giornale stampato", "BloccaReg", "1",
         "Attenzione: il libro giornale è già stato stampato in definitiva fino al 31/10/2026: la data di "
         "registrazione rientra nel periodo stampato" +
             documento},
    };
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        impostazione("AbilitaBloccoData", "0");
        impostazione("BloccaReg", "0");
        impostazione(c.tabx, c.valore);
        auto m = motore();
        try {
            m->ScriviRegistrazioneDocumento(p);
            FAIL() << "written";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), c.atteso);
        }
        EXPECT_THROW(m->ScriviRegistrazioneEffetti(p), ledger::ErroreRegola);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
        EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURE WHERE ID=?", {id}).toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO=? AND CONTABILIZZATO=1", {m_scad}).toInt(),
                  0);
    }
    // The year closed: the same.
    impostazione("AbilitaBloccoData", "0");
    impostazione("BloccaReg", "0");
    sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (9, '2026-12-31', NULL)");
    EXPECT_THROW(motore()->ScriviRegistrazioneDocumento(p), ledger::ErroreRegola);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
}

// Another user changes the invoice between the analysis and the write: the
// registration built from what the analysis read is refused, nothing of it
// is kept, and a new analysis posts the invoice as it is now.
TEST_F(ScritturaTest, UnaFatturaModificataDopoLAnalisiNonVieneContabilizzata)
{
    // The invoices are changed by hand after the analysis: their totals no longer follow their rows on purpose.
    controllaInvarianti = false;
    const QString altroCliente = scalar("SELECT MIN(CODICE) FROM CLIENTI WHERE CODICE<>'C001'").toString();
    ASSERT_FALSE(altroCliente.isEmpty());
    const std::vector<std::pair<const char *, QString>> modifiche = {
        {"totale", "UPDATE FATTURE SET TOTALEDOCUMENTO=1320, TOTNETTODAPAGARE=1320 WHERE ID=?"},
        {"castelletto", "UPDATE FATTURE SET IMPONIBILE1=1100, IMPOSTA1=242 WHERE ID=?"},
        {"codice IVA", "UPDATE FATTURE SET CODIVA1='10' WHERE ID=?"},
        {"secondo castelletto", "UPDATE FATTURE SET IMPONIBILE2=100, CODIVA2='22', IMPOSTA2=22 WHERE ID=?"},
        {"data", "UPDATE FATTURE SET DATADOCUMENTO='2026-11-06' WHERE ID=?"},
        {"pagamento", "UPDATE FATTURE SET PAGAMENTO=1 WHERE ID=?"},
        {"numero", "UPDATE FATTURE SET NDOCUMENTO='899' WHERE ID=?"},
        {"cliente", "UPDATE FATTURE SET CODICECLIENTE='" + altroCliente + "' WHERE ID=?"},
    };
    for (const auto &[nome, modifica] : modifiche) {
        SCOPED_TRACE(nome);
        const int id = fattura(Fattura());
        Preparato p = analizza(*dm, id);
        ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
        ASSERT_TRUE(sqlAltro(modifica, {id}));
        const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
        auto m = motore();
        try {
            m->ScriviRegistrazioneDocumento(p);
            ADD_FAILURE() << "posted from a stale analysis";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), "Errore durante l'aggiornamento del documento da contabilizzare\r"
                                   "Il documento è stato modificato da un altro utente dopo l'analisi: la "
                                   "registrazione non è stata memorizzata. Ripetere l'analisi");
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
        EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURE WHERE ID=?", {id}).toInt(), 0);
    }

    // The last one, analysed again, is posted to its new customer, whose
    // instalments its are now (another customer's are never its own); a
    // column the registration does not use changes nothing.
    const int id = m_id;
    sql("UPDATE SCADCLI SET CODICEPERSONA=? WHERE CODICEPERSONA='C001' AND DATADOCUMENTO=(SELECT DATADOCUMENTO FROM "
        "FATTURE WHERE ID=?) AND NUMERODOCUMENTO=(SELECT NDOCUMENTO FROM FATTURE WHERE ID=?)",
        {altroCliente, id, id});
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
    ASSERT_TRUE(sqlAltro("UPDATE FATTURE SET TOTALEMERCE=5 WHERE ID=?", {id}));
    auto m = motore();
    ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
    EXPECT_EQ(scalar("SELECT CODICECLIENTE FROM PNOTA WHERE CODICEINTERNO=?", {p.Documento.PNota.CodiceInterno})
                  .toString()
                  .trimmed(),
              altroCliente);
}

// The same for a purchase, whose registration date and protocol are its own.
TEST_F(ScritturaTest, UnAcquistoModificatoDopoLAnalisiNonVieneContabilizzato)
{
    sql("INSERT INTO FATTURECAR (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICEFORNITORE, PAGAMENTO, "
        "DATAREGISTRAZIONE, NPROTOCOLLO, TOTALEIMPONIBILE, TOTALEIVA, TOTALEDOCUMENTO, TOTNETTODAPAGARE, IMPONIBILE1, "
        "CODIVA1, IMPOSTA1, REGISTRATO) VALUES (901, 'FCAR', 'FTA', '2026-11-05', 'A-1', 'F001', 1, '2026-11-06', "
        "951, 1000, 220, 1220, 1220, 1000, '22', 220, 0)");
    sql("INSERT INTO RIGHEFATTURECAR (CODICEFATTURA, NRIGA, CONTO, IMPORTO) VALUES (901, 1, '20001000002', 1000)");
    auto analizza = [&] {
        posting::TContabilizzazioneDoc m(nullptr, dm.get());
        m.SettaTipoDocumenti(1);
        m.ControlloTotaleRate = false;
        return m.AnalizzaDocumento("901");
    };
    for (const char *modifica : {"UPDATE FATTURECAR SET DATAREGISTRAZIONE='2026-11-20' WHERE ID=901",
                                 "UPDATE FATTURECAR SET NPROTOCOLLO=952 WHERE ID=901"}) {
        SCOPED_TRACE(modifica);
        Preparato p = analizza();
        ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
        ASSERT_TRUE(sqlAltro(modifica));
        auto m = motore(1);
        EXPECT_THROW(m->ScriviRegistrazioneDocumento(p), db::Error);
        EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURECAR WHERE ID=901").toInt(), 0);
    }
    Preparato p = analizza();
    ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
    auto m = motore(1);
    ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
    EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=?", {p.Documento.PNota.CodiceInterno}).toInt(),
              952);
    EXPECT_EQ(scalar("SELECT DATAREGISTRAZIONE FROM PNOTA WHERE CODICEINTERNO=?", {p.Documento.PNota.CodiceInterno})
                  .toDate(),
              QDate(2026, 11, 20));
}

// Another user changes the instalments between the analysis and the write
// of their bills: the bills' registration is refused with no mark.
TEST_F(ScritturaTest, RateModificateDopoLAnalisiNonVengonoContabilizzate)
{
    struct Caso {
        const char *nome;
        std::function<void(int primo)> prima, dopo;
    };
    auto gruppo = [this](int primo) {
        sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
            "TIPOPAGAMENTO, IMPORTORATA, CODICEINTRAGGRUPP) VALUES (?, '2020-01-01', 'GRUPPO', 'FT', 1, 3, 1220, ?)",
            {5000 + primo, -(primo + 1)});
        sql("UPDATE SCADCLI SET RAGGRUPPATO=1, CODICEINTRAGGRUPP=? WHERE CODICEINTERNO IN (?, ?)",
            {5000 + primo, primo, primo + 1});
    };
    const std::vector<Caso> casi = {
        {"importi", nullptr,
         [this](int primo) {
             ASSERT_TRUE(sqlAltro("UPDATE SCADCLI SET IMPORTORATA=IIF(CODICEINTERNO=?, 600, 620) WHERE "
                                  "CODICEINTERNO IN (?, ?)",
                                  {primo, primo, primo + 1}));
         }},
        {"scadenza", nullptr,
         [this](int primo) {
             ASSERT_TRUE(sqlAltro("UPDATE SCADCLI SET DATASCADENZA='2027-03-31' WHERE CODICEINTERNO=?", {primo}));
         }},
        {"raggruppate", nullptr, gruppo},
        {"gruppo cresciuto", gruppo,
         [this](int primo) {
             ASSERT_TRUE(sqlAltro("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, "
                                  "NUMERORATA, TIPOPAGAMENTO, IMPORTORATA, RAGGRUPPATO, CODICEINTRAGGRUPP) VALUES (?, "
                                  "'2026-10-01', 'ALTRA', 'FT', 1, 3, 100, 1, ?)",
                                  {6000 + primo, 5000 + primo}));
         }},
    };
    imposta("EffettiSommaUniti", "1");
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        Fattura f;
        f.rate = {{QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "610"}};
        const int id = fattura(f);
        const int primo = m_scad - 1;
        if (c.prima)
            c.prima(primo);
        Preparato p = analizza(*dm, id);
        ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(";").toStdString();
        ASSERT_TRUE(p.Effetti.PNota.DataRegistrazione.isValid());
        auto m = motore();
        ASSERT_NO_THROW(m->ScriviRegistrazioneDocumento(p));
        c.dopo(primo);
        const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
        try {
            m->ScriviRegistrazioneEffetti(p);
            ADD_FAILURE() << "bills posted from a stale analysis";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.message().startsWith("Errore durante l'aggiornamento della scadenza da contabilizzare\rLa "))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith("° rata è stata modificata da un altro utente dopo l'analisi: la "
                                             "registrazione non è stata memorizzata. Ripetere l'analisi"))
                << e.message().toStdString();
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (?, ?) AND CONTABILIZZATO=1",
                         {primo, primo + 1})
                      .toInt(),
                  0);
    }
}
