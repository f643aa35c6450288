// Invoicing delivery and goods-in notes: the headers built from a note, the
// transfers of notes into invoices, purchase invoices and credit notes, the
// reference and exemption texts, and a failure at each step leaving
// invoice and note as they were.

#include "documents/Fatturazione.h"
#include "documents/TDataModuleBruvoElab.h"
#include "platform/core/Formats.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"
#include "tests/orders/Fixture.h"
#include "tests/support/AttesaBlocco.h"

#include <QDate>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using platform::Importo;

// --- the texts without an archive ------------------------------------------------------

TEST(Riferimento, CutAtCarriageReturnsAndWidth)
{
    struct Caso {
        const char *testo;
        int larghezza;
        bool vuota;
        QStringList righe;
    } casi[] = {
        {"Rif. DDT 12", 40, false, {"Rif. DDT 12"}},
        {"abcdefghijKLMNOPQRSTuv", 10, false, {"abcdefghij", "KLMNOPQRST", "uv"}},
        {"abcdefghijKLMNOPQRST", 10, false, {"abcdefghij", "KLMNOPQRST"}},
        {"Rif. DDT 12\r\ndel 01/12", 40, false, {"Rif. DDT 12", "del 01/12"}},
        {"a\n\rb\r", 40, true, {"a", "b", ""}},
        {"uno\r\rdue", 0, false, {"uno", "", "due"}},
        {"", 10, true, {""}},
    };
    for (const Caso &c : casi)
        EXPECT_EQ(documents::RigheRiferimento(QString::fromLatin1(c.testo), c.larghezza, c.vuota), c.righe)
            << c.testo;
}

TEST(Riferimento, NoPrintMarkCustomerNameAndAmounts)
{
    const QStringList tag{"omaggio", "", "CAMPIONE"};
    EXPECT_EQ(documents::NotaNoStampa("", "Penna OMAGGIO", tag), "<NOSTAMPAFT>");
    EXPECT_EQ(documents::NotaNoStampa("vedi nota", "campione gratuito", tag), "vedi nota\r<NOSTAMPAFT>");
    EXPECT_EQ(documents::NotaNoStampa("vedi nota", "Tavolo", tag), "vedi nota");
    EXPECT_EQ(documents::NotaNoStampa("", "Tavolo", {}), "");

    EXPECT_EQ(documents::CodiceNegozio("Rossi cod. 12 - COD. 7"), "Rossi COD.NEG. 12 - COD. 7");
    EXPECT_EQ(documents::CodiceNegozio("Rossi"), "Rossi");

    EXPECT_EQ(documents::ImpostazioneImporto("77,47"), Importo::fromCents(7747));
    EXPECT_EQ(documents::ImpostazioneImporto("2.00"), Importo(2));
    EXPECT_EQ(documents::ImpostazioneImporto(""), Importo());
    EXPECT_EQ(documents::ImpostazioneImporto("due"), Importo());
}

// --- over the demo firm -------------------------------------------------------------------

// The order transfers' fixture (the data modules wired as the documents
// program wires them), with notes of series DX (sales) and CX (goods in)
// invoiced into the series FX and GX, numbered from 0001 in 2027.
class Fatturazione : public ordini::OrdiniTest {
protected:
    void SetUp() override
    {
        OrdiniTest::SetUp();
        sql("INSERT INTO LINEE (NOME, DESCRIZIONE, LINEADESTINAZIONE, RIFINFATT) "
            "VALUES ('DX', 'DDT prova', 'FX', 'Rif. DDT n. NUMERODOC del DATADOC')");
        sql("INSERT INTO LINEE (NOME, DESCRIZIONE, LINEADESTINAZIONE, RIFINFATT) "
            "VALUES ('CX', 'DDT carico prova', 'GX', 'DDT fornitore NUMERODOC del DATADOC')");
        sql("INSERT INTO LINEE (NOME, DESCRIZIONE, NCIFRENUMDOC) VALUES ('FX', 'Fatture prova', 4)");
        sql("INSERT INTO LINEE (NOME, DESCRIZIONE, NCIFRENUMDOC, ESTENSIONENUMERAZIONE) VALUES ('GX', 'Acquisti prova', 4, '/G')");
        for (const char *n : {"MinimoPerBollo", "ValBolli", "CodiceIVAEsenzione", "SpazDDTInFatt", "Tag1NoStampaFT",
                              "Tag2NoStampaFT", "Tag3NoStampaFT", "RagSocRifDDT", "AbilitaGestioneVeicoli",
                              "ScontiDaClienteFattura", "TestoEsenzione"})
            impostazione(n, QString());
    }
    // One row of a note: article, description, quantity, price, amount, VAT, note.
    struct Riga {
        const char *articolo, *descrizione, *quantita, *prezzo, *importo, *iva, *nota = nullptr;
    };
    static QVariant v(const char *t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); }
    void nota(bool carico, int id, const char *numero, std::initializer_list<Riga> righe, const char *trasporto = nullptr,
              const char *imballo = nullptr)
    {
        sql(QStringLiteral("INSERT INTO %1 (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, %2, "
                           "SPESETRASPORTO, SPESEIMBALLO) VALUES (?, ?, ?, '2027-01-20', ?, ?, ?, ?)")
                .arg(carico ? "DDTCAR" : "DDT", carico ? "CODICEFORNITORE" : "CODICECLIENTE"),
            {id, carico ? "CX" : "DX", carico ? "DDTC" : "DDT", numero, carico ? "F001" : "C001", v(trasporto),
             v(imballo)});
        int n = 1;
        for (const Riga &r : righe)
            sql(QStringLiteral("INSERT INTO %1 (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, UDM, QUANTITAINCIFRE, "
                               "PREZZOUNITARIO, IMPORTO, CODIVA, NOTE, RIFMOVMAG) VALUES (?, ?, ?, ?, 'PZ', ?, ?, ?, ?, ?, ?)")
                    .arg(carico ? "RIGHEDDTCAR" : "RIGHEDDT"),
                {id, n, v(r.articolo), v(r.descrizione), v(r.quantita), v(r.prezzo), v(r.importo), v(r.iva), v(r.nota),
                 r.articolo ? QVariant(id * 100 + n) : QVariant()}),
                ++n;
    }
    // The rows of an invoice as "NRIGA|ARTICLE|DESCRIPTION|QTY|AMOUNT|VAT|NOTE|MOVEMENT|NOTE_ID".
    QStringList righeDi(const QString &tabella, int id)
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITA, IMPORTO, CODIVA, NOTE, RIFMOVMAG, "
                                   "%1 AS RIF FROM %2 WHERE CODICEFATTURA=? ORDER BY NRIGA")
                        .arg(tabella == "RIGHE" ? "RIFDDT" : "RIFDDTCAR", tabella)));
        q.bind(0, id);
        auto n = [&](const char *c) { return q.isNull(c) ? QString() : q.asImporto(c).toCanonical(); };
        for (q.open(); !q.eof(); q.next())
            r << QStringList{q.asString("NRIGA"), q.asString("CODICEARTICOLO"), q.asString("DESCRIZIONE"), n("QUANTITA"),
                             n("IMPORTO"),        q.asString("CODIVA"),         q.asString("NOTE"),
                             q.asString("RIFMOVMAG"), q.asString("RIF")}
                     .join('|');
        return r;
    }
    QStringList descrizioni(const QString &tabella, int id)
    {
        QStringList d;
        for (const QString &r : righeDi(tabella, id))
            d << r.section('|', 2, 2);
        return d;
    }
    QString campo(const QString &sql, const QVariantList &p = {})
    {
        const QVariant x = scalar(sql, p);
        return x.isNull() ? QStringLiteral("-") : x.toString();
    }
    // The data modules of a second user, on the second session.
    documents::TDataModuleBruvoElab &secondoUtente()
    {
        if (!bruvo2) {
            altro();
            mag2 = std::make_unique<stock::TDataModuleMagF>(nullptr, sessione2.get());
            mag2->SettaInterlocutore(ui::interlocutore());
            mag2->MagazzinoCorrente = "1";
            mag2->CheckUltimaApertura();
            vusk2 = std::make_unique<stock::TDataModuleVusk>(nullptr, sessione2.get());
            vusk2->SettaInterlocutore(ui::interlocutore());
            vusk2->SettaDataModuleMagF(mag2.get());
            bruvo2 = std::make_unique<documents::TDataModuleBruvoElab>(nullptr, sessione2.get());
            bruvo2->SettaDataModuleMagF(mag2.get());
            bruvo2->SettaDataModuleVusk(vusk2.get());
            bruvo2->SettaInterlocutore(ui::interlocutore());
        }
        return *bruvo2;
    }
    void TearDown() override
    {
        bruvo2.reset();
        vusk2.reset();
        mag2.reset();
        OrdiniTest::TearDown();
    }
    void dueUtentiUnaNota();
    void numeriInOrdine(bool perData);
    std::unique_ptr<stock::TDataModuleMagF> mag2;
    std::unique_ptr<stock::TDataModuleVusk> vusk2;
    std::unique_ptr<documents::TDataModuleBruvoElab> bruvo2;
};

// Two users each make an invoice header from one note, then carry the note
// into it; the header made second is filled first. A header takes its
// number in the unit that gives it its first rows: the filled one takes
// the series' first number, the other one's transfer is refused and its
// header, left without rows, goes with no number taken; the same when the
// note is held by the other user's transfer at that very moment, or the
// series' turn cannot be had. The series keeps no empty invoice and no
// hole below its last number.
void Fatturazione::dueUtentiUnaNota()
{
    controllaInvarianti = true;
    documents::TDataModuleBruvoElab &altroUtente = secondoUtente();
    nota(false, 9720, "95", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(false, 9721, "96", {{"SED-NOCE", "Sedia", "2", "129", "258", "22"}});
    auto numero = [&](int id) { return campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {id}); };
    const int f = bruvo->GeneraTestataFTDaDDTI("9720", "31/01/2027", "FT");
    const int g = altroUtente.GeneraTestataFTDaDDTI("9720", "31/01/2027", "FT");
    ASSERT_GT(f, 0);
    ASSERT_GT(g, 0);
    EXPECT_EQ(numero(f), "-");
    EXPECT_EQ(numero(g), "-");
    ASSERT_EQ(altroUtente.GiraDDTSuFTI("9720", QString::number(g), 0), g);
    EXPECT_EQ(numero(g), "0001");
    script.expectMessage(ui::Kind::Error, "Attenzione: il DDT ID 9720 è già stato fatturato");
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9720", QString::number(f), 0), 0);
    EXPECT_TRUE(script.log().last().contains(
        QStringLiteral("La fattura ID %1 (numero -), rimasta senza righe, è stata eliminata.").arg(f)))
        << script.log().last().toStdString();
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE WHERE ID=?", {f}), "0");
    EXPECT_EQ(campo("SELECT FATTURATO || '|' || IDFATTURA || '|' || NUMEROFATTURA FROM DDT WHERE ID=9720"),
              QStringLiteral("1|%1|0001").arg(g));

    // The next note: two headers again; the first user's transfer meets the
    // note held by the second user's, then the series' turn held: refused,
    // its header gone, no number taken.
    const int h = altroUtente.GeneraTestataFTDaDDTI("9721", "31/01/2027", "FT");
    const int k = bruvo->GeneraTestataFTDaDDTI("9721", "31/01/2027", "FT");
    vusk->AttesaTurnoSecondi = 1;
    {
        db::Transaction inCorso(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
        inCorso.start();
        altro().Archivio().execute("UPDATE DDT SET FATTURATO=FATTURATO WHERE ID=9721", &inCorso);
        script.expectMessage(ui::Kind::Error, "in uso da un altro utente: riprovare tra qualche istante");
        EXPECT_EQ(bruvo->GiraDDTSuFTI("9721", QString::number(k), 0), 0);
        EXPECT_TRUE(script.log().last().contains("rimasta senza righe")) << script.log().last().toStdString();
        inCorso.rollback();
    }
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE WHERE ID=?", {k}), "0");
    const int m = bruvo->GeneraTestataFTDaDDTI("9721", "31/01/2027", "FT");
    {
        // The series' turn held by the other user: every numbering road
        // numbers nothing and says so in the user's words, the header
        // waiting for its number gone with the refused transfer.
        db::Transaction turno(altro().Archivio(), db::TransactionParams::concurrencyNoWait());
        turno.start();
        altro().Archivio().execute("UPDATE NUMERAZIONEASSEGNAZIONE SET LINEA=LINEA WHERE TABELLA='FATTURE' AND LINEA='FX'",
                                   &turno);
        const QString occupata = "Un altro utente sta numerando un documento della serie FX: nessun numero è stato "
                                 "assegnato. Riprovare tra qualche istante.";
        auto detto = [&] {
            const QString t = script.log().last();
            EXPECT_FALSE(t.contains("Errore interno") || t.contains("deadlock") || t.contains("conflict"))
                << t.toStdString();
            return t;
        };
        script.expectMessage(ui::Kind::Error, occupata);
        EXPECT_EQ(bruvo->GiraDDTSuFTI("9721", QString::number(m), 0), 0);
        EXPECT_TRUE(detto().contains(
            occupata + QStringLiteral("\nLa fattura ID %1 (numero -), rimasta senza righe, è stata eliminata.").arg(m)));
        const QString fatture = campo("SELECT COUNT(*) || '|' || COALESCE(MAX(ID), 0) FROM FATTURE");
        script.expectMessage(ui::Kind::Error, occupata);
        EXPECT_EQ(bruvo->FatturaDaDDTI("9721", "31/01/2027", "FT", 0), 0);
        EXPECT_TRUE(detto().contains(occupata));
        QString chiave;
        script.expectMessage(ui::Kind::Error, occupata);
        EXPECT_FALSE(vusk->InserisciTestataFattura(chiave, "FX", QDate(2027, 1, 31), "FT"));
        EXPECT_TRUE(detto().contains(occupata));
        EXPECT_EQ(campo("SELECT COUNT(*) || '|' || COALESCE(MAX(ID), 0) FROM FATTURE"), fatture);
        turno.rollback();
    }
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE WHERE ID=?", {m}), "0");
    EXPECT_EQ(campo("SELECT FATTURATO FROM DDT WHERE ID=9721"), "0");
    ASSERT_EQ(altroUtente.GiraDDTSuFTI("9721", QString::number(h), 0), h);
    EXPECT_EQ(numero(h), "0002");
    EXPECT_EQ(campo("SELECT LIST(NDOCUMENTO, ',') FROM (SELECT NDOCUMENTO FROM FATTURE WHERE LINEA='FX' "
                    "ORDER BY NDOCUMENTO)"),
              "0001,0002");
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE F WHERE LINEA='FX' AND NOT EXISTS "
                    "(SELECT 1 FROM RIGHE R WHERE R.CODICEFATTURA=F.ID)"),
              "0");

    // A header numbered when it was made (by the invoice window's road): a
    // transfer into it that is refused leaves it, since taking it away
    // would leave its number a hole below the series' last; it is filled
    // by the next note.
    nota(false, 9722, "97", {{"SED-NOCE", "Sedia", "1", "129", "129", "22"}});
    QString chiave;
    ASSERT_TRUE(vusk->InserisciTestataFattura(chiave, "FX", QDate(2027, 1, 31), "FT"));
    sql("UPDATE FATTURE SET CODICECLIENTE='C001' WHERE ID=?", {chiave});
    EXPECT_EQ(numero(chiave.toInt()), "0003");
    const int ultima = bruvo->FatturaDaDDTI("9722", "31/01/2027", "FT", 0);
    EXPECT_EQ(numero(ultima), "0004");
    script.expectMessage(ui::Kind::Error, "Attenzione: il DDT ID 9720 è già stato fatturato");
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9720", chiave, 0), 0);
    EXPECT_FALSE(script.log().last().contains("eliminata")) << script.log().last().toStdString();
    EXPECT_EQ(numero(chiave.toInt()), "0003");
    nota(false, 9723, "98", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9723", chiave, 0), chiave.toInt());
    EXPECT_EQ(campo("SELECT LIST(NDOCUMENTO, ',') FROM (SELECT NDOCUMENTO FROM FATTURE WHERE LINEA='FX' "
                    "ORDER BY NDOCUMENTO)"),
              "0001,0002,0003,0004");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, TwoUsersInvoicingOneNoteLeaveNoEmptyNumberedInvoice)
{
    dueUtentiUnaNota();
}

