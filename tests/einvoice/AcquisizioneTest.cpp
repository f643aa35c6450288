// The preview of a folder of issued electronic invoices and their booking,
// on the demo firm's archive: the reason 40 (V register 2, kept for these
// documents), the generic customer C090 and the VAT codes 310 (N4) and 915
// (N1).

#include "platform/core/Formats.h"
#include "posting/AcquisizioneFtElCli.h"
#include "posting/LettoreFatturaElettronica.h"
#include "posting/windows/TAcqFtElCliForm.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Registrazioni.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using posting::RigaAnteprimaFtEl;

struct Doc {
    QString numero;
    QString data = QStringLiteral("2026-11-05");
    std::vector<std::pair<QString, QString>> riepilogo; // nature, taxable amount
    QString totale;
    QString ragSoc = QStringLiteral("Studio Bianchi");
    QString cognome = {};
    QString nome = {};
    QString tipo = QStringLiteral("TD01");
    QString divisa = QStringLiteral("EUR");
    QString altroRiepilogo = {}; // summary elements written as they stand
    QString idCodice = QStringLiteral("01234567890");
};

QByteArray xml(const Doc &d)
{
    QString r;
    for (const auto &l : d.riepilogo)
        r += QStringLiteral("<DatiRiepilogo><AliquotaIVA>0.00</AliquotaIVA><Natura>%1</Natura>"
                            "<ImponibileImporto>%2</ImponibileImporto><Imposta>0.00</Imposta></DatiRiepilogo>")
                 .arg(l.first, l.second);
    r += d.altroRiepilogo;
    const QString anagrafica = d.ragSoc.isEmpty()
                                   ? QStringLiteral("<Nome>%1</Nome><Cognome>%2</Cognome>").arg(d.nome, d.cognome)
                                   : QStringLiteral("<Denominazione>%1</Denominazione>").arg(d.ragSoc);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<p:FatturaElettronica xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">"
               "<FatturaElettronicaHeader><CessionarioCommittente><DatiAnagrafici>"
               "<IdFiscaleIVA><IdPaese>IT</IdPaese><IdCodice>%8</IdCodice></IdFiscaleIVA>"
               "<CodiceFiscale>RSSMRA80A01F205X</CodiceFiscale><Anagrafica>%1</Anagrafica></DatiAnagrafici>"
               "</CessionarioCommittente></FatturaElettronicaHeader>"
               "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><TipoDocumento>%6</TipoDocumento>"
               "%7<Data>%2</Data><Numero>%3</Numero>%4"
               "</DatiGeneraliDocumento></DatiGenerali><DatiBeniServizi>%5</DatiBeniServizi>"
               "</FatturaElettronicaBody></p:FatturaElettronica>")
        .arg(anagrafica, d.data, d.numero.toHtmlEscaped(),
             d.totale.isNull() ? QString()
                               : QStringLiteral("<ImportoTotaleDocumento>%1</ImportoTotaleDocumento>").arg(d.totale),
             r, d.tipo, d.divisa.isNull() ? QString() : QStringLiteral("<Divisa>%1</Divisa>").arg(d.divisa),
             d.idCodice)
        .toUtf8();
}

class AcquisizioneTest : public qt::DataModuleTest {
protected:
    // A road that writes entries: the books hold after each test.
    AcquisizioneTest() { controllaInvarianti = true; }

protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        ASSERT_TRUE(cartella.isValid());
    }
    void scrivi(const QString &nome, const QByteArray &dati)
    {
        QFile f(cartella.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }
    posting::EsitoAnteprimaFtEl anteprima(db::Database &a)
    {
        return posting::CaricaAnteprimaFtEl(a, 40, posting::FileFattureElettroniche(cartella.path()),
                                            posting::FileFirmatiFtEl(cartella.path()));
    }
    posting::ImpostazioniAcquisizione impostazioni(ledger::TDataModuleQuadrel *d)
    {
        posting::ImpostazioniAcquisizione imp;
        EXPECT_EQ(posting::ControllaAcquisizione(d, "40", "C090", "310", "915", imp), "");
        return imp;
    }
    // The rows of the entries of reason 40, as "NDOC: CONTO|DA|CODICEIVA|IMPONIBILE|IMPORTOTOTALE".
    QStringList righe()
    {
        QStringList l;
        db::Transaction tr(dm->Archivio());
        tr.start();
        db::Query q(dm->Archivio(), &tr,
                    "SELECT P.NDOCUMENTO, M.CONTO, M.DAREAVERE, M.CODICEIVA, M.IMPONIBILE, M.IMPORTOTOTALE "
                    "FROM PNOTA P JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE = P.CODICEINTERNO "
                    "WHERE P.CAUSALE = 40 ORDER BY P.NDOCUMENTO, M.NRIGA");
        for (q.open(); !q.eof(); q.next())
            l << q.asString("NDOCUMENTO") + ": " + q.asString("CONTO") + "|" + q.asString("DAREAVERE") + "|"
                     + q.asString("CODICEIVA") + "|" + q.asImporto("IMPONIBILE").toCanonical() + "|"
                     + q.asImporto("IMPORTOTOTALE").toCanonical();
        return l;
    }
    QTemporaryDir cartella;
};

