// The postings of the session page: the paid (or issued) instalments of the
// session, and the whole list of a historic snapshot ("Contabilizza
// Distinta"), which first marks its open instalments paid (or issued).

#include "schedule/IntScadForm.h"

#include "framework/grid/QXVDataset.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/ContPagForm.h"
#include "schedule/TDataModuleScadPagF.h"

namespace {

const char *MsgDifferenzeStorico = "Operazione non consentita: rilevate differenze nelle scadenze tra la situazione "
                                   "storicizzata e la situazione attuale";

} // namespace

// Opens the posting form on the instalments of the session and reloads the session afterwards. On
// a historic snapshot the form opens only when each copied row still agrees with its live
// instalment, because entries made from old amounts, dates or customers would not match the
// schedule.
void TIntScadForm::ContabilizzaPagato()
{
    // The key of the current row, handed to RiapriSessione at the end; it stays null when the grid
    // has no current row.
    QVariant segnalibro;
    if (const CampoRiga r = RigaCorrente(EditaScad_Grid))
        segnalibro = r(QStringLiteral("CODICEINTERNO"));
    if (m_modo.storico) {
        db::Database &a = m_session->IBDatabase1;
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        // The left join keeps the session rows whose live instalment is gone, and the test on
        // B.CODICEINTERNO counts them as differences. IS DISTINCT FROM takes two nulls as equal
        // and a null against a value as different; with a plain <> a date emptied in one table
        // only would compare as unknown and go unnoticed. The posted mark and the group key go
        // through COALESCE, so there null and 0 are the same. The paid and issued marks are not
        // compared, so a change in those alone does not stop the posting.
        db::Query q(a, &tr,
                    QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  EDITASCA A\n  LEFT JOIN ") + m_modo.tabellaScadenze()
                        + QStringLiteral(
                            " B ON A.CODICEINTERNO=B.CODICEINTERNO\nWHERE\n  A.CODICESESSIONE=:S\n  AND\n  ("
                            "B.CODICEINTERNO IS NULL OR COALESCE(A.CONTABILIZZATO,0)<>COALESCE(B.CONTABILIZZATO,0) OR "
                            "COALESCE(A.CODICEINTRAGGRUPP,0)<>COALESCE(B.CODICEINTRAGGRUPP,0) OR A.DATADOCUMENTO IS "
                            "DISTINCT FROM B.DATADOCUMENTO OR A.NUMERODOCUMENTO IS DISTINCT FROM B.NUMERODOCUMENTO OR "
                            "A.LINEADOCUMENTO IS DISTINCT FROM B.LINEADOCUMENTO OR A.IMPORTORATA IS DISTINCT FROM "
                            "B.IMPORTORATA OR A.DATASCADENZA IS DISTINCT FROM B.DATASCADENZA OR A.CODICEPAGAMENTO IS "
                            "DISTINCT FROM B.CODICEPAGAMENTO OR A.NUMERORATA IS DISTINCT FROM B.NUMERORATA OR "
                            "A.CODICEPERSONA IS DISTINCT FROM B.CODICEPERSONA OR A.TIPODOC IS DISTINCT FROM B.TIPODOC)"));
        q.bind(QStringLiteral("S"), m_sessione);
        const int n = q.scalar().toInt();
        // The count wrote nothing, so a rollback is enough; it ends the transaction before a
        // message or the form waits for the user.
        tr.rollback();
        if (n > 0) {
            ui::warning(QString::fromUtf8(MsgDifferenzeStorico));
            return;
        }
    }
    TContPagForm f(this, m_dm, m_sessione, m_modo.tipo);
    f.ModoStorico = m_modo.storico;
    // The setting is passed on for the customers' schedule only.
    if (!m_modo.fornitori())
        f.SettaEmissionePagamenti(m_giroEffetti);
    // The preview has to be loaded before the form is shown. When it finds nothing to post, the
    // method ends here and the session is not reloaded.
    if (!f.CaricaAnteprima()) {
        ui::warning(QStringLiteral("Non è stata individuata nessuna scadenza contabilizzabile nella sessione di "
                                   "editazione corrente"));
        return;
    }
    ui::execModal(&f);
    // A historic session is not flagged as modified, nor is a live one whose form was closed
    // without posting.
    if (!m_modo.storico && f.ContabilizzazioneEffettuata())
        SegnaModificata();
    RiapriSessione(segnalibro);
}

