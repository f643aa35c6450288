// The search library's table form: "Stampa" prints the rows it shows, with
// their titles and the decoded names, through the report engine.

#include "QXVTabellaForm.h"

#include "tests/support/TestSupport.h"
#include "tests/support/LeggiPdf.h"

#include "platform/db/Database.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Follows a description from its XML to the printed page: leggi parses it, verifica checks it
// against the database, the form loads the rows and StampaSu writes the PDF, whose text is then
// searched.
TEST(TabellaQXV, StampaPrintsTheRowsShownWithTheirTitlesAndDecodedNames)
{
    // Declared before the database, so the connection is destroyed before the installation that
    // holds its archive.
    qt::TestInstallation inst{"demo"};
    db::Database d;
    db::ConnectParams p;
    p.database = inst.archivePath();
    d.connect(p);
    // A title with a quote in it reaches the print as written.
    const QString descrizione =
        "<QXVForm><NomeTabella>CLIENTI</NomeTabella><CampiVis>"
        "<CampoVis><Nome>CODICE</Nome><Etichetta>Codice \"cliente\"</Etichetta></CampoVis>"
        "<CampoVis><Nome>CONTO</Nome><Etichetta>Conto</Etichetta><Decodifica><TabellaCol>PCONTI</TabellaCol>"
        "<CampoCol>CODICE</CampoCol><CampoDec>DESCRIZIONE</CampoDec><Etichetta>Descrizione conto</Etichetta>"
        "</Decodifica></CampoVis>"
        "<CampoVis><Nome>RAGSOC</Nome><Etichetta>Ragione sociale</Etichetta></CampoVis></CampiVis>"
        "<Stampa><TitoloStampa>Elenco clienti</TitoloStampa></Stampa></QXVForm>";
    DescrizioneTabella t;
    ASSERT_TRUE(DescrizioneTabella::leggi(descrizione, t));
    QString errore;
    ASSERT_TRUE(t.verifica(d, errore)) << errore.toStdString();
    QXVTabellaForm form(d, t);
    // front() on an empty list would be undefined, so the archive must have at least one customer.
    ASSERT_FALSE(form.Righe().empty());
    const QStringList prima = form.Righe().front();

    QTemporaryDir dir;
    const QString pdf = dir.path() + "/clienti.pdf";
    ASSERT_TRUE(form.StampaSu(pdf));
    const QString testo = qt::testoPdf(pdf);
    // The decoded description has a column of its own after CONTO, so a row holds CODICE at 0,
    // CONTO at 1, the description at 2 and RAGSOC at 3. "Pag. 1 di 1" also requires the whole list
    // to fit on one page.
    for (const QString &atteso : {QStringLiteral("Elenco clienti"), QStringLiteral("Codice \"cliente\""),
                                  QStringLiteral("Descrizione conto"), QStringLiteral("Pag. 1 di 1"), prima[0],
                                  prima[2], prima[3]})
        EXPECT_TRUE(testo.contains(atteso)) << atteso.toStdString() << "\n" << testo.toStdString();
}

} // namespace
