/*
 * Follows a search of the data module from its description to its answer. The first tests check
 * the descriptor text, written and read back by `QXVDescrittore` and built by `DescrittoreRicerca`
 * for each kind of search. The others open the library's real window, which blocks the caller
 * until it is closed, so each test arms a timer first; the timer finds the window, acts on it and
 * closes it, and only then does the search return its answer. The last test covers a library that
 * is absent or lacks the expected function.
 */
#include "Fixture.h"

#include "contracts/QXVDescrittore.h"
#include "ledger/RicercaNelCampo.h"
#include "platform/core/Library.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>


namespace {

using ledgertest::ContabilitaTest;

TEST(QXVDescrittore, AccountSearchWithoutFilterOrPositioning)
{
    QXVDescrittore d;
    d.NomeTabella = "PCONTI";
    // The form and the grid get the same project code here, but the text carries it in two
    // separate elements.
    d.CodiceProgettoForm = d.CodiceProgetto = 519;
    d.SituazioneForm = 7;
    d.SituazioneQXVGrid = 8;
    d.CampiRic = {{"CODICE", "Codice"}, {"DESCRIZIONE", "Descrizione"}};
    d.FocusIniziale = "CODICE";
    d.CampiRitorno = {"CODICE"};
    // Compares the whole text, so the order of the elements counts as well. No filter, title or
    // position was set, and none of their elements may appear, not even empty.
    EXPECT_EQ(d.testo(),
              "<QXVForm><NomeTabella>PCONTI</NomeTabella><CodiceProgettoForm>519</CodiceProgettoForm>"
              "<SituazioneForm>7</SituazioneForm><CodiceProgetto>519</CodiceProgetto>"
              "<SituazioneQXVGrid>8</SituazioneQXVGrid><CampiRic><CampoRic><Nome>CODICE</Nome>"
              "<Etichetta>Codice</Etichetta></CampoRic><CampoRic><Nome>DESCRIZIONE</Nome>"
              "<Etichetta>Descrizione</Etichetta></CampoRic></CampiRic><FocusIniziale>CODICE</FocusIniziale>"
              "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno></CampiRitorno></QXVForm>");
    QXVDescrittore back;
    ASSERT_TRUE(QXVDescrittore::leggi(d.testo(), back));
    // The round trip is compared as text, which covers every element that is written.
    EXPECT_EQ(back.testo(), d.testo());
    // A descriptor with nothing but a table name is refused, so the caller must look at the result
    // before using `back`.
    EXPECT_FALSE(QXVDescrittore::leggi("<QXVForm><NomeTabella>X</NomeTabella></QXVForm>", back));
}

using RicercheTest = ContabilitaTest;

TEST_F(RicercheTest, BuildersFillTheDescriptorAsTheTableSays)
{
    struct {
        ledger::TipoRicerca tipo;
        // The values the search starts from; the second serves keys in two parts. With "A" and "2"
        // a register search is positioned on both fields, while "A" alone gives no position at
        // all.
        const char *inizio, *inizio2;
        // Selects the level of an account search. The filter holds this value plus one: 2 gives
        // ´3´ and the title for sottoconti, 0 gives ´1´ and the one for mastri. The value 3 means
        // no filter, and the other kinds of search pass it without getting one.
        int tipoConto;
        // Fragments that must appear in the text. Several span neighbouring elements, so they fix
        // the order too.
        QStringList contiene;
        // Elements that must be left out altogether when there is nothing to put in them.
        QStringList manca;
    } casi[] = {
        {ledger::TipoRicerca::Conto, "", "", 3,
         {"<NomeTabella>PCONTI</NomeTabella>", "<SituazioneForm>7</SituazioneForm>",
          "<SituazioneQXVGrid>8</SituazioneQXVGrid>", "<CodiceProgettoForm>519</CodiceProgettoForm>",
          "<CampoRic><Nome>SOTTOCONTO</Nome><Etichetta>Sottoconto</Etichetta></CampoRic>",
          "<CampoRic><Nome>NATURA</Nome><Etichetta>Natura</Etichetta></CampoRic></CampiRic>"},
         {"<Filtro>", "<PosizionaCampo>"}},
        {ledger::TipoRicerca::Conto, "05001000001", "", 2,
         {QString::fromUtf8("<Filtro><Query>´3´</Query><CampoFiltro>TIPO</CampoFiltro></Filtro>"),
          "<Titolo>Ricerca sottoconti</Titolo>",
          "<PosizionaCampo><Campo><NomeCampo>CODICE</NomeCampo><ValoreCampo>05001000001</ValoreCampo></Campo>"
          "</PosizionaCampo></QXVForm>"},
         {}},
        {ledger::TipoRicerca::Conto, "", "", 0,
         {QString::fromUtf8("<Query>´1´</Query>"), "<Titolo>Ricerca mastri</Titolo>"}, {}},
        {ledger::TipoRicerca::Causale, "3", "", 3,
         {"<NomeTabella>CAUSALI</NomeTabella>", "<SituazioneForm>3</SituazioneForm>",
          "<SituazioneQXVGrid>4</SituazioneQXVGrid>", "<ValoreCampo>3</ValoreCampo>"},
         {"<Filtro>"}},
        {ledger::TipoRicerca::Pagamento, "", "", 3, {"<NomeTabella>PAGAMENT</NomeTabella>", "<SituazioneForm>5</SituazioneForm>"},
         {"<PosizionaCampo>"}},
        {ledger::TipoRicerca::Cliente, "C001", "", 3,
         {"<Nome>RAGSOC</Nome><Etichetta>Rag. Soc.</Etichetta>", "<SituazioneForm>9</SituazioneForm>",
          "<SituazioneQXVGrid>10</SituazioneQXVGrid>"},
         {}},
        {ledger::TipoRicerca::Fornitore, "", "", 3, {"<NomeTabella>FORNITO</NomeTabella>", "<SituazioneForm>11</SituazioneForm>"},
         {}},
        {ledger::TipoRicerca::RegIva, "A", "2", 3,
         {"<CampoRic><Nome>CODICE</Nome><Etichetta>Tipo</Etichetta></CampoRic>",
          "<CampiRitorno><CampoRitorno>CODICE</CampoRitorno><CampoRitorno>NUMERO</CampoRitorno></CampiRitorno>",
          "<PosizionaCampo><Campo><NomeCampo>CODICE</NomeCampo><ValoreCampo>A</ValoreCampo></Campo><Campo>"
          "<NomeCampo>NUMERO</NomeCampo><ValoreCampo>2</ValoreCampo></Campo></PosizionaCampo>",
          "<SituazioneForm>13</SituazioneForm>"},
         {}},
        {ledger::TipoRicerca::RegIva, "A", "", 3, {"<NomeTabella>REGIVA</NomeTabella>"}, {"<PosizionaCampo>"}},
        {ledger::TipoRicerca::CodiceIva, "22", "", 3,
         {"<Etichetta>Descr. Ridotta</Etichetta>", "<Etichetta>Descr. Estesa</Etichetta>",
          "<SituazioneQXVGrid>16</SituazioneQXVGrid>"},
         {}},
        {ledger::TipoRicerca::CauPagC, "1", "", 3,
         {"<FocusIniziale>TITOLO</FocusIniziale><CampiRitorno><CampoRitorno>ID</CampoRitorno>",
          "<SituazioneForm>37</SituazioneForm>", "<SituazioneQXVGrid>42</SituazioneQXVGrid>",
          "<NomeCampo>ID</NomeCampo>"},
         {}},
        {ledger::TipoRicerca::CauPagF, "", "", 3, {"<SituazioneForm>39</SituazioneForm>", "<SituazioneQXVGrid>44</SituazioneQXVGrid>"},
         {}},
        {ledger::TipoRicerca::IvaMesi, "", "", 3,
         {"<NomeTabella>IVAMESI</NomeTabella>", "<FocusIniziale>ANNO</FocusIniziale>",
          "<SituazioneForm>50</SituazioneForm>", "<SituazioneQXVGrid>51</SituazioneQXVGrid>"},
         {}},
    };
    int n = 0;
    for (const auto &c : casi) {
        // The trace shows the position in the table above, counted from 0.
        SCOPED_TRACE(n++);
        const QString d = dm->DescrittoreRicerca(c.tipo, c.inizio, c.inizio2, c.tipoConto);
        EXPECT_TRUE(d.startsWith("<QXVForm><NomeTabella>"));
        // No blank but in names and captions.
        QString senzaTitolo = d;
        // Titles such as "Ricerca sottoconti" have blanks of their own, so they are taken out
        // before looking for stray ones.
        senzaTitolo.remove(QRegularExpression(QStringLiteral("<Titolo>[^<]*</Titolo>")));
        // Three kinds are exempt because of captions such as "Rag. Soc." and "Descr. Ridotta".
        EXPECT_FALSE(senzaTitolo.contains(' ') && c.tipo != ledger::TipoRicerca::Cliente && c.tipo != ledger::TipoRicerca::Fornitore &&
                     c.tipo != ledger::TipoRicerca::CodiceIva)
            << d.toStdString();
        for (const QString &s : c.contiene)
            EXPECT_TRUE(d.contains(s)) << s.toStdString() << "\n in " << d.toStdString();
        for (const QString &s : c.manca)
            EXPECT_FALSE(d.contains(s)) << s.toStdString();
    }
}

// The search window of the library, reached through its widgets and its
// invokable operations.
struct QXVRicercheForm {
    // Borrowed from the window that the timer found; the wrapper does not own it and is of use
    // only while the window is open.
    QDialog *d;
    // The boxes are found by object name, "Edit_" plus the column, for example "Edit_CODICE". A
    // column that the search does not offer gives null.
    QLineEdit *casella(const QString &campo) const { return d->findChild<QLineEdit *>("Edit_" + campo); }
    QWidget *focusProxy() const { return d->focusProxy(); }
    QString windowTitle() const { return d->windowTitle(); }
    bool hasFocus() const { return false; }
    int righe() const
    {
        // Stays -1 if the call by name fails, which no real row count can equal.
        int n = -1;
        QMetaObject::invokeMethod(d, "righe", Q_RETURN_ARG(int, n));
        return n;
    }
    QString risposta() const
    {
        // Stays empty if the call fails, just like the answer of a search without a result.
        QString r;
        QMetaObject::invokeMethod(d, "risposta", Q_RETURN_ARG(QString, r));
        return r;
    }
    void aggiorna() { QMetaObject::invokeMethod(d, "aggiorna"); }
    void accept() { d->accept(); }
    void reject() { d->reject(); }
};

// Runs `azione` on the search window once it is shown.
void quandoAperta(std::function<void(QXVRicercheForm *)> azione)
{
    // Must be armed before the search is started, because the search returns only when its window
    // is closed; the ticks arrive through the event loop that runs meanwhile. It keeps ticking
    // until a window appears, so each call belongs to one search.
    auto *t = new QTimer;
    t->setInterval(20);
    // `azione` is copied, as this function has long returned when the timer fires. What the action
    // itself captures by reference are the test's locals, which live on while the search blocks.
    QObject::connect(t, &QTimer::timeout, [t, azione] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "QXVRicercheForm" && w->isVisible()) {
                // Stopped before the action runs, so that no later tick can start it a second
                // time.
                t->stop();
                // Deleted later and not at once: the timer owns the running lambda, and `azione`
                // is still needed below.
                t->deleteLater();
                QXVRicercheForm f{static_cast<QDialog *>(w)};
                azione(&f);
                return;
            }
        }
    });
    t->start();
}

