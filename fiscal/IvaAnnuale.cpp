#include "fiscal/IvaAnnuale.h"

#include "framework/print/StampaQXVXml.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"

#include <cmath>

namespace fiscal::ivaann {

namespace {

using platform::Rounding;

db::TransactionParams lettura()
{
    db::TransactionParams p = db::TransactionParams::readCommitted();
    p.readOnly = true;
    return p;
}

QString dueCifre(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The filter of the year and range; binds from `primo`.
QString filtro(const Intervallo &i) { return i.attivo ? QStringLiteral(" AND A.MESE >= ? AND A.MESE <= ?") : QString(); }
void lega(db::Query &q, int primo, int anno, const Intervallo &i)
{
    q.bind(primo, QString::number(anno));
    if (i.attivo) {
        q.bind(primo + 1, dueCifre(i.meseIniziale));
        q.bind(primo + 2, dueCifre(i.meseFinale));
    }
}

enum TipoRiga { Registro = 1, Linea = 3, Separatore = 5, TestataAcquisti = 21, TestataVendite = 22,
                TotaliAcquisti = 41, TotaliVendite = 42 };

} // namespace

void ResetDatiStampa(TDatiStampa &dati) { dati.Registri.clear(); }

int PeriodiConsolidati(db::Database &archivio, int anno, const Intervallo &intervallo)
{
    db::Transaction t(archivio, lettura());
    t.start();
    db::Query q(archivio, &t,
                QStringLiteral("SELECT COUNT(DISTINCT A.MESE) FROM RIASSIVA A WHERE A.ANNO = ?") + filtro(intervallo));
    lega(q, 0, anno, intervallo);
    const int n = q.scalar().toInt();
    t.commit();
    return n;
}

Ripartizione RipartisciRiga(const Importo &imposta, const Importo &perc, const Importo &consolidata)
{
    Ripartizione r;
    r.indetraibile = perc == Importo(100) ? imposta : imposta.percent(perc, 2, Rounding::HalfAwayFromZero);
    r.detraibile = imposta - r.indetraibile;
    if (!consolidata.isZero() && consolidata != r.detraibile) {
        r.nota = true;
        r.differenza = consolidata - r.detraibile;
        r.detraibile = consolidata;
        r.indetraibile = imposta - consolidata;
    }
    return r;
}

QString TestoNota(QChar tipo, int numero, const QString &descrizioneIva, const Importo &differenza)
{
    return QStringLiteral("Nota: la differenza complessiva fra imposta detr. teorica e reale nel registro ") + tipo +
           QLatin1Char(' ') + QString::number(numero) + QStringLiteral(" tipo ") + QStringLiteral("imposta ") +
           descrizioneIva + QStringLiteral(" è di ") + differenza.format(QStringLiteral("###,###,##0.00")) +
           QStringLiteral(" euro");
}

void CalcoloIvaAnnuale::Calcola(db::Database &archivio, int anno, const Intervallo &intervallo, int metodoDetr,
                                TDatiStampa &dati, const Nota &nota, const Avanzamento &avanzamento)
{
    ResetDatiStampa(dati);
    db::Transaction t(archivio, lettura());
    t.start();
    // The registers (the register and its type joined once per register,
    // not once per summary row), then one statement for every line of every
    // register: grouped by register and VAT description, rate and percentage.
    db::Query reg(archivio, &t,
                  QStringLiteral("SELECT R.TIPOREGISTRO, R.NUMEROREGISTRO, B.DESCRIZIONE, C.TIPOIVA FROM "
                                 "(SELECT DISTINCT A.TIPOREGISTRO, A.NUMEROREGISTRO FROM RIASSIVA A WHERE A.ANNO = ?") +
                      filtro(intervallo) +
                      QStringLiteral(") R LEFT JOIN REGIVA B ON R.TIPOREGISTRO = B.CODICE AND R.NUMEROREGISTRO = B.NUMERO "
                                     "LEFT JOIN TIPOREG C ON B.CODICE = C.CODICE "
                                     "ORDER BY R.TIPOREGISTRO, R.NUMEROREGISTRO"));
    lega(reg, 0, anno, intervallo);
    for (reg.open(); !reg.eof(); reg.next()) {
        TDatiRegIva r;
        const QString tipo = reg.asString(QStringLiteral("TIPOREGISTRO"));
        r.TipoRegistro = tipo.isEmpty() ? QChar() : tipo[0];
        r.NumeroRegistro = int(reg.asInt(QStringLiteral("NUMEROREGISTRO")));
        r.Descrizione = reg.asString(QStringLiteral("DESCRIZIONE"));
        r.IvaADebito = reg.asString(QStringLiteral("TIPOIVA")) == QLatin1String("D");
        dati.Registri.push_back(r);
    }
    reg.close();
    if (dati.Registri.empty()) {
        t.commit();
        return;
    }
    db::Query q(archivio, &t,
                QStringLiteral("SELECT A.TIPOREGISTRO, A.NUMEROREGISTRO, A.DESCRIZIONEIVA, A.ALIQUOTA, "
                               "A.PERCINDETRAIBILITA, SUM(A.IMPONIBILE) AS IMPONIBILE, SUM(A.IMPOSTA) AS IMPOSTA, "
                               "SUM(A.%1) AS IMPOSTADETR FROM RIASSIVA A WHERE A.ANNO = ?")
                        .arg(metodoDetr == 1 ? QStringLiteral("IMPOSTADETRAIBILE")
                                             : QStringLiteral("IMPOSTADETRAIBILEPERC")) +
                    filtro(intervallo) +
                    QStringLiteral(" GROUP BY A.TIPOREGISTRO, A.NUMEROREGISTRO, A.DESCRIZIONEIVA, A.ALIQUOTA, "
                                   "A.PERCINDETRAIBILITA ORDER BY A.TIPOREGISTRO, A.NUMEROREGISTRO, "
                                   "A.DESCRIZIONEIVA, A.ALIQUOTA, A.PERCINDETRAIBILITA"));
    lega(q, 0, anno, intervallo);
    q.open();
    const int n = int(dati.Registri.size());
    for (int i = 0; i < n; ++i) {
        TDatiRegIva &r = dati.Registri[size_t(i)];
        if (avanzamento)
            avanzamento(int(std::lround(double(i + 1) / n * 100)));
        for (; !q.eof(); q.next()) {
            const QString tipo = q.asString(QStringLiteral("TIPOREGISTRO"));
            if ((tipo.isEmpty() ? QChar() : tipo[0]) != r.TipoRegistro ||
                int(q.asInt(QStringLiteral("NUMEROREGISTRO"))) != r.NumeroRegistro)
                break;
            TDatiRiepilogoIVA l;
            l.DescrizioneIVA = q.asString(QStringLiteral("DESCRIZIONEIVA"));
            l.Aliquota = q.asImporto(QStringLiteral("ALIQUOTA"));
            l.PercIndetraibilita = q.asImporto(QStringLiteral("PERCINDETRAIBILITA"));
            l.Imponibile = q.asImporto(QStringLiteral("IMPONIBILE"));
            l.Imposta = q.asImporto(QStringLiteral("IMPOSTA"));
            const Ripartizione rip =
                RipartisciRiga(l.Imposta, l.PercIndetraibilita, q.asImporto(QStringLiteral("IMPOSTADETR")));
            if (rip.nota && nota)
                nota(TestoNota(r.TipoRegistro, r.NumeroRegistro, l.DescrizioneIVA, rip.differenza));
            r.TotImponibile += l.Imponibile;
            r.TotImposta += l.Imposta;
            r.TotImpostaDetr += rip.detraibile;
            r.TotImpostaIndetr += rip.indetraibile;
            l.ImpostaDetr = r.IvaADebito ? Importo() : rip.detraibile;
            l.ImpostaIndetr = r.IvaADebito ? Importo() : rip.indetraibile;
            r.Righe.push_back(l);
        }
    }
    q.close();
    t.commit();
}

void ComponiRichiesta(const TDatiStampa &dati, int anno, const Intervallo &intervallo, stampa::TStQXVStampa &r)
{
    using namespace stampa::tipo;
    r.Costanti.AggiungiStringa(QStringLiteral("AnnoCorrente"), 4, QString::number(anno));
    r.Costanti.AggiungiStringa(QStringLiteral("IntervalloMesi"), 1,
                               intervallo.attivo ? QStringLiteral("1") : QStringLiteral("0"));
    r.Costanti.AggiungiStringa(QStringLiteral("MeseIniziale"), 2,
                               intervallo.attivo ? dueCifre(intervallo.meseIniziale) : QString());
    r.Costanti.AggiungiStringa(QStringLiteral("MeseFinale"), 2,
                               intervallo.attivo ? dueCifre(intervallo.meseFinale) : QString());
    r.Variabili.Aggiungi(QStringLiteral("NPagina"), Intero, 0);
    const struct {
        const char *nome;
        uint8_t tipo;
        uint16_t dimensione;
    } campi[] = {
        {"TipoRiga", Intero, 0},           {"Registro.Codice", Stringa, 1}, {"Registro.Numero", Intero, 0},
        {"Registro.Descrizione", Stringa, 20}, {"DescrizioneIVA", Stringa, 50}, {"Aliquota", BCD, 2},
        {"PercIndetraibilita", BCD, 2},    {"Imponibile", BCD, 2},          {"Imposta", BCD, 2},
        {"ImpostaDetr", BCD, 2},           {"ImpostaIndetr", BCD, 2},       {"IVAaDebito", Intero, 0},
    };
    for (const auto &c : campi)
        r.Campi.Aggiungi(QString::fromLatin1(c.nome), c.tipo, c.dimensione);
    r.AggiungiTestata();
    auto riga = [&r](int tipoRiga) {
        r.AggiungiRiga();
        stampa::TStQXVRiga *x = r.RigaCorrente();
        x->DatoPerNome(QStringLiteral("TipoRiga"))->SetAsInteger(tipoRiga);
        return x;
    };
    auto importo = [](stampa::TStQXVRiga *x, const char *campo, const Importo &v) {
        x->DatoPerNome(QString::fromLatin1(campo))->SetAsImporto(v);
    };
    for (const TDatiRegIva &g : dati.Registri) {
        stampa::TStQXVRiga *x = riga(Registro);
        x->DatoPerNome(QStringLiteral("Registro.Codice"))->SetAsString(g.TipoRegistro.isNull() ? QString() : QString(g.TipoRegistro));
        x->DatoPerNome(QStringLiteral("Registro.Numero"))->SetAsInteger(g.NumeroRegistro);
        x->DatoPerNome(QStringLiteral("Registro.Descrizione"))->SetAsString(g.Descrizione.left(20));
        riga(Separatore);
        riga(g.IvaADebito ? TestataVendite : TestataAcquisti);
        for (const TDatiRiepilogoIVA &l : g.Righe) {
            x = riga(Linea);
            x->DatoPerNome(QStringLiteral("DescrizioneIVA"))->SetAsString(l.DescrizioneIVA.left(50));
            importo(x, "Aliquota", l.Aliquota);
            importo(x, "PercIndetraibilita", l.PercIndetraibilita);
            importo(x, "Imponibile", l.Imponibile);
            importo(x, "Imposta", l.Imposta);
            importo(x, "ImpostaDetr", l.ImpostaDetr);
            importo(x, "ImpostaIndetr", l.ImpostaIndetr);
            x->DatoPerNome(QStringLiteral("IVAaDebito"))->SetAsInteger(g.IvaADebito ? 1 : 0);
        }
        x = riga(g.IvaADebito ? TotaliVendite : TotaliAcquisti);
        importo(x, "Imponibile", g.TotImponibile);
        importo(x, "Imposta", g.TotImposta);
        importo(x, "ImpostaDetr", g.TotImpostaDetr);
        importo(x, "ImpostaIndetr", g.TotImpostaIndetr);
        riga(Separatore);
    }
}

} // namespace fiscal::ivaann
