/*
 * Runs the invoice posting in two steps, an analysis and then the writing, both driven by the
 * object's document type and mode. The analysis reads the filter's invoices one at a time, has the
 * engine examine each, and sorts the results into preview rows, memo lines, counts and the
 * prepared documents. Those prepared documents are what the second step takes, so it must run
 * after an analysis made in the same mode. Each step builds its own engine; the object keeps only
 * its settings and a reference to the data module, which must outlive it. A database error ends
 * the analysis, while a failed posting costs only its own document.
 */
#include "posting/ContabilizzazioneFatture.h"

#include "ledger/RifiutiLeggibili.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "posting/FattureDelFiltro.h"

#include <cmath>

namespace posting {

namespace {

// The final 0 of the pattern keeps a count of zero visible as "0".
QString conteggio(qint64 n) { return fmt::formatFloat(QStringLiteral("###,##0"), double(n)); }

// Carries its own leading dash because it goes straight into the memo, not through the helper that
// adds one.
const QString MsgEffettiDaRegistrare = QStringLiteral(
    "- Documento contabilizzato con effetti non contabilizzati: contabilizzarli con \"Solo Effetti\"");

} // namespace

ContabilizzazioneFatture::ContabilizzazioneFatture(ledger::TDataModuleQuadrel &dataModule,
                                                   enum TContabilizzazioneDoc::TipoDocumenti tipo, Modalita modalita,
                                                   bool controlloTotaleRate)
    : m_dm(dataModule), m_tipo(tipo), m_modalita(modalita), m_controlloTotaleRate(controlloTotaleRate)
{
}

// Called on every new engine before its first use, so that analysis and posting work under the
// same type, mode and instalment total check.
void ContabilizzazioneFatture::prepara(TContabilizzazioneDoc &motore) const
{
    motore.SettaTipoDocumenti(m_tipo);
    motore.SettaModalita(m_modalita);
    motore.ControlloTotaleRate = m_controlloTotaleRate;
}

QString ContabilizzazioneFatture::intestazione(const QString &nDocumento, const QDate &data, const QString &linea,
                                               const QString &fornitore) const
{
    QString t = QStringLiteral("Doc. n° ") + nDocumento + QStringLiteral(" del ") + fmt::dateToStr(data) +
                QStringLiteral(", linea ") + linea;
    // The supplier is named for purchases only; for the other documents the argument is ignored.
    if (m_tipo == TContabilizzazioneDoc::Acquisti)
        t += QStringLiteral(" (forn. ") + fornitore + ")";
    return t;
}

QString ContabilizzazioneFatture::TestoTotaleDocumenti(Modalita modalita, qint64 pronti, qint64 conEffetti)
{
    if (modalita == Modalita::DocumentiEdEffetti)
        return QStringLiteral("Totale documenti per i quali è possibile la contabilizzazione: ") + conteggio(pronti) +
               QStringLiteral(" (di cui ") + conteggio(conEffetti) + QStringLiteral(" con effetti)");
    if (modalita == Modalita::SoloDocumenti)
        return QStringLiteral("Totale documenti per i quali è possibile la contabilizzazione: ") + conteggio(pronti);
    // Reached by "Solo Effetti" alone, where the count of ready documents is never raised and so
    // is not shown.
    return QStringLiteral("Totale effetti per i quali è possibile la contabilizzazione: ") + conteggio(conEffetti);
}

EsitoAnalisiFatture ContabilizzazioneFatture::Analizza(const FiltroFatture &filtro,
                                                       const platform::Interlocutore &io) const
{
    EsitoAnalisiFatture e;
    QStringList &memo = e.Memo;
    memo << QStringLiteral("Inizio analisi documenti");
    // Writes one block of the memo: a blank line, the document's heading, the title if there is
    // one, then one dashed line per finding.
    auto nomina = [&memo](const QString &intestazione, const QString &titolo, const QStringList &voci) {
        memo << QString() << intestazione;
        if (!titolo.isEmpty())
            memo << titolo;
        for (const QString &v : voci)
            memo << QStringLiteral("- ") + v;
    };
    try {
        TContabilizzazioneDoc motore(nullptr, &m_dm);
        prepara(motore);
        FattureDelFiltro fatture(m_dm.Archivio(), filtro);
        const int totale = fatture.Totale();
        int k = 0;
        FatturaDelFiltro f;
        while (fatture.Prossima(f)) {
            ++k;
            // Invoices skipped further down count too, so the bar follows the position in the
            // filter: the first of 3 gives 33, the last 100. The cast avoids an integer division,
            // and a total of zero gives 0.
            io.Avanza(totale > 0 ? int(std::lround(double(k) / totale * 100)) : 0);
            const QString titolo = intestazione(f.NDocumento.trimmed(), f.DataDocumento, f.Linea.trimmed(),
                                                f.CodiceFornitore.trimmed());
            // In "Solo Documenti" a posted invoice is skipped silently: the mode is tested first,
            // so the engine is not even asked about its bills.
            if (!DaAnalizzare(f.Registrato)) {
                // A posting cut short after the invoice's entry left its bills
                // unposted: this mode no longer offers the invoice, so it is
                // named here for "Solo Effetti".
                if (m_modalita == Modalita::DocumentiEdEffetti && motore.EffettiDaRegistrare(QString::number(f.ID))) {
                    memo << QString() << titolo << MsgEffettiDaRegistrare;
                    ++e.EffettiSospesi;
                }
                continue;
            }
            AnteprimaDocumento anteprima = motore.AnalizzaDocumento(QString::number(f.ID));
            // Comes before any count or memo line: in "Solo Effetti" an invoice without bills
            // leaves no trace, even if the engine found errors in it.
            if (!DaElencare(anteprima))
                continue;
            const bool effetti = anteprima.ConEffetti();
            RigaAnteprimaFattura riga;
            riga.Id = f.ID;
            // Only documents without errors enter the ready and bills counts. With both modes
            // combined, a clean invoice with bills raises both; in "Solo Effetti" it raises the
            // bills count alone. When there are errors, the warnings stay in the row but are not
            // written to the memo.
            if (anteprima.Errori.isEmpty()) {
                if (m_modalita != Modalita::SoloDocumenti && effetti) {
                    riga.ConRegEffetti = true;
                    ++e.ConEffetti;
                }
                if (m_modalita != Modalita::SoloEffetti)
                    ++e.Pronti;
                if (!anteprima.Avvisi.isEmpty()) {
                    riga.Stato = StatoAnteprima::ConAvvisi;
                    nomina(titolo, QStringLiteral("Avvisi (non bloccanti):"), anteprima.Avvisi);
                    ++e.ConAvvisi;
                }
            } else {
                riga.Stato = StatoAnteprima::ConAnomalie;
                nomina(titolo, QStringLiteral("Anomalie:"), anteprima.Errori);
                ++e.ConAnomalie;
            }
            // Copied, not moved, because the whole preview is handed to the prepared list just
            // below.
            riga.Info = anteprima.Info;
            riga.Avvisi = anteprima.Avvisi;
            riga.Errori = anteprima.Errori;
            e.Righe.push_back(std::move(riga));
            // The state is read from the stored row since the local one has been moved from.
            // Documents with warnings are prepared as well; only anomalies keep one out.
            if (e.Righe.back().Stato != StatoAnteprima::ConAnomalie)
                e.Preparati.push_back(std::move(anteprima));
        }
        fatture.Chiudi();
    } catch (const db::Error &x) {
        // Emptied so that a partial analysis cannot be posted. The early return also leaves out
        // the closing lines that declare the analysis finished.
        e.Preparati.clear();
        e.Errore = x.message();
        return e;
    }

    memo << QString() << QStringLiteral("Analisi documenti terminata")
         << QStringLiteral("> Totale documenti con avvisi: ") + conteggio(e.ConAvvisi)
         << QStringLiteral("> Totale documenti con anomalie: ") + conteggio(e.ConAnomalie);
    if (m_modalita != Modalita::SoloEffetti)
        memo << QStringLiteral("> Totale documenti pronti per la contabilizzazione: ") + conteggio(e.Pronti);
    if (m_modalita != Modalita::SoloDocumenti)
        memo << QStringLiteral("> Totale documenti con effetti da contabilizzare: ") + conteggio(e.ConEffetti);
    if (e.EffettiSospesi > 0)
        memo << QStringLiteral("> Totale documenti già contabilizzati con effetti da contabilizzare con \"Solo "
                               "Effetti\": ") +
                    conteggio(e.EffettiSospesi);
    return e;
}

std::optional<EsitoContabilizzazioneFatture>
ContabilizzazioneFatture::Contabilizza(std::vector<AnteprimaDocumento> &preparati,
                                       const platform::Interlocutore &io) const
{
    if (preparati.empty()) {
        io.Avvisa(QStringLiteral("Nessun documento da contabilizzare"));
        return std::nullopt;
    }
    if (!io.Chiedi(QStringLiteral("Avviare la contabilizzazione?")))
        return std::nullopt;
    EsitoContabilizzazioneFatture e;
    io.Avanza(0);
    TContabilizzazioneDoc motore(nullptr, &m_dm);
    prepara(motore);
    const int n = int(preparati.size());
    for (int k = 0; k < n; ++k) {
        // Dividing by n - 1 spreads the steps from 0 to 100: five documents give 0, 25, 50, 75,
        // 100. The value is sent before the document is written, and a single document stays at 0,
        // which also avoids dividing by zero.
        io.Avanza(n > 1 ? int(std::lround(double(k) / (n - 1) * 100)) : 0);
        AnteprimaDocumento &r = preparati[size_t(k)];
        try {
            // The document goes first and its bills after, in one try block: if the document
            // fails, its bills are not attempted. If only the bills fail, the document has already
            // been counted as generated, so one invoice can add one to each total.
            if (m_modalita != Modalita::SoloEffetti) {
                motore.ScriviRegistrazioneDocumento(r);
                ++e.Generate;
            }
            if (m_modalita != Modalita::SoloDocumenti && r.ConEffetti()) {
                motore.ScriviRegistrazioneEffetti(r);
                ++e.Generate;
            }
        } catch (const std::exception &x) {
            ++e.Fallite;
            // In "Solo Effetti" the heading comes from the bills' entry; otherwise from the
            // document's, even when it was the bills that failed.
            const ledger::TPNota &p = m_modalita == Modalita::SoloEffetti ? r.Effetti.PNota : r.Documento.PNota;
            e.Memo << QString() << intestazione(p.NDocumento, p.DataDocumento, p.LineaDocumento, r.Info.CodiceSoggetto)
                   << QStringLiteral("Anomalie:");
            // Null for an exception that is not a database error; its what() text is then used.
            const auto *d = dynamic_cast<const db::Error *>(&x);
            // A number or text too long for its field: which, and its
            // limit, not the database's words.
            const QString lungo = d ? ledger::TestoTroppoLungo(*d) : QString();
            if (!lungo.isEmpty())
                e.Memo << lungo + QStringLiteral(": correggere il documento e contabilizzarlo di nuovo");
            else
                e.Memo << (d ? d->message() : QString::fromStdString(x.what()));
        }
    }
    e.Memo << QString() << QStringLiteral("Contabilizzazione terminata")
           << QStringLiteral("> Totale registrazioni generate: ") + conteggio(e.Generate)
           << QStringLiteral("> Totale registrazioni fallite: ") + conteggio(e.Fallite);
    // Returned even when every document failed; the caller learns that from the counts, since
    // nullopt means that nothing was started.
    return e;
}

} // namespace posting
