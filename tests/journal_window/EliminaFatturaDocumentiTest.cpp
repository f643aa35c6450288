// Deleting the entry of an invoice: the instalments of an invoice of the
// documents archive belong to the document and stay with it, those of an
// invoice typed in the journal go with its entry and the question names a
// customer's.

#include "ledger/ScritturaRegistrazioni.h"
#include "posting/TContabilizzazioneDoc.h"
#include "tests/journal_window/Fixture.h"

namespace {

using posting::TContabilizzazioneDoc;

class EliminaFatturaDocumentiTest : public journaltest::StradeFinestraTest {
protected:
    struct Registrazioni {
        qint64 documento = 0, effetti = 0;
    };
    // Posts the demo's invoice `id` (sales, or purchases) in `modalita` as
    // the posting window does; the keys of the entries written (0: none).
    Registrazioni contabilizza(int id, posting::Modalita modalita, int tipo = TContabilizzazioneDoc::Vendite)
    {
        TContabilizzazioneDoc m(nullptr, dm.get());
        m.SettaTipoDocumenti(tipo);
        m.SettaModalita(modalita);
        posting::AnteprimaDocumento p = m.AnalizzaDocumento(QString::number(id));
        EXPECT_TRUE(p.Errori.isEmpty()) << p.Errori.join(", ").toStdString();
        Registrazioni r;
        if (!p.Errori.isEmpty())
            return r;
        if (modalita != posting::Modalita::SoloEffetti) {
            EXPECT_NO_THROW(m.ScriviRegistrazioneDocumento(p));
            r.documento = p.Documento.PNota.CodiceInterno;
        }
        if (modalita != posting::Modalita::SoloDocumenti && p.ConEffetti()) {
            EXPECT_NO_THROW(m.ScriviRegistrazioneEffetti(p));
            r.effetti = p.Effetti.PNota.CodiceInterno;
        }
        // The window lists what the session's snapshot sees.
        rinnovaSessione();
        return r;
    }
    void elimina(qint64 chiave)
    {
        auto w = apri();
        posiziona(*w, int(chiave));
        script.expectMessage(ui::Kind::Warning, "Confermare l'eliminazione della registrazione?", ui::Yes);
        w->Elimina();
        EXPECT_UI_CLEAN(script);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=?", {chiave}).toInt(), 0);
    }
};

// The demo's invoice 101 (FATTURE 1) has its RiBa instalment 101, made with
// the document. Posted in either mode that writes its entry, the entry
// deleted: the invoice is to post again, its instalment stays, and the
// invoice posts again.
TEST_F(EliminaFatturaDocumentiTest, TheInstalmentsOfAnInvoiceOfTheDocumentsStayWithIt)
{
    for (posting::Modalita modalita : {posting::Modalita::DocumentiEdEffetti, posting::Modalita::SoloDocumenti}) {
        SCOPED_TRACE(int(modalita));
        const Registrazioni r = contabilizza(1, modalita);
        ASSERT_NE(r.documento, 0);
        EXPECT_EQ(r.effetti != 0, modalita == posting::Modalita::DocumentiEdEffetti);
        ASSERT_EQ(scalar("SELECT REGISTRATO FROM FATTURE WHERE ID=1").toInt(), 1);

        elimina(r.documento);
        EXPECT_EQ(scalar("SELECT REGISTRATO FROM FATTURE WHERE ID=1").toInt(), 0);
        EXPECT_TRUE(scalar("SELECT IDPNOTA FROM FATTURE WHERE ID=1").isNull());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO=101").toInt(), 1)
            << "the document's instalment went with its entry";
        // The bills' entry, where there is one, still posts the bill.
        EXPECT_EQ(scalar("SELECT CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=101").toInt(), r.effetti != 0);

        // Posted again: the document's entry only, its bill being posted.
        const Registrazioni ancora = contabilizza(1, modalita);
        EXPECT_NE(ancora.documento, 0);
        EXPECT_EQ(ancora.effetti, 0);
        EXPECT_EQ(scalar("SELECT IDPNOTA FROM FATTURE WHERE ID=1").toLongLong(), ancora.documento);

        // Both entries deleted (the bills' one unposting its bill): the demo
        // again, for the next mode.
        elimina(ancora.documento);
        if (r.effetti) {
            auto w = apri();
            posiziona(*w, int(r.effetti));
            script.expectMessage(ui::Kind::Warning, "Confermare l'eliminazione della registrazione?", ui::Yes)
                .expectMessage("Aggiornare lo scadenzario?", ui::Yes);
            w->Elimina();
            EXPECT_UI_CLEAN(script);
        }
        EXPECT_EQ(scalar("SELECT CONTABILIZZATO FROM SCADCLI WHERE CODICEINTERNO=101").toInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO=101").toInt(), 1);
    }
    // Every mode posts it then, its bill too.
    const Registrazioni tutto = contabilizza(1, posting::Modalita::DocumentiEdEffetti);
    EXPECT_NE(tutto.documento, 0);
    EXPECT_NE(tutto.effetti, 0);
}

// The demo's purchase invoice A/2291 (FATTURECAR 1) with its two
// instalments 101 and 102: they stay when its entry goes.
TEST_F(EliminaFatturaDocumentiTest, ThePurchaseInvoiceOfTheDocumentsKeepsItsInstalmentsToo)
{
    const Registrazioni r = contabilizza(1, posting::Modalita::SoloDocumenti, TContabilizzazioneDoc::Acquisti);
    ASSERT_NE(r.documento, 0);
    elimina(r.documento);
    EXPECT_EQ(scalar("SELECT COALESCE(REGISTRATO,0) FROM FATTURECAR WHERE ID=1").toInt(), 0);
    EXPECT_TRUE(scalar("SELECT NREGISTRAZIONE FROM FATTURECAR WHERE ID=1").isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADFOR WHERE CODICEINTERNO IN (101, 102)").toInt(), 2);
    EXPECT_NE(contabilizza(1, posting::Modalita::SoloDocumenti, TContabilizzazioneDoc::Acquisti).documento, 0);
}

// The entry of an invoice of the documents archive names the invoice's
// party, as the invoice and its instalments do. Its party corrected in the
// journal (the header alone, or with its row), the store is refused naming
// the invoice, and the entry, its rows, the invoice and its instalments stay
// as they were: the party is corrected on the document, posted again.
TEST_F(EliminaFatturaDocumentiTest, ThePartyOfAPostedInvoiceOfTheDocumentsIsNotCorrectedInTheJournal)
{
    struct Caso {
        int tipo;
        const char *fatture, *colonna, *scadenze, *prima, *dopo, *anagrafica;
    };
    const Caso casi[] = {
        {TContabilizzazioneDoc::Vendite, "FATTURE", "CODICECLIENTE", "SCADCLI", "C001", "C003", "CLIENTI"},
        {TContabilizzazioneDoc::Acquisti, "FATTURECAR", "CODICEFORNITORE", "SCADFOR", "F001", "F003", "FORNITO"},
    };
    for (const Caso &c : casi) {
        const QString fatture = QLatin1String(c.fatture), colonna = QLatin1String(c.colonna),
                      scadenze = QLatin1String(c.scadenze);
        const QString numero = scalar("SELECT NDOCUMENTO FROM " + fatture + " WHERE ID=1").toString().trimmed();
        const QString conto =
            scalar(QStringLiteral("SELECT CONTO FROM %1 WHERE CODICE=?").arg(QLatin1String(c.anagrafica)), {QString::fromLatin1(c.prima)})
                .toString();
        const int rate = scalar("SELECT COUNT(*) FROM " + scadenze + " WHERE CODICEPERSONA=?", {QString::fromLatin1(c.prima)}).toInt();
        for (const bool conRiga : {false, true}) {
            SCOPED_TRACE((fatture + (conRiga ? QStringLiteral(", con la riga") : QStringLiteral(", la sola testata"))).toStdString());
            const Registrazioni r = contabilizza(1, posting::Modalita::SoloDocumenti, c.tipo);
            ASSERT_NE(r.documento, 0);
            {
                auto w = apri();
                posiziona(*w, int(r.documento));
                w->Edit();
                ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
                if (conRiga)
                    correggiSoggetto(*w, QLatin1String(c.dopo));
                else
                    w->FramePartitaEdit2_1->EditPersona->setText(QLatin1String(c.dopo));
                script.expectMessage("è la contabilizzazione della fattura n. " + numero);
                EXPECT_FALSE(w->Memorizzazione());
                ASSERT_FALSE(script.log().isEmpty());
                EXPECT_TRUE(script.log().last().contains("Correggere il")) << script.log().last().toStdString();
                w->Annulla();
            }
            EXPECT_EQ(scalar("SELECT " + colonna + " FROM PNOTA WHERE CODICEINTERNO=?", {r.documento}).toString(),
                      c.prima);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTAMOV WHERE CODICEREGISTRAZIONE=? AND CONTO=?",
                             {r.documento, conto})
                          .toInt(),
                      1);
            EXPECT_EQ(scalar("SELECT " + colonna + " FROM " + fatture + " WHERE ID=1").toString(), c.prima);
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + scadenze + " WHERE CODICEPERSONA=?", {QString::fromLatin1(c.prima)}).toInt(), rate);
            elimina(r.documento);
        }
    }
}

