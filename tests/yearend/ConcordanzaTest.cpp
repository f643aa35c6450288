// The books agree with each other: one year of the demo firm (sales and
// purchases under several VAT codes, a credit note, an invoice registered in
// the month after its VAT period, a collection, a payment under withholding
// tax, a reverse-charge purchase, a sale of the year before and an invoice
// on the last day of a month), read through every report's own road and
// compared to the cent: the trial balance with the ledger cards and the
// journal book, the VAT registers with the VAT accounts and the settlement,
// the closing with the balance it closes.
#include "fiscal/CalcoloLiquidazione.h"
#include "fiscal/ChiusuraConti.h"
#include "fiscal/CheckRiassIva.h"
#include "fiscal/ComponiDatiStampa.h"
#include "fiscal/LibroGiornale.h"
#include "fiscal/StoricoLiquidazioni.h"
#include "fiscal/TBilancio.h"
#include "journal/partitario/TCalcolaPartitario.h"
#include "ledger/TDataModuleQuadrel.h"
#include "tests/support/DataModuleTest.h"
#include "tests/support/Registrazioni.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using platform::Importo;

struct Lati {
    Importo dare, avere;
};
using PerConto = std::map<QString, Lati>;

// "conto D dare A avere; ..." to compare and to read.
std::string testo(const PerConto &m)
{
    std::string o;
    for (const auto &[c, l] : m)
        o += (c + " D" + l.dare.toCanonical() + " A" + l.avere.toCanonical() + "; ").toStdString();
    return o;
}

std::string testo(const Importo &v) { return v.toCanonical().toStdString(); }

std::string testo(const std::map<QString, Importo> &m)
{
    std::string o;
    for (const auto &[c, v] : m)
        o += (c + ' ' + v.toCanonical() + "; ").toStdString();
    return o;
}

Importo I(const char *t) { return *Importo::fromCanonical(QString::fromLatin1(t)); }

const QString kClienti = QStringLiteral("05001000001");
const QString kIvaAcquisti = QStringLiteral("05002000001");
const QString kBanca = QStringLiteral("06001000001");
const QString kFornitori = QStringLiteral("12001000001");
const QString kFornitori2 = QStringLiteral("12001000002");
const QString kIvaVendite = QStringLiteral("12002000001");
const QString kRitenute = QStringLiteral("12002000002");
const QString kAcquisti = QStringLiteral("20001000001");
const QString kServizi = QStringLiteral("20002000001");
const QString kRicavi = QStringLiteral("30001000001");
const QString kRicavi2 = QStringLiteral("30001000002");

struct Riga {
    QString conto;
    const char *lato;
    const char *importo; // IMPORTOTOTALE, or IMPOSTA of a VAT row
    QVariant codiceIva = {};
    const char *imponibile = "0";
};

class Concordanza : public qt::DataModuleTest {
protected:
    void SetUp() override
    {
        qt::DataModuleTest::SetUp();
        svuotaGiornale();
        for (const char *t : {"RIASSIVA", "STGIORN", "IVAMESI"})
            sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        p = dm.get();
    }

    void reg(int codice, const QDate &d, int causale, const std::vector<Riga> &righe, const QString &registro = {},
             int protocollo = 0, const QVariant &annoComp = {}, const QVariant &meseComp = {})
    {
        const auto importo = [](const char *testo) { return platform::Importo::fromDouble(QByteArray(testo).toDouble()); };
        qt::Registrazione r(d);
        r.chiave(codice + 1000).numero(codice).causale(QString::number(causale));
        if (!registro.isEmpty())
            r.registroIva(registro, 1, protocollo);
        r.record().PNota.CodiceCliente = registro == "V" ? "C001" : "";
        r.record().PNota.CodiceFornitore = registro == "A" ? "F001" : "";
        r.competenzaIva(annoComp.toInt(), meseComp.toInt());
        for (const Riga &riga : righe) {
            const bool iva = !riga.codiceIva.isNull();
            ledger::TPNotaMov m;
            m.Conto = riga.conto;
            m.DareAvere = QString::fromLatin1(riga.lato);
            m.Imponibile = importo(riga.imponibile);
            m.CodiceIva = iva ? riga.codiceIva.toString() : QString();
            m.Imposta = importo(iva ? riga.importo : "0");
            m.ImportoTotale = importo(iva ? "0" : riga.importo);
            r.riga(m);
        }
        r.scrivi(dm->Archivio());
    }

