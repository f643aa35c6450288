#pragma once
// The transfer of a withholding row (FATTRA) to the tax office's account: a
// registration built from the supplier's withholding reason, whose transfer
// reason (CAURITA.CAUSALEGIRORITENUTA) is the posting template, written by
// the registration writer; the row then keeps the registration's key in
// GIRORITENUTA, through the rows' writer (TRitenuteAcconto).
//
// The registration and the row's mark are one unit of the registration
// writer of the automatic roads (ledger::ScritturaRegistrazioni): the mark
// hits only a row that is still untransferred, else nothing of the transfer
// is kept and the failure is reported, so that no row is transferred twice
// (two users, two windows); a registration that does not balance is refused
// by the check of the row already, naming the transfer reason. One
// component serves a single transfer or a whole bulk run: its statements are
// prepared on first use and reused for every row.

#include "ledger/PianoDeiConti.h"
#include "ledger/TCausale.h"
#include "ledger/TRegistrazione.h"

#include <QDate>
#include <QString>

#include <map>
#include <memory>
#include <stdexcept>

namespace ledger { class TDataModuleQuadrel; }
namespace ledger { class TRitenuteAcconto; }
namespace ledger {
class ScritturaRegistrazioni;
}

namespace db {
class Query;
class Transaction;
} // namespace db

namespace withholding {

// A row that cannot be prepared or posted; the text is the message to show.
class ErroreGiro : public std::runtime_error {
public:
    explicit ErroreGiro(const QString &testo) : std::runtime_error(testo.toStdString()), m_testo(testo) {}
    const QString &testo() const { return m_testo; }

private:
    QString m_testo;
};

class TGiroRitenutaComponent {
public:
    // `attesaSecondi` bounds each wait for another user's lock (the row,
    // the day's registration number).
    explicit TGiroRitenutaComponent(ledger::TDataModuleQuadrel &dm, int attesaSecondi = 30);
    ~TGiroRitenutaComponent();
    TGiroRitenutaComponent(const TGiroRitenutaComponent &) = delete;
    TGiroRitenutaComponent &operator=(const TGiroRitenutaComponent &) = delete;

    // The FATTRA row to post.
    qint64 ID = 0;

    void SettaDataRegistrazione(const QDate &data);
    QDate DataRegistrazione() const { return m_data; }

    // Reads the row and builds the registration; ErroreGiro with the first
    // failed check's message.
    void PreparaRegistrazione();
    // Writes the prepared registration and the row's mark, committed
    // together; ErroreGiro on failure, with nothing written.
    void EseguiGiro();

    // The registration prepared (after EseguiGiro: with its number and key).
    const ledger::TRegistrazione &Registrazione() const { return m_reg; }
    // The row's references read by the last PreparaRegistrazione.
    const QString &NumeroFattura() const { return m_numeroFattura; }
    const QDate &DataFattura() const { return m_dataFattura; }

private:
    void prepara();
    // Refuses the row whose withholding the invoice's entries (its payment,
    // say) already took off the supplier's account to where the transfer
    // takes it (its accounts and side), naming the first such entry; the
    // amount so moved covers the invoice's untransferred instalments in
    // their order. Asked in `tr`.
    void verificaGiaGirata(db::Transaction &tr);
    QString m_fornitore, m_contoFornitore, m_contropartita;
    ledger::TDataModuleQuadrel &m_dm;
    int m_attesa;
    QDate m_data;
    ledger::TRegistrazione m_reg;
    QString m_numeroFattura;
    QDate m_dataFattura;
    // The transfer reasons read so far: a component lives for one run.
    std::map<QString, ledger::TCausale> m_causali;
    // The transfer reasons' accounts asked so far: whether each is a
    // sottoconto (asked in the reading transaction).
    std::map<QString, bool> m_sottoconti;
    bool sottoconto(const QString &codice);
    // Built on first use, reused for every row: the reading transaction and
    // its select; the rows' writer, whose mark moves into each unit's
    // transaction.
    std::unique_ptr<db::Transaction> m_tr;
    std::unique_ptr<db::Query> m_datiGiro;
    std::unique_ptr<ledger::Sottoconti> m_leggiSottoconti;
    std::unique_ptr<ledger::TRitenuteAcconto> m_ritenute;
    std::unique_ptr<ledger::ScritturaRegistrazioni> m_scrittura;
};

} // namespace withholding
