/*
 * Turns the instalments of one editing session into ledger entries and marks those instalments as
 * posted. CaricaAnteprima reads the candidates, Verifica refuses or accepts them and fills the
 * payment reason, Componi builds the entries in memory from the rows and that reason, and Scrivi
 * stores entries and marks together. Componi and Scrivi pair an entry with its row by position, so
 * the same rows in the same order must pass through both. The mode, the emission flag and Distinta
 * decide which state column and which tables are used; both the preview and the write derive them
 * afresh, so they must not change in between.
 */
#include "schedule/ContabilizzazionePagamenti.h"

#include "ledger/ScritturaRegistrazioni.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "schedule/BlocchiSessioni.h"
#include "schedule/ContabilizzaComune.h"
#include "schedule/RiportoInVivo.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TScritturaScadenze.h"
#include "schedule/VisteScadenze.h"

namespace schedule {

using namespace contabilizza;

namespace {

// "D" gives "A"; whatever else comes in, an empty side included, gives "D".
QString opposto(const QString &segno) { return segno == QLatin1String("D") ? QStringLiteral("A") : QStringLiteral("D"); }

// Takes the reason by value, so that RimborsoNotaCredito changes a copy: the caller's reason stays
// as it was for the collections of the same run. Verifica and Componi both go through here, so a
// credit note is checked with the same reason it is posted with.
CausalePagamento diNotaCredito(CausalePagamento c)
{
    RimborsoNotaCredito(c);
    return c;
}

} // namespace

ContabilizzazionePagamenti::ContabilizzazionePagamenti(ledger::TDataModuleQuadrel &dm, const ModoScadenze &modo,
                                                       qint64 sessione, bool storico, bool emissione)
    : m_dm(dm), m_modo(modo), m_sessione(sessione), m_storico(storico), m_emissione(emissione)
{
}

bool ContabilizzazionePagamenti::ControlloSuEmissione() const
{
    // In the emission mode a customer run answers here without reading the setting; for suppliers
    // the flag has no effect and the setting alone decides.
    if (!m_modo.fornitori() && m_emissione)
        return true;
    return m_dm.Sessione()->ValoreTabX(QStringLiteral("TipoControlloContabScad"), false) == QLatin1String("1");
}

// A party's account counts as coded only as a sottoconto: a mastro or conto
// of the chart takes no postings.
std::vector<RigaAnteprima> ContabilizzazionePagamenti::CaricaAnteprima()
{
    // The alias of the table that holds the posted mark, and outside Distinta the state too: E is
    // the live instalment, A the session copy. E is joined further down for a historic run or for
    // Distinta, so a condition on E must stay within those cases.
    const QString s = m_storico ? QStringLiteral("E") : QStringLiteral("A");
    const QString stato = ControlloSuEmissione() ? QStringLiteral("EMESSARICHIESTAPAGAMENTO") : QStringLiteral("PAGATO");
    // The party and its account come through left joins, so a row lacking either still reaches the
    // preview and Verifica can name it. The test on D.TIPO sits in the join and not in the WHERE
    // for the same reason: an account of another level gives a null CONTO_CODIFICATO instead of
    // dropping the row.
    QString sql = QStringLiteral(
                      "SELECT\n  A.DATADOCUMENTO,\n  A.NUMERODOCUMENTO,\n  A.LINEADOCUMENTO,\n  B.RAGSOC,\n"
                      "  A.IMPORTORATA,\n  A.DATASCADENZA,\n  C.DESCRIZIONE AS TIPOPAG,\n  A.CODICEPAGAMENTO,\n"
                      "  A.NUMERORATA,\n  A.CODICEPERSONA,\n  B.CODICE AS SOGGETTO_CODIFICATO,\n  B.CONTO,\n  A.NOTE,\n"
                      "  A.CODICEINTERNO,\n  D.CODICE AS CONTO_CODIFICATO,\n  A.CODICEINTRAGGRUPP,\n"
                      "  COALESCE(A.TIPODOC,0) AS TIPODOC\nFROM\n  EDITASCA A\n"
                      "  LEFT JOIN ")
                  + m_modo.tabellaSoggetti()
                  + QStringLiteral(" B ON A.CODICEPERSONA=B.CODICE\n  LEFT JOIN TIPIPAG C ON A.TIPOPAGAMENTO=C.CODICE\n"
                                   "  LEFT JOIN PCONTI D ON B.CONTO=D.CODICE AND D.TIPO=3\n");
    if (m_storico || Distinta)
        sql += QStringLiteral("  LEFT JOIN ") + m_modo.tabellaScadenze()
               + QStringLiteral(" E ON A.CODICEINTERNO=E.CODICEINTERNO\n");
    // A positive CODICEINTRAGGRUPP is the key of the group head an instalment belongs to. Such
    // members are left out, so a group is posted once, through its head (negative value);
    // instalments outside a group (zero or null) come in on their own.
    sql += QStringLiteral("WHERE\n  A.CODICESESSIONE=:S\n  AND\n  COALESCE(A.CODICEINTRAGGRUPP,0)<=0\n  AND\n  ");
    // When the state is the issued one, Distinta adds no condition on it: the slip's rows come in
    // whether issued or not, as long as they are not posted.
    if (Distinta) {
        // The slip's rows paid (or issued) and those still without the
        // state, which the posting gives them; a bill the bank returned
        // unpaid after the snapshot was stored is no collection.
        if (stato == QLatin1String("PAGATO"))
            sql += QStringLiteral("COALESCE(A.PAGATO,0) IN (0,1)\n  AND\n  COALESCE(E.PAGATO,0) NOT IN (2,3)\n  AND\n  ");
    } else {
        // A null state fails this comparison, so the row stays out. In a historic run that also
        // drops a row whose live instalment no longer exists, since the join then gives null.
        sql += s + QLatin1Char('.') + stato + QStringLiteral("=1\n  AND\n  ");
    }
    // A mark that is null counts as not posted. The order by NRIGA becomes the order of the
    // entries and of their marks in Scrivi.
    sql += QStringLiteral("COALESCE(") + s + QStringLiteral(".CONTABILIZZATO,0)=0\nORDER BY\n  A.NRIGA");
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr, db::Sql::Composta(sql));
    q.bind(QStringLiteral("S"), m_sessione);
    q.open();
    std::vector<RigaAnteprima> r;
    while (!q.eof()) {
        RigaAnteprima x;
        x.dataDoc = q.asDate(QStringLiteral("DATADOCUMENTO"));
        x.numeroDoc = q.asString(QStringLiteral("NUMERODOCUMENTO"));
        x.lineaDoc = q.asString(QStringLiteral("LINEADOCUMENTO"));
        x.soggetto = q.asString(QStringLiteral("RAGSOC"));
        x.importoRata = q.asImporto(QStringLiteral("IMPORTORATA"));
        x.dataScad = q.asDate(QStringLiteral("DATASCADENZA"));
        // The posting date starts as the due date but is a field of its own: Verifica and Componi
        // look at this one, so a date changed in the preview is the one that gets registered.
        x.dataContabilizzazione = x.dataScad;
        x.tipoPag = q.asString(QStringLiteral("TIPOPAG"));
        x.codicePagamento = int(q.asInt(QStringLiteral("CODICEPAGAMENTO")));
        x.numeroRata = int(q.asInt(QStringLiteral("NUMERORATA")));
        x.codiceSoggetto = q.asString(QStringLiteral("CODICEPERSONA"));
        x.conto = q.asString(QStringLiteral("CONTO"));
        x.note = q.asString(QStringLiteral("NOTE"));
        x.soggettoCodificato = !q.isNull(QStringLiteral("SOGGETTO_CODIFICATO"));
        x.contoCodificato = !q.isNull(QStringLiteral("CONTO_CODIFICATO"));
        x.codiceInterno = q.asInt(QStringLiteral("CODICEINTERNO"));
        // Heads carry a negative value and members were filtered out by the query, so the sign
        // alone tells a head from an ungrouped instalment. Scrivi hands this flag to
        // RiportoInVivo.
        x.capogruppo = q.asInt(QStringLiteral("CODICEINTRAGGRUPP")) < 0;
        x.notaCredito = q.asInt(QStringLiteral("TIPODOC")) == 1;
        r.push_back(std::move(x));
        q.next();
    }
    q.close();
    tr.rollback();
    return r;
}