    void anno()
    {
        // The year before.
        reg(1, {2025, 12, 31}, 1,
            {{kClienti, "D", "122"}, {kRicavi, "A", "100"}, {kIvaVendite, "A", "22", 22, "100"}}, "V", 9,
            "2025", "12");
        // Sales: two codes, the last day of January.
        reg(2, {2026, 1, 31}, 1,
            {{kClienti, "D", "1673.71"},
             {kRicavi, "A", "1100"},
             {kRicavi2, "A", "301.55"},
             {kIvaVendite, "A", "242", 22, "1100"},
             {kIvaVendite, "A", "30.16", 10, "301.55"},
             {kIvaVendite, "A", "0", 310, "0"}},
            "V", 1);
        reg(3, {2026, 2, 2}, 1, {{kClienti, "D", "610"}, {kRicavi, "A", "500"}, {kIvaVendite, "A", "110", 22, "500"}},
            "V", 2);
        // A credit note to the customer.
        reg(4, {2026, 2, 20}, 3, {{kRicavi, "D", "100"}, {kIvaVendite, "D", "22", 22, "100"}, {kClienti, "A", "122"}},
            "V", 3);
        // Purchases: 22 %, 40 % non-deductible (the non-deductible part on
        // the cost), registered in February for January.
        reg(5, {2026, 1, 15}, 2,
            {{kFornitori, "A", "1220"}, {kAcquisti, "D", "1000"}, {kIvaAcquisti, "D", "220", 22, "1000"}}, "A", 1);
        reg(6, {2026, 2, 3}, 2,
            {{kFornitori, "A", "610"},
             {kAcquisti, "D", "500"},
             {kIvaAcquisti, "D", "110", 122, "500"},
             {kAcquisti, "D", "44"},
             {kIvaAcquisti, "A", "44"}},
            "A", 2, "2026", "01");
        // A professional's invoice and its payment under withholding tax.
        reg(7, {2026, 2, 10}, 2,
            {{kFornitori2, "A", "1220"}, {kServizi, "D", "1000"}, {kIvaAcquisti, "D", "220", 22, "1000"}}, "A", 3);
        reg(8, {2026, 3, 10}, 6, {{kFornitori2, "D", "1220"}, {kBanca, "A", "1020"}, {kRitenute, "A", "200"}});
        // A collection.
        reg(9, {2026, 3, 12}, 5, {{kBanca, "D", "1673.71"}, {kClienti, "A", "1673.71"}});
        // Reverse charge: the purchase and its VAT on both registers.
        reg(10, {2026, 3, 20}, 2,
            {{kFornitori, "A", "976"}, {kAcquisti, "D", "800"}, {kIvaAcquisti, "D", "176", 22, "800"}}, "A", 4);
        reg(11, {2026, 3, 20}, 1, {{kFornitori, "D", "176"}, {kIvaVendite, "A", "176", 22, "800"}}, "V", 4);
    }

    PerConto bilancio(const QDate &inizio, const QDate &fine, fiscal::TBil_DatiBilancio *dati = nullptr)
    {
        fiscal::TBilancio b(nullptr, *p);
        b.DataInizio = inizio;
        b.DataFine = fine;
        b.Patrimoniale = b.Economico = b.Sottoconti = b.Clienti = b.Fornitori = true;
        EXPECT_TRUE(b.CheckCodiciIva(ui::interlocutore()));
        b.Calcola(false);
        PerConto out;
        for (const auto *n : {&b.Dati.PA, &b.Dati.PP, &b.Dati.ER, &b.Dati.EC})
            for (const auto &m : n->Mastri)
                for (const auto &c : m.Conti)
                    for (const auto &s : c.Sottoconti)
                        if (!s.TotaleDare.isZero() || !s.TotaleAvere.isZero())
                            out[s.Codice] = {s.TotaleDare, s.TotaleAvere};
        if (dati)
            *dati = b.Dati;
        return out;
    }

    PerConto schede(const QStringList &conti, const QDate &inizio, const QDate &fine, bool apertura = false,
                    PerConto *aperture = nullptr)
    {
        journal::partitario::TCalcolaPartitario calcolo(nullptr, p);
        calcolo.DataInizio = inizio;
        calcolo.DataFine = fine;
        calcolo.RiportaTotaliIniziali = apertura;
        PerConto out;
        for (const QString &c : conti) {
            ledger::TPartitario card;
            p->ResetPartitario(card);
            card.Conto = c;
            calcolo.Calcola(card);
            Importo dare, avere;
            size_t primo = 0;
            if (apertura && !card.Righe.empty() && card.Righe[0].CodiceInternoReg == 0) {
                if (aperture && (!card.Righe[0].Dare.isZero() || !card.Righe[0].Avere.isZero()))
                    (*aperture)[c] = {card.Righe[0].Dare, card.Righe[0].Avere};
                primo = 1;
            }
            for (size_t i = primo; i < card.Righe.size(); ++i) {
                dare += card.Righe[i].Dare;
                avere += card.Righe[i].Avere;
            }
            // The card's totals are its rows' (the opening row included).
            const ledger::TPartitario_Riga *ap = primo ? &card.Righe[0] : nullptr;
            EXPECT_EQ(testo(card.TotaleDare), testo(dare + (ap ? ap->Dare : Importo()))) << c.toStdString();
            EXPECT_EQ(testo(card.TotaleAvere), testo(avere + (ap ? ap->Avere : Importo()))) << c.toStdString();
            if (!dare.isZero() || !avere.isZero())
                out[c] = {dare, avere};
        }
        return out;
    }

