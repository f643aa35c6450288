#include "documents/RiportoRighe.h"

#include "documents/RegoleRipDist.h"
#include "documents/ScritturaMovimenti.h"
#include "documents/TDataModuleBruvoElab.h"
#include "documents/TestiRighe.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "platform/ui/Interaction.h"
#include "stock/RicalcoloProgMag.h"
#include "stock/RicalcolatoreProgressivi.h"
#include "stock/TArticolo.h"
#include "stock/TDataModuleMagF.h"
#include "stock/TDataModuleVusk.h"

#include <QFile>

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
    const int N = int(componenti.size());
    std::vector<Importo> r;
    Importo A;
    int i = 1;
    for (const ComponenteKit &c : componenti) {
        Importo J;
        if (c.interno) {
            J = c.fascia.isZero() || c.fascia == Importo(-1) ? c.prezzo : c.fascia;
        } else if (i < N) {
            J = scontato(c.prezzo);
            A += c.quantita <= soglia ? J : c.quantita.times(J, 2);
            ++i;
        } else if (c.quantita <= soglia) {
            const Importo H = scontato(c.prezzo);
            J = (P - (H + A)).abs() <= mezzoCent ? H : P - A;
        } else {
            const Importo H = scontato(c.prezzo);
            J = (P - (c.quantita.times(H, 2) + A)).abs() <= mezzoCent ? H : (P - A).dividedBy(c.quantita, 2);
        }
        r.push_back(J);
    }
    return r;
}

namespace {

const char *tabellaRighe(TipoRiporto t)
{
    switch (t) {
    case TipoRiporto::DDTC: return "RIGHEDDT";
    case TipoRiporto::FTC: return "RIGHE";
    case TipoRiporto::DDTF: return "RIGHEDDTCAR";
    case TipoRiporto::FTF: return "RIGHEFATTURECAR";
    }
    return "";
}
const char *tabellaTestata(TipoRiporto t)
{
    switch (t) {
    case TipoRiporto::DDTC: return "DDT";
    case TipoRiporto::FTC: return "FATTURE";
    case TipoRiporto::DDTF: return "DDTCAR";
    case TipoRiporto::FTF: return "FATTURECAR";
    }
    return "";
}
const char *chiaveRighe(TipoRiporto t)
{
    return t == TipoRiporto::FTC || t == TipoRiporto::FTF ? "CODICEFATTURA" : "CODICEDOCUMENTO";
}

QString taglia(const QString &t, int n) { return t.left(n); }

// A number field of the row: empty gives nothing, a text that is no number
// stops the row before anything is written.
std::optional<Importo> campoNumero(const RigaDati &r, const QString &nome)
{
    const QString t = r[nome].trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto v = numero(t);
    if (!v)
        throw std::runtime_error(
            QStringLiteral("Valore \"%1\" del campo %2 non numerico").arg(t, nome).toStdString());
    return v;
}
std::optional<Importo> decimali(std::optional<Importo> v, int n)
{
    if (v)
        v = v->rounded(n);
    return v;
}
Importo zero(const std::optional<Importo> &v) { return v ? *v : Importo(); }
bool vuotoOZero(const QString &t) { return t.trimmed().isEmpty() || t.trimmed() == QLatin1String("0"); }

QVariant testo(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }
QVariant importo(const std::optional<Importo> &v) { return v ? QVariant::fromValue(*v) : QVariant(); }

} // namespace

