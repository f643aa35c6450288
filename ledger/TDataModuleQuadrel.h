#pragma once
// The accounting data module: created over a session by every entry point
// but the invoice summary's and by the windows that work on the books. It
// copies the user's archive and folder parameters into the session, connects
// the firm's archive and prepares one no-wait lock transaction per locked
// table; its services (locks, lookups, searches, registrations, numbering,
// balances) are the operations below and in the classes that take it.

#include "framework/session/TTabXForm.h"
#include "platform/core/Interlocutore.h"
#include "platform/db/Database.h"
#include "ledger/TCausale.h"
#include "ledger/TQuadratura.h"
#include "ledger/TPNota.h"
#include "ledger/TPNotaMov.h"

#include <QObject>
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/ServiziContabili.h"

#include <array>
#include <memory>
#include <optional>

namespace ledger { struct TProgrPConti; }
namespace ledger { class TCalcoloProgrPConti; }
namespace ledger { struct TPartitario; }

namespace ledger {

class TDataModuleQuadrel : public QObject {
    Q_OBJECT
public:
    TDataModuleQuadrel(QObject *owner, TTabXForm *session);
    ~TDataModuleQuadrel() override;

    TTabXForm *Sessione() const { return m_session; }
    db::Database &Archivio() const { return m_session->IBDatabase1; }
    db::Transaction &TransazionePrincipale() const { return m_session->IBTransaction1; }
    bool Connesso() const { return m_session->IBDatabase1.connected(); }

    // --- row locks --------------------------------------------------------
    // Lock true: releases this table's previous lock and takes the row's;
    // true when held (a key that matches no row is held too), false when
    // another transaction holds or changed the row. Lock false: releases and
    // returns true. Any other database failure (and a numeric key that is not
    // a number) raises db::Error: it is no "record in use".
    bool CheckLockPNota(const QString &chiave, bool blocca);
    bool CheckLockTipoReg(const QString &chiave, bool blocca);
    bool CheckLockRegIva(const QString &codice, const QString &numero, bool blocca);
    bool CheckLockCausali(const QString &chiave, bool blocca);
    bool CheckLockPConti(const QString &chiave, bool blocca);
    bool CheckLockIniFtInt(const QString &chiave, bool blocca);
    bool CheckLockCauPagC(const QString &chiave, bool blocca);
    bool CheckLockCauPagF(const QString &chiave, bool blocca);
    bool CheckLockFattRa(const QString &chiave, bool blocca);
    bool CheckLockCauRita(const QString &chiave, bool blocca);

    // --- lookups and small services ---------------------------------------
    // The registration date proposed for a new entry (company setting
    // "DataRegistrazione"); null when the journal is empty.
    QDateTime ProponiDataRegistrazione(const QDateTime &ultimaSchermata);
    // Normalises the typed code; a mastro comes back as "MM***", a conto as
    // "MMCCC******", a sottoconto as its 11 digits with its description.
    bool DecodificaConto(QString &codice, QString &descrizione);
    // The same for an account that takes postings: true only when the code
    // names a sottoconto (never a mastro or conto, which come back with "*").
    bool DecodificaSottoconto(QString &codice, QString &descrizione);
    // Reads an accounting reason; false (record cleared) when the code is
    // empty, not a number or not in CAUSALI.
    bool DecodificaCausale(const QString &codice, TCausale &causale);
    static QString DecodificaNatConto(const QString &natura);
    static QString CodificaNatConto(const QString &didascalia);
    static int16_t TipoContoToInt(int tipoConto);
    static int IntToTipoConto(int tipo);
    static QString TipoLiqIvaToStr(int periodo);
    static int StrToTipoLiqIva(const QString &testo);
    static int EstraiNProtocolloDaNDocumento(const QString &nDocumento);
    static QString TipoIntestazioneStampaToStr(uint8_t tipo);
    static uint8_t StrToTipoIntestazioneStampa(const QString &testo);
    void LeggiIntestazioneStampa(uint8_t tipo, TIntestazioneStampa &intestazione);
    // Stores the lines asked for (both by default) in a transaction of its
    // own; a line not asked for keeps what is stored (NULL in a new row). A
    // database error passes.
    void ScriviIntestazioneStampa(const TIntestazioneStampa &intestazione, uint8_t tipo, bool riga1 = true,
                                  bool riga2 = true);
    // Closing dates of LOGCHIUAPECONT: the latest closing before `data`
    // (a null date: the latest of all).
    void OttieniChiusuraAperturaPrecedente(TChiusuraApertura &chiusura, const QDate &data);
    void OttieniUltimaChiusuraApertura(TChiusuraApertura &chiusura);
    QDate DataChiusuraPrecedente(const QDate &data);
    QDate DataUltimaChiusura();
    // The first registration date of the journal, read committed (a null
    // date when the journal is empty).
    QDate PrimaDataRegistrazione();

    // --- export files (PERCORSIPROGRAMMI) ------------------------------------
    // `perUtente`: the session user's rows, else the rows for every user.
    // A missing or wrong configuration is a notice to `interlocutore` and
    // gives the empty path or false.
    QString CaricaNomeFileExport(bool perUtente, int tipoProgramma, const QString &contenuto,
                                 const platform::Interlocutore &interlocutore);
    // `file`: the file written for the content when its name is not the
    // configured one (opened in its place).
    bool ApriFile(bool perUtente, int tipoProgramma, const QString &contenuto,
                  const platform::Interlocutore &interlocutore, const QString &file = QString());
    bool FileDaAprireDopoExport(bool perUtente, int tipoProgramma, const QString &contenuto,
                                const platform::Interlocutore &interlocutore);

