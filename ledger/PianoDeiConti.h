#pragma once
// The chart of accounts (PCONTI) as its windows and the parties' windows
// read it, and its one writer of accounts: the chart window's rows (below),
// a customer's or supplier's sottoconto created by the
// account dialog, its description changed there, and the sottoconto of a
// party removed with the party. Its running totals (PROGRDARE, PROGRAVERE;
// TOTALEAPDARE, TOTALEAPAVERE, SALDOAPERTURADARE, SALDOAPERTURAAVERE of the
// year before) are written through PianoDeiConti::Progressivi, for the
// update and the recalculation of the totals (TAggiornaPConti,
// TRicalcolaPConti), in their caller's transaction.
//
// The ways a row of PCONTI changes here: made (CreaSottoconto), its
// description (AggiornaDescrizione), removed (Elimina), its running totals
// set, raised or zeroed (Progressivi); the chart's table windows keep their
// rows through their table.

#include "framework/forms/TableSql.h"
#include "ledger/TProgrPConti.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace ledger {

class PianoDeiConti {
public:
    explicit PianoDeiConti(db::Database &archivio);
    class Progressivi; // the running totals' writes (below)

    // One account as the dialogs show it; the amounts are null when NULL.
    struct Conto {
        QString codice, mastro, conto, sottoconto, descrizione, natura;
        QDate dataUltimoAggiornamento; // null when NULL
        QVariant totaleAPDare, totaleAPAvere, progrDare, progrAvere, saldoAperturaDare, saldoAperturaAvere;
    };
    // One line of the list of mastri (TIPO 1) or conti (TIPO 2).
    struct Voce {
        QString codice, mastro, conto, descrizione, natura;
    };

    // Each read in a short read-committed transaction of its own: it sees
    // what was committed a moment ago.
    bool Esiste(const QString &codice) const;
    std::optional<Conto> Leggi(const QString &codice) const;
    // The accounts of one level (TIPO: 1 mastri, 2 conti, 3 sottoconti), by
    // code.
    std::vector<Voce> Elenco(int tipo) const;

    // What forbids deleting an account of the table window: a mastro with
    // conti, a conto with sottoconti (other than the account itself), a
    // sottoconto with journal rows.
    bool MastroConConti(const QString &mastro, const QString &escluso) const;
    bool ContoConSottoconti(const QString &mastro, const QString &conto, const QString &escluso) const;
    bool Movimentato(const QString &conto) const;

    // A customer's (PA) or supplier's (PP) sottoconto: code of 11 digits
    // (mastro 2, conto 3, sottoconto 6), the progressives 0, updated today.
    // Free text is stored with its apostrophes as "´", NULL when empty. In
    // a no-wait transaction of its own; a database error passes on.
    void CreaSottoconto(const QString &codice, const QString &descrizione, bool fornitore);
    // The account's description (as above) and date of update; db::Error
    // when no account has the code.
    void AggiornaDescrizione(const QString &codice, const QString &descrizione);
    // Removes the account (the sottoconto of a party deleted with it), in a
    // no-wait transaction of its own; a database error passes on.
    void Elimina(const QString &codice);

    // The table window's list of one level (TIPO), every column.
    static db::Sql Selezione(int tipo);

    // The search over the sottoconti: each code part (as stored, see
    // session::ApiceAcuto) and the description, when not empty, must be
    // contained in the account's. The values go into `parametri`.
    struct FiltroSottoconti {
        QString codice, mastro, conto, sottoconto, descrizione;
    };
    static db::Sql SelezioneSottoconti(const FiltroSottoconti &filtro, QVariantMap &parametri);
    // Adds to the lines of a query on PCONTI the condition that the
    // account's description contains `descrizione`, as typed or with its
    // apostrophes stored as "´" (nothing when it is empty).
    static void FiltroDescrizione(QStringList &sql, QVariantMap &parametri, const QString &descrizione);

    // --- the chart window's rows -------------------------------------------------
    // The rows the chart's table window keeps at each level, in the caller's
    // transaction (the one that holds the account's lock), each answering
    // the rows it hit: a new account's placeholder (its code and parts,
    // nature, level, date of update and progressives at 0), the store of the
    // window's fields on the account `codice` (every column its edit frame
    // shows), and the account's delete. The columns of `valori` are the
    // window's code constants, never data; every value is bound.
    static qint64 InserisciConto(db::Transaction &tr, const std::vector<TAssegnazione> &valori);
    static qint64 ScriviConto(db::Transaction &tr, const std::vector<TAssegnazione> &valori, const QString &codice);
    static qint64 EliminaConto(db::Transaction &tr, const QString &codice);

private:
    db::Database &m_archivio;
};

// --- the running totals ------------------------------------------------------
// The accounts' running totals, written in the caller's transaction (started
// by the caller), which commits or undoes them: nothing is committed here.
// The statements run once per account are prepared once, when the object is
// made; each dates the row it changes (DATAULTIMOAGGIORNAMENTO today).
// Errors: db::Error with the database's text.
class PianoDeiConti::Progressivi {
public:
    Progressivi(db::Database &archivio, db::Transaction &tr);
    ~Progressivi();
    Progressivi(const Progressivi &) = delete;
    Progressivi &operator=(const Progressivi &) = delete;

    // PROGRDARE and PROGRAVERE of the account `codice` set to (Scrivi...)
    // or raised by (Somma...) the totals' TotaleDare and TotaleAvere.
    void ScriviProgressivi(const QString &codice, const TProgrPConti &totali);
    void SommaProgressivi(const QString &codice, const TProgrPConti &totali);
    // The totals of the year before and the opening balances
    // (TOTALEAPDARE, TOTALEAPAVERE, SALDOAPERTURADARE, SALDOAPERTURAAVERE)
    // set to or raised by TotaleDare, TotaleAvere, SaldoDare, SaldoAvere.
    void ScriviTotaliAnnoPrecedente(const QString &codice, const TProgrPConti &totali);
    void SommaTotaliAnnoPrecedente(const QString &codice, const TProgrPConti &totali);

    // Every account's progressives, or its totals of the year before and
    // opening balances, set to 0 in `tr`; `datati` also dates every row.
    static void AzzeraProgressivi(db::Database &archivio, db::Transaction &tr, bool datati);
    static void AzzeraTotaliAnnoPrecedente(db::Database &archivio, db::Transaction &tr, bool datati);

private:
    db::Query m_progressivi, m_progressiviSomma, m_annoPrecedente, m_annoPrecedenteSomma;
};

// The test of an account that takes postings: a sottoconto of the chart
// (TIPO 3), never a mastro or conto nor a code the chart does not hold. It
// reads in the caller's transaction; one object may be asked again and
// again, its statement prepared on the first question (or by Prepara).
class Sottoconti {
public:
    Sottoconti(db::Database &archivio, db::Transaction &tr);
    void Prepara();
    bool Esiste(const QString &codice);
    // The same question asked once.
    static bool Esiste(db::Database &archivio, db::Transaction &tr, const QString &codice);

private:
    db::Query m_q;
};

} // namespace ledger