// Returns the first refusal found. The checks on the rows alone run first, then the reason is read
// from the archive, then come the checks that need it; a refusal in the first part returns before
// `causale` is touched.
QString ContabilizzazionePagamenti::Verifica(const std::vector<RigaAnteprima> &righe, const QString &testoCausale,
                                             bool unica, CausalePagamento &causale)
{
    if (righe.empty())
        return QStringLiteral("Nessuna scadenza da contabilizzare");
    if (testoCausale.trimmed().isEmpty())
        return QStringLiteral("Impostare una causale pagamento");
    // Compares with the first row and is used just for a single entry: dates 31/01, 31/01 and
    // 28/02 make it false, which is no obstacle when every instalment has its own entry.
    bool stessaData = true;
    for (const RigaAnteprima &r : righe) {
        if (r.dataContabilizzazione != righe.front().dataContabilizzazione)
            stessaData = false;
        // The order of these tests matters. The account is read through the party's record, so an
        // uncoded party also has an empty account, and an empty account is also uncoded; testing
        // from the party down gives the message that names the real cause.
        if (!r.soggettoCodificato)
            return (m_modo.fornitori() ? QStringLiteral("Attenzione: il fornitore ")
                                       : QStringLiteral("Attenzione: il cliente "))
                   + virgolette(r.codiceSoggetto) + QStringLiteral(" non è codificato");
        if (r.conto.isEmpty())
            return QStringLiteral("Attenzione: il soggetto ") + virgolette(r.soggetto) + QStringLiteral(" non ha il conto");
        if (!r.contoCodificato)
            return QStringLiteral("Attenzione: il soggetto ") + virgolette(r.soggetto) + QStringLiteral(" ha il conto ")
                   + virgolette(r.conto) + QStringLiteral(" che non è codificato");
        if (!r.dataContabilizzazione.isValid())
            return QStringLiteral("Attenzione: la scadenza cod.Int. %1 non ha la data di contabilizzazione")
                .arg(r.codiceInterno);
    }
    // Tested after the loop, so a fault in a row, an invalid date among them, is reported before a
    // difference between dates.
    if (unica && !stessaData)
        return QStringLiteral("Attenzione: non tutte le scadenze hanno la stessa data di contabilizzazione");
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    const QString rifiuto = LeggiCausalePagamento(m_dm, tr, m_modo.tipo, testoCausale.trimmed(), causale);
    // Ended before the refusal is looked at, so both ways out leave no transaction open.
    tr.rollback();
    if (!rifiuto.isEmpty())
        return rifiuto;
    for (const RigaAnteprima &r : righe) {
        // One entry for all adds up collections: a refund has an entry of
        // its own.
        if (unica && r.notaCredito)
            return QStringLiteral("Attenzione: la rata n° %1 del documento ").arg(r.numeroRata)
                   + virgolette(r.numeroDoc)
                   + QStringLiteral(" è di una nota di credito (un rimborso, non un incasso) e va contabilizzata con "
                                    "una registrazione propria.\rTogliere la spunta \"Genera unica reg. nella stessa "
                                    "data\"");
        // The expenses are checked against each instalment by itself, because Componi charges them
        // once per instalment, in a single entry too.
        const QString spese = RifiutoSpese(r.notaCredito ? diNotaCredito(causale) : causale, r.importoRata);
        if (!spese.isEmpty())
            return spese;
    }
    const ledger::TCausale &k = causale.causale;
    // A single entry has one document date, one document number and one party, which several
    // instalments cannot share. Soggetto 0 with customers and 1 with suppliers are the same pairs
    // for which Componi fills in the party's code; a reason asking for the other kind of party
    // passes.
    if (unica && (k.DataDocumento || k.NumeroDocumento || (k.Soggetto == 0 && !m_modo.fornitori())
                  || (k.Soggetto == 1 && m_modo.fornitori())))
        return QStringLiteral("Attenzione, causale inappropriata: richiede valori adatti al caso di contabilizzazione "
                              "singola.\rUtilizzare un'altra causale oppure valutare se togliere la spunta "
                              "\"Genera unica reg. nella stessa data\"");
    return {};
}

