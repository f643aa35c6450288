// The schedule data module over the demo firm: lookups into records, the
// loaders of a document's instalments with their series rule, the no-wait
// locks between two users, the searches' descriptors.

#include "tests/schedule/Fixture.h"

#include "platform/core/Formats.h"
#include "schedule/CalcoloScadenze.h"

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

// A lookup returns true and fills the record, or returns false and resets it. Callers may
// therefore reuse one record without a previous row's values showing through.
TEST_F(ScheduleTest, LookupsFillTheRecordsOrResetThem)
{
    // The bank codes and the account number have leading zeros, which survive only if the columns
    // are read as text.
    sql("INSERT INTO BANCHE (CODICE, DESCRIZIONE, CODICEBANCAABI, CODICESPORTELLOCAB, AGENZIA, CODICECIN, "
        "NSNUMCONTOCORRENTE) VALUES (91, 'Banca di prova', '03069', '01600', 'Ag. 1', 'X', '000012345678')");
    schedule::TBanca b;
    ASSERT_TRUE(scad->DecodificaBanca(91, b));
    EXPECT_EQ(b.Descrizione, "Banca di prova");
    EXPECT_EQ(b.CodiceSportelloCAB, "01600");
    EXPECT_EQ(b.NsNumContoCorrente, "000012345678");
    // The same record as the successful lookup, so the empty description and zero code below show
    // a real reset.
    EXPECT_FALSE(scad->DecodificaBanca(92, b));
    EXPECT_TRUE(b.Descrizione.isEmpty());
    EXPECT_EQ(b.Codice, 0);

    schedule::TPagamento p;
    EXPECT_FALSE(scad->DecodificaPagamento(0, p));
    // The reset value is -1 because 0 is a valid start mode, the document date. Terms that were
    // not found therefore give an invalid start date instead of a plausible one.
    EXPECT_EQ(p.Decorrenza, -1);
    ASSERT_TRUE(scad->DecodificaPagamento(2, p));
    EXPECT_EQ(p.Decorrenza, 1);
    EXPECT_EQ(p.NumeroRate, 2);
    EXPECT_EQ(p.DiffGgRata1DaDecorr, 30);
    // Every column of the terms reaches its own field.
    sql("INSERT INTO PAGAMENT (CODICE, DESCRIZIONE, TIPOPAGAMENTO, DECORRENZA, GIORNODECORRENZA, "
        "RICHIEDENCONTOCORRENTE, VALOREMINIMORATA, NUMERORATE, MESEESCLUSO1, MESEESCLUSO2, MESEESCLUSO3, "
        "TIPOESCLUSIONE1, TIPOESCLUSIONE2, TIPOESCLUSIONE3, GIORNOPOSTICIPO1, GIORNOPOSTICIPO2, GIORNOPOSTICIPO3, "
        "DIFFGGRATA1DADECORR, INTERVALLOMESITRARATE, IVASUPRIMARATA, PRIMARATASOLOIVA, CONDIZIONIPAGAMENTO, "
        "MODALITAPAGAMENTO) VALUES (93, 'Prova d''ogni campo', 4, 2, 15, 1, 12.5, 6, 8, 12, 1, 0, 1, 2, 10, 20, 5, "
        "45, 2, 0, 1, 'TP02', 'MP05')");
    // Neighbouring columns hold different values (months 8, 12, 1; types 0, 1, 2; days 10, 20, 5),
    // so two swapped columns would show up in the checks.
    ASSERT_TRUE(scad->DecodificaPagamento(93, p));
    EXPECT_EQ(p.Codice, 93);
    EXPECT_EQ(p.Descrizione, "Prova d'ogni campo");
    EXPECT_EQ(p.TipoPagamento, 4);
    EXPECT_EQ(p.Decorrenza, 2);
    EXPECT_EQ(p.GiornoDecorrenza, 15);
    EXPECT_TRUE(p.RichiedeNContoCorrente);
    // 125 with one decimal is 12.5, compared as an exact amount.
    EXPECT_EQ(p.ValoreMinimoRata, Importo::fromDecimal(125, 1));
    EXPECT_EQ(p.NumeroRate, 6);
    // Columns numbered 1 to 3 go to indexes 0 to 2.
    EXPECT_EQ(p.MeseEscluso[0], 8);
    EXPECT_EQ(p.MeseEscluso[1], 12);
    EXPECT_EQ(p.MeseEscluso[2], 1);
    EXPECT_EQ(p.TipoEsclusione[0], 0);
    EXPECT_EQ(p.TipoEsclusione[1], 1);
    EXPECT_EQ(p.TipoEsclusione[2], 2);
    EXPECT_EQ(p.GiornoPosticipo[0], 10);
    EXPECT_EQ(p.GiornoPosticipo[1], 20);
    EXPECT_EQ(p.GiornoPosticipo[2], 5);
    EXPECT_EQ(p.DiffGgRata1DaDecorr, 45);
    EXPECT_EQ(p.IntervalloMesiTraRate, 2);
    // This flag is stored as 0 and the next as 1, so reading one in place of the other fails.
    EXPECT_FALSE(p.IvaSuPrimaRata);
    EXPECT_TRUE(p.PrimaRataSoloIva);
    EXPECT_EQ(p.CondizioniPagamento, "TP02");
    EXPECT_EQ(p.ModalitaPagamento, "MP05");

    sql("UPDATE CLIENTI SET INFO10='C002' WHERE CODICE='C001'");
    schedule::TCliente c;
    ASSERT_TRUE(scad->DecodificaCliente("C001", c));
    EXPECT_EQ(c.RagSoc, "Rossi Arredamenti S.r.l.");
    EXPECT_EQ(c.Info10, "C002");
    EXPECT_EQ(c.CodicePagamento, 3);
    // A code with an apostrophe is a value, not SQL.
    EXPECT_FALSE(scad->DecodificaCliente("C001' OR '1'='1", c));
    // The failed lookup also cleared the customer read just before into the same record.
    EXPECT_TRUE(c.RagSoc.isEmpty());
    schedule::TFornitore f;
    ASSERT_TRUE(scad->DecodificaFornitore("F001", f));
    EXPECT_EQ(f.CodicePagamento, 2);
    EXPECT_FALSE(scad->DecodificaFornitore("", f));

    sql("INSERT INTO INTSCAC (ID, TITOLO) VALUES (5, 'Scadenze d''aprile')");
    // Finds a view's ID from its title. The apostrophe must reach the query as part of the value,
    // and 0 is the answer when no title matches.
    EXPECT_EQ(scad->IDIntScaC("Scadenze d'aprile"), 5);
    EXPECT_EQ(scad->IDIntScaC("altro"), 0);
}

