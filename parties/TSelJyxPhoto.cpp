/*
 * Lets the user pick a photo in an external viewer, with a row of JYXVIEWERCALL as the channel
 * between the two programs. SelezionaFoto inserts the row, runs the viewer with the row's ID,
 * reads the chosen photo back from the same row and builds its path into FotoScelta. The session
 * must be set first. The database steps share one transaction object, and each starts and ends it
 * itself. A missing session, a failed insert or a viewer that does not start throws; a run without
 * a usable choice returns false.
 */
#include "parties/TSelJyxPhoto.h"

#include "framework/session/TTabXForm.h"
#include "parties/ProgrammaEsterno.h"
#include "platform/core/Paths.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QFileInfo>

#include <stdexcept>

namespace parties {

namespace {
[[noreturn]] void errore(const QString &m) { throw std::runtime_error(m.toStdString()); }
} // namespace

TSelJyxPhoto::TSelJyxPhoto(QObject *owner) : QObject(owner) {}

TSelJyxPhoto::~TSelJyxPhoto() = default;

QString TSelJyxPhoto::ProgrammaViewer()
{
    return platform::findCaseInsensitive(platform::hostFolder() + QStringLiteral("JyxScanViewer"));
}

QString TSelJyxPhoto::ComponiPercorso(const QString &cartella, const QString &nomeFile)
{
    // Without a folder or a name there is no path, and SelezionaFoto treats the empty result as no
    // choice.
    if (cartella.isEmpty() || nomeFile.isEmpty())
        return {};
    QString percorso = cartella;
    if (!percorso.endsWith(QLatin1Char('/')) && !percorso.endsWith(QLatin1Char('\\')))
        // A folder written the Windows way (the viewer's side may store it so)
        // keeps its own separator.
        percorso += percorso.contains(QLatin1Char('\\')) && !percorso.contains(QLatin1Char('/')) ? QLatin1Char('\\')
                                                                                                   : QLatin1Char('/');
    percorso += nomeFile;
    // Only a name without a suffix gets one: "C:\foto" and "a" give "C:\foto\a.jpg", while "/foto"
    // and "a.png" give "/foto/a.png". Whatever follows the last dot counts as suffix, so "a.1"
    // stays as it is.
    if (QFileInfo(nomeFile).suffix().isEmpty())
        percorso += QStringLiteral(".jpg");
    return percorso;
}

db::Transaction &TSelJyxPhoto::transazione()
{
    // Created at first use because it needs the session's database, which the constructor does not
    // receive.
    if (!m_tr)
        m_tr = std::make_unique<db::Transaction>(m_sessione->IBDatabase1, db::TransactionParams::concurrencyNoWait());
    return *m_tr;
}

bool TSelJyxPhoto::SelezionaFoto()
{
    if (!m_sessione)
        errore(QStringLiteral("Sessione non impostata"));
    const qint64 chiamata = InserisciChiamata();
    if (!EseguiViewer(chiamata))
        return false;
    // In view-only mode success means the viewer ended well; FotoScelta stays empty, as
    // EseguiViewer has cleared it.
    if (SoloVisualizzazione)
        return true;
    const qint64 foto = LeggiFotoScelta(chiamata);
    if (foto <= 0)
        return false;
    const QString percorso = PercorsoFoto(foto);
    if (percorso.isEmpty())
        return false;
    FotoScelta = percorso;
    return true;
}

qint64 TSelJyxPhoto::InserisciChiamata()
{
    db::Transaction &tr = transazione();
    tr.start();
    qint64 id = 0;
    try {
        db::Query q(m_sessione->IBDatabase1, &tr,
                    u"INSERT INTO JYXVIEWERCALL(\n  ID,\n  DATAORA,\n  OPERATORE,\n  CODICEITEM\n"
                     "  ,ESTENSIONECODICE\n  ,IDFOTOSCELTA\n)\nVALUES(\n"
                     "  GEN_ID(ID_JYXVIEWERCALL_COUNTER,1),\n  CURRENT_TIMESTAMP,\n  :OPERATORE,\n"
                     "  :CODICEITEM\n  ,:ESTENSIONECODICE\n  ,:IDFOTOSCELTA\n)\nRETURNING\n  ID");
        q.bind(QStringLiteral("OPERATORE"), m_sessione->GetNumUser());
        q.bind(QStringLiteral("CODICEITEM"), CodiceItem.isEmpty() ? QVariant() : QVariant(CodiceItem));
        q.bind(QStringLiteral("ESTENSIONECODICE"),
               EstensioneCodice.isEmpty() ? QVariant() : QVariant(EstensioneCodice));
        // -1 marks a view-only call; otherwise the column starts null and is read back after the
        // viewer ends.
        q.bind(QStringLiteral("IDFOTOSCELTA"), SoloVisualizzazione ? QVariant(-1) : QVariant());
        q.exec();
        id = q.value(QStringLiteral("ID")).toLongLong();
    } catch (const db::Error &e) {
        // Ended before throwing, because the same transaction object is started again at the next
        // use.
        tr.commit(); // nothing of it was written
        errore(QStringLiteral("Fallito inserimento record JYXVIEWERCALL\r") + e.message());
    }
    // Committed before the viewer starts, so that it sees the row.
    tr.commit();
    return id;
}

bool TSelJyxPhoto::EseguiViewer(qint64 chiamata)
{
    // Drops the previous choice, so a run that fails or is abandoned cannot leave an old path
    // behind.
    FotoScelta.clear();
    const QString programma = ProgrammaViewer();
    // A viewer that is not installed gives a quiet false, whereas one that is present but does not
    // start throws.
    if (!QFileInfo(programma).isFile())
        return false;
    parties::Programma p;
    p.percorso = programma;
    p.argomenti = {QStringLiteral("Utente=%1").arg(m_sessione->GetNumUser()),
                   QStringLiteral("Ditta=%1").arg(m_sessione->DittaCorrente),
                   QStringLiteral("JyxViewerCall=%1").arg(chiamata)};
    p.titolo = QStringLiteral("Foto");
    p.testo = QStringLiteral("Scelta della foto in corso...");
    p.tempoMassimoSecondi = TempoMassimoSecondi;
    const parties::EsitoProgramma e = parties::EseguiEAttendi(p);
    if (!e.avviato)
        errore(QStringLiteral("Errore indefinito durante l'esecuzione di %1").arg(programma));
    if (e.scaduto)
        ui::warning(QStringLiteral("Il visualizzatore delle foto non ha terminato entro %1 secondi ed è stato chiuso.")
                        .arg(TempoMassimoSecondi));
    // A non-zero exit code counts as no selection: the row is then not read, even if the viewer
    // wrote a photo into it.
    return e.terminato && e.codiceUscita == 0;
}

qint64 TSelJyxPhoto::LeggiFotoScelta(qint64 chiamata)
{
    db::Transaction &tr = transazione();
    // Started only after the viewer has ended. A concurrency transaction sees the data as
    // committed at its start, so one opened earlier would miss the viewer's update.
    tr.start();
    qint64 foto = 0;
    {
        // The inner block destroys the query before its transaction is rolled back. Nothing was
        // written, so a rollback is enough.
        db::Query q(m_sessione->IBDatabase1, &tr,
                    u"SELECT\n  IDFOTOSCELTA\nFROM\n  JYXVIEWERCALL\nWHERE\n  ID=:ID");
        q.bind(QStringLiteral("ID"), chiamata);
        q.open();
        if (!q.eof())
            foto = q.asInt(QStringLiteral("IDFOTOSCELTA"));
    }
    tr.rollback();
    return foto;
}

QString TSelJyxPhoto::PercorsoFoto(qint64 foto)
{
    db::Transaction &tr = transazione();
    tr.start();
    QString percorso;
    {
        db::Query q(m_sessione->IBDatabase1, &tr,
                    u"SELECT\n  NOMEFILE\n  ,PERCORSOFOTO\nFROM\n  JYXITEMPHOTO\nWHERE\n  ID=:ID");
        q.bind(QStringLiteral("ID"), foto);
        q.open();
        // A photo ID without a row leaves the path empty, which makes SelezionaFoto return false.
        if (!q.eof())
            percorso = ComponiPercorso(q.asString(QStringLiteral("PERCORSOFOTO")), q.asString(QStringLiteral("NOMEFILE")));
    }
    tr.rollback();
    return percorso;
}

} // namespace parties
