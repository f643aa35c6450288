// The journal-entry export: the field conversions as a table, both files
// byte for byte against golden files (amount signs, dates, cutting, padding,
// a CR LF inside a text, an accented letter, the supplier winning over the
// customer, the receipts type "CP", each subject account once), the modes
// with their marks, and the legal-nature error that keeps nothing.
#include "fiscal/EsportazionePNota.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Registrazioni.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fiscal::exportpnota;

TEST(ExportPNotaCampi, Conversions)
{
    struct Caso {
        const char *importo, *atteso;
    };
    const Caso importi[] = {
        {"-1234.5", "000000001234,50-"}, {"0", "000000000000,00+"},   {"1234.5", "000000001234,50+"},
        {"0.995", "000000000001,00+"},   {"-0.004", "000000000000,00-"}, {"999999999999.99", "999999999999,99+"},
    };
    for (const Caso &c : importi)
        EXPECT_EQ(ImportoFisso(*Importo::fromCanonical(c.importo)), c.atteso) << c.importo;
    EXPECT_EQ(Testo("abc", 5), "abc  ");
    EXPECT_EQ(Testo("abcdef", 4), "abcd");
    EXPECT_EQ(Testo("riga\r\ndue", 9), "riga due ");
    EXPECT_EQ(Testo("a\nb", 3), "a b");
    EXPECT_EQ(Cifre("12", 4), "0012");
    EXPECT_EQ(Cifre("12345", 4), "1234");
    EXPECT_EQ(Data(QDate(2026, 3, 5)), "05032026");
    EXPECT_EQ(Data(QDate()), "00000000");
}

namespace {

class Export : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        svuotaGiornale();
        p = dm.get();
        sql("DELETE FROM CAUSALIEXPORT");
        sql("DELETE FROM PCONTIEXPORT");
        sql("INSERT INTO CAUSALIEXPORT (CODICECAUSALE, TIPOMOVIMENTOZARPO, EXPORTABILITATO) VALUES (1, 'FV', 1)");
        sql("INSERT INTO CAUSALIEXPORT (CODICECAUSALE, TIPOMOVIMENTOZARPO, EXPORTABILITATO) VALUES (2, 'FA', 0)");
        sql("INSERT INTO CAUSALIEXPORT (CODICECAUSALE, TIPOMOVIMENTOZARPO, EXPORTABILITATO) VALUES (3, 'IN', 1)");
        sql("INSERT INTO PCONTIEXPORT (CONTOVELISCA, TIPOEXPORT, CONTOEXPORT, DESCRIZIONECONTOEXPORT) VALUES "
            "('30001000001', 1, 'R.40.01', 'Ricavi merci')");
        sql("INSERT INTO PCONTIEXPORT (CONTOVELISCA, TIPOEXPORT, CONTOEXPORT, DESCRIZIONECONTOEXPORT) VALUES "
            "('05001000001', 1, 'C.ROSSI', 'Cliente Rossi')");
        sql("INSERT INTO PCONTIEXPORT (CONTOVELISCA, TIPOEXPORT, CONTOEXPORT, DESCRIZIONECONTOEXPORT) VALUES "
            "('06001000001', 2, 'NON USATO', 'tipo 2')");
        sql("UPDATE CLIENTI SET NATURAGIURIDICA = 'S'");
        sql("UPDATE FORNITO SET NATURAGIURIDICA = 'G'");
        sql("UPDATE CLIENTI SET RAGSOC = 'Rossi Arredamenti S.r.l. - Città di Castello e dintorni con un nome lungo' "
            "WHERE CODICE = 'C001'");
        cartella = dir.path() + "/";
    }
    void reg(int codice, const QDate &d, int causale, const char *cliente, const char *fornitore, const char *importo,
             std::vector<std::tuple<const char *, const char *, const char *, int>> righe, const char *nDoc = "",
             QDate dataDoc = {}, const char *descr = "")
    {
        const auto cifra = [](const char *testo) { return platform::Importo::fromDouble(QByteArray(testo).toDouble()); };
        qt::Registrazione r(d);
        r.chiave(codice)
            .numero(codice)
            .causale(QString::number(causale))
            .documento(QString::fromLatin1(nDoc), dataDoc)
            .descrizione(QString::fromUtf8(descr));
        r.record().PNota.CodiceCliente = QString::fromLatin1(cliente);
        r.record().PNota.CodiceFornitore = QString::fromLatin1(fornitore);
        r.record().PNota.Importo = cifra(importo);
        for (auto &[conto, lato, imp, iva] : righe) {
            ledger::TPNotaMov m;
            m.Conto = QString::fromLatin1(conto);
            m.DareAvere = QString::fromLatin1(lato);
            m.ImportoTotale = cifra(imp);
            if (iva) {
                m.CodiceIva = QString::number(iva);
                m.Imposta = cifra(imp);
            }
            if (r.record().Movimenti.empty())
                m.DescrizioneSupplementare = QStringLiteral("Nota riga\r\ncon a capo");
            r.riga(m);
        }
        r.scrivi(dm->Archivio());
    }
    void giornale(const char *descrizioneReso = "Reso perché difettoso")
    {
        // Sale to C001 with document; purchase with both subjects and a
        // negative amount; a receipt without subject (receipts type); a
        // registration whose reason is not mapped; another sale to C001.
        reg(10, {2026, 3, 2}, 1, "C001", "", "1220",
            {{"05001000001", "D", "1220", 0}, {"30001000001", "A", "1000", 0}, {"12002000001", "A", "220", 22}}, "15",
            {2026, 3, 1});
        reg(11, {2026, 3, 5}, 2, "C002", "F001", "-1234.5",
            {{"20001000001", "D", "1234.5", 0}, {"12001000001", "A", "1234.5", 0}}, "", {}, descrizioneReso);
        reg(12, {2026, 3, 9}, 3, "", "", "300", {{"06001000001", "D", "300", 0}, {"05001000003", "A", "300", 0}});
        reg(13, {2026, 3, 9}, 8, "", "", "50", {{"06001000001", "D", "50", 0}, {"06002000001", "A", "50", 0}});
        reg(14, {2026, 3, 20}, 1, "C001", "", "0", {{"05001000001", "D", "0", 0}, {"30001000001", "A", "0", 0}});
    }
    Parametri parametri(int modo = Prova)
    {
        Parametri x;
        x.DataInizio = "01/03/2026";
        x.DataFine = "31/03/2026";
        x.Modo = modo;
        x.CausaliIncasso = "3,7";
        x.ClienteIncasso = "";
        x.CodiceDitta = "0042";
        x.FileMovimenti = cartella + "MOVIMENTI.TXT";
        x.FileCliFor = cartella + "CLIFOR.TXT";
        return x;
    }
    static QByteArray leggi(const QString &f)
    {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly))
            return "(manca)";
        return file.readAll();
    }
    static void golden(const QString &nome, const QByteArray &ottenuto)
    {
        const QString f = QStringLiteral(QUADREL_SOURCE_DIR "/tests/yearend/golden/") + nome;
        if (qEnvironmentVariable("QUADREL_GOLDEN") == QLatin1String("scrivi")) {
            QFile out(f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(ottenuto);
            return;
        }
        EXPECT_EQ(leggi(f), ottenuto) << nome.toStdString();
    }
    ledger::TDataModuleQuadrel *p = nullptr;
    QTemporaryDir dir;
    QString cartella;
};

} // namespace