class RicercaFormTest : public ContabilitaTest {
protected:
    void SetUp() override
    {
        ContabilitaTest::SetUp();
        // Points the search at the built library. The base set-up has to run first, since the next
        // line needs the installation's folder.
        platform::setLibraryFolderOverride(QStringLiteral(QUADREL_BIN_DIR));
        qputenv("QUADREL_HOME", inst.folder().toLocal8Bit()); // the form finds the user's archive from here
    }
    void TearDown() override
    {
        // The folder override and the environment variable belong to the whole process and would
        // otherwise carry over into later tests.
        platform::setLibraryFolderOverride(QString());
        qunsetenv("QUADREL_HOME");
        ContabilitaTest::TearDown();
    }
};

TEST_F(RicercaFormTest, AccountSearchShowsOnlyTheFilteredLevelPositionsAndNarrows)
{
    int righeIniziali = -1;
    QString posizionato;
    quandoAperta([&](QXVRicercheForm *f) {
        // Row count and answer are read before anything is typed, to record the state in which the
        // window opened.
        righeIniziali = f->righe();
        posizionato = f->risposta();
        EXPECT_EQ(f->windowTitle(), "Ricerca sottoconti"); // what is searched, not the table's name
        // Having the focus depends on the window being active, which a test run may not grant, so
        // the dialog's focus proxy is accepted too.
        EXPECT_TRUE(f->casella("CODICE")->hasFocus() || f->focusProxy() == f->casella("CODICE"));
        // Setting the text does not by itself count as a search here; `aggiorna` applies it, and a
        // single row is left.
        f->casella("DESCRIZIONE")->setText("cassa");
        f->aggiorna();
        EXPECT_EQ(f->righe(), 1);
        f->accept();
    });
    QString codice;
    dm->RicercaConto("06001000002", ledger::tipoconto::Sottoconto, codice);
    // The starting code only selects a row and does not narrow the list: all accounts with TIPO 3
    // are shown.
    EXPECT_EQ(righeIniziali, scalar("SELECT COUNT(*) FROM PCONTI WHERE TIPO = 3").toInt());
    EXPECT_EQ(posizionato, "06001000002");
    // The answer is the row that was left after narrowing, not the code the search started from.
    EXPECT_EQ(codice, "06002000001");
    EXPECT_UI_CLEAN(script);
}

