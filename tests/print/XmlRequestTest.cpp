/*
 * Checks the XML request that hands a print job over to the print service. A job is filled with
 * parameters, constants and data, written with SalvaXML or ComponiXML, and compared with a stored
 * file or an exact list of lines. The same file is then read back with readXmlRequest, so writer
 * and reader are held to one format. The last test covers what is left on disk when the service
 * cannot be loaded.
 */
#include "framework/print/StampaQXVStampa2.h"
#include "framework/print/StampaQXVXml.h"
#include "platform/core/Library.h"
#include "platform/report/XmlRequest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace stampa;

namespace {
// The sample holds what is awkward in XML: markup characters in a value and in the name "A<B&C",
// an accent, a dash, a line break, a row of nulls and a header without rows. The golden file is
// made from it, so a change here calls for a new golden file.
void fill(TStQXVStampa &s, const QString &report)
{
    s.Parametri.Report = report;
    s.Parametri.MostraProgressBar = true;
    s.Parametri.TitoloStampa = QString::fromUtf8("Scadenzario clienti – è");
    s.Parametri.Allegati << "C:\\Temp\\a.pdf";
    s.Parametri.FileNome = "C:\\Temp\\scad.pdf";
    s.Azione = 7;
    s.Costanti.AggiungiStringa("Ditta", 60, QString::fromUtf8("Rossi & Figli <S.r.l.> d´Italia"));
    s.Costanti.AggiungiFloat("Importo", 1234.5);
    s.Costanti.AggiungiData("Data", QDate(2024, 12, 31));
    s.Variabili.Aggiungi("CLIENTE", tipo::Stringa, 40);
    s.Variabili.Aggiungi("A<B&C", tipo::Intero, 0);
    s.Campi.Aggiungi("SCADENZA", tipo::Data, 0);
    s.Campi.Aggiungi("IMPORTO", tipo::BCD, 0);
    s.AggiungiTestata();
    s.TestataCorrente()->DatoPerNome("CLIENTE")->SetAsString("Bianchi\r\nSpA");
    s.AggiungiRiga();
    s.RigaCorrente()->DatoPerNome("SCADENZA")->SetAsDate(dataToSerial(QDate(2025, 1, 31)));
    s.RigaCorrente()->DatoPerNome("IMPORTO")->SetAsFloat(-10.25);
    s.AggiungiRiga(); // all null
    s.AggiungiTestata(); // no rows
}
} // namespace

TEST(XmlRequest, GoldenFile)
{
    TStQXVStampa s;
    fill(s, "C:\\Quadrel\\Report\\Scad.LST");
    QTemporaryDir dir;
    QString path = dir.path() + "/req.xml";
    ASSERT_TRUE(s.SalvaXML(path));
    const QString golden = QStringLiteral(QUADREL_SOURCE_DIR "/tests/print/golden/richiesta.xml");
    // With the variable set, the golden file is replaced by the one just written. It is removed
    // first because QFile::copy refuses to overwrite.
    if (qEnvironmentVariableIsSet("QUADREL_UPDATE_GOLDEN")) {
        QFile::remove(golden);
        QFile::copy(path, golden);
    }
    QFile f(path), g(golden);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // The comparison is byte by byte, so encoding, indentation and line ends count too.
    EXPECT_EQ(f.readAll(), g.readAll());

    // The service reads back what was written, names and values included.
    report::XmlRequest r = report::readXmlRequest(path);
    EXPECT_EQ(r.action, "Export");
    ASSERT_EQ(r.constants.size(), 3u);
    // The acute accent in "d´Italia" comes back as a plain apostrophe. The other characters return
    // as they were.
    EXPECT_EQ(r.constants[0].second, QString::fromUtf8("Rossi & Figli <S.r.l.> d'Italia"));
    ASSERT_EQ(r.headers.size(), 2u);
    EXPECT_EQ(r.headers[0].vars[1].first, "A<B&C");
    // Numbers travel as text with a decimal comma, so -10.25 becomes "-10,25".
    EXPECT_EQ(r.headers[0].rows[0][1].second, "-10,25");
    EXPECT_TRUE(r.headers[1].rows.empty());
}

TEST(XmlRequest, EmptyRequestAndTextEncoding)
{
    TStQXVStampa s;
    s.Parametri.Modalita = 1;
    QStringList l;
    s.ComponiXML(l);
    // Report, the mode and the two flags are written even when unset, while an empty title, file
    // name or attachment list adds no line.
    EXPECT_EQ(l, (QStringList{"<StampaQXV>", "   <Parametri>", "      <Report></Report>", "      <Modalita>Lista</Modalita>",
                              "      <MostraPrintDialog>0</MostraPrintDialog>", "      <MostraProgressBar>0</MostraProgressBar>",
                              "   </Parametri>", "   <Azione>MostraFinestraZuld</Azione>", "   <DefinizioneDati>",
                              "   </DefinizioneDati>", "   <Dati>", "   </Dati>", "</StampaQXV>"}));
    // The accent and the ampersand become numeric references, the tab and the two signs after it
    // become question marks, and the final line break becomes a single space.
    EXPECT_EQ(codificaTestoXML(QString::fromUtf8("è&\t¤¬ fine\r\n")), "&#232;&#38;??? fine ");
}

// What a user types with a word processor's typography reaches the print
// service as typed: quotes, dashes, the ellipsis are all in the code page.
TEST(XmlRequest, TypographicCharactersReachTheService)
{
    const QString testo = QString::fromUtf8("l’anno “nuovo” – saldo… ‚„†‡‰‹›‘•—ˆƒ € è");
    TStQXVStampa s;
    s.Parametri.TitoloStampa = testo;
    s.Costanti.AggiungiStringa("Nota", 80, testo);
    // The text goes through the title, a constant and a header variable, since each is written to
    // its own place in the request.
    s.Variabili.Aggiungi("NOTA", tipo::Stringa, 80);
    s.AggiungiTestata();
    s.TestataCorrente()->DatoPerNome("NOTA")->SetAsString(testo);
    QTemporaryDir dir;
    const QString path = dir.path() + "/req.xml";
    ASSERT_TRUE(s.SalvaXML(path));
    const report::XmlRequest r = report::readXmlRequest(path);
    EXPECT_EQ(r.title, testo);
    ASSERT_EQ(r.constants.size(), 1u);
    EXPECT_EQ(r.constants[0].second, testo);
    ASSERT_EQ(r.headers.size(), 1u);
    ASSERT_EQ(r.headers[0].vars.size(), 1u);
    EXPECT_EQ(r.headers[0].vars[0].second, testo);
}

TEST(XmlRequest, RequestFileRemovedAlsoOnFailure)
{
    QTemporaryDir lib, tmp;
    // The folder is empty, so loading the service library is bound to fail.
    platform::setLibraryFolderOverride(lib.path());
    TStQXVStampa s;
    s.Parametri.Report = tmp.path() + "/Scad.LST";
    // This folder does not exist. The error expected is still the missing library, so the missing
    // folder must not stop the run earlier.
    s.Parametri.DirectoryTemp = tmp.path() + "/manca";
    try {
        s.Esegui();
        FAIL();
    } catch (const ErroreStampa &e) {
        EXPECT_EQ(e.testo(), "Zuld.dll non trovata");
    }
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());
    platform::setLibraryFolderOverride(QString());
}