// A document with a series gets the rows of that series plus those marked "NO LINEA"; one without
// a series gets only the latter. Date and number must match as well.
TEST_F(ScheduleTest, LoadersTakeTheSeriesAndTheRowsWithoutOne)
{
    // The loaders take the document date as text, here day/month/year. The formats are shared
    // state outside the fixture's objects, which is why the test ends by resetting them.
    fmt::setEntryFormats(true);
    const QDate d = D(2025, 3, 14);
    // Instalment 2 is inserted before instalment 1 so that the loader's order, by instalment
    // number, is not just the order of insertion.
    rata("SCADCLI", d, "12", "A", 2);
    rata("SCADCLI", d, "12", "NO LINEA", 1);
    rata("SCADCLI", d, "12", "B", 3);
    // Same number and series one day later: it must stay out, because the date is part of what
    // identifies a document.
    rata("SCADCLI", d.addDays(1), "12", "A", 4);
    schedule::ArrayOfScadenze r;
    scad->CaricaScadCliDocumento("14/03/2025", "12", "A", "C001", r);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].NumeroRata, 1);
    EXPECT_EQ(r[1].NumeroRata, 2);
    // The helper's due date for instalment 2 is two months after the document, 14 March to 14 May.
    EXPECT_EQ(r[1].DataScadenza, D(2025, 5, 14));
    EXPECT_EQ(r[1].Importo, Importo::fromInt(100));
    // A stored instalment has its row's key here, where a freshly calculated one has 0.
    EXPECT_GT(r[1].CodiceInterno, 0);
    // The list still holds two entries from the call before. One entry afterwards shows that a
    // loader replaces the contents and does not append.
    scad->CaricaScadCliDocumento("14/03/2025", "12", "", "C001", r);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].NumeroRata, 1);

    // Suppliers: only the supplier's rows.
    rata("SCADFOR", d, "77", "NO LINEA", 1, "F001");
    // Two suppliers can use the same number on the same date, so the supplier's code has to be
    // part of the search.
    rata("SCADFOR", d, "77", "NO LINEA", 1, "F002");
    scad->CaricaScadForDocumento("14/03/2025", "77", "", "F002", r);
    ASSERT_EQ(r.size(), 1u);
    scad->CaricaScadForDocumento("14/03/2025", "77", "", "F003", r);
    // No matching row is not an error: the list is simply left empty, with the earlier entry gone.
    EXPECT_TRUE(r.empty());

    // Orders.
    rata("SCADCLIO", d, "5", "NO LINEA", 1);
    rata("SCADFORO", d, "5", "X", 1, "F001");
    scad->CaricaScadCliODocumento("14/03/2025", "5", "", "C001", r);
    EXPECT_EQ(r.size(), 1u);
    scad->CaricaScadForODocumento("14/03/2025", "5", "X", "F001", r);
    EXPECT_EQ(r.size(), 1u);

    // NULL columns: no date, flags false, numbers 0.
    sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
        "CODICEPERSONA, EMESSARICHIESTAPAGAMENTO, PAGATO, CONTABILIZZATO, ID_CONTABILIZZATO, ID_GIRO_EFFETTO_A_BANCA) "
        "VALUES (9000, '2025-03-15', '99', 'NO LINEA', 1, 'C001', NULL, NULL, NULL, NULL, 33)");
    scad->CaricaScadCliDocumento("15/03/2025", "99", "", "C001", r);
    ASSERT_EQ(r.size(), 1u);
    // The due date was not among the inserted columns, so it is NULL and must come out as an
    // invalid date.
    EXPECT_FALSE(r[0].DataScadenza.isValid());
    EXPECT_FALSE(r[0].Contabilizzato);
    EXPECT_EQ(r[0].Pagato, 0);
    // A column with a real value beside the NULL ones, to show that the row itself was read.
    EXPECT_EQ(r[0].ID_Giro_Effetto_A_Banca, 33);

    // An impossible date throws instead of quietly finding no rows.
    EXPECT_THROW(scad->CaricaScadCliDocumento("31/02/2025", "12", "A", "C001", r), std::invalid_argument);
    fmt::resetToSystem();
}

