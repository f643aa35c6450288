/*
 * Turns the consolidated VAT figures of a year into the parts of a print request, and does the
 * arithmetic and wording behind them. RipartisciRiga splits one VAT amount and TestoNota words the
 * difference it may report; neither touches the database. PeriodiConsolidati is the one function
 * here that reads it, in a transaction of its own. ComponiRichiesta takes data that is already
 * filled in, totals included, and lays it out as typed rows, with TestoPeriodiConsolidati
 * supplying the periods covered.
 */
#include "fiscal/IvaAnnuale.h"
#include "fiscal/IvaAnnualeComune.h"
#include "fiscal/DatiAzienda.h"

#include "framework/print/StampaQXVXml.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"

#include <QStringList>

namespace fiscal::ivaann {

using namespace comune;

namespace {

using platform::Rounding;

// The value each print row carries in TipoRiga. Rows of different kinds share one set of fields,
// so this number is what tells a heading from a line or a total.
enum TipoRiga { Registro = 1, Linea = 3, Separatore = 5, TestataAcquisti = 21, TestataVendite = 22,
                TotaliAcquisti = 41, TotaliVendite = 42 };

} // namespace

// Trimestri keeps its value: with Mesi empty, TestoPeriodiConsolidati gives an empty text
// whichever way it is set.
void ResetDatiStampa(TDatiStampa &dati)
{
    dati.Registri.clear();
    dati.Mesi.clear();
}

// Expects the periods in ascending order, since a span grows only while the next value is exactly
// one step further. For quarters 1, 4, 10 the step is 3: 1 and 4 join, 10 does not follow 4, and
// the text lists "1°-2°, 4°".
QString TestoPeriodiConsolidati(const std::vector<int> &mesi, bool trimestri)
{
    // Indexed by month - 1, so a month outside 1-12 would read past the table.
    static const char *const nomi[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                       "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
    auto nome = [&](int mese) {
        if (trimestri)
            return QString::number((mese - 1) / 3 + 1) + QStringLiteral("°");
        return QString::fromLatin1(nomi[mese - 1]);
    };
    const int passo = trimestri ? 3 : 1;
    QStringList tratti;
    // There is no increment here: i jumps to the element after the span that j has just closed.
    for (size_t i = 0; i < mesi.size();) {
        size_t j = i;
        while (j + 1 < mesi.size() && mesi[j + 1] == mesi[j] + passo)
            ++j;
        tratti << (j == i ? nome(mesi[i]) : nome(mesi[i]) + QLatin1Char('-') + nome(mesi[j]));
        i = j + 1;
    }
    if (tratti.isEmpty())
        return QString();
    return (trimestri ? QStringLiteral("Trimestri consolidati compresi: ") : QStringLiteral("Mesi consolidati compresi: ")) +
           tratti.join(QStringLiteral(", "));
}

int PeriodiConsolidati(db::Database &archivio, int anno, const Intervallo &intervallo)
{
    db::Transaction t(archivio, lettura());
    t.start();
    // DISTINCT because one month can have several summary rows, for different registers and VAT
    // codes.
    db::Query q(archivio, &t,
                db::Sql::Composta(QStringLiteral("SELECT COUNT(DISTINCT A.MESE) FROM RIASSIVA A WHERE A.ANNO = ?") + filtro(intervallo)));
    lega(q, 0, anno, intervallo);
    const int n = q.scalar().toInt();
    t.commit();
    return n;
}

Ripartizione RipartisciRiga(const Importo &imposta, const Importo &perc, const Importo &consolidata)
{
    Ripartizione r;
    // At 100 % the VAT is taken as it is, without rounding. Otherwise 10.01 at 50 % is 5.005,
    // which becomes 5.01.
    r.indetraibile = perc == Importo(100) ? imposta : imposta.percent(perc, 2, Rounding::HalfAwayFromZero);
    // Obtained by subtraction and not by a second rounding, so the two parts always add up to the
    // VAT: 10.01 - 5.01 = 5.00.
    r.detraibile = imposta - r.indetraibile;
    if (!consolidata.isZero() && consolidata != r.detraibile) {
        r.nota = true;
        // Must be computed before detraibile is overwritten. With 5.01 consolidated against 5.00,
        // the difference is 0.01 and the parts become 5.01 and 5.00.
        r.differenza = consolidata - r.detraibile;
        r.detraibile = consolidata;
        r.indetraibile = imposta - consolidata;
    }
    return r;
}

QString TestoNota(QChar tipo, int numero, const QString &descrizioneIva, const Importo &differenza)
{
    return QStringLiteral("Nota: la differenza complessiva fra imposta detr. teorica e reale nel registro ") + tipo +
           QLatin1Char(' ') + QString::number(numero) + QStringLiteral(" tipo ") + QStringLiteral("imposta ") +
           descrizioneIva + QStringLiteral(" è di ") + differenza.format(QStringLiteral("###,###,##0.00")) +
           QStringLiteral(" euro");
}

void ComponiRichiesta(const TDatiStampa &dati, int anno, const Intervallo &intervallo, stampa::TStQXVStampa &r)
{
    using namespace stampa::tipo;
    r.Costanti.AggiungiStringa(QStringLiteral("AnnoCorrente"), 4, QString::number(anno));
    r.Costanti.AggiungiStringa(QStringLiteral("IntervalloMesi"), 1,
                               intervallo.attivo ? QStringLiteral("1") : QStringLiteral("0"));
    // The months stay blank for a whole-year print, even though Intervallo holds 1 and 12 by
    // default.
    r.Costanti.AggiungiStringa(QStringLiteral("MeseIniziale"), 2,
                               intervallo.attivo ? dueCifre(intervallo.meseIniziale) : QString());
    r.Costanti.AggiungiStringa(QStringLiteral("MeseFinale"), 2,
                               intervallo.attivo ? dueCifre(intervallo.meseFinale) : QString());
    r.Costanti.AggiungiStringa(QStringLiteral("PeriodiConsolidati"), 200,
                               TestoPeriodiConsolidati(dati.Mesi, dati.Trimestri).left(200));
    r.Variabili.Aggiungi(QStringLiteral("NPagina"), Intero, 0);
    const struct {
        const char *nome;
        uint8_t tipo;
        uint16_t dimensione;
    } campi[] = {
        {"TipoRiga", Intero, 0},           {"Registro.Codice", Stringa, 1}, {"Registro.Numero", Intero, 0},
        {"Registro.Descrizione", Stringa, LunghezzaDescrizioneRegistro}, {"DescrizioneIVA", Stringa, 50}, {"Aliquota", BCD, 2},
        {"PercIndetraibilita", BCD, 2},    {"Imponibile", BCD, 2},          {"Imposta", BCD, 2},
        {"ImpostaDetr", BCD, 2},           {"ImpostaIndetr", BCD, 2},       {"IVAaDebito", Intero, 0},
    };
    for (const auto &c : campi)
        r.Campi.Aggiungi(QString::fromLatin1(c.nome), c.tipo, c.dimensione);
    // The fields are defined before the header and the rows, whose values are then set by field
    // name.
    r.AggiungiTestata();
    auto riga = [&r](int tipoRiga) {
        r.AggiungiRiga();
        stampa::TStQXVRiga *x = r.RigaCorrente();
        x->DatoPerNome(QStringLiteral("TipoRiga"))->SetAsInteger(tipoRiga);
        return x;
    };
    auto importo = [](stampa::TStQXVRiga *x, const char *campo, const Importo &v) {
        x->DatoPerNome(QString::fromLatin1(campo))->SetAsImporto(v);
    };
    for (const TDatiRegIva &g : dati.Registri) {
        stampa::TStQXVRiga *x = riga(Registro);
        // A null QChar becomes an empty string; converted directly it would give a string holding
        // a NUL character.
        x->DatoPerNome(QStringLiteral("Registro.Codice"))->SetAsString(g.TipoRegistro.isNull() ? QString() : QString(g.TipoRegistro));
        x->DatoPerNome(QStringLiteral("Registro.Numero"))->SetAsInteger(g.NumeroRegistro);
        x->DatoPerNome(QStringLiteral("Registro.Descrizione"))->SetAsString(g.Descrizione.left(LunghezzaDescrizioneRegistro));
        riga(Separatore);
        riga(g.IvaADebito ? TestataVendite : TestataAcquisti);
        for (const TDatiRiepilogoIVA &l : g.Righe) {
            x = riga(Linea);
            x->DatoPerNome(QStringLiteral("DescrizioneIVA"))->SetAsString(l.DescrizioneIVA.left(50));
            importo(x, "Aliquota", l.Aliquota);
            importo(x, "PercIndetraibilita", l.PercIndetraibilita);
            importo(x, "Imponibile", l.Imponibile);
            importo(x, "Imposta", l.Imposta);
            importo(x, "ImpostaDetr", l.ImpostaDetr);
            importo(x, "ImpostaIndetr", l.ImpostaIndetr);
            x->DatoPerNome(QStringLiteral("IVAaDebito"))->SetAsInteger(g.IvaADebito ? 1 : 0);
        }
        // The totals come from the register as supplied; they are not summed from the lines
        // printed above.
        x = riga(g.IvaADebito ? TotaliVendite : TotaliAcquisti);
        importo(x, "Imponibile", g.TotImponibile);
        importo(x, "Imposta", g.TotImposta);
        importo(x, "ImpostaDetr", g.TotImpostaDetr);
        importo(x, "ImpostaIndetr", g.TotImpostaIndetr);
        riga(Separatore);
    }
}

} // namespace fiscal::ivaann