// Returns one entry when `unica` is set, otherwise one per row at the same index. Nothing is
// written here. With `unica` the rows must not be empty, since the first one gives the date;
// Verifica has already refused an empty run.
std::vector<ledger::TRegistrazione> ContabilizzazionePagamenti::Componi(const std::vector<RigaAnteprima> &righe,
                                                                const CausalePagamento &causale, bool unica,
                                                                int stdContabScad)
{
    const CausalePagamento &c = causale;
    std::vector<ledger::TRegistrazione> r;
    // Appends a movement and returns a pointer to it, so that the caller can add a description.
    // The pointer is used at once: appending another movement may move the ones already there.
    auto riga = [](ledger::TRegistrazione &reg, const QString &conto, const QString &segno, const platform::Importo &importo) {
        ledger::TPNotaMov m;
        m.Conto = conto;
        m.DareAvere = segno;
        m.ImportoTotale = importo;
        reg.Movimenti.push_back(m);
        return &reg.Movimenti.back();
    };
    if (unica) {
        // Each instalment's expenses as on an entry of its own: the parties
        // are credited (or debited) with the instalments, the bank with what
        // reached it, and the expenses' account with their cost, all the
        // instalments' together.
        ledger::TRegistrazione reg;
        // Done before the fields are set, so that it cannot undo them.
        m_dm.ResetPNota(reg.PNota);
        platform::Importo totale, banca, spese;
        // Instalments of 100.00 and 50.00 with expenses of 2.00 give a `totale` of 150.00 and
        // `spese` of 4.00, not 2.00. `banca` adds up ImportoConto1 row by row for the same reason:
        // calling it once on the total would count the expenses a single time.
        for (const RigaAnteprima &x : righe) {
            totale += x.importoRata;
            banca += ImportoConto1(c, x.importoRata);
            if (c.spese)
                spese += c.importoSpese;
        }
        // The first row's date stands for all of them, which holds because Verifica refuses a
        // single entry over different dates.
        reg.PNota.DataRegistrazione = righe.front().dataContabilizzazione;
        reg.PNota.Esercizio = QStringLiteral("C");
        reg.PNota.Causale = c.causale.Codice;
        reg.PNota.Importo = totale;
        riga(reg, c.conto1, c.segno1, banca);
        // Each instalment keeps its own movement on its party's account, even when a party appears
        // twice, so that the description can name its document. Its side is the opposite of the
        // bank's: `segno1` "D" puts the parties on "A".
        for (const RigaAnteprima &x : righe)
            riga(reg, x.conto, opposto(c.segno1), x.importoRata)->DescrizioneSupplementare =
                DescrizioneFattura(x.numeroDoc, x.dataDoc, x.note).left(30);
        if (c.spese)
            riga(reg, c.contoSpese, c.segnoSpese, spese);
        r.push_back(std::move(reg));
        return r;
    }
    for (const RigaAnteprima &x : righe) {
        // Chosen row by row: a run may mix collections and refunds, and from here on `cx`, not
        // `causale`, gives the accounts and sides.
        const CausalePagamento cx = x.notaCredito ? diNotaCredito(causale) : causale;
        ledger::TRegistrazione reg;
        m_dm.ResetPNota(reg.PNota);
        ledger::TPNota &p = reg.PNota;
        p.DataRegistrazione = x.dataContabilizzazione;
        p.Esercizio = QStringLiteral("C");
        p.Causale = cx.causale.Codice;
        // The document's date and number go into the entry when the reason asks for them;
        // otherwise they keep what ResetPNota left.
        if (cx.ripDataNum) {
            p.DataDocumento = x.dataDoc;
            p.NDocumento = x.numeroDoc;
        }
        p.Importo = x.importoRata;
        // The party's code is set when the kind of party the reason expects matches the side being
        // posted. On a mismatch both codes stay as reset, and the party shows through its account
        // alone.
        if (cx.causale.Soggetto == 0 && !m_modo.fornitori())
            p.CodiceCliente = x.codiceSoggetto;
        else if (cx.causale.Soggetto == 1 && m_modo.fornitori())
            p.CodiceFornitore = x.codiceSoggetto;
        // Setting 1 takes the grouped description, which reads the archive again for each row. In
        // the other case the text is cut to 30 characters if the instalment has notes, and kept
        // whole if it has none.
        if (cx.ripDataNumDesc) {
            if (stdContabScad == 1)
                p.DescrizioneSupplementare = ComponiDescrSupplStd2(x.codiceInterno);
            else if (x.note.isEmpty())
                p.DescrizioneSupplementare = DescrizioneFattura(x.numeroDoc, x.dataDoc, x.note);
            else
                p.DescrizioneSupplementare = DescrizioneFattura(x.numeroDoc, x.dataDoc, x.note).left(30);
        }
        // A reason without a second account posts against the party's own, on the side opposite to
        // the first: `segno1` "D" gives "A". A reason that names `conto2` brings `segno2` with it,
        // and the party's account is then not used.
        const QString conto2 = cx.conto2.isEmpty() ? x.conto : cx.conto2;
        const QString segno2 = cx.conto2.isEmpty() ? opposto(cx.segno1) : cx.segno2;
        // The expenses touch just this movement; the counterpart and the entry's own amount carry
        // the full instalment. The difference is made up by the movement on the expenses' account
        // that follows.
        riga(reg, cx.conto1, cx.segno1, ImportoConto1(cx, x.importoRata));
        riga(reg, conto2, segno2, x.importoRata);
        if (cx.spese)
            riga(reg, cx.contoSpese, cx.segnoSpese, cx.importoSpese);
        r.push_back(std::move(reg));
    }
    return r;
}

