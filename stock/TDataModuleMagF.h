#pragma once
// The stock data module: the stock side's service object over one session.
// It keeps the current warehouse and that warehouse's latest stock opening,
// the company's decimals and five stock switches, reads and writes company
// settings (TABX), and offers the stock operations: the single-article
// recalculation of the stock progressives (its own routines, committed
// by the call), the serial progressives and the stock by storage location.
//
// Reads of the recalculation and location routines go through a
// concurrency, no-wait transaction of this object (Transazione2), restarted
// before each read so that it sees what is committed at that moment.

#include "platform/core/Importo.h"
#include "platform/core/Interlocutore.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TTabXForm;
namespace stock { struct TArticolo; }

namespace stock {

// The predecessor chain of an article (ComponiCatenaSarn): each article of
// the chain with its work-phase bills (DISTLAV) and their components
// (DISTART), the oldest article first.
struct TDistLavCatenaSarn {
    qint32 IDDistLav = 0;
    QStringList Componenti;
};
struct TArticoloCatenaSarn {
    QString CodiceArticolo;
    std::vector<TDistLavCatenaSarn> DistinteLavorazione;
};
using TCatenaSarn = std::vector<TArticoloCatenaSarn>;

class TDataModuleMagF : public QObject {
    Q_OBJECT
public:
    // Reads the current warehouse (user parameter "MagazzinoCorrente"), its
    // latest opening and the settings. A "Decimali" that is no integer, or a
    // switch that is no Boolean, throws std::runtime_error.
    TDataModuleMagF(QObject *owner, TTabXForm *sessione);
    ~TDataModuleMagF() override;

    TTabXForm *Sessione;
    QString MagazzinoCorrente = QStringLiteral("0");
    QString ModelloPersonalizzazioni = QStringLiteral("BASE");
    QString AperturaCorrente = QStringLiteral("0");
    bool SommaPrecarichi = false;
    bool SottraiPrescarichi = false;
    bool SommaOrdF = false;
    bool SottraiOrdC = false;
    bool SottraiDifettosi = false;
    int Decimali = 2;

    db::Transaction &Transazione2() { return *m_transazione2; }
    // Who hears what this module's roads tell while they go on, their
    // errors and questions included: bound by whoever creates the module
    // (to the screen with ui::interlocutore()); unbound, nothing is told and
    // a question takes its default answer. A road still returns its failure.
    const platform::Interlocutore &Interlocutore() const { return m_interlocutore; }
    void SettaInterlocutore(platform::Interlocutore i) { m_interlocutore = std::move(i); }

    // The transaction one operation of this module writes in. The session's
    // main transaction is shared by the windows and holds their pending
    // work, so an operation never commits it: on its own it writes in a
    // transaction of its own (no wait), committed by conferma(); called
    // inside another operation of this object it joins that one's
    // transaction behind a savepoint, so that its failure undoes its own
    // writes only and the outer operation decides the commit. `propria`
    // false: the writes join the caller's work, or the session's main
    // transaction when there is none, and are never committed here.
    // While it lives, this object's reads and writes go through it.
    class UnitaScrittura {
    public:
        explicit UnitaScrittura(TDataModuleMagF &m, bool propria = true);
        ~UnitaScrittura();
        UnitaScrittura(const UnitaScrittura &) = delete;
        UnitaScrittura &operator=(const UnitaScrittura &) = delete;
        db::Transaction &tr() { return *m_tr; }
        // Commits what is its own; a failed commit throws db::Error, the
        // writes then undone.
        void conferma();
        // Undoes this operation's writes now (never throws).
        void annulla() noexcept;

    private:
        TDataModuleMagF &m_m;
        std::unique_ptr<db::Transaction> m_propria;
        db::Transaction *m_tr = nullptr;
        db::Transaction *m_precedente = nullptr;
        QString m_savepoint;
        bool m_chiusa = false;
    };