TEST_F(RicercaFormTest, RegisterSearchAnswersTypeAndNumberAndCancelLeavesNothing)
{
    quandoAperta([](QXVRicercheForm *f) {
        EXPECT_EQ(f->windowTitle(), "Ricerca registri IVA");
        // An answer of two fields comes as one text joined by a semicolon; `RicercaRegIva` splits
        // it again into type and number.
        EXPECT_EQ(f->risposta(), "A;2"); // positioned on the given register
        f->casella("DESCRIZIONE")->setText("corrispettivi");
        f->aggiorna();
        f->accept();
    });
    QString tipo = "A", numero = "2";
    EXPECT_TRUE(dm->RicercaRegIva(tipo, numero));
    // Both arguments are input and output: A and 2 go in as the starting register, C and 1 come
    // out.
    EXPECT_EQ(tipo, "C");
    EXPECT_EQ(numero, "1");

    quandoAperta([](QXVRicercheForm *f) { f->reject(); });
    tipo = "A";
    numero = "";
    EXPECT_FALSE(dm->RicercaRegIva(tipo, numero));
    // A cancelled search empties both arguments, even the type that went in as "A", so a caller
    // that wants to keep the old values must save them.
    EXPECT_TRUE(tipo.isEmpty() && numero.isEmpty());

    quandoAperta([](QXVRicercheForm *f) {
        EXPECT_EQ(f->windowTitle(), "Ricerca clienti");
        // Read as part of a condition this text would match every customer; as a value it matches
        // none.
        f->casella("RAGSOC")->setText("' OR 1=1 --");
        f->aggiorna();
        EXPECT_EQ(f->righe(), 0); // typed text is a value
        f->accept();
    });
    QString cliente = "vecchio";
    dm->RicercaCliente("", cliente);
    // Accepting with no row to choose answers nothing and still replaces the old value.
    EXPECT_TRUE(cliente.isEmpty());
    EXPECT_UI_CLEAN(script);
}