// Every edge case of the preview in one folder.
TEST_F(AcquisizioneTest, AnteprimaDeiCasiDellaCartella)
{
    scrivi("a.xml", xml({"1/FE", "2026-11-02", {{"N4", "100.00"}, {"N1", "2.00"}}, "102.00"}));
    scrivi("B.XML", xml({"2/FE", "2026-11-03", {{"N4", "100.00"}, {"N1", "2.00"}}, "102.01"}));
    scrivi("c.xml", xml({"3/FE", "2026-11-04", {{"N4", "100.00"}, {"N2.2", "10.00"}}, "110.00"}));
    scrivi("d.xml", xml({"123/FE", "2026-11-05", {{"N4", "33.335"}, {"N4", "33.335"}}, "66.67"}));
    scrivi("e.Xml", xml({"FE123", "2026-11-06", {{"N4", "50"}}, "50", "", "Rossi", "Mario"}));
    scrivi("f.xml", xml({"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "2026-11-07", {{"N4", "10"}}, "0"}));
    scrivi("g.xml", "Non è una fattura\n");
    scrivi("h.xml", xml({"1/FE", "2026-11-02", {{"N4", "100.00"}, {"N1", "2.00"}}, "102.00"})); // a copy of a.xml
    scrivi("i.p7m", xml({"9/FE", "2026-11-09", {{"N4", "1"}}, "1"}));
    QDir(cartella.path()).mkdir("sotto.xml");
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());

    const struct {
        const char *numero;
        const char *totale, *n1, *n4;
        const char *status;
    } attesi[] = {
        {"1/FE", "102", "2", "100", ""},
        {"2/FE", "102.01", "2", "100", posting::kTotaleDifferente},
        {"3/FE", "110", "0", "100", "ERRORE: riepilogo IVA con natura N2.2 (solo N1 e N4)"},
        {"123/FE", "66.67", "0", "66.67", ""}, // 66.670 summed, then rounded once
        {"FE123", "50", "0", "50", ""},
        {"ABCDEFGHIJKLMNOPQRST", "0", "0", "10", posting::kTotaleDifferente},
        {"1/FE", "102", "2", "100", posting::kDocumentoGiaPresente},
    };
    ASSERT_EQ(e.Righe.size(), std::size(attesi));
    for (size_t i = 0; i < e.Righe.size(); ++i) {
        SCOPED_TRACE(i);
        const RigaAnteprimaFtEl &r = e.Righe[i];
        EXPECT_EQ(r.NumeroDoc, QString::fromLatin1(attesi[i].numero));
        EXPECT_EQ(r.TotaleDocumento.toCanonical(), attesi[i].totale);
        EXPECT_EQ(r.ImportoN1.toCanonical(), attesi[i].n1);
        EXPECT_EQ(r.ImportoN4.toCanonical(), attesi[i].n4);
        EXPECT_EQ(r.Status, QString::fromUtf8(attesi[i].status));
    }
    EXPECT_EQ(e.Righe[4].Cognome, "Rossi");
    EXPECT_EQ(e.Righe[4].RagSoc, "");
    // The signed file is named and counted, not passed over.
    EXPECT_EQ(e.Memo, QStringList({"Inizio caricamento anteprima", "File firmato digitalmente non letto: \"i.p7m\"",
                                   "Nessun documento riconosciuto nel file \"g.xml\"",
                                   "Caricamento anteprima terminato", "- File analizzati: 8",
                                   "- File in cui non sono stati riconosciuti documenti: 1",
                                   "- File firmati (.p7m) non letti: 1", "- Documenti già presenti: 1",
                                   "- Documenti con anomalie: 3", "- Documenti da acquisire: 3"}));
}

// The customer's VAT number shows whole, a foreign one (longer than the
// Italian eleven digits) too.
TEST_F(AcquisizioneTest, LaPartitaIvaDelClienteSiVedeIntera)
{
    for (const char *id : {"01234567890", "123456789B01", "ATU12345678", "1234567890123456789012345678"}) {
        Doc d{"1/FE", "2026-11-02", {{"N4", "10"}}, "10"};
        d.idCodice = QString::fromLatin1(id);
        scrivi("a.xml", xml(d));
        const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
        ASSERT_EQ(e.Righe.size(), 1u) << id;
        EXPECT_EQ(e.Righe[0].PICli, QString::fromLatin1(id));
    }
}

TEST_F(AcquisizioneTest, IlFileDiPiuDocumentiNomaIlFileNelRiepilogo)
{
    const QByteArray corpo = "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><Numero>2/FE</Numero>"
                             "</DatiGeneraliDocumento></DatiGenerali></FatturaElettronicaBody>";
    // One body left out is said in the singular.
    const std::pair<int, const char *> casi[] = {
        {1, "Il file \"lotto.xml\" contiene 2 documenti: letto il primo, tralasciato l'altro"},
        {2, "Il file \"lotto.xml\" contiene 3 documenti: letto il primo, tralasciati gli altri 2"},
    };
    for (const auto &[altri, atteso] : casi) {
        QByteArray lotto = xml({"1/FE", "2026-11-02", {{"N4", "10"}}, "10"});
        lotto.replace("</p:FatturaElettronica>", corpo.repeated(altri) + "</p:FatturaElettronica>");
        scrivi("lotto.xml", lotto);
        const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
        ASSERT_EQ(e.Righe.size(), 1u);
        EXPECT_EQ(e.Righe[0].NumeroDoc, "1/FE");
        EXPECT_TRUE(e.Memo.contains(QString::fromUtf8(atteso))) << e.Memo.join("\n").toStdString();
    }
}

// The entries row by row, the header, the protocol and the register.
TEST_F(AcquisizioneTest, AcquisizioneScriveLeRegistrazioniRigaPerRiga)
{
    scrivi("a.xml", xml({"1/FE", "2026-11-02", {{"N4", "100.00"}, {"N1", "2.00"}}, "102.00"}));
    scrivi("b.xml", xml({"2/FE", "2026-11-03", {{"N4", "100.00"}}, "100.00", "", "Rossi", "Mario"}));
    scrivi("c.xml", xml({"3/FE", "2026-11-04", {{"N4", "100.00"}, {"N2.2", "10.00"}}, "110.00"})); // red
    scrivi("d.xml", xml({"60/FE", "2026-11-05", {{"N4", "5"}}, "5"}));
    scrivi("e.xml", xml({"FE123", "2026-11-06", {{"N4", "7"}}, "7"}));
    scrivi("f.xml", xml({"4/FE", "2026-11-07", {{"N4", "1"}}, "1.01"})); // red: skipped
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO = 50 WHERE CODICE = 'V' AND NUMERO = 2");
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
    ASSERT_EQ(e.DaAcquisire, 4);
    ledger::TDataModuleQuadrel *d = dm.get();
    const posting::EsitoAcquisizione a = posting::AcquisisciFtEl(*d, impostazioni(d), e.Righe);
    EXPECT_FALSE(a.Interrotta);
    EXPECT_EQ(a.Acquisiti, 4);
    EXPECT_EQ(righe(), QStringList({
                           "1/FE: 05001000090|D||0|102", "1/FE: 30001000004|A||0|100", "1/FE: 30001000005|A||0|2",
                           "1/FE: |A|310|100|0",         "1/FE: |A|915|2|0",
                           "2/FE: 05001000090|D||0|100", "2/FE: 30001000004|A||0|100", "2/FE: |A|310|100|0",
                           "60/FE: 05001000090|D||0|5",  "60/FE: 30001000004|A||0|5",  "60/FE: |A|310|5|0",
                           "FE123: 05001000090|D||0|7",  "FE123: 30001000004|A||0|7",  "FE123: |A|310|7|0",
                       }));
    // Headers: taxable amount, protocol (FE123 has none: NULL), description, customer.
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPONIBILE FROM PNOTA WHERE CAUSALE=40 AND NDOCUMENTO='1/FE'").toDouble(), 100);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CAUSALE=40 AND NDOCUMENTO='1/FE'").toDouble(), 102);
    EXPECT_EQ(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CAUSALE=40 AND NDOCUMENTO='1/FE'").toInt(), 1);
    EXPECT_TRUE(scalar("SELECT NPROTOCOLLO FROM PNOTA WHERE CAUSALE=40 AND NDOCUMENTO='FE123'").isNull());
    EXPECT_EQ(scalar("SELECT DESCRIZIONESUPPLEMENTARE FROM PNOTA WHERE CAUSALE=40 AND NDOCUMENTO='2/FE'").toString(),
              "Rossi Mario");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40 AND CODICECLIENTE='C090' AND ESERCIZIO='C' "
                     "AND LINEADOCUMENTO='NO LINEA' AND TIPOREGISTROIVA='V' AND NREGISTROIVA=2 AND FLAGCLIFOR=0 "
                     "AND DATAREGISTRAZIONE=DATADOCUMENTO")
                  .toInt(),
              4);
    // The register is raised to 60.
    EXPECT_EQ(a.Memo.last(), "- Totale documenti acquisiti: 4");
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=2").toInt(), 60);

    // A second preview of the folder finds every booked document.
    const posting::EsitoAnteprimaFtEl di = anteprima(dm->Archivio());
    EXPECT_EQ(di.GiaPresenti, 4);
    EXPECT_EQ(di.DaAcquisire, 0);
}

