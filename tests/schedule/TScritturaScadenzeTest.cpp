// The instalments' writer over several documents in one transaction: its
// statements are kept from one document to the next, and every row must
// still carry its own document's values and its own instalment's states.

#include "tests/schedule/Fixture.h"

#include "schedule/ScadenzeDocumento.h"
#include "schedule/TScritturaScadenze.h"

#include <functional>

namespace {

// One writer stores three documents in one transaction, the first of them twice, and the rows are
// then read back cell by cell against a table of expected values. A parameter left over from the
// previous document, or a value bound to the wrong column, shows up as one named cell.
TEST_F(ScheduleTest, TheWriterStoresEachDocumentsOwnValues)
{
    // The documents whose instalments are written are the test's own values, not invoices of the archive.
    controllaInvarianti = false;
    // Fills the document's bank, payment and person fields with values unlike the defaults,
    // because a field left at its default could not tell a column that was written from one that
    // was skipped.
    schedule::TDocumentoScadenze pieno;
    pieno.Tipo = schedule::ScadenzeClienti;
    pieno.DataDocumento = QDate(2025, 5, 10);
    pieno.NumeroDocumento = QStringLiteral("W1");
    pieno.LineaDocumento = QStringLiteral("WX");
    pieno.IDDocumento = 7;
    pieno.CodicePersona = QStringLiteral("C001");
    pieno.CodicePagamento = 2;
    pieno.CodiceTipoPagamento = 3;
    pieno.TotaleDocumento = Importo::fromInt(244);
    pieno.CodiceBanca = 5;
    // Goes in with a plain apostrophe and is expected back with an acute accent, in the W1 and the
    // W3 row alike, so the cell also covers the replacement made on the way to the table.
    pieno.DescrizioneBanca = QStringLiteral("Banca dell'Adda");
    pieno.ABI = QStringLiteral("03069");
    pieno.CAB = QStringLiteral("01600");
    pieno.NContoCorrente = QStringLiteral("000012345678");
    pieno.CIN = QStringLiteral("X");
    pieno.CodiceIBAN = QStringLiteral("IT60X0542811101000000123456");
    pieno.CodicePersonaAlternativo = QStringLiteral("C002");
    pieno.TipoDoc = 1;
    schedule::TScadenza avviata;
    avviata.NumeroRata = 1;
    avviata.DataScadenza = QDate(2025, 6, 30);
    avviata.Importo = Importo::fromInt(122);
    avviata.CodiceNsBanca = 3;
    avviata.EmessaRichiestaPagamento = true;
    avviata.Pagato = 1;
    avviata.Contabilizzato = true;
    // The four references are 11, 12, 13 and 14, all different, so two exchanged columns cannot
    // pass for each other.
    avviata.ID_Contabilizzato = 11;
    avviata.Contabilizzato_Ins = true;
    avviata.ID_Contabilizzato_Ins = 12;
    avviata.Contabilizzato_PagIns = true;
    avviata.ID_Contabilizzato_PagIns = 13;
    avviata.Note = QStringLiteral("prima");
    avviata.ID_Giro_Effetto_A_Banca = 14;
    // Only number, date and amount are set. The flags must come out as 0 and the references, the
    // note and the bank as NULL, although the instalment written just before it has them filled
    // in.
    schedule::TScadenza nuova;
    nuova.NumeroRata = 2;
    nuova.DataScadenza = QDate(2025, 7, 31);
    nuova.Importo = Importo::fromInt(122);

    // A document with nothing but its key, written after the full one.
    schedule::TDocumentoScadenze vuoto;
    // The series is left empty on purpose: the row is expected to hold "NO LINEA", not NULL or an
    // empty text.
    vuoto.Tipo = schedule::ScadenzeClienti;
    vuoto.DataDocumento = QDate(2025, 5, 11);
    vuoto.NumeroDocumento = QStringLiteral("W2");
    vuoto.CodicePersona = QStringLiteral("C003");
    schedule::TScadenza sola;
    // No due date is given, and DATASCADENZA must then be NULL instead of keeping the 30 June or
    // 31 July of the document before.
    sola.NumeroRata = 1;
    sola.Importo = Importo::fromInt(10);

    // A supplier's, whose table has neither the alternative person nor the
    // transfer to the bank.
    schedule::TDocumentoScadenze fornitore = pieno;
    // The copy still holds C002 as alternative person, and the instalment written with it holds 14
    // as transfer to the bank. The write has to succeed with these values present, though the
    // table has no column for them.
    fornitore.Tipo = schedule::ScadenzeFornitori;
    fornitore.NumeroDocumento = QStringLiteral("W3");
    fornitore.CodicePersona = QStringLiteral("F001");

    {
        db::Transaction tr(scad->Archivio());
        tr.start();
        // The same object serves all the writes, since a fresh writer for each document would have
        // no statements to carry over. The order matters too: the full document goes first, so
        // whatever it leaves behind would land in W2.
        schedule::TScritturaScadenze scrittura(scad->Archivio(), tr);
        scrittura.Scrivi(pieno, {avviata, nuova});
        scrittura.Scrivi(vuoto, {sola});
        scrittura.Scrivi(fornitore, {avviata});
        // Written again: the document's rows are replaced, not added to.
        scrittura.Scrivi(pieno, {avviata, nuova});
        tr.commit();
    }

    // A default QVariant is null, and in the table below it means that the column must be NULL.
    const QVariant nullo;
    // One expected cell: table, document number and instalment find the row, and the kind of value
    // held by valore decides how the cell is compared.
    struct Atteso {
        const char *tabella, *numero;
        int rata;
        const char *colonna;
        QVariant valore;
    };
    // Amounts are given as text because cells other than dates are compared through toString():
    // 122 has to read "122". TOTALERATE is set by no field above. It follows from the instalments
    // passed, 2 for W1 and 1 for W2.
    const Atteso attesi[] = {
        {"SCADCLI", "W1", 1, "LINEADOCUMENTO", "WX"},
        {"SCADCLI", "W1", 1, "IDDOCUMENTO", 7},
        {"SCADCLI", "W1", 1, "CODICEPERSONA", "C001"},
        {"SCADCLI", "W1", 1, "TOTALERATE", 2},
        {"SCADCLI", "W1", 1, "DATASCADENZA", QDate(2025, 6, 30)},
        {"SCADCLI", "W1", 1, "CODICEPAGAMENTO", 2},
        {"SCADCLI", "W1", 1, "TIPOPAGAMENTO", 3},
        {"SCADCLI", "W1", 1, "IMPORTORATA", "122"},
        {"SCADCLI", "W1", 1, "IMPORTODOCUMENTO", "244"},
        {"SCADCLI", "W1", 1, "CODICEBANCAAPPOGGIO", 5},
        {"SCADCLI", "W1", 1, "DESCRIZIONEBANCA", QStringLiteral("Banca dell´Adda")},
        {"SCADCLI", "W1", 1, "CODICEBANCAABI", "03069"},
        {"SCADCLI", "W1", 1, "CODICESPORTELLOCAB", "01600"},
        {"SCADCLI", "W1", 1, "NCONTOCORRENTE", "000012345678"},
        {"SCADCLI", "W1", 1, "NOTE", "prima"},
        {"SCADCLI", "W1", 1, "EMESSARICHIESTAPAGAMENTO", 1},
        {"SCADCLI", "W1", 1, "PAGATO", 1},
        {"SCADCLI", "W1", 1, "CODICENSBANCA", 3},
        {"SCADCLI", "W1", 1, "CONTABILIZZATO", 1},
        {"SCADCLI", "W1", 1, "TIPODOC", 1},
        {"SCADCLI", "W1", 1, "CIN", "X"},
        {"SCADCLI", "W1", 1, "CODICEIBAN", "IT60X0542811101000000123456"},
        {"SCADCLI", "W1", 1, "CODICEPERSONAALTERNATIVO", "C002"},
        {"SCADCLI", "W1", 1, "ID_CONTABILIZZATO", 11},
        {"SCADCLI", "W1", 1, "CONTABILIZZATO_INS", 1},
        {"SCADCLI", "W1", 1, "ID_CONTABILIZZATO_INS", 12},
        {"SCADCLI", "W1", 1, "CONTABILIZZATO_PAGINS", 1},
        {"SCADCLI", "W1", 1, "ID_CONTABILIZZATO_PAGINS", 13},
        {"SCADCLI", "W1", 1, "ID_GIRO_EFFETTO_A_BANCA", 14},
        // The second instalment: the document's values, its own states.
        {"SCADCLI", "W1", 2, "CODICEPERSONAALTERNATIVO", "C002"},
        {"SCADCLI", "W1", 2, "DATASCADENZA", QDate(2025, 7, 31)},
        {"SCADCLI", "W1", 2, "NOTE", nullo},
        {"SCADCLI", "W1", 2, "EMESSARICHIESTAPAGAMENTO", 0},
        {"SCADCLI", "W1", 2, "PAGATO", 0},
        {"SCADCLI", "W1", 2, "CODICENSBANCA", nullo},
        {"SCADCLI", "W1", 2, "CONTABILIZZATO", 0},
        {"SCADCLI", "W1", 2, "ID_CONTABILIZZATO", nullo},
        {"SCADCLI", "W1", 2, "CONTABILIZZATO_PAGINS", 0},
        {"SCADCLI", "W1", 2, "ID_GIRO_EFFETTO_A_BANCA", nullo},
        // Nothing of the full document reaches the empty one.
        {"SCADCLI", "W2", 1, "LINEADOCUMENTO", "NO LINEA"},
        {"SCADCLI", "W2", 1, "IDDOCUMENTO", nullo},
        {"SCADCLI", "W2", 1, "CODICEPERSONA", "C003"},
        {"SCADCLI", "W2", 1, "TOTALERATE", 1},
        {"SCADCLI", "W2", 1, "DATASCADENZA", nullo},
        {"SCADCLI", "W2", 1, "CODICEPAGAMENTO", nullo},
        {"SCADCLI", "W2", 1, "TIPOPAGAMENTO", nullo},
        {"SCADCLI", "W2", 1, "IMPORTORATA", "10"},
        {"SCADCLI", "W2", 1, "IMPORTODOCUMENTO", nullo},
        {"SCADCLI", "W2", 1, "CODICEBANCAAPPOGGIO", nullo},
        {"SCADCLI", "W2", 1, "DESCRIZIONEBANCA", nullo},
        {"SCADCLI", "W2", 1, "CODICEBANCAABI", nullo},
        {"SCADCLI", "W2", 1, "CODICESPORTELLOCAB", nullo},
        {"SCADCLI", "W2", 1, "NCONTOCORRENTE", nullo},
        {"SCADCLI", "W2", 1, "TIPODOC", 0},
        {"SCADCLI", "W2", 1, "CIN", nullo},
        {"SCADCLI", "W2", 1, "CODICEIBAN", nullo},
        {"SCADCLI", "W2", 1, "CODICEPERSONAALTERNATIVO", nullo},
        // The supplier's row.
        {"SCADFOR", "W3", 1, "CODICEPERSONA", "F001"},
        {"SCADFOR", "W3", 1, "DESCRIZIONEBANCA", QStringLiteral("Banca dell´Adda")},
        {"SCADFOR", "W3", 1, "CODICEIBAN", "IT60X0542811101000000123456"},
        {"SCADFOR", "W3", 1, "ID_CONTABILIZZATO", 11},
        {"SCADFOR", "W3", 1, "CONTABILIZZATO_INS", 1},
        {"SCADFOR", "W3", 1, "ID_CONTABILIZZATO_PAGINS", 13},
    };
    for (const Atteso &a : attesi) {
        // Column and table names cannot be bound as parameters, so they are put into the text,
        // while the document number and the instalment are bound.
        const QVariant v =
            scalar(QStringLiteral("SELECT %1 FROM %2 WHERE NUMERODOCUMENTO=? AND NUMERORATA=?").arg(a.colonna, a.tabella),
                   {a.numero, a.rata});
        // Names the cell in a failure message, for example "SCADCLI W1/1 LINEADOCUMENTO". Without
        // it a failing row of the table could not be told from the others.
        const QString dove = QStringLiteral("%1 %2/%3 %4").arg(a.tabella, a.numero).arg(a.rata).arg(a.colonna);
        // NULL is tested on its own because a null and an empty string both give an empty
        // toString(), and the comparison below would take one for the other.
        if (a.valore.isNull()) {
            EXPECT_TRUE(v.isNull()) << dove.toStdString() << ": " << v.toString().toStdString();
        } else if (a.valore.typeId() == QMetaType::QDate) {
            // Dates are compared as dates, so the result does not depend on how the column's type
            // is written out as text.
            EXPECT_EQ(v.toDate(), a.valore.toDate()) << dove.toStdString();
        } else {
            EXPECT_FALSE(v.isNull()) << dove.toStdString();
            EXPECT_EQ(v.toString(), a.valore.toString()) << dove.toStdString();
        }
    }
    // W1 was written twice with two instalments each time: 2 rows mean the second write replaced
    // the first, 4 would mean it was added to it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE NUMERODOCUMENTO='W1'").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADCLI WHERE NUMERODOCUMENTO='W2'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADFOR WHERE NUMERODOCUMENTO='W3'").toInt(), 1);
}

} // namespace

