/*
 * Turns a computed VAT settlement into the records of its print job. PreparaStampaLiquidazione
 * creates the job, adds the constants, defines the fields and then has ImpaginaLiquidazione fill
 * two datasets: Testate, with a record per page, and Righe, with a record per printed line. The
 * registers come first, followed by a summary on a page of its own. Each row carries a TipoRiga
 * that tells the template how to draw it, and only the fields that type needs are set. Amounts
 * arrive already computed in TDatiStampa and the options; the one sum made here is the amount due
 * plus interest.
 */
#include "fiscal/StampaLiquidazione.h"

#include "fiscal/DatiAzienda.h"
#include "framework/print/StampaQXVStampa2.h"
#include "ledger/ServiziContabili.h"

#include <QDate>

namespace fiscal::liq {

namespace {

// For strings the third value is the length to which the layout code cuts its text, so a change
// here needs the matching left() calls changed too.
constexpr CampoStampaFiscale kCampi[] = {
    {"TipoRiga", stampa::tipo::Intero, 0},
    {"Registro.Codice", stampa::tipo::Stringa, 1},
    {"Registro.Numero", stampa::tipo::Intero, 0},
    {"Registro.Descrizione", stampa::tipo::Stringa, LunghezzaDescrizioneRegistro},
    {"DescrizioneIVA", stampa::tipo::Stringa, 50},
    {"Aliquota", stampa::tipo::BCD, 2},
    {"PercIndetraibilita", stampa::tipo::BCD, 2},
    {"Imponibile", stampa::tipo::BCD, 2},
    {"Imposta", stampa::tipo::BCD, 2},
    {"ImpostaDetr", stampa::tipo::BCD, 2},
    {"ImpostaIndetr", stampa::tipo::BCD, 2},
    {"IVAaDebito", stampa::tipo::Intero, 0},
    {"Riepilogo.Testo", stampa::tipo::Stringa, 100},
    {"Riepilogo.Importo", stampa::tipo::BCD, 2},
    {"Riepilogo.Nota", stampa::tipo::Stringa, 100},
};

// Row types the template draws.
enum TipoRiga {
    Testo = 1,
    CodiceIva = 3,
    Vuota = 5,
    Riepilogo = 6,
    PrimaDelPlafond = 7,
    // The purchase and sales variants of the heading and totals rows are chosen by the register's
    // IvaADebito.
    TestataAcquisti = 21,
    TestataVendite = 22,
    TotaliAcquisti = 41,
    TotaliVendite = 42,
};

QVariant importo(const Importo &v) { return ImportoStampa(v); }

// Appends whole rows, one Append and Post per call, for the simple row types. It keeps a
// reference, so the dataset must outlive it, and it counts no lines: the caller updates its own
// line count.
class Righe {
public:
    explicit Righe(stampa::TStQXVTabella &r) : m_r(r) {}
    void tipo(int t)
    {
        m_r.Append();
        m_r.ImpostaValore(QStringLiteral("TipoRiga"), t);
        m_r.Post();
    }
    void testo(const QString &t)
    {
        m_r.Append();
        m_r.ImpostaValore(QStringLiteral("TipoRiga"), int(Testo));
        m_r.ImpostaValore(QStringLiteral("Riepilogo.Testo"), t.left(100));
        m_r.Post();
    }
    void riga(const QString &t, const Importo &v, const QString &nota = QString())
    {
        m_r.Append();
        m_r.ImpostaValore(QStringLiteral("TipoRiga"), int(Riepilogo));
        m_r.ImpostaValore(QStringLiteral("Riepilogo.Testo"), t.left(100));
        m_r.ImpostaValore(QStringLiteral("Riepilogo.Importo"), importo(v));
        if (!nota.isEmpty())
            m_r.ImpostaValore(QStringLiteral("Riepilogo.Nota"), nota.left(100));
        m_r.Post();
    }
    stampa::TStQXVTabella &tabella() { return m_r; }

private:
    stampa::TStQXVTabella &m_r;
};

} // namespace

// Month 3 of a monthly payer gives "Mese di Marzo"; a quarter's name already says what it is, and
// an invalid month stays empty instead of becoming a bare "Mese di ".
QString PeriodoStampa(int mese, int periodicita)
{
    const QString nome = NomePeriodo(mese, periodicita);
    if (periodicita == 2 || nome.isEmpty())
        return nome;
    return QStringLiteral("Mese di ") + nome;
}

void DefinisciCampiLiquidazione(stampa::TStQXVStampa2 &job)
{
    DefinisciCampiPaginati(job, kCampi);
}

// Needs the fields defined beforehand. Returns the number of the last page, which is the
// summary's; without registers that is page 1.
int ImpaginaLiquidazione(stampa::TStQXVStampa2 &job, const TDatiStampa &d, const OpzioniStampaLiquidazione &o)
{
    stampa::TStQXVTabella &t = job.Testate;
    Righe righe(job.Righe);
    stampa::TStQXVTabella &r = job.Righe;
    const int N = o.RighePerPagina;
    int pagina = 0;
    // Starting as if a page were full makes the first register open one. With 50 rows per page and
    // 4 VAT codes, 50 + 4 + 3 exceeds 50; after that register the count is 3 + 4 + 1 + 1 = 9.
    int linee = N;
    // Adds the page's header record before any of its rows and restarts the line count; the flag
    // marks the summary page.
    auto nuovaPagina = [&](bool riepilogo) {
        ApriPaginaFiscale(t, ++pagina, riepilogo);
        linee = 0;
    };

    for (const TDatiRegIva &reg : d.Registri) {
        if (linee + int(reg.Righe.size()) + 3 > N)
            nuovaPagina(false);
        // The register's title shares the type of the free text lines but fills the Registro
        // fields, which Righe does not handle.
        r.Append();
        r.ImpostaValore(QStringLiteral("TipoRiga"), int(Testo));
        r.ImpostaValore(QStringLiteral("Registro.Codice"), QString(reg.TipoRegistro));
        r.ImpostaValore(QStringLiteral("Registro.Numero"), reg.NumeroRegistro);
        r.ImpostaValore(QStringLiteral("Registro.Descrizione"), reg.Descrizione.left(LunghezzaDescrizioneRegistro));
        r.Post();
        righe.tipo(Vuota);
        righe.tipo(reg.IvaADebito ? TestataVendite : TestataAcquisti);
        linee += 3;
        for (const TDatiRiepilogoIVA &c : reg.Righe) {
            r.Append();
            r.ImpostaValore(QStringLiteral("TipoRiga"), int(CodiceIva));
            r.ImpostaValore(QStringLiteral("DescrizioneIVA"), c.DescrizioneIVA.left(50));
            r.ImpostaValore(QStringLiteral("Aliquota"), importo(c.Aliquota));
            r.ImpostaValore(QStringLiteral("PercIndetraibilita"), importo(c.PercIndetraibilita));
            r.ImpostaValore(QStringLiteral("Imponibile"), importo(c.Imponibile));
            r.ImpostaValore(QStringLiteral("Imposta"), importo(c.Imposta));
            r.ImpostaValore(QStringLiteral("ImpostaDetr"), importo(c.ImpostaDetr));
            r.ImpostaValore(QStringLiteral("ImpostaIndetr"), importo(c.ImpostaIndetr));
            // Code rows have the same type on both kinds of register, so this flag is what tells
            // sales from purchases.
            r.ImpostaValore(QStringLiteral("IVAaDebito"), reg.IvaADebito ? 1 : 0);
            r.Post();
            ++linee;
        }
        r.Append();
        r.ImpostaValore(QStringLiteral("TipoRiga"), int(reg.IvaADebito ? TotaliVendite : TotaliAcquisti));
        r.ImpostaValore(QStringLiteral("Imponibile"), importo(reg.TotImponibile));
        r.ImpostaValore(QStringLiteral("Imposta"), importo(reg.TotImposta));
        r.ImpostaValore(QStringLiteral("ImpostaDetr"), importo(reg.TotImpostaDetr));
        r.ImpostaValore(QStringLiteral("ImpostaIndetr"), importo(reg.TotImpostaIndetr));
        r.Post();
        ++linee;
        // The blank row only separates registers, so it is dropped when the page is already full.
        if (linee < N) {
            righe.tipo(Vuota);
            ++linee;
        }
    }

    // The summary page.
    nuovaPagina(true);
    const ImpostazioniLiq &imp = o.Impostazioni;
    const ValoriPeriodo &v = o.Valori;
    const bool trimestrale = o.Periodicita == 2;
    const QString periodoAnno = o.Periodo + QLatin1Char(' ') + o.Anno;
    // A quarter's name stands by itself, so only the monthly title has "MESE DI".
    righe.testo((trimestrale ? QStringLiteral("ANNOTAZIONI DI LIQUIDAZIONE IVA PERIODICA ")
                             : QStringLiteral("ANNOTAZIONI DI LIQUIDAZIONE IVA PERIODICA MESE DI ")) +
                o.Periodo.toUpper() + QLatin1Char(' ') + o.Anno);
    righe.tipo(Vuota);
    // With intra-EU VAT shown apart, the two totals give way to four partial amounts.
    if (imp.evidenziaIntra) {
        righe.riga(QStringLiteral("IVA VENDITE"), d.ImpostaADebitoNoIntra);
        righe.riga(QStringLiteral("IVA VENDITE INTRA"), d.ImpostaADebitoIntra);
        righe.riga(QStringLiteral("IVA ACQUISTI (DETRAIB.)"), d.ImpostaACreditoNoIntra);
        righe.riga(QStringLiteral("IVA ACQUISTI INTRA"), d.ImpostaACreditoIntra);
    } else {
        righe.riga(QStringLiteral("IVA VENDITE"), d.ImpostaADebito);
        righe.riga(QStringLiteral("IVA ACQUISTI (DETRAIB.)"), d.ImpostaACredito);
    }
    // Decides where the December advance is printed: here, next to the pro-rata credit, or below
    // after the previous credit when there is no pro-rata. It never appears in both places.
    const bool proRata = v.proRata > Importo();
    if (proRata) {
        righe.tipo(Vuota);
        righe.riga(imp.tipoPercProRata != 0 ? QStringLiteral("PERC. PRO RATA INDETRAIBILE")
                                            : QStringLiteral("PERC. PRO RATA DETRAIBILE"),
                   v.proRata);
        if (!v.accontoDicembre.isZero())
            righe.riga(QStringLiteral("ACCONTO IVA DICEMBRE ") + o.Anno, v.accontoDicembre);
        // The label says that the advance is part of the amount only when there is one.
        righe.riga(QStringLiteral("IVA ACQUISTI AL NETTO PRO RATA") +
                       (v.accontoDicembre.isZero() ? QString() : QStringLiteral(" + ACC DIC")),
                   d.ImpostaACreditoProRata);
    }
    righe.tipo(Vuota);
    // Only one balance row is printed. Equal amounts take the debit branch: 500 against 500 prints
    // "IVA A DEBITO".
    if (d.ImpostaADebito < d.ImpostaACreditoEffettiva)
        righe.riga(QStringLiteral("IVA A CREDITO ") + periodoAnno, d.SaldoCredito);
    else
        righe.riga(QStringLiteral("IVA A DEBITO ") + periodoAnno, d.SaldoDebito);
    righe.tipo(Vuota);
    righe.riga(QStringLiteral("IVA A CREDITO PRECEDENTE"), v.creditoPrecedente);
    if (!proRata && !v.accontoDicembre.isZero())
        righe.riga(QStringLiteral("ACCONTO IVA DICEMBRE ") + o.Anno, v.accontoDicembre);
    // Blank annotations leave no empty line behind.
    for (const QString &a : {o.AnnCredPrec1, o.AnnCredPrec2})
        if (!a.trimmed().isEmpty())
            righe.testo(a);
    // Any refund other than zero is shown, whereas the compensation below must be above zero. A
    // blank label falls back to the standard wording.
    if (!v.rimborsoRichiesto.isZero()) {
        righe.tipo(Vuota);
        righe.riga(o.EtichettaRimborso.trimmed().isEmpty() ? QStringLiteral("IMPORTO RIMBORSO RICHIESTO")
                                                           : o.EtichettaRimborso,
                   v.rimborsoRichiesto, o.NoteRimborso);
    }
    if (v.importoCompensato > Importo()) {
        righe.tipo(Vuota);
        righe.riga(QStringLiteral("COMPENSAZIONI"), v.importoCompensato, o.NoteCompensazione);
    }
    if (d.CreditoResiduo > Importo()) {
        righe.tipo(Vuota);
        righe.riga(QStringLiteral("TOTALE IVA A CREDITO"), d.CreditoResiduo);
    }
    // The setting alone decides here and in the next block, so zero amounts are printed too.
    if (imp.ivaEsigDiff) {
        righe.tipo(Vuota);
        righe.riga(QStringLiteral("IVA ESIG. DIFF. IN DETRAZIONE"), v.esigDiffDetrazione);
        righe.riga(QStringLiteral("IVA ESIG. DIFF. IN ADDIZIONE"), v.esigDiffAddizione);
    }
    if (imp.gestFTFuoriMese) {
        righe.tipo(Vuota);
        righe.riga(QStringLiteral("FT. COMPET. MESE PREC IN DETR."), v.ftFuoriMeseDetrazione);
        righe.riga(QStringLiteral("FT.COMP.CORR.NEL MESE SUCC.ADD."), v.ftFuoriMeseAddizione);
    }
    righe.tipo(Vuota);
    // Printed even when nothing is due.
    righe.riga(QStringLiteral("IVA DA PAGARE"), d.DaPagare);
    // The interest and its percentage are shown as the caller supplies them; they are not worked
    // out again here.
    if (trimestrale)
        righe.riga(QStringLiteral("INTERESSI"), o.InteressiMostrati,
                   QStringLiteral("(Percentuale interessi: ") + o.PercInteressi + QLatin1Char(')'));
    // Bank and payment date make sense only with an amount to pay.
    if (d.DaPagare > Importo()) {
        // Strips trailing spaces only, so that "12345  " is followed by a single space once the
        // parts are joined; leading spaces stay.
        const auto pulito = [](const QString &s) {
            QString t = s;
            while (!t.isEmpty() && t.back().isSpace())
                t.chop(1);
            return t;
        };
        if (!o.Banca.trimmed().isEmpty()) {
            righe.testo(QStringLiteral("Versamento presso ") + o.Banca);
            QStringList parti;
            if (!o.Abi.trimmed().isEmpty())
                parti << QStringLiteral("ABI: ") + pulito(o.Abi);
            if (!o.Cab.trimmed().isEmpty())
                parti << QStringLiteral("CAB: ") + pulito(o.Cab);
            if (!o.NumeroConto.trimmed().isEmpty())
                parti << QStringLiteral("Num C/C: ") + pulito(o.NumeroConto);
            if (!o.DataVersamento.trimmed().isEmpty())
                parti << QStringLiteral("Data Versamento: ") + pulito(o.DataVersamento);
            // A bank without codes, account or date gets just its name line.
            if (!parti.isEmpty())
                righe.testo(parti.join(QLatin1Char(' ')));
        } else if (!o.DataVersamento.trimmed().isEmpty()) {
            // Without a bank the date still gets a line; ABI, CAB and account are left out, as
            // they would refer to no bank.
            righe.testo(QStringLiteral("Data Versamento: ") + pulito(o.DataVersamento));
        }
    }
    // Test and amount both include the interest: 100 due and 1 of interest print 101. The row
    // needs its wording and the option as well.
    if (!o.DicituraIvaInComp.isEmpty() && o.UsaIvaInCompensazione && d.DaPagare + o.InteressiMostrati > Importo())
        righe.riga(o.DicituraIvaInComp, d.DaPagare + o.InteressiMostrati);
    // A row type of its own marks the start of the plafond block, which closes every summary.
    righe.tipo(PrimaDelPlafond);
    righe.riga(QStringLiteral("PLAFOND DISPONIBILE INIZIALE"), v.plafondIniziale);
    righe.riga(QStringLiteral("PLAFOND UTILIZZATO"), d.PlafondUtilizzato);
    righe.riga(QStringLiteral("PLAFOND DISPONIBILE FINALE"), d.PlafondResiduo);
    return pagina;
}

// The caller owns the returned job, already filled with its pages; `pagine` receives the last page
// number.
std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaLiquidazione(ledger::TDataModuleQuadrel *dm, report::Engine *motore,
                                                                 const TDatiStampa &dati,
                                                                 const OpzioniStampaLiquidazione &o, int &pagine)
{
    auto job = LavoroStampaFiscale(dm, motore, QStringLiteral("StLiqIVA.LST"),
                                   QStringLiteral("Stampa liquidazione IVA"), ledger::tipostampa::LiquidazioneIva,
                                   o.NumeraPagine, o.AggiungiAnno);
    stampa::TStQXVCostanti &c = job->Costanti;
    // The cuts match the declared lengths of the constants: 4, 30 and 10 characters.
    c.AggiungiStringa(QStringLiteral("AnnoCorrente"), 4, o.Anno.left(4));
    c.AggiungiStringa(QStringLiteral("Periodo"), 30, PeriodoStampa(o.Mese, o.Periodicita).left(30));
    // A period never printed has no print date yet: its trial print is dated
    // today, as the register and journal prints are.
    const QString data = o.DataStampa.trimmed().isEmpty()
                             ? QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))
                             : o.DataStampa;
    c.AggiungiStringa(QStringLiteral("DataStampa"), 10, data.left(10));
    c.AggiungiIntero(QStringLiteral("NumeroPaginaBollato"), o.NumeroPaginaBollato);
    // The fields must exist before the layout sets their values by name.
    DefinisciCampiLiquidazione(*job);
    pagine = ImpaginaLiquidazione(*job, dati, o);
    return job;
}

} // namespace fiscal::liq