    // --- warehouse and settings ----------------------------------------------
    void SettaMagazzinoCorrente(const QString &codice);
    bool VerificaMagazzinoCorrente(QString &messaggio);
    bool CheckUltimaApertura();
    void DescrizioneMagazzinoCorrente(QString &descrizione);
    void ValoreTabX(const QString &nome, bool perUtente, QString &valore);
    bool SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente);
    int CoefficienteTerminalino();
    static void EscapeNomeFile(const QString &nome, QString &risultato);

    // --- one article's progressive row, recomputed and committed by the call --
    // Arguments are texts: warehouse, opening id ("0": none), start and end
    // dates in the short date format (an empty start: the opening's date,
    // else unbounded), article code and extension (empty: none, matching a
    // NULL or an empty-text extension alike, so one row per warehouse,
    // opening and article). Reads see what is committed (Transazione2,
    // restarted); the row is written in `tr` and committed there retaining
    // (RicalcoloProgMag: in a transaction of its own, never the session's).
    // A failed write: "Errore.sql", the error text, rolled back retaining,
    // false. A missing or bad date throws std::runtime_error, nothing settled.
    bool RicalcoloProgMag(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                          const QString &codice, const QString &estensione, QString &errore);
    bool RicalcoloProgMagTr(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                            const QString &codice, const QString &estensione, QString &errore, db::Transaction &tr);
    bool RicalcoloProgMagV3(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                            const QString &codice, const QString &estensione, QString &errore, db::Transaction &tr);
    // The same row recomputed inside the caller's unit of work (a production,
    // its undo, a launch resized): every read goes through `tr`, so it sees
    // the unit's uncommitted movements, and the row (and, with
    // "AbilitaSerialiKit" = "2", the article's serials) is written there.
    // Nothing is committed or rolled back: false with the error text when a
    // statement failed, and the caller undoes its whole unit.
    bool RicalcoloProgMagUnita(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                               const QString &codice, const QString &estensione, QString &errore,
                               db::Transaction &tr);
    platform::Importo CalcolaQuantitaPresente(const QString &w, const QString &o, const QString &inizio,
                                              const QString &fine, const QString &codice, const QString &estensione);
    void CalcoloQtaDaMovMag(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                            const QString &codice, const QString &estensione, platform::Importo &acquistata,
                            platform::Importo &venduta, platform::Importo &altriCarichi, platform::Importo &altriScarichi,
                            platform::Importo &precaricata, platform::Importo &prescaricata,
                            platform::Importo &difettosa);
    void CalcoloQtaDaMovOrd(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                            const QString &codice, const QString &estensione, platform::Importo &ordiniFor,
                            platform::Importo &ordiniCli, platform::Importo &noEcommerceFor,
                            platform::Importo &noEcommerceCli);
    void TrovaUltimaDataVendita(const QString &w, const QString &codice, const QString &estensione, QString &data);
    void TrovaUltimaDataAcquisto(const QString &w, const QString &codice, const QString &estensione, QString &data);
    double TrovaUltimoPrezzoAcquisto(const QString &w, const QString &codice, const QString &estensione,
                                     const QString &data);
    double CalcolaPrezzoMedioProdotto(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                                      const QString &codice, const QString &estensione, bool &negativo);
    double PrezzoMedioPerPeriodo(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                                 const QString &codice, const QString &estensione, bool &negativo);
    double PrezzoMedioPerMovimento(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                                   const QString &codice, const QString &estensione, bool &negativo, bool ponderato);
    void RecuperaUbicazione(const QString &w, const QString &o, const QString &inizio, const QString &codice,
                            const QString &estensione, QString &ubicazione);
    void ComponiNomeOperazione(const QString &causale, const QString &numeroDoc, const QString &dataDoc,
                               QString &nome);

    // --- serial progressives (each serial committed on its own) --------------
    bool RicalcolaSeriale(const QString &seriale);
    bool RicalcolaSerialeV2(const QString &seriale, db::Transaction &tr);
    bool RicalcolaSerialiArticolo(const QString &codice, const QString &estensione);
    int ValoreStdCompSeriali();

