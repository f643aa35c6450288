// The store's checks without a window: one table of entries and archive
// states (the demo firm's archive, changed by each case) against the
// outcomes in their order.

#include "journal/RegoleMemorizzazioneDb.h"
#include "journal/RegoleMemorizzazione.h"
#include "tests/journal_window/Fixture.h"
#include "tests/support/Registrazioni.h"

#include <functional>

namespace {

using journal::CampoVoce;
using journal::EsitoRegola;
using journal::RigaDigitata;
using journal::VoceGiornale;
using Tipo = EsitoRegola::Tipo;

// Each test gets an entry from giroconto or fattura, spoils one detail of it or of the archive,
// and compares what the rules return with outcomes built by rifiuto, domanda and avviso. The two
// builders give entries that the rules accept as they stand, so whatever comes back is due to the
// detail changed. If a builder stops giving an accepted entry, cases all over the tests fail for a
// reason unrelated to their names.
class RegoleMemorizzazioneTest : public journaltest::FinestraPartitaTest {
protected:
    // Runs before every TEST_F, as GoogleTest builds a new fixture for each one. It does not run
    // between the cases of a table, which share whatever earlier cases wrote.
    void SetUp() override
    {
        journaltest::FinestraPartitaTest::SetUp();
        svuotaGiornale();
    }
    // The result of the lookup is not looked at: for a code such as "99" the caller gets the
    // record as the call left it, which is what the unknown reason case feeds to the rules.
    ledger::TCausale causale(const QString &codice)
    {
        ledger::TCausale c;
        dm->DecodificaCausale(codice, c);
        return c;
    }
    // The amount is written in canonical form, with a point ("100.01"), unlike the typed amounts
    // given to ImportoDigitato::Da, which use a comma. The parsed value is dereferenced without a
    // test, so the text must be well formed. The row's position is not set here; the caller gives
    // it.
    static RigaDigitata riga(const QString &conto, const QString &lato, const char *importo)
    {
        RigaDigitata r;
        r.conto = conto;
        r.dareAvere = lato;
        r.importo = *platform::Importo::fromCanonical(importo);
        return r;
    }
    // A giro entry of 100 from the bank to the cash.
    journal::VoceGiornale giroconto()
    {
        // Debit 100 on the first row and credit 100 on the second, so the balance is nil. There
        // are no VAT rows and no customer or supplier, which keeps the checks on those out of the
        // cases built on this entry.
        journal::VoceGiornale v;
        v.codiceInterno = 700;
        v.dataRegistrazione = "15/05/2024";
        v.nRegistrazione = "1";
        v.causale = "7";
        v.causaleAgganciata = causale("7");
        v.importo = journal::ImportoDigitato::Da("100");
        v.righe = {riga("06002000001", "D", "100"), riga("06001000001", "A", "100")};
        // Rows are numbered from 0 by their place in the list, so a row added to the list above
        // gets its number here.
        for (size_t i = 0; i < v.righe.size(); ++i)
            v.righe[i].riga = int(i);
        return v;
    }
    // An invoice of 122 (100 + 22 VAT) on reason 1 (customer) or 2
    // (supplier), its rows from the reason.
    journal::VoceGiornale fattura(const char *codiceCausale, const QString &soggetto, const QString &nDoc)
    {
        // Starts from the giro entry for its key, date and number, then replaces the reason, the
        // amounts and the rows. An invoice therefore also has internal code 700 and is dated
        // 15/05/2024, after its document of 30/04/2024, so the notice on the two dates stays
        // silent.
        journal::VoceGiornale v = giroconto();
        v.righe.clear();
        v.causale = codiceCausale;
        v.causaleAgganciata = causale(codiceCausale);
        // The reason decides the side: Soggetto equal to 1 makes it a supplier's invoice on
        // register A, any other value a customer's on register V. The caller must pass a subject
        // of the same kind.
        v.fornitore = v.causaleAgganciata.Soggetto == 1;
        v.soggetto = soggetto;
        v.tipoRegIva = v.fornitore ? "A" : "V";
        v.nRegIva = "1";
        v.dataDocumento = "30/04/2024";
        v.nDocumento = nDoc;
        v.importo = journal::ImportoDigitato::Da("122");
        v.imponibile = journal::ImportoDigitato::Da("100");
        ledger::TMovimenti movimenti;
        // Rows come from the same generator for the total 122 and the taxable 100. The subject is
        // used here as well as in the header, which is why the cases with an unknown customer or
        // supplier build the invoice with a known code and change only the header afterwards.
        dm->GeneraPNotaMovCausale(v.causaleAgganciata, soggetto, 122, 100, movimenti);
        for (const ledger::TPNotaMov &m : movimenti) {
            RigaDigitata r;
            r.conto = m.Conto;
            r.dareAvere = m.DareAvere;
            r.importo = m.ImportoTotale;
            r.codiceIva = m.CodiceIva;
            r.aliquota = m.AliquotaIva;
            r.imponibile = m.Imponibile;
            r.imposta = m.Imposta;
            // A movement with a VAT code goes to the VAT section, one without it to the plain
            // rows.
            auto &righe = m.CodiceIva.isEmpty() ? v.righe : v.righeIva;
            // The size is read before the row is added, so each section numbers its own rows from
            // 0: the first VAT row is 0 even when plain rows came before it.
            r.riga = int(righe.size());
            righe.push_back(r);
        }
        return v;
    }
    // Only refusals can name a field of the entry; without one, as for the balance or the block
    // date, the outcome belongs to the entry as a whole. Questions and notices are built with no
    // field.
    static EsitoRegola rifiuto(const QString &m, CampoVoce c = CampoVoce::Nessuno) { return {Tipo::Rifiuto, m, c}; }
    static EsitoRegola domanda(const QString &m) { return {Tipo::Domanda, m, CampoVoce::Nessuno}; }
    static EsitoRegola avviso(const QString &m) { return {Tipo::Avviso, m, CampoVoce::Nessuno}; }
};

// Turns a list of outcomes into one text, a line for each with type, message and field. Comparing
// the texts checks content and order together, and a failed test prints both lists in readable
// form. An empty list gives an empty text, which stands for an entry with nothing to report.
QString testo(const std::vector<EsitoRegola> &esiti)
{
    QStringList t;
    for (const EsitoRegola &e : esiti)
        t << QString("%1:%2:%3").arg(int(e.tipo)).arg(e.messaggio).arg(int(e.campo));
    return t.join("\n");
}

TEST_F(RegoleMemorizzazioneTest, TheChecksGiveTheirOutcomesInTheirOrder)
{
    // The entry is a function rather than a value because it must be built after the archive step
    // of its own case, while the table itself is filled before any case runs. The archive step may
    // be left out; an empty function is skipped by the loop.
    struct Caso {
        const char *nome;
        std::function<journal::VoceGiornale()> voce;
        std::vector<EsitoRegola> esiti;
        std::function<void()> archivio = {}; // the archive's state for the case
    };
    // The number 4 and the date 02/05/2024 are those of the registration written by the duplicate
    // invoice case; change them together.
    const QString duplicato = "Attenzione: probabile inserimento doppio di una fattura. Proseguire lo stesso?\r\r"
                              "(Vedi registrazione n° 4 del 02/05/2024)";
    const QString contiImpropri = "Attenzione: rilevati conti impropri nella registrazione, questo potrebbe portare "
                                  "ad irregolarità nella stampa bilancio. Memorizzare ugualmente?";
    // The order of the rows matters, since no case undoes its archive step. The block date is
    // switched on by one case and off by the next, and stays off for the rest; the registration
    // with key 800 serves the cases after the one that writes it; the withholding record is
    // inserted only after the case that needs it absent. Put a new case that changes the archive
    // where its leftovers do no harm.
    const Caso casi[] = {
        {"accepted", [&] { return giroconto(); }, {}},
        {"no date", [&] { auto v = giroconto(); v.dataRegistrazione.clear(); return v; },
         {rifiuto("Inserire una data registrazione", CampoVoce::DataRegistrazione)}},
        {"invalid date", [&] { auto v = giroconto(); v.dataRegistrazione = "31/02/2024"; return v; },
         {rifiuto("Inserire una data registrazione valida", CampoVoce::DataRegistrazione)}},
        {"no number", [&] { auto v = giroconto(); v.nRegistrazione = "0"; return v; },
         {rifiuto("Attenzione: numero registrazione non valido: impostare di nuovo la data registrazione",
                  CampoVoce::DataRegistrazione)}},
        {"block date", [&] { auto v = giroconto(); v.dataRegistrazione = "30/11/2023"; return v; },
         {rifiuto("Attenzione: la registrazione presenta una data precedente alla data blocco 30/11/2023")},
         [&] {
             // The entry bears the very date of the block, so the limit day itself is refused, not
             // just the days before it. That date is also earlier than the last closing, yet only
             // the block is reported: it is checked first and its refusal ends the checks.
             sessione->SettaValoreTabX("AbilitaBloccoData", "1", false);
             sessione->SettaValoreTabX("DataLimiteBlocco", "30/11/2023", false);
         }},
        {"block date off", [&] { auto v = giroconto(); v.dataRegistrazione = "30/11/2023"; return v; },
         {rifiuto("Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura "
                  "31/12/2023")},
         [&] {
             // With the switch off the stored limit date has no effect, and the same entry falls
             // through to the check on the last closing. The next case shows that the closing day,
             // 31/12/2023, is itself refused.
             sessione->SettaValoreTabX("AbilitaBloccoData", "0", false);
         }},
        {"closing", [&] { auto v = giroconto(); v.dataRegistrazione = "31/12/2023"; return v; },
         {rifiuto("Attenzione: la registrazione presenta una data precedente alla data dell'ultima chiusura 31/12/2023")}},
        {"no reason", [&] { auto v = giroconto(); v.causale.clear(); return v; },
         {rifiuto("Attenzione: causale non definita", CampoVoce::Causale)}},
        {"unknown reason", [&] { auto v = giroconto(); v.causale = "99"; v.causaleAgganciata = causale("99"); return v; },
         {rifiuto("Attenzione: la causale impostata non esiste", CampoVoce::Causale)}},
        {"year", [&] { auto v = giroconto(); v.annoCompLiqIva = "24"; return v; },
         {rifiuto("Attenzione: specificare un anno di competenza valido per la liquidazione IVA",
                  CampoVoce::AnnoCompLiqIva)}},
        {"month", [&] { auto v = giroconto(); v.meseCompLiqIva = "3"; return v; },
         {rifiuto("Attenzione: specificare un mese di competenza valido per la liquidazione IVA",
                  CampoVoce::MeseCompLiqIva)}},
        {"month 20", [&] { auto v = giroconto(); v.meseCompLiqIva = "20"; return v; },
         {rifiuto("Attenzione: specificare un mese di competenza valido per la liquidazione IVA",
                  CampoVoce::MeseCompLiqIva)}},
        {"month 00", [&] { auto v = giroconto(); v.meseCompLiqIva = "00"; return v; },
         {rifiuto("Attenzione: specificare un mese di competenza valido per la liquidazione IVA",
                  CampoVoce::MeseCompLiqIva)}},
        {"year 0024", [&] { auto v = giroconto(); v.annoCompLiqIva = "0024"; return v; },
         {rifiuto("Attenzione: specificare un anno di competenza valido per la liquidazione IVA",
                  CampoVoce::AnnoCompLiqIva)}},
        {"amount", [&] { auto v = giroconto(); v.importo = journal::ImportoDigitato::Da("1x"); return v; },
         {rifiuto("Attenzione: non è stato impostato un valore numerico valido per importo", CampoVoce::Importo)}},
        {"zero amount", [&] { auto v = giroconto(); v.importo = journal::ImportoDigitato::Da("0"); return v; },
         {rifiuto("Attenzione: è necessario impostare un importo non nullo", CampoVoce::Importo)}},
        {"empty amount", [&] { auto v = giroconto(); v.importo = {}; return v; },
         {rifiuto("Attenzione: è necessario impostare un importo", CampoVoce::Importo)}},
        {"taxable amount", [&] { auto v = giroconto(); v.imponibile = journal::ImportoDigitato::Da("a"); return v; },
         {rifiuto("Attenzione: non è stato impostato un valore numerico valido per imponibile",
                  CampoVoce::Imponibile)}},
        // The header is kept to the cent as its rows are: the roads that build
        // rows from it would take the fraction into them.
        {"amount past the cent", [&] { auto v = giroconto(); v.importo = journal::ImportoDigitato::Da("100,555"); return v; },
         {rifiuto("Attenzione: l'importo può avere al massimo due decimali", CampoVoce::Importo)}},
        {"taxable amount past the cent",
         [&] { auto v = giroconto(); v.imponibile = journal::ImportoDigitato::Da("1.000,333"); return v; },
         {rifiuto("Attenzione: l'imponibile può avere al massimo due decimali", CampoVoce::Imponibile)}},
        // Stored so by another program and left as it was: it stays.
        {"amount past the cent as stored",
         [&] {
             // The same 100,555 is refused on a new entry a few cases above. Two things together
             // let it through here: the entry is an edit, and the amount equals the stored one.
             // The rows still move 100, and with no VAT section that difference from the header
             // brings no outcome.
             auto v = giroconto();
             v.modifica = true;
             v.importo = journal::ImportoDigitato::Da("100,555");
             v.memorizzata.Importo = v.importo.OZero();
             return v;
         },
         {}},
        {"exchange rate", [&] { auto v = giroconto(); v.cambio = journal::ImportoDigitato::Da("1,2,3"); return v; },
         {rifiuto("Attenzione: non è stato impostato un valore numerico valido per cambio", CampoVoce::Cambio)}},
        {"payment", [&] { auto v = giroconto(); v.pagamento = "R1"; return v; },
         {rifiuto("Attenzione: il codice di pagamento deve essere numerico", CampoVoce::Pagamento)}},
        // The entry holds the code in 16 bits: 65537 would be stored as code 1.
        {"payment beyond the entry's code", [&] { auto v = giroconto(); v.pagamento = "2147483648"; return v; },
         {rifiuto("Attenzione: il codice di pagamento deve essere numerico", CampoVoce::Pagamento)}},
        {"negative payment beyond the entry's code", [&] { auto v = giroconto(); v.pagamento = "-2147483649"; return v; },
         {rifiuto("Attenzione: il codice di pagamento deve essere numerico", CampoVoce::Pagamento)}},
        {"no customer", [&] { return fattura("1", "", "15"); },
         {rifiuto("Attenzione: è necessario impostare un cliente", CampoVoce::Soggetto)}},
        {"unknown customer", [&] { auto v = fattura("1", "C001", "15"); v.soggetto = "C999"; return v; },
         {rifiuto("Attenzione: il cliente impostato non esiste", CampoVoce::Soggetto)}},
        {"no supplier", [&] { return fattura("2", "", "A/9"); },
         {rifiuto("Attenzione: è necessario impostare un fornitore", CampoVoce::Soggetto)}},
        {"unknown supplier", [&] { auto v = fattura("2", "F001", "B/1"); v.soggetto = "F999"; return v; },
         {rifiuto("Attenzione: il fornitore impostato non esiste", CampoVoce::Soggetto)}},
        {"document date", [&] { auto v = fattura("1", "C001", "15"); v.dataDocumento = "31/02/2024"; return v; },
         {rifiuto("Attenzione: è stata impostata una data documento non valida", CampoVoce::DataDocumento)}},
        {"a sales invoice", [&] { return fattura("1", "C001", "15"); }, {}},
        // Several outcomes: notices and questions before what ends the checks.
        {"registration before the document, then the balance",
         [&] {
             // Registered on 15/05 for a document of 20/05, which gives the notice; the checks go
             // on, and the credit of 100.01 against a debit of 100 then gives the refusal. One
             // cent is enough to upset the balance.
             auto v = giroconto();
             v.dataDocumento = "20/05/2024";
             v.righe[1].importo = *platform::Importo::fromCanonical("100.01");
             return v;
         },
         {avviso("Attenzione: la data registrazione è antecedente alla data documento"),
          rifiuto("Attenzione: quadratura non nulla")}},
        {"duplicate invoice", [&] { return fattura("2", "F001", "A/9"); }, {domanda(duplicato)},
         [&] {
             // Same supplier, document number, document date and register as the invoice that
             // fattura builds, under another key, 800 against 700. The two cases that follow rely
             // on this registration: an entry whose own key is 800 is not its own duplicate, and
             // the same invoice on register V raises no question.
             qt::Registrazione(QDate(2024, 5, 2))
                 .chiave(800)
                 .numero(4)
                 .esercizio("C")
                 .causale("2")
                 .documento("A/9", QDate(2024, 4, 30))
                 .registroIva("A", 1, 1)
                 .fornitore("F001")
                 .importo(122)
                 .scrivi(dm->Archivio());
         }},
        {"the same invoice being stored again", [&] { auto v = fattura("2", "F001", "A/9"); v.codiceInterno = 800; return v; },
         {}},
        {"duplicate on a sales register", [&] { auto v = fattura("2", "F001", "A/9"); v.tipoRegIva = "V"; return v; },
         {}},
        {"improper account, then an improper sign",
         [&] {
             // The improper account is in the second row and the improper sign in the first, yet
             // the account comes first in the outcomes: their order follows the checks, not the
             // rows. The question does not stop the checks, while the refusal after it does, so
             // the balance is never reported.
             auto v = giroconto();
             v.righe[1].conto = "99999999999";
             v.righe[0].dareAvere = "X";
             return v;
         },
         {domanda(contiImpropri), rifiuto("Attenzione: rilevati segni impropri nella registrazione")}},
        {"improper account only", [&] { auto v = giroconto(); v.righe[1].conto = "06001"; return v; },
         {domanda(contiImpropri)}},
        {"VAT row without sign",
         [&] {
             // Needs an invoice, because the giro entry has no VAT row to take the sign from. The
             // message names the section, which tells this refusal from the one for a plain row.
             auto v = fattura("1", "C001", "15");
             v.righeIva[0].dareAvere.clear();
             return v;
         },
         {rifiuto("Attenzione: manca un segno nei movimenti (sezione IVA)")}},
        {"no account",
         [&] {
             // The added row has neither account nor sign, and only the account is reported: it is
             // looked for first and its absence ends the checks. A description alone does not
             // excuse a row from having an account.
             auto v = giroconto();
             RigaDigitata r;
             r.descrizione = "solo descrizione";
             v.righe.push_back(r);
             return v;
         },
         {rifiuto("Attenzione: manca un conto nei movimenti")}},
        {"no sign", [&] { auto v = giroconto(); v.righe[1].dareAvere.clear(); return v; },
         {rifiuto("Attenzione: manca un segno nei movimenti")}},
        {"zero VAT on an account",
         [&] {
             // The row has an account and a sign but no taxable amount or tax. That is worth a
             // notice only, so the entry is still accepted.
             auto v = giroconto();
             RigaDigitata r;
             r.codiceIva = "22";
             r.conto = "06001000001";
             r.dareAvere = "D";
             v.righeIva.push_back(r);
             return v;
         },
         {avviso("Avviso: è stato inserito un conto con importo nullo (sezione IVA)")}},
        {"VAT without account",
         [&] {
             // The mirror of the case before: amounts of 100 and 22 but no account. In a plain row
             // a missing account is a refusal; in the VAT section it is only a notice.
             auto v = giroconto();
             RigaDigitata r;
             r.codiceIva = "22";
             r.dareAvere = "D";
             r.imponibile = 100;
             r.imposta = 22;
             v.righeIva.push_back(r);
             return v;
         },
         {avviso("Avviso: potrebbe mancare un conto nei movimenti (sezione IVA)")}},
        {"VAT without account beside the VAT treasury account",
         [&] {
             // Moving the debit from the bank to the VAT treasury account is what silences the
             // notice of the case before. The archive object gets that account from the settings
             // read in the loop below, so this case depends on their values.
             auto v = giroconto();
             RigaDigitata r;
             r.codiceIva = "22";
             r.dareAvere = "D";
             r.imposta = 22;
             v.righeIva.push_back(r);
             v.righe[0].conto = "05002000001";
             return v;
         },
         {}},
        {"VAT section", [&] { auto v = fattura("1", "C001", "15"); v.importo = journal::ImportoDigitato::Da("150"); return v; },
         {rifiuto("Attenzione: gli importi movimentati nella sezione IVA non quadrano con l'importo della registrazione")}},
        {"VAT section a thousandth apart",
         [&] {
             // An amount past the cent is one another program stored.
             auto v = fattura("1", "C001", "15");
             // The VAT section adds up to 122, so the header is 0,001 away and passes, while the
             // 150 of the case before is refused.
             v.importo = journal::ImportoDigitato::Da("122,001");
             // Without the edit flag and the equal stored amount, the third decimal would be
             // refused before the VAT section is compared at all.
             v.modifica = true;
             v.memorizzata.Importo = v.importo.OZero();
             return v;
         },
         {}},
        {"withholding record", [&] { return fattura("2", "F002", "P/1"); },
         {avviso("Avvertimento: Deve essere generata la scadenza della ritenuta d'acconto")}},
        {"withholding record present", [&] { return fattura("2", "F002", "P/1"); }, {},
         [&] {
             // Date, number and supplier are those of the invoice built by this case, P/1 of
             // 30/04/2024 for F002. With this record in place, the notice of the previous case is
             // gone.
             sql("INSERT INTO FATTRA (ID, DATAFATTURA, NUMEROFATTURA, FORNITORE, RATA) "
                 "VALUES (900, '2024-04-30', 'P/1', 'F002', 1)");
         }},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.nome);
        // Comes before the entry and the archive object are built, so that both see the state the
        // case asks for.
        if (c.archivio)
            c.archivio();
        // Built anew for each case, so the two VAT accounts are read from the settings as they are
        // at that moment.
        journal::ArchivioVoceDb archivio(sessione.get(), dm.get(), sessione->ValoreTabX("ContoErarioIVAAcq", false),
                                         sessione->ValoreTabX("ContoErarioIVAVen", false));
        const journal::VerificaVoce v = journal::VerificaMemorizzazione(c.voce(), archivio);
        EXPECT_EQ(testo(v.esiti), testo(c.esiti));
        // A refusal is the only outcome that makes an entry unacceptable, and it is the last one
        // given, so looking at the end of the expected list is enough. A list ending in a question
        // or a notice still counts as accepted: "improper account only" passes, the same account
        // followed by an improper sign does not.
        EXPECT_EQ(v.accettata(), c.esiti.empty() || c.esiti.back().tipo != Tipo::Rifiuto);
    }
    EXPECT_UI_CLEAN(script); // no rule shows anything
}

