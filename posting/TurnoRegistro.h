#pragma once
// The turn of a VAT register: its row of PROTOCOLLOASSEGNAZIONE updated to
// itself in a waiting transaction of its own, as the protocol assignment
// takes it, held until the unit that checks a protocol of the register has
// ended. Another unit or assignment on the register waits for it, and then
// sees what this one committed.
//
// Take it after the registration writer has taken the date's turn (the
// order every road that books a protocol follows), and let it go only once
// the unit it protects has committed or been undone.

#include "platform/db/Database.h"

#include <QString>

#include <memory>

namespace posting {

class TurnoRegistro {
public:
    TurnoRegistro(db::Database &archivio, int attesaSecondi) : m_db(archivio), m_attesa(attesaSecondi) {}
    ~TurnoRegistro() { rilascia(); }
    TurnoRegistro(const TurnoRegistro &) = delete;
    TurnoRegistro &operator=(const TurnoRegistro &) = delete;

    void prendi(const QString &tipo, int numero);
    void rilascia() noexcept;

private:
    db::Database &m_db;
    int m_attesa;
    std::unique_ptr<db::Transaction> m_tr;
};

} // namespace posting
