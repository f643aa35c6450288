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
#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

class TTabXForm;
struct TArticolo;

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
    // restarted); the row is written in `tr` and committed there retaining.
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
    // The same in the session's main transaction; an empty location writes
    // nothing.
    bool CalcoloUbicazioneGiacenze(const QString &magazzino, const QString &ubicazione, const QString &codice,
                                   const QString &estensione);
    // Every location of one article, then commit (retaining) the session's
    // main transaction, or roll it back (retaining) at the first failure.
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
    // LISTSCDTNET, in the session's main transaction, never committed here.
    // A failed write: "Errore.sql" in the current folder, false.
    double PrezzoDaListSc(const QString &codice, const QString &estensione, const QString &lista, const QDate &data);
    // Dates in the short date format; one that does not parse throws.
    bool SettaPrezzoInListSc(const QString &codice, const QString &estensione, const QString &lista,
                             const QString &prezzo, const QString &inizio, const QString &fine);
    void ProponiDataFineValiditaListSc(const QString &codice, const QString &estensione, const QString &lista,
                                       const QDate &data, QString &fine);
    void VerificaDataInizioValiditaListSc(const QString &codice, const QString &estensione, const QString &lista,
                                          const QDate &data, QString &inizio);
    bool SettaDataFineValiditaListSc(const QString &codice, const QString &estensione, const QString &lista,
                                     const QDate &data, const QDate &nuovaFine);
    // Price "0" or empty: the rows starting on that date are deleted.
    bool ModificaPrezzoInListSc(const QString &codice, const QString &estensione, const QString &lista,
                                const QString &prezzo, const QDate &inizio);
    // The master's prices after a new sale price / supplier list price; an
    // empty extension names the article's row without extension only.
    bool RiassegnaPrezzoVendita(const QString &codice, const QString &estensione, const QString &prezzo);
    bool RiassegnaPrezzoListinoForn(const QString &codice, const QString &estensione, const QString &listino);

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

    std::unique_ptr<db::Transaction> m_transazione2;
    // Set while a recalculation works inside a caller's unit: the reads
    // go through it instead of a fresh Transazione2.
    db::Transaction *m_letturaIn = nullptr;
};