class FatturazioneServer : public Fatturazione {
protected:
    FatturazioneServer() { suServer = true; }
};

TEST_F(FatturazioneServer, TwoUsersInvoicingOneNoteLeaveNoEmptyNumberedInvoice)
{
    dueUtentiUnaNota();
}

// A series' numbers never repeat, leave no hole and rise with their dates,
// in either numbering (per year, or on from the latest date), whoever makes
// and fills the headers: headers made from notes wait for their numbers
// (given when they are filled) without counting as the series' latest
// date; a document dated before the series' last numbered one is refused,
// naming it, with nothing of its own written.
void Fatturazione::numeriInOrdine(bool perData)
{
    controllaInvarianti = true;
    sql("UPDATE LINEE SET INCREMENTONUMDOCDATAPIUREC=? WHERE NOME='FX'", {perData ? 1 : 0});
    documents::TDataModuleBruvoElab &altroUtente = secondoUtente();
    for (int id = 9801; id <= 9810; ++id)
        nota(false, id, QByteArray::number(id).constData(), {{"SED-NOCE", "Sedia", "1", "129", "129", "22"}});
    auto numero = [&](int id) { return campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {id}); };
    auto serie = [&] {
        return campo("SELECT LIST(N, ',') FROM (SELECT NDOCUMENTO || '@' || LPAD(EXTRACT(DAY FROM DATADOCUMENTO), 2, "
                     "'0') || '/' || LPAD(EXTRACT(MONTH FROM DATADOCUMENTO), 2, '0') AS N FROM FATTURE WHERE "
                     "LINEA='FX' ORDER BY DATADOCUMENTO, NDOCUMENTO)");
    };
    ASSERT_GT(bruvo->FatturaDaDDTI("9801", "21/01/2027", "FT", 0), 0);
    ASSERT_GT(bruvo->FatturaDaDDTI("9802", "25/01/2027", "FT", 0), 0);
    // Headers of both users waiting for their rows.
    const int h27 = bruvo->GeneraTestataFTDaDDTI("9803", "27/01/2027", "FT");
    const int h29 = altroUtente.GeneraTestataFTDaDDTI("9804", "29/01/2027", "FT");
    const int h31 = altroUtente.GeneraTestataFTDaDDTI("9805", "31/01/2027", "FT");
    ASSERT_GT(h27, 0);
    ASSERT_GT(h29, 0);
    ASSERT_GT(h31, 0);
    QString prossimo;
    vusk->ProssimoNumeroFattura("FX", prossimo, QDate(2027, 1, 29));
    EXPECT_EQ(prossimo, "0003");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9803", QString::number(h27), 0), h27);
    ASSERT_EQ(altroUtente.GiraDDTSuFTI("9804", QString::number(h29), 0), h29);
    EXPECT_EQ(numero(h27), "0003");
    EXPECT_EQ(numero(h29), "0004");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9805", QString::number(h31), 0), h31);
    EXPECT_EQ(serie(), "0001@21/01,0002@25/01,0003@27/01,0004@29/01,0005@31/01");

    // Made for 01/02 and 03/02, the later filled first: the earlier one
    // cannot be numbered after it. Refused, its header (still without a
    // number and rows) gone, the note free.
    const int h01 = bruvo->GeneraTestataFTDaDDTI("9806", "01/02/2027", "FT");
    const int h03 = altroUtente.GeneraTestataFTDaDDTI("9807", "03/02/2027", "FT");
    ASSERT_EQ(altroUtente.GiraDDTSuFTI("9807", QString::number(h03), 0), h03);
    EXPECT_EQ(numero(h03), "0006");
    const QString rifiuto = "Impossibile numerare il documento del %1 nella serie FX: l'ultimo numero della serie è "
                            "%2 del %3 e un numero successivo non può avere una data anteriore";
    script.expectMessage(ui::Kind::Error, rifiuto.arg("01/02/2027", "0006", "03/02/2027"));
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9806", QString::number(h01), 0), 0);
    EXPECT_TRUE(script.log().last().contains(
        QStringLiteral("La fattura ID %1 (numero -), rimasta senza righe, è stata eliminata.").arg(h01)))
        << script.log().last().toStdString();
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE WHERE ID=?", {h01}), "0");
    EXPECT_EQ(campo("SELECT FATTURATO FROM DDT WHERE ID=9806"), "0");

    // Dated before the last numbered one, refused on every road before
    // anything is written; on its date, numbered.
    const QString fatture = campo("SELECT COUNT(*) FROM FATTURE");
    script.expectMessage(ui::Kind::Error, rifiuto.arg("02/02/2027", "0006", "03/02/2027"));
    EXPECT_EQ(bruvo->GeneraTestataFTDaDDTI("9806", "02/02/2027", "FT"), 0);
    script.expectMessage(ui::Kind::Error, rifiuto.arg("02/02/2027", "0006", "03/02/2027"));
    EXPECT_EQ(altroUtente.FatturaDaDDTI("9806", "02/02/2027", "FT", 0), 0);
    QString chiave;
    script.expectMessage(ui::Kind::Error, rifiuto.arg("02/02/2027", "0006", "03/02/2027"));
    EXPECT_FALSE(vusk->InserisciTestataFattura(chiave, "FX", QDate(2027, 2, 2), "FT"));
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE"), fatture);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM RIGHE WHERE RIFDDT=9806"), "0");
    ASSERT_GT(bruvo->FatturaDaDDTI("9806", "03/02/2027", "FT", 0), 0);

    // A new year: per year the series starts again, and the old year still
    // takes its own later dates; on from the latest date it goes on, and an
    // earlier date is refused.
    ASSERT_GT(altroUtente.FatturaDaDDTI("9808", "05/01/2028", "FT", 0), 0);
    if (perData) {
        script.expectMessage(ui::Kind::Error, rifiuto.arg("04/02/2027", "0008", "05/01/2028"));
        EXPECT_EQ(bruvo->FatturaDaDDTI("9809", "04/02/2027", "FT", 0), 0);
        EXPECT_EQ(serie(), "0001@21/01,0002@25/01,0003@27/01,0004@29/01,0005@31/01,0006@03/02,0007@03/02,0008@05/01");
    } else {
        ASSERT_GT(bruvo->FatturaDaDDTI("9809", "04/02/2027", "FT", 0), 0);
        EXPECT_EQ(serie(), "0001@21/01,0002@25/01,0003@27/01,0004@29/01,0005@31/01,0006@03/02,0007@03/02,0008@04/02,"
                           "0001@05/01");
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, NumbersNeverRepeatAndRiseWithTheirDatesPerYear)
{
    numeriInOrdine(false);
}

TEST_F(Fatturazione, NumbersNeverRepeatAndRiseWithTheirDatesFromTheLatestDate)
{
    numeriInOrdine(true);
}

TEST_F(FatturazioneServer, NumbersNeverRepeatAndRiseWithTheirDatesPerYear)
{
    numeriInOrdine(false);
}

TEST_F(FatturazioneServer, NumbersNeverRepeatAndRiseWithTheirDatesFromTheLatestDate)
{
    numeriInOrdine(true);
}

