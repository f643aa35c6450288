// The twelve monthly prints of one VAT register through its window
// (composition of the registrations and the VAT summary, consolidation into
// RIASSIVA, the pages laid out into the print job, the print dialog closed)
// against a plain prepared SELECT of the same registrations with their VAT
// rows, month by month, in the same run. The journal: 300,000
// registrations, 60,000 of them the register's (V 1) in the year, the rest
// in another register, in the year before and without register.

#include "fiscal/RiepilogoIva.h"
#include "fiscal/windows/SRegIvaFBForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "Installazione.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QAbstractButton>

#include <algorithm>
#include <cstdio>

namespace {

const int kRegistrazioni = bench::scala(300000);
constexpr int kRipetizioni = 2;

// Every fifth registration is the register's, in 2026: a customer row, a
// revenue row and a VAT row (22 % or 10 %); the others are purchases of
// register A 1, sales of 2025 or plain entries, of two rows.
void riempiArchivio(const QString &archivio)
{
    // The rows and the two deletes are committed together; the index statistics follow, once the
    // rows are there for good.
    db::Database d;
    bench::connetti(d, archivio);
    db::Transaction t(d);
    t.start();
    // K = MOD(I, 5) picks the kind of entry and I / 5 the day, so five successive entries start
    // from one date and the 365 offsets stay inside 2026. I = 5 gives K = 0, T = 100 + 5 + 0.05 =
    // 105.05, 2 January 2026, protocol 1 and a 22 % VAT row of 23.111. I = 6 is a purchase in A 1,
    // I = 7 a V 1 sale moved to 2025, I = 8 and 9 have no register. Only K = 0 writes a row with
    // CODICEIVA.
    d.execute(db::Sql::Composta(QString("EXECUTE BLOCK AS\n"
                      "DECLARE I INTEGER = 1;\n"
                      "DECLARE K INTEGER;\n"
                      "DECLARE T NUMERIC(18,4);\n"
                      "DECLARE D DATE;\n"
                      "BEGIN\n"
                      "  WHILE (I <= %1) DO BEGIN\n"
                      "    K = MOD(I, 5);\n"
                      "    T = 100 + MOD(I, 997) + MOD(I, 7) / 100.0;\n"
                      "    D = DATEADD(MOD(I / 5, 365) DAY TO DATE '2026-01-01');\n"
                      "    IF (K = 0) THEN BEGIN\n"
                      "      INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, NDOCUMENTO,\n"
                      "        DATADOCUMENTO, TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO, CODICECLIENTE, IMPORTO, IMPONIBILE)\n"
                      "      VALUES (:I, :D, :I, 1, :I, :D, 'V', 1, :I / 5, 'C001', :T * 1.22, :T);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 1, '05001000001', 'D', :T * 1.22);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 2, '30001000001', 'A', :T);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA,\n"
                      "        IMPORTOTOTALE) VALUES (:I, 3, '12002000001', 'A', :T, IIF(MOD(:I, 3) = 0, 10, 22),\n"
                      "        :T * IIF(MOD(:I, 3) = 0, 0.10, 0.22), 0);\n"
                      "    END ELSE BEGIN\n"
                      "      IF (K = 2) THEN D = DATEADD(-1 YEAR TO D);\n"
                      "      INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, TIPOREGISTROIVA,\n"
                      "        NREGISTROIVA, NPROTOCOLLO, IMPORTO)\n"
                      "      VALUES (:I, :D, :I, 1, IIF(:K = 1, 'A', IIF(:K = 2, 'V', NULL)), IIF(:K <= 2, 1, NULL),\n"
                      "        IIF(:K <= 2, :I / 5, NULL), :T);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 1, '06001000001', 'D', :T);\n"
                      "      INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE)\n"
                      "        VALUES (:I, 2, '05001000002', 'A', :T);\n"
                      "    END\n"
                      "    I = I + 1;\n"
                      "  END\n"
                      "END")
                  .arg(kRegistrazioni)),
              &t);
    d.execute("DELETE FROM STREGIVA", &t);
    // The closing check sums the V rows of 2026 in RIASSIVA, so rows already there would be
    // counted with those of the prints.
    d.execute("DELETE FROM RIASSIVA", &t);
    t.commit();
    // Firebird does not refresh an index's selectivity as rows are inserted. Without this the
    // optimizer would plan the joins on figures from before the bulk load.
    for (const char *i : {"PNOTA_REGISTROIVA", "PK_PNOTAMOV", "PNOTAMOV_CODICEIVA"})
        d.execute(db::Sql::Composta(QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(i))));
}