TEST_F(AcquisizioneTest, IlRegistroNonScendeMai)
{
    const struct {
        int memorizzato;
        const char *numero;
        int atteso;
    } casi[] = {{50, "10/FE", 50}, {50, "20/FE", 50}, {0, "25/FE", 25}, {70, "FE9", 70}};
    int giorno = 1;
    for (const auto &c : casi) {
        SCOPED_TRACE(c.numero);
        sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO = ? WHERE CODICE = 'V' AND NUMERO = 2", {c.memorizzato});
        QDir(cartella.path()).removeRecursively();
        QDir().mkpath(cartella.path());
        scrivi("a.xml", xml({c.numero, QStringLiteral("2026-11-%1").arg(++giorno, 2, 10, QChar('0')), {{"N4", "1"}}, "1"}));
        ledger::TDataModuleQuadrel *d = dm.get();
        const posting::ImpostazioniAcquisizione imp = impostazioni(d);
        // Another user raises the register meanwhile: never lowered.
        if (c.memorizzato == 0)
            sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO = 30 WHERE CODICE = 'V' AND NUMERO = 2");
        const posting::EsitoAcquisizione a = posting::AcquisisciFtEl(*d, imp, anteprima(dm->Archivio()).Righe);
        EXPECT_EQ(a.Acquisiti, 1);
        EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=2").toInt(),
                  c.memorizzato == 0 ? 30 : c.atteso);
    }
}

// A failed write stops the import: the documents before it stay, the later
// ones are not written, the register takes the highest protocol written.
TEST_F(AcquisizioneTest, UnaScritturaFallitaInterrompe)
{
    sql("CREATE EXCEPTION PROVA_RIFIUTO 'documento rifiutato'");
    sql("CREATE TRIGGER PROVA_RIFIUTA FOR PNOTA BEFORE INSERT AS BEGIN "
        "IF (NEW.NDOCUMENTO = '7/FE') THEN EXCEPTION PROVA_RIFIUTO; END");
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO = 0 WHERE CODICE = 'V' AND NUMERO = 2");
    scrivi("a.xml", xml({"5/FE", "2026-11-02", {{"N4", "1"}}, "1"}));
    scrivi("b.xml", xml({"7/FE", "2026-11-03", {{"N4", "1"}}, "1"}));
    scrivi("c.xml", xml({"9/FE", "2026-11-04", {{"N4", "1"}}, "1"}));
    ledger::TDataModuleQuadrel *d = dm.get();
    const posting::EsitoAcquisizione a = posting::AcquisisciFtEl(*d, impostazioni(d), anteprima(dm->Archivio()).Righe);
    EXPECT_TRUE(a.Interrotta);
    EXPECT_EQ(a.Acquisiti, 1);
    // The archive's refusal is its sentence alone, without the internal error's words.
    EXPECT_TRUE(a.Memo.contains("documento rifiutato")) << a.Memo.join("\n").toStdString();
    EXPECT_FALSE(a.Memo.join("\n").contains("Errore interno")) << a.Memo.join("\n").toStdString();
    EXPECT_EQ(a.Memo.last(), "- Totale documenti acquisiti: 1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV M WHERE NOT EXISTS "
                     "(SELECT 1 FROM PNOTA P WHERE P.CODICEINTERNO = M.CODICEREGISTRAZIONE)")
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=2").toInt(), 5);
}