// An invoice has one buyer: the transfer refuses a note billed to another
// party than the invoice's, with nothing written (a purchase invoice the
// same for another supplier); the note's billing party, when it names
// one, is what counts. One invoice from several notes is refused whole.
// An invoice made from a note waits for the number the note's transfer
// gives it, under its series' turn and in its dates' order. An order's rows,
// whole or one by one, are not carried into it before that: numbered later
// than an invoice of a later date it could never be, and it would stay with
// its goods and no number. Once the note is in, the order follows. In either
// numbering of the series.
TEST_F(Fatturazione, AnOrderWaitsForTheNumberOfAnInvoiceMadeFromANote)
{
    for (const bool perData : {false, true}) {
        SCOPED_TRACE(perData ? "on from the latest date" : "per year");
        for (const char *t : {"RIGHE", "FATTURE WHERE LINEA='FX'", "MOVORD", "RIGHEORDC", "ORDC", "RIGHEDDT",
                              "DDT WHERE LINEA='DX'"})
            sql(QStringLiteral("DELETE FROM %1").arg(t));
        sql("UPDATE LINEE SET INCREMENTONUMDOCDATAPIUREC=? WHERE NOME='FX'", {perData ? 1 : 0});
        for (int id = 9901; id <= 9904; ++id)
            nota(false, id, QByteArray::number(id).constData(), {{"SED-NOCE", "Sedia", "1", "129", "129", "22"}});
        ordine(900, true, "C001", {{"SED-NOCE", "2", "10", "20"}});
        auto numero = [&](int id) { return campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {id}); };
        auto serie = [&] {
            return campo("SELECT LIST(N, ',') FROM (SELECT COALESCE(NDOCUMENTO, '-') || '@' || "
                         "LPAD(EXTRACT(DAY FROM DATADOCUMENTO), 2, '0') AS N FROM FATTURE WHERE LINEA='FX' "
                         "ORDER BY DATADOCUMENTO, NDOCUMENTO)");
        };
        ASSERT_GT(bruvo->FatturaDaDDTI("9901", "21/01/2027", "FT", 0), 0);
        const int h27 = bruvo->GeneraTestataFTDaDDTI("9902", "27/01/2027", "FT");
        ASSERT_GT(h27, 0);
        const QString rifiuto = QStringLiteral("Impossibile riportare nella fattura ID %1: la fattura non ha ancora un "
                                               "numero, che riceve con il riporto del DDT da cui è stata creata. "
                                               "Riportare prima il DDT nella fattura, poi l'ordine.")
                                    .arg(h27);
        const qint64 m = movimento(900, 1);
        script.expectMessage(ui::Kind::Error, rifiuto);
        EXPECT_FALSE(salva(bruvo->RiportaTuttoFTC(QString::number(h27), "900", true)));
        script.expectMessage(ui::Kind::Error, rifiuto);
        EXPECT_FALSE(salva(bruvo->RiportaTuttoFTC(QString::number(h27), "900", false)));
        script.expectMessage(ui::Kind::Error, rifiuto);
        EXPECT_FALSE(salva(bruvo->RiportaRigaFTC(QString::number(h27),
                                                 selezione(m, "SED-NOCE", "2", "0", "2", "0", "0"), "S")));
        sessione->IBTransaction1.commitRetaining(); // the window saves
        EXPECT_EQ(righe("RIGHE", h27), QStringList());
        EXPECT_EQ(mov(m), "2 0 0 -");
        // A later invoice, then the note's transfer refused for its date:
        // the header, still empty, goes; no invoice is left unnumbered.
        ASSERT_GT(bruvo->FatturaDaDDTI("9903", "29/01/2027", "FT", 0), 0);
        script.expectMessage(ui::Kind::Error, "Impossibile numerare il documento del 27/01/2027 nella serie FX");
        EXPECT_EQ(bruvo->GiraDDTSuFTI("9902", QString::number(h27), 0), 0);
        EXPECT_EQ(serie(), "0001@21,0002@29");

        // The note first (numbered by a transfer the window's snapshot does
        // not see), then the order.
        const int h31 = bruvo->GeneraTestataFTDaDDTI("9904", "31/01/2027", "FT");
        sessione->IBTransaction1.commitRetaining();
        ASSERT_EQ(bruvo->GiraDDTSuFTI("9904", QString::number(h31), 0), h31);
        EXPECT_EQ(numero(h31), "0003");
        ASSERT_TRUE(salva(bruvo->RiportaTuttoFTC(QString::number(h31), "900", true)));
        rinnovaSessione();
        ASSERT_TRUE(vusk->CalcolaTotaliFattura(QString::number(h31), true)); // as the window does
        EXPECT_EQ(mov(m), "2 2 0 -");
        EXPECT_EQ(campo("SELECT COUNT(*) FROM RIGHE WHERE CODICEFATTURA=? AND RIFMOVORD=?", {h31, m}), "1");
        EXPECT_EQ(serie(), "0001@21,0002@29,0003@31");
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, ANoteOfAnotherPartyIsNotTransferred)
{
    controllaInvarianti = true;
    nota(false, 9700, "90", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(false, 9701, "91", {{"SED-NOCE", "Sedia", "6", "129", "774", "22"}}, "10");
    sql("UPDATE DDT SET CODICECLIENTE='C002' WHERE ID=9701");
    const int f = bruvo->FatturaDaDDTI("9700", "31/01/2027", "FT", 0);
    ASSERT_GT(f, 0);
    const QStringList righe = righeDi("RIGHE", f);
    const QString testata = "SELECT SPESETRASPORTO || '|' || TOTALEDOCUMENTO FROM FATTURE WHERE ID=?";
    const QString prima = campo(testata, {f});
    const QString nota9701 = "SELECT COALESCE(FATTURATO, 0) || '|' || COALESCE(IDFATTURA, 0) FROM DDT WHERE ID=9701";
    script.expectMessage(ui::Kind::Error,
                         QStringLiteral("Il DDT ID 9701 è intestato a C002, la fattura ID %1 a C001: una fattura ha un "
                                        "solo intestatario.")
                             .arg(f));
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9701", QString::number(f), 0), 0);
    EXPECT_EQ(righeDi("RIGHE", f), righe);
    EXPECT_EQ(campo(testata, {f}), prima);
    EXPECT_EQ(campo(nota9701), "0|0");
    // Billed to C001, it goes in.
    sql("UPDATE DDT SET CODICEINTESTATARIOFATT='C001' WHERE ID=9701");
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9701", QString::number(f), 0), f);
    EXPECT_EQ(campo(nota9701), QStringLiteral("1|%1").arg(f));

    // A goods-in note of another supplier.
    nota(true, 9702, "B-90", {{"SED-NOCE", "Sedia", "1", "80", "80", "22"}});
    nota(true, 9703, "B-91", {{"SED-NOCE", "Sedia", "2", "80", "160", "22"}});
    sql("UPDATE DDTCAR SET CODICEFORNITORE='F002' WHERE ID=9703");
    const int h = bruvo->GeneraTestataFTCarDaDDTCarI("9702", "31/01/2027", "FF");
    ASSERT_EQ(bruvo->GiraDDTCarSuFTCarI("9702", QString::number(h), 0), h);
    script.expectMessage(ui::Kind::Error,
                         QStringLiteral("Il DDT di carico ID 9703 è intestato a F002, la fattura di carico ID %1 a F001")
                             .arg(h));
    EXPECT_EQ(bruvo->GiraDDTCarSuFTCarI("9703", QString::number(h), 0), 0);
    EXPECT_EQ(righeDi("RIGHEFATTURECAR", h).size(), 2);
    EXPECT_EQ(campo("SELECT COALESCE(FATTURATO, 0) FROM DDTCAR WHERE ID=9703"), "0");

    // Several notes into one invoice by one call: one of another party, or
    // one named twice, and nothing is written.
    nota(false, 9704, "92", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(false, 9705, "93", {{"SED-NOCE", "Sedia", "1", "129", "129", "22"}});
    sql("UPDATE DDT SET CODICECLIENTE='C002' WHERE ID=9705");
    const QString fatture = "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) || '|' || "
                            "(SELECT SUM(COALESCE(FATTURATO, 0)) FROM DDT) FROM FATTURE";
    const QString stato = campo(fatture);
    script.expectMessage(ui::Kind::Error, "Il DDT ID 9705 è intestato a C002, la fattura ID ");
    EXPECT_EQ(bruvo->FatturaDaDDTI(QStringList{"9704", "9705"}, "31/01/2027", "FT", 0), 0);
    EXPECT_EQ(campo(fatture), stato);
    script.expectMessage(ui::Kind::Error, "Il DDT ID 9704 è indicato più volte");
    EXPECT_EQ(bruvo->FatturaDaDDTI(QStringList{"9704", " 9704"}, "31/01/2027", "FT", 0), 0);
    EXPECT_EQ(campo(fatture), stato);
    // Two notes of one party: one invoice, numbered on.
    sql("UPDATE DDT SET CODICECLIENTE='C001' WHERE ID=9705");
    const int g = bruvo->FatturaDaDDTI(QStringList{"9704", "9705"}, "31/01/2027", "FT", 0);
    ASSERT_GT(g, 0);
    EXPECT_EQ(campo("SELECT LIST(DISTINCT IDFATTURA) FROM DDT WHERE ID IN (9704, 9705)"), QString::number(g));
    EXPECT_EQ(campo("SELECT TOTALEDOCUMENTO FROM FATTURE WHERE ID=?", {g}), "999.18");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// An invoice has one payment term, from one date, and the header discount
// that comes with it: notes of one customer under two terms, or one term
// from two dates, are refused by the one call that would merge them, with
// nothing written.
TEST_F(Fatturazione, NotesUnderTwoPaymentTermsMakeNoInvoice)
{
    controllaInvarianti = true;
    nota(false, 9711, "95", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(false, 9712, "96", {{"SED-NOCE", "Sedia", "2", "129", "258", "22"}});
    sql("UPDATE DDT SET CODICEPAGAMENTO=1 WHERE ID=9711");
    sql("UPDATE DDT SET CODICEPAGAMENTO=2 WHERE ID=9712");
    const QString fatture = "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) || '|' || "
                            "(SELECT SUM(COALESCE(FATTURATO, 0)) FROM DDT) FROM FATTURE";
    const QString stato = campo(fatture);
    for (const QStringList &note : {QStringList{"9711", "9712"}, QStringList{"9712", "9711"}}) {
        script.expectMessage(ui::Kind::Error,
                             QStringLiteral("Il DDT ID %1 ha il pagamento %2, il DDT ID %3 il pagamento %4: una fattura "
                                            "ha un solo pagamento e un solo sconto di testata. Nessuna fattura creata.")
                                 .arg(note[1], QString(note[1] == "9711" ? "1" : "2"), note[0], QString(note[0] == "9711" ? "1" : "2")));
        EXPECT_EQ(bruvo->FatturaDaDDTI(note, "31/01/2027", "FT", 0), 0);
        EXPECT_EQ(campo(fatture), stato);
    }
    // A note without a term beside one with a term is refused too.
    sql("UPDATE DDT SET CODICEPAGAMENTO=NULL WHERE ID=9712");
    script.expectMessage(ui::Kind::Error, "Il DDT ID 9712 ha il pagamento non impostato, il DDT ID 9711 il pagamento 1");
    EXPECT_EQ(bruvo->FatturaDaDDTI(QStringList{"9711", "9712"}, "31/01/2027", "FT", 0), 0);
    EXPECT_EQ(campo(fatture), stato);
    // One term from two dates: the instalments would fall due from the
    // first note's alone.
    sql("UPDATE DDT SET CODICEPAGAMENTO=1, DECORRENZAPAGAMENTO='2027-02-28' WHERE ID=9712");
    script.expectMessage(ui::Kind::Error,
                         "Il DDT ID 9712 ha la decorrenza del pagamento 28/02/2027, il DDT ID 9711 la decorrenza non "
                         "impostata: una fattura ha una sola decorrenza del pagamento. Nessuna fattura creata.");
    EXPECT_EQ(bruvo->FatturaDaDDTI(QStringList{"9711", "9712"}, "31/01/2027", "FT", 0), 0);
    EXPECT_EQ(campo(fatture), stato);
    sql("UPDATE DDT SET DECORRENZAPAGAMENTO='2027-01-31' WHERE ID=9711");
    script.expectMessage(ui::Kind::Error, "Il DDT ID 9712 ha la decorrenza del pagamento 28/02/2027, il DDT ID 9711 la "
                                          "decorrenza 31/01/2027");
    EXPECT_EQ(bruvo->FatturaDaDDTI(QStringList{"9711", "9712"}, "31/01/2027", "FT", 0), 0);
    EXPECT_EQ(campo(fatture), stato);
    // One term from one date: one invoice, due from that date.
    sql("UPDATE DDT SET DECORRENZAPAGAMENTO='2027-01-31' WHERE ID=9712");
    const int f = bruvo->FatturaDaDDTI(QStringList{"9711", "9712"}, "31/01/2027", "FT", 0);
    ASSERT_GT(f, 0);
    EXPECT_EQ(campo("SELECT LIST(DISTINCT IDFATTURA) FROM DDT WHERE ID IN (9711, 9712)"), QString::number(f));
    EXPECT_EQ(campo("SELECT PAGAMENTO || '|' || DECORRENZAPAGAMENTO FROM FATTURE WHERE ID=?", {f}), "1|2027-01-31");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// One currency at one rate, one letter of intent: notes that differ in
// them are not merged into one invoice by the one call; notes in the home
// currency whose rate was stored or not are one.
TEST_F(Fatturazione, NotesInTwoCurrenciesOrUnderTwoLettersOfIntentMakeNoInvoice)
{
    controllaInvarianti = true;
    nota(false, 9721, "97", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(false, 9722, "98", {{"SED-NOCE", "Sedia", "2", "129", "258", "22"}});
    const QString fatture = "SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM RIGHE) || '|' || "
                            "(SELECT SUM(COALESCE(FATTURATO, 0)) FROM DDT) FROM FATTURE";
    const QString stato = campo(fatture);
    const struct {
        const char *prima, *seconda, *messaggio;
    } casi[] = {
        {"DIVISA=NULL, CAMBIO=NULL", "DIVISA=2, CAMBIO=1.1",
         "Il DDT ID 9722 è in valuta 2 al cambio 1,1, il DDT ID 9721 in valuta 0 al cambio 0: una fattura ha una sola "
         "valuta e un solo cambio. Nessuna fattura creata."},
        {"DIVISA=2, CAMBIO=1.1", "DIVISA=2, CAMBIO=1.2", "Il DDT ID 9722 è in valuta 2 al cambio 1,2, il DDT ID 9721 "
                                                         "in valuta 2 al cambio 1,1"},
        {"PROTOCOLLOESAGENZIAENTRATE='P1', DATAPROTESAGENZIAENTRATE='2027-01-10'",
         "PROTOCOLLOESAGENZIAENTRATE='P2', DATAPROTESAGENZIAENTRATE='2027-01-10'",
         "Il DDT ID 9722: dichiarazione d'intento P2 del 10/01/2027; il DDT ID 9721: dichiarazione d'intento P1 del "
         "10/01/2027. Una fattura cita una sola dichiarazione d'intento. Nessuna fattura creata."},
        {"PROTOCOLLOESAGENZIAENTRATE='P1', DATAPROTESAGENZIAENTRATE='2027-01-10'", "PROTOCOLLOESAGENZIAENTRATE=NULL",
         "Il DDT ID 9722: nessuna dichiarazione d'intento; il DDT ID 9721: dichiarazione d'intento P1"},
    };
    const QString pulisci = "UPDATE DDT SET DIVISA=NULL, CAMBIO=NULL, PROTOCOLLOESAGENZIAENTRATE=NULL, "
                            "DATAPROTESAGENZIAENTRATE=NULL WHERE ID IN (9721, 9722)";
    for (const auto &c : casi) {
        SCOPED_TRACE(c.seconda);
        sql(pulisci);
        sql(QStringLiteral("UPDATE DDT SET %1 WHERE ID=9721").arg(QLatin1String(c.prima)));
        sql(QStringLiteral("UPDATE DDT SET %1 WHERE ID=9722").arg(QLatin1String(c.seconda)));
        script.expectMessage(ui::Kind::Error, QString::fromUtf8(c.messaggio));
        EXPECT_EQ(bruvo->FatturaDaDDTI(QStringList{"9721", "9722"}, "31/01/2027", "FT", 0), 0);
        EXPECT_EQ(campo(fatture), stato);
    }
    // The same by header and transfer: the note carried into an invoice in
    // another currency, or under another letter, is refused and the
    // invoice keeps what it had.
    sql(pulisci);
    sql("UPDATE DDT SET DIVISA=2, CAMBIO=1.1 WHERE ID=9722");
    const int h = bruvo->GeneraTestataFTDaDDTI("9721", "31/01/2027", "FT");
    ASSERT_GT(h, 0);
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9721", QString::number(h), 0), h);
    const QString righe = "SELECT COUNT(*) || '|' || (SELECT TOTALEDOCUMENTO FROM FATTURE WHERE ID=?) || '|' || "
                          "(SELECT COALESCE(FATTURATO, 0) FROM DDT WHERE ID=9722) FROM RIGHE WHERE CODICEFATTURA=?";
    const QString prima = campo(righe, {h, h});
    script.expectMessage(ui::Kind::Error, QStringLiteral("Il DDT ID 9722 è in valuta 2 al cambio 1,1, la fattura ID %1 in "
                                                         "valuta 0 al cambio 0: una fattura ha una sola valuta e un "
                                                         "solo cambio. Il documento non è stato riversato.")
                                              .arg(h));
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9722", QString::number(h), 0), 0);
    EXPECT_EQ(campo(righe, {h, h}), prima);
    sql(pulisci);
    sql("UPDATE DDT SET PROTOCOLLOESAGENZIAENTRATE='P''2', DATAPROTESAGENZIAENTRATE='2027-01-10' WHERE ID=9722");
    script.expectMessage(ui::Kind::Error, QStringLiteral("Il DDT ID 9722: dichiarazione d'intento P´2 del 10/01/2027; "
                                                         "la fattura ID %1: nessuna dichiarazione d'intento.")
                                              .arg(h));
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9722", QString::number(h), 0), 0);
    EXPECT_EQ(campo(righe, {h, h}), prima);
    // The home currency, its rate stored on one note only: one invoice, by
    // either road.
    sql(pulisci);
    sql("UPDATE DDT SET DIVISA=0, CAMBIO=1 WHERE ID=9722");
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9722", QString::number(h), 0), h);
    nota(false, 9723, "99", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(false, 9724, "100", {{"SED-NOCE", "Sedia", "2", "129", "258", "22"}});
    sql("UPDATE DDT SET DIVISA=0, CAMBIO=1 WHERE ID=9724");
    const int f = bruvo->FatturaDaDDTI(QStringList{"9723", "9724"}, "31/01/2027", "FT", 0);
    ASSERT_GT(f, 0);
    EXPECT_EQ(campo("SELECT LIST(DISTINCT IDFATTURA) FROM DDT WHERE ID IN (9723, 9724)"), QString::number(f));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// Goods-in notes keep the currency and rate of the invoice or credit note
// made from them, and the refusal names the document the note was carried
// into; one letter of intent is one, its protocol stored with the
// apostrophe or with the accent the headers store.
TEST_F(Fatturazione, GoodsInNotesInForeignCurrencyAndOneLetterSpelledTwoWays)
{
    controllaInvarianti = true;
    nota(true, 9731, "C-31", {{"SED-NOCE", "Sedia", "1", "80", "80", "22"}});
    nota(true, 9732, "C-32", {{"SED-NOCE", "Sedia", "2", "80", "160", "22"}});
    nota(true, 9733, "C-33", {{"SED-NOCE", "Sedia", "1", "80", "80", "22"}});
    sql("UPDATE DDTCAR SET DIVISA=2, CAMBIO=1.1 WHERE ID=9731");
    sql("UPDATE DDTCAR SET DIVISA=2, CAMBIO=1.25, PROTOCOLLOESAGENZIAENTRATE='P''9', "
        "DATAPROTESAGENZIAENTRATE='2027-01-10' WHERE ID=9733");
    const QString nota9732 = "SELECT COALESCE(FATTURATO, 0) || '|' || COALESCE(IDFATTURA, 0) FROM DDTCAR WHERE ID=9732";
    const struct {
        const char *nota, *documento;
        std::function<int()> testata;
        std::function<int(const QString &, const QString &)> gira;
        const char *righe;
    } casi[] = {
        {"9731", "la fattura di carico ID %1 in valuta 2 al cambio 1,1",
         [&] { return bruvo->GeneraTestataFTCarDaDDTCarI("9731", "31/01/2027", "FF"); },
         [&](const QString &n, const QString &f) { return bruvo->GiraDDTCarSuFTCarI(n, f, 0); }, "RIGHEFATTURECAR"},
        {"9733", "la nota credito ID %1 in valuta 2 al cambio 1,25",
         [&] { return bruvo->GeneraTestataNotaCredDaDDTCarI("9733", "31/01/2027", "NC"); },
         [&](const QString &n, const QString &f) { return bruvo->GiraDDTCarSuNotaCredI(n, f, 0); }, "RIGHE"},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.nota);
        // The header made from the note takes its currency and rate: its
        // first transfer goes in.
        const int h = c.testata();
        ASSERT_GT(h, 0);
        ASSERT_EQ(c.gira(QString::fromLatin1(c.nota), QString::number(h)), h);
        const QStringList righe = righeDi(QString::fromLatin1(c.righe), h);
        // A note in the home currency does not.
        script.expectMessage(ui::Kind::Error,
                             QStringLiteral("Il DDT di carico ID 9732 è in valuta 0 al cambio 0, %1: una fattura ha una "
                                            "sola valuta e un solo cambio. Il documento non è stato riversato.")
                                 .arg(QString::fromUtf8(c.documento).arg(h)));
        EXPECT_EQ(c.gira(QStringLiteral("9732"), QString::number(h)), 0);
        EXPECT_EQ(righeDi(QString::fromLatin1(c.righe), h), righe);
        EXPECT_EQ(campo(nota9732), "0|0");
    }

    // One letter, its protocol stored as typed on one note and with the
    // accent on the other: one invoice, by the one call and by header and
    // transfer alike, its header holding the protocol with the accent.
    nota(false, 9734, "101", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(false, 9735, "102", {{"SED-NOCE", "Sedia", "2", "129", "258", "22"}});
    nota(false, 9736, "103", {{"SED-NOCE", "Sedia", "1", "129", "129", "22"}});
    nota(false, 9737, "104", {{"SED-NOCE", "Sedia", "1", "129", "129", "22"}});
    sql("UPDATE DDT SET PROTOCOLLOESAGENZIAENTRATE='P''5', DATAPROTESAGENZIAENTRATE='2027-01-10' "
        "WHERE ID IN (9734, 9736)");
    sql(QStringLiteral("UPDATE DDT SET PROTOCOLLOESAGENZIAENTRATE='P\u00B45', DATAPROTESAGENZIAENTRATE='2027-01-10' "
                       "WHERE ID IN (9735, 9737)"));
    const int f = bruvo->FatturaDaDDTI(QStringList{"9734", "9735"}, "31/01/2027", "FT", 0);
    ASSERT_GT(f, 0);
    EXPECT_EQ(campo("SELECT LIST(DISTINCT IDFATTURA) FROM DDT WHERE ID IN (9734, 9735)"), QString::number(f));
    EXPECT_EQ(campo("SELECT PROTOCOLLOESAGENZIAENTRATE FROM FATTURE WHERE ID=?", {f}), QStringLiteral("P\u00B45"));
    // The header from the note with the accent, the note as typed carried
    // into it.
    const int g = bruvo->GeneraTestataFTDaDDTI("9737", "31/01/2027", "FT");
    ASSERT_GT(g, 0);
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9737", QString::number(g), 0), g);
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9736", QString::number(g), 0), g);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, TwoNotesIntoOneInvoice)
{
    impostazione("SpazDDTInFatt", "DETT");
    impostazione("Tag1NoStampaFT", "omaggio");
    nota(false, 9601, "31",
         {{"TAV-NOCE", "Tavolo in noce", "1", "690", "690", "22", "consegna l'8"},
          {"SED-NOCE", "Sedia OMAGGIO", "2", "0", "0", "22"}},
         "15", "5");
    nota(false, 9602, "32", {{"SED-NOCE", "Sedia in noce", "4", "129", "516", "22"}}, "10");
    sql("UPDATE DDT SET CODICEINTESTATARIOFATT='C002', AGENTE='AG01', BANCA='Banca dell''Adriatico', "
        "CODICEPAGAMENTO=1, DECORRENZAPAGAMENTO='2027-01-31' WHERE ID=9601");
    // Both billed to C002: an invoice has one buyer.
    sql("UPDATE DDT SET CODICEINTESTATARIOFATT='C002' WHERE ID=9602");

    const int f = bruvo->GeneraTestataFTDaDDTI("9601", "31/01/2027", "FT");
    ASSERT_GT(f, 0);
    // The header takes its number from the transfer that gives it its
    // first rows.
    EXPECT_EQ(campo("SELECT COALESCE(NDOCUMENTO, 'senza numero') || '|' || LINEA || '|' || CODICECLIENTE || '|' || "
                    "CODICEAGENTE || '|' || BANCA || '|' || PAGAMENTO || '|' || DECORRENZAPAGAMENTO || '|' || NOTE || "
                    "'|' || SPESETRASPORTO || '|' || REGISTRATO FROM FATTURE WHERE ID=?",
                    {f}),
              "senza numero|FX|C002|AG01|Banca dell´Adriatico|1|2027-01-31||0.0000|0");
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9601", QString::number(f), 0), f);
    EXPECT_EQ(campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {f}), "0001");
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9602", QString::number(f), 0), f);

    EXPECT_EQ(righeDi("RIGHE", f),
              (QStringList{"1||||||||", "2||Rif. DDT n. 31 del 20/01/2027||||||", "3||||||||",
                           "4|TAV-NOCE|Tavolo in noce|1|690|22|consegna l´8|960101|9601",
                           "5|SED-NOCE|Sedia OMAGGIO|2|0|22|<NOSTAMPAFT>|960102|9601", "6||||||||",
                           "7||Rif. DDT n. 32 del 20/01/2027||||||", "8||||||||",
                           "9|SED-NOCE|Sedia in noce|4|516|22||960201|9602"}));
    // Expenses of both notes, the totals over both, no stamp duty.
    EXPECT_EQ(campo("SELECT SPESETRASPORTO || '|' || SPESEIMBALLO || '|' || TOTALEMERCE || '|' || TOTALEDOCUMENTO || '|' "
                    "|| COALESCE(BOLLO, '-') FROM FATTURE WHERE ID=?",
                    {f}),
              "25.0000|5.0000|1206.0000|1507.9200|-");
    // Both notes invoiced with the invoice's number and date.
    for (int n : {9601, 9602})
        EXPECT_EQ(campo("SELECT FATTURATO || '|' || NUMEROFATTURA || '|' || DATAFATTURA || '|' || IDFATTURA FROM DDT "
                        "WHERE ID=?",
                        {n}),
                  QStringLiteral("1|0001|2027-01-31|%1").arg(f));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The copy of a note's rows is composed once for its shape: a spacer
// setting changed between two transfers, and a series without its
// reference text, give the later transfer its own rows.
TEST_F(Fatturazione, ATransferAfterASettingChangedTakesTheNewSetting)
{
    impostazione("SpazDDTInFatt", "DETT");
    for (int id : {9621, 9622, 9623})
        nota(false, id, QByteArray::number(id - 9580).constData(), {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    auto fattura = [&](const char *id) {
        const int f = bruvo->FatturaDaDDTI(id, "31/01/2027", "FT", 0);
        EXPECT_GT(f, 0) << id;
        return f;
    };
    const int f1 = fattura("9621");
    impostazione("SpazDDTInFatt", QString());
    const int f2 = fattura("9622");
    sql("UPDATE LINEE SET RIFINFATT=NULL WHERE NOME='DX'");
    const int f3 = fattura("9623");
    EXPECT_EQ(righeDi("RIGHE", f1), (QStringList{"1||||||||", "2||Rif. DDT n. 41 del 20/01/2027||||||", "3||||||||",
                                                 "4|TAV-NOCE|Tavolo|1|690|22||962101|9621"}));
    EXPECT_EQ(righeDi("RIGHE", f2), (QStringList{"1||Rif. DDT n. 42 del 20/01/2027||||||",
                                                 "2|TAV-NOCE|Tavolo|1|690|22||962201|9622"}));
    EXPECT_EQ(righeDi("RIGHE", f3), (QStringList{"1|TAV-NOCE|Tavolo|1|690|22||962301|9623"}));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, RowSelections)
{
    // Carries the same notes into one invoice after another to compare the
    // row selections: the notes are billed many times on purpose.
    controllaInvarianti = false;
    nota(false, 9610, "40",
         {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"},
          {nullptr, "Testo libero", nullptr, nullptr, nullptr, nullptr},
          {nullptr, "Descrizione aggiuntiva", nullptr, nullptr, nullptr, nullptr, "<DESC. AGG.>"},
          {"SED-NOCE", "Sedia esclusa", "1", "129", "129", "22", "<ESCL. FATT.>"},
          {"SED-NOCE", "Sedia a zero", "0", "129", "0", "22"}});
    nota(true, 9610, "B-40",
         {{"TAV-NOCE", "Tavolo", "1", "420", "420", "22", "<ESCL. FATT.>"},
          {nullptr, "Testo libero", nullptr, nullptr, nullptr, nullptr}});
    sql("UPDATE LINEE SET RIFINFATT=NULL WHERE NOME IN ('DX', 'CX')");
    // The delivery note's rows (by their descriptions) each selection carries.
    const struct {
        int selezione;
        QStringList ddt, carico;
    } casi[] = {
        {0, {"Tavolo", "Testo libero", "Descrizione aggiuntiva", "Sedia a zero"}, {"Tavolo", "Testo libero"}},
        {1, {"Tavolo", "Sedia esclusa", "Sedia a zero"}, {"Tavolo"}},
        {2, {"Tavolo", "Descrizione aggiuntiva", "Sedia esclusa", "Sedia a zero"}, {"Tavolo"}},
        {3, {"Tavolo", "Descrizione aggiuntiva", "Sedia esclusa"}, {"Tavolo"}},
        {7, {"Tavolo", "Testo libero", "Descrizione aggiuntiva", "Sedia esclusa", "Sedia a zero"},
         {"Tavolo", "Testo libero"}},
    };
    for (const auto &c : casi) {
        // The notes free again for the next selection (a note is invoiced once).
        sql("UPDATE DDT SET FATTURATO=0 WHERE ID=9610");
        sql("UPDATE DDTCAR SET FATTURATO=0 WHERE ID=9610");
        const int f = bruvo->GeneraTestataFTDaDDTI("9610", "31/01/2027", "FT");
        ASSERT_EQ(bruvo->GiraDDTSuFTI("9610", QString::number(f), c.selezione), f);
        EXPECT_EQ(descrizioni("RIGHE", f), c.ddt) << "selection " << c.selezione;
        // The rows left out leave no gap in the invoice's row numbers.
        QStringList numeri, attesi;
        for (const QString &r : righeDi("RIGHE", f))
            numeri << r.section('|', 0, 0);
        for (int n = 1; n <= c.ddt.size(); ++n)
            attesi << QString::number(n);
        EXPECT_EQ(numeri, attesi) << "selection " << c.selezione;
        const int fc = bruvo->GeneraTestataFTCarDaDDTCarI("9610", "31/01/2027", "FF");
        ASSERT_EQ(bruvo->GiraDDTCarSuFTCarI("9610", QString::number(fc), c.selezione), fc);
        EXPECT_EQ(descrizioni("RIGHEFATTURECAR", fc), c.carico) << "selection " << c.selezione;
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// Rows written out of their row order come into the invoice in row order,
// each with its own stock movement.
TEST_F(Fatturazione, RowsAndTheirMovementsInRowOrder)
{
    sql("INSERT INTO DDT (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, CODICECLIENTE) "
        "VALUES (9615, 'DX', 'DDT', '2027-01-20', '45', 'C001')");
    for (int n : {3, 1, 2})
        sql("INSERT INTO RIGHEDDT (CODICEDOCUMENTO, NRIGA, CODICEARTICOLO, DESCRIZIONE, QUANTITAINCIFRE, IMPORTO, CODIVA, "
            "RIFMOVMAG) VALUES (9615, ?, 'SED-NOCE', ?, 1, 10, 22, ?)",
            {n, QStringLiteral("Sedia %1").arg(n), 7000 + n});
    const int f = bruvo->GeneraTestataFTDaDDTI("9615", "31/01/2027", "FT");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9615", QString::number(f), 0), f);
    QStringList r;
    for (const QString &x : righeDi("RIGHE", f))
        r << x.section('|', 2, 2) + "|" + x.section('|', 7, 7);
    EXPECT_EQ(r, (QStringList{"Rif. DDT n. 45 del 20/01/2027|", "Sedia 1|7001", "Sedia 2|7002", "Sedia 3|7003"}));
}

TEST_F(Fatturazione, StampDutyOnTheExemptRowsOfTheTransfer)
{
    impostazione("MinimoPerBollo", "100");
    impostazione("ValBolli", "2");
    impostazione("CodiceIVAEsenzione", "310");
    // Exempt total, BOLLO before the transfer -> ARTICOLO15A|BOLLO after it.
    const struct {
        const char *esente;
        const char *bolloPrima;
        const char *atteso;
    } casi[] = {
        {"100", nullptr, "-|-"},
        {"100.01", nullptr, "2.0000|Bollo"},
        {"100.01", "No Bollo", "-|No Bollo"},
        {"50", nullptr, "-|-"},
    };
    int id = 9620;
    for (const auto &c : casi) {
        ++id;
        // The exempt rows come with this transfer alone, beside a taxed one.
        nota(false, id, "50", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"},
                               {nullptr, "Servizio esente", "1", c.esente, c.esente, "310"}});
        const int f = bruvo->GeneraTestataFTDaDDTI(QString::number(id), "31/01/2027", "FT");
        ASSERT_GT(f, 0);
        if (c.bolloPrima)
            sql("UPDATE FATTURE SET BOLLO=? WHERE ID=?", {QString::fromLatin1(c.bolloPrima), f});
        ASSERT_EQ(bruvo->GiraDDTSuFTI(QString::number(id), QString::number(f), 0), f);
        EXPECT_EQ(campo("SELECT COALESCE(CAST(ARTICOLO15A AS VARCHAR(20)), '-') || '|' || COALESCE(BOLLO, '-') FROM "
                        "FATTURE WHERE ID=?",
                        {f}),
                  c.atteso)
            << c.esente;
    }
    // Two notes of 50 and 50.01: the second transfer charges it.
    nota(false, 9630, "60", {{nullptr, "Servizio", "1", "50", "50", "310"}});
    nota(false, 9631, "61", {{nullptr, "Servizio", "1", "50.01", "50.01", "310"}});
    const int f = bruvo->GeneraTestataFTDaDDTI("9630", "31/01/2027", "FT");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9630", QString::number(f), 0), f);
    EXPECT_EQ(campo("SELECT COALESCE(BOLLO, '-') FROM FATTURE WHERE ID=?", {f}), "-");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9631", QString::number(f), 0), f);
    EXPECT_EQ(campo("SELECT ARTICOLO15A || '|' || BOLLO || '|' || TOTALEDOCUMENTO FROM FATTURE WHERE ID=?", {f}),
              "2.0000|Bollo|102.0100");
    // The exempt code stored with trailing blanks names the same code, as
    // the archive compares it.
    impostazione("CodiceIVAEsenzione", "310  ");
    nota(false, 9633, "63", {{nullptr, "Servizio", "1", "150", "150", "310"}});
    const int h = bruvo->GeneraTestataFTDaDDTI("9633", "31/01/2027", "FT");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9633", QString::number(h), 0), h);
    EXPECT_EQ(campo("SELECT COALESCE(BOLLO, '-') FROM FATTURE WHERE ID=?", {h}), "Bollo");
    impostazione("CodiceIVAEsenzione", "310");
    // Without the amount no invoice gets it.
    impostazione("ValBolli", "0");
    nota(false, 9632, "62", {{nullptr, "Servizio", "1", "500", "500", "310"}});
    const int g = bruvo->GeneraTestataFTDaDDTI("9632", "31/01/2027", "FT");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9632", QString::number(g), 0), g);
    EXPECT_EQ(campo("SELECT COALESCE(BOLLO, '-') FROM FATTURE WHERE ID=?", {g}), "-");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, AFailedTransferLeavesInvoiceAndNoteAsBefore)
{
    // The archive refuses a row described "GUASTO".
    sql("ALTER TABLE RIGHE ADD CONSTRAINT CK_RIGHE_PROVA CHECK (DESCRIZIONE IS DISTINCT FROM 'GUASTO')");
    impostazione("MinimoPerBollo", "100");
    impostazione("ValBolli", "2");
    impostazione("CodiceIVAEsenzione", "310");
    nota(false, 9640, "70", {{nullptr, "Servizio", "1", "80", "80", "310"}}, "10");
    nota(false, 9641, "71",
         {{nullptr, "Servizio", "1", "30", "30", "310"}, {"SED-NOCE", "GUASTO", "1", "129", "129", "22"}}, "7");
    const int f = bruvo->GeneraTestataFTDaDDTI("9640", "31/01/2027", "FT");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9640", QString::number(f), 0), f);
    const QStringList prima = righeDi("RIGHE", f);
    const QString testataPrima = campo("SELECT SPESETRASPORTO || '|' || COALESCE(BOLLO, '-') || '|' || TOTALEDOCUMENTO "
                                       "FROM FATTURE WHERE ID=?",
                                       {f});
    EXPECT_EQ(testataPrima, "10.0000|-|90.0000");

    // The second row of the second note is refused, after its reference and
    // first row were written.
    script.expectMessage(ui::Kind::Error, QStringLiteral("Errore interno di riversamento del DDT 9641 nella fattura %1:").arg(f));
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9641", QString::number(f), 0), 0);
    EXPECT_EQ(righeDi("RIGHE", f), prima);
    EXPECT_EQ(campo("SELECT SPESETRASPORTO || '|' || COALESCE(BOLLO, '-') || '|' || TOTALEDOCUMENTO FROM FATTURE WHERE ID=?",
                    {f}),
              testataPrima);
    EXPECT_EQ(campo("SELECT FATTURATO || '|' || COALESCE(IDFATTURA, 0) FROM DDT WHERE ID=9641"), "0|0");

    // The note held by another user: the mark fails last, nothing stays.
    sql("UPDATE RIGHEDDT SET DESCRIZIONE='Sedia' WHERE CODICEDOCUMENTO=9641 AND NRIGA=2");
    db::Database altro;
    db::ConnectParams p;
    p.database = inst.archivePath();
    altro.connect(p);
    db::Transaction t(altro, db::TransactionParams::concurrencyNoWait());
    t.start();
    altro.execute("UPDATE DDT SET NOTE='in modifica' WHERE ID=9641", &t);
    script.expectMessage(ui::Kind::Error, "in uso da un altro utente: riprovare tra qualche istante");
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9641", QString::number(f), 0), 0);
    EXPECT_EQ(righeDi("RIGHE", f), prima);
    EXPECT_EQ(campo("SELECT SPESETRASPORTO || '|' || COALESCE(BOLLO, '-') || '|' || TOTALEDOCUMENTO FROM FATTURE WHERE ID=?",
                    {f}),
              testataPrima);
    t.rollback();
    // Free again: the transfer goes through, stamp duty included.
    EXPECT_EQ(bruvo->GiraDDTSuFTI("9641", QString::number(f), 0), f);
    EXPECT_EQ(campo("SELECT SPESETRASPORTO || '|' || BOLLO || '|' || TOTALEDOCUMENTO FROM FATTURE WHERE ID=?", {f}),
              "17.0000|Bollo|290.1200");
    EXPECT_EQ(campo("SELECT FATTURATO FROM DDT WHERE ID=9641"), "1");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// A note is invoiced once. Two users who both made a header from it before
// either transferred it: the first transfer marks it, the second is refused
// and its invoice stays without rows. A header asked for a note already
// invoiced is refused before a number is taken.
TEST_F(Fatturazione, ANoteIsInvoicedOnce)
{
    nota(false, 9645, "75", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    const int f = bruvo->GeneraTestataFTDaDDTI("9645", "31/01/2027", "FT");
    const int g = bruvo->GeneraTestataFTDaDDTI("9645", "31/01/2027", "FT");
    ASSERT_GT(f, 0);
    ASSERT_GT(g, 0);
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9645", QString::number(f), 0), f);
    const QStringList righe = righeDi("RIGHE", f);
    const QString totale = campo("SELECT TOTALEDOCUMENTO FROM FATTURE WHERE ID=?", {f});
    for (int verso : {g, f}) {
        SCOPED_TRACE(verso);
        script.expectMessage(ui::Kind::Error, "Attenzione: il DDT ID 9645 è già stato fatturato");
        EXPECT_EQ(bruvo->GiraDDTSuFTI("9645", QString::number(verso), 0), 0);
    }
    EXPECT_TRUE(righeDi("RIGHE", g).isEmpty());
    EXPECT_EQ(righeDi("RIGHE", f), righe);
    EXPECT_EQ(campo("SELECT TOTALEDOCUMENTO FROM FATTURE WHERE ID=?", {f}), totale);
    EXPECT_EQ(campo("SELECT FATTURATO || '|' || IDFATTURA FROM DDT WHERE ID=9645"), QStringLiteral("1|%1").arg(f));

    const QString fatture = campo("SELECT COUNT(*) FROM FATTURE");
    script.expectMessage(ui::Kind::Error, "Attenzione: il DDT ID 9645 è già stato fatturato");
    EXPECT_EQ(bruvo->GeneraTestataFTDaDDTI("9645", "31/01/2027", "FT"), 0);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE"), fatture);

    // A goods-in note the same.
    nota(true, 9646, "B-75", {{"SED-NOCE", "Sedia", "1", "80", "80", "22"}});
    const int h = bruvo->GeneraTestataFTCarDaDDTCarI("9646", "31/01/2027", "FF");
    ASSERT_EQ(bruvo->GiraDDTCarSuFTCarI("9646", QString::number(h), 0), h);
    script.expectMessage(ui::Kind::Error, "Attenzione: il DDT di carico ID 9646 è già stato fatturato");
    EXPECT_EQ(bruvo->GiraDDTCarSuFTCarI("9646", QString::number(h), 0), 0);
    script.expectMessage(ui::Kind::Error, "Attenzione: il DDT di carico ID 9646 è già stato fatturato");
    EXPECT_EQ(bruvo->GeneraTestataNotaCredDaDDTCarI("9646", "31/01/2027", "NC"), 0);
    EXPECT_EQ(righeDi("RIGHEFATTURECAR", h).size(), 2);
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, AFailedHeaderLeavesNoInvoiceAndNoNumberTaken)
{
    // The archive refuses an invoice of agent "GUASTO".
    sql("ALTER TABLE FATTURE ADD CONSTRAINT CK_FATTURE_PROVA CHECK (CODICEAGENTE IS DISTINCT FROM 'GUASTO')");
    nota(false, 9650, "80", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    sql("UPDATE DDT SET AGENTE='GUASTO' WHERE ID=9650");
    const QString fatture = campo("SELECT COUNT(*) FROM FATTURE");
    script.expectMessage(ui::Kind::Error, "Errore interno durante la creazione della fattura ");
    EXPECT_EQ(bruvo->GeneraTestataFTDaDDTI("9650", "31/01/2027", "FT"), 0);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE"), fatture);
    // The number is still free.
    sql("UPDATE DDT SET AGENTE=NULL WHERE ID=9650");
    const int f = bruvo->GeneraTestataFTDaDDTI("9650", "31/01/2027", "FT");
    ASSERT_GT(f, 0);
    EXPECT_EQ(campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {f}), "-");
    QString prossimo;
    vusk->ProssimoNumeroFattura("FX", prossimo, QDate(2027, 1, 31));
    EXPECT_EQ(prossimo, "0001");

    // A series without a target series, a note that does not exist.
    sql("UPDATE LINEE SET LINEADESTINAZIONE=NULL WHERE NOME='DX'");
    script.expectMessage(ui::Kind::Error, "Serie di destinazione non impostata per la serie \"DX\" del documento DDT ID 9650");
    EXPECT_EQ(bruvo->GeneraTestataFTDaDDTI("9650", "31/01/2027", "FT"), 0);
    script.expectMessage(ui::Kind::Error, "Documento DDTCAR ID 9659 non trovato");
    EXPECT_EQ(bruvo->GeneraTestataFTCarDaDDTCarI("9659", "31/01/2027", "FF"), 0);
    EXPECT_THROW(bruvo->GeneraTestataFTDaDDTI("9650", "31/02/2027", "FT"), std::invalid_argument);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE WHERE LINEA='FX'"), "1");
    sql("UPDATE LINEE SET LINEADESTINAZIONE='FX' WHERE NOME='DX'");

    // An exemption letter without the template: nothing created either.
    sql("UPDATE DDT SET GENERARENOTEESENZIONE=1 WHERE ID=9650");
    script.expectMessage(ui::Kind::Error, "Errore: manca la personalizzazione del testo che giustifica l'esenzione.");
    EXPECT_EQ(bruvo->GeneraTestataFTDaDDTI("9650", "31/01/2027", "FT"), 0);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE WHERE LINEA='FX'"), "1");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// An invoice whose kind of document the archive does not know is refused
// on every road that writes a header, nothing written: no header, no
// number taken, no note invoiced. A kind is known by its code in any
// series (the invoices' series FX has no kinds of its own), and a series
// needs no row of its own to number.
TEST_F(Fatturazione, AnUnknownKindWritesNoInvoice)
{
    nota(false, 9655, "85", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(true, 9656, "B-85", {{"SED-NOCE", "Sedia", "1", "80", "80", "22"}});
    const QString tipo = "Impossibile creare la fattura: il tipo di documento \"ZZ\" non esiste.";
    QString chiave;
    struct Caso {
        const char *nome;
        QString detto;
        std::function<bool()> scrivi;
    };
    const Caso casi[] = {
        {"sales header", tipo, [&] { return bruvo->GeneraTestataFTDaDDTI("9655", "31/01/2027", "ZZ") > 0; }},
        {"sales invoice", tipo, [&] { return bruvo->FatturaDaDDTI("9655", "31/01/2027", "ZZ", 0) > 0; }},
        {"several notes", tipo,
         [&] { return bruvo->FatturaDaDDTI(QStringList{"9655"}, "31/01/2027", "ZZ", 0) > 0; }},
        {"purchase header", tipo, [&] { return bruvo->GeneraTestataFTCarDaDDTCarI("9656", "31/01/2027", "ZZ") > 0; }},
        {"credit note", tipo, [&] { return bruvo->GeneraTestataNotaCredDaDDTCarI("9656", "31/01/2027", "ZZ") > 0; }},
        {"bare header", tipo, [&] { return vusk->InserisciTestataFattura(chiave, "FX", QDate(2027, 1, 31), "ZZ"); }},
    };
    const QString stato = "SELECT (SELECT COUNT(*) FROM FATTURE) || '|' || (SELECT COUNT(*) FROM FATTURECAR) || '|' || "
                          "(SELECT COALESCE(FATTURATO, 0) FROM DDT WHERE ID=9655) || '|' || "
                          "(SELECT COALESCE(FATTURATO, 0) FROM DDTCAR WHERE ID=9656) FROM RDB$DATABASE";
    const QString prima = campo(stato);
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        script.expectMessage(ui::Kind::Error, c.detto);
        EXPECT_FALSE(c.scrivi());
        EXPECT_EQ(campo(stato), prima);
    }
    QString prossimo;
    vusk->ProssimoNumeroFattura("FX", prossimo, QDate(2027, 1, 31));
    EXPECT_EQ(prossimo, "0001");
    // A known kind of another series: invoiced; a bare header of a series
    // without a row, numbered by the defaults.
    EXPECT_GT(bruvo->FatturaDaDDTI("9655", "31/01/2027", "FT", 0), 0);
    ASSERT_TRUE(vusk->InserisciTestataFattura(chiave, "QQ", QDate(2027, 1, 31), "FT"));
    EXPECT_EQ(campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {chiave}), "0001");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// A sales header of a credit-note kind takes no customer discount (unless
// the setting says otherwise); an invoice's kind takes it.
TEST_F(Fatturazione, ACreditNoteKindTakesNoCustomerDiscount)
{
    sql("UPDATE CLIENTI SET PERCSCONTO=10 WHERE CODICE='C001'");
    sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, FATTURANOTACREDITO) VALUES ('V', 'NCX', 'N')");
    sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, FATTURANOTACREDITO) VALUES ('V', 'FTX', 'F')");
    nota(false, 9680, "95", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    nota(false, 9681, "96", {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}});
    const int f = bruvo->GeneraTestataFTDaDDTI("9680", "31/01/2027", "FTX");
    const int n = bruvo->GeneraTestataFTDaDDTI("9681", "31/01/2027", "NCX");
    ASSERT_GT(f, 0);
    ASSERT_GT(n, 0);
    EXPECT_EQ(campo("SELECT PERCSCONTO FROM FATTURE WHERE ID=?", {f}).toDouble(), 10.0);
    EXPECT_EQ(campo("SELECT PERCSCONTO FROM FATTURE WHERE ID=?", {n}), "-");
    EXPECT_EQ(campo("SELECT TIPODOCUMENTO FROM FATTURE WHERE ID=?", {n}), "NCX");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, ReferenceAndExemptionTexts)
{
    // Carries one note into several invoices to compare their texts: billed
    // many times on purpose.
    controllaInvarianti = false;
    sql("UPDATE LINEE SET RIFINFATT='NUMERODOC/DATADOC (NUMERODOC)' WHERE NOME='DX'");
    sql("INSERT INTO LINEE (NOME, RIFINFATT) VALUES ('NX', 'Senza NESSUNRIFERIMENTO')");
    QString t;
    bruvo->ComponiDicituraRifInFatt("DX", "20/01/2027", "31", t);
    EXPECT_EQ(t, "31/20/01/2027 (31)");
    bruvo->ComponiDicituraRifInFatt("NX", "20/01/2027", "31", t);
    EXPECT_EQ(t, "");
    bruvo->ComponiDicituraRifInFatt("FX", "20/01/2027", "31", t);
    EXPECT_EQ(t, "");

    sql("UPDATE CLIENTI SET NUMPROTLETTESIVA='12', DATALETTESIVA='2027-01-05', NUMPROTINTLETTESIVA='3', "
        "DATAREGLETTESIVA='2027-01-07' WHERE CODICE='C001'");
    sql("DELETE FROM TABX WHERE NOME='TestoEsenzione'");
    sql("INSERT INTO TABX (CODICE, NOME, MEMO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), 'TestoEsenzione', "
        "'Vs. lettera VSNR del VSDATA, ns. NSNR del NSDATA, prot. NRPROTAGEN del DATAPROTAGEN')");
    bruvo->ComponiDicituraLettEs("C001", "2701-000123", "06/01/2027", t);
    EXPECT_EQ(t, "Vs. lettera 12 del 05/01/2027, ns. 3 del 07/01/2027, prot. 2701-000123 del 06/01/2027");
    bruvo->ComponiDicituraLettEs("NESSUNO", "1", "06/01/2027", t);
    EXPECT_EQ(t, "");

    // Onto the invoice from a note that asks for it, with the customer's
    // name and the vehicle in a reference cut at the description's width.
    impostazione("RagSocRifDDT", "1");
    impostazione("AbilitaGestioneVeicoli", "1");
    sql("INSERT INTO VEICOLI (CODICEVEICOLO, MARCA, MODELLO, TARGA) VALUES ('V1', 'Iveco', 'Daily', 'AB123CD')");
    sql("UPDATE LINEE SET RIFINFATT=? WHERE NOME='DX'",
        {QString("Rif. DDT NUMERODOC MARCAVEICOLO MODELLOVEICOLO TARGAVEICOLO km KMVEICOLO ") + QString(200, 'x')});
    sql("UPDATE CLIENTI SET RAGSOC='Rossi cod. 9' WHERE CODICE='C001'");
    nota(false, 9660, "90", {{"TAV-NOCE", "Tavolo", "1", "690", "308", "22"}});
    sql("UPDATE DDT SET GENERARENOTEESENZIONE=1, PROTOCOLLOESAGENZIAENTRATE='2701-000123', "
        "DATAPROTESAGENZIAENTRATE='2027-01-06', CODICEVEICOLO='V1', KM=1200 WHERE ID=9660");
    const int f = bruvo->GeneraTestataFTDaDDTI("9660", "31/01/2027", "FT");
    ASSERT_GT(f, 0);
    EXPECT_EQ(campo("SELECT NOTE || '|' || PROTOCOLLOESAGENZIAENTRATE || '|' || DATAPROTESAGENZIAENTRATE FROM FATTURE "
                    "WHERE ID=?",
                    {f}),
              "Vs. lettera 12 del 05/01/2027, ns. 3 del 07/01/2027, prot. 2701-000123 del 06/01/2027|2701-000123|"
              "2027-01-06");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9660", QString::number(f), 0), f);
    const QString intero = QString("Rif. DDT 90 Iveco Daily AB123CD km 1200 ") + QString(200, 'x');
    QStringList attese{"1||" + intero.left(200) + "||||||", "2||" + intero.mid(200) + "||||||",
                       "3||Rossi cod. 9||||||"};
    QStringList r = righeDi("RIGHE", f);
    r.removeLast();
    EXPECT_EQ(r, attese);
    impostazione("ModificaRagSocRifDDT", "1");
    sql("UPDATE DDT SET FATTURATO=0 WHERE ID=9660"); // free again (a note is invoiced once)
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9660", QString::number(f), 1), f);
    EXPECT_EQ(righeDi("RIGHE", f)[6], "7||Rossi COD.NEG. 9||||||");
    // The width is remembered, yet a wider description on both tables,
    // changed on this connection, is the width of the next reference.
    sql("ALTER TABLE RIGHEDDT ALTER DESCRIZIONE TYPE VARCHAR(300)");
    sql("ALTER TABLE RIGHE ALTER DESCRIZIONE TYPE VARCHAR(300)");
    sql("UPDATE DDT SET FATTURATO=0 WHERE ID=9660");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9660", QString::number(f), 1), f);
    EXPECT_EQ(righeDi("RIGHE", f).mid(8, 2), (QStringList{"9||" + intero + "||||||", "10||Rossi COD.NEG. 9||||||"}));
    // The one call reads the same reference, vehicle and name with the note.
    nota(false, 9661, "90", {{"TAV-NOCE", "Tavolo", "1", "690", "308", "22"}});
    sql("UPDATE DDT SET CODICEVEICOLO='V1', KM=1200 WHERE ID=9661");
    const int h = bruvo->FatturaDaDDTI("9661", "31/01/2027", "FT", 1);
    ASSERT_GT(h, 0);
    EXPECT_EQ(righeDi("RIGHE", h).mid(0, 2), (QStringList{"1||" + intero + "||||||", "2||Rossi COD.NEG. 9||||||"}));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// One call writes the invoice the two calls write: the header numbered
// on, its discount from the payment and the billing customer, the
// reference and rows, expenses, stamp duty and totals, the note marked;
// committed once.
TEST_F(Fatturazione, OneCallInvoicesANoteAsHeaderAndTransferDo)
{
    impostazione("SpazDDTInFatt", "DETT");
    impostazione("Tag1NoStampaFT", "omaggio");
    impostazione("MinimoPerBollo", "100");
    impostazione("ValBolli", "2");
    impostazione("CodiceIVAEsenzione", "310");
    impostazione("RagSocRifDDT", "1");
    impostazione("FiltroCodIntestFT", "C002");
    sql("UPDATE PAGAMENT SET PERCSCONTOSULPAGAMENTO=2 WHERE CODICE=1");
    sql("UPDATE CLIENTI SET PERCSCONTO=10, RAGSOC='Rossi cod. 9' WHERE CODICE='C001'");
    sql("UPDATE CLIENTI SET PERCSCONTO=5 WHERE CODICE='C002'");
    for (int id : {9690, 9691}) {
        nota(false, id, "97",
             {{"TAV-NOCE", "Tavolo in noce", "1", "690", "690", "22", "consegna l'8"},
              {"SED-NOCE", "Sedia OMAGGIO", "2", "0", "0", "22"},
              {nullptr, "Servizio esente", "1", "150", "150", "310"}},
             "15", "5");
        sql("UPDATE DDT SET CODICEINTESTATARIOFATT='C002', AGENTE='AG01', CODICEPAGAMENTO=1 WHERE ID=?", {id});
    }
    const int f = bruvo->GeneraTestataFTDaDDTI("9690", "31/01/2027", "FT");
    ASSERT_GT(f, 0);
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9690", QString::number(f), 0), f);
    const int g = bruvo->FatturaDaDDTI("9691", "31/01/2027", "FT", 0);
    ASSERT_GT(g, f);

    const QString testata = "SELECT LINEA || '|' || DATADOCUMENTO || '|' || CODICECLIENTE || '|' || CODICEAGENTE || '|' "
                            "|| PERCSCONTO || '|' || SPESETRASPORTO || '|' || SPESEIMBALLO || '|' || ARTICOLO15A || '|' "
                            "|| BOLLO || '|' || IMPONIBILE1 || '|' || IMPONIBILE2 || '|' || TOTALEIVA || '|' || "
                            "TOTALEDOCUMENTO FROM FATTURE WHERE ID=?";
    // 2% then 5% of the billing customer C002: 6.9%.
    EXPECT_EQ(campo(testata, {g}),
              "FX|2027-01-31|C002|AG01|6.9000|15.0000|5.0000|2.0000|Bollo|662.3900|139.6500|145.7300|949.7700");
    EXPECT_EQ(campo(testata, {g}), campo(testata, {f}));
    EXPECT_EQ(campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {f}), "0001");
    EXPECT_EQ(campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {g}), "0002");
    QStringList righeF, righeG;
    for (const QString &r : righeDi("RIGHE", f))
        righeF << r.section('|', 0, 6);
    for (const QString &r : righeDi("RIGHE", g))
        righeG << r.section('|', 0, 6);
    EXPECT_EQ(righeG, righeF);
    EXPECT_EQ(righeG, (QStringList{"1||||||", "2||Rif. DDT n. 97 del 20/01/2027||||", "3||Rossi cod. 9||||", "4||||||",
                                   "5|TAV-NOCE|Tavolo in noce|1|690|22|consegna l´8",
                                   "6|SED-NOCE|Sedia OMAGGIO|2|0|22|<NOSTAMPAFT>", "7||Servizio esente|1|150|310|"}));
    EXPECT_EQ(campo("SELECT FATTURATO || '|' || NUMEROFATTURA || '|' || DATAFATTURA || '|' || IDFATTURA FROM DDT "
                    "WHERE ID=9691"),
              QStringLiteral("1|0002|2027-01-31|%1").arg(g));
    // A second note goes into it by the transfer.
    nota(false, 9692, "98", {{"SED-NOCE", "Sedia in noce", "4", "129", "516", "22"}}, "10");
    sql("UPDATE DDT SET CODICECLIENTE='C002' WHERE ID=9692");
    ASSERT_EQ(bruvo->GiraDDTSuFTI("9692", QString::number(g), 0), g);
    EXPECT_EQ(campo("SELECT SPESETRASPORTO || '|' || MAX(R.NRIGA) FROM FATTURE F JOIN RIGHE R ON R.CODICEFATTURA=F.ID "
                    "WHERE F.ID=? GROUP BY SPESETRASPORTO",
                    {g}),
              "25.0000|11");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// A failure of the one call, in the header or in the transfer, leaves no
// invoice, no number taken and the note free; a note already invoiced is
// refused before anything is written.
TEST_F(Fatturazione, AFailedOneCallLeavesNoInvoiceNoNumberAndTheNoteFree)
{
    sql("ALTER TABLE RIGHE ADD CONSTRAINT CK_RIGHE_PROVA CHECK (DESCRIZIONE IS DISTINCT FROM 'GUASTO')");
    nota(false, 9695, "99",
         {{"TAV-NOCE", "Tavolo", "1", "690", "690", "22"}, {"SED-NOCE", "GUASTO", "1", "129", "129", "22"}});
    const QString fatture = campo("SELECT COUNT(*) FROM FATTURE");
    script.expectMessage(ui::Kind::Error, "Errore interno di riversamento del DDT 9695 nella fattura ");
    EXPECT_EQ(bruvo->FatturaDaDDTI("9695", "31/01/2027", "FT", 0), 0);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE"), fatture);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM RIGHE R WHERE NOT EXISTS (SELECT 1 FROM FATTURE F WHERE F.ID=R.CODICEFATTURA)"),
              "0");
    EXPECT_EQ(campo("SELECT COALESCE(FATTURATO, 0) || '|' || COALESCE(IDFATTURA, 0) FROM DDT WHERE ID=9695"), "0|0");

    // The header refused: the same.
    sql("UPDATE RIGHEDDT SET DESCRIZIONE='Sedia' WHERE CODICEDOCUMENTO=9695 AND NRIGA=2");
    sql("ALTER TABLE FATTURE ADD CONSTRAINT CK_FATTURE_PROVA CHECK (CODICEAGENTE IS DISTINCT FROM 'GUASTO')");
    sql("UPDATE DDT SET AGENTE='GUASTO' WHERE ID=9695");
    script.expectMessage(ui::Kind::Error, "Errore interno durante la creazione della fattura ");
    EXPECT_EQ(bruvo->FatturaDaDDTI("9695", "31/01/2027", "FT", 0), 0);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE"), fatture);

    // Free again: the number no failure took.
    sql("UPDATE DDT SET AGENTE=NULL WHERE ID=9695");
    const int f = bruvo->FatturaDaDDTI("9695", "31/01/2027", "FT", 0);
    ASSERT_GT(f, 0);
    EXPECT_EQ(campo("SELECT NDOCUMENTO FROM FATTURE WHERE ID=?", {f}), "0001");
    EXPECT_EQ(righeDi("RIGHE", f).size(), 3);

    // Once only.
    script.expectMessage(ui::Kind::Error, "Attenzione: il DDT ID 9695 è già stato fatturato");
    EXPECT_EQ(bruvo->FatturaDaDDTI("9695", "31/01/2027", "FT", 0), 0);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM FATTURE"), QString::number(fatture.toInt() + 1));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// The rows a transfer copies hold, in every column, what reading each row
// of the note and binding its values back wrote (that road is written
// here, over the same rows, for the comparison): a text empty, or blank in
// a fixed-length column, as NULL; a text of blanks in a variable one kept;
// the note's apostrophes turned; the no-print mark where the description
// holds a tag in upper case as the program compares it (STRAẞE, ß as SS);
// the VAT code into the invoice row's text column; for each kind of note.
TEST_F(Fatturazione, CopiedRowsHoldInEveryColumnWhatReadingAndBindingBackWrote)
{
    // Carries the same notes again to read every column back: billed many
    // times on purpose.
    controllaInvarianti = false;
    impostazione("Tag1NoStampaFT", "strasse");
    impostazione("Tag3NoStampaFT", "perché");
    sql("UPDATE LINEE SET RIFINFATT=NULL WHERE NOME IN ('DX', 'CX')");
    // A fixed-length unit of measure, as another program's archive may have it.
    for (const char *t : {"RIGHEDDT", "RIGHEDDTCAR"}) {
        sql(QStringLiteral("ALTER TABLE %1 DROP UDM").arg(t));
        sql(QStringLiteral("ALTER TABLE %1 ADD UDM CHAR(5)").arg(t));
    }
    const QStringList copiate{"CODICEARTICOLO", "ESTENSIONECODICE", "CODICEARTICOLOCLIFOR", "DESCRIZIONE", "UDM",
                              "QUANTITAINCIFRE", "PREZZOUNITARIO",  "SCONTO",               "SCONTO2",     "SCONTO3",
                              "IMPORTO",         "CODIVA",          "NOTE",                 "PERCPROVVIGIONE",
                              "AGENTE",          "RIFMOVMAG",       "NUMERATA"};
    const QVariantList righe[] = {
        {"TAV-NOCE", "", "  ", "Straße l'alta", "", "1.5", "12.3456", "10", QVariant(), "0", "16.6666", 22, "l'8 e l'9",
         "3.5", "AG01", 123, "2"},
        {"SED-NOCE", "A", "X-1", "PERCHÉ no", "PZ", "2", "1", QVariant(), "5", QVariant(), "2", 310, "", QVariant(), "",
         QVariant(), QVariant()},
        {QVariant(), QVariant(), QVariant(), "", "  ", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), " ", QVariant(), QVariant(), QVariant(), QVariant()},
        {"SED-NOCE", "", "", "Sedia esclusa", "", "1", "1", QVariant(), QVariant(), QVariant(), "1", 22,
         "<ESCL. FATT.>", QVariant(), QVariant(), QVariant(), QVariant()},
        {QVariant(), QVariant(), QVariant(), "Strasse'", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), "vedi", QVariant(), QVariant(), QVariant(), QVariant()},
    };
    QStringList segnaposto;
    for (int i = 0; i < copiate.size() + 2; ++i)
        segnaposto << "?";
    for (const QString note : {"RIGHEDDT", "RIGHEDDTCAR"}) {
        const bool vendita = note == "RIGHEDDT";
        sql(QStringLiteral("INSERT INTO %1 (ID, LINEA, TIPODOCUMENTO, DATADOCUMENTO, NDOCUMENTO, %2) VALUES "
                           "(9700, ?, 'X', '2027-01-20', '1', ?)")
                .arg(vendita ? "DDT" : "DDTCAR", vendita ? "CODICECLIENTE" : "CODICEFORNITORE"),
            {vendita ? "DX" : "CX", vendita ? "C001" : "F001"});
        // Written out of their row order.
        for (int n : {4, 2, 5, 1, 3}) {
            QVariantList p{9700, n};
            p += righe[n - 1];
            sql(QStringLiteral("INSERT INTO %1 (CODICEDOCUMENTO, NRIGA, %2) VALUES (%3)")
                    .arg(note, copiate.join(','), segnaposto.join(',')),
                p);
        }
    }

    const QStringList tag{"strasse", "perché"};
    // That road: the rows read in their order, each value bound back.
    auto comePrima = [&](const QString &righeNote, const QString &righeFattura, const QString &colonnaRif, bool numerata,
                         bool noStampa, bool esclusione, int fattura) {
        db::Transaction tr(dm->Archivio());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    db::Sql::Composta(QStringLiteral("SELECT %1 FROM %2 WHERE (CODICEDOCUMENTO=9700) %3 ORDER BY NRIGA")
                        .arg(copiate.join(','), righeNote, documents::CondizioneSelezione(0, esclusione))));
        QStringList destinazione{"CODICEFATTURA", "NRIGA"};
        for (const QString &c : copiate)
            if (c != "NUMERATA" || numerata)
                destinazione << (c == "QUANTITAINCIFRE" ? QStringLiteral("QUANTITA") : c);
        destinazione << "DADDT" << colonnaRif;
        QStringList p;
        for (int i = 0; i < destinazione.size(); ++i)
            p << "?";
        db::Query ins(dm->Archivio(), &tr,
                      db::Sql::Composta(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(righeFattura, destinazione.join(','), p.join(','))));
        int riga = 1;
        for (q.open(); !q.eof(); q.next()) {
            const std::vector<QVariant> r = q.row();
            int k = 0;
            ins.bind(k++, fattura);
            ins.bind(k++, riga++);
            for (int i = 0; i < copiate.size(); ++i) {
                if (copiate[i] == "NOTE") {
                    QString n = r[size_t(i)].toString().replace(QLatin1Char('\''), QChar(0x00B4));
                    if (noStampa)
                        n = documents::NotaNoStampa(n, r[size_t(copiate.indexOf("DESCRIZIONE"))].toString(), tag);
                    ins.bind(k++, n.isEmpty() ? QVariant() : QVariant(n));
                } else if (copiate[i] != "NUMERATA" || numerata) {
                    const QVariant &v = r[size_t(i)];
                    ins.bind(k++, v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()) ? QVariant()
                                                                                                           : v);
                }
            }
            ins.bind(k++, 1);
            ins.bind(k++, 9700);
            ins.exec();
        }
        tr.commit();
    };
    // Every column of an invoice's rows but the invoice's key, in row order.
    auto colonne = [&](const QString &tabella, int fattura) {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT * FROM %1 WHERE CODICEFATTURA=? ORDER BY NRIGA").arg(tabella)));
        q.bind(0, fattura);
        for (q.open(); !q.eof(); q.next()) {
            QStringList c;
            const std::vector<QVariant> v = q.row();
            for (size_t i = 0; i < v.size(); ++i)
                if (q.fields()[i].name != "CODICEFATTURA")
                    c << q.fields()[i].name + "=" + (v[i].isNull() ? QStringLiteral("NULL") : v[i].toString());
            r << c.join('|');
        }
        return r;
    };

    const struct {
        const char *righeNote, *righe, *rif;
        bool numerata, noStampa, esclusione;
        std::function<int()> fattura;
    } casi[] = {
        {"RIGHEDDT", "RIGHE", "RIFDDT", true, true, true,
         [&] { return bruvo->FatturaDaDDTI("9700", "31/01/2027", "FT", 0); }},
        {"RIGHEDDTCAR", "RIGHEFATTURECAR", "RIFDDTCAR", true, false, false,
         [&] {
             const int f = bruvo->GeneraTestataFTCarDaDDTCarI("9700", "31/01/2027", "FF");
             return bruvo->GiraDDTCarSuFTCarI("9700", QString::number(f), 0);
         }},
        {"RIGHEDDTCAR", "RIGHE", "RIFDDT", false, true, false,
         [&] {
             sql("UPDATE DDTCAR SET FATTURATO=0 WHERE ID=9700");
             const int f = bruvo->GeneraTestataNotaCredDaDDTCarI("9700", "31/01/2027", "NC");
             return bruvo->GiraDDTCarSuNotaCredI("9700", QString::number(f), 0);
         }},
    };
    for (const auto &c : casi) {
        const int f = c.fattura();
        ASSERT_GT(f, 0) << c.righe;
        comePrima(c.righeNote, c.righe, c.rif, c.numerata, c.noStampa, c.esclusione, -f);
        const QStringList scritte = colonne(c.righe, f);
        EXPECT_EQ(scritte, colonne(c.righe, -f)) << c.righeNote << " into " << c.righe;
        EXPECT_EQ(scritte.size(), c.esclusione ? 4 : 5);
        // What the comparison rests on: the marks and the texts turned to NULL.
        if (c.noStampa) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(NRIGA || ':' || NOTE, ';') FROM (SELECT NRIGA, NOTE FROM %1 "
                                            "WHERE CODICEFATTURA=? AND NOTE CONTAINING 'NOSTAMPA' ORDER BY NRIGA)")
                                 .arg(c.righe),
                             {f})
                          .toString(),
                      c.esclusione ? "1:l´8 e l´9\r<NOSTAMPAFT>;2:<NOSTAMPAFT>;4:vedi\r<NOSTAMPAFT>"
                                   : "1:l´8 e l´9\r<NOSTAMPAFT>;2:<NOSTAMPAFT>;5:vedi\r<NOSTAMPAFT>");
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(ESTENSIONECODICE, '-') || '|' || COALESCE(CODICEARTICOLOCLIFOR, "
                                        "'-') || '|' || COALESCE(UDM, '-') || '|' || CODIVA FROM %1 WHERE "
                                        "CODICEFATTURA=? AND NRIGA=1")
                             .arg(c.righe),
                         {f})
                      .toString(),
                  "-|  |-|22");
    }
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

TEST_F(Fatturazione, GoodsInNotesIntoPurchaseInvoicesAndCreditNotes)
{
    impostazione("Tag1NoStampaFT", "omaggio");
    nota(true, 9670, "B-90",
         {{"TAV-NOCE", "Tavolo OMAGGIO", "2", "420", "840", "22", "<ESCL. FATT.>"},
          {"SED-NOCE", "Sedia", "4", "80", "320", "22"}},
         "12");
    nota(true, 9671, "B-91", {{"SED-NOCE", "Sedia", "1", "80", "80", "22"}}, "3");
    sql("UPDATE DDTCAR SET CODICECLIENTE='C001', AGENTE='AG01', PROTOCOLLOESAGENZIAENTRATE='P-1', "
        "DATAPROTESAGENZIAENTRATE='2027-01-06' WHERE ID=9670");

    // A purchase invoice numbered by its series, from both notes.
    const int f = bruvo->GeneraTestataFTCarDaDDTCarI("9670", "31/01/2027", "FF");
    ASSERT_GT(f, 0);
    ASSERT_EQ(bruvo->GiraDDTCarSuFTCarI("9670", QString::number(f), 0), f);
    ASSERT_EQ(bruvo->GiraDDTCarSuFTCarI("9671", QString::number(f), 0), f);
    EXPECT_EQ(righeDi("RIGHEFATTURECAR", f),
              (QStringList{"1||DDT fornitore B-90 del 20/01/2027||||||", "2|TAV-NOCE|Tavolo OMAGGIO|2|840|22|<ESCL. FATT.>|967001|9670",
                           "3|SED-NOCE|Sedia|4|320|22||967002|9670", "4||DDT fornitore B-91 del 20/01/2027||||||",
                           "5|SED-NOCE|Sedia|1|80|22||967101|9671"}));
    EXPECT_EQ(campo("SELECT NDOCUMENTO || '|' || CODICEFORNITORE || '|' || CODICEAGENTE || '|' || SPESETRASPORTO || '|' "
                    "|| TOTALEDOCUMENTO || '|' || COALESCE(PROTOCOLLOESAGENZIAENTRATE, '-') FROM FATTURECAR WHERE ID=?",
                    {f}),
              "0001/G|F001|AG01|15.0000|1531.1000|-");
    for (int n : {9670, 9671})
        EXPECT_EQ(campo("SELECT FATTURATO || '|' || NUMEROFATTURA || '|' || IDFATTURA FROM DDTCAR WHERE ID=?", {n}),
                  QStringLiteral("1|0001/G|%1").arg(f));

    // A number given, or none (the note free again: a note is invoiced once).
    sql("UPDATE DDTCAR SET FATTURATO=0 WHERE ID=9670");
    const int g = bruvo->GeneraTestataFTCarNumDaDDTCarI("9670", "31/01/2027", "F-77", "FF");
    EXPECT_EQ(campo("SELECT NDOCUMENTO FROM FATTURECAR WHERE ID=?", {g}), "F-77");
    const int h = bruvo->GeneraTestataFTCarNumDaDDTCarI("9670", "31/01/2027", "", "FF");
    EXPECT_EQ(campo("SELECT NDOCUMENTO FROM FATTURECAR WHERE ID=?", {h}), "-");

    // A credit note to the customer: the protocol, no discount, the no-print mark.
    sql("UPDATE CLIENTI SET PERCSCONTO=10 WHERE CODICE='C001'");
    sql("UPDATE DDTCAR SET FATTURATO=0 WHERE ID=9670");
    const int n = bruvo->GeneraTestataNotaCredDaDDTCarI("9670", "31/01/2027", "NC");
    ASSERT_GT(n, 0);
    EXPECT_EQ(campo("SELECT LINEA || '|' || CODICECLIENTE || '|' || PROTOCOLLOESAGENZIAENTRATE || '|' || "
                    "DATAPROTESAGENZIAENTRATE || '|' || COALESCE(CAST(PERCSCONTO AS VARCHAR(20)), '-') FROM FATTURE WHERE ID=?",
                    {n}),
              "GX|C001|P-1|2027-01-06|-");
    ASSERT_EQ(bruvo->GiraDDTCarSuNotaCredI("9670", QString::number(n), 0), n);
    EXPECT_EQ(righeDi("RIGHE", n),
              (QStringList{"1||DDT fornitore B-90 del 20/01/2027||||||",
                           "2|TAV-NOCE|Tavolo OMAGGIO|2|840|22|<ESCL. FATT.>\r<NOSTAMPAFT>|967001|9670",
                           "3|SED-NOCE|Sedia|4|320|22||967002|9670"}));
    EXPECT_EQ(campo("SELECT IDFATTURA FROM DDTCAR WHERE ID=9670"), QString::number(n));

    // Into a purchase invoice that does not exist: the message, nothing written.
    script.expectMessage(ui::Kind::Error, "Errore interno di riversamento del DDT di carico 9671 nella fattura di carico 999999. "
                                          "Controllare il file Errore.sql");
    EXPECT_EQ(bruvo->GiraDDTCarSuFTCarI("9671", "999999", 0), 0);
    EXPECT_EQ(campo("SELECT COUNT(*) FROM RIGHEFATTURECAR WHERE CODICEFATTURA=999999"), "0");
    EXPECT_EQ(campo("SELECT IDFATTURA FROM DDTCAR WHERE ID=9671"), QString::number(f));
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

// Another program writes a header with the key the next header draws and
// commits it while the header waits for it: every road that makes a sales
// header takes the next free key, says nothing and leaves the other
// program's header as it wrote it.
TEST_F(Fatturazione, AHeaderKeyTakenWhileTheHeaderWaitsGivesTheNextFreeKey)
{
    controllaInvarianti = true;
    nota(false, 9731, "9731", {{"SED-NOCE", "Sedia", "1", "129", "129", "22"}});
    nota(false, 9732, "9732", {{"SED-NOCE", "Sedia", "1", "129", "129", "22"}});
    const std::pair<const char *, std::function<int()>> strade[] = {
        {"GeneraTestataFTDaDDTI", [&] { return bruvo->GeneraTestataFTDaDDTI("9731", "31/01/2027", "FT"); }},
        {"FatturaDaDDTI", [&] { return bruvo->FatturaDaDDTI("9732", "31/01/2027", "FT", 0); }},
        {"InserisciTestataFattura",
         [&] {
             QString k;
             return vusk->InserisciTestataFattura(k, "FX", QDate(2027, 1, 31), "FT") ? k.toInt() : 0;
         }},
    };
    db::ConnectParams p;
    p.database = inst.archivePath();
    for (const auto &[strada, crea] : strade) {
        SCOPED_TRACE(strada);
        db::Database altro;
        altro.connect(p);
        const qint64 presa = scalar("SELECT GEN_ID(IDFATTURECOUNTER, 0) FROM RDB$DATABASE").toLongLong() + 1;
        db::Transaction t(altro, db::TransactionParams::readCommitted(true));
        t.start();
        altro.execute(db::Sql::Composta(QStringLiteral("INSERT INTO FATTURE (ID, LINEA, DATADOCUMENTO, NDOCUMENTO) "
                                                       "VALUES (%1, 'ZZ', '2027-01-02', 'ALTRO')")
                                            .arg(presa)),
                      &t);
        std::atomic<bool> fatto{false};
        std::thread dopo([&] {
            // Committed once the header is seen waiting for that key.
            db::Database osservatore;
            osservatore.connect(p);
            qt::attendiStatementInAttesa(osservatore, "FATTURE", [&] { return fatto.load(); });
            osservatore.disconnect();
            t.commit();
        });
        const int chiave = crea();
        fatto = true;
        dopo.join();
        EXPECT_GT(chiave, 0);
        EXPECT_NE(chiave, presa);
        EXPECT_EQ(campo("SELECT LINEA || NDOCUMENTO FROM FATTURE WHERE ID=?", {presa}), "ZZALTRO");
        EXPECT_EQ(campo("SELECT LINEA FROM FATTURE WHERE ID=?", {chiave}), "FX");
    }
    EXPECT_EQ(campo("SELECT FATTURATO FROM DDT WHERE ID=9732"), "1");
    EXPECT_TRUE(script.clean()) << script.failures().join("\n").toStdString();
}

} // namespace