TEST_F(RicercaFormTest, AFieldsSearchButtonPutsThePickedCodeIntoTheFieldAndACancelLeavesIt)
{
    QLineEdit campo;
    campo.setText("2");
    QString partenza;
    quandoAperta([&](QXVRicercheForm *f) {
        partenza = f->risposta();
        f->casella("DESCRIZIONE")->setText("rimessa");
        f->aggiorna();
        f->accept();
    });
    EXPECT_TRUE(ledger::CercaNelCampo(*dm, &ledger::TDataModuleQuadrel::RicercaPagamento, &campo));
    // Recorded on opening, before the typed text moved the choice to another row.
    EXPECT_EQ(partenza, "2"); // the search starts from the field's text
    EXPECT_EQ(campo.text(), "1");

    quandoAperta([](QXVRicercheForm *f) { f->reject(); });
    EXPECT_FALSE(ledger::CercaNelCampo(*dm, &ledger::TDataModuleQuadrel::RicercaPagamento, &campo));
    // Unlike the plain search, which empties its arguments on a cancel, the field keeps its text.
    EXPECT_EQ(campo.text(), "1");
    EXPECT_UI_CLEAN(script);
}

TEST_F(RicercaFormTest, TheFormChecksNamesAgainstTheCatalogue)
{
    QXVDescrittore d;
    QXVDescrittore::leggi(dm->DescrittoreRicerca(ledger::TipoRicerca::Cliente, ""), d);
    // The descriptor is a valid customer search up to here, so the added column name is the only
    // thing that can be refused.
    d.CampiRic << qMakePair(QStringLiteral("NOME; DROP"), QStringLiteral("x"));
    // The library shows its own message box: read it and close it.
    QString testo;
    // `quandoAperta` waits for the search window, while here a message box comes up, so this test
    // needs a timer of its own. It must also close the box, or the call below would not return.
    auto *t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, &testo] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMessageBox *>(w); m && m->isVisible()) {
                t->stop();
                t->deleteLater();
                testo = m->text();
                m->accept();
                return;
            }
    });
    t->start();
    // Starts with a value so that the check for an empty answer proves it was cleared.
    QString r = "x";
    dm->RicercaQXVForm(d.testo(), r);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(testo, "Attenzione: campo \"NOME; DROP\" inesistente nella tabella \"CLIENTI\"");
    EXPECT_UI_CLEAN(script);
}