struct RiportoDocumento::Impl {
    std::unique_ptr<db::Query> inserimento, lavorazioni, contaDistinta;
    std::unique_ptr<ScritturaMovimenti> movimenti;
    bool magazzinoLetto = false;
    QString magazzino, apertura;
    // The settings, read once per document.
    bool impostazioniLette = false;
    bool distinte = false, soloKit = false, lavorazioniAttive = false;
    // The statement of `q`, prepared once.
    db::Query &query(std::unique_ptr<db::Query> &q, TTabXForm *s, const QString &sql)
    {
        if (!q)
            q = std::make_unique<db::Query>(s->IBDatabase1, &s->IBTransaction1, sql);
        return *q;
    }
    ScritturaMovimenti &scrittura(TTabXForm *s)
    {
        if (!movimenti)
            movimenti = std::make_unique<ScritturaMovimenti>(s->IBDatabase1, s->IBTransaction1);
        return *movimenti;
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

RiportoDocumento::RiportoDocumento(TDataModuleBruvoElab &dm, TipoRiporto tipo, const QString &idDocumento)
    : m_dm(dm), m_tipo(tipo), m_id(idDocumento.trimmed()), d(std::make_unique<Impl>())
{
}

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
        s->IBTransaction1.start();
        db::Query q(s->IBDatabase1, &s->IBTransaction1,
                    QStringLiteral("SELECT MAX(NRIGA) FROM %1 WHERE %2=?")
                        .arg(QLatin1String(tabellaRighe(m_tipo)), QLatin1String(chiaveRighe(m_tipo))));
        q.bind(0, m_id.toLongLong());
        const QVariant v = q.scalar();
        m_riga = v.isNull() ? 1 : int(v.toLongLong()) + 1;
    }
    return m_riga;
}

