#pragma once
// The registration writer: every journal entry the module generates reaches
// the archive through it. Both inserts are prepared once per writer and
// reused for every registration and row; each Scrivi commits (retaining) or
// undoes its whole registration.

#include "ledger/TRegistrazione.h"
#include "platform/db/Database.h"

#include <QObject>

#include <memory>

class TDataModuleQuadrel;

class TScriviDBRegistrazione : public QObject {
    Q_OBJECT
public:
    TScriviDBRegistrazione(QObject *owner, TDataModuleQuadrel *&dataModule, db::Transaction &transazione);
    ~TScriviDBRegistrazione() override;

    // Writes one registration and commits with retaining. A number or key
    // left 0 is assigned first and stays in the record, also on failure.
    // Errors are db::Error with the writer's messages; nothing of the
    // registration is left in the archive then.
    void Scrivi(TRegistrazione &registrazione);

private:
    TDataModuleQuadrel *&m_dm;
    db::Transaction &m_tr;
    std::unique_ptr<db::Query> m_testata;
    std::unique_ptr<db::Query> m_riga;
    std::unique_ptr<db::Query> m_generatore;
};