namespace {

// A supplier's invoice and credit note with the same number and date, as
// the journal stores them without a series: each has its own instalments.
TEST_F(ScheduleTest, AnInvoiceAndACreditNoteOfOneNumberKeepTheirOwnInstalments)
{
    const QDate data(2026, 3, 2);
    auto documento = [&](const char *tipo) {
        // The series is passed empty, while the invoice's rows are planted with "NO LINEA": the
        // two have to count as the same series, or the invoice would not find its own rows.
        return schedule::DocumentoScadenze(true, data, QStringLiteral("12"), QString(), QStringLiteral("F001"), 0,
                                           QString::fromLatin1(tipo));
    };
    // Inside this test the name hides the fixture's function, which is why that one is called as
    // ScheduleTest::rata below.
    auto rata = [](int n, int importo) {
        schedule::TScadenza s;
        s.NumeroRata = int16_t(n);
        s.DataScadenza = QDate(2026, 3 + n, 1);
        s.Importo = Importo::fromInt(importo);
        return s;
    };
    // The invoice stored by another program, its kind left NULL.
    const int fattura1 = ScheduleTest::rata("SCADFOR", data, "12", "NO LINEA", 1, "F001", 500.0);
    const int fattura2 = ScheduleTest::rata("SCADFOR", data, "12", "NO LINEA", 2, "F001", 500.0);
    {
        db::Transaction tr(scad->Archivio());
        tr.start();
        // Number, date, series and supplier are those of the invoice, so only the kind can keep
        // the deletion that precedes the write away from the invoice's rows.
        schedule::TScritturaScadenze(scad->Archivio(), tr).Scrivi(documento("NC"), {rata(1, 200)});
        tr.commit();
    }
    // Counted by internal key and not by number: rows deleted and written again with the same
    // values would have other keys and would not be counted.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SCADFOR WHERE CODICEINTERNO IN (?, ?)", {fattura1, fattura2}).toInt(), 2)
        << "storing the credit note deleted the invoice's instalments";

    // Each one reads, and replaces, its own.
    auto importi = [&](int tipoDoc) {
        // Reads the instalments of one kind, 0 for the invoice and 1 for the credit note, and
        // turns each into "number:amount", so 500 on the first becomes "1:500".
        schedule::ArrayOfScadenze s;
        scad->CaricaScadForDocumento(QStringLiteral("02/03/2026"), QStringLiteral("12"), QString(),
                                     QStringLiteral("F001"), s, tipoDoc);
        QStringList r;
        for (const schedule::TScadenza &x : s)
            r << QStringLiteral("%1:%2").arg(x.NumeroRata).arg(x.Importo.toCanonical());
        return r;
    };
    // The planted rows have a NULL kind, so reading kind 0 has to take NULL as an invoice too.
    EXPECT_EQ(importi(0), (QStringList{"1:500", "2:500"}));
    EXPECT_EQ(importi(1), (QStringList{"1:200"}));
    {
        db::Transaction tr(scad->Archivio());
        tr.start();
        // One instalment of 1000 takes the place of two of 500. The old rows, whose kind is NULL,
        // have to go as well, or they would be read beside the new one.
        schedule::TScritturaScadenze(scad->Archivio(), tr).Scrivi(documento("FT"), {rata(1, 1000)});
        tr.commit();
    }
    EXPECT_EQ(importi(0), (QStringList{"1:1000"}));
    // The credit note must come through the rewriting of the invoice untouched, which is the
    // reverse of the case checked above.
    EXPECT_EQ(importi(1), (QStringList{"1:200"}));
}

// Each mark is set once: a second call (another user, another run) finds it
// set and writes nothing, also when the writer has been carried into the
// next unit's transaction with its statements.
TEST_F(ScheduleTest, TheWorkMarksAreSetOnceAcrossUnits)
{
    schedule::TDocumentoScadenze d;
    d.Tipo = schedule::ScadenzeClienti;
    d.DataDocumento = QDate(2025, 5, 12);
    d.NumeroDocumento = QStringLiteral("M1");
    d.CodicePersona = QStringLiteral("C001");
    schedule::ArrayOfScadenze rate;
    for (int n = 1; n <= 3; ++n) {
        schedule::TScadenza r;
        r.NumeroRata = n;
        r.Importo = Importo::fromInt(10);
        rate.push_back(r);
    }
    rate[2].Pagato = 2; // returned unpaid: no collection posts it
    db::Database &a = scad->Archivio();
    // Internal keys in instalment order: k[0] belongs to instalment 1, k[1] to 2 and k[2] to 3.
    std::vector<qint64> k;
    {
        db::Transaction tr(a);
        tr.start();
        schedule::TScritturaScadenze(a, tr).Scrivi(d, rate);
        // Runs in the transaction that has just written the rows, because they are not committed
        // yet and another transaction would not see them.
        db::Query q(a, &tr, u"SELECT CODICEINTERNO FROM SCADCLI WHERE NUMERODOCUMENTO='M1' ORDER BY NUMERORATA");
        for (q.open(); !q.eof(); q.next())
            k.push_back(q.value(0).toLongLong());
        tr.commit();
    }
    // The test has to stop here if a key is missing, since k[0] to k[2] are used without further
    // checks.
    ASSERT_EQ(k.size(), 3u);
    const auto t = schedule::LatoScadenze::Clienti;
    db::Transaction primo(a);
    primo.start();
    // Declared outside any inner block because it must outlive the first transaction and be used
    // again in the second.
    schedule::TScritturaScadenze w(a, primo);
    // Posted only while the state named is set: the first is not paid yet.
    EXPECT_EQ(w.SegnaContabilizzata(t, k[0], 21, QStringLiteral("PAGATO")), 0);
    // The marking calls return the number of rows they wrote: 1 when the mark was free, 0 when it
    // was already set or the instalment's state rules it out.
    EXPECT_EQ(w.SegnaPagata(t, k[0]), 1);
    EXPECT_EQ(w.SegnaContabilizzata(t, k[0], 21), 1);
    // Sets paid and posted in one call, so the second row must end as 1, 1, 22.
    EXPECT_EQ(w.SegnaIncassata(t, k[1], 22, true), 1);
    // The refusal leaves the third instalment unposted, and that is what lets entry 33 take it in
    // the second transaction.
    EXPECT_EQ(w.SegnaIncassata(t, k[2], 23, false), 0);
    primo.commit();

    db::Transaction secondo(a);
    secondo.start();
    // The writer still refers to the committed transaction, so it has to be moved to the new one
    // before its next call.
    w.Transazione(secondo);
    EXPECT_EQ(w.SegnaPagata(t, k[0]), 0);
    // Entry 31 must not take the place of 21, nor 32 that of 22 in the call after it: the values
    // read at the end are still the first ones.
    EXPECT_EQ(w.SegnaContabilizzata(t, k[0], 31), 0);
    EXPECT_EQ(w.SegnaIncassata(t, k[1], 32, true), 0);
    // No state is named here, so the instalment is posted although PAGATO is 2, and that 2 stays
    // as it was.
    EXPECT_EQ(w.SegnaContabilizzata(t, k[2], 33), 1);
    secondo.commit();

    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                u"SELECT PAGATO, CONTABILIZZATO, ID_CONTABILIZZATO FROM SCADCLI WHERE "
                 "NUMERODOCUMENTO='M1' ORDER BY NUMERORATA");
    // One line per instalment, with paid, posted and entry in the order of the SELECT. The ORDER
    // BY keeps the rows in step with the table.
    const int attesi[3][3] = {{1, 1, 21}, {1, 1, 22}, {2, 1, 33}};
    int n = 0;
    for (q.open(); !q.eof(); q.next(), ++n)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(q.value(c).toInt(), attesi[n][c]) << "rata " << n + 1 << ", colonna " << c;
    EXPECT_EQ(n, 3);
    tr.commit();

