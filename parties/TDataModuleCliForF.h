#pragma once
// The service data module of the customer and supplier windows: the next
// free code within the configured ranges, whether a code is in use, the
// new-code dialog, one tagged value of the clipboard text, the module's
// settings; it carries the window's hook module for the frames.
//
// Codes are texts compared as texts. A proposed code is a decimal number
// padded on the left with zeros to the configured width. The proposal is
// never a code in use: when the next number past the highest code is taken
// or lies beyond the range, the lowest free number of the range is proposed,
// and a range with no free number left gives a clear message.

#include "platform/db/Database.h"

#include <QObject>
#include <QString>

class TTabXForm;
namespace parties { class TDataModuleOrvane; }

namespace parties {

class TDataModuleCliForF : public QObject {
    Q_OBJECT
public:
    TDataModuleCliForF(QObject *owner, TTabXForm *sessione);
    ~TDataModuleCliForF() override;

    TTabXForm *Sessione() const { return m_sessione; }

    // --- new codes ----------------------------------------------------------
    // (The new-code dialog over these is the windows': ProponiNuovoCodice...
    // in parties/windows/TNuovoCliForForm.h.)
    // The next free code of range `indice` (0: no range, 1 to 3: the
    // configured ranges). False with the reason in `errore` when there is
    // none (a range not configured, a range with no free code left).
    bool NuovoCodiceClienteTipo(int indice, QString &codice, QString &errore);
    bool NuovoCodiceFornitoreTipo(int indice, QString &codice, QString &errore);

    bool CodiceClienteGiaInUso(const QString &codice);
    bool CodiceFornitoreGiaInUso(const QString &codice);
    // The warning that refuses a new code longer than a customer's or
    // supplier's code column holds (20 characters); empty when it fits. Asked
    // before the code is looked up or written.
    static QString AvvisoCodiceLungo(const QString &codice);

    // The text between the first <nome> and the first </nome> of `testo`
    // (the clipboard's text when called without it), unchanged.
    static QString EstraiValore(const QString &testo, const QString &nome);
    QString CopiaValoreDaClipboard(const QString &nome) const;

    // Links a customer (table "CLIENTI") or a supplier ("FORNITO") to the
    // bank of BANCHE with that ABI and CAB: its code and description are
    // written into the record. No bank with them: nothing is written. A
    // refused write is saved to "DMCliForF.sql" in the current folder and
    // told; false then.
    bool AgganciaBancaDaAbiECab(const QString &codice, const QString &abi, const QString &cab, const QString &tabella);

    // --- settings (TABX of the archive) ---------------------------------------
    QString ValoreTabX(const QString &nome, bool perUtente);
    bool SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente);

    // The hook module of the window (set by the window, not owned; null in
    // an instance made outside the windows).
    parties::TDataModuleOrvane *Orvane = nullptr;

    // Stored layouts and positions of the windows and their searches.
    static constexpr int CodiceProgetto = 201;
    enum Situazione {
        FinestraClienti = 3,
        GrigliaClienti = 4,
        ZonaForm = 19,
        ZonaGriglia = 20,
        PagamentoForm = 26,
        PagamentoGriglia = 27,
        FinestraFornitori = 36,
        GrigliaFornitori = 37,
        CauRitForm = 40,
        CauRitGriglia = 41,
        RicClientiForm = 46,
        RicClientiGriglia = 47,
        RicFornitoriForm = 65,
        RicFornitoriGriglia = 66,
    };

    db::Transaction Transazione2;

private:
    bool nuovoCodice(bool clienti, int indice, QString &codice, QString &errore);
    bool giaInUso(const QString &tabella, const QString &codice);
    TTabXForm *m_sessione;
};

} // namespace parties

#include "framework/session/ArchiveUpgrade.h"

#include <vector>

namespace parties {
// Columns the customers and suppliers windows use that archives made by
// other programs of the suite may lack: FORNITO.NSBANCA, FORNITO.BLOCCO,
// FORNRA.CAUSALERITENUTA, with the types of the archive's own scripts.
std::vector<session::ArchiveAddition> partiesAdditions();
} // namespace parties