// The journal book printed definitively from 1 to 31 May: while the journal
// lock is on, an entry stored new, or moved, into that range is refused,
// naming the print's last date (the book, printed on from June, would
// never carry it); an entry edited on its own date has its own guard.
TEST_F(RegoleMemorizzazioneTest, ADateTheJournalBookPrintedIsRefusedWhileTheJournalLockIsOn)
{
    // Leaves the print inserted below as the only one, so the dates in the table have a single
    // range to fall in.
    sql("DELETE FROM STGIORN");
    // No final registration number is given here, and the expected message accordingly names just
    // the last date. The next test fills that column and gets the number in the message too.
    sql("INSERT INTO STGIORN (ID, DATAINIZIALE, DATAFINALE, DATASTAMPA, NPRIMAPAGINA, NULTIMAPAGINA, "
        "NPRIMAREGISTRAZIONE, NULTIMAREGISTRAZIONE) VALUES (1, '2024-05-01', '2024-05-31', '2024-06-05', 1, 3, 1, 20)");
    const QString refuso = "Attenzione: il libro giornale è già stato stampato in definitiva fino al 31/05/2024: la "
                           "data di registrazione rientra nel periodo stampato";
    // The mode is the text stored in the BloccaReg setting; the stored date is ISO, while the
    // typed date is day first, as on the page.
    struct Caso {
        const char *modo;
        const char *data;
        const char *memorizzata; // empty: a new entry
        bool rifiutata;
    };
    // Modes 1 and 3 turn the lock on; 0, 2 and a text that is no number leave it off. In mode 1
    // the first day of the print, 01/05, is inside the range and 01/06 is outside. An entry stored
    // on 15/05 and kept there passes, but one moved from 15/06 to 15/05 is refused like a new one.
    const Caso casi[] = {
        {"1", "15/05/2024", "", true},           {"3", "15/05/2024", "", true},
        {"0", "15/05/2024", "", false},          {"2", "15/05/2024", "", false},
        {"1", "01/06/2024", "", false},          {"1", "01/05/2024", "", true},
        {"1", "15/05/2024", "2024-05-15", false}, {"1", "15/05/2024", "2024-06-15", true},
        {"x", "15/05/2024", "", false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.modo) + " " + c.data + " " + c.memorizzata);
        // Set before the archive object is built, as the mode changes from case to case.
        impostazione("BloccaReg", c.modo);
        journal::VoceGiornale v = giroconto();
        v.dataRegistrazione = c.data;
        // An empty text leaves the entry as giroconto made it, that is, new; otherwise it becomes
        // an edit of an entry stored on that date.
        if (*c.memorizzata) {
            v.modifica = true;
            v.memorizzata.DataRegistrazione = QDate::fromString(c.memorizzata, Qt::ISODate);
        }
        // The VAT treasury accounts can stay empty because the giro entry has no VAT rows.
        journal::ArchivioVoceDb archivio(sessione.get(), dm.get(), QString(), QString());
        const journal::VerificaVoce verifica = journal::VerificaMemorizzazione(v, archivio);
        const std::vector<EsitoRegola> attesi =
            c.rifiutata ? std::vector<EsitoRegola>{rifiuto(refuso, CampoVoce::DataRegistrazione)}
                        : std::vector<EsitoRegola>{};
        EXPECT_EQ(testo(verifica.esiti), testo(attesi));
        // The rule is also asked by itself and must agree with the full check. It returns the
        // message, or an empty text when the date is free. The date it takes is the one the full
        // check has parsed, so that call has to come first.
        EXPECT_EQ(journal::RifiutoGiornaleStampato(v, verifica.dataRegistrazione, archivio),
                  c.rifiutata ? refuso : QString());
    }
}

