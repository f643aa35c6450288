#pragma once
// The annual VAT data, without a window: the consolidated VAT summary
// (RIASSIVA) of a year, or of a range of its months, per VAT register and
// per VAT description, with the non-deductible and deductible VAT
// recomputed from the percentage (halves away from zero) and checked against
// the consolidated deductible VAT (the computation: CalcoloIvaAnnuale.h);
// and the print request of the template StIVAAnn.LST for the print service.
// Every amount is exact, every value bound.

#include "platform/core/Importo.h"

#include <QChar>
#include <QString>

#include <vector>

namespace db {
class Database;
}
namespace stampa {
class TStQXVStampa;
}

namespace fiscal::ivaann {

using platform::Importo;

struct TDatiRiepilogoIVA {
    QString DescrizioneIVA;
    Importo Aliquota, PercIndetraibilita, Imponibile, Imposta, ImpostaDetr, ImpostaIndetr;
};

struct TDatiRegIva {
    QChar TipoRegistro;
    int NumeroRegistro = 0;
    QString Descrizione;
    std::vector<TDatiRiepilogoIVA> Righe;
    bool IvaADebito = false; // the register's type is "D"
    Importo TotImponibile, TotImposta, TotImpostaDetr, TotImpostaIndetr;
};

struct TDatiStampa {
    std::vector<TDatiRegIva> Registri;
    // The consolidated months the data covers (1-12, a quarter by its first
    // month), in order, and whether they stand for quarters: the print
    // names them.
    std::vector<int> Mesi;
    bool Trimestri = false;
};

// The periods a print covers, as its heading names them: "Mesi consolidati
// compresi: gennaio-marzo, maggio", or for quarters "Trimestri consolidati
// compresi: 1°-2°"; consecutive periods are joined into a span.
QString TestoPeriodiConsolidati(const std::vector<int> &mesi, bool trimestri);

void ResetDatiStampa(TDatiStampa &dati);

// The months of the year covered (both 1-12); inactive: the whole year.
struct Intervallo {
    bool attivo = false;
    int meseIniziale = 1, meseFinale = 12;
};

// The number of distinct consolidated months (quarters for a quarterly
// payer, keyed by their first month) of the year within the range.
int PeriodiConsolidati(db::Database &archivio, int anno, const Intervallo &intervallo);

// One line's split: N = the VAT at 100 %, else VAT x percentage / 100 to
// the cent (halves away from zero); D = VAT - N. A consolidated deductible
// VAT that is not 0 and differs from D replaces it (N = VAT - D), and
// `differenza` gets consolidated - D.
struct Ripartizione {
    Importo detraibile, indetraibile;
    bool nota = false;
    Importo differenza;
};
Ripartizione RipartisciRiga(const Importo &imposta, const Importo &percIndetraibilita,
                            const Importo &impostaDetrConsolidata);

// "Nota: la differenza complessiva fra imposta detr. teorica e reale nel
// registro A 1 tipo imposta IVA 22% è di -0,50 euro".
QString TestoNota(QChar tipo, int numero, const QString &descrizioneIva, const Importo &differenza);

// The request's definitions and rows (the caller sets the parameters and
// the heading and company constants): the year and range constants, the
// consolidated periods the data covers (PeriodiConsolidati), the header
// variable NPagina, one header carrying every register's rows.
void ComponiRichiesta(const TDatiStampa &dati, int anno, const Intervallo &intervallo, stampa::TStQXVStampa &r);

} // namespace fiscal::ivaann
