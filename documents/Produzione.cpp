// Production against a customer order's kit block: components unloaded and
// their order movements fulfilled, the finished kit loaded, the launch's work
// rows advanced; its undo; a launch shrunk; a launch deleted. Each operation
// is one transaction of its own, and the stock progressives it touches are
// recalculated inside it (the stock data module's single-article rules,
// reading the unit's own uncommitted movements): a failure at any step
// leaves nothing of the operation behind.
//
// A production fulfils no more of a component's order movement than is
// still open: the rest of what it consumes is not taken from any order's
// commitment. Each component unload keeps what it fulfilled (its RIFMOVORD
// and EVASAPRODUZIONE), so that the undo gives back exactly that, touching
// no row the production did not touch and no fulfilment another road made.

#include "documents/CorniceRegistrazione.h"
#include "platform/db/InUso.h"
#include "documents/ScritturaLavorazioni.h"
#include "documents/ScritturaMovimenti.h"
#include "documents/ScritturaRigheOrdine.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/UnitaFinestra.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "platform/core/Formats.h"
#include "platform/db/WriteScope.h"
#include "platform/core/Interlocutore.h"
#include "stock/TDataModuleMagF.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using platform::Importo;

namespace documents {

namespace {

const QString kDiscrepanzaDistinta = QStringLiteral(
    "Discrepanza tra la distinta in anagrafica e la distinta rilevata nel testo dell'ordine. Impossibile continuare");
const QString kDiscrepanzaMovimenti =
    QStringLiteral("Discrepanza tra il testo dell'ordine ed i movimenti ordini. Impossibile continuare");

// A failed write: its statement saved to "Errore.sql" in the current folder.
void salvaErrore(const QString &sql, const QVariantList &valori)
{
    QFile f(QStringLiteral("Errore.sql"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString t = sql + QLatin1Char('\n');
    for (int i = 0; i < valori.size(); ++i)
        t += QStringLiteral("-- %1: %2\n").arg(i + 1).arg(valori[i].toString());
    f.write(t.toUtf8());
}

// A write through one of the documents' writers; a failure saves the
// writer's statement and throws.
template <typename W, typename F> void scrivi(W &m, F &&f)
{
    try {
        f();
    } catch (const db::Error &) {
        salvaErrore(m.ultimoTesto(), m.ultimiValori());
        throw;
    }
}

// A statement run with its values; a failure saves it and throws.
void esegui(db::Database &db, db::Transaction &tr, const QString &sql, const QVariantList &valori)
{
    try {
        db::Query q(db, &tr, db::Sql::Composta(sql));
        for (int i = 0; i < valori.size(); ++i)
            q.bind(i, valori[i]);
        q.exec();
    } catch (const db::Error &) {
        salvaErrore(sql, valori);
        throw;
    }
}

QVariant nulloSeVuoto(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }
QVariant quantita(long double v, int decimali)
{
    return QVariant::fromValue(Importo::fromDouble(Arrotonda(decimali, v), std::min(decimali, 4)));
}
QString testo(const db::Query &q, int i) { return q.value(i).isNull() ? QString() : q.value(i).toString().trimmed(); }

// One row of a kit's bill of materials.
struct RigaDistinta {
    QString codice, estensione;
    double quantita = 0; // per kit
    QVariant prezzo;
    QVariant presente; // the component's stock, null without a progressive row
};

// A kit block of a customer order: its quantity and its component rows.
struct BloccoKit {
    double quantita = 0;
    bool chiuso = false;
    struct Riga {
        qint64 nriga;
        QString codice, estensione;
        double quantita;
    };
    std::vector<Riga> righe;
};

std::vector<RigaDistinta> leggiDistinta(db::Database &db, db::Transaction &tr, const QString &kit, const QString &est,
                                        qint64 w, qint64 o)
{
    std::vector<RigaDistinta> r;
    db::Query q(db, &tr,
                u"SELECT D.CODICECOMPONENTE, D.ESTENSIONECODICECOMP, D.QUANTITACOMPONENTE, D.PREZZO, "
                 "(SELECT FIRST 1 P.QUANTITAPRESENTE FROM PROGMAG P WHERE P.MAGAZZINO=? AND P.IDAPERTURA=? "
                 "AND P.CODICE=D.CODICECOMPONENTE AND COALESCE(P.ESTENSIONE,'')="
                 "COALESCE(D.ESTENSIONECODICECOMP,'') ORDER BY P.ID) FROM DISTINT D WHERE "
                 "D.CODICEARTICOLO=? AND D.ESTENSIONECODICE=? ORDER BY D.NRIGA");
    q.bind(0, w);
    q.bind(1, o);
    q.bind(2, kit);
    q.bind(3, est.isEmpty() ? QStringLiteral("0") : est);
    for (q.open(); !q.eof(); q.next())
        r.push_back({testo(q, 0), testo(q, 1), q.value(2).isNull() ? 0.0 : q.value(2).toDouble(), q.value(3), q.value(4)});
    return r;
}

// The kit quantity of a header row's text: from its 26th character, "." or
// "," as decimal separator; 0 when it does not convert.
double quantitaKit(const QString &descrizione)
{
    QString t = descrizione.mid(25).trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

BloccoKit leggiBlocco(db::Database &db, db::Transaction &tr, qint64 ordine, int testata)
{
    BloccoKit b;
    db::Query q(db, &tr,
                u"SELECT NRIGA, DESCRIZIONE, CODICEARTICOLO, ESTENSIONECODICE, QUANTITAINCIFRE FROM "
                 "RIGHEORDC WHERE CODICEDOCUMENTO=? AND NRIGA>=? ORDER BY NRIGA");
    q.bind(0, ordine);
    q.bind(1, testata);
    for (q.open(); !q.eof(); q.next()) {
        const qint64 n = q.value(0).toLongLong();
        const QString descrizione = q.value(1).isNull() ? QString() : q.value(1).toString();
        if (n == testata) {
            b.quantita = quantitaKit(descrizione);
            continue;
        }
        if (descrizione.trimmed() == QLatin1String("***")) {
            b.chiuso = true;
            break;
        }
        // Text rows inside the block (descriptions, notes) are no components.
        if (testo(q, 2).isEmpty())
            continue;
        b.righe.push_back({n, testo(q, 2), testo(q, 3), q.value(4).isNull() ? 0.0 : q.value(4).toDouble()});
    }
    return b;
}

const RigaDistinta *trova(const std::vector<RigaDistinta> &distinta, const BloccoKit::Riga &r)
{
    for (const RigaDistinta &d : distinta)
        if (d.codice == r.codice && d.estensione == r.estensione)
            return &d;
    return nullptr;
}

// The order movement of an order row: id, ordered, fulfilled and
// cancelled; id 0 when none.
struct MovimentoOrdineRiga {
    qint64 id = 0;
    double ordinata = 0, evasa = 0, annullata = 0;
    double aperta() const { return ordinata - annullata - evasa; }
};

MovimentoOrdineRiga movimentoRiga(db::Database &db, db::Transaction &tr, qint64 w, const QString &causale, qint64 ordine,
                              qint64 nriga)
{
    MovimentoOrdineRiga m;
    db::Query q(db, &tr,
                u"SELECT FIRST 1 ID, QUANTITAORDINATA, QUANTITAEVASA, QUANTITAANNULLATA FROM MOVORD WHERE "
                 "MAGAZZINO=? AND "
                 "CAUSALE=? AND RIFIDDOC=? AND RIFNRIGADOC=? ORDER BY ID");
    q.bind(0, w);
    q.bind(1, causale);
    q.bind(2, ordine);
    q.bind(3, nriga);
    q.open();
    if (!q.eof())
        m = {q.value(0).toLongLong(), q.value(1).isNull() ? 0.0 : q.value(1).toDouble(),
             q.value(2).isNull() ? 0.0 : q.value(2).toDouble(), q.value(3).isNull() ? 0.0 : q.value(3).toDouble()};
    return m;
}

// Failures inside an operation: the message already composed.
struct Fallimento {
    QString messaggio;
};

QString numeroModulo(double v) { return fmt::floatToStr(v); }

// One step of an operation: a database failure ends the operation with
// `messaggio` before the database's text; a row another user holds is said
// with `cosa` (the article the step writes), no internal error.
// (`cosa` is read when the step fails: a step over several articles names
// the one it was writing.)
template <typename F> void passo(const QString &messaggio, F &&f, const QString &cosa = QString())
{
    try {
        f();
    } catch (const db::Error &e) {
        if (const QString inUso = db::inUso(e, cosa); !inUso.isEmpty())
            throw Fallimento{inUso};
        throw Fallimento{db::messaggioPasso(messaggio + QLatin1Char('\r'), e)};
    }
}

// "A1" ("A1 02" with its extension), as a step names an article.
QString nomeArticolo(const QString &codice, const QString &estensione)
{
    return estensione.isEmpty() ? codice : codice + QLatin1Char(' ') + estensione;
}
QString articolo(const QString &codice, const QString &estensione)
{
    return QStringLiteral("L'articolo \"%1\"").arg(nomeArticolo(codice, estensione));
}
QString lavorazione(const QString &codice, const QString &estensione)
{
    return QStringLiteral("La lavorazione del kit \"%1\"").arg(nomeArticolo(codice, estensione));
}
QString impegno(const QString &codice, const QString &estensione)
{
    return QStringLiteral("L'impegno d'ordine del componente \"%1\"").arg(nomeArticolo(codice, estensione));
}

// The body of an operation run in its unit and committed. A step's failure
// is thrown with its own message, any other database failure with `errore`
// before the database's text; nothing is left behind either way.
template <typename F> void inUnita(db::WriteScope &scope, const QString &errore, F &&corpo)
{
    try {
        corpo();
        scope.commit();
    } catch (const Fallimento &f) {
        throw db::Error(f.messaggio);
    } catch (const db::Error &e) {
        throw db::Error(db::messaggioPasso(errore + QLatin1Char('\r'), e), e.codes(), e.sqlCode());
    }
}

// One article's progressive row recalculated inside the unit; a failure
// ends the operation with the recalculation's message.
void ricalcola(stock::TDataModuleMagF &mag, db::Transaction &tr, const QString &codice, const QString &estensione)
{
    QString errore;
    if (!mag.RicalcoloProgMagUnita(mag.MagazzinoCorrente, mag.AperturaCorrente, QString(),
                                   fmt::dateToStr(stock::TDataModuleMagF::oggi()), codice, estensione, errore, tr))
        throw Fallimento{errore};
}

} // namespace

double TDataModuleBruvoElab::CalcolaQuantitaProdotta(const QString &codice, const QString &estensione,
                                                     const QString &causale, const QString &operazione)
{
    if (!moduliAssegnati(false))
        return 0;
    db::Transaction tr(archivio(), db::TransactionParams::concurrencyNoWait());
    tr.start();
    db::Query q(archivio(), &tr,
                db::Sql::Composta(QStringLiteral("SELECT SUM(QUANTITA) FROM MOVMAG WHERE MAGAZZINO=? AND CAUSALE=? AND NOMEOPERAZIONE=? "
                               "AND CODICEARTICOLO=? AND %1")
                    .arg(estensione.isEmpty() ? QStringLiteral("ESTENSIONECODICEART IS NULL")
                                              : QStringLiteral("ESTENSIONECODICEART=?"))));
    q.bind(0, m_mag->MagazzinoCorrente.toLongLong());
    q.bind(1, causale);
    q.bind(2, operazione);
    q.bind(3, codice);
    if (!estensione.isEmpty())
        q.bind(4, estensione);
    const QVariant v = q.scalar();
    return v.isNull() ? 0.0 : v.toDouble();
}

// The kit's block is read from the order's rows as saved: a block the
// window changed and has not saved would be produced as it was.
void TDataModuleBruvoElab::kitSalvato(qint64 ordine, const QString &azione)
{
    if (UnitaFinestra::nonSalvato(archivio(), m_session->IBTransaction1, stock::Documento::OrdineCliente, ordine))
        throw db::Error(UnitaFinestra::RifiutoNonSalvato(azione, stock::Documento::OrdineCliente, ordine));
}

bool TDataModuleBruvoElab::ProduciArticolo(const QString &idOrdine, int rigaTestata, const QString &codiceKit,
                                           const QString &estensioneKit, const QString &causaleOrdine,
                                           const QString &numeroDoc, const QString &dataDoc, const QString &serieDoc,
                                           const QString &operazione, const QString &cliente, double q,
                                           const QDateTime &dataMovimento, const platform::Interlocutore &chi)
{
    qint64 ordine = 0;
    if (!documents::idDocumento(idOrdine, ordine) || !moduliAssegnati(false))
        return false;
    kitSalvato(ordine, QStringLiteral("produrre il kit"));
    QDate rifData;
    if (!dataDoc.trimmed().isEmpty()) {
        rifData = fmt::strToDate(dataDoc.trimmed());
        if (!rifData.isValid())
            throw db::Error(QStringLiteral("Data documento non valida: \"%1\"").arg(dataDoc));
    }
    const qint64 w = m_mag->MagazzinoCorrente.toLongLong(), o = m_mag->AperturaCorrente.toLongLong();
    const QString scarico = ValoreTabX(QStringLiteral("CauMagScaricoProd"), false).trimmed();
    const QString carico = ValoreTabX(QStringLiteral("CauMagCaricoProd"), false).trimmed();
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    db::Database &db = archivio();
    // The production's causals, before anything is written: without them
    // the movements would move no stock while the order's commitments were
    // released all the same.
    for (const auto &[nome, causale] : {std::pair{QStringLiteral("CauMagScaricoProd"), scarico},
                                        std::pair{QStringLiteral("CauMagCaricoProd"), carico}}) {
        if (causale.isEmpty())
            throw db::Error(QStringLiteral("Impossibile produrre: l'impostazione %1 (causale di magazzino della "
                                           "produzione) è vuota. Indicarla nelle impostazioni del magazzino.")
                                .arg(nome));
        db::Query q(db, &tr, u"SELECT COUNT(*) FROM CAUMAG1 WHERE CODICE=?");
        q.bind(0, causale);
        if (q.scalar().toInt() == 0)
            throw db::Error(QStringLiteral("Impossibile produrre: l'impostazione %1 indica la causale di magazzino "
                                           "\"%2\", che non esiste. Correggerla nelle impostazioni del magazzino.")
                                .arg(nome, causale));
    }

    // 1-2. The bill and the order's kit block.
    const std::vector<RigaDistinta> distinta = leggiDistinta(db, tr, codiceKit, estensioneKit, w, o);
    const BloccoKit blocco = leggiBlocco(db, tr, ordine, rigaTestata);
    if (!blocco.chiuso)
        throw db::Error(QStringLiteral("Riga di chiusura del kit (***) non trovata nell'ordine dopo la riga ") +
                        QString::number(rigaTestata) + QStringLiteral(". Impossibile continuare"));
    // 3. Components that will go below zero: said, and produced all the same.
    QStringList negativi;
    for (const RigaDistinta &d : distinta)
        if ((d.presente.isNull() ? 0.0L : (long double)d.presente.toDouble()) - (long double)q * d.quantita < 0)
            negativi << d.codice;
    if (!negativi.isEmpty())
        chi.Avvisa(QStringLiteral("Attenzione\r\rI seguenti componenti andranno in negativo:\r") +
                   negativi.join(QLatin1Char('\r')));

    documents::ScritturaMovimenti movimenti(db, tr);
    auto movimento = [&](const QString &causale, qint64 nriga, const QString &codice, const QString &est,
                         const QVariant &qta, const QVariant &prezzo, const QVariant &rifMovOrd = QVariant(),
                         const QVariant &evasa = QVariant()) {
        documents::MovimentoMagazzino m;
        m.magazzino = w;
        m.causale = causale;
        m.data = dataMovimento.date();
        m.nomeOperazione = operazione;
        m.rifIdDoc = ordine;
        m.rifLineaDoc = serieDoc;
        m.rifDataDoc = rifData.isValid() ? QVariant(rifData) : QVariant();
        m.rifNumDoc = numeroDoc;
        m.rifNRigaDoc = nriga;
        m.codiceCliente = nulloSeVuoto(cliente);
        m.codiceArticolo = codice;
        m.estensioneCodiceArt = nulloSeVuoto(est);
        m.quantita = qta;
        m.prezzo = prezzo;
        m.dataRegistrazione = stock::TDataModuleMagF::oggi();
        m.rifMovOrd = rifMovOrd;
        m.evasaProduzione = evasa;
        scrivi(movimenti, [&] { movimenti.inserisci(m); });
    };
    std::vector<std::pair<QString, QString>> toccati;
    auto tocca = [&](const QString &c, const QString &e) {
        if (std::find(toccati.begin(), toccati.end(), std::pair{c, e}) == toccati.end())
            toccati.push_back({c, e});
    };
    inUnita(scope, QStringLiteral("Errore interno durante lo scarico dei componenti"), [&] {
        // 4. Each component row of the order.
        for (const BloccoKit::Riga &r : blocco.righe) {
            const RigaDistinta *d = trova(distinta, r);
            if (!d || std::fabs((long double)blocco.quantita * d->quantita - r.quantita) > 0.01L + 1e-9L)
                throw Fallimento{kDiscrepanzaDistinta};
            const MovimentoOrdineRiga m = movimentoRiga(db, tr, w, causaleOrdine, ordine, r.nriga);
            if (m.id == 0)
                throw Fallimento{kDiscrepanzaMovimenti};
            const long double consumo = (long double)q * d->quantita;
            // Only what is still open is fulfilled: a production beyond the
            // order takes the excess from no other order's commitment.
            const long double aperta = m.aperta();
            const long double evasa = aperta > 0 ? std::min<long double>(aperta, Arrotonda(5, consumo)) : 0.0L;
            if (evasa > 0)
                passo(QStringLiteral("Errore interno durante il disimpegno dei componenti"),
                      [&] { scrivi(movimenti, [&] { movimenti.aggiungiEvasa(m.id, quantita(evasa, 5)); }); },
                      impegno(r.codice, r.estensione));
            passo(QStringLiteral("Errore interno durante lo scarico dei componenti"), [&] {
                movimento(scarico, r.nriga, r.codice, r.estensione, quantita(consumo, 2),
                          d->prezzo.isNull() ? QVariant(0) : d->prezzo, evasa > 0 ? QVariant(m.id) : QVariant(),
                          quantita(evasa, 5));
            }, articolo(r.codice, r.estensione));
            tocca(r.codice, r.estensione);
        }
        // 5-6. The finished kit, at its sale price.
        QVariant prezzo;
        {
            db::Query p(db, &tr,
                        db::Sql::Composta(estensioneKit.isEmpty()
                            ? QStringLiteral("SELECT PREZZOVENDITA FROM ANAMAG WHERE CODICE=? AND ESTENSIONE IS NULL")
                            : QStringLiteral("SELECT PREZZOVENDITA FROM ANAMAG WHERE CODICE=? AND ESTENSIONE=?")));
            p.bind(0, codiceKit);
            if (!estensioneKit.isEmpty())
                p.bind(1, estensioneKit);
            prezzo = p.scalar();
        }
        passo(QStringLiteral("Errore interno durante il carico del prodotto"), [&] {
            movimento(carico, rigaTestata, codiceKit, estensioneKit, quantita(q, 2),
                      quantita(prezzo.isNull() ? 0.0 : prezzo.toDouble(), 2));
        }, articolo(codiceKit, estensioneKit));
        tocca(codiceKit, estensioneKit);
        // 7. The touched progressives, inside the unit.
        for (const auto &t : toccati)
            ricalcola(*m_mag, tr, t.first, t.second);
        // 8. The launch's terminal work rows.
        passo(QStringLiteral("Errore interno l'aggiornamento delle lavorazioni"), [&] {
            documents::ScritturaLavorazioni lavorazioni(db, tr);
            scrivi(lavorazioni, [&] { lavorazioni.aggiungiProdotta(quantita(q, 0), ordine, codiceKit, estensioneKit); });
        }, lavorazione(codiceKit, estensioneKit));
    });
    return true;
}

bool TDataModuleBruvoElab::AnnullaProduzioneOrdine(const QString &idOrdine, const QString &causaleOrdine,
                                                   const QString &, const QString &, const QString &operazione)
{
    qint64 ordine = 0;
    if (!documents::idDocumento(idOrdine, ordine) || !moduliAssegnati(false))
        return false;
    // The order's movements a carry the window has not saved fulfilled are
    // held by the window: saved first.
    kitSalvato(ordine, QStringLiteral("annullare la produzione"));
    const qint64 w = m_mag->MagazzinoCorrente.toLongLong();
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    db::Database &db = archivio();
    const QString errore = QStringLiteral("Errore interno durante l'annullamento della produzione");
    inUnita(scope, errore, [&] {
        // 1. The production's own movements: of this order, in the warehouse
        // and under the operation name the production recorded, whatever
        // the settings' causals are now. A component's unload is the one
        // whose causal takes stock away (or that fulfilled an order row);
        // the kit's load brings it.
        struct Mosso {
            qint64 id;
            QString codice, estensione;
            bool scarico;
            qint64 nriga;
            QVariant quantita, rifMovOrd, evasa;
        };
        std::vector<Mosso> mossi;
        std::vector<std::pair<QString, QString>> articoli;
        {
            db::Query q(db, &tr,
                        u"SELECT M.CODICEARTICOLO, COALESCE(M.ESTENSIONECODICEART,''), "
                         "IIF(COALESCE(C.MOVIMENTAQPRESENTE,0)<0 OR (C.CODICE IS NULL AND "
                         "(M.RIFMOVORD IS NOT NULL OR M.EVASAPRODUZIONE IS NOT NULL)),1,0), M.RIFNRIGADOC, "
                         "M.QUANTITA, M.RIFMOVORD, M.EVASAPRODUZIONE, M.ID FROM MOVMAG M "
                         "LEFT JOIN CAUMAG1 C ON C.CODICE=M.CAUSALE WHERE M.MAGAZZINO=? AND "
                         "M.NOMEOPERAZIONE=? AND M.RIFIDDOC=? ORDER BY M.ID");
            q.bind(0, w);
            q.bind(1, operazione);
            q.bind(2, ordine);
            for (q.open(); !q.eof(); q.next()) {
                mossi.push_back({q.value(7).toLongLong(), testo(q, 0), testo(q, 1), q.value(2).toInt() == 1,
                                 q.value(3).isNull() ? 0 : q.value(3).toLongLong(), q.value(4), q.value(5), q.value(6)});
                if (std::find(articoli.begin(), articoli.end(), std::pair{testo(q, 0), testo(q, 1)}) == articoli.end())
                    articoli.push_back({testo(q, 0), testo(q, 1)});
            }
        }
        if (mossi.empty())
            throw Fallimento{QStringLiteral("Nessun movimento della produzione \"%1\" dell'ordine %2 nel magazzino "
                                            "%3: non c'è niente da annullare.")
                                 .arg(operazione, idOrdine.trimmed())
                                 .arg(w)};
        std::sort(articoli.begin(), articoli.end());
        QString inScrittura;
        passo(errore, [&] {
            documents::ScritturaMovimenti movimenti(db, tr);
            // 2. What each component unload fulfilled, given back. An unload
            // written before that was kept fulfilled its order row's movement
            // by its own quantity (no more than is fulfilled now).
            for (const Mosso &m : mossi) {
                if (!m.scarico)
                    continue;
                inScrittura = impegno(m.codice, m.estensione);
                if (!m.evasa.isNull()) {
                    if (!m.rifMovOrd.isNull() && db::toImporto(m.evasa).toDouble() > 0)
                        scrivi(movimenti, [&] { movimenti.togliEvasa(m.rifMovOrd.toLongLong(), m.evasa); });
                    continue;
                }
                const MovimentoOrdineRiga o = movimentoRiga(db, tr, w, causaleOrdine, ordine, m.nriga);
                const double togli = std::min(o.evasa, m.quantita.isNull() ? 0.0 : db::toImporto(m.quantita).toDouble());
                if (o.id != 0 && togli > 0)
                    scrivi(movimenti, [&] { movimenti.togliEvasa(o.id, quantita(togli, 5)); });
            }
            // 3. Its movements deleted.
            inScrittura = QStringLiteral("La produzione dell'ordine");
            for (const Mosso &m : mossi)
                scrivi(movimenti, [&] { movimenti.eliminaMovimento(m.id); });
        }, inScrittura);
        // 4. Their progressives, inside the unit.
        for (const auto &a : articoli)
            ricalcola(*m_mag, tr, a.first, a.second);
        // 5. The terminal work rows: back by what this production posted of
        // each kit.
        passo(QStringLiteral("Errore interno l'aggiornamento delle lavorazioni"), [&] {
            documents::ScritturaLavorazioni lavorazioni(db, tr);
            for (const Mosso &m : mossi)
                if (!m.scarico)
                    scrivi(lavorazioni, [&] {
                        inScrittura = lavorazione(m.codice, m.estensione);
                        lavorazioni.aggiungiProdotta(
                            quantita(-(m.quantita.isNull() ? 0.0 : db::toImporto(m.quantita).toDouble()), 0), ordine,
                            m.codice, m.estensione);
                    });
        }, inScrittura);
    });
    return true;
}

bool TDataModuleBruvoElab::RidimensionaLancio(const QString &idOrdine, int rigaTestata, const QString &codiceKit,
                                              const QString &estensioneKit, const QString &causaleOrdine,
                                              const QString &, const QString &, double togliere)
{
    qint64 ordine = 0;
    if (!documents::idDocumento(idOrdine, ordine) || !moduliAssegnati(false))
        return false;
    kitSalvato(ordine, QStringLiteral("ridimensionare il lancio"));
    const qint64 w = m_mag->MagazzinoCorrente.toLongLong(), o = m_mag->AperturaCorrente.toLongLong();
    db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
    db::Transaction &tr = scope.transaction();
    db::Database &db = archivio();
    const QString erroreMovimenti = QStringLiteral("Errore interno durante l'aggiornamento dei movimenti ordini");
    const QString erroreTesto = QStringLiteral("Errore interno durante l'aggiornamento del testo ordine");
    inUnita(scope, erroreMovimenti, [&] {
        // 1. The bill, the kit quantity, the block.
        const std::vector<RigaDistinta> distinta = leggiDistinta(db, tr, codiceKit, estensioneKit, w, o);
        const BloccoKit blocco = leggiBlocco(db, tr, ordine, rigaTestata);
        if (!blocco.chiuso)
            throw Fallimento{QStringLiteral("Riga di chiusura del kit (***) non trovata nell'ordine dopo la riga ") +
                             QString::number(rigaTestata) + QStringLiteral(". Impossibile continuare")};
        const double n = blocco.quantita - togliere;
        if (n < 0)
            throw Fallimento{QStringLiteral("La quantità da togliere (%1) supera la quantità del kit (%2)")
                                 .arg(numeroModulo(togliere), numeroModulo(blocco.quantita))};
        // 2. The header row.
        passo(erroreTesto, [&] {
            const QString descrizione = QStringLiteral("***") + AllineaSinistra(codiceKit, 15) + QStringLiteral("*") +
                                        AllineaSinistra(estensioneKit.isEmpty() ? QStringLiteral("0") : estensioneKit, 3) +
                                        QStringLiteral("***") + numeroModulo(n);
            documents::ScritturaRigheOrdine righe(db, tr);
            scrivi(righe, [&] { righe.descrizione(ordine, rigaTestata, descrizione); });
        });
        // 3. Each component row, its order movement, its progressive.
        documents::ScritturaMovimenti movimenti(db, tr);
        auto ordinata = [&](qint64 nriga, double valore) {
            const MovimentoOrdineRiga m = movimentoRiga(db, tr, w, causaleOrdine, ordine, nriga);
            if (m.id == 0)
                throw Fallimento{kDiscrepanzaMovimenti};
            passo(erroreMovimenti,
                  [&] { scrivi(movimenti, [&] { movimenti.impostaOrdinata(m.id, quantita(valore, 4)); }); });
        };
        for (const BloccoKit::Riga &r : blocco.righe) {
            const RigaDistinta *d = trova(distinta, r);
            if (!d)
                throw Fallimento{kDiscrepanzaDistinta};
            const double valore = n * d->quantita;
            passo(erroreTesto, [&] {
                documents::ScritturaRigheOrdine righe(db, tr);
                scrivi(righe, [&] { righe.quantita(ordine, r.nriga, quantita(valore, 4)); });
            });
            ordinata(r.nriga, valore);
            ricalcola(*m_mag, tr, r.codice, r.estensione);
        }
        // 4. The kit's own order movement.
        ordinata(rigaTestata, n);
        ricalcola(*m_mag, tr, codiceKit, estensioneKit);
        // 5-6. The launch and its work rows.
        const QString lanci = QStringLiteral(
            "ORDINE=? AND CODICEARTICOLO=? AND COALESCE(ESTENSIONECODICE,'')=?");
        passo(QStringLiteral("Errore interno durante l'aggiornamento del lancio"), [&] {
            esegui(db, tr, QStringLiteral("UPDATE LANCI SET QUANTITA=? WHERE ") + lanci,
                   {quantita(n, 4), ordine, codiceKit, estensioneKit});
        });
        passo(QStringLiteral("Errore interno durante l'aggiornamento della lavorazione"), [&] {
            documents::ScritturaLavorazioni lavorazioni(db, tr);
            scrivi(lavorazioni, [&] { lavorazioni.quantitaLancio(quantita(n, 4), ordine, codiceKit, estensioneKit); });
        });
    });
    return true;
}

bool TDataModuleBruvoElab::AnnullaLancio(const QString &idOrdine, const QString &codiceKit,
                                         const QString &estensioneKit)
{
    qint64 ordine = 0;
    if (!documents::idDocumento(idOrdine, ordine))
        return false;
    try {
        db::WriteScope scope(archivio(), db::TransactionParams::concurrencyNoWait());
        esegui(archivio(), scope.transaction(),
               QStringLiteral("DELETE FROM LANCI WHERE ORDINE=? AND CODICEARTICOLO=? AND "
                              "COALESCE(ESTENSIONECODICE,'')=?"),
               {ordine, codiceKit, estensioneKit});
        documents::ScritturaLavorazioni lavorazioni(archivio(), scope.transaction());
        scrivi(lavorazioni, [&] { lavorazioni.eliminaLancio(ordine, codiceKit, estensioneKit); });
        scope.commit();
    } catch (const db::Error &e) {
        throw db::Error(db::messaggioPasso(QStringLiteral("Errore interno durante l'annullamento del lancio\r"), e), e.codes(),
                        e.sqlCode());
    }
    return true;
}

} // namespace documents