// The book printed definitively up to registration 2 of 31 May: the next
// print goes on from registration 3 of that day, so a new entry numbered
// after it is taken; a number the print holds, or an earlier day, is not.
// An entry moved to that day takes its next number and is taken.
TEST_F(RegoleMemorizzazioneTest, ADayPrintedUpToARegistrationTakesTheNumbersAfterIt)
{
    sql("DELETE FROM STGIORN");
    // The last column is what sets this print apart from the one in the test above: the final day
    // is printed only up to registration 2.
    sql("INSERT INTO STGIORN (ID, DATAINIZIALE, DATAFINALE, DATASTAMPA, NPRIMAPAGINA, NULTIMAPAGINA, "
        "NPRIMAREGISTRAZIONE, NULTIMAREGISTRAZIONE, NREGISTRAZIONEFINALE) VALUES (1, '2024-05-01', '2024-05-31', "
        "'2024-06-05', 1, 3, 1, 20, 2)");
    impostazione("BloccaReg", "1");
    const QString refuso = "Attenzione: il libro giornale è già stato stampato in definitiva fino al 31/05/2024 "
                           "(registrazione n° 2): la data di registrazione rientra nel periodo stampato";
    struct Caso {
        const char *data, *numero, *memorizzata;
        bool rifiutata;
    };
    // On 31/05 the number decides: 3 is past the print's 2 and is taken, 2 is not. On 30/05 the
    // number does not count, so even 7 is refused. The last row has number 1, which a new entry
    // could not use on that day, but it is an entry moved from 15/06 and its old number is not
    // held against it.
    const Caso casi[] = {
        {"31/05/2024", "3", "", false},
        {"31/05/2024", "2", "", true},
        {"30/05/2024", "7", "", true},
        {"31/05/2024", "1", "2024-06-15", false},
    };
    // One object serves every case, since neither the setting nor the archive changes inside the
    // loop.
    journal::ArchivioVoceDb archivio(sessione.get(), dm.get(), QString(), QString());
    for (const Caso &c : casi) {
        SCOPED_TRACE(std::string(c.data) + " " + c.numero);
        journal::VoceGiornale v = giroconto();
        v.dataRegistrazione = c.data;
        v.nRegistrazione = c.numero;
        if (*c.memorizzata) {
            v.modifica = true;
            v.memorizzata.DataRegistrazione = QDate::fromString(c.memorizzata, Qt::ISODate);
        }
        // Only this rule is called, not the full check, so the date has to be parsed here from the
        // typed form.
        EXPECT_EQ(journal::RifiutoGiornaleStampato(v, QDate::fromString(c.data, "dd/MM/yyyy"), archivio),
                  c.rifiutata ? refuso : QString());
    }
}

