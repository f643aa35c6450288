/*
 * Stores a computed VAT summary for one register, year and period in RIASSIVA, replacing the rows
 * already there. The stored rows are read in a short transaction and compared with the summary,
 * and the outcome decides whether to stop, ask the user or write. The write runs in a second
 * transaction, which first reads the rows again and goes on only if they are still those the
 * decision was based on. Otherwise the attempt gives no result and the public entry point starts
 * over from a fresh read. Old rows are deleted and new ones inserted in one unit, so a failure
 * leaves the previous summary in place.
 */
#include "fiscal/CheckRiassIva.h"

#include "fiscal/TestoRiepilogoIva.h"

#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"

#include <algorithm>

namespace fiscal {

using namespace riepilogo;

namespace {

// Shared by the SELECT and the DELETE, so the rows removed are chosen by the same key as the rows
// compared. Its four parameters are filled by bindPeriodo.
const char *const kCondizioniRiassIva =
    " WHERE ANNO=:ANNO AND MESE=:MESE AND TIPOREGISTRO=:TIPO AND NUMEROREGISTRO=:NUMERO";

void bindPeriodo(db::Query &q, int chiave, int anno, int mese)
{
    // Year and month are bound as zero-padded text: year 2024 and month 3 give "2024" and "03".
    // Reading, deleting and inserting all pass through here, so a stored row is found again under
    // the same key.
    q.bind(QStringLiteral("ANNO"), QString::number(anno).rightJustified(4, QLatin1Char('0')));
    q.bind(QStringLiteral("MESE"), QString::number(mese).rightJustified(2, QLatin1Char('0')));
    q.bind(QStringLiteral("TIPO"), QString(CodiceRegIva(chiave)));
    q.bind(QStringLiteral("NUMERO"), NumeroRegIva(chiave));
}

} // namespace

namespace {

// Runs in the caller's transaction, so the same read serves both the first look and the recheck
// inside the write. The order on CODICEIVA and then ID is fixed because stesseRighe compares the
// two lists position by position.
std::vector<RigaRiassIva> leggiRighe(db::Database &archivio, db::Transaction &t, int chiaveRegistro, int anno,
                                     int primoMese)
{
    db::Query q(archivio, &t,
                db::Sql::Composta(QStringLiteral("SELECT CODICEIVA, ALIQUOTA, DESCRIZIONEIVA, PERCINDETRAIBILITA, IMPONIBILE, IMPOSTA, "
                               "IMPOSTADETRAIBILE, IMPOSTADETRAIBILEPERC, LIQUIDAZIONEEFFETTUATA, BLOCCO FROM RIASSIVA") +
                    QLatin1String(kCondizioniRiassIva) + QStringLiteral(" ORDER BY CODICEIVA, ID")));
    bindPeriodo(q, chiaveRegistro, anno, primoMese);
    std::vector<RigaRiassIva> righe;
    for (q.open(); !q.eof(); q.next()) {
        RigaRiassIva r;
        r.CodiceIva = testo(q.value(QStringLiteral("CODICEIVA")));
        r.Aliquota = q.asImporto(QStringLiteral("ALIQUOTA"));
        r.DescrizioneIva = testo(q.value(QStringLiteral("DESCRIZIONEIVA")));
        r.PercIndetraibilita = q.asImporto(QStringLiteral("PERCINDETRAIBILITA"));
        r.Imponibile = q.asImporto(QStringLiteral("IMPONIBILE"));
        r.Imposta = q.asImporto(QStringLiteral("IMPOSTA"));
        r.ImpostaDetraibile = q.asImporto(QStringLiteral("IMPOSTADETRAIBILE"));
        r.ImpostaDetraibilePerc = q.asImporto(QStringLiteral("IMPOSTADETRAIBILEPERC"));
        r.LiquidazioneEffettuata = int(q.asInt(QStringLiteral("LIQUIDAZIONEEFFETTUATA")));
        r.Blocco = int(q.asInt(QStringLiteral("BLOCCO")));
        righe.push_back(r);
    }
    q.close();
    return righe;
}

// Stricter than RiassIvaVariato: the description and both marks count too, so a lock set in the
// meantime is noticed even when no amount moved. Lists of different length compare as different,
// since both end iterators are passed.
bool stesseRighe(const std::vector<RigaRiassIva> &a, const std::vector<RigaRiassIva> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RigaRiassIva &x, const RigaRiassIva &y) {
        return x.CodiceIva == y.CodiceIva && x.Aliquota == y.Aliquota && x.DescrizioneIva == y.DescrizioneIva &&
               x.PercIndetraibilita == y.PercIndetraibilita && x.Imponibile == y.Imponibile &&
               x.Imposta == y.Imposta && x.ImpostaDetraibile == y.ImpostaDetraibile &&
               x.ImpostaDetraibilePerc == y.ImpostaDetraibilePerc &&
               x.LiquidazioneEffettuata == y.LiquidazioneEffettuata && x.Blocco == y.Blocco;
    });
}

} // namespace

