#pragma once
// Computes the ledger card of one account: every journal row posted on it in
// a date range, in date order, with its amount, the running balance, the
// counter-account and the descriptions composed from the entry, the row and
// the accounting reason; optionally an opening row with the totals before
// the range.
//
// The card's rows are read in card order with their entries' headers; the
// counter-account of each is worked out from the rows of its entry, read in
// groups with the card's rows (journal/partitario/RegolaContropartita.h):
// the nearest row of the same entry on the other side and on another account
// (forwards first for a Dare row, backwards first otherwise), "DIVERSI" when
// the next one beyond it, on yet another account and not a VAT row, follows
// it directly. Nothing of it is stored in the archive. Rows are composed as
// they are read and can be handed on in groups (RigheComposte).
//
// One calculator serves any number of cards; its statements are prepared
// once and its transaction restarts at each card, so a card sees what was
// committed before it started.

#include "ledger/TPartitario.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QProgressBar;
class TDataModuleQuadrel;

class TCalcolaPartitario : public QObject {
    Q_OBJECT
public:
    TCalcolaPartitario(QObject *owner, TDataModuleQuadrel *dataModule);
    ~TCalcolaPartitario() override;

    // Null dates: no bound.
    QDate DataInizio;
    QDate DataFine;
    // With a start date: an opening row with the totals before it.
    bool RiportaTotaliIniziali = false;
    // Optional: busy while the rows are read, 100 when the card is done.
    QProgressBar *BarraProgresso = nullptr;
    // Optional: called while the card's rows are read, in order, each time
    // a group of rows is final, with the card and the index of the first
    // row not handed before (also the opening row); a writer can take them
    // while the rest is read.
    std::function<void(const TPartitario &partitario, size_t da)> RigheComposte;

    // `partitario` is a cleared card with its account set; it is filled in
    // place. With no row in the range it stays as it was passed. Database
    // errors pass to the caller.
    void Calcola(TPartitario &partitario);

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

private:
    TDataModuleQuadrel *m_dm;
    std::unique_ptr<db::Transaction> m_tr;
    // Prepared statements by the date bounds they carry (start, end, opening
    // totals).
    std::map<int, std::unique_ptr<db::Query>> m_principali;
    std::unique_ptr<db::Query> m_soggetto;
    // The rows of a group of entries (their keys in an IN list).
    std::unique_ptr<db::Query> m_righeRegistrazioni;
    std::unique_ptr<db::Query> m_descrizioni, m_causali, m_codiciIva;
    // "OrdineDescSupp", read once per calculator (one display or one print
    // run), not once per card.
    std::optional<int> m_ordineDescSupp;

    db::Query &principale(int limiti);
    void bindLimiti(db::Query &q, int limiti, const QString &conto);
    void perCodici(std::unique_ptr<db::Query> &q, const QString &select, const QVariantList &codici,
                   const std::function<void(const db::Query &)> &riga);
};
