#pragma once
// The RiBa file's road from a customer view, in its order: the view's
// checks and its lock, a fresh session of the view's instalments held
// against other writers, the bank-data checks, the file composed, then the
// file written with its instalments marked as payment request issued and
// the session saved back into them, as one step. Each step answers what
// stopped it; the window asks the user's questions and shows the notices
// between the steps. Whatever happened, the end of the road lets the view
// and the instalments go and removes the session's rows.

#include "schedule/ControlliRiba.h"
#include "schedule/FlussoRiba.h"
#include "schedule/RecordScadenze.h"
#include "schedule/SessioniScadenze.h"

#include <QDate>
#include <QString>

#include <stdexcept>

namespace schedule {

class TDataModuleScadPagF;

// A step that stops the road: the message to show, an error or a warning.
struct RifiutoRiba {
    bool errore = false;
    QString messaggio;
    explicit operator bool() const { return !messaggio.isEmpty(); }
};

// The writing step failed: nothing was marked or saved and the file was not
// put in its place (an earlier file of that name is left as it was).
class ErroreEsportazioneRiba : public std::runtime_error {
public:
    explicit ErroreEsportazioneRiba(const QString &messaggio)
        : std::runtime_error(messaggio.toStdString()), m_messaggio(messaggio) {}
    const QString &messaggio() const { return m_messaggio; }

private:
    QString m_messaggio;
};

class EsportazioneRiba {
public:
    EsportazioneRiba(TDataModuleScadPagF &dm, const ModoScadenze &modo);
    // The view's lock and the session's hold let go, the session's rows
    // removed.
    ~EsportazioneRiba();
    EsportazioneRiba(const EsportazioneRiba &) = delete;
    EsportazioneRiba &operator=(const EsportazioneRiba &) = delete;

    // 1. The view: a customers' view naming our bank, the bank coded, the
    // view locked against other users (a history is only read) and some
    // instalment selected.
    RifiutoRiba Verifica(const VistaScadenze &vista);
    // 2. The session of the view's instalments, held; its rows read once
    // for the checks and the file.
    RifiutoRiba Apri(int utente, int situazioneGriglia);
    // 3. The checks of the bills the file will carry: what the file needs of
    // the firm, of our bank and of each bill (throws ErroreControlloRiba
    // when the firm or our bank cannot be used), then the bills' bank data
    // against their customers' records (warnings only).
    ArrayOfSegnalazioniScad ControllaAbiCab() const;
    ArrayOfSegnalazioniScad ControllaDiscrepanze() const;

    const TBanca &Banca() const { return m_banca; }
    int32_t Sessione() const { return int32_t(m_sessione); }
    const SessioneRiba &Righe() const { return m_righe; }
    // The session's bills, in the view's order.
    const ArrayOfInteger &Chiavi() const { return m_chiavi; }

    // 4-5. `flusso` (composed from this session) into `file`; with
    // `segnaEmessa` its instalments marked as payment request issued in the
    // session and the session saved back into the instalments, in one unit
    // with the file: the file is put in its place only when the marks and
    // the save are written, and the marks stay only when the file is in its
    // place. Throws ErroreEsportazioneRiba with the message to show.
    static void Scrivi(TDataModuleScadPagF &dm, const ModoScadenze &modo, qint64 sessione, const FlussoRiba &flusso,
                       const QString &file, bool segnaEmessa);

private:
    TDataModuleScadPagF &m_dm;
    ModoScadenze m_modo;
    SessioniScadenze m_sessioni;
    VistaScadenze m_vista;
    TBanca m_banca;
    int32_t m_nsBanca = 0;
    bool m_vistaBloccata = false;
    qint64 m_sessione = 0;
    SessioneRiba m_righe;
    ArrayOfInteger m_chiavi;
    ArrayOfInteger m_presentate;
};

} // namespace schedule