// Expects the entries as Componi made them from these same rows: the first entry for all with
// `unica`, otherwise entry i for row i. Entries, session marks, live marks and snapshot marks use
// the transaction owned by `s`, so an exception on the way leaves before Conferma.
void ContabilizzazionePagamenti::Scrivi(std::vector<ledger::TRegistrazione> &registrazioni,
                                        const std::vector<RigaAnteprima> &righe, bool unica,
                                        const std::function<void(int, int)> &progresso)
{
    ledger::ScritturaRegistrazioni s(m_dm, AttesaSecondi);
    db::Database &a = m_dm.Archivio();
    db::Transaction &tr = s.transazione();
    const QString tabella = m_modo.tabellaScadenze();
    std::unique_ptr<ScritturaSessione> sessione;
    std::unique_ptr<TScritturaScadenze> vivo;
    std::unique_ptr<RiportoInVivo> riporto;
    // A historic run has no session copy to mark. Distinta does mark it and uses this writer
    // further down without testing it, so it must run with `storico` false.
    if (!m_storico)
        sessione = std::make_unique<ScritturaSessione>(a, tr, m_sessione);
    // The session's row goes whole into the live table; a snapshot's gives
    // the live instalment its posted mark alone, while the instalment is
    // still paid (or issued) as the preview read it: nothing holds a live
    // instalment for a snapshot, and one found unpaid meanwhile gets no
    // collection.
    const bool soloMarca = m_storico || Distinta;
    const QString stato = ControlloSuEmissione() ? QStringLiteral("EMESSARICHIESTAPAGAMENTO") : QStringLiteral("PAGATO");
    std::unique_ptr<VisteScadenze> storico;
    if (Distinta)
        storico = std::make_unique<VisteScadenze>(a, m_modo);
    // Exactly one of `vivo` and `riporto` exists from here on, and `segna` relies on it: with
    // `riporto` it returns before reaching `vivo`.
    if (soloMarca)
        vivo = std::make_unique<TScritturaScadenze>(a, tr);
    else
        riporto = std::make_unique<RiportoInVivo>(tr, m_modo, m_sessione, MarcaScadenza::Contabilizzato);
    // Builds the error for the caller to throw. It serves a mark refused on the session's row and
    // one refused on the live instalment.
    auto giaContabilizzata = [](qint64 k) {
        return contabilizza::altroUtente(QStringLiteral("La scadenza cod.Int. %1 risulta già contabilizzata (da un altro "
                                                        "utente): nessuna registrazione è stata memorizzata. Ripetere "
                                                        "la contabilizzazione: le scadenze già contabilizzate non "
                                                        "saranno riproposte.")
                                             .arg(k));
    };
    // The key of each instalment marked in the session, with its group head flag, collected for
    // RiportaMarcate.
    std::vector<std::pair<qint64, bool>> nelVivo;
    // Marks one instalment with the key of its entry: the session copy first, if there is one,
    // then the live instalment, at once or queued. The entry must already be written, since `id`
    // comes from it.
    auto segna = [&](const RigaAnteprima &x, qint32 id) {
        if (sessione) {
            qint64 n = 0;
            eseguiMarca(
                [&] { n = sessione->Marca(QStringLiteral("CONTABILIZZATO"), QStringLiteral("ID_CONTABILIZZATO"), x.codiceInterno, id); },
                x.codiceInterno);
            // Exactly one row must take the mark. Any other count stops the whole run, so no entry
            // is kept without its instalment.
            if (n != 1)
                throw giaContabilizzata(x.codiceInterno);
        }
        if (riporto) {
            // Written into the live table all together before the commit.
            nelVivo.emplace_back(x.codiceInterno, x.capogruppo);
            return;
        }
        qint64 segnate = 0;
        eseguiMarca(
            [&] {
                // Both calls receive the state the preview selected on, and return how many live
                // instalments took the mark; one is the only count accepted below.
                segnate = Distinta ? vivo->SegnaContabilizzataDistinta(LatoDi(m_modo.fornitori()), x.codiceInterno,
                                                                       id, stato)
                                   : vivo->SegnaContabilizzata(LatoDi(m_modo.fornitori()), x.codiceInterno, id,
                                                               m_storico ? stato : QString());
                // Runs after the mark and within the same transaction. The session's own number is
                // passed so that its own lock on the instalment does not count against it.
                BlocchiSessioni::RispettaChiave(tr, LatoDi(m_modo.fornitori()), x.codiceInterno, m_sessione);
            },
            x.codiceInterno);
        if (Distinta && segnate == 1) {
            // The slip's row and the snapshot's take the state the posting
            // gave the instalment.
            eseguiMarca([&] { sessione->SegnaStato(x.codiceInterno, stato); }, x.codiceInterno);
            storico->SegnaDistintaStorico(tr, VistaDistinta, x.codiceInterno, stato);
        }
        // The mark was not taken, and the count alone does not say why. The live row is read again
        // in the same transaction to choose the message; each path from here ends in an exception.
        if (segnate != 1) {
            if (Distinta) {
                db::Query l(a, &tr,
                            db::Sql::Composta(QStringLiteral("SELECT COALESCE(CONTABILIZZATO,0), COALESCE(PAGATO,0) FROM ")
                                + tabella + QStringLiteral(" WHERE CODICEINTERNO=:K")));
                l.bind(QStringLiteral("K"), x.codiceInterno);
                l.open();
                // An unposted instalment with PAGATO 2 or more came back unpaid: values 0 and 2
                // give this message, while 1 and 1 fall through to the one for an instalment
                // already posted.
                const bool insoluta = !l.eof() && l.asInt(0) == 0 && l.asInt(1) >= 2;
                l.close();
                if (insoluta)
                    throw contabilizza::altroUtente(
                        QStringLiteral("La scadenza cod.Int. %1 risulta insoluta (segnata da un altro utente): nessuna "
                                       "registrazione è stata memorizzata. Ripetere \"Contabilizza Distinta\": la "
                                       "scadenza insoluta sarà lasciata fuori.")
                            .arg(x.codiceInterno));
            }
            if (m_storico) {
                db::Query l(a, &tr,
                            db::Sql::Composta(QStringLiteral("SELECT COALESCE(CONTABILIZZATO,0) FROM ") + tabella
                                + QStringLiteral(" WHERE CODICEINTERNO=:K")));
                l.bind(QStringLiteral("K"), x.codiceInterno);
                const QVariant contabilizzata = l.scalar();
                // The column is coalesced, so null can only mean that no row was found. A row
                // found with 0 is still unposted, which leaves the lost state as the reason for
                // the refusal.
                if (!contabilizzata.isNull() && contabilizzata.toInt() == 0)
                    throw contabilizza::altroUtente(
                        QStringLiteral("La scadenza cod.Int. %1 non risulta più %2 (da un altro utente): nessuna "
                                       "registrazione è stata memorizzata. Ripetere la contabilizzazione sulla "
                                       "situazione attuale.")
                                        .arg(x.codiceInterno)
                                        .arg(stato == QLatin1String("PAGATO") ? QStringLiteral("pagata")
                                                                              : QStringLiteral("emessa")));
            }
            throw giaContabilizzata(x.codiceInterno);
        }
    };
    const int n = int(righe.size());
    if (unica) {
        // Written before the loop because it gives the entry its CodiceInterno; every instalment
        // is then marked with that same key.
        s.Scrivi(registrazioni.front());
        for (int i = 0; i < n; ++i) {
            segna(righe[size_t(i)], registrazioni.front().PNota.CodiceInterno);
            if (progresso)
                progresso(i + 1, n);
        }
    } else {
        // The entries first, then their marks in the run's order: the
        // writer's statements run together and the marks' together, which
        // the engine does faster than the two in turn. It is one
        // transaction, so a refused mark still keeps no entry, and the first
        // refused instalment of the run is the one named.
        for (int i = 0; i < n; ++i) {
            // Fills in CodiceInterno, which the second loop reads. Progress counts the entries, so
            // it reaches the total before the marks begin.
            s.Scrivi(registrazioni[size_t(i)]);
            if (progresso)
                progresso(i + 1, n);
        }
        for (int i = 0; i < n; ++i)
            segna(righe[size_t(i)], registrazioni[size_t(i)].PNota.CodiceInterno);
    }
    if (riporto)
        riporto->RiportaMarcate(nelVivo);
    // Every snapshot's rows of the instalments posted get the posted mark,
    // with the entries.
    if (storico)
        storico->SegnaContabilizzateStorico(tr, m_sessione);
    // Statements go before their transaction ends.
    sessione.reset();
    vivo.reset();
    riporto.reset();
    // Reached when no mark was refused. The keys are already in `registrazioni` before this call,
    // but they count for the caller only once it succeeds.
    s.Conferma();
}