// Uses the plain fixture, because the one above would point the search at the real library.
TEST_F(ContabilitaTest, MissingLibraryOrFunctionWarnsAndAnswersNothing)
{
    QTemporaryDir vuota;
    platform::setLibraryFolderOverride(vuota.path());
    // Announced before the call, since the warning comes up while the search runs. The text names
    // "Orvane.dll" on every platform, although the file looked for here is libOrvane.so.
    script.expectMessage(ui::Kind::Warning, "Attenzione: file \"Orvane.dll\" mancante");
    QString codice = "x";
    dm->RicercaCausale("1", codice);
    EXPECT_TRUE(codice.isEmpty());

    // A library of that name without the entry point.
    QString altra;
    // Any genuine library without the search function will do, and zlib is commonly installed. The
    // paths cover different Linux layouts; where none of them exists, this half is skipped.
    for (const char *p : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1", "/lib64/libz.so.1"})
        if (QFile::exists(p))
            altra = p;
    if (!altra.isEmpty()) {
        ASSERT_TRUE(QFile::copy(altra, vuota.path() + "/libOrvane.so"));
        script.expectMessage(ui::Kind::Warning,
                             "Attenzione: funzione \"ShowQXVRicercheFormY\" non trovata nel file \"Orvane.dll\"");
        // Set again, because the first search has already emptied it.
        codice = "x";
        dm->RicercaCausale("1", codice);
        EXPECT_TRUE(codice.isEmpty());
    }
    // The temporary folder is deleted when the test ends, so the override must not go on pointing
    // to it.
    platform::setLibraryFolderOverride(QString());
    EXPECT_UI_CLEAN(script);
}

} // namespace