    // --- searches through the sibling search form ---------------------------
    // The descriptor a builder passes to the search form (see QXVDescrittore).
    QString DescrittoreRicerca(TipoRicerca tipo, const QString &inizio, const QString &inizio2 = QString(),
                               int tipoConto = 3) const;
    // Shows the sibling search form; the answer is empty when nothing was
    // chosen or the form could not be shown (a warning says why).
    void RicercaQXVForm(const QString &descrittore, QString &risposta);
    // The transport itself, for the other data modules: the search form of
    // the sibling library, called with the user's number.
    static void MostraRicercaQXV(int utente, const QString &descrittore, QString &risposta);
    // The search form as the windows that call the library themselves use
    // it: a missing library or function ends the search without a word; a
    // failure during the call says "Errore nell'accesso alla DLL Orvane".
    void RicercaQXVFormDiretta(const QString &descrittore, QString &risposta);
    static QString RicercaQXVSilenziosa(int utente, const QString &descrittore);
    void RicercaConto(const QString &inizio, int tipoConto, QString &codice);
    void RicercaCausale(const QString &inizio, QString &codice);
    void RicercaPagamento(const QString &inizio, QString &codice);
    void RicercaCliente(const QString &inizio, QString &codice);
    void RicercaFornitore(const QString &inizio, QString &codice);
    bool RicercaRegIva(QString &tipo, QString &numero);
    void RicercaCodiceIva(const QString &inizio, QString &codice);
    void RicercaCauPagC(const QString &inizio, QString &id);
    void RicercaCauPagF(const QString &inizio, QString &id);
    void RicercaIvaMesi(const QString &inizio, QString &id);

    int CodiceProgetto = 0;
    std::array<int, 64> CodiciSituazione{}; // [1..63]
    int Situazione(int n) const { return (n >= 1 && n <= 63) ? CodiciSituazione[size_t(n)] : 0; }

    // --- registrations in memory ---------------------------------------------
    void ResetCausale(TCausale &causale) const;
    // Clears the header only; the rows stay.
    void ResetPNota(TPNota &pnota) const;
    // Appends one empty row; callers fill the last row.
    void AggiungiMovimento(TMovimenti &movimenti) const;
    // The stored rows of a registration (key CODICEINTERNO as text).
    void OttieniMovimentiPNota(const QString &codiceRegistrazione, TMovimenti &movimenti);
    void CalcolaQuadratura(const TMovimenti &movimenti, TQuadratura &quadratura) const;

    // --- rows generated from an accounting reason ----------------------------
    void GeneraPNotaMovCausale(const TCausale &causale, const QString &codiceSoggetto,
                               const platform::Importo &importo, const platform::Importo &imponibile,
                               TMovimenti &movimenti);
    void AggiungiMovimentiCausale(TMovimenti &movimenti, const TCausale &causale, const platform::Importo &totale,
                                  const platform::Importo &imponibile,
                                  const platform::Importo &importoManuale) const;
    void OttieniSegnoContoCParCausale(const TCausale &causale, QString &segno, QString &conto) const;

    // --- registration and VAT protocol numbers ---------------------------------
    void CalcolaNRegistrazione(const QDate &dataRegistrazione, QString &numero);
    // Next protocol number of a register and year; an empty date counts the
    // current year.
    int CalcolaNProtocolloDaPNota(const QString &tipoRegistro, const QString &numeroRegistro,
                                  const QString &dataRegistrazione);
    int CalcolaNumProtocolloDaRegistro(const QString &tipoRegistro, const QString &numeroRegistro);
    // Writes the next protocol number into the stored entry and commits
    // (retaining) the given transaction; returns the number.
    int AssegnaNProtocolloPNota(const QString &codiceInterno, bool aggiornaRegistro, db::Transaction &transazione);

    // --- balances ----------------------------------------------------------------
    // The account's balance since the last closing and the column it goes in.
    void CalcolaSaldo(const QString &conto, platform::Importo &saldo, QString &colonna);
    void ResetProgrPConti(TProgrPConti &progressivi) const;
    // Whether the archive's key makes a journal row without its header
    // impossible; read from the catalogue once per data module.
    bool RigheConTestataGarantite();
    // A cleared ledger card: no account, no subject (kind 2), totals 0, no rows.
    void ResetPartitario(TPartitario &partitario) const;

private:
    // The writes under a lock run in the lock's own transaction; nobody
    // else holds these transactions: a window asks for a lock (CheckLockXxx)
    // or for a write under it (ledger::scriviSottoBlocco).
    friend bool ledger::scriviSottoBloccoPNota(TDataModuleQuadrel &, const QString &, const QString &,
                                               const std::function<bool(db::Transaction &)> &);
    friend void ledger::scriviSottoBlocco(TDataModuleQuadrel &, ledger::TabellaBloccata, const QStringList &,
                                          const QString &, const std::function<void(db::Transaction &)> &);
    db::Transaction *TransazioneBlocco(ledger::TabellaBloccata tabella) const;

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

    TTabXForm *m_session;
    // The balance's totals query, prepared once.
    std::unique_ptr<TCalcoloProgrPConti> m_calcoloSaldo;
    std::optional<bool> m_righeConTestata;
};

} // namespace ledger