void RiportoDocumento::cliente(QString &codice, QString &iva, QString &note)
{
    if (!m_clienteLetto) {
        TTabXForm *s = m_dm.Sessione();
        s->IBTransaction1.start();
        db::Query q(s->IBDatabase1, &s->IBTransaction1,
                    QStringLiteral("SELECT CODICECLIENTE FROM %1 WHERE ID=?").arg(QLatin1String(tabellaTestata(m_tipo))));
        q.bind(0, m_id.toLongLong());
        m_cliente = q.scalar().toString();
        if (!m_cliente.isEmpty()) {
            db::Query c(s->IBDatabase1, &s->IBTransaction1,
                        QStringLiteral("SELECT CODIVAABITUALE,NOTETECNICHE FROM CLIENTI WHERE CODICE=?"));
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

    TDataModuleVusk *vusk = m_dm.DataModuleVusk();
    auto importoRiga = [&](const std::optional<Importo> &prezzo, const Importo &quantita) -> Importo {
        if (!vusk)
            throw std::runtime_error("Modulo documenti non assegnato: impossibile calcolare l'importo della riga");
        const Importo p = zero(prezzo), s1 = zero(campoNumero(r, QStringLiteral("SCONTO"))),
                      s2 = zero(campoNumero(r, QStringLiteral("SCONTO2"))),
                      s3 = zero(campoNumero(r, QStringLiteral("SCONTO3")));
        switch (m_tipo) {
        case TipoRiporto::DDTC: return vusk->CalcolaImportoRigaDDT(p, quantita, s1, s2, s3);
        case TipoRiporto::FTC: return vusk->CalcolaImportoRigaFattura(p, quantita, s1, s2, s3);
        case TipoRiporto::DDTF: return vusk->CalcolaImportoRigaDDTCar(p, quantita, s1, s2, s3);
        case TipoRiporto::FTF: return vusk->CalcolaImportoRigaFatturaCar(p, quantita, s1, s2, s3);
        }
        return Importo();
    };

    if (cliente()) {
        bool esplosa = false;
        if (!esplodi(r, modo, c, e, out, rifiuto, esplosa))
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
    w.quantita = decimali(quantita, 2);
    w.prezzo = decimali(campoNumero(r, QStringLiteral("PREZZOUNITARIO")), m_tipo == TipoRiporto::FTC ? 3 : 4);
    w.sconto = decimali(campoNumero(r, QStringLiteral("SCONTO")), 2);
    w.sconto2 = decimali(campoNumero(r, QStringLiteral("SCONTO2")), 2);
    w.sconto3 = decimali(campoNumero(r, QStringLiteral("SCONTO3")), 2);
    if (T)
        w.importo = decimali(campoNumero(r, QStringLiteral("IMPORTO")), 2);
    else
        w.importo = importoRiga(campoNumero(r, QStringLiteral("PREZZOUNITARIO")), zero(quantita)).rounded(2);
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

bool RiportoDocumento::esplodi(const RigaDati &r, const QString &modoTesto, const QString &c, const QString &e,
                               std::vector<RigaLavoro> &out, QString &rifiuto, bool &esplosa)
{
    esplosa = false;
    const bool T = modoTesto == QLatin1String("T");
    const bool S = modoTesto == QLatin1String("S");
    TTabXForm *s = m_dm.Sessione();
    d->impostazioni(s);
    if (!d->distinte)
        return true;
    db::Database &arch = s->IBDatabase1;
    db::Transaction &tr = s->IBTransaction1;
    tr.start();
    const QString e0 = e.isEmpty() ? QStringLiteral("0") : e;
    auto contaDistinta = [&](const QString &codice, const QString &est) {
        db::Query &q = d->query(d->contaDistinta, s,
                                QStringLiteral("SELECT COUNT(*) FROM DISTINT WHERE CODICEARTICOLO=? AND ESTENSIONECODICE=?"));
        q.bind(0, codice);
        q.bind(1, est.isEmpty() ? QStringLiteral("0") : est);
        return int(q.scalar().toLongLong());
    };
    const int righeDistinta = contaDistinta(c, e);
    if (righeDistinta == 0)
        return true;
    QString codiceCliente, iva, note;
    cliente(codiceCliente, iva, note);
    int modo = RegoleRipDist::TipoEsplosione(note);
    if (d->soloKit) {
        db::Query q(arch, &tr,
                    QStringLiteral("SELECT TIPOARTICOLO FROM ANAMAG WHERE CODICE=? AND COALESCE(ESTENSIONE,'0')=?"));
        q.bind(0, c);
        q.bind(1, e0);
        if (q.scalar().toString().trimmed() != QLatin1String("K"))
            return true;
    }
    const bool ddt = m_tipo == TipoRiporto::DDTC;
    // Mode "T" reads the order's own fields; any other mode the selection's.
    const bool letturaT = T;
    const QString qtaRiga = letturaT ? QStringLiteral("QUANTITAINCIFRE") : QStringLiteral("Q.EVADERE");

    if (modo == 0) {
        auto &scelta = SceltaEsplosione();
        if (!scelta) {
            rifiuto = QStringLiteral("Impossibile esplodere il kit %1: la scelta del tipo di esplosione non è "
                                     "disponibile in questa installazione")
                          .arg(c);
            return false;
        }
        RichiestaEsplosione richiesta;
        richiesta.sessione = s;
        richiesta.codiceArticolo = c;
        richiesta.estensione = e;
        richiesta.estensioneDistinta = e0;
        richiesta.cliente = codiceCliente;
        richiesta.quantita = S ? r[QStringLiteral("Q.EVADERE")] : r[QStringLiteral("QUANTITAINCIFRE")];
        richiesta.sconto1 = r[QStringLiteral("SCONTO")];
        richiesta.sconto2 = r[QStringLiteral("SCONTO2")];
        richiesta.sconto3 = r[QStringLiteral("SCONTO3")];
        modo = scelta(richiesta);
    }

    // A kit header row holds the code in 15 characters: a longer code would
    // name another article to the readers of the header.
    if ((modo == 1 || modo == 2 || modo == 5 || modo == 7 || modo == 8) && c.size() > 15) {
        rifiuto = QStringLiteral("Impossibile esplodere il kit %1: il codice supera i 15 caratteri della riga di "
                                 "testata della distinta")
                      .arg(c);
        return false;
    }
    esplosa = true;

    TDataModuleVusk *vusk = m_dm.DataModuleVusk();
    auto importoDi = [&](const Importo &p, const Importo &q) {
        if (!vusk)
            throw std::runtime_error("Modulo documenti non assegnato: impossibile calcolare l'importo della riga");
        const Importo s1 = zero(campoNumero(r, QStringLiteral("SCONTO"))),
                      s2 = zero(campoNumero(r, QStringLiteral("SCONTO2"))),
                      s3 = zero(campoNumero(r, QStringLiteral("SCONTO3")));
        return ddt ? vusk->CalcolaImportoRigaDDT(p, q, s1, s2, s3) : vusk->CalcolaImportoRigaFattura(p, q, s1, s2, s3);
    };
    const Importo quantitaOrdine = zero(campoNumero(r, qtaRiga));
    const std::optional<Importo> importoOrdine =
        letturaT ? campoNumero(r, QStringLiteral("IMPORTO"))
                 : std::optional<Importo>(importoDi(zero(campoNumero(r, QStringLiteral("PREZZOUNITARIO"))),
                                                    zero(campoNumero(r, QStringLiteral("Q.EVADERE")))));
    const QString ivaRiga = r[QStringLiteral("CODIVA")].trimmed();
    const QString ivaKit = vuotoOZero(ivaRiga) ? iva : ivaRiga;
    auto comuni = [&](RigaLavoro &w) {
        w.note = r[QStringLiteral("NOTE")];
        w.seriale = taglia(r[QStringLiteral("NUMEROSERIALE")], 40);
        w.ubicazione = taglia(r[QStringLiteral("UBICAZIONEMERCE")], 20);
        w.dataScadenza = data(r[QStringLiteral("DATASCADENZAMERCE")]);
        w.rifMovOrd = r[QStringLiteral("ID")].trimmed();
    };
    auto sconti = [&](RigaLavoro &w) {
        w.sconto = decimali(campoNumero(r, QStringLiteral("SCONTO")), 2);
        w.sconto2 = decimali(campoNumero(r, QStringLiteral("SCONTO2")), 2);
        w.sconto3 = decimali(campoNumero(r, QStringLiteral("SCONTO3")), 2);
    };
    const int prezzoDecimali = ddt ? 4 : 3;
    auto testata = [&](ModoEsplosione m, const QString &h) { return TestataKit(m, c, e, h); };

    struct Riga {
        QString codice, estensione, descrizione, udm, codIva;
        Importo prezzo, quantita;
        int noStampa = 0;
    };
    auto distinta = [&](const QString &codice, const QString &est) {
        std::vector<Riga> v;
        db::Query q(arch, &tr,
                    QStringLiteral("SELECT A.NRIGA,A.CODICECOMPONENTE,A.ESTENSIONECODICECOMP,A.DESCRIZIONECOMPONENTE,"
                                   "A.PREZZO,A.QUANTITACOMPONENTE,B.UDM,B.CODIVA,A.NOSTAMPAFT "
                                   "FROM DISTINT A LEFT JOIN ANAMAG B ON (A.CODICECOMPONENTE=B.CODICE) "
                                   "AND(COALESCE(A.ESTENSIONECODICECOMP,'')=COALESCE(B.ESTENSIONE,'')) "
                                   "WHERE (A.CODICEARTICOLO=?) AND(A.ESTENSIONECODICE=?) ORDER BY A.NRIGA"));
        q.bind(0, codice);
        q.bind(1, est.isEmpty() ? QStringLiteral("0") : est);
        for (q.open(); !q.eof(); q.next())
            v.push_back({q.asString(QStringLiteral("CODICECOMPONENTE")), q.asString(QStringLiteral("ESTENSIONECODICECOMP")),
                         q.asString(QStringLiteral("DESCRIZIONECOMPONENTE")), q.asString(QStringLiteral("UDM")),
                         q.asString(QStringLiteral("CODIVA")), q.asImporto(QStringLiteral("PREZZO")),
                         q.asImporto(QStringLiteral("QUANTITACOMPONENTE")), int(q.asInt(QStringLiteral("NOSTAMPAFT")))});
        return v;
    };

    switch (modo) {
    case 1:
    case 2:
    case 3:
    case 4: {
        const QString h = S ? r[QStringLiteral("Q.EVADERE")] : r[QStringLiteral("QUANTITAINCIFRE")];
        if (modo == 1 || modo == 2) {
            RigaLavoro w;
            w.descrizione = taglia(testata(modo == 1 ? ModoEsplosione::Impianto : ModoEsplosione::Completo, h), 50);
            out.push_back(w);
        } else if (modo == 3) {
            RigaLavoro w;
            const QString prefisso = vusk ? vusk->PrefissoRigaDistinta : QString();
            w.descrizione = prefisso.isEmpty() ? c : prefisso + QStringLiteral(" ") + c;
            if (!e.isEmpty())
                w.descrizione += QStringLiteral("-") + e;
            w.descrizione = taglia(w.descrizione, 50);
            out.push_back(w);
        }
        // The kit's own price for the customer, on the order's date.
        QString dataOrdine;
        if (!S && r.ha(QStringLiteral("RIFDATADOC")))
            dataOrdine = r[QStringLiteral("RIFDATADOC")];
        else if (!S)
            dataOrdine = r[QStringLiteral("DATADOCUMENTO")];
        else if (!r[QStringLiteral("ID")].trimmed().isEmpty()) {
            db::Query q(arch, &tr, QStringLiteral("SELECT RIFDATADOC FROM MOVORD WHERE ID=?"));
            q.bind(0, r[QStringLiteral("ID")].trimmed().toLongLong());
            q.open();
            if (!q.eof())
                dataOrdine = q.isNull(QStringLiteral("RIFDATADOC"))
                                 ? QString()
                                 : q.asDate(QStringLiteral("RIFDATADOC")).toString(QStringLiteral("dd/MM/yyyy"));
        }
        for (const Riga &b : distinta(c, e)) {
            RigaLavoro w;
            w.codiceArticolo = taglia(b.codice, 30);
            w.estensione = taglia(b.estensione, 3);
            w.descrizione = taglia(b.descrizione, 50);
            w.udm = taglia(b.udm, 4);
            const Importo q = b.quantita.times(quantitaOrdine, 4);
            w.quantita = q.rounded(2);
            Importo prezzo;
            if (vusk) {
                TArticolo a;
                a.Codice = c;
                a.Estensione = e;
                QString errore;
                const QString agente = ddt ? r[QStringLiteral("AGENTE")] : QString();
                if (vusk->DecodificaArticolo(a, errore)) {
                    // The customer's price: the stock data module's price
                    // procedure unless a caller has put another in its place.
                    if (m_dm.PrezzoArticoloCliente) {
                        m_dm.PrezzoArticoloCliente(codiceCliente, dataOrdine, q.toString(), agente, a);
                        prezzo = a.PrezzoVendita;
                    } else if (TDataModuleMagF *mag = m_dm.DataModuleMagF()) {
                        mag->PrezzoArticolo(codiceCliente, dataOrdine, q.toString(), agente, a);
                        prezzo = a.PrezzoVendita;
                    }
                }
            }
            w.prezzo = prezzo.rounded(prezzoDecimali);
            if (b.noStampa == 1)
                w.note = TagNoStampaFattura;
            sconti(w);
            w.importo = decimali(importoOrdine, 2);
            out.push_back(w);
        }
        if (modo == 1 || modo == 2) {
            RigaLavoro w;
            w.descrizione = ChiusuraBlocco;
            out.push_back(w);
        }
        break;
    }
    case 5: {
        const QString h = S ? r[QStringLiteral("Q.EVADERE")] : r[QStringLiteral("QUANTITAINCIFRE")];
        RigaLavoro w;
        w.descrizione = taglia(testata(ModoEsplosione::Prezzo, h), 50);
        w.quantita = decimali(campoNumero(r, S ? QStringLiteral("Q.EVADERE") : QStringLiteral("QUANTITAINCIFRE")), 2);
        w.prezzo = decimali(campoNumero(r, QStringLiteral("PREZZOUNITARIO")), prezzoDecimali);
        sconti(w);
        w.importo = decimali(importoOrdine, 2);
        if (ddt) {
            w.percProvvigione = decimali(campoNumero(r, QStringLiteral("PERCPROVVIGIONE")), 2);
            w.agente = r[QStringLiteral("AGENTE")].trimmed();
        }
        w.codIva = ivaKit;
        comuni(w);
        out.push_back(w);
        RigaLavoro chiusura;
        chiusura.descrizione = ChiusuraBlocco;
        out.push_back(chiusura);
        break;
    }
    case 6: {
        RigaLavoro w;
        w.descrizione = taglia(r[QStringLiteral("DESCRIZIONE")], 50);
        if (ddt)
            w.numerata = decimali(campoNumero(r, QStringLiteral("NUMERATA")), 2);
        w.udm = taglia(r[QStringLiteral("UDM")], 4);
        w.quantita = decimali(campoNumero(r, qtaRiga), 2);
        w.prezzo = decimali(campoNumero(r, QStringLiteral("PREZZOUNITARIO")), prezzoDecimali);
        sconti(w);
        w.importo = decimali(importoOrdine, 2);
        if (ddt) {
            w.percProvvigione = decimali(campoNumero(r, QStringLiteral("PERCPROVVIGIONE")), 2);
            w.agente = r[QStringLiteral("AGENTE")].trimmed();
        }
        w.codIva = ivaKit;
        comuni(w);
        out.push_back(w);
        break;
    }
    case 7:
    case 8: {
        const QString h = letturaT ? r[QStringLiteral("QUANTITAINCIFRE")] : r[QStringLiteral("Q.EVADERE")];
        RigaLavoro w;
        w.descrizione = taglia(testata(ModoEsplosione::Kit7, h), 50);
        w.udm = taglia(r[QStringLiteral("UDM")], 4);
        if (ddt)
            w.percProvvigione = decimali(campoNumero(r, QStringLiteral("PERCPROVVIGIONE")), 2);
        w.codIva = ivaKit;
        comuni(w);
        if (modo == 7) {
            w.codiceArticolo = taglia(c, 30);
            w.estensione = taglia(e, 3);
        }
        out.push_back(w);

        std::vector<Riga> componenti = distinta(c, e);
        int N = righeDistinta;
        bool interno = false;
        Importo moltiplicatore = 1;
        QString fascia = QStringLiteral("0");
        if (N == 1 && !componenti.empty()) {
            const Riga unico = componenti.front();
            const int n = contaDistinta(unico.codice, unico.estensione);
            if (n > 0) {
                interno = true;
                N = n;
                moltiplicatore = unico.quantita;
                componenti = distinta(unico.codice, unico.estensione);
                db::Query q(arch, &tr,
                            e.isEmpty() ? QStringLiteral("SELECT NOTE FROM ANAMAG WHERE (CODICE=?) AND(ESTENSIONE IS NULL)")
                                        : QStringLiteral("SELECT NOTE FROM ANAMAG WHERE (CODICE=?) AND(ESTENSIONE=?)"));
                q.bind(0, c);
                if (!e.isEmpty())
                    q.bind(1, e);
                const QString noteKit = q.scalar().toString();
                const QString tag = QStringLiteral("<FasciaRiferimento=");
                const qsizetype i = noteKit.indexOf(tag);
                if (i >= 0) {
                    const qsizetype f = noteKit.indexOf(QLatin1Char('>'), i + tag.size());
                    if (f >= 0) {
                        const QString valore = noteKit.mid(i + tag.size(), f - i - tag.size());
                        bool ok = false;
                        valore.trimmed().toInt(&ok);
                        if (ok)
                            fascia = valore;
                    }
                }
            }
        }
        Q_UNUSED(N);
        std::vector<ComponenteKit> daDistribuire;
        for (const Riga &b : componenti) {
            ComponenteKit k;
            k.quantita = interno ? b.quantita.times(moltiplicatore, 4) : b.quantita;
            k.prezzo = b.prezzo;
            k.interno = interno;
            if (interno)
                k.fascia = m_dm.PrezzoArticoloFascie(fascia, b.codice, b.estensione, k.quantita.toString(),
                                                     ddt ? r[QStringLiteral("AGENTE")] : QString());
            daDistribuire.push_back(k);
        }
        const std::vector<Importo> prezzi =
            DistribuisciPrezzoKit(zero(campoNumero(r, QStringLiteral("PREZZOUNITARIO"))), daDistribuire);
        for (size_t k = 0; k < componenti.size(); ++k) {
            const Riga &b = componenti[k];
            RigaLavoro x;
            x.descrizione = taglia(b.descrizione, 50);
            const Importo q = daDistribuire[k].quantita.times(quantitaOrdine, 4);
            x.quantita = q.rounded(2);
            x.udm = taglia(b.udm, 4);
            x.codIva = b.codIva;
            x.prezzo = prezzi[k].rounded(prezzoDecimali);
            if (b.noStampa == 1)
                x.note = TagNoStampaFattura;
            sconti(x);
            if (ddt)
                x.percProvvigione = decimali(campoNumero(r, QStringLiteral("PERCPROVVIGIONE")), 2);
            x.importo = importoDi(prezzi[k], q).rounded(2);
            if (modo == 8) {
                x.codiceArticolo = taglia(b.codice, 30);
                x.estensione = taglia(b.estensione, 3);
            }
            out.push_back(x);
        }
        RigaLavoro chiusura;
        chiusura.descrizione = ChiusuraBloccoKit;
        out.push_back(chiusura);
        break;
    }
    default:
        break; // a mode outside 1 to 8: only the empty row
    }
    return true;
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
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(QLatin1String(tabellaRighe(m_tipo)), colonne.join(QLatin1Char(',')),
                                 QStringList(colonne.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    try {
        if (!d->inserimento)
            d->inserimento = std::make_unique<db::Query>(s->IBDatabase1, &s->IBTransaction1, sql);
        for (int i = 0; i < valori.size(); ++i)
            d->inserimento->bind(i, valori[i]);
        d->inserimento->exec();
        ++m_riga;
        return true;
    } catch (const db::Error &err) {
        const QString file = m_dm.FileErroreSql();
        QStringList v;
        for (int i = 0; i < colonne.size(); ++i)
            v << colonne[i] + QStringLiteral(" = ") + valori[i].toString();
        salvaErrore(file, sql + QStringLiteral("\n-- ") + v.join(QStringLiteral("\n-- ")) + QStringLiteral("\n-- ") +
                              err.message() + QStringLiteral("\n"));
        ui::error(QStringLiteral("Errore interno durante il riporto del prodotto ") + codiceOrdine +
                  QStringLiteral(" - ") + w.descrizione + QStringLiteral(". Controllare il file ") + file +
                  QStringLiteral("\r") + err.message());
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
        ui::error(QStringLiteral("Modulo magazzino non assegnato: impossibile riportare il prodotto ") + c);
        return false;
    }
    if (!d->magazzinoLetto) {
        m_dm.MagazzinoLinea(QString(), QLatin1String(tabellaTestata(m_tipo)), m_id, d->magazzino);
        if (d->magazzino == m_dm.DataModuleMagF()->MagazzinoCorrente)
            d->apertura = m_dm.DataModuleMagF()->AperturaCorrente;
        else
            m_dm.AperturaMagazzino(d->magazzino, d->apertura);
        d->magazzinoLetto = true;
    }
    QString rifiuto;
    const std::vector<RigaLavoro> lavoro = righe(r, modo, rifiuto);
    if (!rifiuto.isEmpty()) {
        ui::error(rifiuto);
        return false;
    }
    s->IBTransaction1.start();
    for (const RigaLavoro &w : lavoro)
        if (!inserisci(w, c))
            return false;

    const QString id = r[QStringLiteral("ID")].trimmed();
    const QString q = T ? r[QStringLiteral("QUANTITAINCIFRE")] : r[QStringLiteral("Q.EVADERE")];
    if (!id.isEmpty()) {
        ScritturaMovimenti &movimenti = d->scrittura(s);
        try {
            int righeToccate = 0;
            if (T) {
                righeToccate = movimenti.evadiTutto(id.toLongLong());
            } else {
                auto n = [&](const char *campo) { return zero(campoNumero(r, QLatin1String(campo))); };
                const Importo evadere = n("Q.EVADERE"), annullare = n("Q.ANNULLARE");
                const qint64 residuo = n("Q.ORDINATA").rounded(0).units() - n("Q.EVASA").rounded(0).units() -
                                       n("Q.ANNULLATA").rounded(0).units() - evadere.rounded(0).units() -
                                       annullare.rounded(0).units();
                QVariant backord;
                if (residuo == 0)
                    backord = QVariant::fromValue(Importo());
                else {
                    const QString b = r[QStringLiteral("BACKORD")].trimmed();
                    const auto v = numero(b);
                    backord = b.isEmpty() ? QVariant() : v ? QVariant::fromValue(*v) : QVariant(b);
                }
                righeToccate = movimenti.aggiungiEvasaEAnnullata(id.toLongLong(), QVariant::fromValue(evadere),
                                                                 QVariant::fromValue(annullare), backord);
            }
            if (righeToccate == 0)
                throw db::Error(QStringLiteral("Movimento d'ordine %1 inesistente").arg(id));
        } catch (const db::Error &err) {
            const QString file = m_dm.FileErroreSql();
            salvaErrore(file, movimenti.ultimoTesto() + QStringLiteral("\n-- ") + err.message() + QStringLiteral("\n"));
            ui::error(QStringLiteral("Errore interno durante il riporto del prodotto ") + c + QStringLiteral(" - ") +
                      (lavoro.empty() ? QString() : lavoro.back().descrizione) +
                      QStringLiteral(". Controllare il file ") + file + QStringLiteral("\r") + err.message());
            return false;
        }
        d->impostazioni(s);
        if (m_tipo == TipoRiporto::DDTC && d->lavorazioniAttive) {
            const QString lav = QStringLiteral(
                "UPDATE BARCODEUNICILAV C SET C.CONSEGNATO=COALESCE(C.CONSEGNATO,0)+? WHERE C.IDLAVORAZIONE IN ("
                "SELECT B.IDLAVORAZIONE FROM MOVORD A LEFT JOIN BARCODEUNICILAV B ON (A.RIFIDDOC=B.ORDINE) "
                "AND(A.CODICEARTICOLO=B.CODICEARTICOLO) "
                "AND(COALESCE(A.ESTENSIONECODICEART,'')=COALESCE(B.ESTENSIONECODICEARTICOLO,'')) "
                "WHERE (A.ID=?) AND(B.IDLAVORAZIONE IS NOT NULL))");
            try {
                db::Query &u = d->query(d->lavorazioni, s, lav);
                u.bind(0, QVariant::fromValue(zero(numero(q))));
                u.bind(1, id.toLongLong());
                u.exec();
            } catch (const db::Error &err) {
                const QString file = m_dm.FileErroreSql();
                salvaErrore(file, lav + QStringLiteral("\n-- ") + err.message() + QStringLiteral("\n"));
                ui::error(QStringLiteral("Errore interno durante l'aggiornamento lavorazioni. Controllare il file ") +
                          file + QStringLiteral("\r") + err.message());
                return false;
            }
        }
    }
    if (!c.isEmpty() && m_articoli.insert({c, e}).second)
        m_ordineArticoli.emplace_back(c, e);
    return true;
}

bool RiportoDocumento::inserisciTesto(const QString &descrizione, const QString &note, const QString &messaggio,
                                      const QString &file)
{
    TTabXForm *s = m_dm.Sessione();
    const QString sql = QStringLiteral("INSERT INTO %1 (%2,NRIGA,DESCRIZIONE,NOTE) VALUES (?,?,?,?)")
                            .arg(QLatin1String(tabellaRighe(m_tipo)), QLatin1String(chiaveRighe(m_tipo)));
    try {
        const int n = prossimaRiga();
        s->IBTransaction1.start();
        db::Query q(s->IBDatabase1, &s->IBTransaction1, sql);
        q.bind(0, m_id.toLongLong());
        q.bind(1, n);
        q.bind(2, testo(descrizione));
        q.bind(3, testo(note));
        q.exec();
        ++m_riga;
        return true;
    } catch (const db::Error &err) {
        salvaErrore(file, sql + QStringLiteral("\n-- ") + descrizione + QStringLiteral("\n-- ") + err.message() +
                              QStringLiteral("\n"));
        ui::error(messaggio + QStringLiteral("\r") + err.message());
        return false;
    }
}

bool RiportoDocumento::ricalcola()
{
    if (m_ordineArticoli.empty())
        return true;
    TTabXForm *s = m_dm.Sessione();
    try {
        s->IBTransaction1.start();
        if (m_ordineArticoli.size() == 1) {
            TRicalcoloProgMag r(nullptr, s, s->IBTransaction1);
            r.SettaMagazzinoApertura(d->magazzino.toInt(), d->apertura.toInt(), TDataModuleMagF::oggi());
            r.CaricaArticolo(m_ordineArticoli.front().first, m_ordineArticoli.front().second);
            r.Ricalcola(false);
        } else {
            TRicalcolatoreProgressivi r(nullptr, s, s->IBTransaction1);
            r.SettaMagazzinoApertura(d->magazzino.toInt(), d->apertura.toInt(), TDataModuleMagF::oggi());
            for (const auto &[c, e] : m_ordineArticoli)
                r.AggiungiArticolo(c, e);
            r.Ricalcola(false);
        }
        return true;
    } catch (const std::exception &err) {
        const auto *dbe = dynamic_cast<const db::Error *>(&err);
        ui::error(QStringLiteral("Fallito il ricalcolo progressivi degli articoli riportati:\r") +
                  (dbe ? dbe->message() : QString::fromUtf8(err.what())));
        return false;
    }
}

} // namespace documents