// The transaction is over before the rows are returned, so it does not stay open while the user is
// being asked.
std::vector<RigaRiassIva> LeggiRiassIva(db::Database &archivio, int chiaveRegistro, int anno, int primoMese)
{
    db::TransactionParams par;
    par.readOnly = true;
    db::Transaction t(archivio, par);
    t.start();
    std::vector<RigaRiassIva> righe = leggiRighe(archivio, t, chiaveRegistro, anno, primoMese);
    t.commit();
    return righe;
}

// Matches by code, so the order of the two lists does not matter. The size test covers computed
// codes with no stored row: with distinct codes, stored 10 and 20 against computed 10 and 30 have
// equal sizes, but 20 finds no entry and the summary counts as changed.
bool RiassIvaVariato(const std::vector<RigaRiassIva> &memorizzate, const ArrayOfDatiRiepilogoIVA &riepilogo)
{
    if (memorizzate.size() != riepilogo.size())
        return true;
    for (const RigaRiassIva &m : memorizzate) {
        auto e = std::find_if(riepilogo.begin(), riepilogo.end(),
                              [&](const TDatiRiepilogoIVA &x) { return x.CodiceIva == m.CodiceIva; });
        if (e == riepilogo.end())
            return true;
        if (m.Aliquota != e->Aliquota || m.PercIndetraibilita != e->PercIndetraibilita ||
            m.Imponibile != e->Imponibile || m.Imposta != e->Imposta || m.ImpostaDetraibile != e->DetraibileMetodo1 ||
            m.ImpostaDetraibilePerc != e->DetraibileMetodo0)
            return true;
    }
    return false;
}

CheckRiassIva::Esito CheckRiassIva::Esegui(int chiaveRegistro, int anno, int primoMese,
                                           const ArrayOfDatiRiepilogoIVA &riepilogo,
                                           const platform::Interlocutore &interlocutore)
{
    // There is no limit on attempts. Each one reads the rows anew, so the user may be asked again.
    for (;;) {
        if (const std::optional<Esito> e = tenta(chiaveRegistro, anno, primoMese, riepilogo, interlocutore))
            return *e;
    }
}

