#pragma once
// Computes the ledger card of one account: every journal row posted on it in
// a date range, in date order, with its amount, the running balance, the
// counter-account and the descriptions composed from the entry, the row and
// the accounting reason; optionally an opening row with the totals before
// the range.
//
// The card's rows are read in one statement with their entries' headers,
// their reasons and the rows of their entries that can be their
// counter-account (on another side and on another account); the
// counter-account is the nearest of them forwards, else backwards, for a
// Dare row, the other way round otherwise; "DIVERSI" when the next row
// beyond it, on yet another account and not a VAT row, follows it directly.
// Nothing of it is stored in the archive. The rows are put in card order in
// memory and composed.
//
// One calculator serves any number of cards; its statements are prepared
// once and its transaction restarts at each card, so a card sees what was
// committed before it started.

#include "ledger/TPartitario.h"
#include "platform/core/Importo.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ledger { class TDataModuleQuadrel; }

namespace journal::partitario {

class TCalcolaPartitario : public QObject {
    Q_OBJECT
public:
    TCalcolaPartitario(QObject *owner, ledger::TDataModuleQuadrel *dataModule);
    ~TCalcolaPartitario() override;

    // Null dates: no bound.
    QDate DataInizio;
    QDate DataFine;
    // With a start date: an opening row with the totals before it.
    bool RiportaTotaliIniziali = false;
    // Optional: told a negative value when the rows start coming (their
    // number is not known yet), 100 when the card is done.
    std::function<void(int percento)> Avanzamento;

    // `partitario` is a cleared card with its account set; it is filled in
    // place. With no row in the range it stays as it was passed. Database
    // errors pass to the caller.
    void Calcola(ledger::TPartitario &partitario);

    // --- the composition rules, on their own ---------------------------------
    // Setting "OrdineDescSupp": 0 entry then row description, 1 row then
    // entry, 2 row or else entry, other values nothing. One line, at most 30
    // characters.
    static QString ComponiDescrizioneSupplementare(int ordine, const QString &descrizionePNota,
                                                   const QString &descrizioneMovimento);
    struct DatiCausale {
        bool presente = false;
        int autoDescrizioneSintetica = 0;
        QString descrizioneSintetica;
        int autoNumeroDocumento = 0;
        QString separatoreNumeroData;
        int autoDataDocumento = 0;
    };
    // One line, at most 60 characters.
    static QString ComponiDescrizioneOperazione(const DatiCausale &causale, const QString &numeroDocumento,
                                                const QDate &dataDocumento, const QString &causaleDescrizione,
                                                const QString &descrizioneSupplementare);
    // Line breaks (CR LF, CR, LF) each become one blank.
    static QString UnaRiga(const QString &testo);

protected:
    // --- the steps of a card, each on its own ---------------------------------
    // Which date bounds the card's statement carries.
    enum Limite { ConInizio = 1, ConFine = 2, ConApertura = 4 };
    // With a start date and the opening totals, the rows before the start
    // come in the same read, only to be summed.
    static int LimitiDi(const QDate &inizio, const QDate &fine, bool riportaTotaliIniziali);

    // A row of the entry that can be a card row's counter-account.
    struct Candidata {
        qint64 nRiga = 0;
        QVariant conto;
        bool iva = false; // a VAT code other than 0
    };

    // One row of the card, from its result rows (one per candidate).
    struct RigaLetta {
        qint64 registrazione = 0;
        qint64 nRiga = 0;
        QDate data;
        qint64 nRegistrazione = 0;
        bool senzaNRegistrazione = false;
        QVariant lato;
        platform::Importo importoTotale, imposta;
        QVariant codiceIva;
        QString descrizioneMovimento, descrizionePNota;
        qint64 nProtocollo = 0;
        QString numeroDocumento;
        QDate dataDocumento;
        // The entry's reason as found (not `presente` when the entry has
        // none or names one that does not exist) and its description.
        DatiCausale causale;
        QString descrizioneCausale;
        // The two nearest candidates after the row and before it, nearest
        // first.
        std::optional<Candidata> avanti[2], indietro[2];
        // The counter-account: none (no candidate), the row's account (null
        // when the row has none) and its description (null when no account
        // has that code), or several.
        bool contropartitaTrovata = false;
        QVariant contoContropartita, descrizioneContropartita;
        bool diversi = false;
    };

