#pragma once
// The document-processing data module, created over a session by the
// invoice-summary entry point: the interface through which the documents
// side of the suite posts its documents into the stock and order ledgers.
// It holds three references it does not own: the session, the documents
// data module and the stock data module, the last two supplied by its
// caller (SettaDataModuleVusk, SettaDataModuleMagF).
//
// Here: its settings accessors, its warehouse lookups and the supplier
// article codes of a goods-in note.

#include "platform/db/Database.h"

#include <QObject>
#include <QString>

#include <memory>

class TTabXForm;
class TDataModuleMagF;
class TDataModuleVusk;
namespace documents {
struct GenereScarico;
}

class TDataModuleBruvoElab : public QObject {
    Q_OBJECT
public:
    TDataModuleBruvoElab(QObject *owner, TTabXForm *session);
    ~TDataModuleBruvoElab() override;

    TTabXForm *Sessione() const { return m_session; }
    TDataModuleMagF *DataModuleMagF() const { return m_mag; }
    TDataModuleVusk *DataModuleVusk() const { return m_vusk; }
    void SettaDataModuleMagF(TDataModuleMagF *mag) { m_mag = mag; }
    void SettaDataModuleVusk(TDataModuleVusk *vusk) { m_vusk = vusk; }
    db::Transaction &Transazione2() { return *m_transazione2; }

