// The query tool opened by a user from a grid of a firm keeps its export
// settings where the user's parameters of that firm live, and the next
// export reads them back.

#include "tests/querytool/QueryFixture.h"

#include "querytool/windows/TIBLQueryForm.h"
#include "querytool/windows/TQIBEspForm.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/grid/QueryTool.h"
#include "platform/core/Paths.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace querytool;

namespace {

TEST(QueryImpostazioniUtente, TheExportSettingsOfAUserAreReadBackFromTheGridsF8)
{
    RitardoAvvisoAttesa = 20;
    fmt::setEntryFormats(true);
    qt::TestInstallation inst{"demo"};
    QTemporaryDir cartella;
    db::Database archivio;
    db::ConnectParams p;
    p.database = inst.archivePath();
    archivio.connect(p);
    db::Transaction tr(archivio, db::TransactionParams::concurrencyNoWait());
    grid::QXVDataset ds(archivio, &tr);
    grid::TQXVGrid g;
    g.NomeTabella = "CLIENTI";
    g.Ditta = "DEMO";
    g.Utente = 1;
    g.setSorgenteDati(&ds);
    g.collegaFinestra([] { return db::Sql(u"SELECT * FROM CLIENTI"); });
    grid::QueryTool *prima = grid::registerQueryTool(&strumentoQuery());
    // A program that exists and ends at once, as the spreadsheet program.
    const QString programma = QStringLiteral("/bin/true");
    const QString file = platform::withSlash(cartella.path()) + "CLIENTI.CSV";

    ui::ScriptedInteraction s;
    s.expectModal("TIBLQueryForm", [&](QDialog *d) {
        auto *w = static_cast<TIBLQueryForm *>(d);
        EXPECT_TRUE(w->EseguiQuery());
        s.expectModal("TQIBEspForm", [&](QDialog *e) {
            auto *f = static_cast<TQIBEspForm *>(e);
            EXPECT_EQ(f->windowTitle(), "Esporta - Ditta: DEMO");
            f->EditTipoExport->setCurrentIndex(int(TipoExport::Testo));
            f->EditCartella->setText(platform::withSlash(cartella.path()));
            f->EditTag->setText("<BR>");
            f->EditProgramma->setText(programma);
            f->conferma(8); // "Apri foglio calcolo": the file, then the program on it
            return e->result();
        });
        w->Esporta();
        return int(QDialog::Accepted);
    });
    g.ApriQuery();
    EXPECT_UI_CLEAN(s);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(inst.userScalar("SELECT VALORE FROM TABQUORVEN WHERE UTENTE = '1' AND INTESTAZIONE = 'DEMO' "
                              "AND PARAMETRO = 'Programma riferimento Excel'")
                  .toString(),
              programma);

    // The next export starts from what the user chose.
    ui::ScriptedInteraction s2;
    s2.expectModal("TIBLQueryForm", [&](QDialog *d) {
        auto *w = static_cast<TIBLQueryForm *>(d);
        EXPECT_TRUE(w->EseguiQuery());
        s2.expectModal("TQIBEspForm", [&](QDialog *e) {
            auto *f = static_cast<TQIBEspForm *>(e);
            EXPECT_EQ(f->EditTag->text(), "<BR>");
            EXPECT_EQ(f->EditProgramma->text(), programma);
            f->conferma(2);
            return e->result();
        });
        w->Esporta();
        return int(QDialog::Accepted);
    });
    g.ApriQuery();
    EXPECT_UI_CLEAN(s2);
    grid::registerQueryTool(prima);
}

} // namespace