// The person at the screen: Yes to every question, the print dialog closed.
class Utente : public ui::Interaction {
public:
    // Buttons is a bit mask: a question that offers Yes gets Yes, and whatever else is asked gets
    // Ok, even if Ok is not among its buttons.
    int message(ui::Kind, const QString &, int buttons, int, const QString &) override
    {
        return buttons & ui::Yes ? ui::Yes : ui::Ok;
    }
    bool input(const QString &, const QStringList &, QStringList &) override { return false; }
    int choose(const QString &, const QString &, const QStringList &, int) override { return -1; }
    // The dialog is never shown, so nothing waits for a person. It is only counted, and 0 is the
    // value of QDialog::Rejected, as if it had been closed.
    int execModal(QDialog *) override
    {
        ++dialoghi;
        return 0;
    }
    QString pickFile(const QString &, const QString &, const QString &, bool) override { return {}; }
    QString pickFolder(const QString &, const QString &) override { return {}; }
    void progressBegin(const QString &, const QString &, int) override {}
    bool progressStep(int, const QString &) override { return true; }
    void progressEnd() override {}
    // Counts every modal dialog, whatever its kind, over all the rounds and not per round.
    int dialoghi = 0;
};

// The plain read: the register's registrations of each month with their
// VAT rows, every value fetched.
double letturaSemplice(db::Database &d, qint64 &righe)
{
    // The clock starts before the transaction and the prepare, so both are part of the plain
    // side's time.
    QElapsedTimer timer;
    timer.start();
    db::TransactionParams p;
    p.readOnly = true;
    db::Transaction t(d, p);
    t.start();
    db::Query q(d, &t,
                "SELECT A.CODICEINTERNO, A.NPROTOCOLLO, A.DATAREGISTRAZIONE, A.CODICECLIENTE, A.NDOCUMENTO, "
                "A.DATADOCUMENTO, A.IMPORTO, M.CONTO, M.DAREAVERE, M.IMPONIBILE, M.IMPOSTA, M.CODICEIVA "
                "FROM PNOTA A INNER JOIN PNOTAMOV M ON M.CODICEREGISTRAZIONE=A.CODICEINTERNO "
                "WHERE A.TIPOREGISTROIVA=? AND A.NREGISTROIVA=? AND A.DATAREGISTRAZIONE BETWEEN ? AND ? "
                "AND M.CODICEIVA IS NOT NULL ORDER BY A.NPROTOCOLLO");
    // Prepared once and run twelve times; only the four bound values change from month to month.
    q.prepare();
    // Reset at each call, so after several rounds the caller holds the rows of one year and not
    // their sum.
    righe = 0;
    double somma = 0;
    for (int m = 1; m <= 12; ++m) {
        q.bind(0, QStringLiteral("V"));
        q.bind(1, 1);
        q.bind(2, QDate(2026, m, 1));
        // The last day is the first of the next month less one: for February 1 March less a day,
        // 28 February; for December 1 January 2027 less a day. BETWEEN includes both ends.
        q.bind(3, QDate(2026, m, 1).addMonths(1).addDays(-1));
        for (q.open(); !q.eof(); q.next()) {
            // Each column is asked for, so the plain side pays for turning the values into
            // QVariant and not just for moving the cursor.
            for (int c = 0; c < q.fieldCount(); ++c)
                (void)q.value(c);
            somma += q.asDouble(QStringLiteral("IMPOSTA"));
            ++righe;
        }
        // The cursor is closed before the next month's values are bound and the statement is
        // opened again.
        q.close();
    }
    t.commit();
    (void)somma;
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first; offscreen lets the window run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Crescita crescita;
    const auto dir = bench::cartellaTemporanea();
    const QString base = dir->path();

    QElapsedTimer preparazione;
    preparazione.start();
    const QString archivio = bench::copiaModello("demo", base + "/a", "archivio.fdb");
    // The fill numbers its entries from 1 and the closing check sums all of V 1 in 2026, so the
    // journal must be empty before it.
    bench::svuotaGiornale(archivio);
    riempiArchivio(archivio);
    bench::installazione(base + "/host", archivio);
    const double tPreparazione = preparazione.nsecsElapsed() / 1e9;

    Utente utente;
    ui::Interaction *precedente = ui::install(&utente);
    // Larger than any real round, so the first std::min takes the measured time.
    double tStampe = 1e9, tLettura = 1e9;
    qint64 righe = 0;
    bool uguale = false;
    {
        bench::Sessione<ledger::TDataModuleQuadrel> utente;
        ledger::TDataModuleQuadrel *dm = &utente.dm;
        {
            // Without a parent no one else deletes the form. It is deleted by hand below, while
            // the data module it was given still exists.
            auto *f = new fiscal::TSRegIvaFBForm(nullptr, dm);
            const int v1 = fiscal::CodiceNumeroToRegIva('V', 1);
            for (int r = 0; r < kRipetizioni; ++r) {
                // Each round reads first and prints after, through the same data module's
                // database, so both sides meet the same archive in the same state of load.
                tLettura = std::min(tLettura, letturaSemplice(dm->Archivio(), righe));
                QElapsedTimer timer;
                timer.start();
                for (int m = 1; m <= 12; ++m) {
                    f->SelezionaRegIva(v1);
                    // QButtonGroup::button looks up an id and not a position, and the choice is
                    // made again for every month.
                    f->GruppoTipoStampa->button(0)->setChecked(true);
                    // List rows count from 0, so January is row 0 and December row 11.
                    f->ListBoxPeriodo->setCurrentRow(m - 1);
                    // The click's handler is called directly, once register, kind and month are
                    // chosen, so its work falls inside the timed loop.
                    f->ButtonStRegIvaClick();
                }
                tStampe = std::min(tStampe, timer.nsecsElapsed() / 1e9);
            }
            delete f;
        }
        // The consolidated year is the journal's: taxable and VAT of the
        // register's VAT rows.
        db::Database &d = dm->Archivio();
        db::Transaction t(d);
        db::Query a(d, &t, "SELECT SUM(IMPONIBILE), SUM(IMPOSTA) FROM RIASSIVA WHERE ANNO='2026' AND TIPOREGISTRO='V'");
        a.open();
        // Taxable and VAT are joined as text and compared as text, so the two sides must agree to
        // the last digit. Since the year is printed in each round, they agree only if a repeated
        // print does not add its amounts again.
        const QString consolidato = a.value(0).toString() + "/" + a.value(1).toString();
        a.close();
        db::Query b(d, &t,
                    "SELECT SUM(M.IMPONIBILE), SUM(M.IMPOSTA) FROM PNOTA A INNER JOIN PNOTAMOV M ON "
                    "M.CODICEREGISTRAZIONE=A.CODICEINTERNO WHERE A.TIPOREGISTROIVA='V' AND A.NREGISTROIVA=1 AND "
                    "A.DATAREGISTRAZIONE BETWEEN '2026-01-01' AND '2026-12-31' AND M.CODICEIVA IS NOT NULL");
        b.open();
        const QString giornale = b.value(0).toString() + "/" + b.value(1).toString();
        b.close();
        t.commit();
        uguale = consolidato == giornale;
        if (!uguale)
            std::fprintf(stderr, "consolidato %s, giornale %s\n", qPrintable(consolidato), qPrintable(giornale));
    }
    ui::install(precedente);
    std::printf("ratio vat_register_year %.3f\n", tStampe / tLettura);
    bench::lati("vat_register_year", tStampe, tLettura);
    std::printf("  12 monthly prints of register V 1 (%lld registrations with their VAT rows) %.2f s, plain prepared "
                "SELECT of the same rows %.3f s; print dialogs %d; consolidated year %s the journal's; best of %d; "
                "set-up %.1f s\n",
                righe, tStampe, tLettura, utente.dialoghi, uguale ? "equals" : "DIFFERS FROM", kRipetizioni,
                tPreparazione);
    // A wrong consolidation makes the run fail through its exit code, though the times have been
    // printed by then.
    return uguale ? 0 : 1;
}