TEST_F(Export, BothFilesByteForByte)
{
    giornale();
    EsportazionePNota e(*p);
    const Esito r = e.Esegui(parametri());
    ASSERT_TRUE(r.Avviso.isEmpty()) << r.Avviso.toStdString();
    EXPECT_TRUE(r.FileScritti);
    EXPECT_EQ(r.Esportate, 4);
    EXPECT_EQ(r.Log, QStringList({"Totale registrazioni esportate: 4", "Totale registrazioni escluse export precedenti: 0"}));
    const QByteArray mov = leggi(cartella + "MOVIMENTI.TXT"), cli = leggi(cartella + "CLIFOR.TXT");
    // Every record has its width: T 2048, M and subjects 179, CR LF each.
    for (const QByteArray &l : mov.split('\n')) {
        if (l.isEmpty())
            continue;
        ASSERT_TRUE(l.endsWith('\r'));
        EXPECT_EQ(l.size() - 1, l.startsWith('T') ? 2048 : 179) << l.left(40).constData();
    }
    for (const QByteArray &l : cli.split('\n')) {
        if (!l.isEmpty()) {
            EXPECT_EQ(l.size() - 1, 179);
        }
    }
    golden("MOVIMENTI.TXT", mov);
    golden("CLIFOR.TXT", cli);
    // Prova marks nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 IS NOT NULL").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGEXPORTPNOTA").toInt(), 0);
}