// Its number and date too: changed in the journal alone, the entry would
// name a document the archive's invoice is not. The same number typed with
// blanks or an apostrophe is no change.
TEST_F(EliminaFatturaDocumentiTest, TheNumberAndDateOfAPostedInvoiceOfTheDocumentsAreNotCorrectedInTheJournal)
{
    for (const int tipo : {int(TContabilizzazioneDoc::Vendite), int(TContabilizzazioneDoc::Acquisti)}) {
        const QString fatture = tipo == TContabilizzazioneDoc::Vendite ? "FATTURE" : "FATTURECAR";
        const QString numero = scalar("SELECT NDOCUMENTO FROM " + fatture + " WHERE ID=1").toString().trimmed();
        const Registrazioni r = contabilizza(1, posting::Modalita::SoloDocumenti, tipo);
        ASSERT_NE(r.documento, 0);
        const QString memorizzato = "SELECT TRIM(NDOCUMENTO) || '|' || DATADOCUMENTO FROM PNOTA WHERE CODICEINTERNO=?";
        const QString prima = scalar(memorizzato, {r.documento}).toString();
        const struct {
            const char *campo, *valore;
        } casi[] = {{"numero", "999"}, {"data", "01/01/2020"}};
        for (const auto &c : casi) {
            SCOPED_TRACE((fatture + " " + c.campo).toStdString());
            auto w = apri();
            posiziona(*w, int(r.documento));
            w->Edit();
            ASSERT_EQ(w->ModoCorrente(), journal::TPartitaForm::Modifica);
            auto *f = w->FramePartitaEdit2_1;
            (QLatin1String(c.campo) == QLatin1String("numero") ? f->EditNDoc : f->EditDataDoc)->setText(c.valore);
            script.expectMessage("è la contabilizzazione della fattura n. " + numero);
            EXPECT_FALSE(w->Memorizzazione());
            ASSERT_FALSE(script.log().isEmpty());
            EXPECT_TRUE(script.log().last().contains("il numero, la serie e la data del documento non possono essere cambiati"))
                << script.log().last().toStdString();
            w->Annulla();
            EXPECT_EQ(scalar(memorizzato, {r.documento}).toString(), prima);
            EXPECT_EQ(scalar("SELECT TRIM(NDOCUMENTO) FROM " + fatture + " WHERE ID=1").toString(), numero);
        }
        {
            // The number retyped with blanks around it: the same document.
            auto w = apri();
            posiziona(*w, int(r.documento));
            w->Edit();
            w->FramePartitaEdit2_1->EditNDoc->setText(" " + numero + " ");
            EXPECT_TRUE(w->Memorizzazione()) << script.log().join("\n").toStdString();
            EXPECT_UI_CLEAN(script);
            EXPECT_EQ(scalar(memorizzato, {r.documento}).toString(), prima);
        }
        elimina(r.documento);
    }
}