    // --- stock by storage location ---------------------------------------------
    // The row of UBICAZIONIGIACENZE of one warehouse, location and article,
    // recomputed from the movements in `tr` (nothing committed); a location
    // starting with the setting "TagNonUbicato" is left alone.
    bool CalcoloUbicazioneGiacenzeV2(const QString &magazzino, const QString &ubicazione, const QString &codice,
                                     const QString &estensione, db::Transaction &tr);
    // The same for a caller without the stock data module (the totals a save
    // left owed): a failure throws.
    static void RicalcolaUbicazione(TTabXForm *sessione, db::Transaction &tr, qint64 magazzino,
                                    const QString &ubicazione, const QString &codice, const QString &estensione);
    // The same in the operation's transaction (UnitaScrittura) or, called
    // on its own, in the session's main transaction, not committed; an
    // empty location writes nothing. A failed write: "Errore.sql" in the
    // current folder, the error, false.
    bool CalcoloUbicazioneGiacenze(const QString &magazzino, const QString &ubicazione, const QString &codice,
                                   const QString &estensione);
    // Every location of one article in a transaction of its own, committed
    // when all are written, undone at the first failure.
    bool CalcoloGiacenze(const QString &magazzino, const QString &codice, const QString &estensione);

    // --- prices and dated net price lists ---------------------------------------------
    // The customer's price of an article through the firm's price procedure
    // (TROVAPREZZICONSCONTIAGEPV / ...AGE when the agent-aware ones exist,
    // else TROVAPREZZICONSCONTI), its inputs matched by name: the record's
    // sale price, discounts and commission rounded to Decimali, the
    // free-goods offer where the procedure declares it. The free-goods
    // fields are reset first, always. False when "DocAbilitaFasce" is not
    // "1", the customer is empty, or the procedure fails. The date text is
    // in the module's short date format.
    bool PrezzoArticolo(const QString &cliente, const QString &data, const QString &quantita, const QString &agente,
                        TArticolo &articolo);
    // LISTSCDTNET, in the operation's transaction (UnitaScrittura) or, on
    // their own, in the session's main transaction; never committed here.
    // A failed write: "Errore.sql" in the current folder, false.
    double PrezzoDaListSc(const QString &codice, const QString &estensione, const QString &lista, const QDate &data);
    // Dates in the short date format; one that does not parse throws. An
    // article the master lacks gets no price: told, false.
    bool SettaPrezzoInListSc(const QString &codice, const QString &estensione, const QString &lista,
                             const QString &prezzo, const QString &inizio, const QString &fine);
    void ProponiDataFineValiditaListSc(const QString &codice, const QString &estensione, const QString &lista,
                                       const QDate &data, QString &fine);
    void VerificaDataInizioValiditaListSc(const QString &codice, const QString &estensione, const QString &lista,
                                          const QDate &data, QString &inizio);
    bool SettaDataFineValiditaListSc(const QString &codice, const QString &estensione, const QString &lista,
                                     const QDate &data, const QDate &nuovaFine);
    // Whether the article (an empty extension, or "0" as the price lists
    // write it, names the row without one) is in the master, read in the
    // operation's transaction; when it is not, "Articolo ... non trovato in
    // anagrafica" is told and the result is false.
    bool ArticoloInAnagrafica(const QString &codice, const QString &estensione);
    // Price "0" or empty: the rows starting on that date are deleted.
    bool ModificaPrezzoInListSc(const QString &codice, const QString &estensione, const QString &lista,
                                const QString &prezzo, const QDate &inizio);
    // The master's prices after a new sale price / supplier list price; an
    // empty extension names the article's row without extension only.
    bool RiassegnaPrezzoVendita(const QString &codice, const QString &estensione, const QString &prezzo);
    bool RiassegnaPrezzoListinoForn(const QString &codice, const QString &estensione, const QString &listino);