// Two users preview the same folder; each imports it: every invoice once.
TEST_F(AcquisizioneTest, DueUtentiNonAcquisisconoDueVolte)
{
    scrivi("a.xml", xml({"1/FE", "2026-11-02", {{"N4", "100.00"}, {"N1", "2.00"}}, "102.00"}));
    scrivi("b.xml", xml({"2/FE", "2026-11-03", {{"N4", "10"}}, "10"}));
    ledger::TDataModuleQuadrel *d1 = dm.get();
    ledger::TDataModuleQuadrel *d2 = &altro();
    const auto e1 = anteprima(d1->Archivio());
    const auto e2 = anteprima(d2->Archivio());
    ASSERT_EQ(e2.DaAcquisire, 2);
    const posting::EsitoAcquisizione a1 = posting::AcquisisciFtEl(*d1, impostazioni(d1), e1.Righe);
    const posting::EsitoAcquisizione a2 = posting::AcquisisciFtEl(*d2, impostazioni(d2), e2.Righe);
    EXPECT_EQ(a1.Acquisiti, 2);
    EXPECT_EQ(a2.Acquisiti, 0);
    EXPECT_FALSE(a2.Interrotta);
    EXPECT_TRUE(a2.Memo.contains("Il doc. n° \"1/FE\" del 02/11/2026 è già presente: non acquisito"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40").toInt(), 2);
}

// A number with an apostrophe is stored with the archive's accent, a
// trailing blank without it: the same invoice read again is found in the
// journal, by the preview and by the import of a preview taken before the
// first import wrote it (two users), and never booked twice. The numbers
// give no protocol, so that only the document's own check can see them.
TEST_F(AcquisizioneTest, UnNumeroConApostrofoNonVieneAcquisitoDueVolte)
{
    const struct {
        const char *numero, *memorizzato;
    } casi[] = {{"FE'4", "FE\u00b4""4"}, {"FE\u00b4""5", "FE\u00b4""5"}, {"FE/6 ", "FE/6"}};
    for (const auto &c : casi) {
        SCOPED_TRACE(c.numero);
        QFile::remove(cartella.filePath("a.xml"));
        scrivi("a.xml", xml({c.numero, "2026-11-02", {{"N4", "100.00"}}, "100.00"}));
        ledger::TDataModuleQuadrel *d1 = dm.get();
        ledger::TDataModuleQuadrel *d2 = &altro();
        const auto e1 = anteprima(d1->Archivio());
        const auto e2 = anteprima(d2->Archivio());
        ASSERT_EQ(e1.DaAcquisire, 1);
        EXPECT_EQ(posting::AcquisisciFtEl(*d1, impostazioni(d1), e1.Righe).Acquisiti, 1);
        const QString conta = QStringLiteral("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40 AND NDOCUMENTO=?");
        const QVariantList memorizzato{QString::fromUtf8(c.memorizzato)};
        EXPECT_EQ(scalar(conta, memorizzato).toInt(), 1);
        // Read again: already in the journal.
        EXPECT_EQ(anteprima(d1->Archivio()).DaAcquisire, 0);
        // The other user's preview, taken before: refused where it is written.
        const posting::EsitoAcquisizione a2 = posting::AcquisisciFtEl(*d2, impostazioni(d2), e2.Righe);
        EXPECT_EQ(a2.Acquisiti, 0) << a2.Memo.join("\n").toStdString();
        EXPECT_TRUE(a2.Memo.join("\n").contains("già presente: non acquisito")) << a2.Memo.join("\n").toStdString();
        EXPECT_EQ(scalar(conta, memorizzato).toInt(), 1);
    }
}

// The import's checks in their order, each code bound: a code with an
// apostrophe or letters is a refusal, never SQL.
TEST_F(AcquisizioneTest, ControlliPrimaDellAcquisizione)
{
    sql("INSERT INTO CAUSALI (CODICE, DESCRIZIONE, CONTO1, DA1, CONTO2, DA2, CONTO3, DA3) "
        "VALUES (41, 'Sbagliata', '05001000090', 'D', '30001000004', 'D', '30001000005', 'A')");
    const struct {
        const char *causale, *cliente, *n4, *n1;
        const char *messaggio;
    } casi[] = {
        {"", "C090", "310", "915", "E' necessario impostare una causale"},
        {"4x", "C090", "310", "915", "E' necessario impostare una causale valida"},
        {"99", "C090", "310", "915", "Causale \"99\" non trovata"},
        {"41", "C090", "310", "915",
         "Causale \"41\" con sezione contropartita 2 non correttamente configurata (manca il conto o il segno non è "
         "\"A\")"},
        {"1", "C090", "310", "915",
         "Causale \"1\" con sezione contropartita 1 non correttamente configurata (manca il conto o il segno non è "
         "\"D\")"},
        {"40", "", "310", "915", "E' necessario impostare un cliente"},
        {"40", "C090", "", "915", "E' necessario impostare il codice IVA esenzione N4"},
        {"40", "C090", "3'10", "915", "E' necessario impostare un codice IVA esenzione N4 valido"},
        {"40", "C090", "310", "", "E' necessario impostare il codice IVA bollo N1"},
        {"40", "C090", "310", "9 15", "E' necessario impostare un codice IVA bollo N1 valido"},
        {"40", "X' OR '1'='1", "310", "915", "Cliente \"X' OR '1'='1\" non trovato"},
        {"40", "C090", "311", "915", "Codice IVA \"311\" non trovato"},
        {"40", "C090", "915", "915", "Codice IVA \"915\" impostato per l'esenzione N4 non ha la natura N4"},
        {"40", "C090", "310", "310", "Codice IVA \"310\" impostato per il bollo N1 non ha la natura N1"},
        {"40", "C090", "310", "915", ""},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.messaggio);
        posting::ImpostazioniAcquisizione imp;
        EXPECT_EQ(posting::ControllaAcquisizione(dm.get(), QString::fromUtf8(c.causale), QString::fromUtf8(c.cliente),
                                                 QString::fromUtf8(c.n4), QString::fromUtf8(c.n1), imp),
                  QString::fromUtf8(c.messaggio));
    }
}

// What the booking (the total on the customer, the N4 and N1 amounts
// against it) cannot take is red with its reason and never booked: other
// document types, other currencies, other natures or any VAT, and amounts
// that, rounded one by one, no longer balance.
TEST_F(AcquisizioneTest, QuelloCheLaRegistrazioneNonPrendeERossoENonScritto)
{
    const QString iva22 = "<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>100.00</ImponibileImporto>"
                          "<Imposta>22.00</Imposta></DatiRiepilogo>";
    const QString senzaNatura = "<DatiRiepilogo><AliquotaIVA>0.00</AliquotaIVA><ImponibileImporto>5.00"
                                "</ImponibileImporto><Imposta>0.00</Imposta></DatiRiepilogo>";
    struct Caso {
        Doc doc;
        QString status;
    };
    const QString squadrata = "ERRORE: registrazione squadrata di ";
    const Caso casi[] = {
        {{"1/FE", "2026-11-02", {}, "122.00", "Studio Bianchi", {}, {}, "TD01", "EUR", iva22},
         "ERRORE: riepilogo IVA con aliquota 22% (solo N1 e N4)"},
        {{"2/FE", "2026-11-02", {{"N4", "100"}, {"N2.2", "10"}}, "110"},
         "ERRORE: riepilogo IVA con natura N2.2 (solo N1 e N4)"},
        {{"3/FE", "2026-11-02", {{"N4", "100"}}, "105", "Studio Bianchi", {}, {}, "TD01", "EUR", senzaNatura},
         "ERRORE: riepilogo IVA senza natura (solo N1 e N4)"},
        {{"4/FE", "2026-11-02", {{"N4", "100"}}, "100", "Studio Bianchi", {}, {}, "TD01", "USD"},
         "ERRORE: divisa USD diversa da EUR"},
        {{"5/FE", "2026-11-02", {{"N4", "100"}}, "100", "Studio Bianchi", {}, {}, "TD01", QString()},
         "ERRORE: divisa mancante (solo EUR)"},
        {{"6/FE", "2026-11-02", {{"N4", "100"}}, "100", "Studio Bianchi", {}, {}, "TD17"},
         "ERRORE: tipo documento TD17 non gestito (solo fatture emesse)"},
        {{"7/FE", "2026-11-02", {{"N4", "100"}}, "100", "Studio Bianchi", {}, {}, "TD04"},
         "ERRORE: tipo documento TD04 non gestito (solo fatture emesse)"},
        {{"8/FE", "2026-11-02", {{"N4", "100"}}, "100", "Studio Bianchi", {}, {}, "TD99"},
         "ERRORE: tipo documento mancante o non riconosciuto"},
        // A negative stamp amount gets no row of its own: 2.00 off.
        {{"9/FE", "2026-11-02", {{"N4", "100"}, {"N1", "-2"}}, "98"}, squadrata + platform::Importo(2).format(",0.00")},
        // 0.005 + 0.005 is 0.01 as written, but each rounds to 0.01.
        {{"10/FE", "2026-11-02", {{"N4", "0.005"}, {"N1", "0.005"}}, "0.01"},
         squadrata + platform::Importo::fromCents(1).format(",0.00")},
        // Without a date the entry could not be dated: red, and the import
        // goes past it to the documents it takes.
        {{"13/FE", "", {{"N4", "100"}}, "100"}, "ERRORE: data documento mancante o non valida"},
        {{"14/FE", "2026-02-30", {{"N4", "100"}}, "100"}, "ERRORE: data documento mancante o non valida"},
        // The invoices the booking takes.
        {{"11/FE", "2026-11-02", {{"N4", "100"}}, "100", "Studio Bianchi", {}, {}, "TD24"}, ""},
        {{"12/FE", "2026-11-02", {{"N4", "100"}}, "100", "Studio Bianchi", {}, {}, "TD06"}, ""},
    };
    int i = 0;
    for (const Caso &c : casi)
        scrivi(QString("f%1.xml").arg(++i, 2, 10, QChar('0')), xml(c.doc));
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
    ASSERT_EQ(e.Righe.size(), std::size(casi));
    for (size_t k = 0; k < e.Righe.size(); ++k) {
        SCOPED_TRACE(casi[k].doc.numero.toStdString());
        EXPECT_EQ(e.Righe[k].Status, casi[k].status);
        EXPECT_LE(e.Righe[k].Status.size(), 64); // the preview's status field
    }
    EXPECT_EQ(e.Anomalie, 12);
    EXPECT_EQ(e.DaAcquisire, 2);

    ledger::TDataModuleQuadrel *d = dm.get();
    const posting::EsitoAcquisizione a = posting::AcquisisciFtEl(*d, impostazioni(d), e.Righe);
    EXPECT_FALSE(a.Interrotta) << a.Memo.join("\n").toStdString();
    EXPECT_EQ(a.Acquisiti, 2);
    EXPECT_EQ(scalar("SELECT LIST(NDOCUMENTO) FROM PNOTA WHERE CAUSALE=40").toString(), "11/FE,12/FE");
}

// A file sent again corrected, with the number and date of one the
// booking refused: the refused one books nothing, so the corrected one is
// not "already present" and is booked once.
TEST_F(AcquisizioneTest, IlFileCorrettoDopoUnoRifiutatoVieneAcquisito)
{
    scrivi("a.xml", xml({"5/FE", "2026-11-02", {{"N4", "100.00"}}, "102.00"})); // total off
    scrivi("b.xml", xml({"5/FE", "2026-11-02", {{"N4", "100.00"}, {"N1", "2.00"}}, "102.00"}));
    scrivi("c.xml", xml({"5/FE", "2026-11-02", {{"N4", "100.00"}, {"N1", "2.00"}}, "102.00"})); // a copy
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
    ASSERT_EQ(e.Righe.size(), 3u);
    EXPECT_EQ(e.Righe[0].Status, posting::kTotaleDifferente);
    EXPECT_EQ(e.Righe[1].Status, "");
    EXPECT_EQ(e.Righe[2].Status, posting::kDocumentoGiaPresente);
    ledger::TDataModuleQuadrel *d = dm.get();
    EXPECT_EQ(posting::AcquisisciFtEl(*d, impostazioni(d), e.Righe).Acquisiti, 1);
    EXPECT_EQ(righe(), QStringList({"5/FE: 05001000090|D||0|102", "5/FE: 30001000004|A||0|100",
                                    "5/FE: 30001000005|A||0|2", "5/FE: |A|310|100|0", "5/FE: |A|915|2|0"}));
}

// A document without a number (none, or only blanks) is red: stored with
// no number, no later preview or import could find it in the journal, and
// each import of the folder would book it again.
TEST_F(AcquisizioneTest, UnDocumentoSenzaNumeroNonVieneRegistrato)
{
    scrivi("a.xml", xml({"", "2026-11-02", {{"N4", "10"}}, "10"}));
    scrivi("b.xml", xml({"  ", "2026-11-03", {{"N4", "20"}}, "20"}));
    ledger::TDataModuleQuadrel *d = dm.get();
    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE(volta);
        const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
        ASSERT_EQ(e.Righe.size(), 2u);
        for (const RigaAnteprimaFtEl &r : e.Righe)
            EXPECT_EQ(r.Status, "ERRORE: numero documento mancante");
        EXPECT_EQ(e.DaAcquisire, 0);
        EXPECT_EQ(posting::AcquisisciFtEl(*d, impostazioni(d), e.Righe).Acquisiti, 0);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40").toInt(), 0);
}

// A comment inside a value is no part of it: the amount and the number
// are read whole, not as the comment's text or the text before it.
TEST_F(AcquisizioneTest, UnCommentoNonCambiaIValori)
{
    QByteArray c = xml({"12/FE", "2026-11-02", {{"N4", "20.00"}}, QString()});
    c.replace("<ImponibileImporto>20", "<ImponibileImporto><!-- imponibile -->20");
    c.replace("<Numero>12/FE", "<Numero>12<!-- progressivo -->/FE");
    scrivi("a.xml", xml({"11/FE", "2026-11-02", {{"N4", "10"}}, "10"})); // the reader goes on to the next file
    scrivi("b.xml", c);
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
    ASSERT_EQ(e.Righe.size(), 2u);
    EXPECT_EQ(e.Righe[1].NumeroDoc, "12/FE");
    EXPECT_EQ(e.Righe[1].ImportoN4.toCanonical(), "20");
    EXPECT_EQ(e.Righe[1].TotaleDocumento.toCanonical(), "20");
}

// The import itself never writes an entry that does not balance, whatever
// the rows it is handed: the document and the difference are named.
TEST_F(AcquisizioneTest, UnaRegistrazioneSquadrataNonVieneScritta)
{
    RigaAnteprimaFtEl r;
    r.DataDoc = QDate(2026, 11, 3);
    r.NumeroDoc = "20/FE";
    r.RagSoc = "Studio Bianchi";
    r.TotaleDocumento = platform::Importo(110);
    r.ImportoN4 = platform::Importo(100);
    ledger::TDataModuleQuadrel *d = dm.get();
    const posting::EsitoAcquisizione a = posting::AcquisisciFtEl(*d, impostazioni(d), {r});
    EXPECT_EQ(a.Acquisiti, 0);
    EXPECT_EQ(a.Rifiutati, 1);
    EXPECT_FALSE(a.Interrotta);
    EXPECT_TRUE(a.Memo.contains("La registrazione del doc. n° \"20/FE\" del 03/11/2026 non quadra (differenza "
                                + platform::Importo(10).format(",0.00") + "): non acquisita"))
        << a.Memo.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40").toInt(), 0);
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=2").toInt(), 0);
}

// A document number longer than the journal's field refuses that document,
// saying which field and its limit (no internal error, no column name), and
// the next one is imported.
TEST_F(AcquisizioneTest, UnNumeroTroppoLungoRifiutaSoloIlSuoDocumento)
{
    RigaAnteprimaFtEl lungo;
    lungo.DataDoc = QDate(2026, 11, 3);
    lungo.NumeroDoc = "21/" + QString(28, 'X');
    lungo.RagSoc = "Studio Bianchi";
    lungo.TotaleDocumento = platform::Importo(100);
    lungo.ImportoN4 = platform::Importo(100);
    RigaAnteprimaFtEl buono = lungo;
    buono.NumeroDoc = "22/FE";
    ledger::TDataModuleQuadrel *d = dm.get();
    const posting::EsitoAcquisizione a = posting::AcquisisciFtEl(*d, impostazioni(d), {lungo, buono});
    EXPECT_EQ(a.Acquisiti, 1);
    EXPECT_EQ(a.Rifiutati, 1);
    EXPECT_FALSE(a.Interrotta);
    EXPECT_TRUE(a.Memo.contains("Il doc. n° \"" + lungo.NumeroDoc + "\" del 03/11/2026 non è stato acquisito: Il campo "
                                "\"Numero documento\" è lungo 31 caratteri: al massimo 30. Correggere il file e "
                                "acquisirlo di nuovo"))
        << a.Memo.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40").toInt(), 1);
}

// A file without "ImportoTotaleDocumento" (optional in the format) has the
// summary's total, taxable plus tax, and is booked as any other; a rounding
// declared on the total makes it differ from the summary.
TEST_F(AcquisizioneTest, SenzaTotaleDocumentoValeIlRiepilogo)
{
    scrivi("a.xml", xml({"1/FE", "2026-11-02", {{"N4", "100.00"}, {"N1", "2.00"}}, QString()}));
    scrivi("b.xml", xml({"2/FE", "2026-11-03", {{"N4", "50"}}, ""})); // an empty element gives no total either
    // A rounding on the document's total: the customer owes 101.99, which
    // the summary's rows cannot book.
    QByteArray arrotondato = xml({"3/FE", "2026-11-04", {{"N4", "100.00"}, {"N1", "2.00"}}, QString()});
    arrotondato.replace("</Numero>", "</Numero><Arrotondamento>-0.01</Arrotondamento>");
    scrivi("c.xml", arrotondato);
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
    ASSERT_EQ(e.Righe.size(), 3u);
    EXPECT_EQ(e.Righe[0].Status, "");
    EXPECT_EQ(e.Righe[0].TotaleDocumento.toCanonical(), "102");
    EXPECT_EQ(e.Righe[1].Status, "");
    EXPECT_EQ(e.Righe[1].TotaleDocumento.toCanonical(), "50");
    EXPECT_EQ(e.Righe[2].Status, posting::kTotaleDifferente);
    EXPECT_EQ(e.Righe[2].TotaleDocumento.toCanonical(), "101.99");
    ledger::TDataModuleQuadrel *d = dm.get();
    EXPECT_EQ(posting::AcquisisciFtEl(*d, impostazioni(d), e.Righe).Acquisiti, 2);
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTO FROM PNOTA WHERE CAUSALE=40 AND NDOCUMENTO='1/FE'").toDouble(), 102);
}

// A protocol (the document number's leading digits) already used in the
// reason's register and year is refused, as the invoice posting refuses
// it: in the journal, earlier in the same preview, or taken by another
// user between the preview and the import.
TEST_F(AcquisizioneTest, UnProtocolloGiaUsatoNelRegistroEAnnoERifiutato)
{
    // The demo's sales register V 1 holds protocols 1 to 7 of 2026: a
    // reason that books these documents there must not take them again.
    sql("UPDATE CAUSALI SET NREGISTROIVA = 1 WHERE CODICE = 40");
    ASSERT_GT(scalar("SELECT COUNT(*) FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1 AND NPROTOCOLLO=1 "
                     "AND EXTRACT(YEAR FROM DATAREGISTRAZIONE)=2026")
                  .toInt(),
              0);
    const int libero = scalar("SELECT MAX(NPROTOCOLLO) + 1 FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1 "
                              "AND EXTRACT(YEAR FROM DATAREGISTRAZIONE)=2026")
                           .toInt();
    const QString n = QString::number(libero);
    scrivi("a.xml", xml({"1/FE", "2026-11-02", {{"N4", "10"}}, "10"}));
    scrivi("b.xml", xml({n + "/FE", "2026-11-03", {{"N4", "10"}}, "10"}));
    scrivi("c.xml", xml({n + "/FX", "2026-11-04", {{"N4", "10"}}, "10"})); // the same protocol again
    scrivi("d.xml", xml({"1/FE", "2027-01-04", {{"N4", "10"}}, "10"}));   // another year
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
    ASSERT_EQ(e.Righe.size(), 4u);
    EXPECT_EQ(e.Righe[0].Status, "ERRORE: N° protocollo 1 già impegnato");
    EXPECT_EQ(e.Righe[1].Status, "");
    EXPECT_EQ(e.Righe[2].Status, "ERRORE: N° protocollo " + n + " già impegnato");
    EXPECT_EQ(e.Righe[3].Status, "");

    // Another road takes the protocol of 2027 before the import.
    qt::Registrazione(QDate(2027, 1, 10)).numero(1).registroIva("V", 1, 1).scrivi(dm->Archivio());
    ledger::TDataModuleQuadrel *d = dm.get();
    const posting::EsitoAcquisizione a = posting::AcquisisciFtEl(*d, impostazioni(d), e.Righe);
    EXPECT_EQ(a.Acquisiti, 1);
    EXPECT_EQ(a.Rifiutati, 1);
    EXPECT_TRUE(a.Memo.contains("Il doc. n° \"1/FE\" del 04/01/2027 non è stato acquisito: "
                                "N° protocollo 1 già impegnato"))
        << a.Memo.join("\n").toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE TIPOREGISTROIVA='V' AND NREGISTROIVA=1 AND NPROTOCOLLO=1 "
                     "AND EXTRACT(YEAR FROM DATAREGISTRAZIONE)=2027")
                  .toInt(),
              1);
}