    // --- settings (TABX) --------------------------------------------------------
    QString ValoreTabX(const QString &nome, bool perUtente);
    bool SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente);
    QString ValoreMTabX(const QString &nome, bool perUtente);
    bool SettaValoreMTabX(const QString &nome, const QString &valore, bool perUtente);

    // --- warehouse lookups -------------------------------------------------------
    // The warehouse of a document: that of its series (read from the header
    // `tabellaTestata` by id when `linea` is empty), else the stock data
    // module's current warehouse. `tabellaTestata` must be a document header
    // table of the archive.
    void MagazzinoLinea(const QString &linea, const QString &tabellaTestata, const QString &idDocumento,
                        QString &magazzino);
    void SubMagTipoMagazzino(const QString &magazzino, QString &tipo);
    void AperturaMagazzino(const QString &magazzino, QString &apertura);

    // Copies onto each row of the goods-in note taken from a supplier order
    // the supplier's article code of that order row; commits (retaining) the
    // session's main transaction, or rolls it back (retaining) on failure.
    bool AssegnaCodiceFornitore(const QString &idDocumento);

    // The failed-statement file of this data module: the user's "Directory
    // bin" followed by "DMBruvoElab.sql".
    QString FileErroreSql() const;

    // --- stock movements of documents ----------------------------------------------
    // Each posts one document (its id as decimal text) into the stock ledger in
    // a transaction of its own: a movement per eligible row, the movement's key
    // on the row, the header marked with the warehouse, the touched
    // progressives recalculated; all committed together, or nothing. False
    // with no message when no row is eligible; failures are shown. The first
    // versions forward to the second ones.
    bool ScaricaArticoliDDTC(const QString &id);
    bool ScaricaArticoliDDTCV2(const QString &id);
    bool ScaricaArticoliCorrisp(const QString &id);
    bool ScaricaArticoliCorrispV2(const QString &id);
    bool ScaricaArticoliDDTF(const QString &id);
    bool ScaricaArticoliDDTFV2(const QString &id);
    bool ScaricaArticoliFATTC(const QString &id);
    bool ScaricaArticoliFATTCV2(const QString &id);
    bool ScaricaArticoliFATTF(const QString &id);
    bool ScaricaArticoliFATTFV2(const QString &id);
    // The undo: the document's movements (by id and series) deleted, the
    // progressives of the warehouses and locations they name recalculated,
    // the header mark and the rows' references cleared; one transaction.
    bool AnnullaScaricaArticoliDDTC(const QString &id);
    bool AnnullaScaricaArticoliDDTCV2(const QString &id);
    bool AnnullaScaricaArticoliCorrisp(const QString &id);
    bool AnnullaScaricaArticoliCorrispV2(const QString &id);
    bool AnnullaScaricaArticoliDDTF(const QString &id);
    bool AnnullaScaricaArticoliDDTFV2(const QString &id);
    bool AnnullaScaricaArticoliFATTC(const QString &id);
    bool AnnullaScaricaArticoliFATTCV2(const QString &id);
    bool AnnullaScaricaArticoliFATTF(const QString &id);
    bool AnnullaScaricaArticoliFATTFV2(const QString &id);
    // The additional-charges percentage of a note: the value after the first
    // "<PERCONERI=" (any case) up to ">" or the end, "," or "." as decimal
    // separator; 0 when absent or not a number.
    static double EstraiPercOneri(const QString &note);

    // --- order commitments ------------------------------------------------------------
    bool ImpegnoArticoliOrdF(const QString &id);
    bool ImpegnoArticoliOrdFV2(const QString &id);
    bool ImpegnoArticoliOrdC(const QString &id);
    bool ImpegnoArticoliOrdCV2(const QString &id);
    // The customer order with the kits of its kit-header rows ("***"), each
    // priced through PrezzoArticolo; no master, status or quantity filter.
    bool ImpegnoArticoliOrdCLancio(const QString &id);
    bool ImpegnoArticoliOrdCLancioV2(const QString &id);
    bool AnnullaImpegnoArticoliOrdC(const QString &id);
    bool AnnullaImpegnoArticoliOrdCV2(const QString &id);
    bool AnnullaImpegnoArticoliOrdF(const QString &id);
    bool AnnullaImpegnoArticoliOrdFV2(const QString &id);

    // --- pre-movements -------------------------------------------------------------------
    // The kind is the header table's name ("DDT", "DDTCAR", "CORRISP",
    // "FATTURE", "FATTURECAR"); any other gives false (-1 for the test).
    // One pre-movement (the type's CAUPREMAG) per article row, linked from
    // the row, progressives recalculated; one transaction.
    bool CreaPreMovElab(const QString &tipo, const QString &id);
    bool CreaPreMovElabV2(const QString &tipo, const QString &id);
    // The document's pre-movements removed, recalculated, the rows' links to
    // them cleared; true when there were none.
    bool AzzeraPreMovElab(const QString &tipo, const QString &id);
    bool AzzeraPreMovElabV2(const QString &tipo, const QString &id);
    // 1: the document's movements of the causal (definitive: CAUMAG, else
    // CAUPREMAG) match its rows as their writer wrote them; 0: they do not,
    // or there are none; -1: the type names no causal.
    int PreTestMovElab(const QString &tipo, const QString &id, bool definitivo);
    int PreTestMovElabV2(const QString &tipo, const QString &id, bool definitivo);

    // --- goods dates -------------------------------------------------------------------
    // With "CriteriDataPartenza" ("CriteriDataArrivo") at "1", a document
    // whose goods date is empty gets the server's date, committed (retaining)
    // in the session's main transaction. False only when that write failed.
    bool CheckDataPartenzaCorr(const QString &id);
    bool CheckDataPartenzaDDT(const QString &id);
    bool CheckDataPartenzaFT(const QString &id);
    bool CheckDataArrivoDDTCar(const QString &id);
    bool CheckDataArrivoFTCar(const QString &id);

signals:
    // The progress of a posting, in percent, at each row.
    void Avanzamento(int percento);

private:
    bool scarica(const documents::GenereScarico &g, const QString &id);
    bool annullaScarico(const documents::GenereScarico &g, const QString &id);
    bool impegna(bool cliente, const QString &id, bool lancio);
    bool annullaImpegno(bool cliente, const QString &id);
    // The data modules an operation needs, assigned by the caller; a message
    // and false when one is missing.
    bool moduliAssegnati(bool documenti);
    bool controllaDataMerce(const QString &tabella, const QString &colonna, const QString &impostazione,
                            const QString &messaggio, const QString &chiave);
    db::Database &archivio() const;
    TTabXForm *m_session;
    TDataModuleVusk *m_vusk = nullptr;
    TDataModuleMagF *m_mag = nullptr;
    std::unique_ptr<db::Transaction> m_transazione2;
};