TEST_F(ScheduleTest, LocksBetweenTwoUsers)
{
    // The helper returns the row's internal code, which the lock calls take as text.
    const int a = rata("SCADCLI", D(2025, 1, 1), "1", "NO LINEA", 1);
    const int b = rata("SCADCLI", D(2025, 1, 1), "1", "NO LINEA", 2);
    const QString ka = QString::number(a), kb = QString::number(b);

    ASSERT_TRUE(scad->CheckLockScadCli(ka, true));
    // A row held by someone else is reported at once as false; nothing waits for it to be
    // released.
    EXPECT_FALSE(scadAltro().CheckLockScadCli(ka, true));
    // The lock covers single rows: the other instalment of the same document is still free.
    EXPECT_TRUE(scadAltro().CheckLockScadCli(kb, true));
    // The lock stops plain writes by the other user as well, not only requests for a lock.
    EXPECT_FALSE(sqlAltro("UPDATE SCADCLI SET NOTE='x' WHERE CODICEINTERNO=?", {a}));
    // A second lock on the same transaction releases the first.
    ASSERT_TRUE(scad->CheckLockScadCli("999999", true)); // no such row: held
    EXPECT_TRUE(scadAltro().CheckLockScadCli(ka, true));
    // Flag false only releases.
    EXPECT_TRUE(scadAltro().CheckLockScadCli(ka, false));
    // Succeeds only because the other user's lock on this row was released just above.
    EXPECT_TRUE(scad->CheckLockScadCli(ka, true));
    // A code that is not a number is refused with false, not with an exception.
    EXPECT_FALSE(scad->CheckLockScadCli("abc", true));

    // Saved views and snapshots share one transaction.
    sql("INSERT INTO INTSCAC (ID, TITOLO) VALUES (1, 'v')");
    sql("INSERT INTO STOSCACLIT (ID, TITOLO) VALUES (1, 's')");
    ASSERT_TRUE(scad->CheckLockIntScaC("1", true));
    EXPECT_FALSE(scadAltro().CheckLockIntScaC("1", true));
    ASSERT_TRUE(scad->CheckLockStoScaC("1", true));
    // Taking the snapshot released the first user's view, so the second user can have it now.
    EXPECT_TRUE(scadAltro().CheckLockIntScaC("1", true));
    EXPECT_FALSE(scadAltro().CheckLockStoScaC("1", true)); // and this released the view
    // With the flag false no code is needed; the call just ends the lock held.
    scadAltro().CheckLockIntScaC(QString(), false);

    // A view written under its lock: a failed write leaves the view locked
    // again; a stored one ends the lock with its commit.
    ASSERT_TRUE(scad->CheckLockIntScaC("1", true));
    // The callback's exception reaches the caller, but only after the view has been locked again,
    // so an editor can correct the data and retry without losing its hold.
    EXPECT_THROW(scad->ScriviVistaSottoBlocco(false, 1, [](db::Transaction &) { throw db::Error("rifiutata"); }),
                 db::Error);
    EXPECT_FALSE(scadAltro().CheckLockIntScaC("1", true));
    // The callback must run its queries on the transaction it is given. The commit belongs to
    // ScriviVistaSottoBlocco, so the callback does none.
    scad->ScriviVistaSottoBlocco(false, 1, [&](db::Transaction &tr) {
        db::Query q(scad->Archivio(), &tr, "UPDATE INTSCAC SET TITOLO='w' WHERE ID=1");
        q.exec();
    });
    EXPECT_EQ(scalar("SELECT TITOLO FROM INTSCAC WHERE ID=1").toString(), "w");
    // Confirms that the commit freed the view, and leaves it in the other user's hands for the
    // refused write that follows.
    EXPECT_TRUE(scadAltro().CheckLockIntScaC("1", true));
    // Its lock gone, a write that finds the view held by another writes
    // nothing.
    EXPECT_THROW(scad->ScriviVistaSottoBlocco(false, 1,
                                              [&](db::Transaction &tr) {
                                                  db::Query q(scad->Archivio(), &tr,
                                                              "UPDATE INTSCAC SET TITOLO='x' WHERE ID=1");
                                                  q.exec();
                                              }),
                 db::Error);
    EXPECT_EQ(scalar("SELECT TITOLO FROM INTSCAC WHERE ID=1").toString(), "w");
    scadAltro().CheckLockIntScaC(QString(), false);

    // An editing session locks every live instalment copied into it.
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO) VALUES (7, ?)", {b});
    // Ends any instalment lock the second user still has, so the first user can take row b through
    // the session.
    scadAltro().CheckLockScadCli(kb, false);
    ASSERT_TRUE(scad->CheckLockEditaScaCli("7", true));
    // The lock falls on the live instalment itself, so a request for that row by its own code is
    // refused too.
    EXPECT_FALSE(scadAltro().CheckLockScadCli(kb, true));
    EXPECT_FALSE(scadAltro().CheckLockEditaScaCli("7", true));
    scad.reset(); // freeing the data module ends its locks
    EXPECT_TRUE(scadAltro().CheckLockScadCli(kb, true));
}