// Signs typed in lower case are written back upper case, after the
// outcomes that come before the rows' pass; the entry is stored with them.
TEST_F(RegoleMemorizzazioneTest, LowerCaseSignsAreWrittenBackAndStored)
{
    journal::VoceGiornale v = giroconto();
    v.righe[0].dareAvere = "d";
    // A document date after the registration of 15/05 gives one notice ahead of the rows' pass, so
    // that the count checked below is not simply zero.
    v.dataDocumento = "20/05/2024";
    journal::ArchivioVoceDb archivio(sessione.get(), dm.get(), QString(), QString());
    const journal::VerificaVoce verifica = journal::VerificaMemorizzazione(v, archivio);
    // Acceptance also shows that the lower case sign counts as a debit: otherwise the rows would
    // not balance at 100 each.
    ASSERT_TRUE(verifica.accettata());
    EXPECT_TRUE(verifica.segniNormalizzati);
    EXPECT_EQ(verifica.esitiPrimaDeiSegni, 1u); // the document-date notice comes first
    // These are positions in the list of plain rows: the first was typed "d", while the second
    // already had "A" and is not listed. The VAT section has its own list.
    EXPECT_EQ(verifica.segniRighe, std::vector<int>{0});
    EXPECT_TRUE(verifica.segniRigheIva.empty());

    // Checks that stop before the rows leave the signs as typed.
    v.causale.clear();
    EXPECT_FALSE(journal::VerificaMemorizzazione(v, archivio).segniNormalizzati);
}