// The demo's booking reason numbers these documents in a register of its
// own: the sample folder takes no protocol of the firm's other invoices.
TEST_F(AcquisizioneTest, LaCausaleDellaDemoHaUnRegistroProprio)
{
    const QString tipo = scalar("SELECT TIPOREGISTROIVA FROM CAUSALI WHERE CODICE=40").toString();
    const int numero = scalar("SELECT NREGISTROIVA FROM CAUSALI WHERE CODICE=40").toInt();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REGIVA WHERE CODICE=? AND NUMERO=?", {tipo, numero}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAUSALI WHERE CODICE<>40 AND TIPOREGISTROIVA=? AND NREGISTROIVA=?",
                     {tipo, numero})
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE TIPOREGISTROIVA=? AND NREGISTROIVA=?", {tipo, numero}).toInt(),
              0);
}

// A file above the exchange system's 5 MB is named and not read (never
// loaded whole); one at the limit is read.
TEST_F(AcquisizioneTest, UnFileOltreICinqueMBNonVieneLetto)
{
    const qint64 limite = posting::LettoreFatturaElettronica::DimensioneMassimaFile;
    ASSERT_EQ(limite, 5 * 1024 * 1024);
    auto riempito = [](QByteArray x, qint64 dimensione) {
        x.append(QByteArray(dimensione - x.size(), ' ')); // blanks after the document element
        return x;
    };
    scrivi("a.xml", riempito(xml({"1/FE", "2026-11-02", {{"N4", "10"}}, "10"}), limite));
    scrivi("b.xml", riempito(xml({"2/FE", "2026-11-03", {{"N4", "10"}}, "10"}), limite + 1));
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
    ASSERT_EQ(e.Righe.size(), 1u);
    EXPECT_EQ(e.Righe[0].NumeroDoc, "1/FE");
    EXPECT_TRUE(e.Memo.contains(
        "Il file \"b.xml\" supera i 5 MB ammessi per un file dal Sistema di Interscambio: non letto"));
    EXPECT_TRUE(e.Memo.contains("- File oltre i 5 MB non letti: 1"));
    posting::LettoreFatturaElettronica lettore;
    posting::TFTE_FatturaElettronica f;
    EXPECT_FALSE(lettore.Leggi(cartella.filePath("b.xml"), f));
    EXPECT_TRUE(lettore.Leggi(cartella.filePath("a.xml"), f));
}