// The series names the document as its number does: a rewrite of the
// posting that moves it to another series, by any caller of the writer, is
// refused as a change of its number is, with nothing written; the same
// series with blanks around it is no change.
TEST_F(EliminaFatturaDocumentiTest, TheSeriesOfAPostedInvoiceOfTheDocumentsIsNotChangedInTheJournal)
{
    for (const int tipo : {int(TContabilizzazioneDoc::Vendite), int(TContabilizzazioneDoc::Acquisti)}) {
        const QString fatture = tipo == TContabilizzazioneDoc::Vendite ? "FATTURE" : "FATTURECAR";
        SCOPED_TRACE(fatture.toStdString());
        TContabilizzazioneDoc m(nullptr, dm.get());
        m.SettaTipoDocumenti(tipo);
        m.SettaModalita(posting::Modalita::SoloDocumenti);
        posting::AnteprimaDocumento p = m.AnalizzaDocumento("1");
        ASSERT_TRUE(p.Errori.isEmpty()) << p.Errori.join(", ").toStdString();
        ASSERT_NO_THROW(m.ScriviRegistrazioneDocumento(p));
        const qint64 chiave = p.Documento.PNota.CodiceInterno;
        const QString serie = scalar("SELECT TRIM(LINEA) FROM " + fatture + " WHERE ID=1").toString();
        ASSERT_FALSE(serie.isEmpty());
        const QString memorizzata = "SELECT TRIM(LINEADOCUMENTO) FROM PNOTA WHERE CODICEINTERNO=?";
        ASSERT_EQ(scalar(memorizzata, {chiave}).toString(), serie);

        const auto riscrivi = [&](const QString &linea) -> QString {
            ledger::TRegistrazione r = p.Documento;
            r.PNota.LineaDocumento = linea;
            try {
                ledger::ScritturaRegistrazioni s(*dm);
                s.Riscrivi(r);
                s.Conferma();
            } catch (const db::Error &e) {
                return e.message();
            }
            return QString();
        };
        const QString rifiuto = riscrivi(serie + "X");
        EXPECT_TRUE(rifiuto.contains("è la contabilizzazione della fattura n.")) << rifiuto.toStdString();
        EXPECT_TRUE(rifiuto.contains("serie " + serie)) << rifiuto.toStdString();
        EXPECT_EQ(scalar(memorizzata, {chiave}).toString(), serie);
        EXPECT_EQ(riscrivi(" " + serie + " "), "");
        EXPECT_EQ(scalar(memorizzata, {chiave}).toString(), serie);
        rinnovaSessione();
        elimina(chiave);
    }
}

// An invoice typed in the journal (the demo's entry 16, invoice 6 of C003)
// takes its open instalments with it: the question names them first.
TEST_F(EliminaFatturaDocumentiTest, ACustomersInvoiceTypedInTheJournalNamesTheInstalmentsItTakes)
{
    auto w = apri();
    posiziona(*w, 16);
    script.expectMessage(ui::Kind::Warning,
                         "Attenzione: con la registrazione verranno eliminate le seguenti scadenze non pagate del "
                         "documento:\r\rRata 1 del 31/12/2026 di 491,29\rRata 2 del 31/01/2027 di 491,30\r\r",
                         ui::No);
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=16").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8)").toInt(), 2);
    ASSERT_FALSE(script.log().isEmpty());
    EXPECT_TRUE(script.log().last().endsWith("Confermare l'eliminazione della registrazione?"));

    script.expectMessage(ui::Kind::Warning, "Rata 2 del 31/01/2027 di 491,30", ui::Yes);
    w->Elimina();
    EXPECT_UI_CLEAN(script);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PNOTA WHERE CODICEINTERNO=16").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE CODICEINTERNO IN (7, 8)").toInt(), 0);
}

} // namespace
