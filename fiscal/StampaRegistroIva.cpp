/*
 * Turns the composed data of a VAT register into a print job of header records, one per page, and
 * detail rows. The preparing function creates the job, adds its constants, defines the fields and
 * then runs the layout, which needs those fields in place. The layout puts registrations on
 * register pages, opening a new one whenever the next registration does not fit, and ends with a
 * summary page of one row per VAT code entry. Row values are written by position, so the field
 * table and the enum of indexes must stay in step.
 */
#include "fiscal/StampaRegistroIva.h"

#include "fiscal/DatiAzienda.h"
#include "framework/print/StampaQXVStampa2.h"
#include "platform/db/Database.h"

namespace fiscal {

// The month picks the text in both cases, so a quarter can be given by any of its months: 4, 5 and
// 6 all give (month - 1) / 3 = 1, the second quarter. A month outside 1-12 gives an empty string,
// which also keeps both array indexes in range. Any periodicity other than the quarterly one is
// treated as monthly.
QString TestoPeriodo(int periodicita, int primoMese)
{
    static const char *const mesi[] = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                                       "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
    static const char *const trimestri[] = {"1° Trimestre (Gen.-Mar.)", "2° Trimestre (Apr.-Giu.)",
                                            "3° Trimestre (Lug.-Set.)", "4° Trimestre (Ott.-Dic.)"};
    if (primoMese < 1 || primoMese > 12)
        return QString();
    if (periodicita == PeriodicitaTrimestrale)
        return QString::fromUtf8(trimestri[(primoMese - 1) / 3]);
    return QStringLiteral("Mese di ") + QString::fromLatin1(mesi[primoMese - 1]);
}

namespace {

// A VAT code's short description (CODIVA holds 30 characters) and the "*"
// of a code left out of the VAT communication: the summary prints it whole,
// so that the asterisk its footnote explains is on the page; the register's
// lines have room for 18.
constexpr int LunghezzaDescrizioneIva = 31;
constexpr int LunghezzaDescrizioneIvaRighe = 18;

// The row fields, in their order after IDTestata (index 1 onwards).
constexpr CampoStampaFiscale kCampi[] = {
    {"TipoRiga", stampa::tipo::Intero, 0},
    {"NProtocollo", stampa::tipo::Intero, 0},
    {"DataRegistrazione", stampa::tipo::Data, 0},
    {"CodicePersona", stampa::tipo::Stringa, 10},
    {"RagSoc", stampa::tipo::Stringa, 64},
    {"PartitaIva", stampa::tipo::Stringa, 11},
    {"Causale", stampa::tipo::Stringa, 30},
    {"NDocumento", stampa::tipo::Stringa, 20},
    {"DataDocumento", stampa::tipo::Stringa, 10},
    {"Importo", stampa::tipo::BCD, 2},
    {"ImportoInValuta", stampa::tipo::BCD, 2},
    {"Imponibile", stampa::tipo::BCD, 2},
    {"Imposta", stampa::tipo::BCD, 2},
    {"DescrizioneIva", stampa::tipo::Stringa, LunghezzaDescrizioneIva},
    {"Aliquota", stampa::tipo::BCD, 2},
    {"Indetraibilita", stampa::tipo::BCD, 2},
    {"ImponibileRiass", stampa::tipo::BCD, 2},
    {"ImpostaRiass", stampa::tipo::BCD, 2},
    {"ImpostaDetraibileRiass", stampa::tipo::BCD, 2},
    {"ImpostaIndetraibileRiass", stampa::tipo::BCD, 2},
    {"IvaSplitPaymentRiass", stampa::tipo::BCD, 2},
};

// Positions of the kCampi entries, starting at 1 because IDTestata takes 0. A field added, removed
// or moved in one list must change in the other too, or values land in the wrong column without a
// compile error.
enum Campo {
    TipoRiga = 1,
    NProtocollo,
    DataRegistrazione,
    CodicePersona,
    RagSoc,
    PartitaIva,
    Causale,
    NDocumento,
    DataDocumento,
    // The field is named "Importo" in kCampi; the suffix keeps the enumerator from hiding the type
    // Importo used just below.
    ImportoC,
    ImportoInValuta,
    Imponibile,
    Imposta,
    DescrizioneIva,
    Aliquota,
    Indetraibilita,
    ImponibileRiass,
    ImpostaRiass,
    ImpostaDetraibileRiass,
    ImpostaIndetraibileRiass,
    IvaSplitPaymentRiass,
};

QVariant importo(const Importo &v) { return ImportoStampa(v); }

// Cuts to the given width, so longer text is shortened silently.
QVariant testo(const QString &s, int larghezza) { return s.left(larghezza); }

} // namespace

void DefinisciCampiRegistroIva(stampa::TStQXVStampa2 &job)
{
    DefinisciCampiPaginati(job, kCampi);
}

// P is the number of the page being filled and U the rows already used on it. A registration is
// never split: if its rows do not fit in what is left, a new page is opened and the rows left on
// the old one are not filled. One with more rows than righePerPagina still goes on a single page,
// which then exceeds the limit.
int ImpaginaRegistroIva(stampa::TStQXVStampa2 &job, const TDatiStampa &dati, int primaPagina, int righePerPagina,
                        int metodo)
{
    stampa::TStQXVTabella &t = job.Testate;
    stampa::TStQXVTabella &r = job.Righe;
    const int R = righePerPagina;
    // One less than the first page, because nuovaPagina increments before use.
    int P = primaPagina - 1;
    // Starting as if a page were full makes the first registration open the first page.
    int U = R;
    auto nuovaPagina = [&](bool riepilogo) {
        ApriPaginaFiscale(t, ++P, riepilogo);
        U = 0;
    };
    // Writes the VAT columns of the row currently being appended, so it must be called between
    // Append and Post.
    auto linea = [&](const TDatiMovimenti &m) {
        r.ImpostaValore(Imponibile, importo(m.Imponibile));
        r.ImpostaValore(Imposta, importo(m.Imposta));
        r.ImpostaValore(DescrizioneIva, testo(m.DescrizioneIva, LunghezzaDescrizioneIvaRighe));
    };

    // With no registrations one register page is still opened, and the filler loop below fills it
    // entirely.
    if (dati.Registrazioni.empty())
        nuovaPagina(false);
    for (const TDatiRegistrazione &reg : dati.Registrazioni) {
        const int linee = int(reg.Movimenti.size());
        // The registration and party rows are both written even with no or one VAT line, hence the
        // minimum of 2. With R = 53 and U = 51 two rows still fit; at U = 52 they need 54 and go
        // to a new page.
        const int c = std::max(2, linee);
        if (R < U + c)
            nuovaPagina(false);
        // First row: the registration.
        r.Append();
        r.ImpostaValore(TipoRiga, 1);
        r.ImpostaValore(NProtocollo, reg.NProtocollo);
        if (reg.DataRegistrazione.isValid())
            r.ImpostaValore(DataRegistrazione, reg.DataRegistrazione);
        r.ImpostaValore(RagSoc, testo(reg.RagSoc, 64));
        r.ImpostaValore(Causale, testo(reg.Causale, 30));
        r.ImpostaValore(NDocumento, testo(reg.NDocumento, 20));
        r.ImpostaValore(DataDocumento, testo(reg.DataDocumento, 10));
        r.ImpostaValore(ImportoC, importo(reg.ImportoRegistrazione));
        if (linee > 0)
            linea(reg.Movimenti[0]);
        r.Post();
        // Second row: the party.
        r.Append();
        // 3 marks the last row of a registration and 2 a row with others after it: four VAT lines
        // give 1, 2, 2, 3.
        r.ImpostaValore(TipoRiga, linee > 2 ? 2 : 3);
        r.ImpostaValore(CodicePersona, reg.CodicePersona.isEmpty() ? QStringLiteral(".") : testo(reg.CodicePersona, 10));
        r.ImpostaValore(PartitaIva, testo(reg.PartitaIva, 11));
        r.ImpostaValore(ImportoInValuta, importo(reg.ImportoInValuta));
        if (linee > 1)
            linea(reg.Movimenti[1]);
        r.Post();
        // One row per further VAT line.
        for (int k = 2; k < linee; ++k) {
            r.Append();
            r.ImpostaValore(TipoRiga, k == linee - 1 ? 3 : 2);
            linea(reg.Movimenti[size_t(k)]);
            r.Post();
        }
        U += c;
    }
    // The last register page is always full.
    for (; U < R; ++U) {
        r.Append();
        // Type 0 marks an empty row; with R = 53 and U = 50 three are added.
        r.ImpostaValore(TipoRiga, 0);
        r.Post();
    }
    // The summary page.
    nuovaPagina(true);
    for (const TDatiRiepilogoIVA &e : dati.Riepilogo) {
        r.Append();
        r.ImpostaValore(DescrizioneIva, testo(e.Descrizione, LunghezzaDescrizioneIva));
        r.ImpostaValore(Aliquota, importo(e.Aliquota));
        r.ImpostaValore(Indetraibilita, importo(e.PercIndetraibilita));
        r.ImpostaValore(ImponibileRiass, importo(e.Imponibile));
        r.ImpostaValore(ImpostaRiass, importo(e.Imposta));
        // Any other method leaves both columns unset.
        if (metodo == 0) {
            r.ImpostaValore(ImpostaDetraibileRiass, importo(e.DetraibileMetodo0));
            r.ImpostaValore(ImpostaIndetraibileRiass, importo(e.IndetraibileMetodo0));
        } else if (metodo == 1) {
            r.ImpostaValore(ImpostaDetraibileRiass, importo(e.DetraibileMetodo1));
            r.ImpostaValore(ImpostaIndetraibileRiass, importo(e.IndetraibileMetodo1));
        }
        r.ImpostaValore(IvaSplitPaymentRiass, importo(e.IvaSplitPayment));
        r.Post();
    }
    return P;
}
} // namespace fiscal

