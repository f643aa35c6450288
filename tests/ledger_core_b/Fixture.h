#pragma once
// A session and an accounting data module over a firm archive made from the
// schema alone, with a few accounts, VAT codes, registers and subjects.

#include "framework/session/TTabXForm.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace lcb {

class Archivio : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement with bound values, committed.
    void sql(const QString &testo, const QVariantList &valori = {});
    QVariant scalar(const QString &testo, const QVariantList &valori = {});
    // Stores a registration through the writer (key, date, rows as
    // {conto, lato, importo, codiceIva, imposta}).
    struct Riga {
        QString conto, lato;
        double importo = 0;
        QVariant codiceIva;
        double imposta = 0;
    };
    void registrazione(int codice, const QDate &data, const std::vector<Riga> &righe,
                       const QString &tipoReg = QString(), int nReg = 0, int protocollo = 0);

    // Another user holding a VAT register's row as the register window does
    // while it is edited: a pending update to itself, on an attachment of
    // its own, without wait. Let go by `blocco`'s commit or rollback.
    struct RegistroTenuto {
        RegistroTenuto(const QString &archivio, const QString &tipo, int numero);
        ~RegistroTenuto();
        db::Database altro;
        std::unique_ptr<db::Transaction> blocco;
    };

    std::unique_ptr<qt::TestInstallation> inst;
    std::unique_ptr<TTabXForm> sessione;
    ledger::TDataModuleQuadrel *dm = nullptr;
};

} // namespace lcb