// Runs in a read transaction of its own and looks up two things: the instalment's own row, for the
// due date and a fallback number, and the members of the group it may head.
QString ContabilizzazionePagamenti::ComponiDescrSupplStd2(qint64 chiave)
{
    db::Database &a = m_dm.Archivio();
    db::Transaction tr(a, db::TransactionParams::readCommitted());
    tr.start();
    db::Query q(a, &tr,
                u"SELECT\n  DATASCADENZA,\n  NUMERODOCUMENTO,\n"
                 "  (CASE COALESCE(TIPODOC,0) WHEN 0 THEN '+' WHEN 1 THEN '-' END) AS TIPO\nFROM\n"
                 "  EDITASCA\nWHERE\n  CODICESESSIONE=:S\n  AND\n  CODICEINTERNO=:K");
    q.bind(QStringLiteral("S"), m_sessione);
    q.bind(QStringLiteral("K"), chiave);
    q.open();
    QString scadenza, numero, tipo;
    // Without a row the texts stay empty, and the description ends in " sc." with no date.
    if (!q.eof()) {
        scadenza = q.asDate(QStringLiteral("DATASCADENZA")).toString(QStringLiteral("dd/MM/yyyy"));
        numero = q.asString(QStringLiteral("NUMERODOCUMENTO"));
        tipo = q.asString(QStringLiteral("TIPO"));
    }
    q.close();
    // Members are looked for both in the session and in the live table, as a group may have some
    // in each. UNION, unlike UNION ALL, drops equal rows, so a member present in both is listed
    // once.
    db::Query m(a, &tr,
                db::Sql::Composta(QStringLiteral("SELECT\n  NUMERODOCUMENTO,\n"
                               "  (CASE COALESCE(TIPODOC,0) WHEN 0 THEN '+' WHEN 1 THEN '-' END) AS TIPO\nFROM\n"
                               "  (\n    SELECT NUMERODOCUMENTO, TIPODOC FROM EDITASCA WHERE CODICESESSIONE=:S AND "
                               "CODICEINTRAGGRUPP=:K\n    UNION\n    SELECT NUMERODOCUMENTO, TIPODOC FROM ")
                    + m_modo.tabellaScadenze()
                    + QStringLiteral(" WHERE CODICEINTRAGGRUPP=:K\n  )\nORDER BY\n  NUMERODOCUMENTO")));
    m.bind(QStringLiteral("S"), m_sessione);
    m.bind(QStringLiteral("K"), chiave);
    QString t = QStringLiteral("EF.FT. n.");
    bool primo = true;
    for (m.open(); !m.eof(); m.next()) {
        const QString segno = m.asString(QStringLiteral("TIPO"));
        // The first document shows its sign only when it is a minus, the later ones always do:
        // credit note 7 and invoice 9 give "-7+9", two invoices "7+9".
        if (primo) {
            if (segno == QLatin1String("-"))
                t += segno;
            primo = false;
        } else {
            t += segno;
        }
        t += m.asString(QStringLiteral("NUMERODOCUMENTO"));
    }
    m.close();
    tr.rollback();
    // `primo` still true means no member was found, so the instalment's own number is used: a
    // credit note numbered 45 due on 28/02/2024 gives "EF.FT. n.-45 sc.28/02/2024".
    if (primo)
        t += (tipo == QLatin1String("-") ? QStringLiteral("-") : QString()) + numero;
    return t + QStringLiteral(" sc.") + scadenza;
}

} // namespace schedule
