/*
 * Builds the annual VAT data from RIASSIVA with three queries in one transaction: the registers,
 * the months present, then the summed rows. A single forward pass deals the rows out to the
 * registers, so the first and last queries must keep the same filter and the same register order.
 * Each row's tax is split by RipartisciRiga and added to its register's totals.
 */
#include "fiscal/CalcoloIvaAnnuale.h"
#include "fiscal/IvaAnnualeComune.h"

#include "platform/db/Database.h"

#include <cmath>

namespace fiscal::ivaann {

using namespace comune;

void CalcoloIvaAnnuale::Calcola(db::Database &archivio, int anno, const Intervallo &intervallo, int metodoDetr,
                                TDatiStampa &dati, const Nota &nota, const Avanzamento &avanzamento)
{
    ResetDatiStampa(dati);
    db::Transaction t(archivio, lettura());
    t.start();
    // The registers (the register and its type joined once per register,
    // not once per summary row), then one statement for every line of every
    // register: grouped by register and VAT description, rate and percentage.
    db::Query reg(archivio, &t,
                  db::Sql::Composta(QStringLiteral("SELECT R.TIPOREGISTRO, R.NUMEROREGISTRO, B.DESCRIZIONE, C.TIPOIVA FROM "
                                 "(SELECT DISTINCT A.TIPOREGISTRO, A.NUMEROREGISTRO FROM RIASSIVA A WHERE A.ANNO = ?") +
                      filtro(intervallo) +
                      QStringLiteral(") R LEFT JOIN REGIVA B ON R.TIPOREGISTRO = B.CODICE AND R.NUMEROREGISTRO = B.NUMERO "
                                     "LEFT JOIN TIPOREG C ON B.CODICE = C.CODICE "
                                     "ORDER BY R.TIPOREGISTRO, R.NUMEROREGISTRO")));
    lega(reg, 0, anno, intervallo);
    for (reg.open(); !reg.eof(); reg.next()) {
        TDatiRegIva r;
        const QString tipo = reg.asString(QStringLiteral("TIPOREGISTRO"));
        // An empty type becomes a null QChar; the row loop below maps it the same way, so such a
        // register still finds its rows.
        r.TipoRegistro = tipo.isEmpty() ? QChar() : tipo[0];
        r.NumeroRegistro = int(reg.asInt(QStringLiteral("NUMEROREGISTRO")));
        r.Descrizione = reg.asString(QStringLiteral("DESCRIZIONE"));
        // The left joins keep a register that has no REGIVA or TIPOREG row; only the exact text D
        // makes it a debit register.
        r.IvaADebito = reg.asString(QStringLiteral("TIPOIVA")) == QLatin1String("D");
        dati.Registri.push_back(r);
    }
    reg.close();
    // The consolidated months the data covers, for the print to name.
    db::Query mesi(archivio, &t,
                   db::Sql::Composta(QStringLiteral("SELECT DISTINCT A.MESE FROM RIASSIVA A WHERE A.ANNO = ?") + filtro(intervallo) +
                       QStringLiteral(" ORDER BY A.MESE")));
    lega(mesi, 0, anno, intervallo);
    for (mesi.open(); !mesi.eof(); mesi.next()) {
        bool ok = false;
        const int m = mesi.asString(QStringLiteral("MESE")).trimmed().toInt(&ok);
        // MESE is text, so "09" gives 9. A value that is not a number from 1 to 12 is left out of
        // this list, but its rows still count in the sums.
        if (ok && m >= 1 && m <= 12)
            dati.Mesi.push_back(m);
    }
    mesi.close();
    // The sums use the same filter, so without registers there is nothing to add up; avanzamento
    // is not called on this path.
    if (dati.Registri.empty()) {
        t.commit();
        return;
    }
    // CODICEIVA is not in the grouping, so codes that share description, rate and percentage merge
    // into one line.
    db::Query q(archivio, &t,
                db::Sql::Composta(QStringLiteral("SELECT A.TIPOREGISTRO, A.NUMEROREGISTRO, A.DESCRIZIONEIVA, A.ALIQUOTA, "
                               "A.PERCINDETRAIBILITA, SUM(A.IMPONIBILE) AS IMPONIBILE, SUM(A.IMPOSTA) AS IMPOSTA, "
                               "SUM(A.%1) AS IMPOSTADETR FROM RIASSIVA A WHERE A.ANNO = ?")
                        .arg(metodoDetr == 1 ? QStringLiteral("IMPOSTADETRAIBILE")
                                             : QStringLiteral("IMPOSTADETRAIBILEPERC")) +
                    filtro(intervallo) +
                    QStringLiteral(" GROUP BY A.TIPOREGISTRO, A.NUMEROREGISTRO, A.DESCRIZIONEIVA, A.ALIQUOTA, "
                                   "A.PERCINDETRAIBILITA ORDER BY A.TIPOREGISTRO, A.NUMEROREGISTRO, "
                                   "A.DESCRIZIONEIVA, A.ALIQUOTA, A.PERCINDETRAIBILITA")));
    lega(q, 0, anno, intervallo);
    q.open();
    const int n = int(dati.Registri.size());
    for (int i = 0; i < n; ++i) {
        TDatiRegIva &r = dati.Registri[size_t(i)];
        // Reported before the register's rows are read: three registers give 33, 67 and 100.
        if (avanzamento)
            avanzamento(int(std::lround(double(i + 1) / n * 100)));
        // The break leaves the cursor on the first row of the next register, where the next turn
        // of the outer loop picks it up. Were the two orders to differ, the pass would stop at the
        // unmatched row and the registers after it would stay empty.
        for (; !q.eof(); q.next()) {
            const QString tipo = q.asString(QStringLiteral("TIPOREGISTRO"));
            if ((tipo.isEmpty() ? QChar() : tipo[0]) != r.TipoRegistro ||
                int(q.asInt(QStringLiteral("NUMEROREGISTRO"))) != r.NumeroRegistro)
                break;
            TDatiRiepilogoIVA l;
            l.DescrizioneIVA = q.asString(QStringLiteral("DESCRIZIONEIVA"));
            l.Aliquota = q.asImporto(QStringLiteral("ALIQUOTA"));
            l.PercIndetraibilita = q.asImporto(QStringLiteral("PERCINDETRAIBILITA"));
            l.Imponibile = q.asImporto(QStringLiteral("IMPONIBILE"));
            l.Imposta = q.asImporto(QStringLiteral("IMPOSTA"));
            const Ripartizione rip =
                RipartisciRiga(l.Imposta, l.PercIndetraibilita, q.asImporto(QStringLiteral("IMPOSTADETR")));
            if (rip.nota && nota)
                nota(TestoNota(r.TipoRegistro, r.NumeroRegistro, l.DescrizioneIVA, rip.differenza));
            r.TotImponibile += l.Imponibile;
            r.TotImposta += l.Imposta;
            r.TotImpostaDetr += rip.detraibile;
            r.TotImpostaIndetr += rip.indetraibile;
            // On a debit register the line shows zero shares, although the register's totals have
            // just received the real split; the totals therefore need not equal the sum of the
            // lines.
            l.ImpostaDetr = r.IvaADebito ? Importo() : rip.detraibile;
            l.ImpostaIndetr = r.IvaADebito ? Importo() : rip.indetraibile;
            r.Righe.push_back(l);
        }
    }
    q.close();
    t.commit();
}

} // namespace fiscal::ivaann