    // Keeps `c` when it is among the two nearest candidates on its side of
    // the row.
    static void AggiungiCandidata(RigaLetta &riga, Candidata c);
    // The counter-account from the candidates kept (all but its
    // description).
    static void ScegliContropartita(RigaLetta &riga);
    // Account codes as the engine compares them: a missing one equals only
    // a missing one, trailing blanks do not count.
    static bool StessoConto(const QVariant &a, const QVariant &b);
    // Card order: date, entry number (missing ones first), row number,
    // entry key.
    static bool PrimaNelPartitario(const RigaLetta &a, const RigaLetta &b);

    // A row before the start of a card with the opening totals: whether it
    // counts for them (dated from 1900-01-01 on and on a side), and which
    // side and amounts.
    struct Precedente {
        bool dare = false;
        QVariant codiceIva;
        platform::Importo importoTotale, imposta;
    };
    static bool PrimaDelPeriodo(const QDate &data, const QDate &inizio);
    static std::optional<Precedente> PrecedenteDi(const RigaLetta &riga);
    // The opening totals as the card's rows and the account-totals
    // calculator count: a VAT row (its code above 0, whether or not the code
    // is still in CODIVA) its tax, any other its total amount, each rounded
    // to the cent (halves away from zero).
    static void TotaliIniziali(const std::vector<Precedente> &precedenti, platform::Importo &dare,
                               platform::Importo &avere);
    static ledger::TPartitario_Riga RigaApertura(const platform::Importo &dare, const platform::Importo &avere);

    // What the card shows as the counter-account.
    static QString TestoContropartita(const RigaLetta &riga);
    // The card's row from the row read, the card's totals moved on by its
    // amount (a VAT row counts its tax) and the running balance to the cent
    // (halves to even).
    static ledger::TPartitario_Riga ComponiRiga(RigaLetta &riga, int ordineDescSupp, platform::Importo &totaleDare,
                                        platform::Importo &totaleAvere);
    // The card's subject kind from the customers and suppliers on its
    // account, or `attuale` when neither.
    static uint8_t TipoSoggettoDi(qint64 clienti, qint64 fornitori, uint8_t attuale);

private:
    ledger::TDataModuleQuadrel *m_dm;
    std::unique_ptr<db::Transaction> m_tr;
    // Prepared statements by the date bounds they carry (start, end, opening
    // totals).
    std::map<int, std::unique_ptr<db::Query>> m_principali;
    std::unique_ptr<db::Query> m_soggetto;
    std::unique_ptr<db::Query> m_descrizioniConti;
    // "OrdineDescSupp", read once per calculator (one display or one print
    // run), not once per card.
    std::optional<int> m_ordineDescSupp;

    // What the reading of a card gives: its rows (they stay where they are
    // put: a read of many rows moves none) and, for an opening, the rows
    // before the period.
    struct Lettura {
        std::deque<RigaLetta> righe;
        std::vector<Precedente> precedenti;
    };
    void Azzera();
    void LeggiRighe(const QString &conto, int limiti, Lettura &letta);
    void ComponiScheda(ledger::TPartitario &card, Lettura &letta, bool apertura);

    db::Query &principale(int limiti);
    void bindLimiti(db::Query &q, int limiti, const QString &conto);
    int ordineDescSupp();
    uint8_t tipoSoggetto(const ledger::TPartitario &partitario);
    QHash<QString, QVariant> descrizioniConti(const QSet<QString> &codici);
};

} // namespace journal::partitario
