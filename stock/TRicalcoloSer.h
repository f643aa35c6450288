#pragma once
// TRicalcoloSer: recomputes an existing serial-number row (SERIALI) from the
// stock movements that carry its serial: quantities loaded and unloaded, the
// closing marks of loads and unloads, and the first anomaly found. It works
// in the caller's transaction and commits only when asked. A serial without
// a row is left alone.

#include "platform/core/Importo.h"
#include "platform/db/Database.h"

#include <QObject>
#include <QString>

#include <memory>

class TTabXForm;

namespace stock {

// What a serial's recalculation reads and writes.
struct StatoSeriale {
    // As stored before the update.
    int carChiuso = 0, scarChiuso = 0;
    platform::Importo qcar, qscar;
    // From the movements (null totals read as 0).
    platform::Importo caricato, scaricato;
    qint64 ultimoCarico = 0, ultimoScarico = 0, caricoChiusura = 0, scaricoChiusura = 0;
};

struct EsitoSeriale {
    platform::Importo qcarTmp, qscarTmp, qcar, qscar;
    bool carChiuso = false, scarChiuso = false;
    QString anomalia; // empty: none
};

// The rules: quantities in force, closing marks, anomalies 01 to 07 in order.
EsitoSeriale calcolaSeriale(const StatoSeriale &s);

// The read of one serial's state (one statement); false when it has no row.
QString sqlStatoSeriale();
bool leggiStatoSeriale(db::Query &q, StatoSeriale &s);

class TRicalcoloSer : public QObject {
    Q_OBJECT
public:
    TRicalcoloSer(QObject *owner, TTabXForm *sessione, db::Transaction &tr);
    ~TRicalcoloSer() override;
    // A failed update throws db::Error "Aggiornamento seriale "<serial>"\r"
    // followed by the database's message.
    void Ricalcola(const QString &seriale, bool commit);
    const stock::EsitoSeriale &Esito() const { return m_esito; }
    // The row of one serial from the rules' outcome, a closing mark already
    // set keeping its quantity and staying set (the stock data module's
    // recalculation of one serial). In `tr`; a failure throws db::Error.
    static void AggiornaConservandoChiusure(db::Database &db, db::Transaction &tr, const QString &seriale,
                                            const stock::StatoSeriale &stato, const stock::EsitoSeriale &e);

private:
    TTabXForm *m_sessione;
    db::Transaction &m_tr;
    std::unique_ptr<db::Query> m_leggi, m_aggiorna;
    stock::EsitoSeriale m_esito;
};

} // namespace stock