TEST_F(Export, ModesAndMarks)
{
    giornale();
    EsportazionePNota e(*p);
    Parametri x = parametri(Definitivo);
    x.Selezione = SoloCausaliIncluse; // reason 2 is not included
    const Esito r = e.Esegui(x);
    ASSERT_TRUE(r.FileScritti);
    EXPECT_EQ(r.Esportate, 3);
    EXPECT_GT(r.NumeroExport, 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 = ?", {QString::number(r.NumeroExport)}).toInt(), 3);
    EXPECT_EQ(scalar("SELECT NOMEFILEEXPORT || '|' || OPERATORE || '|' || DATAINIZIORANGE || '|' || DATAFINERANGE || '|' "
                     "|| TOTALEREGISTRAZIONI FROM LOGEXPORTPNOTA WHERE IDEXPORT = ?",
                     {r.NumeroExport})
                  .toString(),
              "MOVIMENTI.TXT|1|2026-03-01|2026-03-31|3");
    // Prova now leaves the exported ones out; "Prova con incluso già
    // esportato" takes them again and marks nothing a second time.
    const Esito prova = e.Esegui(parametri(Prova));
    EXPECT_EQ(prova.Esportate, 1);
    EXPECT_EQ(prova.Escluse, 3);
    const Esito tutte = e.Esegui(parametri(ProvaConEsportati));
    EXPECT_EQ(tutte.Esportate, 4);
    const Esito def2 = e.Esegui(parametri(Definitivo));
    EXPECT_EQ(def2.Esportate, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 = ?", {QString::number(r.NumeroExport)}).toInt(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGEXPORTPNOTA").toInt(), 2);
}

// Another user's definitive export commits its mark on a registration after
// this export read it as not exported (a trigger stands for that user: when
// this export marks its first registration, a transaction of its own marks
// the last one and commits). The registration belongs to the other export
// alone: it is neither written nor counted here, and keeps its mark.
TEST_F(Export, ARegistrationMarkedMeanwhileByAnotherExportIsLeftToIt)
{
    giornale();
    sql("CREATE TRIGGER ALTRO_EXPORT FOR PNOTA AFTER UPDATE AS\n"
        "BEGIN\n"
        "  IF (NEW.CODICEINTERNO = 10 AND OLD.INFO1 IS NULL AND NEW.INFO1 IS NOT NULL) THEN\n"
        "    IN AUTONOMOUS TRANSACTION DO\n"
        "      UPDATE PNOTA SET INFO1 = '999' WHERE CODICEINTERNO = 14 AND INFO1 IS NULL;\n"
        "END");
    EsportazionePNota e(*p);
    const Esito r = e.Esegui(parametri(Definitivo));
    ASSERT_TRUE(r.FileScritti);
    EXPECT_EQ(r.Esportate, 3);
    EXPECT_EQ(r.Escluse, 1);
    EXPECT_EQ(scalar("SELECT INFO1 FROM PNOTA WHERE CODICEINTERNO = 14").toString(), "999");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 = ?", {QString::number(r.NumeroExport)}).toInt(), 3);
    EXPECT_EQ(scalar("SELECT TOTALEREGISTRAZIONI FROM LOGEXPORTPNOTA WHERE IDEXPORT = ?", {r.NumeroExport}).toInt(), 3);
    // Registration 14 is the only one dated 20/03/2026.
    EXPECT_FALSE(leggi(cartella + "MOVIMENTI.TXT").contains("20032026"));
}

// A registration another user holds open in the journal-entry window (its
// row locked) stops a definitive export after a bounded wait: the export
// names the registration, writes no file and keeps no mark nor log row.
// Once the lock is let go the export runs again and takes each registration
// once.
TEST_F(Export, ARegistrationHeldByAnotherUserStopsTheExportAndTheRunAgainTakesEachOnce)
{
    giornale();
    ASSERT_TRUE(altro().CheckLockPNota("12", true));
    EsportazionePNota e(*p);
    e.AttesaSecondi = 1;
    try {
        e.Esegui(parametri(Definitivo));
        ADD_FAILURE() << "exported past the held registration";
    } catch (const db::Error &err) {
        EXPECT_EQ(err.message(), "La registrazione n° 12 del 09/03/2026 è in uso da parte di un altro utente: "
                                 "esportazione annullata, nessuna registrazione è stata segnata");
    }
    EXPECT_FALSE(QFile::exists(cartella + "MOVIMENTI.TXT"));
    EXPECT_FALSE(QFile::exists(cartella + "CLIFOR.TXT"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 IS NOT NULL").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGEXPORTPNOTA").toInt(), 0);

    ASSERT_TRUE(altro().CheckLockPNota(QString(), false));
    const Esito r = e.Esegui(parametri(Definitivo));
    ASSERT_TRUE(r.FileScritti);
    EXPECT_EQ(r.Esportate, 4); // reason 8 is not mapped
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 = ?", {QString::number(r.NumeroExport)}).toInt(), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGEXPORTPNOTA").toInt(), 1);
}

