/*
 * Recalculates the progressive stock figures of a list of articles, for one warehouse and opening,
 * by reading each article code's data once instead of running separate sums. The causals are
 * loaded first; then rows, open orders and movements of each code are folded into one accumulator
 * per article, and applicaMovimento decides what a movement contributes. When the reading is
 * finished, valoriArticolo turns each accumulator into final values and the writer stores them.
 * Movements must arrive by date and then ID, because the moving averages depend on their sequence.
 * Reads and writer share the caller's transaction.
 */
#include "stock/RicalcoloUnPasso.h"

#include "framework/session/TTabXForm.h"
#include "stock/MediaMobile.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

using platform::Importo;

namespace {

// Codes as the database compares them: trailing blanks do not count.
QString senzaSpaziFinali(const QString &s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// The 0x1F separator keeps the two parts apart: code "AB" with extension "C" and code "A" with
// extension "BC" would otherwise give the same key. Each part is trimmed by itself, so blanks
// ending the code do not survive in the middle of the key.
QString chiave(const QString &codice, const QString &estensione)
{
    return senzaSpaziFinali(codice) + QChar(0x1f) + senzaSpaziFinali(estensione);
}

// Keeps null distinct from zero. A flag compared with 1 is then false when null, while a caller
// that wants null to count as zero says so with value_or(0).
std::optional<int> intero(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

} // namespace

namespace stock {

void ricalcolaInUnPasso(TTabXForm *sessione, db::Transaction &tr, int magazzino, int apertura, const QDate &inizio,
                        const QDate &fine, const std::vector<std::pair<QString, QString>> &articoli)
{
    // An empty list returns before the transaction is started.
    if (articoli.empty())
        return;
    db::Database &db = sessione->IBDatabase1;
    tr.start();
    TRicalcoloProgMag scrittore(nullptr, sessione, tr);
    scrittore.SettaParametri(magazzino, apertura, inizio, fine);
    const ImpostazioniProgMag &imp = scrittore.Impostazioni();
    // Trimmed like the causal of each movement, so that applicaMovimento can compare the two with
    // plain equality.
    const QString causaleApertura = senzaSpaziFinali(imp.causaleApertura);
    const QString causaleChiusura = senzaSpaziFinali(imp.causaleChiusura);
    // A missing bound becomes the far end of the calendar, so the range tests and the order query
    // need no special case. The original start still goes into the period, because the opening
    // movement is matched against it exactly.
    const QDate dal = inizio.isValid() ? inizio : QDate(1, 1, 1);
    const QDate al = fine.isValid() ? fine : QDate(9999, 12, 31);
    // A valid start is required because the opening movement is recognised by its date being equal
    // to it; two invalid dates would compare equal and let undated movements pass as openings.
    const bool conApertura = apertura != 0 && inizio.isValid() && !causaleApertura.isEmpty();
    const PeriodoUnPasso periodo{inizio, dal, al, conApertura, causaleApertura, causaleChiusura};

    QHash<QString, CausaleUnPasso> causali;
    {
        db::Query q(db, &tr,
                    u"SELECT CODICE, MOVIMENTAQPRESENTE, MOVIMENTAQACQUISTATA, MOVIMENTAQVENDUTA, "
                     "MOVIMENTAQALTRICARICHI, MOVIMENTAQALTRISCARICHI, MOVIMENTAQPRECARICATA, "
                     "MOVIMENTAQPRESCARICATA, MOVIMENTAQDIFETTOSA, NESSUNAOPERAZIONE, "
                     "AGGIORNADATAULTIMAVEND, AGGIORNADATAULTIMOACQ, AGGIORNAULTIMOPACQ, "
                     "AGGIORNAPREZZOMEDIO FROM CAUMAG1");
        for (q.open(); !q.eof(); q.next()) {
            CausaleUnPasso c;
            // Follows the column order of the SELECT: molt[0] is the present quantity and molt[7]
            // the defective one. valoriArticolo reads s.quantita by the same positions, so a
            // change of order must be made in all these places.
            for (int i = 0; i < 8; ++i)
                c.molt[i] = intero(q.value(1 + i));
            c.nessunaOperazione = intero(q.value(9));
            c.ultimaVendita = intero(q.value(10));
            c.ultimoAcquisto = intero(q.value(11));
            c.ultimoPrezzo = intero(q.value(12));
            c.prezzoMedio = intero(q.value(13));
            causali.insert(senzaSpaziFinali(q.value(0).toString()), c);
        }
    }

    // The articles in the order collected, their codes once each as the
    // database compares them: a code read alone brings the movements of
    // every spelling that differs only in trailing blanks.
    std::vector<ArticoloUnPasso> stati;
    // Holds positions rather than pointers, since stati may move its elements while it grows in
    // the loop below.
    QHash<QString, int> indice;
    QStringList codici;
    QSet<QString> codiciVisti;
    for (const auto &[codice, estensione] : articoli) {
        const QString k = chiave(codice, estensione);
        // A repeated article is skipped, and the spelling met first is the one later handed to the
        // writer.
        if (indice.contains(k))
            continue;
        indice.insert(k, int(stati.size()));
        ArticoloUnPasso s;
        s.codice = codice;
        s.estensione = estensione;
        stati.push_back(std::move(s));
        // Two extensions of one code make two accumulators but a single entry here. Listing the
        // code twice would read its movements twice and double the quantities.
        if (!codiciVisti.contains(senzaSpaziFinali(codice))) {
            codiciVisti.insert(senzaSpaziFinali(codice));
            codici << codice;
        }
    }

    // Per code one read of its rows, one of its open orders and one of its
    // movements. One code a statement: the warehouse and the code match the
    // leading columns of the article indexes whatever the index statistics
    // say (with the warehouse apart, stale statistics of a grown archive let
    // the optimizer read the whole warehouse through the location index),
    // and the engine tests one code on each row it reads, where a list of
    // codes has it test every code of the list.
    db::Query righe(db, &tr,
                    u"SELECT ID, CODICE, ESTENSIONE, GIACENZAINIZIALEDIF, UBICAZIONE FROM PROGMAG WHERE "
                     "MAGAZZINO=? AND IDAPERTURA=? AND CODICE=?");
    // The quantity still open on an order line, with nulls as zero: 10 ordered, 4 fulfilled and 1
    // cancelled leave 5. It replaces every %1 in the query below.
    const QString aperta = QStringLiteral(
        "(COALESCE(M.QUANTITAORDINATA,0)-COALESCE(M.QUANTITAEVASA,0)-COALESCE(M.QUANTITAANNULLATA,0))");
    db::Query ordini(db, &tr,
                     db::Sql::Composta(QStringLiteral("SELECT M.CODICEARTICOLO, COALESCE(M.ESTENSIONECODICEART,''), "
                                    "SUM(%1*COALESCE(C.INCORDFORCONQORD,0)), SUM(%1*COALESCE(C.INCORDCLICONQORD,0)), "
                                    "SUM(%1*COALESCE(C.INCORDFORCONQORD,0)*COALESCE(M.NOECOMMERCE,0)), "
                                    "SUM(%1*COALESCE(C.INCORDCLICONQORD,0)*COALESCE(M.NOECOMMERCE,0)) "
                                    "FROM MOVORD M JOIN CAUORD C ON C.CODICE=M.CAUSALE WHERE M.MAGAZZINO=? AND "
                                    "M.CODICEARTICOLO=? AND M.DATA<=? GROUP BY 1, 2")
                         .arg(aperta)));
    // No date condition here, unlike the orders: the last sale and purchase dates also look at
    // movements outside the period, so applicaMovimento does the range test itself.
    db::Query movimenti(db, &tr,
                        u"SELECT M.CODICEARTICOLO, M.ESTENSIONECODICEART, M.DATA, M.CAUSALE, M.QUANTITA, "
                         "M.PREZZO, M.RIFDATADOC, M.RIFNRIGADOC FROM MOVMAG M WHERE M.MAGAZZINO=? AND "
                         "M.CODICEARTICOLO=? ORDER BY M.DATA, M.ID");

    // Returns null for an extension that was not requested, since the queries select by code
    // alone. A null extension gives the same key as an empty one. The pointer stays valid because
    // stati no longer grows from here on.
    auto trova = [&](const QVariant &codice, const QVariant &estensione) -> ArticoloUnPasso * {
        const auto it = indice.constFind(chiave(codice.toString(), estensione.toString()));
        return it == indice.constEnd() ? nullptr : &stati[size_t(*it)];
    };
    for (const QString &codice : codici) {
        // Its rows: the first by ID of each article.
        righe.bind(0, magazzino);
        righe.bind(1, apertura);
        righe.bind(2, codice);
        for (righe.open(); !righe.eof(); righe.next()) {
            ArticoloUnPasso *s = trova(righe.value(1), righe.value(2));
            const qint64 id = righe.value(0).toLongLong();
            // An id of 0 means no row taken yet. With IDs 12, 7 and 9 in that order, 12 is taken,
            // 7 replaces it and 9 is skipped.
            if (!s || (s->id != 0 && s->id < id))
                continue;
            s->id = id;
            s->difettosiIniziali = db::toImporto(righe.value(3));
            s->ubicazione = righe.value(4).toString();
        }
        righe.close();

        // Its open orders up to the end.
        ordini.bind(0, magazzino);
        ordini.bind(1, codice);
        ordini.bind(2, al);
        for (ordini.open(); !ordini.eof(); ordini.next()) {
            ArticoloUnPasso *s = trova(ordini.value(0), ordini.value(1));
            if (!s)
                continue;
            // Added rather than assigned, so result rows that lead to the same article are summed.
            for (int i = 0; i < 4; ++i)
                s->ordini[i] += db::toImporto(ordini.value(2 + i));
        }
        ordini.close();

        // Its movements by date then ID.
        movimenti.bind(0, magazzino);
        movimenti.bind(1, codice);
        for (movimenti.open(); !movimenti.eof(); movimenti.next()) {
            ArticoloUnPasso *s = trova(movimenti.value(0), movimenti.value(1));
            if (!s)
                continue;
            MovimentoUnPasso m;
            m.data = movimenti.value(2).toDate();
            m.causale = senzaSpaziFinali(movimenti.value(3).toString());
            m.causaleNulla = movimenti.value(3).isNull();
            const QVariant vq = movimenti.value(4), vp = movimenti.value(5);
            // A null quantity or price stays absent instead of becoming zero, a difference
            // applicaMovimento relies on for weights and values.
            if (!vq.isNull())
                m.quantita = db::toImporto(vq);
            if (!vp.isNull())
                m.prezzo = db::toImporto(vp);
            m.rifData = movimenti.value(6).toDate();
            m.rifRiga = intero(movimenti.value(7));
            const auto ic = causali.constFind(m.causale);
            // A null causal is passed as no causal at all; its text is empty, and looking that up
            // could match a causal with a blank code.
            applicaMovimento(*s, m, m.causaleNulla || ic == causali.constEnd() ? nullptr : &*ic, periodo);
        }
        movimenti.close();
    }

    // Each article's values as the per-article recalculation computes them.
    for (ArticoloUnPasso &s : stati) {
        scrittore.Scrivi(s.codice, s.estensione, s.id, valoriArticolo(s, periodo, imp));
        s.movimenti = {};
        s.candidati = {};
    }
}

// The opening movement counts without a causal row; the others only with
// theirs. A causal of no operation and the closing causal move no quantity,
// and neither they nor the opening causal enter the average price; the
// dates and the last purchase price follow the causal's flags whatever the
// range.
void applicaMovimento(ArticoloUnPasso &s, const MovimentoUnPasso &m, const CausaleUnPasso *causale,
                      const PeriodoUnPasso &periodo)
{
    const std::optional<Importo> &qta = m.quantita, &prezzo = m.prezzo;
    const QDate &data = m.data;
    // Both ends are included, and a movement without a valid date is never in the period.
    const bool nelPeriodo = data.isValid() && data >= periodo.dal && data <= periodo.al;
    if (periodo.conApertura && !m.causaleNulla && m.causale == periodo.causaleApertura && data == periodo.inizio) {
        if (qta)
            s.aperturaQ = s.aperturaQ.value_or(Importo()) + *qta;
        // An opening with null or zero quantity weighs 1, so its price still counts. Quantity 10
        // at 2.00 plus a null quantity at 5.00 give 25 over a weight of 11, while the opening
        // quantity stays 10.
        const double peso = (!qta || qta->isZero()) ? 1.0 : qta->toDouble();
        s.aperturaPeso += peso;
        if (prezzo) {
            s.aperturaNumeratore += prezzo->toDouble() * peso;
            s.aperturaConPrezzo = true;
        }
    }
    // Must stay below the opening block, which has to work without a causal row.
    if (m.causaleNulla || !causale)
        return;
    const CausaleUnPasso &c = *causale;
    // A null flag counts as zero, so the causal does move quantities.
    const bool opera = c.nessunaOperazione.value_or(0) == 0;
    const bool chiusura = !periodo.causaleChiusura.isEmpty() && m.causale == periodo.causaleChiusura;
    const bool diApertura = !periodo.causaleApertura.isEmpty() && m.causale == periodo.causaleApertura;

    // The opening causal is not excluded here: its quantity enters the totals through its
    // multipliers like any other. A quantity of 5 with multiplier -1 subtracts 5, and a null
    // multiplier leaves its total untouched.
    if (nelPeriodo && opera && !chiusura && qta) {
        for (int i = 0; i < 8; ++i)
            if (c.molt[i])
                s.quantita[i] += *qta * *c.molt[i];
    }
    if (c.ultimaVendita == 1 && data.isValid() && (!s.ultimaVendita.isValid() || data > s.ultimaVendita))
        s.ultimaVendita = data;
    const QDate &rifData = m.rifData;
    // Purchases go by the reference document's date, sales by the movement's own. A newer purchase
    // date drops the price candidates before it, and one on that same date is kept.
    if (c.ultimoAcquisto == 1 && rifData.isValid() && (!s.ultimoAcquisto.isValid() || rifData > s.ultimoAcquisto)) {
        s.ultimoAcquisto = rifData;
        s.candidati.erase(s.candidati.begin(), s.candidati.lower_bound(rifData));
    }
    // Candidates later than the last purchase are kept too, because this flag is independent of
    // the purchase date flag and a following movement may still bring the purchase date up to
    // them. One candidate is held per date.
    if (c.ultimoPrezzo == 1 && rifData.isValid() && (!s.ultimoAcquisto.isValid() || rifData >= s.ultimoAcquisto)) {
        const stock::CandidatoUltimoPrezzo n{m.rifRiga, prezzo};
        auto [it, nuovo] = s.candidati.try_emplace(rifData, n);
        if (!nuovo && n.meglioDi(it->second))
            it->second = n;
    }
    if (!nelPeriodo || !opera || chiusura || diApertura)
        return;
    const int presente = c.molt[0].value_or(0);
    // The simple average takes loads alone. A load without a price adds to the quantity but not to
    // the value.
    if (c.prezzoMedio == 1 && presente > 0) {
        if (qta)
            s.periodoQ = s.periodoQ.value_or(Importo()) + *qta;
        if (qta && prezzo)
            s.periodoValore = s.periodoValore.value_or(0) + qta->toDouble() * prezzo->toDouble();
    }
    // Unloads are kept as well, with their sign: 4 pieces with multiplier -1 are stored as -4. The
    // flag is stored because the two moving averages choose their movements differently.
    if (c.molt[0] && presente != 0)
        s.movimenti.push_back(
            {prezzo ? prezzo->toDouble() : 0.0, qta ? (*qta * presente).toDouble() : 0.0, c.prezzoMedio == 1});
}

// Each article's values as the per-article recalculation computes them.
ValoriProgMag valoriArticolo(const ArticoloUnPasso &s, const PeriodoUnPasso &periodo, const ImpostazioniProgMag &imp)
{
    ValoriProgMag v;
    v.QUANTITAPRESENTE = s.quantita[0];
    v.QACQUISTATA = s.quantita[1];
    v.QVENDUTA = s.quantita[2];
    v.QALTRICARICHI = s.quantita[3];
    v.QALTRISCARICHI = s.quantita[4];
    v.QPRECARICATA = s.quantita[5];
    v.QPRESCARICATA = s.quantita[6];
    v.GIACENZAINIZIALEDIF = s.difettosiIniziali;
    // The defective total starts from the initial stock held on the article's row and adds the
    // period's movements.
    v.QUANTITADIFETT = s.quantita[7] + s.difettosiIniziali;
    v.ORDINIFOR = s.ordini[0];
    v.ORDINICLI = s.ordini[1];
    v.QNOECOMMERCEFOR = s.ordini[2];
    v.QNOECOMMERCECLI = s.ordini[3];
    v.ULTIMADATAVENDITA = s.ultimaVendita;
    v.ULTIMADATAACQUISTO = s.ultimoAcquisto;
    if (s.ultimoAcquisto.isValid()) {
        // The price must belong to exactly the last purchase date; with no candidate there, or one
        // without a price, the field keeps its initial value.
        const auto it = s.candidati.find(s.ultimoAcquisto);
        if (it != s.candidati.end() && it->second.prezzo)
            v.ULTIMOPREZZOACQUISTO = it->second.prezzo->toDouble();
    }
    double q0 = 0, p0 = 0;
    if (periodo.conApertura) {
        q0 = s.aperturaQ ? s.aperturaQ->toDouble() : 0;
        // The database's cast to decimal(15,3): halves away from zero.
        if (s.aperturaConPrezzo && s.aperturaPeso != 0)
            p0 = double(std::llround(s.aperturaNumeratore / s.aperturaPeso * 1000.0)) / 1000.0;
    }
    if (imp.metodoPrezzoMedio == 0) {
        // Opening and loads together: 10 at 2.00 and 30 at 3.00 give 110 / 40 = 2.75. A total
        // quantity of zero or less gives price 0.
        double quantita = q0, valore = p0 * q0;
        if (s.periodoQ)
            quantita += s.periodoQ->toDouble();
        if (s.periodoValore)
            valore += *s.periodoValore;
        v.PREZZOMEDIO = quantita > 0 ? valore / quantita : 0;
    }
    // Both averages start from the opening price and quantity and take the movements in the order
    // read. The first follows the causals that update the average price; the second takes the
    // others too, unless criteriPonderato is 1.
    MediaMobile media(p0, q0, true), ponderata(p0, q0, true);
    for (const MovimentoMedio &m : s.movimenti) {
        if (m.aggiornaMedio)
            media.aggiungi(m.prezzo, m.q);
        if (m.aggiornaMedio || imp.criteriPonderato != 1)
            ponderata.aggiungi(m.prezzo, m.q);
    }
    if (imp.metodoPrezzoMedio == 1)
        v.PREZZOMEDIO = media.risultato().prezzo;
    v.PREZZOMEDIOPONDERATO = ponderata.risultato().prezzo;
    // The negative-stock result comes from the weighted run, whichever method sets the average
    // price.
    v.negativita = ponderata.risultato().negativo;
    v.ubicazione = s.ubicazione;
    return v;
}

} // namespace stock
