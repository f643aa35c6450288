#include "documents/RiportoRighe.h"

#include "documents/RegoleRipDist.h"
#include "documents/ScritturaLavorazioni.h"
#include "documents/ScritturaMovimenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/TestiRighe.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "platform/db/AfterCommit.h"
#include "platform/db/ReadScope.h"
#include "platform/db/WriteScope.h"
#include "stock/ImportoRiga.h"
#include "stock/ProgressiviSospesi.h"
#include "stock/ScritturaRigheDocumenti.h"
#include "stock/TRicalcolatoreProgressivi.h"
#include "stock/TArticolo.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"

#include <QFile>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include <stdexcept>

namespace documents {

bool RigaLavoro::vuota() const
{
    return codiceArticolo.isEmpty() && estensione.isEmpty() && descrizione.isEmpty() && udm.isEmpty() &&
           note.isEmpty() && seriale.isEmpty() && ubicazione.isEmpty() && codIva.isEmpty() && agente.isEmpty() &&
           rifMovOrd.isEmpty() && codiceCartone.isEmpty() && serialeCartone.isEmpty() &&
           serialeCartoneAssegnato.isEmpty() && !numerata && !quantita && !prezzo && !sconto && !sconto2 &&
           !sconto3 && !importo && !percProvvigione && dataScadenza.isNull();
}

std::vector<Importo> DistribuisciPrezzoKit(const Importo &P, const std::vector<ComponenteKit> &componenti)
{
    // S: the list value of the components per kit, to the cent.
    Importo S;
    for (const ComponenteKit &c : componenti)
        S += c.quantita.times(c.prezzo, 2);
    // Each component's price less the kit's discount d = 100 - P/S*100 on
    // that value, that is p * P / S, to the cent (d = 0 when S is 0).
    const bool senzaValore = S <= Importo();
    auto scontato = [&](const Importo &p) { return senzaValore ? p.rounded(2) : p.proportion(P, S, 2); };
    const Importo soglia = Importo::fromScaled(100); // 0.01
    const Importo mezzoCent = Importo::fromScaled(50);
    const size_t N = componenti.size();
    std::vector<Importo> r(N);
    for (size_t k = 0; k < N; ++k) {
        const ComponenteKit &c = componenti[k];
        r[k] = c.interno ? (c.fascia.isZero() || c.fascia == Importo(-1) ? c.prezzo : c.fascia) : scontato(c.prezzo);
    }
    // The rounding difference goes to one component: its unit price is
    // made so that the rows, each worth its quantity times its unit price,
    // add up to the kit's price. Every other component counts by its value
    // (quantity times price), whatever its quantity.
    struct Scelta {
        Importo J, scarto;
    };
    auto assorbe = [&](size_t k) {
        Importo A;
        for (size_t i = 0; i < N; ++i)
            if (i != k && !componenti[i].interno)
                A += componenti[i].quantita.times(r[i], 4);
        const Importo &q = componenti[k].quantita;
        const Importo H = r[k];
        const Importo J = (P - (q.times(H, 4) + A)).abs() <= mezzoCent ? H : (P - A).dividedBy(q, 2);
        return Scelta{J, (P - (q.times(J, 4) + A)).abs()};
    };
    // Which one: the last, as long as it can take the difference within half
    // a cent at a price not below zero; else the one that comes nearest.
    // A quantity of 0.01 or less takes it only when no larger one can: the
    // difference divided by so small a quantity makes a unit price far from
    // its list price (a cent over 0.005 is two per unit), below zero as soon
    // as the others' rounding passes the kit's price.
    std::optional<std::pair<size_t, Scelta>> migliore;
    for (bool piccole : {false, true}) {
        for (size_t k = N; k-- > 0;) {
            const ComponenteKit &c = componenti[k];
            if (c.interno || c.quantita <= Importo() || (c.quantita <= soglia) != piccole)
                continue;
            const Scelta s = assorbe(k);
            if (s.J < Importo())
                continue;
            if (!migliore || s.scarto < migliore->second.scarto)
                migliore = std::pair{k, s};
            if (s.scarto <= mezzoCent)
                break;
        }
        if (migliore)
            break;
    }
    if (migliore)
        r[migliore->first] = migliore->second.J;
    return r;
}

namespace {

// A non-negative unit price, with `decimali` decimals, whose row amount for
// `quantita` is exactly `obiettivo`; none when no price gives it. The row
// amount moves with the price (up for a positive quantity, down for a
// negative one): the prices that give it are a range, found by halving, and
// the one taken is the roundest (to the cent when the range holds one),
// nearest the middle of the range. `sotto`: the greatest price whose amount
// stays short of the target.
std::optional<Importo> prezzoEsatto(const Importo &obiettivo, const Importo &quantita, int decimali,
                                    const std::function<Importo(const Importo &, const Importo &)> &importoRiga,
                                    Importo *sotto = nullptr)
{
    if (quantita.isZero())
        return std::nullopt;
    std::int64_t passo = 1;
    for (int i = decimali; i < Importo::Decimals; ++i)
        passo *= 10;
    const bool negativa = quantita.isNegative();
    const Importo meta = negativa ? -obiettivo : obiettivo;
    auto valore = [&](std::int64_t n) {
        const Importo v = importoRiga(Importo::fromScaled(n * passo), quantita);
        return negativa ? -v : v;
    };
    if (meta < valore(0))
        return std::nullopt;
    // The least n whose amount reaches the target (`oltre`: passes it).
    const std::int64_t limite = INT64_MAX / 4 / passo / 10000;
    auto primo = [&](bool oltre, std::int64_t da) -> std::optional<std::int64_t> {
        auto arriva = [&](std::int64_t n) { return oltre ? valore(n) > meta : valore(n) >= meta; };
        if (arriva(da))
            return da;
        std::int64_t basso = da, alto = da + 1;
        while (!arriva(alto)) {
            basso = alto;
            if (alto > limite)
                return std::nullopt;
            alto = da + 2 * (alto - da);
        }
        while (alto - basso > 1) {
            const std::int64_t mezzo = basso + (alto - basso) / 2;
            (arriva(mezzo) ? alto : basso) = mezzo;
        }
        return alto;
    };
    const auto da = primo(false, 0);
    if (!da)
        return std::nullopt;
    if (sotto)
        *sotto = Importo::fromScaled((*da > 0 ? *da - 1 : 0) * passo);
    if (valore(*da) != meta)
        return std::nullopt;
    const auto oltre = primo(true, *da);
    const std::int64_t basso = *da * passo, alto = (oltre ? *oltre - 1 : *da) * passo;
    const std::int64_t mezzo = basso + (alto - basso) / 2;
    for (int d = std::min(2, decimali); d <= decimali; ++d) {
        std::int64_t g = 1;
        for (int i = d; i < Importo::Decimals; ++i)
            g *= 10;
        const std::int64_t primoG = (basso + g - 1) / g * g, ultimoG = alto / g * g;
        if (primoG > ultimoG)
            continue;
        const std::int64_t vicino = (mezzo + g / 2) / g * g;
        return Importo::fromScaled(std::clamp(vicino, primoG, ultimoG));
    }
    return Importo::fromScaled(basso);
}

} // namespace

std::vector<RigaComponenteKit> RigheComponentiKit(
    const Importo &totale, const std::vector<ComponenteKit> &componenti, const std::vector<Importo> &quantita,
    const std::vector<Importo> &prezzi, int decimaliPrezzo,
    const std::function<Importo(const Importo &, const Importo &)> &importoRiga)
{
    const size_t N = componenti.size();
    std::vector<RigaComponenteKit> righe(N);
    Importo somma;
    for (size_t k = 0; k < N; ++k) {
        righe[k].componente = k;
        righe[k].quantita = quantita[k];
        righe[k].prezzo = prezzi[k].rounded(decimaliPrezzo);
        righe[k].importo = importoRiga(righe[k].prezzo, righe[k].quantita);
        somma += righe[k].importo;
    }
    if (somma == totale)
        return righe;
    // Which rows may take the difference, in the order they are tried: the
    // last first; a quantity of 0.01 or less per kit only when no larger one
    // can (a difference over so small a quantity makes a unit price far from
    // its list price).
    std::vector<size_t> ordine;
    const Importo soglia = Importo::fromScaled(100);
    for (bool piccole : {false, true})
        for (size_t k = N; k-- > 0;)
            if (!componenti[k].interno && componenti[k].quantita > Importo() && !quantita[k].isZero() &&
                (componenti[k].quantita <= soglia) == piccole)
                ordine.push_back(k);
    if (ordine.empty())
        return righe;
    for (int decimali : {decimaliPrezzo, int(Importo::Decimals)}) {
        for (size_t k : ordine) {
            const Importo resto = totale - (somma - righe[k].importo);
            if (const auto J = prezzoEsatto(resto, quantita[k], decimali, importoRiga)) {
                righe[k].prezzo = *J;
                righe[k].importo = resto;
                return righe;
            }
        }
        if (decimali >= Importo::Decimals)
            break;
    }
    // No row closes the total at any price: one unit of the first row tried
    // is priced apart.
    for (size_t k : ordine) {
        const Importo unita = quantita[k].isNegative() ? Importo(-1) : Importo(1);
        if (quantita[k].abs() <= Importo(1))
            continue;
        const Importo resto = totale - (somma - righe[k].importo);
        Importo J;
        prezzoEsatto(resto, quantita[k], Importo::Decimals, importoRiga, &J);
        const Importo q1 = quantita[k] - unita;
        const Importo a1 = importoRiga(J, q1);
        const auto J2 = prezzoEsatto(resto - a1, unita, Importo::Decimals, importoRiga);
        if (!J2)
            continue;
        righe[k].quantita = q1;
        righe[k].prezzo = J;
        righe[k].importo = a1;
        righe.insert(righe.begin() + std::ptrdiff_t(k) + 1, RigaComponenteKit{k, unita, *J2, resto - a1});
        return righe;
    }
    return righe;
}

namespace {

// A row another user holds (or changed after the window's transaction
// began): said as such, not as an internal error.
QString occupato(const QString &codice)
{
    return QStringLiteral("Impossibile riportare il prodotto %1: la riga d'ordine o il documento sono in modifica da "
                          "un altro utente. Riprovare dopo che le modifiche saranno salvate o annullate.")
        .arg(codice);
}

// Another user's work in the way of a carry. Held by a unit still open, it
// goes once that unit is saved or dropped: a retry then goes through. Saved
// by a unit that committed after the window's began, it never goes for
// the window: the window's unit reads through the snapshot it began with,
// which its saves (commits that retain it) keep, and every retry conflicts
// again; only a document opened again begins a new one.
QString occupato(const QString &codice, const db::Error &err, bool salvatoDopo = false)
{
    if (salvatoDopo)
        return QStringLiteral("Impossibile riportare il prodotto %1: la riga d'ordine è stata modificata da un altro "
                              "utente dopo l'apertura di questo documento. Salvare o annullare le modifiche, chiudere e "
                              "riaprire il documento, poi riprovare.")
            .arg(codice);
    return occupato(codice) + QLatin1Char('\n') + err.message();
}

// Whether the order movement the window's unit failed to write is free
// now: then what stopped it was a change saved after the unit began, which
// the unit's snapshot can never take up, not work still held (the engine
// says both alike).
bool liberoOra(db::Database &db, qint64 movimento)
{
    try {
        db::Transaction t(db, db::TransactionParams::readCommitted(false));
        t.start();
        db::Query q(db, &t, u"SELECT ID FROM MOVORD WHERE ID=? WITH LOCK");
        q.bind(0, movimento);
        q.open();
        q.close();
        t.rollback();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

// Whether the order movement is there as committed now.
bool esisteOra(db::Database &db, qint64 movimento)
{
    db::ReadScope ora(db);
    db::Query q(db, &ora.transaction(), u"SELECT 1 FROM MOVORD WHERE ID=?");
    q.bind(0, movimento);
    return !q.scalar().isNull();
}

// The kind of document the rows are carried into.
stock::Documento documentoDi(TipoRiporto t)
{
    switch (t) {
    case TipoRiporto::DDTC: return stock::Documento::Ddt;
    case TipoRiporto::FTC: return stock::Documento::Fattura;
    case TipoRiporto::DDTF: return stock::Documento::DdtCarico;
    case TipoRiporto::FTF: return stock::Documento::FatturaCarico;
    }
    throw db::Error(QStringLiteral("tipo di documento non previsto"));
}
QString tabellaRighe(TipoRiporto t) { return stock::TabellaRighe(documentoDi(t)); }
QString tabellaTestata(TipoRiporto t) { return stock::TabellaTestate(documentoDi(t)); }
const char *chiaveRighe(TipoRiporto t)
{
    return t == TipoRiporto::FTC || t == TipoRiporto::FTF ? "CODICEFATTURA" : "CODICEDOCUMENTO";
}

QString taglia(const QString &t, int n) { return t.left(n); }

// A field that holds no number: the row is refused, with its message.
struct NonNumerico : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A number field of the row: empty gives nothing, a text that is no number
// stops the row before anything is written.
std::optional<Importo> campoNumero(const RigaDati &r, const QString &nome)
{
    const QString t = r[nome].trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto v = numero(t);
    if (!v)
        throw NonNumerico(QStringLiteral("Valore \"%1\" del campo %2 non numerico").arg(t, nome).toStdString());
    return v;
}
std::optional<Importo> decimali(std::optional<Importo> v, int n)
{
    if (v)
        v = v->rounded(n);
    return v;
}
Importo zero(const std::optional<Importo> &v) { return v ? *v : Importo(); }
// A customer's row keeps its amount to the cent. The row-amount routine
// rounds to the company's decimals; with more than two, its result rounded
// again could be a cent off (8.4746 -> 8.475 -> 8.48), so the cent is taken
// once from the exact amount.
Importo alCentesimo(const Importo &calcolato, int decimaliAzienda, const Importo &p, const Importo &q,
                    const Importo &s1, const Importo &s2, const Importo &s3)
{
    return decimaliAzienda > 2 ? stock::importoRiga(p, q, s1, s2, s3, 2) : calcolato.rounded(2);
}
bool vuotoOZero(const QString &t) { return t.trimmed().isEmpty() || t.trimmed() == QLatin1String("0"); }

QVariant testo(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }
QVariant importo(const std::optional<Importo> &v) { return v ? QVariant::fromValue(*v) : QVariant(); }

} // namespace

struct RiportoDocumento::Impl {
    // The transaction the carry writes in: the caller's own, or the
    // session's main one.
    db::Transaction *tr = nullptr;
    std::unique_ptr<db::Query> contaDistinta;
    std::unique_ptr<stock::ScritturaRigheDocumenti> righe;
    std::unique_ptr<ScritturaMovimenti> movimenti;
    std::unique_ptr<ScritturaLavorazioni> lavorazioni;
    bool magazzinoLetto = false;
    QString magazzino, apertura;
    // Whether the stock by location is kept (customer orders' committed
    // quantity at their goods location), read once.
    std::optional<bool> gestioneUbicazioni;
    bool ubicazioni(TTabXForm *s)
    {
        if (!gestioneUbicazioni)
            gestioneUbicazioni = s->ValoreTabX(QStringLiteral("GestioneUbicazioni"), false) == QLatin1String("1");
        return *gestioneUbicazioni;
    }
    // The settings, read once per document.
    bool impostazioniLette = false;
    bool distinte = false, soloKit = false, lavorazioniAttive = false;
    // The statement of `q`, prepared once.
    db::Query &query(std::unique_ptr<db::Query> &q, TTabXForm *s, const QString &sql)
    {
        if (!q)
            q = std::make_unique<db::Query>(s->IBDatabase1, tr, db::Sql::Composta(sql));
        return *q;
    }
    // The rows' writer: its insert of a row stays prepared from a row to
    // the next.
    stock::ScritturaRigheDocumenti &scritturaRighe(TTabXForm *s)
    {
        if (!righe)
            righe = std::make_unique<stock::ScritturaRigheDocumenti>(s->IBDatabase1, *tr);
        return *righe;
    }
    ScritturaMovimenti &scrittura(TTabXForm *s)
    {
        if (!movimenti)
            movimenti = std::make_unique<ScritturaMovimenti>(s->IBDatabase1, *tr);
        return *movimenti;
    }
    ScritturaLavorazioni &scritturaLavorazioni(TTabXForm *s)
    {
        if (!lavorazioni)
            lavorazioni = std::make_unique<ScritturaLavorazioni>(s->IBDatabase1, *tr);
        return *lavorazioni;
    }
    void impostazioni(TTabXForm *s)
    {
        if (impostazioniLette)
            return;
        distinte = s->ValoreTabX(QStringLiteral("AbilitaTagSpecialiDistinte"), false) == QLatin1String("1") &&
                   s->ValoreTabX(QStringLiteral("DisabilitaDistinteOrdini"), false) == QLatin1String("1");
        soloKit = s->ValoreTabX(QStringLiteral("CasiEsplDistArt"), false) == QLatin1String("1");
        lavorazioniAttive = s->ValoreTabX(QStringLiteral("AbilitaRilevazioneTempi"), false) == QLatin1String("1");
        impostazioniLette = true;
    }
};

RiportoDocumento::RiportoDocumento(TDataModuleBruvoElab &dm, TipoRiporto tipo, const QString &idDocumento,
                                   db::Transaction *tr)
    : m_dm(dm), m_tipo(tipo), m_id(idDocumento.trimmed()), d(std::make_unique<Impl>())
{
    d->tr = tr ? tr : &dm.Sessione()->IBTransaction1;
}

db::Transaction &RiportoDocumento::transazione() { return *d->tr; }

RiportoDocumento::~RiportoDocumento() = default;

void RiportoDocumento::salvaErrore(const QString &file, const QString &t)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(t.toUtf8());
}

int RiportoDocumento::prossimaRiga()
{
    if (m_riga == 0) {
        TTabXForm *s = m_dm.Sessione();
        const db::Sql sql = db::Sql::Composta(QStringLiteral("SELECT MAX(NRIGA) FROM %1 WHERE %2=?")
                                                  .arg(tabellaRighe(m_tipo), QLatin1String(chiaveRighe(m_tipo))));
        auto massimo = [&](db::Transaction &tr) {
            db::Query q(s->IBDatabase1, &tr, sql);
            q.bind(0, m_id.toLongLong());
            const QVariant v = q.scalar();
            return v.isNull() ? 0 : int(v.toLongLong());
        };
        // After the rows in the window's unit, and after those committed
        // since its snapshot began (a note's transfer into the invoice).
        transazione().start();
        const int nellUnita = massimo(transazione());
        db::ReadScope lettura(s->IBDatabase1);
        m_riga = std::max(nellUnita, massimo(lettura.transaction())) + 1;
    }
    return m_riga;
}

QVariant RiportoDocumento::valoreTestata(const QString &colonna, bool *esiste)
{
    // In the window's unit first: the header may be one it has just made
    // and not saved. Else as committed now: the header may have been
    // committed by a transaction of its own (an invoice made from a note
    // is) after the window's snapshot began.
    TTabXForm *s = m_dm.Sessione();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(colonna, tabellaTestata(m_tipo));
    transazione().start();
    {
        db::Query q(s->IBDatabase1, &transazione(), db::Sql::Composta(sql));
        q.bind(0, m_id.toLongLong());
        q.open();
        if (!q.eof()) {
            if (esiste)
                *esiste = true;
            return q.value(0);
        }
    }
    db::ReadScope lettura(s->IBDatabase1);
    db::Query q(s->IBDatabase1, &lettura.transaction(), db::Sql::Composta(sql));
    q.bind(0, m_id.toLongLong());
    q.open();
    if (esiste)
        *esiste = !q.eof();
    return q.eof() ? QVariant() : q.value(0);
}

bool RiportoDocumento::documentoEsiste()
{
    bool esiste = false;
    valoreTestata(QStringLiteral("ID"), &esiste);
    return esiste;
}

bool RiportoDocumento::numeroInAttesa()
{
    if (m_tipo != TipoRiporto::FTC || !valoreTestata(QStringLiteral("NDOCUMENTO")).isNull())
        return false;
    // The window's snapshot may be older than the number a transfer gave.
    TTabXForm *s = m_dm.Sessione();
    db::ReadScope lettura(s->IBDatabase1);
    db::Query q(s->IBDatabase1, &lettura.transaction(), u"SELECT NDOCUMENTO FROM FATTURE WHERE ID=?");
    q.bind(0, m_id.toLongLong());
    q.open();
    return q.eof() || q.value(0).isNull();
}

void RiportoDocumento::cliente(QString &codice, QString &iva, QString &note)
{
    if (!m_clienteLetto) {
        TTabXForm *s = m_dm.Sessione();
        m_cliente = valoreTestata(QStringLiteral("CODICECLIENTE")).toString();
        if (!m_cliente.isEmpty()) {
            db::ReadScope lettura(s->IBDatabase1);
            db::Query c(s->IBDatabase1, &lettura.transaction(),
                        u"SELECT CODIVAABITUALE,NOTETECNICHE FROM CLIENTI WHERE CODICE=?");
            c.bind(0, m_cliente);
            c.open();
            if (!c.eof()) {
                m_ivaAbituale = c.asString(QStringLiteral("CODIVAABITUALE"));
                m_noteTecniche = c.asString(QStringLiteral("NOTETECNICHE"));
            }
        }
        m_clienteLetto = true;
    }
    codice = m_cliente;
    iva = m_ivaAbituale;
    note = m_noteTecniche;
}

std::vector<RigaLavoro> RiportoDocumento::righe(const RigaDati &r, const QString &modo, QString &rifiuto)
{
    rifiuto.clear();
    const bool T = modo == QLatin1String("T");
    const bool S = modo == QLatin1String("S");
    const bool ddt = !fattura();
    const QString c = T ? r[QStringLiteral("CODICEARTICOLO")] : r[QStringLiteral("CODICE")];
    const QString e = T ? r[QStringLiteral("ESTENSIONECODICEART")] : r[QStringLiteral("EST")];
    std::vector<RigaLavoro> out;
    if (S && vuotoOZero(r[QStringLiteral("Q.EVADERE")]))
        return out;
    QString codiceCliente, iva, note;
    if (cliente())
        cliente(codiceCliente, iva, note);

    stock::TDataModuleVusk *vusk = m_dm.DataModuleVusk();
    auto importoRiga = [&](const std::optional<Importo> &prezzo, const Importo &quantita) -> Importo {
        if (!vusk)
            throw std::runtime_error("Modulo documenti non assegnato: impossibile calcolare l'importo della riga");
        const Importo p = zero(prezzo), s1 = zero(campoNumero(r, QStringLiteral("SCONTO"))),
                      s2 = zero(campoNumero(r, QStringLiteral("SCONTO2"))),
                      s3 = zero(campoNumero(r, QStringLiteral("SCONTO3")));
        switch (m_tipo) {
        case TipoRiporto::DDTC:
            return alCentesimo(vusk->CalcolaImportoRigaDDT(p, quantita, s1, s2, s3), decimaliAzienda(), p, quantita,
                               s1, s2, s3);
        case TipoRiporto::FTC:
            return alCentesimo(vusk->CalcolaImportoRigaFattura(p, quantita, s1, s2, s3), decimaliAzienda(), p,
                               quantita, s1, s2, s3);
        case TipoRiporto::DDTF: return vusk->CalcolaImportoRigaDDTCar(p, quantita, s1, s2, s3);
        case TipoRiporto::FTF: return vusk->CalcolaImportoRigaFatturaCar(p, quantita, s1, s2, s3);
        }
        return Importo();
    };

    if (cliente()) {
        bool esplosa = false;
        if (!esplodi(r, modo, out, rifiuto, esplosa))
            return {};
        if (esplosa) {
            out.push_back(RigaLavoro());
            return out;
        }
    }

    // The plain row.
    RigaLavoro w;
    w.codiceArticolo = taglia(c, 30);
    w.estensione = taglia(e, 3);
    w.descrizione = cliente() ? taglia(r[QStringLiteral("DESCRIZIONE")], 50) : r[QStringLiteral("DESCRIZIONE")];
    if (ddt)
        w.numerata = decimali(campoNumero(r, QStringLiteral("NUMERATA")), 2);
    w.udm = taglia(r[QStringLiteral("UDM")], cliente() ? 4 : 5);
    const auto quantita = campoNumero(r, T ? QStringLiteral("QUANTITAINCIFRE") : QStringLiteral("Q.EVADERE"));
    // A customer's row keeps two decimals of quantity, discounts and
    // amount; a supplier's row keeps them as ordered, as its amount and the
    // order movement's fulfilled quantity take them.
    const int decimaliRiga = cliente() ? 2 : 4;
    w.quantita = decimali(quantita, decimaliRiga);
    w.prezzo = decimali(campoNumero(r, QStringLiteral("PREZZOUNITARIO")), m_tipo == TipoRiporto::FTC ? 3 : 4);
    w.sconto = decimali(campoNumero(r, QStringLiteral("SCONTO")), decimaliRiga);
    w.sconto2 = decimali(campoNumero(r, QStringLiteral("SCONTO2")), decimaliRiga);
    w.sconto3 = decimali(campoNumero(r, QStringLiteral("SCONTO3")), decimaliRiga);
    if (T)
        w.importo = decimali(campoNumero(r, QStringLiteral("IMPORTO")), decimaliRiga);
    else
        w.importo = importoRiga(campoNumero(r, QStringLiteral("PREZZOUNITARIO")), zero(quantita));
    if (cliente()) {
        w.percProvvigione = decimali(campoNumero(r, QStringLiteral("PERCPROVVIGIONE")), 2);
        w.agente = r[QStringLiteral("AGENTE")].trimmed();
        const QString ivaRiga = r[QStringLiteral("CODIVA")].trimmed();
        if (!vuotoOZero(ivaRiga))
            w.codIva = ivaRiga;
        else if (m_tipo == TipoRiporto::FTC || !vuotoOZero(r[QStringLiteral("PREZZOUNITARIO")]))
            w.codIva = iva;
    } else {
        w.codIva = r[QStringLiteral("CODIVA")].trimmed();
    }
    w.note = r[QStringLiteral("NOTE")];
    w.seriale = taglia(r[QStringLiteral("NUMEROSERIALE")], 40);
    w.ubicazione = taglia(r[QStringLiteral("UBICAZIONEMERCE")], 20);
    w.dataScadenza = data(r[QStringLiteral("DATASCADENZAMERCE")]);
    w.rifMovOrd = r[QStringLiteral("ID")].trimmed();
    if (ddt) {
        w.codiceCartone = taglia(r[QStringLiteral("CODICECARTONE")], 30);
        w.serialeCartone = taglia(r[QStringLiteral("SERIALECARTONE")], cliente() ? 30 : 40);
        if (cliente())
            w.serialeCartoneAssegnato = taglia(r[QStringLiteral("SERIALECARTONEASSEGNATO")], 30);
    }
    out.push_back(w);
    return out;
}

std::function<int(const RichiestaEsplosione &)> &SceltaEsplosione()
{
    static std::function<int(const RichiestaEsplosione &)> f;
    return f;
}

RiportoDocumento::Esplosione::Esplosione(const RigaDati &riga, const QString &modoRiporto, bool perDdt)
    : r(riga), T(modoRiporto == QLatin1String("T")), S(modoRiporto == QLatin1String("S")), ddt(perDdt)
{
    c = T ? r[QStringLiteral("CODICEARTICOLO")] : r[QStringLiteral("CODICE")];
    e = T ? r[QStringLiteral("ESTENSIONECODICEART")] : r[QStringLiteral("EST")];
    e0 = e.isEmpty() ? QStringLiteral("0") : e;
}

bool RiportoDocumento::esplodi(const RigaDati &r, const QString &modoTesto, std::vector<RigaLavoro> &out,
                               QString &rifiuto, bool &esplosa)
{
    esplosa = false;
    Esplosione x(r, modoTesto, m_tipo == TipoRiporto::DDTC);
    if (!daEsplodere(x))
        return true;
    if (!modoEsplosione(x) || !codiceInTestata(x)) {
        rifiuto = x.rifiuto;
        return false;
    }
    esplosa = true;
    valoriOrdine(x);
    switch (x.modo) {
    case 1:
    case 2:
    case 3:
    case 4: righeComponenti(x); break;
    case 5: rigaPrezzo(x); break;
    case 6: rigaUnica(x); break;
    case 7:
    case 8:
        componentiKit(x);
        righeKit(x);
        break;
    default:
        break; // a mode outside 1 to 8: only the empty row
    }
    out.insert(out.end(), x.righe.begin(), x.righe.end());
    return true;
}

int RiportoDocumento::contaDistinta(const QString &codice, const QString &est)
{
    db::Query &q = d->query(d->contaDistinta, m_dm.Sessione(),
                            QStringLiteral("SELECT COUNT(*) FROM DISTINT WHERE CODICEARTICOLO=? AND ESTENSIONECODICE=?"));
    q.bind(0, codice);
    q.bind(1, est.isEmpty() ? QStringLiteral("0") : est);
    return int(q.scalar().toLongLong());
}

std::vector<RiportoDocumento::ComponenteDistinta> RiportoDocumento::distinta(const QString &codice, const QString &est)
{
    TTabXForm *s = m_dm.Sessione();
    std::vector<ComponenteDistinta> v;
    db::Query q(s->IBDatabase1, &transazione(),
                u"SELECT A.NRIGA,A.CODICECOMPONENTE,A.ESTENSIONECODICECOMP,A.DESCRIZIONECOMPONENTE,"
                 "A.PREZZO,A.QUANTITACOMPONENTE,B.UDM,B.CODIVA,A.NOSTAMPAFT "
                 "FROM DISTINT A LEFT JOIN ANAMAG B ON (A.CODICECOMPONENTE=B.CODICE) "
                 "AND(COALESCE(A.ESTENSIONECODICECOMP,'')=COALESCE(B.ESTENSIONE,'')) "
                 "WHERE (A.CODICEARTICOLO=?) AND(A.ESTENSIONECODICE=?) ORDER BY A.NRIGA");
    q.bind(0, codice);
    q.bind(1, est.isEmpty() ? QStringLiteral("0") : est);
    for (q.open(); !q.eof(); q.next())
        v.push_back({q.asString(QStringLiteral("CODICECOMPONENTE")), q.asString(QStringLiteral("ESTENSIONECODICECOMP")),
                     q.asString(QStringLiteral("DESCRIZIONECOMPONENTE")), q.asString(QStringLiteral("UDM")),
                     q.asString(QStringLiteral("CODIVA")), q.asImporto(QStringLiteral("PREZZO")),
                     q.asImporto(QStringLiteral("QUANTITACOMPONENTE")), int(q.asInt(QStringLiteral("NOSTAMPAFT")))});
    return v;
}

bool RiportoDocumento::daEsplodere(Esplosione &x)
{
    TTabXForm *s = m_dm.Sessione();
    d->impostazioni(s);
    if (!d->distinte)
        return false;
    transazione().start();
    x.righeDistinta = contaDistinta(x.c, x.e);
    if (x.righeDistinta == 0)
        return false;
    cliente(x.cliente, x.iva, x.note);
    x.modo = RegoleRipDist::TipoEsplosione(x.note);
    if (d->soloKit) {
        db::Query q(s->IBDatabase1, &transazione(),
                    u"SELECT TIPOARTICOLO FROM ANAMAG WHERE CODICE=? AND COALESCE(ESTENSIONE,'0')=?");
        q.bind(0, x.c);
        q.bind(1, x.e0);
        if (q.scalar().toString().trimmed() != QLatin1String("K"))
            return false;
    }
    return true;
}

bool RiportoDocumento::modoEsplosione(Esplosione &x)
{
    if (x.modo != 0)
        return true;
    auto &scelta = SceltaEsplosione();
    if (!scelta) {
        x.rifiuto = QStringLiteral("Impossibile esplodere il kit %1: la scelta del tipo di esplosione non è "
                                   "disponibile in questa installazione")
                        .arg(x.c);
        return false;
    }
    RichiestaEsplosione richiesta;
    richiesta.sessione = m_dm.Sessione();
    richiesta.codiceArticolo = x.c;
    richiesta.estensione = x.e;
    richiesta.estensioneDistinta = x.e0;
    richiesta.cliente = x.cliente;
    richiesta.quantita = x.S ? x.r[QStringLiteral("Q.EVADERE")] : x.r[QStringLiteral("QUANTITAINCIFRE")];
    richiesta.sconto1 = x.r[QStringLiteral("SCONTO")];
    richiesta.sconto2 = x.r[QStringLiteral("SCONTO2")];
    richiesta.sconto3 = x.r[QStringLiteral("SCONTO3")];
    x.modo = scelta(richiesta);
    return true;
}

bool RiportoDocumento::codiceInTestata(Esplosione &x)
{
    // A kit header row holds the code in 15 characters: a longer code would
    // name another article to the readers of the header.
    const bool conTestata = x.modo == 1 || x.modo == 2 || x.modo == 5 || x.modo == 7 || x.modo == 8;
    if (conTestata && x.c.size() > 15) {
        x.rifiuto = QStringLiteral("Impossibile esplodere il kit %1: il codice supera i 15 caratteri della riga di "
                                   "testata della distinta")
                        .arg(x.c);
        return false;
    }
    return true;
}

Importo RiportoDocumento::importoScontato(const Esplosione &x, const Importo &p, const Importo &q, bool comeRiga)
{
    stock::TDataModuleVusk *vusk = m_dm.DataModuleVusk();
    if (!vusk)
        throw std::runtime_error("Modulo documenti non assegnato: impossibile calcolare l'importo della riga");
    auto sconto = [&](const QString &campo) {
        const Importo s = zero(campoNumero(x.r, campo));
        return comeRiga ? s.rounded(2) : s;
    };
    const Importo s1 = sconto(QStringLiteral("SCONTO")), s2 = sconto(QStringLiteral("SCONTO2")),
                  s3 = sconto(QStringLiteral("SCONTO3"));
    return alCentesimo(x.ddt ? vusk->CalcolaImportoRigaDDT(p, q, s1, s2, s3)
                             : vusk->CalcolaImportoRigaFattura(p, q, s1, s2, s3),
                       decimaliAzienda(), p, q, s1, s2, s3);
}

void RiportoDocumento::valoriOrdine(Esplosione &x)
{
    x.campoQuantita = x.T ? QStringLiteral("QUANTITAINCIFRE") : QStringLiteral("Q.EVADERE");
    x.quantitaOrdine = zero(campoNumero(x.r, x.campoQuantita));
    x.importoOrdine = x.T ? campoNumero(x.r, QStringLiteral("IMPORTO"))
                          : std::optional<Importo>(
                                importoScontato(x, zero(campoNumero(x.r, QStringLiteral("PREZZOUNITARIO"))),
                                                zero(campoNumero(x.r, QStringLiteral("Q.EVADERE")))));
    const QString ivaRiga = x.r[QStringLiteral("CODIVA")].trimmed();
    x.ivaKit = vuotoOZero(ivaRiga) ? x.iva : ivaRiga;
    x.prezzoDecimali = x.ddt ? 4 : 3;
}

namespace {

// The fields the kit's own row takes from the order row.
void campiComuni(const RigaDati &r, RigaLavoro &w)
{
    w.note = r[QStringLiteral("NOTE")];
    w.seriale = taglia(r[QStringLiteral("NUMEROSERIALE")], 40);
    w.ubicazione = taglia(r[QStringLiteral("UBICAZIONEMERCE")], 20);
    w.dataScadenza = data(r[QStringLiteral("DATASCADENZAMERCE")]);
    w.rifMovOrd = r[QStringLiteral("ID")].trimmed();
}
void sconti(const RigaDati &r, RigaLavoro &w)
{
    w.sconto = decimali(campoNumero(r, QStringLiteral("SCONTO")), 2);
    w.sconto2 = decimali(campoNumero(r, QStringLiteral("SCONTO2")), 2);
    w.sconto3 = decimali(campoNumero(r, QStringLiteral("SCONTO3")), 2);
}
RigaLavoro rigaDescrizione(const QString &descrizione)
{
    RigaLavoro w;
    w.descrizione = descrizione;
    return w;
}

} // namespace

QString RiportoDocumento::dataOrdine(const Esplosione &x)
{
    if (!x.S && x.r.ha(QStringLiteral("RIFDATADOC")))
        return x.r[QStringLiteral("RIFDATADOC")];
    if (!x.S)
        return x.r[QStringLiteral("DATADOCUMENTO")];
    const QString id = x.r[QStringLiteral("ID")].trimmed();
    if (id.isEmpty())
        return QString();
    TTabXForm *s = m_dm.Sessione();
    db::Query q(s->IBDatabase1, &transazione(), u"SELECT RIFDATADOC FROM MOVORD WHERE ID=?");
    q.bind(0, id.toLongLong());
    q.open();
    if (q.eof() || q.isNull(QStringLiteral("RIFDATADOC")))
        return QString();
    return q.asDate(QStringLiteral("RIFDATADOC")).toString(QStringLiteral("dd/MM/yyyy"));
}

Importo RiportoDocumento::prezzoCliente(const Esplosione &x, const QString &dataOrdine, const Importo &q)
{
    stock::TDataModuleVusk *vusk = m_dm.DataModuleVusk();
    if (!vusk)
        return Importo();
    stock::TArticolo a;
    a.Codice = x.c;
    a.Estensione = x.e;
    QString errore;
    const QString agente = x.ddt ? x.r[QStringLiteral("AGENTE")] : QString();
    if (!vusk->DecodificaArticolo(a, errore))
        return Importo();
    // The customer's price: the stock data module's price procedure unless
    // a caller has put another in its place.
    if (m_dm.PrezzoArticoloCliente) {
        m_dm.PrezzoArticoloCliente(x.cliente, dataOrdine, q.toString(), agente, a);
        return a.PrezzoVendita;
    }
    if (stock::TDataModuleMagF *mag = m_dm.DataModuleMagF()) {
        mag->PrezzoArticolo(x.cliente, dataOrdine, q.toString(), agente, a);
        return a.PrezzoVendita;
    }
    return Importo();
}

void RiportoDocumento::righeComponenti(Esplosione &x)
{
    const RigaDati &r = x.r;
    const QString h = x.S ? r[QStringLiteral("Q.EVADERE")] : r[QStringLiteral("QUANTITAINCIFRE")];
    if (x.modo == 1 || x.modo == 2) {
        x.righe.push_back(rigaDescrizione(
            taglia(TestataKit(x.modo == 1 ? ModoEsplosione::Impianto : ModoEsplosione::Completo, x.c, x.e, h), 50)));
    } else if (x.modo == 3) {
        stock::TDataModuleVusk *vusk = m_dm.DataModuleVusk();
        const QString prefisso = vusk ? vusk->PrefissoRigaDistinta : QString();
        QString descrizione = prefisso.isEmpty() ? x.c : prefisso + QStringLiteral(" ") + x.c;
        if (!x.e.isEmpty())
            descrizione += QStringLiteral("-") + x.e;
        x.righe.push_back(rigaDescrizione(taglia(descrizione, 50)));
    }
    // The kit's own price for the customer, on the order's date.
    const QString quando = dataOrdine(x);
    for (const ComponenteDistinta &b : distinta(x.c, x.e)) {
        RigaLavoro w;
        w.codiceArticolo = taglia(b.codice, 30);
        w.estensione = taglia(b.estensione, 3);
        w.descrizione = taglia(b.descrizione, 50);
        w.udm = taglia(b.udm, 4);
        // The quantity as the archive holds it (four decimals), so that the
        // stock takes what the kits use.
        const Importo q = b.quantita.times(x.quantitaOrdine, 4);
        w.quantita = q;
        w.prezzo = prezzoCliente(x, quando, q).rounded(x.prezzoDecimali);
        if (b.noStampa == 1)
            w.note = TagNoStampaFattura;
        sconti(r, w);
        w.importo = decimali(x.importoOrdine, 2);
        x.righe.push_back(w);
    }
    if (x.modo == 1 || x.modo == 2)
        x.righe.push_back(rigaDescrizione(ChiusuraBlocco));
}

// What the kit's one row takes of the order row in modes 5 and 6: price,
// discounts, the kit's amount, commission and VAT code, and the common fields.
void RiportoDocumento::valoriRigaKit(const Esplosione &x, RigaLavoro &w)
{
    const RigaDati &r = x.r;
    w.prezzo = decimali(campoNumero(r, QStringLiteral("PREZZOUNITARIO")), x.prezzoDecimali);
    sconti(r, w);
    w.importo = decimali(x.importoOrdine, 2);
    if (x.ddt) {
        w.percProvvigione = decimali(campoNumero(r, QStringLiteral("PERCPROVVIGIONE")), 2);
        w.agente = r[QStringLiteral("AGENTE")].trimmed();
    }
    w.codIva = x.ivaKit;
    campiComuni(r, w);
}

void RiportoDocumento::rigaPrezzo(Esplosione &x)
{
    const RigaDati &r = x.r;
    const QString h = x.S ? r[QStringLiteral("Q.EVADERE")] : r[QStringLiteral("QUANTITAINCIFRE")];
    RigaLavoro w;
    w.descrizione = taglia(TestataKit(ModoEsplosione::Prezzo, x.c, x.e, h), 50);
    w.quantita = decimali(campoNumero(r, x.S ? QStringLiteral("Q.EVADERE") : QStringLiteral("QUANTITAINCIFRE")), 2);
    valoriRigaKit(x, w);
    x.righe.push_back(w);
    x.righe.push_back(rigaDescrizione(ChiusuraBlocco));
}

void RiportoDocumento::rigaUnica(Esplosione &x)
{
    const RigaDati &r = x.r;
    RigaLavoro w;
    w.descrizione = taglia(r[QStringLiteral("DESCRIZIONE")], 50);
    if (x.ddt)
        w.numerata = decimali(campoNumero(r, QStringLiteral("NUMERATA")), 2);
    w.udm = taglia(r[QStringLiteral("UDM")], 4);
    w.quantita = decimali(campoNumero(r, x.campoQuantita), 2);
    valoriRigaKit(x, w);
    x.righe.push_back(w);
}

QString RiportoDocumento::FasciaRiferimento(const QString &noteKit)
{
    const QString tag = QStringLiteral("<FasciaRiferimento=");
    const qsizetype i = noteKit.indexOf(tag);
    if (i < 0)
        return QStringLiteral("0");
    const qsizetype f = noteKit.indexOf(QLatin1Char('>'), i + tag.size());
    if (f < 0)
        return QStringLiteral("0");
    const QString valore = noteKit.mid(i + tag.size(), f - i - tag.size());
    bool ok = false;
    valore.trimmed().toInt(&ok);
    return ok ? valore : QStringLiteral("0");
}

void RiportoDocumento::componentiKit(Esplosione &x)
{
    x.componenti = distinta(x.c, x.e);
    x.interno = false;
    x.moltiplicatore = Importo(1);
    x.fascia = QStringLiteral("0");
    if (x.righeDistinta != 1 || x.componenti.empty())
        return;
    const ComponenteDistinta unico = x.componenti.front();
    if (contaDistinta(unico.codice, unico.estensione) == 0)
        return;
    // A kit of one inner kit spreads the inner kit's bill.
    x.interno = true;
    x.moltiplicatore = unico.quantita;
    x.componenti = distinta(unico.codice, unico.estensione);
    TTabXForm *s = m_dm.Sessione();
    db::Query q(s->IBDatabase1, &transazione(),
                db::Sql::Composta(x.e.isEmpty() ? QStringLiteral("SELECT NOTE FROM ANAMAG WHERE (CODICE=?) AND(ESTENSIONE IS NULL)")
                              : QStringLiteral("SELECT NOTE FROM ANAMAG WHERE (CODICE=?) AND(ESTENSIONE=?)")));
    q.bind(0, x.c);
    if (!x.e.isEmpty())
        q.bind(1, x.e);
    x.fascia = FasciaRiferimento(q.scalar().toString());
}

void RiportoDocumento::righeKit(Esplosione &x)
{
    const RigaDati &r = x.r;
    const QString h = x.T ? r[QStringLiteral("QUANTITAINCIFRE")] : r[QStringLiteral("Q.EVADERE")];
    RigaLavoro w;
    w.descrizione = taglia(TestataKit(ModoEsplosione::Kit7, x.c, x.e, h), 50);
    w.udm = taglia(r[QStringLiteral("UDM")], 4);
    if (x.ddt)
        w.percProvvigione = decimali(campoNumero(r, QStringLiteral("PERCPROVVIGIONE")), 2);
    w.codIva = x.ivaKit;
    campiComuni(r, w);
    if (x.modo == 7) {
        w.codiceArticolo = taglia(x.c, 30);
        w.estensione = taglia(x.e, 3);
    }
    x.righe.push_back(w);

    std::vector<ComponenteKit> daDistribuire;
    for (const ComponenteDistinta &b : x.componenti) {
        ComponenteKit k;
        k.quantita = x.interno ? b.quantita.times(x.moltiplicatore, 4) : b.quantita;
        k.prezzo = b.prezzo;
        k.interno = x.interno;
        if (x.interno)
            k.fascia = m_dm.PrezzoArticoloFascie(x.fascia, b.codice, b.estensione, k.quantita.toString(),
                                                 x.ddt ? r[QStringLiteral("AGENTE")] : QString());
        daDistribuire.push_back(k);
    }
    const Importo prezzoKit = zero(campoNumero(r, QStringLiteral("PREZZOUNITARIO")));
    const std::vector<Importo> prezzi = DistribuisciPrezzoKit(prezzoKit, daDistribuire);
    // Each row's quantity as the archive holds it (four decimals: the bill's
    // quantity times the kit's), its amount that of the price and quantity
    // it holds, the rows adding up to the kit row's amount.
    std::vector<Importo> quantita;
    for (const ComponenteKit &k : daDistribuire)
        quantita.push_back(k.quantita.times(x.quantitaOrdine, 4));
    const Importo totale = x.importoOrdine ? x.importoOrdine->rounded(2) : importoScontato(x, prezzoKit, x.quantitaOrdine);
    const auto righe = RigheComponentiKit(totale, daDistribuire, quantita, prezzi, x.prezzoDecimali,
                                          [&](const Importo &p, const Importo &q) { return importoScontato(x, p, q, true); });
    for (const RigaComponenteKit &riga : righe) {
        const ComponenteDistinta &b = x.componenti[riga.componente];
        RigaLavoro c;
        c.descrizione = taglia(b.descrizione, 50);
        c.quantita = riga.quantita;
        c.udm = taglia(b.udm, 4);
        // The component's share of the kit's price is sold like the kit:
        // without a VAT code of its own it takes the kit's, or its amount
        // would stay out of the document's VAT and total.
        c.codIva = vuotoOZero(b.codIva) ? x.ivaKit : b.codIva.trimmed();
        c.prezzo = riga.prezzo;
        if (b.noStampa == 1)
            c.note = TagNoStampaFattura;
        sconti(r, c);
        if (x.ddt)
            c.percProvvigione = decimali(campoNumero(r, QStringLiteral("PERCPROVVIGIONE")), 2);
        c.importo = riga.importo;
        if (x.modo == 8) {
            c.codiceArticolo = taglia(b.codice, 30);
            c.estensione = taglia(b.estensione, 3);
        }
        x.righe.push_back(c);
    }
    x.righe.push_back(rigaDescrizione(ChiusuraBloccoKit));
}

bool RiportoDocumento::inserisci(const RigaLavoro &w, const QString &codiceOrdine)
{
    TTabXForm *s = m_dm.Sessione();
    QStringList colonne;
    QVariantList valori;
    auto col = [&](const char *nome, const QVariant &v) {
        colonne << QLatin1String(nome);
        valori << v;
    };
    col(chiaveRighe(m_tipo), m_id.toLongLong());
    col("NRIGA", prossimaRiga());
    col("CODICEARTICOLO", testo(w.codiceArticolo));
    col("ESTENSIONECODICE", testo(w.estensione));
    col("DESCRIZIONE", testo(w.descrizione));
    if (!fattura())
        col("NUMERATA", importo(w.numerata));
    col("UDM", testo(w.udm));
    col(fattura() ? "QUANTITA" : "QUANTITAINCIFRE", importo(w.quantita));
    col("PREZZOUNITARIO", importo(w.prezzo));
    col("SCONTO", importo(w.sconto));
    col("SCONTO2", importo(w.sconto2));
    col("SCONTO3", importo(w.sconto3));
    col("IMPORTO", importo(w.importo));
    if (m_tipo == TipoRiporto::DDTC) {
        col("PERCPROVVIGIONE", importo(w.percProvvigione));
        col("AGENTE", testo(w.agente));
    }
    col("CODIVA", testo(w.codIva));
    col("NOTE", testo(w.note));
    col("SERIALE", testo(w.seriale));
    col("UBICAZIONE", testo(w.ubicazione));
    col("DATASCADENZA", w.dataScadenza.isValid() ? QVariant(w.dataScadenza) : QVariant());
    col("RIFMOVORD", w.rifMovOrd.isEmpty() ? QVariant() : QVariant(w.rifMovOrd.toLongLong()));
    if (m_tipo == TipoRiporto::DDTC || m_tipo == TipoRiporto::DDTF) {
        col("CODICECARTONE", testo(w.codiceCartone));
        col("SERIALECARTONE", testo(w.serialeCartone));
    }
    if (m_tipo == TipoRiporto::DDTC)
        col("SERIALECARTONEASSEGNATO", testo(w.serialeCartoneAssegnato));
    if (m_tipo == TipoRiporto::FTC) {
        col("PERCPROVVIGIONE", importo(w.percProvvigione));
        col("AGENTE", testo(w.agente));
    }
    stock::ScritturaRigheDocumenti &scrittura = d->scritturaRighe(s);
    try {
        scrittura.InserisciRiga(documentoDi(m_tipo), colonne, valori);
        ++m_riga;
        return true;
    } catch (const db::Error &err) {
        const QString file = m_dm.FileErroreSql();
        QStringList v;
        for (int i = 0; i < colonne.size(); ++i)
            v << colonne[i] + QStringLiteral(" = ") + valori[i].toString();
        salvaErrore(file, scrittura.ultimoTesto() + QStringLiteral("\n-- ") + v.join(QStringLiteral("\n-- ")) +
                              QStringLiteral("\n-- ") +
                              err.message() + QStringLiteral("\n"));
        if (err.isLockConflict()) {
            m_dm.Interlocutore().Errore(occupato(codiceOrdine, err));
            return false;
        }
        m_dm.Interlocutore().Errore(db::messaggioPasso(QStringLiteral("Errore interno durante il riporto del prodotto ") + codiceOrdine +
                  QStringLiteral(" - ") + w.descrizione + QStringLiteral(". Controllare il file ") + file +
                  QStringLiteral("\r"), err));
        return false;
    }
}

bool RiportoDocumento::riporta(const RigaDati &r, const QString &modo)
{
    TTabXForm *s = m_dm.Sessione();
    const bool T = modo == QLatin1String("T");
    const QString c = T ? r[QStringLiteral("CODICEARTICOLO")] : r[QStringLiteral("CODICE")];
    const QString e = T ? r[QStringLiteral("ESTENSIONECODICEART")] : r[QStringLiteral("EST")];
    m_ultimoCodice = c;
    if (!m_dm.DataModuleMagF()) {
        m_dm.Interlocutore().Errore(QStringLiteral("Modulo magazzino non assegnato: impossibile riportare il prodotto ") + c);
        return false;
    }
    if (!d->magazzinoLetto) {
        // The document's series as the window's unit holds it, or as
        // committed now: read from the window's snapshot only, a header
        // committed after it began would give another warehouse's
        // progressives than the one whose order movements were fulfilled.
        const QString serie = valoreTestata(QStringLiteral("LINEA")).toString();
        m_dm.MagazzinoLinea(serie, tabellaTestata(m_tipo), m_id, d->magazzino);
        if (d->magazzino == m_dm.DataModuleMagF()->MagazzinoCorrente)
            d->apertura = m_dm.DataModuleMagF()->AperturaCorrente;
        else
            m_dm.AperturaMagazzino(d->magazzino, d->apertura);
        d->magazzinoLetto = true;
    }
    const QString id = r[QStringLiteral("ID")].trimmed();
    // A selection's quantities and mark are read before anything is
    // written: one that is no number refuses the row whole.
    Importo evadere, annullare;
    QVariant backord;
    if (!T && !id.isEmpty()) {
        try {
            auto n = [&](const char *campo) { return zero(campoNumero(r, QLatin1String(campo))); };
            evadere = n("Q.EVADERE");
            annullare = n("Q.ANNULLARE");
            for (const char *campo : {"Q.ORDINATA", "Q.EVASA", "Q.ANNULLATA"})
                n(campo);
            // The mark chosen; the movement's writer keeps none when nothing
            // is left open by the movement's own quantities (more may arrive
            // than was open: 12 of 10, or 9,6 and then 0,5).
            if (const auto b = campoNumero(r, QStringLiteral("BACKORD")))
                backord = QVariant::fromValue(*b);
        } catch (const NonNumerico &e) {
            m_dm.Interlocutore().Errore(QString::fromStdString(e.what()));
            return false;
        }
    }
    QString rifiuto;
    std::vector<RigaLavoro> lavoro;
    try {
        lavoro = righe(r, modo, rifiuto);
    } catch (const NonNumerico &e) {
        rifiuto = QString::fromStdString(e.what());
    }
    if (!rifiuto.isEmpty()) {
        m_dm.Interlocutore().Errore(rifiuto);
        return false;
    }
    transazione().start();
    if (!T && !id.isEmpty() && !selezioneAttuale(r, id, c))
        return false;
    for (const RigaLavoro &w : lavoro)
        if (!inserisci(w, c))
            return false;

    const QString q = T ? r[QStringLiteral("QUANTITAINCIFRE")] : r[QStringLiteral("Q.EVADERE")];
    if (!id.isEmpty()) {
        ScritturaMovimenti &movimenti = d->scrittura(s);
        try {
            int righeToccate = 0;
            if (T) {
                righeToccate = movimenti.evadiTutto(id.toLongLong());
            } else {
                righeToccate = movimenti.aggiungiEvasaEAnnullata(id.toLongLong(), QVariant::fromValue(evadere),
                                                                 QVariant::fromValue(annullare), backord);
            }
            if (righeToccate == 0) {
                // Saved after the window's unit began: the unit's snapshot
                // never sees it; only a document opened again does.
                if (esisteOra(s->IBDatabase1, id.toLongLong())) {
                    m_dm.Interlocutore().Errore(occupato(c, db::Error(QString()), true));
                    return false;
                }
                throw db::Error(QStringLiteral("Movimento d'ordine %1 inesistente").arg(id));
            }
        } catch (const db::Error &err) {
            const QString file = m_dm.FileErroreSql();
            salvaErrore(file, movimenti.ultimoTesto() + QStringLiteral("\n-- ") + err.message() + QStringLiteral("\n"));
            if (err.isLockConflict()) {
                m_dm.Interlocutore().Errore(occupato(c, err, liberoOra(s->IBDatabase1, id.toLongLong())));
                return false;
            }
            m_dm.Interlocutore().Errore(db::messaggioPasso(QStringLiteral("Errore interno durante il riporto del prodotto ") + c + QStringLiteral(" - ") +
                      (lavoro.empty() ? QString() : lavoro.back().descrizione) +
                      QStringLiteral(". Controllare il file ") + file + QStringLiteral("\r"), err));
            return false;
        }
        d->impostazioni(s);
        if (m_tipo == TipoRiporto::DDTC && d->lavorazioniAttive) {
            ScritturaLavorazioni &lavorazioni = d->scritturaLavorazioni(s);
            try {
                lavorazioni.aggiungiConsegnato(QVariant::fromValue(zero(numero(q))), id.toLongLong());
            } catch (const db::Error &err) {
                const QString file = m_dm.FileErroreSql();
                salvaErrore(file, lavorazioni.ultimoTesto() + QStringLiteral("\n-- ") + err.message() +
                                      QStringLiteral("\n"));
                if (err.isLockConflict()) {
                    m_dm.Interlocutore().Errore(occupato(c, err));
                    return false;
                }
                m_dm.Interlocutore().Errore(db::messaggioPasso(QStringLiteral("Errore interno durante l'aggiornamento lavorazioni. Controllare il file ") +
                          file + QStringLiteral("\r"), err));
                return false;
            }
        }
    }
    // The totals owed: those of the order movement's own warehouse, and the
    // committed quantity at its goods location, which the fulfilment changed.
    if (!c.isEmpty()) {
        int magazzino = d->magazzino.toInt();
        QString ubicazione;
        if (!id.isEmpty()) {
            db::Query q(s->IBDatabase1, &transazione(), u"SELECT MAGAZZINO, UBICAZIONEMERCE FROM MOVORD WHERE ID=?");
            q.bind(0, id.toLongLong());
            q.open();
            if (!q.eof()) {
                magazzino = int(q.value(0).toLongLong());
                if (d->ubicazioni(s))
                    ubicazione = q.value(1).isNull() ? QString() : q.value(1).toString().trimmed();
            }
        }
        m_sospesi.insert({magazzino, c, e, ubicazione});
    }
    return true;
}

int RiportoDocumento::decimaliAzienda()
{
    const stock::TDataModuleMagF *mag = m_dm.DataModuleMagF();
    return mag ? mag->Decimali : 2;
}

bool RiportoDocumento::selezioneAttuale(const RigaDati &r, const QString &id, const QString &codice)
{
    // The quantities to fulfil and cancel were chosen against what the
    // selection says was fulfilled and cancelled so far: a movement that
    // holds more now (the same selection carried a second time, or another
    // user's carry since) would be fulfilled twice over. A selection that
    // does not say leaves it to the caller.
    std::optional<Importo> evasa, annullata;
    try {
        evasa = campoNumero(r, QStringLiteral("Q.EVASA"));
        annullata = campoNumero(r, QStringLiteral("Q.ANNULLATA"));
    } catch (const std::runtime_error &e) {
        m_dm.Interlocutore().Errore(QString::fromStdString(e.what()));
        return false;
    }
    if (!evasa && !annullata)
        return true;
    // Through the window's unit: what this window carried and has not saved
    // yet counts. A movement the unit has not written is read as committed
    // now: another user's carry saved after the window's snapshot began
    // counts too (the unit still sees it as it was).
    TTabXForm *s = m_dm.Sessione();
    Importo oraEvasa, oraAnnullata;
    bool trovato = false, scrittoDallaFinestra = false;
    transazione().start();
    {
        db::Query q(s->IBDatabase1, &transazione(),
                    u"SELECT COALESCE(QUANTITAEVASA,0), COALESCE(QUANTITAANNULLATA,0), "
                     "IIF(RDB$RECORD_VERSION=CURRENT_TRANSACTION,1,0) FROM MOVORD WHERE ID=?");
        q.bind(0, id.toLongLong());
        q.open();
        if (!q.eof()) {
            trovato = true;
            oraEvasa = db::toImporto(q.value(0));
            oraAnnullata = db::toImporto(q.value(1));
            scrittoDallaFinestra = q.value(2).toInt() == 1;
        }
    }
    if (!scrittoDallaFinestra) {
        db::ReadScope lettura(s->IBDatabase1);
        db::Query q(s->IBDatabase1, &lettura.transaction(),
                    u"SELECT COALESCE(QUANTITAEVASA,0), COALESCE(QUANTITAANNULLATA,0) FROM MOVORD WHERE ID=?");
        q.bind(0, id.toLongLong());
        q.open();
        if (!q.eof()) {
            trovato = true;
            oraEvasa = db::toImporto(q.value(0));
            oraAnnullata = db::toImporto(q.value(1));
        }
    }
    if (!trovato)
        return true; // no movement: the update that follows reports it
    if ((!evasa || *evasa == oraEvasa) && (!annullata || *annullata == oraAnnullata))
        return true;
    m_dm.Interlocutore().Errore(QStringLiteral("Impossibile riportare il prodotto ") + codice +
              QStringLiteral(": la riga d'ordine risulta evasa per ") + oraEvasa.toString() +
              QStringLiteral(" e annullata per ") + oraAnnullata.toString() +
              QStringLiteral(" dopo la selezione; ripetere la selezione"));
    return false;
}

bool RiportoDocumento::inserisciTesto(const QString &descrizione, const QString &note, const QString &messaggio,
                                      const QString &file)
{
    TTabXForm *s = m_dm.Sessione();
    stock::ScritturaRigheDocumenti &scrittura = d->scritturaRighe(s);
    try {
        const int n = prossimaRiga();
        transazione().start();
        scrittura.InserisciTesto(documentoDi(m_tipo), m_id.toLongLong(), n, testo(descrizione),
                                 testo(note));
        ++m_riga;
        return true;
    } catch (const db::Error &err) {
        salvaErrore(file, scrittura.ultimoTesto() + QStringLiteral("\n-- ") + descrizione + QStringLiteral("\n-- ") + err.message() +
                              QStringLiteral("\n"));
        m_dm.Interlocutore().Errore(db::messaggioPasso(messaggio + QStringLiteral("\r"), err));
        return false;
    }
}

namespace {

// One recalculation after the window's save, whatever it carried: what the
// carries owe is written in the window's unit, so the recalculation only
// needs to run once the unit commits (a drop forgets both).
struct RicalcoloDopoSalvataggio {
    TTabXForm *sessione = nullptr;
    platform::Interlocutore io;
    std::set<std::tuple<int, QString, QString, QString>> annotati;
};
thread_local std::map<const db::Transaction *, std::weak_ptr<RicalcoloDopoSalvataggio>> t_dopoSalvataggio;

// How long the recalculation after the save waits for another user's
// posting that holds an article's totals row (it holds it for as long as
// its own recalculation takes).
constexpr int kAttesaProgressivi = 3;

QString elencoArticoli(const std::vector<stock::ProgressivoSospeso> &articoli)
{
    QStringList t;
    for (const stock::ProgressivoSospeso &p : articoli) {
        const QString a = p.estensione.isEmpty() ? p.codice : p.codice + QLatin1Char(' ') + p.estensione;
        if (!t.contains(a))
            t << a;
    }
    return t.join(QStringLiteral(", "));
}

// The totals brought up to date in a unit of their own, begun after the
// window's commit, so that they count what it saved and what other users
// committed; a failure leaves them owed and the user told.
void ricalcolaSalvati(const RicalcoloDopoSalvataggio &p)
{
    const stock::EsitoSospesi esito = stock::SaldaProgressiviSospesi(p.sessione, kAttesaProgressivi);
    if (esito.riuscito)
        return;
    p.io.Avvisa(QStringLiteral("Attenzione: il documento è stato salvato, ma i progressivi di magazzino di %1 non "
                               "sono stati ricalcolati (%2). Restano da ricalcolare: lo saranno al prossimo "
                               "salvataggio di un documento o alla prossima apertura di una qualsiasi funzione del modulo.")
                    .arg(elencoArticoli(esito.rimasti), esito.motivo));
}

} // namespace

bool RiportoDocumento::ricalcola()
{
    if (m_sospesi.empty())
        return true;
    // Not in the window's unit: the totals row of an article is brought up
    // to date by every user's posting of it, and held by the window's unit
    // it would stop theirs until the window is saved or dropped. What is
    // owed is written in the unit (insert only), recalculated after its
    // commit and cleared by whoever recalculates it.
    db::Transaction &tr = transazione();
    for (auto it = t_dopoSalvataggio.begin(); it != t_dopoSalvataggio.end();)
        it = it->second.expired() ? t_dopoSalvataggio.erase(it) : std::next(it);
    std::shared_ptr<RicalcoloDopoSalvataggio> dopo = t_dopoSalvataggio[&tr].lock();
    if (!dopo) {
        dopo = std::make_shared<RicalcoloDopoSalvataggio>();
        dopo->sessione = m_dm.Sessione();
        dopo->io = m_dm.Interlocutore();
        t_dopoSalvataggio[&tr] = dopo;
        db::afterCommit(tr, [dopo] { ricalcolaSalvati(*dopo); });
    }
    // Marked written only once all are: a failure undoes the carry's writes
    // with these.
    std::vector<std::tuple<int, QString, QString, QString>> nuovi;
    for (const auto &a : m_sospesi)
        if (!dopo->annotati.count(a))
            nuovi.push_back(a);
    try {
        stock::ProgressiviSospesi sospesi(m_dm.Sessione(), tr);
        for (const auto &a : nuovi)
            sospesi.Annota(std::get<0>(a), std::get<1>(a), std::get<2>(a), std::get<3>(a));
    } catch (const db::Error &e) {
        m_dm.Interlocutore().Errore(db::messaggioPasso(
            QStringLiteral("Impossibile annotare i progressivi di magazzino da ricalcolare:\r"), e));
        return false;
    }
    dopo->annotati.insert(nuovi.begin(), nuovi.end());
    m_sospesi.clear();
    return true;
}

} // namespace documents