TEST_F(Export, LegalNatureErrorKeepsNothing)
{
    giornale();
    sql("UPDATE FORNITO SET NATURAGIURIDICA = NULL WHERE CODICE = 'F001'");
    QFile vecchio(cartella + "MOVIMENTI.TXT");
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("vecchio");
    vecchio.close();
    EsportazionePNota e(*p);
    const Esito r = e.Esegui(parametri(Definitivo));
    EXPECT_FALSE(r.FileScritti);
    EXPECT_TRUE(r.Log.contains("Errore FORNITO conto 12001000001 natura giuridica mancate")) << r.Log.join("\n").toStdString();
    EXPECT_FALSE(QFile::exists(cartella + "MOVIMENTI.TXT"));
    EXPECT_FALSE(QFile::exists(cartella + "CLIFOR.TXT"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE INFO1 IS NOT NULL").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOGEXPORTPNOTA").toInt(), 0);
}

TEST_F(Export, ChecksBeforeAnything)
{
    struct Caso {
        const char *inizio, *ditta, *ateco, *atteso;
    };
    const Caso casi[] = {
        {"", "0042", "47.59.10", "Si prega di specificare sia data inizio che data fine"},
        {"01/03/2026", "0042", "", "Si prega di specificare parametro FTE_CodAteco_Cedente nelle impostazioni"},
        {"01/03/2026", "", "47.59.10", "Si prega di specificare parametro Codice ditta Zarpo nelle impostazioni"},
        {"01/03/2026", "42", "47.59.10", "Si prega di specificare parametro Codice ditta Zarpo lunghezza 4 caratteri"},
    };
    EsportazionePNota e(*p);
    for (const Caso &c : casi) {
        impostazione("FTE_CodAteco_Cedente", c.ateco);
        dm->TransazionePrincipale().restart(); // the session reads settings in a snapshot
        Parametri x = parametri();
        x.DataInizio = c.inizio;
        x.CodiceDitta = c.ditta;
        EXPECT_EQ(e.Esegui(x).Avviso, c.atteso);
    }
    EXPECT_FALSE(QFile::exists(cartella + "MOVIMENTI.TXT"));
}

// A character the code page lacks is written as one "?" and takes one
// position, like any other: one outside the basic plane (two UTF-16 units)
// in a name or a description must not make its record a byte short and
// move every field after it.
TEST_F(Export, ACharacterOutsideTheBasicPlaneTakesOnePosition)
{
    giornale("Reso \U0001F600\U0001F600 merce");
    sql("UPDATE CLIENTI SET RAGSOC = ? WHERE CODICE = 'C002'", {QString::fromUtf8("Bar \U0001F600 Sport")});
    EsportazionePNota e(*p);
    const Esito r = e.Esegui(parametri());
    ASSERT_TRUE(r.FileScritti);
    const QByteArray mov = leggi(cartella + "MOVIMENTI.TXT"), cli = leggi(cartella + "CLIFOR.TXT");
    QByteArray testata;
    for (const QByteArray &l : mov.split('\n')) {
        if (l.isEmpty())
            continue;
        EXPECT_EQ(l.size() - 1, l.startsWith('T') ? 2048 : 179) << l.left(40).constData();
        if (l.contains("Reso"))
            testata = l;
    }
    ASSERT_FALSE(testata.isEmpty());
    // Description at 99-138, registration date at 159-166.
    EXPECT_TRUE(testata.mid(98, 40).contains(" - Reso ?? merce")) << testata.mid(98, 40).constData();
    EXPECT_EQ(testata.mid(158, 8), "05032026");
    for (const QByteArray &l : cli.split('\n'))
        if (!l.isEmpty()) {
            EXPECT_EQ(l.size() - 1, 179) << l.left(60).constData();
        }
    EXPECT_TRUE(cli.contains("Bar ? Sport                   ")) << cli.constData();
}

// An empty INFO1 is no export's mark (the export reads it as never
// exported): a definitive export writes that registration, counts it and
// marks it with its number, as one whose INFO1 is NULL.
TEST_F(Export, AnEmptyMarkIsNoMark)
{
    giornale();
    sql("UPDATE PNOTA SET INFO1 = '' WHERE CODICEINTERNO = 10");
    EsportazionePNota e(*p);
    const Esito r = e.Esegui(parametri(Definitivo));
    ASSERT_TRUE(r.FileScritti);
    EXPECT_EQ(r.Esportate, 4);
    EXPECT_EQ(r.Escluse, 0);
    EXPECT_EQ(scalar("SELECT INFO1 FROM PNOTA WHERE CODICEINTERNO = 10").toString(), QString::number(r.NumeroExport));
    EXPECT_EQ(scalar("SELECT TOTALEREGISTRAZIONI FROM LOGEXPORTPNOTA WHERE IDEXPORT = ?", {r.NumeroExport}).toInt(), 4);
    // Registration 10 is the only one dated 02/03/2026.
    EXPECT_TRUE(leggi(cartella + "MOVIMENTI.TXT").contains("02032026"));
}
