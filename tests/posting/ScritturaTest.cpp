// Writing what an analysis prepared: each registration with its marks as one
// unit, and what another user's posting meanwhile does to it.

#include "ledger/ScritturaRegistrazioni.h"
#include "platform/core/Formats.h"
#include "tests/posting/Fixture.h"

using namespace posting_test;

namespace {

struct Preparato {
    ledger::TRegistrazione documento, effetti;
    schedule::ArrayOfScadenze scadenze;
    QStringList errori;
};

} // namespace

class ScritturaTest : public PostingTest {
protected:
    Preparato analizza(ledger::TDataModuleQuadrel &d, int id, int modalita = 0)
    {
        posting::TContabilizzazioneDoc m(nullptr, &d);
        m.SettaTipoDocumenti(0);
        m.SettaModalita(modalita);
        Preparato p;
        QStringList avvisi;
        posting::TInfoAnteprima info;
        m.AnalizzaDocumento(QString::number(id), p.errori, avvisi, info);
        p.documento = m.RegistrazioneDocumento;
        p.effetti = m.RegistrazioneEffetti;
        p.scadenze = m.Scadenze;
        return p;
    }
    int voci() { return scalar("SELECT COUNT(*) FROM PNOTA WHERE NDOCUMENTO LIKE '8%' OR NDOCUMENTO LIKE '97%'").toInt(); }
};

TEST_F(ScritturaTest, DocumentoEdEffettiConIMarchi)
{
    Fattura f;
    f.rate = {{QDate(2026, 12, 31), "610"}, {QDate(2027, 1, 31), "610"}};
    const int id = fattura(f);
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.errori.isEmpty());
    auto m = motore();
    ASSERT_TRUE(m->ScriviRegistrazioneDocumento(p.documento, QString::number(id)));
    ASSERT_TRUE(m->ScriviRegistrazioneEffetti(p.effetti, p.scadenze, false));
    EXPECT_NE(p.documento.PNota.CodiceInterno, 0);
    EXPECT_EQ(scalar("SELECT REGISTRATO FROM FATTURE WHERE ID=?", {id}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT IDPNOTA FROM FATTURE WHERE ID=?", {id}).toInt(), p.documento.PNota.CodiceInterno);
    EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CODICEINTERNO=?", {p.documento.PNota.CodiceInterno}).toInt(),
              800 + id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CONTABILIZZATO=1 AND ID_CONTABILIZZATO=?",
                     {p.effetti.PNota.CodiceInterno})
                  .toInt(),
              2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=?", {p.effetti.PNota.CodiceInterno}).toInt(),
              3);
}

TEST_F(ScritturaTest, UnErroreDopoLaRegistrazioneNonLasciaNulla)
{
    Fattura f;
    const int id = fattura(f);
    Preparato p = analizza(*dm, id);
    ASSERT_TRUE(p.errori.isEmpty());
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    // The invoice's mark fails after the registration was written.
    sql("CREATE EXCEPTION PROVA_GUASTO 'guasto di prova'");
    sql("CREATE TRIGGER FATTURE_GUASTO FOR FATTURE BEFORE UPDATE AS BEGIN EXCEPTION PROVA_GUASTO; END");
    auto m = motore();
    try {
        m->ScriviRegistrazioneDocumento(p.documento, QString::number(id));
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
    EXPECT_THROW(m->ScriviRegistrazioneEffetti(p.effetti, p.scadenze, false), db::Error);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO>1000 AND CONTABILIZZATO=1").toInt(), 0);
}

TEST_F(ScritturaTest, DueUtentiNonContabilizzanoDueVolteLaStessaFattura)
{
    Fattura f;
    const int id = fattura(f);
    ledger::TDataModuleQuadrel &d2 = altro();
    Preparato p1 = analizza(*dm, id), p2 = analizza(d2, id);
    ASSERT_TRUE(p1.errori.isEmpty());
    ASSERT_TRUE(p2.errori.isEmpty());
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();

    posting::TContabilizzazioneDoc m1(nullptr, dm.get()), m2(nullptr, &d2);
    m1.SettaTipoDocumenti(0);
    m2.SettaTipoDocumenti(0);
    ASSERT_TRUE(m1.ScriviRegistrazioneDocumento(p1.documento, QString::number(id)));
    try {
        m2.ScriviRegistrazioneDocumento(p2.documento, QString::number(id));
        FAIL() << "posted twice";
    } catch (const db::Error &e) {
        // Its protocol is taken by the other user's posting of this very
        // invoice: that is what is said.
        EXPECT_EQ(e.message(), QStringLiteral("Il documento risulta già contabilizzato da un altro utente: la "
                                              "registrazione non è stata memorizzata"));
    }
    ASSERT_TRUE(m1.ScriviRegistrazioneEffetti(p1.effetti, p1.scadenze, false));
    try {
        m2.ScriviRegistrazioneEffetti(p2.effetti, p2.scadenze, false);
        FAIL() << "bills posted twice";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains("1° rata risulta già contabilizzata")) << e.message().toStdString();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima + 2);
    EXPECT_EQ(scalar("SELECT IDPNOTA FROM FATTURE WHERE ID=?", {id}).toInt(), p1.documento.PNota.CodiceInterno);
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
    Preparato p1 = analizza(*dm, id, 1), p2 = analizza(d2, id, 1);
    ASSERT_TRUE(p1.errori.isEmpty()) << p1.errori.join(";").toStdString();
    posting::TContabilizzazioneDoc m1(nullptr, dm.get()), m2(nullptr, &d2);
    ASSERT_TRUE(m1.ScriviRegistrazioneDocumento(p1.documento, QString::number(id)));
    const int dopo = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    try {
        m2.ScriviRegistrazioneDocumento(p2.documento, QString::number(id));
        FAIL() << "posted twice";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().startsWith("Errore durante l'aggiornamento del documento da contabilizzare\r"));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), dopo);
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
    Preparato p = analizza(*dm, id, 2);
    ASSERT_TRUE(p.errori.isEmpty());
    ASSERT_EQ(p.scadenze.size(), 2u);
    auto m = motore(0, 2);
    ASSERT_TRUE(m->ScriviRegistrazioneEffetti(p.effetti, p.scadenze, true));
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {m_scad - 1}).toInt(), 4242);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {m_scad - 1}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT ID_CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=?", {m_scad}).toInt(),
              p.effetti.PNota.CodiceInterno);
    EXPECT_EQ(scalar("SELECT PAGATO FROM SCADCLI WHERE CODICEINTERNO=?", {m_scad}).toInt(), 1);
    EXPECT_EQ(p.effetti.PNota.Importo, I("610"));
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
    ASSERT_TRUE(p.errori.isEmpty());
    p.documento.Movimenti.front().ImportoTotale = I("1240");
    p.effetti.Movimenti.back().ImportoTotale = I("1200");
    const int prima = scalar("SELECT COUNT(*) FROM PNOTA").toInt();
    auto m = motore();
    try {
        m->ScriviRegistrazioneDocumento(p.documento, QString::number(id));
        FAIL() << "written";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), "La registrazione del documento n° 970 del 05/11/2026 presenta una squadratura di "
                               "20,00: non è stata memorizzata");
    }
    EXPECT_THROW(m->ScriviRegistrazioneEffetti(p.effetti, p.scadenze, false), ledger::ErroreSquadratura);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA").toInt(), prima);
    EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURE WHERE ID=?", {id}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO=? AND CONTABILIZZATO=1", {m_scad}).toInt(), 0);
}