    PerConto giornale(const QDate &inizio, const QDate &fine, Importo &totDare, Importo &totAvere)
    {
        fiscal::SelezioneGiornale s;
        s.DataIniziale = inizio;
        s.DataFinale = fine;
        fiscal::TDatiStampaGiornale d;
        fiscal::ComponiDatiStampaGiornale(p->Archivio(), s, d);
        PerConto out;
        for (const auto &r : d.Registrazioni)
            for (const auto &m : r.Movimenti) {
                // The closing's own accounts stand outside the balance.
                if ((m.Dare.isZero() && m.Avere.isZero()) || m.Conto.startsWith(QLatin1String("95")))
                    continue;
                out[m.Conto].dare += m.Dare;
                out[m.Conto].avere += m.Avere;
                totDare += m.Dare;
                totAvere += m.Avere;
            }
        return out;
    }

    fiscal::TDatiStampa registro(QChar codice, int primoMese, int periodicita)
    {
        fiscal::ComponiDatiStampa c(p->Archivio(), 0, kIvaAcquisti, true);
        fiscal::TDatiStampa d;
        c.Esegui(fiscal::CodiceNumeroToRegIva(codice, 1), 2026, d, {}, periodicita, primoMese);
        return d;
    }

    static QStringList conti(const PerConto &m)
    {
        QStringList out;
        for (const auto &[c, l] : m)
            out << c;
        return out;
    }

    ledger::TDataModuleQuadrel *p = nullptr;
};

} // namespace

