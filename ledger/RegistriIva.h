#pragma once
// The VAT registers (REGIVA) as their windows read them: the register
// types, the next number of a type, the uses that forbid a delete, the last
// protocol of the double entry, and the register's own last protocol.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ledger {

class RegistriIva {
public:
    explicit RegistriIva(db::Database &archivio);

    struct Registro {
        QString codice;
        int numero = 0;
        QString descrizione;
    };
    // Every register by code, number and description.
    std::vector<Registro> Elenco() const;

    // The register types (TIPOREG) by description, as two parallel lists,
    // read in `tr` (the session's).
    void TipiRegistro(db::Transaction &tr, QStringList &codici, QStringList &descrizioni) const;

    // MAX(NUMERO)+1 of the type's registers, "1" for none.
    QString ProssimoNumero(const QString &tipo) const;
    bool Esiste(const QString &tipo, int numero) const;

    // Whether a register of the type exists (a type in use is not deleted).
    bool TipoUsato(const QString &tipo) const;

    // The table whose rows use the register, "PNOTA" before "CAUSALI";
    // empty when none does.
    QString UsatoDa(const QString &tipo, int numero) const;

    // The highest protocol of the register's entries dated in `anno`, empty
    // for none.
    QString ProtocolloPartitaDoppia(const QString &tipo, int numero, int anno) const;

    // Sets the register's last protocol in `tr` through the numbering;
    // `messaggioAssente` is the error when the register is no longer there.
    static void ScriviUltimoProtocollo(db::Transaction &tr, const QString &tipo, int numero, qint64 protocollo,
                                       const QString &messaggioAssente);

private:
    db::Database &m_archivio;
};

} // namespace ledger
