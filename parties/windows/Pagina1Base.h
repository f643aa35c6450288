#pragma once
// What the two frames of page 1 of the customer and supplier windows share
// (the view frame TFramePagina1Edit1, the edit frame TFramePagina1Edit2):
// the controls built from the one description of page 1 (CampiPagina1.h),
// and the lookups.

#include "framework/dbutil/Descrizioni.h"
#include "platform/db/Database.h"
#include "parties/windows/CampiPagina1.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDecodificatore;
namespace parties { class TDataModuleCliForF; }
namespace parties { class TDataModuleOrvane; }
class TRigaCorrente;
class TTabXForm;
class TFormaXFScript;
struct QXVDescrittore;

namespace parties {

// What both frames share: the controls of page 1 by column, and the lookups.
class Pagina1Base : public QWidget {
    Q_OBJECT
public:
    Pagina1Base(QWidget *parent, bool clienti, bool modificabile);

    TTabXForm *Sessione = nullptr;
    TDataModuleCliForF *DataModule = nullptr;
    TDataModuleOrvane *Orvane = nullptr;
    // The transaction the lookups read through (the window's own).
    db::Transaction *Lettura = nullptr;

    // Fills the lists of SPESEIN, ZONE and the users; runs once.
    virtual void Inizializza();

    QWidget *controllo(const QString &colonna) const { return m_controlli.value(colonna); }
    QLineEdit *edit(const QString &colonna) const;
    QString testo(const QString &colonna) const;
    // A value put into a control as typed there: cut to what the field takes.
    void imposta(const QString &colonna, const QString &valore);
    // The record's stored value of the column: shown whole, also when it is
    // longer than what the user may type, so that a store that does not touch
    // it writes it back as it was.
    void mostra(const QString &colonna, const QString &valore);
    void pulisci();

    // The lookups (empty when not found).
    QString DecodificaConto(const QString &codice);
    QString DecodificaPagamento(const QString &codice);
    // The description of a code (dbutil::LeggiDescrizione), empty when not
    // found or when the archive has no such table.
    QString Descrivi(const dbutil::Codifica &dove, const QString &codice);
    QString NomeUtente(const QString &numero) const;

    bool clienti() const { return m_clienti; }
    // The caption button of a column's control.
    QPushButton *didascalia(const QString &colonna) const { return m_didascalie.value(colonna); }
    QLabel *StaticNaturaGiuridica, *StaticConto, *StaticControPartita, *StaticPagamento, *StaticDescrizioneNsBanca,
        *StaticOpCreazione, *StaticOpUltimoAgg;
    QLabel *MemoRagSocIntestatario = nullptr, *MemoRagSocAltroSoggetto = nullptr, *StaticRegimeFiscale = nullptr;
    QList<TDecodificatore *> Decodificatori;

protected:
    db::Transaction &lettura() const;
    bool m_clienti, m_modificabile;
    QHash<QString, QWidget *> m_controlli;
    QHash<QString, QPushButton *> m_didascalie;
    // The form script of the page (customers), applied once.
    void ApplicaScript(const QString &file);
    TFormaXFScript *m_script = nullptr;
    QPushButton *m_didascaliaSegnalazione = nullptr; // caption of the warning's text
    QStringList m_codiciSpese, m_descrZone, m_codiciUtenti, m_nomiUtenti;
    // The stored value of a list's column that the list does not hold: the
    // list then selects nothing, and an untouched list stores it as it was.
    QHash<QString, QString> m_fuoriElenco;
};

} // namespace parties