TEST_F(Concordanza, TheBooksAgree)
{
    anno();
    const QDate inizio(2026, 1, 1), fine(2026, 12, 31);
    const PerConto bil = bilancio(inizio, fine);
    ASSERT_FALSE(bil.empty());
    EXPECT_EQ(testo(bil.at(kIvaVendite).dare) + " " + testo(bil.at(kIvaVendite).avere), "22 558.16");
    EXPECT_EQ(testo(schede(conti(bil), inizio, fine)), testo(bil));
    Importo dare, avere;
    EXPECT_EQ(testo(giornale(inizio, fine, dare, avere)), testo(bil));
    EXPECT_EQ(testo(dare), testo(avere));

    // The cards' opening rows carry the year before, as its balance reads it.
    PerConto aperture;
    EXPECT_EQ(testo(schede(conti(bil), inizio, fine, true, &aperture)), testo(bil));
    EXPECT_EQ(testo(aperture), testo(bilancio(QDate(), inizio.addDays(-1))));

    // The VAT registers and the settlement.
    {
        // The quarter holds every VAT period of the year's invoices: the
        // registers' VAT is the VAT accounts' movement.
        const fiscal::TDatiStampa vendite = registro('V', 1, fiscal::PeriodicitaTrimestrale);
        const fiscal::TDatiStampa acquisti = registro('A', 1, fiscal::PeriodicitaTrimestrale);
        Importo debito, imposta, detraibile, detraibile1;
        for (const auto &e : vendite.Riepilogo)
            debito += e.Imposta;
        for (const auto &e : acquisti.Riepilogo) {
            imposta += e.Imposta;
            detraibile += e.DetraibileMetodo0;
            detraibile1 += e.DetraibileMetodo1;
        }
        const PerConto iva = schede({kIvaVendite, kIvaAcquisti}, {2026, 1, 1}, {2026, 3, 31});
        EXPECT_EQ(testo(debito), testo(iva.at(kIvaVendite).avere - iva.at(kIvaVendite).dare));
        EXPECT_EQ(testo(detraibile), testo(iva.at(kIvaAcquisti).dare - iva.at(kIvaAcquisti).avere));
        EXPECT_EQ(testo(detraibile1), testo(detraibile));
        EXPECT_EQ(testo(imposta), testo(I("726")));
        EXPECT_EQ(testo(debito), testo(I("536.16")));

        // Month by month (the invoice of 31 January in January, the one
        // registered in February for January in January) they add up to the
        // quarter, and each month's settlement owes its registers' balance.
        const int V1 = fiscal::CodiceNumeroToRegIva('V', 1), A1 = fiscal::CodiceNumeroToRegIva('A', 1);
        const std::vector<std::pair<const char *, const char *>> mesi = {{"272.16", "286"}, {"88", "220"}, {"176", "176"}};
        Importo debitoMesi, detraibileMesi;
        for (int mese = 1; mese <= 3; ++mese) {
            SCOPED_TRACE(mese);
            const fiscal::TDatiStampa v = registro('V', mese, fiscal::PeriodicitaMensile);
            const fiscal::TDatiStampa a = registro('A', mese, fiscal::PeriodicitaMensile);
            Importo dv, da;
            for (const auto &e : v.Riepilogo)
                dv += e.Imposta;
            for (const auto &e : a.Riepilogo)
                da += e.DetraibileMetodo0;
            EXPECT_EQ(dv.toCanonical(), mesi[size_t(mese - 1)].first);
            EXPECT_EQ(da.toCanonical(), mesi[size_t(mese - 1)].second);
            debitoMesi += dv;
            detraibileMesi += da;
            ASSERT_EQ(fiscal::CheckRiassIva(p->Archivio()).Esegui(V1, 2026, mese, v.Riepilogo, ui::interlocutore()),
                      fiscal::CheckRiassIva::Esito::Scritto);
            ASSERT_EQ(fiscal::CheckRiassIva(p->Archivio()).Esegui(A1, 2026, mese, a.Riepilogo, ui::interlocutore()),
                      fiscal::CheckRiassIva::Esito::Scritto);
            const auto registri = fiscal::liq::StoricoLiquidazioni(p->Archivio())
                                      .LeggiRiassunto("2026", QStringLiteral("%1").arg(mese, 2, 10, QLatin1Char('0')), 0);
            fiscal::liq::TDatiStampa d;
            const auto importi = fiscal::liq::CalcoloLiquidazione::Calcola(registri, fiscal::liq::ImpostazioniLiq{},
                                                                           fiscal::liq::ValoriPeriodo{}, d, {}, {});
            EXPECT_EQ(testo(importi.impostaADebito), testo(dv));
            EXPECT_EQ(testo(importi.impostaACredito), testo(da));
        }
        EXPECT_EQ(testo(debitoMesi), testo(debito));
        EXPECT_EQ(testo(detraibileMesi), testo(detraibile));
        sql("DELETE FROM RIASSIVA");

        // Consolidated, the quarter's settlement owes the registers' balance.
        ASSERT_EQ(fiscal::CheckRiassIva(p->Archivio()).Esegui(V1, 2026, 1, vendite.Riepilogo, ui::interlocutore()),
                  fiscal::CheckRiassIva::Esito::Scritto);
        ASSERT_EQ(fiscal::CheckRiassIva(p->Archivio()).Esegui(A1, 2026, 1, acquisti.Riepilogo, ui::interlocutore()),
                  fiscal::CheckRiassIva::Esito::Scritto);
        const auto registri = fiscal::liq::StoricoLiquidazioni(p->Archivio()).LeggiRiassunto("2026", "01", 0);
        fiscal::liq::TDatiStampa d;
        const auto importi =
            fiscal::liq::CalcoloLiquidazione::Calcola(registri, fiscal::liq::ImpostazioniLiq{}, fiscal::liq::ValoriPeriodo{}, d, {}, {});
        EXPECT_EQ(testo(importi.impostaADebito), testo(debito));
        EXPECT_EQ(testo(importi.impostaACredito), testo(detraibile));
        EXPECT_EQ(testo(d.SaldoCredito), testo(detraibile - debito));
        EXPECT_TRUE(importi.impostaDaPagare.isZero());
    }

    // The year-end closings.
    const QDate apertura(2027, 1, 1);
    fiscal::chiusura::ChiusuraConti c(*p);
    fiscal::chiusura::Richiesta rq;
    // The year before, closed and reopened first: the cards of the new year
    // open with its balances.
    ASSERT_EQ(c.Controlla("31/12/2025", "01/01/2026", rq), "");
    c.Esegui(rq);
    {
        PerConto chiuse;
        const PerConto riaperto = bilancio(inizio, fine);
        EXPECT_EQ(testo(schede(conti(riaperto), inizio, fine, true, &chiuse)), testo(riaperto));
        for (const auto &[conto, l] : chiuse)
            EXPECT_EQ(testo(l.dare), testo(l.avere)) << conto.toStdString();
        Importo d, a;
        EXPECT_EQ(testo(giornale(inizio, fine, d, a)), testo(riaperto));
        EXPECT_EQ(testo(d), testo(a));
    }
    fiscal::TBil_DatiBilancio prima;
    bilancio(QDate(), fine, &prima);
    ASSERT_EQ(c.Controlla("31/12/2026", "01/01/2027", rq), "");
    c.Esegui(rq);

    // Up to the closing date every account is at zero.
    for (const auto &[conto, l] : bilancio(QDate(), fine))
        EXPECT_EQ(testo(l.dare), testo(l.avere)) << conto.toStdString();
    // The opening holds the patrimonial balances, the year's result on the
    // profit account.
    fiscal::TBil_DatiBilancio dopo;
    bilancio(apertura, apertura, &dopo);
    std::map<QString, Importo> attesi, aperti;
    for (const auto *n : {&prima.PA, &prima.PP})
        for (const auto &m : n->Mastri)
            for (const auto &cc : m.Conti)
                for (const auto &s : cc.Sottoconti)
                    if (!s.Valore.isZero())
                        attesi[s.Codice] = s.Valore;
    const Importo risultato = prima.ER.Totale - prima.EC.Totale;
    attesi[risultato < Importo() ? QStringLiteral("10001000003") : QStringLiteral("10001000002")] += risultato;
    for (const auto *n : {&dopo.PA, &dopo.PP})
        for (const auto &m : n->Mastri)
            for (const auto &cc : m.Conti)
                for (const auto &s : cc.Sottoconti)
                    if (!s.Valore.isZero() && s.Codice != QLatin1String("95001000003"))
                        aperti[s.Codice] = s.Valore;
    EXPECT_EQ(testo(aperti), testo(attesi));
    EXPECT_EQ(testo(prima.PA.Totale - prima.PP.Totale), testo(risultato));

    // The export's opening columns are the opening entries' amounts.
    fiscal::TBilancio b(nullptr, *p);
    b.DataInizio = apertura;
    b.Patrimoniale = b.Sottoconti = b.Clienti = b.Fornitori = true;
    b.NascondiSaldiApertura = false;
    ASSERT_TRUE(b.Calcola(true));
    int riaperti = 0;
    for (const auto *n : {&b.Dati.PA, &b.Dati.PP})
        for (const auto &m : n->Mastri)
            for (const auto &cc : m.Conti)
                for (const auto &s : cc.Sottoconti) {
                    if (s.Codice == QLatin1String("95001000003"))
                        continue;
                    ++riaperti;
                    EXPECT_EQ((s.AperturaDare - s.AperturaAvere).toCanonical(), (s.TotaleDare - s.TotaleAvere).toCanonical())
                        << s.Codice.toStdString();
                }
    EXPECT_EQ(riaperti, int(aperti.size()));
}

