#pragma once
// The accounting data module: created over a session by every entry point
// but the invoice summary's and by the windows that work on the books. It
// copies the user's archive and folder parameters into the session, connects
// the firm's archive and prepares one no-wait lock transaction per locked
// table; its services (locks, lookups, searches, registrations, numbering,
// balances) are the operations below and in the classes that take it.

#include "framework/session/TTabXForm.h"
#include "platform/db/Database.h"

#include <QObject>

#include <array>
#include <memory>

class TDataModuleQuadrel : public QObject {
    Q_OBJECT
public:
    TDataModuleQuadrel(QObject *owner, TTabXForm *session);
    ~TDataModuleQuadrel() override;

    TTabXForm *Sessione() const { return m_session; }
    db::Database &Archivio() const { return m_session->IBDatabase1; }
    db::Transaction &TransazionePrincipale() const { return m_session->IBTransaction1; }
    bool Connesso() const { return m_session->IBDatabase1.connected(); }

    int CodiceProgetto = 0;
    std::array<int, 64> CodiciSituazione{}; // [1..63]
    int Situazione(int n) const { return (n >= 1 && n <= 63) ? CodiciSituazione[size_t(n)] : 0; }

    // One lock transaction per locked table (concurrency, no wait).
    std::unique_ptr<db::Transaction> TransactionLockPNota;
    std::unique_ptr<db::Transaction> TransactionLockTipoReg;
    std::unique_ptr<db::Transaction> TransactionLockRegIva;
    std::unique_ptr<db::Transaction> TransactionLockCausali;
    std::unique_ptr<db::Transaction> TransactionLockPConti;
    std::unique_ptr<db::Transaction> TransactionLockIniFtInt;
    std::unique_ptr<db::Transaction> TransactionLockCauPagC;
    std::unique_ptr<db::Transaction> TransactionLockCauPagF;
    std::unique_ptr<db::Transaction> TransactionLockCauRita;
    std::unique_ptr<db::Transaction> TransactionLockFattRa;

private:
    TTabXForm *m_session;
};
