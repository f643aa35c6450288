#pragma once
// The progressive rows of many articles of one warehouse, opening and date
// range from one ordered pass over their movements, in place of the
// per-article statements of TRicalcoloProgMag: per article code one
// prepared read of its rows, one of its open orders and one of its stock
// movements (by date, then ID), and the values computed as
// TRicalcoloProgMag::Ricalcola computes them, written through its statement.
// Works in the caller's transaction (sees its uncommitted movements) and
// commits nothing; a database failure throws.

#include "platform/db/Database.h"
#include "stock/TRicalcoloProgMag.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class TTabXForm;

namespace stock {

void ricalcolaInUnPasso(TTabXForm *sessione, db::Transaction &tr, int magazzino, int apertura, const QDate &inizio,
                        const QDate &fine, const std::vector<std::pair<QString, QString>> &articoli);

// The steps of the pass that decide an article's values, each checked on
// its own: a movement applied to what the pass holds of its article, then
// the article's values from it.

// A causal of CAUMAG1: the eight multipliers and the flags.
struct CausaleUnPasso {
    std::optional<int> molt[8]; // present, bought, sold, other in, other out, pre-loaded, pre-unloaded, defective
    std::optional<int> nessunaOperazione, ultimaVendita, ultimoAcquisto, ultimoPrezzo, prezzoMedio;
};

// The last purchase price's candidate of one document date: the highest row
// number, then the highest price (NULLs below every value, as the database
// orders them descending).
struct CandidatoUltimoPrezzo {
    std::optional<int> riga;
    std::optional<platform::Importo> prezzo;
    bool meglioDi(const CandidatoUltimoPrezzo &o) const
    {
        if (riga != o.riga)
            return riga.has_value() && (!o.riga || *riga > *o.riga);
        return prezzo.has_value() && (!o.prezzo || *prezzo > *o.prezzo);
    }
};

struct MovimentoMedio {
    double prezzo, q;
    bool aggiornaMedio;
};

// What the pass holds of one article.
struct ArticoloUnPasso {
    QString codice, estensione;
    qint64 id = 0;
    platform::Importo difettosiIniziali;
    QString ubicazione;
    platform::Importo quantita[8];
    platform::Importo ordini[4]; // supplier, customer, supplier not e-commerce, customer not e-commerce
    QDate ultimaVendita, ultimoAcquisto;
    std::map<QDate, CandidatoUltimoPrezzo> candidati; // only dates from the latest purchase date seen on
    // The opening movement.
    std::optional<platform::Importo> aperturaQ;
    double aperturaNumeratore = 0, aperturaPeso = 0;
    bool aperturaConPrezzo = false;
    // The period average.
    std::optional<platform::Importo> periodoQ;
    std::optional<double> periodoValore;
    std::vector<MovimentoMedio> movimenti;
};

// One stock movement as read (MOVMAG), its causal's code without trailing
// blanks.
struct MovimentoUnPasso {
    QDate data;
    QString causale;
    bool causaleNulla = false;
    std::optional<platform::Importo> quantita, prezzo;
    QDate rifData;
    std::optional<int> rifRiga;
};

// The range and the opening of one pass.
struct PeriodoUnPasso {
    QDate inizio;   // the opening date
    QDate dal, al;  // the range, unbounded ends as far dates
    bool conApertura = false;
    QString causaleApertura, causaleChiusura;
};

// `causale` is the movement's causal, null when CAUMAG1 has none of its code.
void applicaMovimento(ArticoloUnPasso &articolo, const MovimentoUnPasso &m, const CausaleUnPasso *causale,
                      const PeriodoUnPasso &periodo);
ValoriProgMag valoriArticolo(const ArticoloUnPasso &articolo, const PeriodoUnPasso &periodo,
                             const ImpostazioniProgMag &impostazioni);

} // namespace stock
