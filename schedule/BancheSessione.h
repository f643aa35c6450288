#pragma once
// The reads behind our bank of an editing session's instalments: the RiBa
// banks bound to the quick keys, the instalments with their bank, the
// totals per bank, and the summary and pairs of "Proponi Ns. Banca". Each
// read runs in the transaction its caller gives (the bank window reads
// through the transaction that holds its pending assignments).

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace db {
class Database;
class Transaction;
}

namespace schedule {

struct RigaBancaSessione {
    QVariant dataDocumento;
    QString numeroDocumento, codicePersona, ragSoc, numeroRata, codiceBancaAppoggio, codiceNsBanca, pagamento;
    QVariant importoRata;
    QString descrizioneBanca, tipoPagamento;
    qint64 codiceInterno = 0;
};

struct TotaleBancaSessione {
    QString codiceNsBanca, descrizione;
    QVariant totale;
};

// The counts "Proponi Ns. Banca" shows.
struct RiepilogoBancheSessione {
    qint64 totale = 0, senzaBanca = 0;
    qint64 soggetti = 0, soggettiConBanca = 0, soggettiSenzaBanca = 0;
    // "- <code> <name> (<n> scad.)" of each customer or supplier without a bank.
    QStringList elencoSenzaBanca;
};

// The session's rows "Proponi Ns. Banca" counts and assigns, over the
// alias `a` of EDITASCA: without our bank, and neither issued, paid (or
// returned unpaid), posted nor transferred to a bank, nor a member of a
// group whose head is. A bill the schedule has worked on stays with the
// bank that holds it, or with none.
QString CondizioneBancaDaProporre(const QString &a);

class BancheSessione {
public:
    // `tipo`: customers (ScadenzeClienti) or suppliers (ScadenzeFornitori).
    BancheSessione(db::Database &archivio, qint64 sessione, uint8_t tipo)
        : m_db(archivio), m_sessione(sessione), m_tipo(tipo) {}

    // The first five banks that are ours and issue RiBa, by code.
    std::vector<std::pair<qint64, QString>> BancheRiba(db::Transaction &tr);
    // The session's rows not merged into a group, in row order; with the
    // flag, without those issued.
    std::vector<RigaBancaSessione> Righe(db::Transaction &tr, bool nascondiEmesse);
    std::vector<TotaleBancaSessione> Totali(db::Transaction &tr, bool nascondiEmesse);

    // Read in a short transaction of its own.
    RiepilogoBancheSessione Riepilogo();
    // Each customer or supplier of the rows without our bank, with the bank
    // of its record.
    std::vector<std::pair<QString, qint64>> BancheDaProporre(db::Transaction &tr);

private:
    QString soggetti() const;
    db::Database &m_db;
    qint64 m_sessione;
    uint8_t m_tipo;
};

} // namespace schedule
