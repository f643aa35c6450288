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

    // "Today" for the routines that need it (an average without end date);
    // tests set it.
    static void setOggi(const QDate &d);
    static QDate oggi();

private:
    db::Database &archivio() const;
    // Restarts Transazione2 for a read that sees what is committed now.
    db::Transaction &letturaFresca();
    QString dataInizio(const QString &w, const QString &o, const QString &inizio);

    std::unique_ptr<db::Transaction> m_transazione2;
};
