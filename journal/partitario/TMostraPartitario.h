#pragma once
// The display session of a ledger card: the card computed by
// TCalcolaPartitario, kept in memory for the window's grid and the prints,
// and written as rows of PARTITARI under a session code of its own
// (generator SESSIONE_PARTITARI_COUNTER) when something reads them there:
// a grid that sorts or searches them like any table, the query tool, the
// grid's print. It removes its rows when it is freed.
//
// A session is registered in PARTITARI_SESSIONI and its row held (a pending
// update in a transaction of this object) for as long as the card is shown.
// Clearing old sessions (500 codes or more below the current one) removes
// only the sessions no one holds: those of windows that ended without
// freeing their display.
//
//   TMostraPartitario m(window, dm);
//   m.DataInizio = ...; m.DataFine = ...; m.RiportaTotaliIniziali = ...;
//   if (m.Mostra(conto))  ... rows from m.Valori(), or after m.ScriviRighe()
//                             "SELECT * FROM PARTITARI WHERE CODICESESSIONE="
//                             + m.CodiceSessione()
//   TPartitario card = m.OttieniPartitario(); // for the print

#include "ledger/TPartitario.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

namespace ledger { class TDataModuleQuadrel; }

namespace journal::partitario {

class TMostraPartitario : public QObject {
    Q_OBJECT
public:
    explicit TMostraPartitario(ledger::TDataModuleQuadrel *dataModule);
    // Deletes the current session's rows (errors ignored).
    ~TMostraPartitario() override;

    // Set by the window before each display.
    QDate DataInizio;
    QDate DataFine;
    bool RiportaTotaliIniziali = false;
    // What a display and a writing of the rows tell while they work (the
    // window binds them to its notice; both optional): the text of a new
    // step, and the step's progress, 0 to 100 (negative while the length of
    // the step is not known).
    std::function<void(const QString &testo)> Passo;
    std::function<void(int percento)> Avanzamento;

    // Computes the account's card and makes it the
    // shown one under a new session code, replacing the previous session
    // (its rows deleted). The new rows are written by ScriviRighe. True when
    // done; database errors raise db::Error with the texts below, and leave
    // the previous card shown and kept, whole.
    bool Mostra(const QString &conto);
    // Writes the shown card's rows under its session code, once: what reads
    // them from PARTITARI calls it first. Raises "Errore durante la
    // composizione del partitario\r..." (no row written: a later call tries
    // again).
    void ScriviRighe();
    bool RigheScritte() const { return m_scritte; }
    // Empty before the first display.
    QString CodiceSessione() const { return m_codice > 0 ? QString::number(m_codice) : QString(); }
    ledger::TPartitario OttieniPartitario() const { return *m_partitario; }
    // The shown card, unchanged for as long as the holder keeps it.
    std::shared_ptr<const ledger::TPartitario> Partitario() const { return m_partitario; }

    // The columns of PARTITARI a display row fills, and the values of card
    // row `i` (0-based) of session `sessione` in that order, as written and
    // as read back.
    static constexpr int NumeroColonne = 15;
    static const std::array<const char *, NumeroColonne> &Colonne();
    static std::array<QVariant, NumeroColonne> Valori(qint64 sessione, size_t i, const ledger::TPartitario_Riga &r);
    // Writes the last computed card under a new session code, after clearing
    // the current session and the old ones. Raises
    // "Errore durante l'azzeramento della sessione\r..." (nothing new
    // written, the code kept) or "Errore durante la composizione del
    // partitario\r..." (the new session's rows rolled back).
    bool ScriviSessione();
    // Deletes the current session and the old sessions no window holds.
    bool AzzeraSessione();
    // The user's stored layout of the ledger grid (situation) sorts by NRIGA.
    void ImpostaOrdinamentoGriglia(int situazione, db::Transaction &transazione);

    // How far below the current code a session counts as old.
    static constexpr int DistanzaSessioniVecchie = 500;

private:
    ledger::TDataModuleQuadrel *m_dm;
    qint64 m_codice = 0;
    std::shared_ptr<const ledger::TPartitario> m_partitario = std::make_shared<const ledger::TPartitario>();
    // The current session's rows are in PARTITARI.
    bool m_scritte = true;
    // Holds the current session's registration while it is shown.
    std::unique_ptr<db::Transaction> m_presa;
    int m_registro = -1; // PARTITARI_SESSIONI present: -1 not known yet

    // Writes the sessions on an attachment of its own (see the .cpp).
    class Scrittore;
    std::unique_ptr<Scrittore> m_scrittore;
    struct Sostituzione;

    bool registro();
    void avvia(Sostituzione &s);
    // `n`: the rows handed to the writer.
    void concludi(Sostituzione &s, size_t n);
    void annulla(Sostituzione &s) noexcept;
    void rilascia(Sostituzione &s) noexcept;
    void cancellaSessioneCorrente(bool righe = true);
    void cancellaSessioniVecchie(qint64 limite);
};

} // namespace journal::partitario
