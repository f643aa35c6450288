/*
 * Takes a customer view through the RiBa export one step at a time and hands each refusal back as
 * text. Verifica stores the view and our bank; Apri turns that view into a session, reads its rows
 * once and derives the two key lists from them, and both checks then work on those rows. Apri
 * therefore needs a Verifica that passed, and the checks need an Apri that passed. Scrivi stands
 * apart as a static step: it uses its arguments only, so the composed flow and the session number
 * must belong together. The destructor undoes what the object acquired, going by m_vistaBloccata
 * and m_sessione.
 */
#include "schedule/EsportazioneRiba.h"

#include "framework/session/TTabXForm.h"
#include "platform/core/FileCompleto.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TDataModuleScadPagF.h"

#include <QFile>

namespace schedule {

// Only the members are set up here. `dm` is kept by reference and used again in the destructor, so
// it must outlive this object.
EsportazioneRiba::EsportazioneRiba(TDataModuleScadPagF &dm, const ModoScadenze &modo)
    : m_dm(dm), m_modo(modo), m_sessioni(dm, modo)
{
}

EsportazioneRiba::~EsportazioneRiba()
{
    if (m_vistaBloccata)
        m_dm.CheckLockIntScaC(QString(), false);
    // Zero means Apri never got as far as a session: there is no hold to release and there are no
    // rows to remove.
    if (!m_sessione)
        return;
    if (!m_modo.storico)
        m_sessioni.BloccaScadenze(m_sessione, false);
    // A destructor is noexcept by default, so a db::Error leaving it would end the program.
    try {
        m_sessioni.Azzera(m_sessione);
    } catch (const db::Error &) {
        // Left for the next opening of the browser, which removes the rows
        // of sessions nobody holds.
    }
}

// The tests that need no lock come first. A refusal after the lock, such as a view with no
// instalments, leaves it held until the destructor runs.
RifiutoRiba EsportazioneRiba::Verifica(const VistaScadenze &vista)
{
    m_vista = vista;
    if (m_modo.fornitori())
        return {false, QStringLiteral("Funzione non disponibile per le scadenze fornitori")};
    // Only a null code is refused here; a code of 0 goes on to DecodificaBanca like any other
    // number.
    if (vista.codiceNsBanca.isNull())
        return {false, QStringLiteral("Attenzione: non è possibile effettuare l'esportazione senza indicare il codice "
                                      "ns. banca")};
    m_nsBanca = vista.codiceNsBanca.toInt();
    if (!m_dm.DecodificaBanca(m_nsBanca, m_banca))
        return {false, QStringLiteral("Attenzione: ns. banca non codificata")};
    if (!m_modo.storico) {
        if (!m_dm.CheckLockIntScaC(QString::number(vista.id), true))
            return {false, QStringLiteral("Attenzione: l'interrogazione selezionata è in uso da parte di un altro "
                                          "utente o è stata eliminata")};
        // Set only once the lock is granted, so that the destructor does not release one that was
        // refused to us.
        m_vistaBloccata = true;
    }
    if (m_sessioni.Conteggio(vista) == 0)
        return {false, m_modo.storico ? QStringLiteral("Non sono stati trovati dettagli per questa storicizzazione")
                                      : QStringLiteral("Non sono state trovate scadenze con i criteri impostati "
                                                       "nell'interrogazione corrente")};
    // An empty message makes the RifiutoRiba false, which tells the caller to go on.
    return {};
}

RifiutoRiba EsportazioneRiba::Apri(int utente, int situazioneGriglia)
{
    const auto esito = m_sessioni.Apri(m_vista, utente, situazioneGriglia);
    // Internal failures answer with `errore` true, refusals the user can act on with false.
    switch (esito.esito) {
    case SessioniScadenze::Apertura::Aperta:
        break;
    case SessioniScadenze::Apertura::ErroreAzzeramento:
        return {true, QStringLiteral("Errore interno durante l'azzeramento della sessione di editazione scadenze:\r") +
                          esito.errore};
    case SessioniScadenze::Apertura::ErroreInizializzazione:
        return {true, QStringLiteral("Errore interno durante l'inizializzazione della sessione di editazione "
                                     "scadenze:\r") +
                          esito.errore};
    case SessioniScadenze::Apertura::RifiutoArchivio:
        return {false, esito.errore};
    case SessioniScadenze::Apertura::ScadenzeBloccate:
        return {false, QStringLiteral("Attenzione: una o più scadenze tra quelle selezionate è già in editazione da "
                                      "parte di un altro utente")};
    }
    // Assigned only past the refusals above, so after a failed opening the destructor touches
    // neither hold nor rows.
    m_sessione = esito.sessione;
    // The setting decides whose record fills the payer's fields: the alternative person's, when
    // the instalment has one, or the customer's. The rows keep the choice in codPersAlternativo.
    m_righe = LeggiSessioneRiba(
        m_dm, int32_t(m_sessione),
        m_dm.Sessione()->ValoreTabX(QStringLiteral("AbilitaCodPersAlternativo"), false) == QLatin1String("1"));
    m_chiavi = ChiaviRiba(m_righe);
    // The bank data are checked on the bills the file will carry: the
    // instalments it leaves out are only named in its warnings.
    m_presentate.clear();
    // With five bills of which one is paid and one has a zero amount, m_chiavi keeps five keys and
    // m_presentate three.
    for (const RataRiba &r : RateRiba(m_righe, m_chiavi))
        if (NelFlussoRiba(r))
            m_presentate.push_back(r.codiceInterno);
    return {};
}

// An ErroreControlloRiba raised by CheckRiBa passes through to the caller, and the notices
// gathered are then lost with the local list.
ArrayOfSegnalazioniScad EsportazioneRiba::ControllaAbiCab() const
{
    ArrayOfSegnalazioniScad segnalazioni;
    CheckRiBa(m_dm, m_nsBanca, m_righe, m_presentate, segnalazioni);
    return segnalazioni;
}

ArrayOfSegnalazioniScad EsportazioneRiba::ControllaDiscrepanze() const
{
    ArrayOfSegnalazioniScad segnalazioni;
    CheckDiscrepanzeDatiBancari(m_righe, m_presentate, segnalazioni);
    return segnalazioni;
}

// The notices in `flusso` are not looked at here. A flow refused while being composed has neither
// records nor keys, so the caller must stop on blocking notices before this step.
void EsportazioneRiba::Scrivi(TDataModuleScadPagF &dm, const ModoScadenze &modo, qint64 sessione,
                              const FlussoRiba &flusso, const QString &file, bool segnaEmessa)
{
    // The file first, beside its name: a disk that refuses it stops the
    // road before anything is marked.
    std::unique_ptr<platform::FileCompleto> scritto;
    try {
        scritto = std::make_unique<platform::FileCompleto>(file);
        scritto->scrivi(TestoFileRiba(flusso.righe));
    } catch (const std::exception &e) {
        throw ErroreEsportazioneRiba(QString::fromUtf8(e.what()));
    }
    // With nothing to mark the database is not touched: the file is completed and the work ends
    // here.
    if (!segnaEmessa || modo.storico) {
        try {
            scritto->completa();
        } catch (const std::exception &e) {
            throw ErroreEsportazioneRiba(QString::fromUtf8(e.what()));
        }
        return;
    }
    db::Database &a = dm.Archivio();
    db::WriteScope w(a);
    try {
        ScritturaSessione scrittura(a, w.transaction(), sessione);
        // The mark is asked where it is set: a bill presented meanwhile by
        // another file (the session's row or the live instalment issued)
        // is not asked of the bank twice.
        db::Query emessa(a, &w.transaction(),
                         u"SELECT\n  COALESCE(E.EMESSARICHIESTAPAGAMENTO,0) AS SESSIONE,\n"
                          "  COALESCE(S.EMESSARICHIESTAPAGAMENTO,0) AS VIVA,\n  E.NUMERODOCUMENTO,\n"
                          "  E.NUMERORATA\nFROM\n  EDITASCA E\n"
                          "  LEFT JOIN SCADCLI S ON S.CODICEINTERNO=E.CODICEINTERNO\nWHERE\n"
                          "  E.CODICESESSIONE=:S\n  AND\n  E.CODICEINTERNO=:K");
        // One query serves all the keys, bound again and reopened for each, so its values are
        // copied out before close().
        for (int32_t chiave : flusso.chiavi) {
            emessa.bind(QStringLiteral("S"), sessione);
            emessa.bind(QStringLiteral("K"), chiave);
            emessa.open();
            const bool presente = !emessa.eof();
            // Either mark is enough: SESSIONE 0 with VIVA 1 is refused. An instalment no longer in
            // SCADCLI gives VIVA 0 through the outer join and COALESCE.
            const bool giaEmessa =
                presente && (emessa.asInt(QStringLiteral("SESSIONE")) == 1 || emessa.asInt(QStringLiteral("VIVA")) == 1);
            const QString numero = presente ? emessa.asString(QStringLiteral("NUMERODOCUMENTO")) : QString();
            const qint64 rata = presente ? emessa.asInt(QStringLiteral("NUMERORATA")) : 0;
            emessa.close();
            // ErroreEsportazioneRiba does not derive from db::Error, so it passes the handler
            // below and its message reaches the user without the internal error prefix.
            if (giaEmessa)
                throw ErroreEsportazioneRiba(
                    QStringLiteral("La scadenza cod. int. %1 risulta già emessa in un altro flusso RiBa (documento n° "
                                   "%2, rata n° %3): il file non è stato scritto e nessuna scadenza è stata segnata. "
                                   "Rieseguire l'esportazione")
                        .arg(chiave)
                        .arg(numero)
                        .arg(rata));
            // A key missing from the session, or a mark that does not report exactly 1, stops the
            // whole export. It is thrown as db::Error so that the handler below adds the name of
            // the step.
            if (!presente || scrittura.SegnaEmessa(chiave) != 1)
                throw db::Error(QStringLiteral("la scadenza cod. int. %1 non è nella sessione").arg(chiave));
        }
    } catch (const db::Error &e) {
        throw ErroreEsportazioneRiba(
            db::messaggioPasso(QStringLiteral("Errore interno durante il settaggio di \"emessa richiesta pagamento\":\r"), e));
    }
    // Written back while the session still holds its instalments.
    try {
        // Runs in the transaction that set the marks, so it sees them before they are committed.
        SessioniScadenze(dm, modo).Salva(w.transaction(), sessione, true);
    } catch (const db::Error &e) {
        throw ErroreEsportazioneRiba(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento delle scadenze:\r"), e));
    }
    // Completed before the commit: if the file cannot be put in its place, the exception leaves
    // while the marks are still uncommitted.
    try {
        scritto->completa();
    } catch (const std::exception &e) {
        throw ErroreEsportazioneRiba(QString::fromUtf8(e.what()));
    }
    try {
        w.commit();
    } catch (const db::Error &e) {
        // The marks are not written: the file that would say otherwise goes.
        QFile::remove(file);
        throw ErroreEsportazioneRiba(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento delle scadenze:\r"), e));
    }
}

} // namespace schedule