// The data module reads the terms by code and then calculates. Unknown terms are an error when the
// start date is passed in, but only a null date when the start date itself is asked for.
TEST_F(ScheduleTest, CalculationThroughTheTermsOfTheArchive)
{
    schedule::ArrayOfScadenze r;
    // "Bonifico 30/60 gg d.f.f.m.": end of month, two instalments.
    EXPECT_EQ(scad->CalcolaDecorrenzaPagamento(2, D(2025, 1, 20)), D(2025, 1, 31));
    // The date passed is the start date already worked out. Two shares of 1220 are 610, due one
    // month after 31 January and then at the following month end.
    scad->CalcolaScadenze(2, 3, Importo::fromInt(1220), Importo::fromInt(220), D(2025, 1, 31), r);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].DataScadenza, D(2025, 2, 28));
    EXPECT_EQ(r[1].DataScadenza, D(2025, 3, 31));
    EXPECT_EQ(r[0].Importo, Importo::fromInt(610));
    // Terms changed and committed by another user after they were read are
    // the ones the next computation uses (the read is kept prepared, never
    // cached).
    ASSERT_TRUE(sqlAltro("UPDATE PAGAMENT SET NUMERORATE=3 WHERE CODICE=2"));
    scad->CalcolaScadenze(2, 3, Importo::fromInt(1230), Importo::fromInt(230), D(2025, 1, 31), r);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].DataScadenza, D(2025, 4, 30));
    try {
        scad->CalcolaScadenze(77, 0, Importo::fromInt(1), Importo(), D(2025, 1, 31), r);
        ADD_FAILURE();
    } catch (const schedule::ErroreScadenze &e) {
        EXPECT_EQ(e.testo(), "Pagamento 77 non riconosciuto");
    }
    // The three instalments of the previous call must be gone even though this one threw.
    EXPECT_TRUE(r.empty());
    EXPECT_FALSE(scad->CalcolaDecorrenzaPagamento(77, D(2025, 1, 20)).isValid());
    // Start date and instalments by one reading: what the two steps give,
    // and for unknown terms a null date and nothing, without an error.
    {
        // The second list starts with a leftover entry, which the single call has to replace for
        // the sizes to agree.
        schedule::ArrayOfScadenze dueTempi, uno{schedule::TScadenza{}};
        scad->CalcolaScadenze(2, 3, Importo::fromInt(1230), Importo::fromInt(230),
                              scad->CalcolaDecorrenzaPagamento(2, D(2025, 1, 20)), dueTempi);
        // The document date goes in here, and the start date worked out from it comes back as the
        // result.
        EXPECT_EQ(scad->CalcolaScadenzeDocumento(2, 3, Importo::fromInt(1230), Importo::fromInt(230), D(2025, 1, 20), uno),
                  D(2025, 1, 31));
        ASSERT_EQ(uno.size(), dueTempi.size());
        for (size_t i = 0; i < uno.size(); ++i) {
            EXPECT_EQ(uno[i].DataScadenza, dueTempi[i].DataScadenza) << i;
            EXPECT_EQ(uno[i].Importo, dueTempi[i].Importo) << i;
            EXPECT_EQ(uno[i].CodiceNsBanca, dueTempi[i].CodiceNsBanca) << i;
        }
        EXPECT_FALSE(scad->CalcolaScadenzeDocumento(77, 3, Importo::fromInt(1), Importo(), D(2025, 1, 20), uno).isValid());
        EXPECT_TRUE(uno.empty());
    }
    // A batch reads the terms once: each of its documents gets what the
    // data module would give, and a change of the terms committed meanwhile
    // reaches the next reading, not the batch's.
    {
        schedule::TPagamento letti;
        ASSERT_TRUE(scad->DecodificaPagamento(2, letti));
        schedule::ArrayOfScadenze perLettura, lotto;
        scad->CalcolaScadenzeDocumento(2, 3, Importo::fromInt(1230), Importo::fromInt(230), D(2025, 1, 20), perLettura);
        // Changes the stored count from 3 to 2 while letti still holds 3, so the two ways of
        // calculating must now differ.
        ASSERT_TRUE(sqlAltro("UPDATE PAGAMENT SET NUMERORATE=2 WHERE CODICE=2"));
        EXPECT_EQ(schedule::CalcolaScadenzeDocumento(letti, 3, Importo::fromInt(1230), Importo::fromInt(230),
                                                     D(2025, 1, 20), lotto),
                  D(2025, 1, 31));
        ASSERT_EQ(lotto.size(), 3u);
        for (size_t i = 0; i < lotto.size(); ++i) {
            EXPECT_EQ(lotto[i].DataScadenza, perLettura[i].DataScadenza) << i;
            EXPECT_EQ(lotto[i].Importo, perLettura[i].Importo) << i;
            EXPECT_EQ(lotto[i].CodiceNsBanca, perLettura[i].CodiceNsBanca) << i;
        }
        // The data module reads the terms again and gives two instalments, where the terms already
        // in memory gave three.
        scad->CalcolaScadenzeDocumento(2, 3, Importo::fromInt(1230), Importo::fromInt(230), D(2025, 1, 20), perLettura);
        EXPECT_EQ(perLettura.size(), 2u);
        lotto.push_back(schedule::TScadenza{});
        // A null document date gives no start date. The result is invalid and the entry pushed
        // just before is cleared, without an exception.
        EXPECT_FALSE(schedule::CalcolaScadenzeDocumento(letti, 3, Importo::fromInt(1), Importo(), QDate(), lotto).isValid());
        EXPECT_TRUE(lotto.empty());
        // Puts the terms back to three instalments, as this block found them.
        ASSERT_TRUE(sqlAltro("UPDATE PAGAMENT SET NUMERORATE=3 WHERE CODICE=2"));
    }
    // Light: no start date, no instalments and no error.
    sql("UPDATE PAGAMENT SET DECORRENZA=3 WHERE CODICE=1");
    // Here the output list comes second and the document date replaces the start date. Start mode
    // 3 gives no valid date, so the calculation ends there.
    scad->CalcolaScadenzeLight(1, r, D(2025, 1, 20), Importo::fromInt(100), Importo());
    EXPECT_TRUE(r.empty());
    scad->CalcolaScadenzeLight(3, r, D(2025, 1, 20), Importo::fromInt(100), Importo());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].DataScadenza, D(2025, 2, 28));
    // This variant takes no bank code, so the instalments carry 0.
    EXPECT_EQ(r[0].CodiceNsBanca, 0);
}