    // --- stock-opening diagnostics ---------------------------------------------
    // Brings an archive whose PROGMAG predates the stock openings (no
    // IDAPERTURA, DATAAPERTURA, STATUSNEGATIVITA) up to date, after the
    // user's Yes (any other answer, closing the question included, changes
    // nothing and gives false): the columns are added in place, in their
    // places of the current layout, the existing rows reading opening 0 and
    // STATUSNEGATIVITA 0 from the moment the columns exist, with the table's
    // three indexes; then the columns lose the default that filled them.
    // Then APERTUREMAG is created when missing. Each step is a transaction
    // of its own: one that fails is undone, reported, and leaves PROGMAG
    // with all its rows and values. True when the archive has, or now has,
    // the current layout.
    bool DiagnosticaApertureMag();
    // For tests: called inside each step's transaction just before its
    // commit, with the step (1 columns and indexes, 2 defaults dropped,
    // 3 APERTUREMAG); a db::Error thrown there makes that step fail.
    std::function<void(int passo)> PrimaDelCommitDiagnostica;

    // --- sale and public price histories (dated rows of LISTSCDTNET) ----------
    // A new price from today: the row in force is ended yesterday and a row
    // from today to the day before the next later start is added; a row
    // that starts today is changed (or, per operation, the master's price
    // is put back in line with it). Written in a transaction of their own
    // and committed (inside another operation of this object: in that one's,
    // which commits); a failure shows its message, undoes what this call
    // wrote and gives false. The session's main transaction is never
    // committed.
    bool AggiornaStoricoPrezziVendita(const QString &codice, const QString &estensione, const QString &lista,
                                      const QString &prezzo, bool chiedi);
    bool AggiornaStoricoPrezziVenditaForza(const QString &codice, const QString &estensione, const QString &lista,
                                           const QString &prezzo);
    bool AssegnaStoricoPrezziVendita(const QString &codice, const QString &estensione, const QString &lista,
                                     const QString &prezzo);
    bool AggiornaStoricoPrezziPubblico(const QString &codice, const QString &estensione, const QString &lista,
                                       const QString &prezzo, bool sovrascrivi);
    // The master against the history: without a price in force today the
    // text's price opens the history (when above zero); with a different
    // one the master takes the history's (sale price, supplier list price;
    // SincStoricoPubblico leaves the master alone). No message; a price text
    // that is no number throws std::runtime_error when it is needed.
    // `conferma`: committed in a transaction of their own; without it the
    // writes join the caller's work (the session's main transaction when
    // there is no operation under way) for the caller to commit.
    bool SincStoricoVendita(const QString &codice, const QString &estensione, const QString &prezzo,
                            const QString &lista, bool conferma);
    bool SincStoricoPubbl(const QString &codice, const QString &estensione, const QString &prezzo,
                          const QString &lista, bool conferma);
    bool SincStoricoPubblico(const QString &codice, const QString &estensione, const QString &prezzo,
                             const QString &lista, bool conferma);

    // --- articles from the suppliers' price lists -------------------------------
    // LISTINO is read through the session's second connection (IBDatabase2,
    // IBTransaction2), which the caller has opened. The articles are
    // written in a transaction of their own and committed there. A code (and extension) already in ANAMAG, or any refusal
    // of the database, is a failed insert: "Errore.sql", the error text
    // "Errore interno SQL. Ribaltamento articolo fallito.", and what this
    // call wrote undone. The new ANAMAG id is handed back even then.
    // One row under the caller's code; an empty extension takes the
    // supplier's brand (CASEFORN); then the price histories.
    bool RiversaArtListinoInAnaMag(const QString &idListino, const QString &codice, const QString &tipoArticolo,
                                   QString &estensione, QString &idAnaMag, QString &errore);
    // Every row of an id range under its own codes: all of them or none.
    bool RiversaArtMulListinoInAnaMag(const QString &primoId, const QString &ultimoId, const QString &tipoArticolo,
                                      QString &idAnaMag, QString &errore);