TEST_F(AcquisizioneTest, CartellaInOrdineDiNomeSenzaRiguardoAlleMaiuscole)
{
    for (const char *n : {"b.XML", "A.xml", "c.Xml", "a.txt", "z.xml.p7m", "Y.XML.P7M"})
        scrivi(n, "x");
    auto nomi = [](const QStringList &percorsi) {
        QStringList l;
        for (const QString &p : percorsi)
            l << QFileInfo(p).fileName();
        return l;
    };
    EXPECT_EQ(nomi(posting::FileFattureElettroniche(cartella.path())), QStringList({"A.xml", "b.XML", "c.Xml"}));
    EXPECT_EQ(nomi(posting::FileFirmatiFtEl(cartella.path())), QStringList({"Y.XML.P7M", "z.xml.p7m"}));
}

// The customer code takes no more than a code holds (20 characters): a longer
// text typed or pasted stops there, and its decoding finds nobody instead of
// meeting the archive's error.
TEST_F(AcquisizioneTest, TheCustomerCodeTakesWhatACodeHolds)
{
    std::unique_ptr<posting::TAcqFtElCliForm> w(new posting::TAcqFtElCliForm(nullptr, dm.get()));
    w->EditCliente->selectAll();
    w->EditCliente->insert(QString(25, QLatin1Char('9'))); // typed or pasted
    EXPECT_EQ(w->EditCliente->text(), QString(20, QLatin1Char('9')));
    w->TimerClienteTimer();
    EXPECT_TRUE(w->MemoRagSoc->toPlainText().isEmpty());
    EXPECT_UI_CLEAN(script);
}

// The books' period rules the writer asks are asked by the preview too: a
// document dated under the block date, on or before the last closing, or
// inside the journal book printed definitively is red with the rule's text
// and not to import; the next one, dated after, is.
TEST_F(AcquisizioneTest, LAnteprimaChiedeLeRegoleDelPeriodo)
{
    scrivi("a.xml", xml({"31/FE", "2026-10-20", {{"N4", "100"}}, "100"}));
    scrivi("b.xml", xml({"32/FE", "2026-11-05", {{"N4", "100"}}, "100"}));
    struct Caso {
        const char *nome;
        std::function<void()> regola;
        QString status;
    };
    const Caso casi[] = {
        {"data blocco",
         [&] {
             impostazione("AbilitaBloccoData", "1");
             impostazione("DataLimiteBlocco", "31/10/2026");
         },
         "ERRORE: Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026"},
        {"ultima chiusura",
         [&] { sql("INSERT INTO LOGCHIUAPECONT (ID, DATACHIUSURA, DATAAPERTURA) VALUES (900, '2026-10-31', NULL)"); },
         "ERRORE: Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura "
         "31/10/2026"},
        {"giornale stampato",
         [&] {
             impostazione("BloccaReg", "1");
             sql("INSERT INTO STGIORN (ID, DATAINIZIALE, DATAFINALE, DATASTAMPA) VALUES (900, '2026-10-01', "
                 "'2026-10-31', '2026-11-02')");
         },
         "ERRORE: Attenzione: il libro giornale è già stato stampato in definitiva fino al 31/10/2026: la data di "
         "registrazione rientra nel periodo stampato"},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        impostazione("AbilitaBloccoData", "0");
        impostazione("BloccaReg", "0");
        sql("DELETE FROM LOGCHIUAPECONT WHERE ID = 900");
        sql("DELETE FROM STGIORN WHERE ID = 900");
        c.regola();
        const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
        ASSERT_EQ(e.Righe.size(), 2u);
        EXPECT_EQ(e.Righe[0].NumeroDoc, "31/FE");
        EXPECT_EQ(e.Righe[0].Status, c.status);
        EXPECT_TRUE(e.Righe[0].Errore());
        EXPECT_EQ(e.Righe[1].Status, "");
        EXPECT_EQ(e.Anomalie, 1);
        EXPECT_EQ(e.DaAcquisire, 1);
    }
    impostazione("BloccaReg", "0");
}

