#pragma once
// The history of the periodic VAT settlements (IVAMESI, one row per month
// or quarter, a quarter under its first month) and the summary the
// computation reads (RIASSIVA). Every value is bound. Reads run in a short
// read-committed transaction of their own; a write to an existing period
// goes through its row lock (BloccoPeriodo), taken with a no-wait no-op
// update and held until the write commits: a period another user is
// editing or computing says so instead of the last write winning.

#include "fiscal/BloccoPeriodo.h"
#include "fiscal/LiquidazioneIva.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {
class Database;
class Transaction;
class WriteScope;
} // namespace db

namespace fiscal::liq {

// The values the store writes ("&Memorizza"): texts as typed (the
// apostrophe turned into "´" here), amounts already read, NULL where empty.
struct DatiMemorizzati {
    QVariant dataStampa;         // QDate or null
    int numeroPaginaBollato = 1;
    QString annCredPrec1, annCredPrec2;
    QVariant accontoIvaDicembre; // Importo or null, and so on
    QVariant metodoCalcoloAccontoIva; // int 1-4 or null
    QVariant rimborsoRichiesto;
    QString etichettaRimborso, noteRimborso;
    QVariant importoCompensato;
    QString noteCompensazione;
    QVariant ivaEsigDiffDetrazione, ivaEsigDiffAddizione;
    bool disabRipDatiLiqPrec = false, mettiInCompensaz = false, usaIvaInCompensaz = false;
    QVariant ftFuoriMeseDetrazione, ftFuoriMeseAddizione;
    QVariant percInteressi;
    QVariant dataVersamento;
    QString bancaVersamento, abi, cab, numeroContoFiscale;
    bool stampaDefinitiva = false;
    QVariant creditoPrecedente, plafondDisponibIniziale;
};

class StoricoLiquidazioni {
public:
    explicit StoricoLiquidazioni(db::Database &archivio) : m_db(archivio) {}

    // SELECT * of one period, columns by name; nothing when missing.
    std::optional<QVariantHash> Leggi(qint64 id);
    // The period with the highest ID.
    std::optional<qint64> UltimoId();
    // The last period in time (ANNO, MESE descending).
    struct Periodo {
        qint64 id = 0;
        QString anno, mese;
    };
    std::optional<Periodo> UltimoPeriodo();

    // The new-period dialog's proposal: the latest period (of `anno` when
    // not empty); the month after it (0: none) and its last page.
    struct Proposta {
        int mese = 0;
        int ultimaPagina = 0;
        bool trovato = false;
    };
    Proposta ProponiNuovo(const QString &anno, int periodicita);
    bool Esiste(const QString &anno, const QString &mese);
    // Adds the period in a transaction of its own; its ID, or nothing (and
    // nothing written) when the period is in the history already (Esiste,
    // asked again in that transaction, or the period's unique key when
    // another user added it meanwhile).
    std::optional<qint64> Inserisci(const QString &anno, const QString &mese, const Importo &proRata, int primaPagina);

    // The period before anno/mese (the latest earlier in time).
    std::optional<PeriodoPrecedente> Precedente(const QString &anno, const QString &mese);
    // The summary of the period by register (excluded codes left out), the
    // deductible VAT by the firm's method.
    std::vector<RegistroRiassunto> LeggiRiassunto(const QString &anno, const QString &mese, int metodoDetr);
    // The summary of every period of the year in one read, by month ("01"
    // ... "12", a quarter under its first month), each period as
    // LeggiRiassunto gives it; a period without rows is missing.
    std::map<QString, std::vector<RegistroRiassunto>> LeggiRiassuntoAnno(const QString &anno, int metodoDetr);

    // The period's row lock: the no-op update of its row inside `t`; the
    // rows it touched (1, or 0 when the period no longer exists).
    static qint64 BloccaRiga(db::Database &archivio, db::Transaction &t, qint64 id);

    // Writes through the period's lock (not committed).
    static void ScriviRiporto(BloccoPeriodo &b, const Riporto &r);
    static void ScriviCalcolo(BloccoPeriodo &b, const ImportiLiquidazione &i);
    static void Memorizza(BloccoPeriodo &b, const DatiMemorizzati &d);
    // One of CREDITOPRECEDENTE and PLAFONDDISPONIBINZIALE.
    static void ScriviManuale(BloccoPeriodo &b, bool credito, const Importo &valore, bool disabilita);
    static void ScriviUltimaPagina(BloccoPeriodo &b, int ultimaPagina);
    static void Elimina(BloccoPeriodo &b);

private:
    db::Database &m_db;
};

// Free text as stored: apostrophes turned into "´".
QString TestoMemorizzato(const QString &testo);

} // namespace fiscal::liq