// The descriptor is markup text, so tag names and their order are part of what is checked.
TEST_F(ScheduleTest, SearchDescriptors)
{
    const QString b = scad->DescrittoreRicerca(schedule::TDataModuleScadPagF::Ricerca::Banca, "12");
    EXPECT_TRUE(b.startsWith("<QXVForm><NomeTabella>BANCHE</NomeTabella><CodiceProgettoForm>520</CodiceProgettoForm>"
                             "<SituazioneForm>21</SituazioneForm><CodiceProgetto>520</CodiceProgetto>"
                             "<SituazioneQXVGrid>22</SituazioneQXVGrid>"))
        << b.toStdString();
    EXPECT_TRUE(b.contains("<CampoRic><Nome>CODICESPORTELLOCAB</Nome><Etichetta>CAB</Etichetta></CampoRic>"));
    // The current code goes in a closing block that positions the search on that record.
    EXPECT_TRUE(b.endsWith("<PosizionaCampo><Campo><NomeCampo>CODICE</NomeCampo><ValoreCampo>12</ValoreCampo>"
                           "</Campo></PosizionaCampo></QXVForm>"))
        << b.toStdString();
    const QString f = scad->DescrittoreRicerca(schedule::TDataModuleScadPagF::Ricerca::FraseSegnalazScad, "");
    EXPECT_TRUE(f.contains("<FocusIniziale>TITOLO</FocusIniziale><CampiRitorno><CampoRitorno>ID</CampoRitorno>"));
    // With an empty code the positioning block is left out altogether, not written with an empty
    // value.
    EXPECT_FALSE(f.contains("PosizionaCampo"));
    EXPECT_TRUE(scad->DescrittoreRicerca(schedule::TDataModuleScadPagF::Ricerca::FatturaCar, "")
                    .contains("<Nome>CODICEFORNITORE</Nome><Etichetta>Cod. For.</Etichetta>"));
}

} // namespace