// The value becomes the registration the writer rewrites: amounts exact,
// the typed form, the columns the page does not show kept.
TEST_F(RegoleMemorizzazioneTest, TheValueBecomesTheRegistrationToWrite)
{
    journal::VoceGiornale v = fattura("2", "F001", "L'1");
    // The rows still come from an invoice of 122, so this entry would not pass the checks. That
    // does not matter here: the conversion is called directly and does not judge the entry.
    v.importo = journal::ImportoDigitato::Da("0,1");
    // Empty, not zero: the flags checked below keep the two apart, so a field left blank can be
    // told from a typed 0.
    v.imponibile = {};
    v.cambio = journal::ImportoDigitato::Da("1,015");
    // The party number and the flag are set only on the stored copy, so finding them in the result
    // shows that they were carried over from there.
    v.memorizzata.NumeroPartita = "P-9";
    v.memorizzata.FlagCliFor = 1;
    v.note = "una nota";
    v.esercizioPrecedente = true;
    const ledger::TRegistrazione r = journal::RegistrazioneDaScrivere(v);
    // The amount must be exactly one tenth, hence the plain comparison with a decimal value; the
    // exchange rate is a floating point number and is compared with a tolerance.
    EXPECT_EQ(r.PNota.Importo, *platform::Importo::fromCanonical("0.1"));
    EXPECT_DOUBLE_EQ(r.PNota.Cambio, 1.015);
    // Stops the test when the typed form is absent, as the lines below dereference it.
    ASSERT_TRUE(r.PNota.Digitata.has_value());
    EXPECT_FALSE(r.PNota.Digitata->ImportoVuoto);
    EXPECT_TRUE(r.PNota.Digitata->ImponibileVuoto);
    EXPECT_EQ(r.PNota.Digitata->Note, "una nota");
    EXPECT_EQ(r.PNota.NumeroPartita, "P-9");
    EXPECT_EQ(r.PNota.FlagCliFor, 1);
    EXPECT_EQ(r.PNota.Esercizio, "P");
    // The entry has a single subject; its supplier flag decides which of the two columns receives
    // it, and the other must stay empty.
    EXPECT_EQ(r.PNota.CodiceFornitore, "F001");
    EXPECT_TRUE(r.PNota.CodiceCliente.isEmpty());
    // The apostrophe of the document number comes out as an acute accent, so the text written
    // differs from the text typed.
    EXPECT_EQ(r.PNota.NDocumento, QString::fromUtf8("L´1"));
    // Each row gives one movement, none dropped or merged. The test stops here on a mismatch,
    // because the next line reads the last movement and needs a list that is not empty.
    ASSERT_EQ(r.Movimenti.size(), v.righe.size() + v.righeIva.size());
    EXPECT_FALSE(r.Movimenti.back().CodiceIva.isEmpty()); // the VAT rows come last
}

} // namespace