std::optional<CheckRiassIva::Esito> CheckRiassIva::tenta(int chiaveRegistro, int anno, int primoMese,
                                                         const ArrayOfDatiRiepilogoIVA &riepilogo,
                                                         const platform::Interlocutore &interlocutore)
{
    // This read is outside the try block: a database error here reaches the caller as an
    // exception, not as Esito::Errore.
    const std::vector<RigaRiassIva> memorizzate = LeggiRiassIva(m_db, chiaveRegistro, anno, primoMese);
    // A single locked row locks the whole summary of the period.
    const bool bloccato = std::any_of(memorizzate.begin(), memorizzate.end(),
                                      [](const RigaRiassIva &r) { return r.Blocco == 1; });
    // With nothing stored this is a first consolidation, written without a question. An empty
    // computed summary against stored rows does count as changed, and once confirmed it leaves the
    // period without rows.
    const bool variato = !memorizzate.empty() && RiassIvaVariato(memorizzate, riepilogo);
    if (variato && bloccato) {
        interlocutore.Avvisa(
            QStringLiteral("Il riassunto IVA è variato rispetto alla versione definitiva. Non verrà però modificato"));
        return Esito::VariatoBloccato;
    }
    if (variato && !interlocutore.Chiedi(QStringLiteral("Il riassunto IVA è variato rispetto alla versione salvata: "
                                                        "procedere con l'aggiornamento?")))
        return Esito::NonConfermato;

    try {
        db::WriteScope w(m_db);
        // The decision holds for the rows it was taken on: another user may
        // have locked or rewritten them since (while the question was on
        // screen). Then it is taken again on what is stored now.
        if (!stesseRighe(leggiRighe(m_db, w.transaction(), chiaveRegistro, anno, primoMese), memorizzate))
            return std::nullopt;
        // The delete comes before the inserts because the old rows would clash with the new ones
        // on the unique key.
        if (!memorizzate.empty()) {
            db::Query del(m_db, &w.transaction(), db::Sql::Composta(QStringLiteral("DELETE FROM RIASSIVA") + QLatin1String(kCondizioniRiassIva)));
            bindPeriodo(del, chiaveRegistro, anno, primoMese);
            del.exec();
        }
        db::Query ins(m_db, &w.transaction(),
                      u"INSERT INTO RIASSIVA(ID, ANNO, MESE, TIPOREGISTRO, NUMEROREGISTRO, CODICEIVA, "
                       "ALIQUOTA, DESCRIZIONEIVA, PERCINDETRAIBILITA, IMPONIBILE, IMPOSTA, "
                       "IMPOSTADETRAIBILE, IMPOSTADETRAIBILEPERC, DATAULTIMOAGGIORNAMENTO, "
                       "LIQUIDAZIONEEFFETTUATA, BLOCCO) VALUES (GEN_ID(IDRIASSIVACOUNTER,1), :ANNO, "
                       ":MESE, :TIPO, :NUMERO, :CODICEIVA, :ALIQUOTA, :DESCRIZIONEIVA, "
                       ":PERCINDETRAIBILITA, :IMPONIBILE, :IMPOSTA, :IMPOSTADETRAIBILE, "
                       ":IMPOSTADETRAIBILEPERC, CURRENT_DATE, :LIQUIDAZIONEEFFETTUATA, :BLOCCO)");
        for (const TDatiRiepilogoIVA &e : riepilogo) {
            // A changed summary starts with both marks at 0. A row with Blocco 1 cannot lose its
            // lock this way, as that case has already returned.
            int liquidazione = 0, blocco = 0;
            if (!variato) {
                // An unchanged summary keeps the marks its stored rows carry.
                for (const RigaRiassIva &m : memorizzate)
                    if (m.CodiceIva == e.CodiceIva) {
                        liquidazione = m.LiquidazioneEffettuata;
                        blocco = m.Blocco;
                        break;
                    }
            }
            bindPeriodo(ins, chiaveRegistro, anno, primoMese);
            ins.bind(QStringLiteral("CODICEIVA"), e.CodiceIva);
            ins.bind(QStringLiteral("ALIQUOTA"), e.Aliquota);
            // Since the comparison ignores descriptions, a reworded one is stored here without the
            // user being asked.
            ins.bind(QStringLiteral("DESCRIZIONEIVA"), e.Descrizione);
            ins.bind(QStringLiteral("PERCINDETRAIBILITA"), e.PercIndetraibilita);
            ins.bind(QStringLiteral("IMPONIBILE"), e.Imponibile);
            ins.bind(QStringLiteral("IMPOSTA"), e.Imposta);
            ins.bind(QStringLiteral("IMPOSTADETRAIBILE"), e.DetraibileMetodo1);
            ins.bind(QStringLiteral("IMPOSTADETRAIBILEPERC"), e.DetraibileMetodo0);
            ins.bind(QStringLiteral("LIQUIDAZIONEEFFETTUATA"), liquidazione);
            ins.bind(QStringLiteral("BLOCCO"), blocco);
            ins.exec();
        }
        w.commit();
    } catch (const db::Error &e) {
        // Another user stored the period's first summary while this one
        // wrote it: the summary's unique key refuses the second copy, and
        // the decision is taken again on what that user stored (once it is
        // there to read: a summary that clashes with itself is an error).
        bool altrui = false;
        // Only a first write can be retried this way. With rows already stored, the same violation
        // is reported as an error.
        if (memorizzate.empty() && (e.hasCode(db::code::uniqueKeyViolation) || e.hasCode(db::code::noDup))) {
            try {
                // The write scope has already been left, so this reads in a new transaction. If
                // the read fails too, altrui stays false and the original error is the one shown.
                altrui = !LeggiRiassIva(m_db, chiaveRegistro, anno, primoMese).empty();
            } catch (const db::Error &) {
            }
        }
        if (altrui)
            return std::nullopt;
        interlocutore.Errore(db::messaggioPasso(QStringLiteral("Errore interno durante il consolidamento del riassunto IVA:\n"), e));
        return Esito::Errore;
    }
    return Esito::Scritto;
}

} // namespace fiscal