    // --- article codes and the useful quantity -----------------------------------
    // The EAN-13 check digit of the code's first twelve characters (more are
    // ignored); fewer than twelve, or one that is no digit, throws
    // std::runtime_error.
    static void CalcolaDigitEAN(const QString &codice, QString &digit);
    static void ApplicaDigitEAN(const QString &codice, QString &risultato);
    // A code of `lunghezza` characters of 0-9 and A-Z, drawn from the
    // process's random generator (seeded once); a length below 1 throws
    // std::runtime_error.
    static void CreaCodiceRandom(int lunghezza, QString &codice);
    // A code not yet in RANDOMCODE, registered there (committed in this
    // object's own transaction). The draws are bounded: when every one finds
    // its code taken, an error is shown and the code is empty.
    void GeneraCodiceRandom(int lunghezza, QString &codice);
    static constexpr int TentativiCodiceRandom = 200;
    // The article's third code (customisation "KELM2012" only): the one an
    // article of that code already has, else a new registered random code
    // of five characters.
    void GeneraCodice3RandomDaCodice1(const QString &codice, QString &codice3);
    // What can be promised of an article in the current warehouse and
    // opening, or in the given ones, by the five stock switches; the
    // number in the module's format (decimal comma), not rounded.
    void DecodificaQUtile(const QString &codice, const QString &estensione, QString &quantita);
    void DecodificaQUtileMag(const QString &codice, const QString &estensione, const QString &magazzino,
                             const QString &apertura, QString &quantita);

    // --- opening values, latest purchase, predecessor chain --------------------
    // The quantity, and the quantity-weighted average price (a movement of
    // no quantity weighs 1; three decimals), with which the article entered
    // the opening: its movements of the opening causal on the opening day.
    // Opening "0": 0. An empty date: the opening's own (an opening not found
    // throws std::runtime_error).
    double DecodificaGiacenzaIniziale(const QString &codice, const QString &estensione, const QString &magazzino,
                                      const QString &apertura, const QString &dataApertura);
    double DecodificaPrezzoMedioIniziale(const QString &codice, const QString &estensione, const QString &magazzino,
                                         const QString &apertura, const QString &dataApertura);
    // The charges and the cost with charges of the article's latest purchase
    // in the current warehouse, and its currency's name when in a foreign
    // currency.
    void CalcolaInformazioniAggiuntive(const QString &codice, const QString &estensione, double &percOneri,
                                       double &costoConOneri, QString &valuta);
    // The chain of the article's predecessors (CODICEPRECEDENTE), oldest
    // first, ending at an article without predecessor, at one with more than
    // one work-phase bill (included), or where the chain comes back to an
    // article already in it.
    void ComponiCatenaSarn(const QString &codice, TCatenaSarn &catena);

    // "Today" for the routines that need it (an average without end date);
    // tests set it.
    static void setOggi(const QDate &d);
    static QDate oggi();

private:
    db::Database &archivio() const;
    // Restarts Transazione2 for a read that sees what is committed now.
    db::Transaction &letturaFresca();
    // The start of the common conditions: the text, else the opening's date
    // when `o` is not "0", else none. `obbligatoria`: an opening without a
    // date throws (the averages need one).
    QDate inizioComune(qint64 w, qint64 o, const QString &inizio, bool obbligatoria);
    void aperturaMedia(qint64 w, qint64 o, const QDate &inizio, const QString &codice, const QString &estensione,
                       double &q0, double &p0);

    bool ricalcolaRiga(const QString &w, const QString &o, const QString &inizio, const QString &fine,
                       const QString &codice, const QString &estensione, QString &errore, db::Transaction &tr,
                       bool unita);

    // The transaction of the operation under way (UnitaScrittura), else the
    // session's main one: where the price lists and the master are read and
    // written.
    db::Transaction &lavoro();

    std::unique_ptr<db::Transaction> m_transazione2;
    db::Transaction *m_scritturaIn = nullptr;
    int m_profonditaUnita = 0;
    // Set while a recalculation works inside a caller's unit: the reads
    // go through it instead of a fresh Transazione2.
    db::Transaction *m_letturaIn = nullptr;
    platform::Interlocutore m_interlocutore;
};

} // namespace stock