// The import meets the rule the preview did not see (the block date set
// after it): the document under it is one document refused, with the
// rule's message, and the import goes on with the next.
TEST_F(AcquisizioneTest, UnDocumentoRifiutatoDallaRegolaNonFermaLAcquisizione)
{
    scrivi("a.xml", xml({"31/FE", "2026-10-20", {{"N4", "100"}}, "100"}));
    scrivi("b.xml", xml({"32/FE", "2026-11-05", {{"N4", "100"}}, "100"}));
    sql("UPDATE REGIVA SET NUMEROULTIMOPROTOCOLLO = 0 WHERE CODICE = 'V' AND NUMERO = 2");
    const posting::EsitoAnteprimaFtEl e = anteprima(dm->Archivio());
    ASSERT_EQ(e.DaAcquisire, 2);
    impostazione("AbilitaBloccoData", "1");
    impostazione("DataLimiteBlocco", "31/10/2026");
    ledger::TDataModuleQuadrel *d = dm.get();
    const posting::EsitoAcquisizione a = posting::AcquisisciFtEl(*d, impostazioni(d), e.Righe);
    EXPECT_FALSE(a.Interrotta) << a.Memo.join("\n").toStdString();
    EXPECT_EQ(a.Acquisiti, 1);
    EXPECT_EQ(a.Rifiutati, 1);
    const QString regola = "Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026";
    const int i = int(a.Memo.indexOf("Il doc. n° \"31/FE\" del 20/10/2026 non è stato acquisito:"));
    ASSERT_GE(i, 0) << a.Memo.join("\n").toStdString();
    EXPECT_EQ(a.Memo.value(i + 1),
              regola + "\rRegistrazione del 20/10/2026 (documento n° 31/FE del 20/10/2026): non è stata memorizzata");
    EXPECT_FALSE(a.Memo.join("\n").contains("Errore interno"));
    EXPECT_EQ(a.Memo.mid(a.Memo.size() - 2),
              QStringList({"- Totale documenti acquisiti: 1", "- Totale documenti non acquisiti: 1"}));
    ASSERT_EQ(a.NonAcquisite.size(), 1u);
    EXPECT_EQ(a.NonAcquisite[0].NumeroDoc, "31/FE");
    EXPECT_EQ(a.NonAcquisite[0].Status, "ERRORE: " + regola);
    EXPECT_EQ(scalar("SELECT LIST(NDOCUMENTO) FROM PNOTA WHERE CAUSALE=40").toString(), "32/FE");
    // The register takes the protocol written, not the refused one's.
    EXPECT_EQ(scalar("SELECT NUMEROULTIMOPROTOCOLLO FROM REGIVA WHERE CODICE='V' AND NUMERO=2").toInt(), 32);
}

// The window over a preview the database stopped (the journal prints it
// reads made unreadable in this test's own copy): the error is said, never
// a completion, and nothing is left to import.
TEST_F(AcquisizioneTest, LaFinestraDiceLErroreDelDatabaseNonIlCompletamento)
{
    scrivi("a.xml", xml({"31/FE", "2026-10-20", {{"N4", "100"}}, "100"}));
    sql("ALTER TABLE STGIORN DROP NREGISTRAZIONEFINALE");
    auto w = std::make_unique<posting::TAcqFtElCliForm>(nullptr, dm.get());
    w->EditPercorso->setText(cartella.path());
    script.expectMessage(ui::Kind::Confirmation, "Trovati 1 files", ui::Yes);
    script.expectMessage(ui::Kind::Error, "Errore interno durante il caricamento dell'anteprima");
    w->ButtonAnteprima->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(w->GridAnteprima->rowCount(), 0);
    EXPECT_FALSE(w->ButtonAcquisisci->isEnabled());
    EXPECT_TRUE(w->MemoRiepilogo->toPlainText().contains("Caricamento anteprima non completato"))
        << w->MemoRiepilogo->toPlainText().toStdString();
}