#include "journal/partitario/TStampaPartitario.h"
#include "ledger/TDataModuleQuadrel.h"

#include <QApplication>

namespace fiscal {

std::unique_ptr<stampa::TStQXVStampa2> PreparaStampaRegistroIva(ledger::TDataModuleQuadrel *dm, report::Engine *motore,
                                                                const TDatiStampa &dati,
                                                                const OpzioniStampaRegistro &o, int &ultimaPagina)
{
    auto job = LavoroStampaFiscale(dm, motore, QStringLiteral("StRegIVA.LST"), QStringLiteral("Stampa registro IVA"),
                                   ledger::tipostampa::RegistriIva, o.NumeraPagine, o.AggiungiAnno);
    stampa::TStQXVCostanti &c = job->Costanti;
    c.AggiungiStringa(QStringLiteral("RegistroIva"), LunghezzaDescrizioneRegistro,
                      o.RegistroIva.left(LunghezzaDescrizioneRegistro));
    c.AggiungiStringa(QStringLiteral("AnnoCorrente"), 4, QString::number(o.Anno).left(4));
    c.AggiungiStringa(QStringLiteral("Periodo"), 30, TestoPeriodo(o.Periodicita, o.PrimoMese).left(30));
    c.AggiungiStringa(QStringLiteral("DataStampa"), 10, o.DataStampa.left(10));
    c.AggiungiIntero(QStringLiteral("EsclComunicazIva"), dati.CodiceEsclusoPresente ? 1 : 0);

    // The fields come first, since the layout writes into the datasets created here.
    DefinisciCampiRegistroIva(*job);
    ultimaPagina = ImpaginaRegistroIva(*job, dati, o.PrimaPagina, o.RighePerPagina, o.Metodo);
    return job;
}

} // namespace fiscal
