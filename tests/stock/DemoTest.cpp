// The demo firm's stock totals are what the recalculation computes from its
// movements: recalculating them changes nothing.

#include "stock/TRicalcolatoreProgressivi.h"
#include "stock/TDataModuleMagF.h"
#include "tests/support/DataModuleTest.h"

namespace {

// Recalculates the demo firm's article totals and location stocks from its movements and checks
// that the stored rows stay the same. The tables are dumped as text, everything is recalculated in
// one transaction, and after the commit they are dumped again and compared row by row. The second
// dump uses a transaction of its own, so it sees only what was committed.
class DemoMagazzino : public qt::DataModuleTest {
protected:
    // What the documents' and stock roads leave behind keeps the books' invariants.
    DemoMagazzino() { controllaInvarianti = true; }
    // Every row of a table as INSERT statements, in key order.
    QStringList righe(const QString &tabella, const QString &ordine)
    {
        QStringList r;
        db::Transaction tr(dm->Archivio(), db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(dm->Archivio(), &tr, db::Sql::Composta(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tabella, ordine)));
        for (q.open(); !q.eof(); q.next()) {
            QStringList colonne, valori;
            for (int i = 0; i < q.fieldCount(); ++i) {
                const QVariant v = q.value(i);
                // NULL columns are left out together with their names, so a value that turns into
                // NULL, or stops being NULL, still changes the row's text.
                if (v.isNull())
                    continue;
                colonne << q.fields()[i].name;
                const db::FieldKind k = q.fields()[i].kind;
                if (k == db::FieldKind::Decimal)
                    valori << db::toImporto(v).toCanonical();
                else if (k == db::FieldKind::Date)
                    valori << "'" + v.toDate().toString("yyyy-MM-dd") + "'";
                else if (k == db::FieldKind::Text)
                    valori << "'" + v.toString() + "'";
                else
                    valori << v.toString();
            }
            r << QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(tabella, colonne.join(", "), valori.join(", "));
        }
        return r;
    }
};

TEST_F(DemoMagazzino, RecalculatedFromItsMovementsItIsUnchanged)
{
    const QStringList progmag = righe("PROGMAG", "ID"), seriali = righe("SERIALI", "SERIALE"),
                      ubicazioni = righe("UBICAZIONIGIACENZE", "MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE");
    // Two empty dumps would compare equal and prove nothing.
    EXPECT_FALSE(progmag.isEmpty());
    {
        db::Transaction tr(sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
        tr.start();
        stock::TRicalcolatoreProgressivi r(nullptr, sessione.get(), tr);
        // The opening is given directly instead of being derived from a date, and the null date
        // sets no end.
        r.SettaMagazzinoApertura(1, 2, QDate());
        db::Query a(sessione->IBDatabase1, &tr, "SELECT CODICE, COALESCE(ESTENSIONE,'') FROM ANAMAG WHERE KIT=0 ORDER BY CODICE, ESTENSIONE");
        for (a.open(); !a.eof(); a.next())
            r.AggiungiArticolo(a.value(0).toString(), a.value(1).toString());
        // Not committed here, so the location stocks below are calculated in the same transaction
        // and one commit covers both.
        r.Ricalcola(false);
        stock::TDataModuleMagF mag(nullptr, sessione.get());
        mag.SettaInterlocutore(ui::interlocutore());
        db::Query u(sessione->IBDatabase1, &tr,
                    "SELECT DISTINCT MAGAZZINO, UBICAZIONE, CODICEARTICOLO, COALESCE(ESTENSIONECODICEART,'') FROM MOVMAG "
                    "WHERE UBICAZIONE IS NOT NULL");
        // The places are read out first, so the cursor on MOVMAG is finished before the
        // calculation starts working in the same transaction.
        std::vector<QStringList> luoghi;
        for (u.open(); !u.eof(); u.next())
            luoghi.push_back({u.value(0).toString(), u.value(1).toString(), u.value(2).toString(), u.value(3).toString()});
        for (const QStringList &l : luoghi)
            ASSERT_TRUE(mag.CalcoloUbicazioneGiacenzeV2(l[0], l[1], l[2], l[3], tr));
        tr.commit();
    }
    const QStringList dopo = righe("PROGMAG", "ID"), serialiDopo = righe("SERIALI", "SERIALE"),
                      ubicazioniDopo = righe("UBICAZIONIGIACENZE", "MAGAZZINO, CODICEUBICAZIONE, CODICEARTICOLO, ESTENSIONECODICE");
    // The rows include their ID, so a total that is right but stored under a new ID fails too. A
    // failure prints the recalculated rows as INSERT statements.
    EXPECT_EQ(dopo, progmag) << dopo.join("\n").toStdString();
    // No serial was collected by name, but recalculating an article can also reach its serials,
    // depending on the settings.
    EXPECT_EQ(serialiDopo, seriali) << serialiDopo.join("\n").toStdString();
    EXPECT_EQ(ubicazioniDopo, ubicazioni) << ubicazioniDopo.join("\n").toStdString();
    EXPECT_UI_CLEAN(script);
}

} // namespace
