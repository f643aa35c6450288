#pragma once
// The registration writer: every journal entry the module generates reaches
// the archive through it. Both inserts are prepared once per writer and
// reused for every registration and row. By default each Scrivi commits
// (retaining) or undoes its whole registration; a writer made to write in
// its caller's transaction commits nothing and undoes nothing, so that
// several registrations and their marks end together (see
// ledger/ScritturaRegistrazioni.h).

#include "ledger/NumerazioneRegistrazioni.h"
#include "ledger/TRegistrazione.h"
#include "platform/db/Database.h"

#include <QObject>

#include <QDate>

#include <map>
#include <memory>

class TDataModuleQuadrel;

class TScriviDBRegistrazione : public QObject {
    Q_OBJECT
public:
    // Who ends the writes: the writer after each registration, or the
    // owner of the transaction, once for all of them.
    enum class Conferma { OgniRegistrazione, DalChiamante };

    // With Conferma::DalChiamante the registration numbers' turns are kept
    // in `turni` (the caller lets them go once its transaction has ended),
    // or in the writer until it is destroyed when none is given.
    TScriviDBRegistrazione(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction &transazione,
                           Conferma conferma = Conferma::OgniRegistrazione,
                           ledger::TurniRegistrazione *turni = nullptr);
    ~TScriviDBRegistrazione() override;

    // Writes one registration and commits with retaining. A number or key
    // left 0 is assigned first and stays in the record, also on failure. A
    // number is assigned in the date's turn (ledger/NumerazioneRegistrazioni.h),
    // held until the registration is committed: two writers never give one
    // number twice on a date, and a failure leaves no gap.
    // Errors are db::Error with the writer's messages; nothing of the
    // registration is left in the archive then. With Conferma::DalChiamante
    // nothing is committed or undone here: after a failure the caller must
    // undo its transaction. The registration numbers then also count the
    // registrations this writer wrote in the transaction so far (the numbers
    // of the data module see committed entries only).
    void Scrivi(TRegistrazione &registrazione);

private:
    TDataModuleQuadrel *&m_dm;
    db::Transaction &m_tr;
    Conferma m_conferma;
    std::map<QDate, int> m_ultimiNumeri; // per date, Conferma::DalChiamante only
    std::unique_ptr<db::Query> m_testata;
    std::unique_ptr<db::Query> m_riga;
    std::unique_ptr<db::Query> m_generatore;
    std::unique_ptr<ledger::TurniRegistrazione> m_turniPropri;
    ledger::TurniRegistrazione *m_turni = nullptr;
};