// The window over an import the archive stopped: the interruption is said,
// never a completion after it.
TEST_F(AcquisizioneTest, LaFinestraDiceLInterruzioneNonIlCompletamento)
{
    sql("CREATE EXCEPTION PROVA_RIFIUTO 'documento rifiutato'");
    sql("CREATE TRIGGER PROVA_RIFIUTA FOR PNOTA BEFORE INSERT AS BEGIN "
        "IF (NEW.NDOCUMENTO = '7/FE') THEN EXCEPTION PROVA_RIFIUTO; END");
    scrivi("a.xml", xml({"5/FE", "2026-11-02", {{"N4", "1"}}, "1"}));
    scrivi("b.xml", xml({"7/FE", "2026-11-03", {{"N4", "1"}}, "1"}));
    auto w = std::make_unique<posting::TAcqFtElCliForm>(nullptr, dm.get());
    w->EditPercorso->setText(cartella.path());
    script.expectMessage(ui::Kind::Confirmation, "Trovati 2 files", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Caricamento anteprima completato");
    w->ButtonAnteprima->click();
    ASSERT_EQ(w->GridAnteprima->rowCount(), 2);
    script.expectMessage(ui::Kind::Confirmation, "Avviare l'acquisizione dei documenti?", ui::Yes);
    script.expectMessage(ui::Kind::Error, "Elaborazione interrotta");
    w->ButtonAcquisisci->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_TRUE(w->MemoRiepilogo->toPlainText().contains("documento rifiutato"))
        << w->MemoRiepilogo->toPlainText().toStdString();
    EXPECT_EQ(scalar("SELECT LIST(NDOCUMENTO) FROM PNOTA WHERE CAUSALE=40").toString(), "5/FE");
}

// The documents written, the register's last protocol not raised after
// them: the import is no plain completion, the window says what was left
// undone and what to do.
TEST_F(AcquisizioneTest, LaFinestraDiceIlRegistroNonAggiornatoNonIlCompletamento)
{
    sql("CREATE EXCEPTION PROVA_RIFIUTO 'registro rifiutato'");
    sql("CREATE TRIGGER PROVA_RIFIUTA FOR REGIVA BEFORE UPDATE AS BEGIN EXCEPTION PROVA_RIFIUTO; END");
    scrivi("a.xml", xml({"5/FE", "2026-11-02", {{"N4", "1"}}, "1"}));
    auto w = std::make_unique<posting::TAcqFtElCliForm>(nullptr, dm.get());
    w->EditPercorso->setText(cartella.path());
    script.expectMessage(ui::Kind::Confirmation, "Trovati 1 files", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Caricamento anteprima completato");
    w->ButtonAnteprima->click();
    ASSERT_EQ(w->GridAnteprima->rowCount(), 1);
    script.expectMessage(ui::Kind::Confirmation, "Avviare l'acquisizione dei documenti?", ui::Yes);
    script.expectMessage(ui::Kind::Warning, "Documenti acquisiti, ma l'ultimo protocollo del registro IVA non è stato "
                                            "aggiornato: registro rifiutato");
    w->ButtonAcquisisci->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_TRUE(w->MemoRiepilogo->toPlainText().contains("registro rifiutato"))
        << w->MemoRiepilogo->toPlainText().toStdString();
    EXPECT_EQ(scalar("SELECT LIST(NDOCUMENTO) FROM PNOTA WHERE CAUSALE=40").toString(), "5/FE");
}

// The window: the document the writer refused stays on screen, red with the
// rule, and the summary counts it.
TEST_F(AcquisizioneTest, LaFinestraMostraInRossoIlDocumentoRifiutatoDallaRegola)
{
    scrivi("a.xml", xml({"31/FE", "2026-10-20", {{"N4", "100"}}, "100"}));
    scrivi("b.xml", xml({"32/FE", "2026-11-05", {{"N4", "100"}}, "100"}));
    auto w = std::make_unique<posting::TAcqFtElCliForm>(nullptr, dm.get());
    w->EditPercorso->setText(cartella.path());
    script.expectMessage(ui::Kind::Confirmation, "Trovati 2 files", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Caricamento anteprima completato");
    w->ButtonAnteprima->click();
    ASSERT_EQ(w->GridAnteprima->rowCount(), 2);
    impostazione("AbilitaBloccoData", "1");
    impostazione("DataLimiteBlocco", "31/10/2026");
    script.expectMessage(ui::Kind::Confirmation, "Avviare l'acquisizione dei documenti?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Elaborazione completata");
    w->ButtonAcquisisci->click();
    EXPECT_UI_CLEAN(script);
    ASSERT_EQ(w->GridAnteprima->rowCount(), 1);
    EXPECT_EQ(w->GridAnteprima->item(0, posting::TAcqFtElCliForm::ColNumeroDoc)->text(), "31/FE");
    EXPECT_EQ(w->GridAnteprima->item(0, posting::TAcqFtElCliForm::ColStatus)->text(),
              "ERRORE: Attenzione: la registrazione presenta una data precedente alla data blocco 31/10/2026");
    EXPECT_EQ(w->GridAnteprima->item(0, posting::TAcqFtElCliForm::ColStatus)->background().color(), QColor(Qt::red));
    EXPECT_FALSE(w->ButtonAcquisisci->isEnabled());
    EXPECT_TRUE(w->MemoRiepilogo->toPlainText().endsWith("- Totale documenti non acquisiti: 1"));
    EXPECT_EQ(scalar("SELECT LIST(NDOCUMENTO) FROM PNOTA WHERE CAUSALE=40").toString(), "32/FE");
}

// The window over the demo firm: the user's settings, the preview of the
// sample folder (one red row, one file without documents), the import.
TEST_F(AcquisizioneTest, FinestraAnteprimaEAcquisizione)
{
    for (const QString &f : QDir(QUADREL_SOURCE_DIR "/schema/demo/fatture_elettroniche").entryList(QDir::Files))
        QFile::copy(QUADREL_SOURCE_DIR "/schema/demo/fatture_elettroniche/" + f, cartella.filePath(f));
    auto *w = new posting::TAcqFtElCliForm(nullptr, dm.get());
    std::unique_ptr<posting::TAcqFtElCliForm> finestra(w);
    EXPECT_EQ(w->EditCausale->text(), "40");
    EXPECT_EQ(w->EditCliente->text(), "C090");
    w->TimerCausaleTimer();
    w->TimerClienteTimer();
    w->TimerCodIVA_N4Timer();
    EXPECT_EQ(w->StaticCausale->text(), "Fattura elettr. esente emessa");
    EXPECT_EQ(w->MemoRagSoc->toPlainText(), "Clienti diversi (fatture elettroniche)");
    EXPECT_EQ(w->StaticCodIVA_N4->text(), "Operazione esente art. 10 D.P.R. 633/72");
    EXPECT_EQ(w->DecodificaCodIva("3x"), "");
    EXPECT_FALSE(w->ButtonAcquisisci->isEnabled());

    w->EditPercorso->clear();
    script.expectMessage(ui::Kind::Warning, "E' necessario impostare il percorso");
    w->ButtonAnteprima->click();
    // A folder of signed files only: they are not read, and the window says so.
    QTemporaryDir firmati;
    QFile(firmati.filePath("FE_2026_0009.xml.p7m")).open(QIODevice::WriteOnly);
    w->EditPercorso->setText(firmati.path());
    script.expectMessage(ui::Kind::Warning, "Nessun file trovato nel percorso \"" + firmati.path()
                                                + "\"\nI file firmati (.p7m) non vengono letti: 1");
    w->ButtonAnteprima->click();
    EXPECT_UI_CLEAN(script);
    w->EditPercorso->setText(cartella.path());
    script.expectMessage(ui::Kind::Confirmation, "Trovati 5 files nel percorso \"" + cartella.path() + "\":", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Caricamento anteprima completato");
    w->ButtonAnteprima->click();
    EXPECT_UI_CLEAN(script);
    ASSERT_EQ(w->GridAnteprima->rowCount(), 4);
    EXPECT_EQ(w->GridAnteprima->item(2, posting::TAcqFtElCliForm::ColRagSoc)->text(), "Società Cooperativa Sanità");
    EXPECT_EQ(w->GridAnteprima->item(3, posting::TAcqFtElCliForm::ColStatus)->background().color(), QColor(Qt::red));
    EXPECT_EQ(w->GridAnteprima->item(0, posting::TAcqFtElCliForm::ColTotaleDocumento)->text(),
              platform::Importo(102).format(",0.00"));
    EXPECT_TRUE(w->MemoRiepilogo->toPlainText().contains("Nessun documento riconosciuto nel file \"Leggimi.xml\""));
    // At the window's own size the amounts show whole, with nothing to scroll.
    w->show();
    QApplication::processEvents();
    EXPECT_LE(w->width(), 1366);
    for (int c : {int(posting::TAcqFtElCliForm::ColTotaleDocumento), int(posting::TAcqFtElCliForm::ColImportoN1),
                  int(posting::TAcqFtElCliForm::ColImportoN4)}) {
        SCOPED_TRACE(c);
        QTableWidget *g = w->GridAnteprima;
        EXPECT_GE(g->columnViewportPosition(c), 0);
        EXPECT_LE(g->columnViewportPosition(c) + g->columnWidth(c), g->viewport()->width());
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, c))
                EXPECT_LE(g->fontMetrics().horizontalAdvance(g->item(r, c)->text()) + 6, g->columnWidth(c));
    }
    EXPECT_TRUE(w->ButtonAcquisisci->isEnabled());
    // QUADREL_SCREENSHOT=file.png: the window as the preview left it.
    if (qEnvironmentVariableIsSet("QUADREL_SCREENSHOT")) {
        w->show();
        QApplication::processEvents();
        w->grab().save(qEnvironmentVariable("QUADREL_SCREENSHOT"));
    }

    script.expectMessage(ui::Kind::Confirmation, "Avviare l'acquisizione dei documenti?", ui::Yes);
    script.expectMessage(ui::Kind::Information, "Elaborazione completata");
    w->ButtonAcquisisci->click();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(w->GridAnteprima->rowCount(), 0);
    EXPECT_TRUE(w->MemoRiepilogo->toPlainText().endsWith("- Totale documenti acquisiti: 3"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CAUSALE=40").toInt(), 3);

    script.expectMessage(ui::Kind::Warning, "Nessun file caricato in anteprima");
    w->ButtonAcquisisci->click();
    EXPECT_UI_CLEAN(script);
}

} // namespace