    // The entries go (they stand for no real one here): no instalment names
    // them any more.
    db::Transaction terzo(a);
    terzo.start();
    schedule::TScritturaScadenze sgancio(a, terzo);
    // Each call releases the instalments of one entry, so all three are needed before the count
    // can fall to 0.
    for (qint64 registrazione : {21, 22, 33})
        sgancio.SganciaIncasso(registrazione, true);
    terzo.commit();
    db::Transaction dopo(a, db::TransactionParams::readCommitted());
    dopo.start();
    db::Query r(a, &dopo,
                u"SELECT COUNT(*) FROM SCADCLI WHERE NUMERODOCUMENTO='M1' AND "
                 "ID_CONTABILIZZATO IS NOT NULL");
    EXPECT_EQ(r.scalar().toInt(), 0);
    dopo.commit();
}

// A session's write-back guarded by a mark leaves an instalment that
// carries that mark (posted, paid, ... meanwhile) and writes one that
// carries another; unguarded it writes it whatever it carries.
TEST_F(ScheduleTest, TheSessionsWriteBackIsGuardedByItsMarksOwnColumn)
{
    // A bare instalment and its session row: the test's own, of no document.
    controllaInvarianti = false;
    using schedule::MarcaScadenza;
    // The key returned joins the instalment to the session row inserted next, which has nothing
    // but its session and this key.
    const int k = rata(QStringLiteral("SCADCLI"), QDate(2026, 3, 1), QStringLiteral("G1"), QStringLiteral("GX"), 1);
    sql("INSERT INTO EDITASCA (CODICESESSIONE, CODICEINTERNO) VALUES (7, ?)", {k});
    const MarcaScadenza marche[] = {MarcaScadenza::Contabilizzato, MarcaScadenza::ContabilizzatoIns,
                                    MarcaScadenza::ContabilizzatoPagIns, MarcaScadenza::Pagato,
                                    MarcaScadenza::EmessaRichiestaPagamento};
    db::Database &a = scad->Archivio();
    for (const MarcaScadenza marca : marche) {
        // The column name comes from the same enumeration value that is passed as guard, so the
        // column set in the table is the one the guard names.
        const QString colonna = schedule::ColonnaMarca(marca);
        SCOPED_TRACE(colonna.toStdString());
        sql(QStringLiteral("UPDATE SCADCLI SET %1=1 WHERE CODICEINTERNO=?").arg(colonna), {k});
        // Has to be a mark the row does not carry. PAGATO serves for the others, and
        // CONTABILIZZATO stands in when PAGATO itself is under test.
        const MarcaScadenza altra = marca == MarcaScadenza::Pagato ? MarcaScadenza::Contabilizzato : MarcaScadenza::Pagato;
        {
            db::Transaction tr(a);
            tr.start();
            schedule::TScritturaScadenze w(a, tr);
            // The refused call comes first, while the row still has the mark exactly as the UPDATE
            // left it.
            EXPECT_EQ(w.RiportaRigaSessione(schedule::LatoScadenze::Clienti, 7, k, marca), 0);
            EXPECT_EQ(w.RiportaRigaSessione(schedule::LatoScadenze::Clienti, 7, k, altra), 1);
            // Undoes the write-back, so the second block starts again from the marked row.
            tr.rollback();
        }
        {
            // The rows this transaction has written in the session.
            db::Transaction tr(a);
            tr.start();
            // Changes no value, but makes the session row one written by this transaction. It has
            // to run in the same transaction as the two calls, and before them.
            db::Query tocca(a, &tr, "UPDATE EDITASCA SET NOTE=NOTE WHERE CODICESESSIONE=7");
            tocca.exec();
            schedule::TScritturaScadenze w(a, tr);
            EXPECT_EQ(w.RiportaMarcateSessione(schedule::LatoScadenze::Clienti, 7, marca), 0);
            // With no guard the mark does not count, and the same row that was just refused is
            // written.
            EXPECT_EQ(w.RiportaMarcateSessione(schedule::LatoScadenze::Clienti, 7, std::nullopt), 1);
            tr.rollback();
        }
        // Clears the mark so that the next round has only its own set. Otherwise the row could
        // carry the one used as altra, and the write expected to pass would be refused.
        sql(QStringLiteral("UPDATE SCADCLI SET %1=0 WHERE CODICEINTERNO=?").arg(colonna), {k});
    }
}

} // namespace
