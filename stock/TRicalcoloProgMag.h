#pragma once
// TRicalcoloProgMag: recomputes and writes the stock progressive row
// (PROGMAG) of one article at a time for one warehouse, opening and date
// range, from the stock movements (MOVMAG) and order movements (MOVORD)
// through their causals' multipliers. Every value is recomputed, never
// incremented. Quantities are exact (sums of the database's NUMERIC
// columns); the two averages follow the stock ledger's double arithmetic
// (MediaMobile.h) and are stored at the columns' scales.
//
// The one writer of PROGMAG: a row written whole by Ricalcola and Scrivi
// (inserted or updated by its ID), and the stock data module's new empty row
// and its computed columns (InserisciRigaVuota, AggiornaRiga).
//
// CreateTr works in the caller's transaction: it sees the caller's
// uncommitted movements and its row is written there, so movements and
// their progressives commit together or not at all. Statements are
// prepared once per object and rerun for every article.

#include "platform/core/Importo.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class TTabXForm;

namespace stock {

// The computed values of one PROGMAG row.
struct ValoriProgMag {
    platform::Importo QUANTITAPRESENTE, QACQUISTATA, QVENDUTA, QALTRICARICHI, QALTRISCARICHI, QPRECARICATA,
        QPRESCARICATA, GIACENZAINIZIALEDIF, QUANTITADIFETT, ORDINICLI, ORDINIFOR;
    double ULTIMOPREZZOACQUISTO = 0;
    QDate ULTIMADATAACQUISTO, ULTIMADATAVENDITA;
    double PREZZOMEDIO = 0, PREZZOMEDIOPONDERATO = 0;
    platform::Importo QNOECOMMERCECLI, QNOECOMMERCEFOR;
    bool negativita = false;
    QString ubicazione;
};

// The settings the recalculation reads once (company-wide TABX rows).
struct ImpostazioniProgMag {
    QString causaleApertura, causaleChiusura;
    int metodoPrezzoMedio = 0;   // 0 period average, 1 moving average, else none
    int criteriPonderato = 0;    // 1: only AGGIORNAPREZZOMEDIO causals in the weighted average
    bool recuperoUbicazioni = false;
    static ImpostazioniProgMag leggi(TTabXForm *sessione);
};

class TRicalcoloProgMag : public QObject {
    Q_OBJECT
public:
    // Its own concurrency, no-wait transaction, rolled back when it goes
    // unless Ricalcola(true) committed it.
    TRicalcoloProgMag(QObject *owner, TTabXForm *sessione);
    // The caller's transaction, not owned.
    TRicalcoloProgMag(QObject *owner, TTabXForm *sessione, db::Transaction &tr);
    ~TRicalcoloProgMag() override;

    // Dates: a null date is unbounded (01/01/0001, 31/12/9999).
    void SettaParametri(int magazzino, int apertura, const QDate &inizio, const QDate &fine);
    // The start is the opening's date (none when it has none).
    void SettaMagazzinoApertura(int magazzino, int apertura, const QDate &fine);
    void CaricaArticolo(const QString &codice, const QString &estensione);
    // Recomputes and writes the loaded article's row; commit true commits
    // (retaining) the transaction afterwards. A database failure throws
    // db::Error with nothing committed by this object.
    void Ricalcola(bool commit);

    // Writes values computed elsewhere (the collector's one pass over many
    // articles) as the article's row, as Ricalcola would: `id` 0 draws a new
    // row, an empty location is filled from an earlier opening when the
    // setting says so. Nothing committed.
    void Scrivi(const QString &codice, const QString &estensione, qint64 id, const stock::ValoriProgMag &v);

    // --- the stock data module's recalculation of one article -----------
    // (TDataModuleMagF::ricalcolaRiga) writes the article's row through
    // these, in the caller's transaction. Each sets `testo` and `valori` to
    // the statement it runs before it runs it, for the error log. Errors:
    // db::Error.
    //
    // A new row of the article with its key alone, the ID drawn from
    // IDPROGMAGCOUNTER in `tr`; returns the ID.
    static qint64 InserisciRigaVuota(db::Database &archivio, db::Transaction &tr, qint64 magazzino, qint64 apertura,
                                     const QString &codice, const QString &estensione, QString &testo,
                                     QVariantList &valori);
    // The computed columns of the row `id`, bound as given, in this order:
    // QUANTITAPRESENTE, QACQUISTATA, QVENDUTA, QALTRICARICHI, QALTRISCARICHI,
    // QPRECARICATA, QPRESCARICATA, QUANTITADIFETT, ORDINIFOR, ORDINICLI,
    // QNOECOMMERCEFOR, QNOECOMMERCECLI, ULTIMADATAVENDITA, ULTIMADATAACQUISTO,
    // ULTIMOPREZZOACQUISTO, PREZZOMEDIO, PREZZOMEDIOPONDERATO,
    // STATUSNEGATIVITA; UBICAZIONE too when `ubicazione` is not empty.
    // Returns the rows it hit.
    static int AggiornaRiga(db::Database &archivio, db::Transaction &tr, qint64 id, const QVariantList &colonne,
                            const QString &ubicazione, QString &testo, QVariantList &valori);

    const stock::ValoriProgMag &Valori() const { return m_v; }
    qint64 IdRiga() const { return m_id; }
    const stock::ImpostazioniProgMag &Impostazioni() const { return m_imp; }
    db::Transaction &Transazione() { return *m_tr; }

private:
    void inizializza();
    db::Query &istruzione(const char *chiave, const std::function<QString()> &sql);
    void legaArticolo(db::Query &q, int primo) const;
    QDate inizioEffettivo() const;
    QDate fineEffettiva() const;
    QString esclusioni(bool apertura, bool chiusura) const;
    void completaEScrivi();

    TTabXForm *m_sessione;
    db::Database &m_db;
    std::unique_ptr<db::Transaction> m_proprio;
    db::Transaction *m_tr;
    stock::ImpostazioniProgMag m_imp;
    QString m_codice, m_estensione;
    QDate m_inizio, m_fine;
    int m_magazzino = 0, m_apertura = 0;
    qint64 m_id = 0;
    stock::ValoriProgMag m_v;
    std::map<std::string, std::unique_ptr<db::Query>> m_istruzioni;
};

// What a writer says when the article's progressive row it was adding was
// added by another user at the same moment.
QString ProgressivoGiaInserito(const QString &codice, const QString &estensione);

} // namespace stock