// Posts a whole snapshot in four steps: it locks the saved view and the instalments, marks the
// open instalments as paid or issued once the user agrees, runs the posting form, and copies the
// posted marks from the session to the snapshot rows. It does nothing on a live session.
void TIntScadForm::ContabilizzaDistinta()
{
    if (!m_modo.storico)
        return;
    QVariant segnalibro;
    if (const CampoRiga r = RigaCorrente(EditaScad_Grid))
        segnalibro = r(QStringLiteral("CODICEINTERNO"));
    // The setting chooses the column that makes an instalment ready for posting: with "1" the
    // issued mark, with another value the paid mark. The test for open rows, the question and the
    // updates all follow this choice.
    const bool emissione =
        m_session->ValoreTabX(QStringLiteral("TipoControlloContabScad"), false) == QLatin1String("1");
    const QString stato = emissione ? QStringLiteral("EMESSARICHIESTAPAGAMENTO") : QStringLiteral("PAGATO");
    const QString chiaveSessione = QString::number(m_sessione);
    const bool fornitori = m_modo.fornitori();
    // Takes the lock of the saved view with true and lets it go with false; the answer to a take
    // says whether it was obtained. The customers' and the suppliers' views have separate locks.
    auto bloccoVista = [&](bool on) {
        const QString k = QString::number(m_idVista);
        return fornitori ? m_dm->CheckLockStoScaF(k, on) : m_dm->CheckLockStoScaC(k, on);
    };
    auto bloccoScadenze = [&](bool on) {
        return fornitori ? m_dm->CheckLockEditaScaFor(chiaveSessione, on) : m_dm->CheckLockEditaScaCli(chiaveSessione, on);
    };
    // Lets both locks go. Each return below calls it, so a new early exit has to do so too, or the
    // view and its instalments stay locked for the other users.
    auto fine = [&] {
        bloccoVista(false);
        bloccoScadenze(false);
    };
    if (!bloccoVista(true)) {
        ui::warning(QStringLiteral("Attenzione: l'interrogazione selezionata è in uso da parte di un altro utente o è "
                                   "stata eliminata"));
        fine();
        return;
    }
    if (!bloccoScadenze(true)) {
        ui::warning(QStringLiteral("Attenzione: una o più scadenze tra quelle selezionate è già in editazione da parte "
                                   "di un altro utente"));
        fine();
        return;
    }
    // The open rows of the session: neither marked nor posted, with null read as 0. The group key
    // lets through single instalments (0 or null) and group heads (below zero); a row with a key
    // above zero is left out. This text is used three times below, as the count and inside two of
    // the updates, so a change to it must also be made in the condition written out for EDITASCA.
    const QString aperte = QStringLiteral("SELECT CODICEINTERNO FROM EDITASCA WHERE CODICESESSIONE=:S AND "
                                          "COALESCE(CODICEINTRAGGRUPP,0)<=0 AND COALESCE(%1,0)=0 AND "
                                          "COALESCE(CONTABILIZZATO,0)=0")
                               .arg(stato);
    db::Database &a = m_session->IBDatabase1;
    int daSegnare = 0;
    {
        // Counted in a short transaction of its own, so that none stays open while the user reads
        // the question. A count of 0 skips the question and goes straight to the form.
        db::Transaction tr(a, db::TransactionParams::readCommitted());
        tr.start();
        db::Query q(a, &tr, QStringLiteral("SELECT COUNT(*) FROM (") + aperte + QStringLiteral(")"));
        q.bind(QStringLiteral("S"), m_sessione);
        daSegnare = q.scalar().toInt();
        tr.rollback();
    }
    if (daSegnare > 0) {
        const QString domanda =
            emissione ? QStringLiteral("Nella distinta sono state trovate 1 o più scadenze non emesse.\rProcedo a "
                                       "settare emesse tali scadenze?\r(Operazione necessaria per procedere alla "
                                       "contabilizzazione)")
                      : QStringLiteral("Nella distinta sono state trovate 1 o più scadenze non pagate.\rProcedo a "
                                       "settare pagate tali scadenze?\r(Operazione necessaria per procedere alla "
                                       "contabilizzazione)");
        // A refusal gives up the whole posting, not just the marking.
        if (!ui::ask(domanda)) {
            fine();
            return;
        }
        // The live instalments, the snapshot's rows and the session copy
        // change together; the session's lock is let go for the write.
        bloccoScadenze(false);
        try {
            db::WriteScope w(a);
            // EDITASCA must come last. The other two updates find their rows through the open rows
            // of EDITASCA; if the session copy were marked first, that subquery would return
            // nothing and the live table and the snapshot would stay unmarked.
            for (const QString &tabella : {m_modo.tabellaScadenze(), m_modo.tabellaRigheStorico(), QStringLiteral("EDITASCA")}) {
                QString sql = QStringLiteral("UPDATE ") + tabella + QStringLiteral(" SET ") + stato
                              + QStringLiteral("=1 WHERE ");
                if (tabella == QLatin1String("EDITASCA"))
                    sql += QStringLiteral("CODICESESSIONE=:S AND COALESCE(CODICEINTRAGGRUPP,0)<=0 AND COALESCE(%1,0)=0 "
                                          "AND COALESCE(CONTABILIZZATO,0)=0")
                               .arg(stato);
                else if (tabella == m_modo.tabellaRigheStorico())
                    sql += QStringLiteral("CODICETESTATA=:T AND CODICEINTERNO IN(") + aperte + QStringLiteral(")");
                else
                    sql += QStringLiteral("CODICEINTERNO IN(") + aperte + QStringLiteral(")");
                db::Query q(a, &w.transaction(), sql);
                q.bind(QStringLiteral("S"), m_sessione);
                // Only the statement for the snapshot rows has the parameter T, which limits it to
                // this snapshot; S is in all three.
                if (q.paramNames().contains(QStringLiteral("T")))
                    q.bind(QStringLiteral("T"), m_idVista);
                q.exec();
            }
            w.commit();
        } catch (const db::Error &e) {
            ui::error(QStringLiteral("Errore interno durante l'aggiornamento delle scadenze:\r") + e.message());
            fine();
            return;
        }
        // Another user may have taken the instalments while the lock was free. The marks are
        // committed by then and stay, so the session is reloaded even though nothing is posted.
        if (!bloccoScadenze(true)) {
            ui::warning(QStringLiteral("Attenzione: una o più scadenze tra quelle selezionate è già in editazione da "
                                       "parte di un altro utente"));
            fine();
            RiapriSessione(segnalibro);
            return;
        }
    }
    // Built after the marking, so that the preview reads the rows just marked.
    TContPagForm f(this, m_dm, m_sessione, m_modo.tipo);
    f.Distinta = true;
    if (!f.CaricaAnteprima()) {
        ui::warning(QStringLiteral("Non è stata individuata nessuna scadenza contabilizzabile nella distinta corrente"));
        fine();
        RiapriSessione(segnalibro);
        return;
    }
    ui::execModal(&f);
    if (f.ContabilizzazioneEffettuata()) {
        // The live instalments have their marks with the entries; the
        // snapshots' rows of those instalments get them too.
        try {
            // Unlike the marking above, this update has no condition on CODICETESTATA: the rows of
            // a posted instalment change in each snapshot that holds it. The key of the entry
            // comes from the session row and may be null, as for a group head, which carries the
            // mark without a key.
            db::WriteScope w(a);
            db::Query q(a, &w.transaction(),
                        QStringLiteral("UPDATE ") + m_modo.tabellaRigheStorico()
                            + QStringLiteral(" A SET A.CONTABILIZZATO=1, A.ID_CONTABILIZZATO=(SELECT C.ID_CONTABILIZZATO "
                                             "FROM EDITASCA C WHERE C.CODICESESSIONE=:S AND "
                                             "C.CODICEINTERNO=A.CODICEINTERNO) WHERE A.CODICEINTERNO IN(SELECT "
                                             "B.CODICEINTERNO FROM EDITASCA B WHERE B.CODICESESSIONE=:S AND "
                                             "B.CONTABILIZZATO=1)"));
            q.bind(QStringLiteral("S"), m_sessione);
            q.exec();
            w.commit();
        } catch (const db::Error &e) {
            // A failure here does not undo the entries already posted: the user is told, and the
            // reload and the release of the locks still follow.
            ui::error(QStringLiteral("Errore interno durante l'aggiornamento dello storico:\r") + e.message());
        }
    }
    RiapriSessione(segnalibro);
    fine();
}
