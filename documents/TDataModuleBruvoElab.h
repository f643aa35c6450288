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

private:
    db::Database &archivio() const;
    TTabXForm *m_session;
    TDataModuleVusk *m_vusk = nullptr;
    TDataModuleMagF *m_mag = nullptr;
    std::unique_ptr<db::Transaction> m_transazione2;
};