// The demo firm's books as the program keeps them: month by month, the VAT
// the sales register owes and the VAT the purchase register deducts are the
// movements of the two VAT accounts (a split-payment sale leaves on the VAT
// account nothing the customer does not pay).
using ConcordanzaDemo = qt::DataModuleTest;

TEST_F(ConcordanzaDemo, TheVatRegistersAreTheVatAccountsMovements)
{
    journal::partitario::TCalcolaPartitario calcolo(nullptr, dm.get());
    for (int mese = 9; mese <= 11; ++mese) {
        SCOPED_TRACE(mese);
        Importo registri[2];
        for (int i = 0; i < 2; ++i) {
            fiscal::ComponiDatiStampa c(dm->Archivio(), 0, kIvaAcquisti, true);
            fiscal::TDatiStampa d;
            c.Esegui(fiscal::CodiceNumeroToRegIva(i ? 'A' : 'V', 1), 2026, d, {}, fiscal::PeriodicitaMensile, mese);
            for (const auto &e : d.Riepilogo)
                registri[i] += i ? e.DetraibileMetodo0 : e.Imposta;
        }
        calcolo.DataInizio = QDate(2026, mese, 1);
        calcolo.DataFine = calcolo.DataInizio.addMonths(1).addDays(-1);
        ledger::TPartitario vendite, acquisti;
        dm->ResetPartitario(vendite);
        dm->ResetPartitario(acquisti);
        vendite.Conto = kIvaVendite;
        acquisti.Conto = kIvaAcquisti;
        calcolo.Calcola(vendite);
        calcolo.Calcola(acquisti);
        EXPECT_EQ(testo(registri[0]), testo(vendite.TotaleAvere - vendite.TotaleDare));
        EXPECT_EQ(testo(registri[1]), testo(acquisti.TotaleDare - acquisti.TotaleAvere));
    }
}
