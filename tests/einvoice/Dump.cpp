/*
 * Turns an electronic invoice structure into plain text, one line per field, each led by the full
 * dotted path to that field. DumpFattura walks the header and then the body, opening a nested
 * scope for each sub-structure, and the writer appends finished lines to one shared list. The
 * helpers for tax ids, parties and discounts write relative names, so the scope open at the call
 * decides where their lines belong. Line order follows the order of the calls, so moving a call
 * changes the output even when the invoice is the same.
 */
#include "tests/einvoice/Dump.h"

#include <QStringList>

namespace {
// Line collector with a current path. Nested lambdas capture one instance by reference, so all of
// them share the same prefix and list.
class D {
public:
    QStringList righe;
    // Empty at top level; otherwise it ends with a dot, so that a field name can be appended
    // directly.
    QString pre;
    // The quotes make an empty string show as "" and keep leading or trailing spaces visible.
    void t(const char *n, const QString &v) { righe << pre + n + " = \"" + v + "\""; }
    // Taking qint64 lets integer fields of smaller widths share this one method without loss.
    void i(const char *n, qint64 v) { righe << pre + n + " = " + QString::number(v); }
    // The amount's own Testo() decides the format, so a change there shows up in every dumped
    // amount.
    void a(const char *n, const posting::TFTE_Importo &v) { righe << pre + n + " = " + v.Testo(); }
    // An invalid date, which includes a default-constructed QDate, is written as 0; a valid one
    // looks like 2024-03-05.
    void d(const char *n, const QDate &v) { righe << pre + n + " = " + (v.isValid() ? v.toString(Qt::ISODate) : "0"); }
    void b(const char *n, bool v) { righe << pre + n + " = " + (v ? "true" : "false"); }
    // Keeps the vector's order and duplicates: 1, 2, 2 gives [1, 2, 2], and an empty vector gives
    // [].
    void l(const char *n, const std::vector<int32_t> &v)
    {
        QStringList s;
        for (int x : v)
            s << QString::number(x);
        righe << pre + n + " = [" + s.join(", ") + "]";
    }
    // Runs f with the path extended by n. With the prefix "Header." and n "DatiTrasmissione",
    // fields written inside f start with "Header.DatiTrasmissione.".
    template <class F>
    void o(const char *n, F f)
    {
        // The whole old prefix is saved and put back after f, so scopes nest to any depth and the
        // next sibling starts from the parent's path.
        const QString vecchio = pre;
        pre += QString::fromLatin1(n) + ".";
        f();
        pre = vecchio;
    }
    // Writes a summary line, then one scope per element, with indexes from 0. An empty array still
    // leaves its summary line, so it stays visible in the dump.
    template <class T, class F>
    void lista(const char *n, const posting::TFTE_Array<T> &arr, F f)
    {
        // The cursor is part of the output, so two arrays with equal elements but different cursor
        // positions give different text.
        righe << pre + n + " : " + QString::number(arr.Conteggio()) + " (cursore " + QString::number(arr.Cursore()) + ")";
        // For n "DatiDDT" and a count of 2, the scopes are "DatiDDT[0]." and "DatiDDT[1].". The
        // temporary byte array behind constData() lives until the call to o ends, so the pointer
        // stays valid while o reads it.
        for (int k = 0; k < arr.Conteggio(); ++k)
            o(QString("%1[%2]").arg(n).arg(k).toLatin1().constData(), [&] { f(arr.Elemento(k)); });
    }
};

void idFiscale(D &d, const posting::TFTE_IDFiscale &x)
{
    d.t("IdPaese", x.IdPaese);
    d.t("IdCodice", x.IdCodice);
}

// Writes the same set of fields for each party; only the caller's scope tells seller,
// representative and customer apart.
void soggetto(D &d, const posting::TFTE_Soggetto &s)
{
    d.o("DatiAnagrafici", [&] {
        const auto &a = s.DatiAnagrafici;
        d.o("IdFiscaleIVA", [&] { idFiscale(d, a.IdFiscaleIVA); });
        d.t("CodiceFiscale", a.CodiceFiscale);
        d.o("Anagrafica", [&] {
            d.i("TipoSoggetto", a.Anagrafica.TipoSoggetto);
            d.t("Denominazione", a.Anagrafica.Denominazione);
            d.t("Nome", a.Anagrafica.Nome);
            d.t("Cognome", a.Anagrafica.Cognome);
        });
        d.i("RegimeFiscale", a.RegimeFiscale);
    });
    d.o("Sede", [&] {
        d.t("Indirizzo", s.Sede.Indirizzo);
        d.t("CAP", s.Sede.CAP);
        d.t("Comune", s.Sede.Comune);
        d.t("Provincia", s.Sede.Provincia);
        d.t("Nazione", s.Sede.Nazione);
        d.t("NumeroCivico", s.Sede.NumeroCivico);
    });
}

// Serves both the single document-level discount and the elements of each line's discount list.
void sconto(D &d, const posting::TFTE_ScontoMaggiorazione &s)
{
    d.i("Tipo", s.Tipo);
    d.a("Percentuale", s.Percentuale);
    d.a("Importo", s.Importo);
}
} // namespace

QString DumpFattura(const posting::TFTE_FatturaElettronica &f)
{
    // A fresh writer per call starts with an empty prefix and no lines, so nothing carries over
    // between dumps.
    D d;
    d.o("Header", [&] {
        const auto &h = f.Header;
        d.o("DatiTrasmissione", [&] {
            const auto &t = h.DatiTrasmissione;
            d.o("IdTrasmittente", [&] { idFiscale(d, t.IdTrasmittente); });
            d.i("ProgressivoInvio", t.ProgressivoInvio);
            d.t("FormatoTrasmissione", t.FormatoTrasmissione);
            d.t("CodiceDestinatario", t.CodiceDestinatario);
            d.t("PECDestinatario", t.PECDestinatario);
            d.o("ContattiTrasmittente", [&] {
                d.t("Telefono", t.ContattiTrasmittente.Telefono);
                d.t("EMail", t.ContattiTrasmittente.EMail);
            });
        });
        d.o("CedentePrestatore", [&] { soggetto(d, h.CedentePrestatore); });
        // Written whatever the presence flag below says, so these lines appear even when the flag
        // is false.
        d.o("RappresentanteFiscale", [&] { soggetto(d, h.RappresentanteFiscale); });
        d.o("CessionarioCommittente", [&] { soggetto(d, h.CessionarioCommittente); });
        d.b("RappresentanteFiscalePresente", h.RappresentanteFiscalePresente);
    });
    d.o("Body", [&] {
        const auto &b = f.Body;
        d.o("DatiGenerali", [&] {
            const auto &g = b.DatiGenerali;
            d.o("DatiGeneraliDocumento", [&] {
                const auto &x = g.DatiGeneraliDocumento;
                // Coded fields such as this one come out as their stored number, not as a text
                // code.
                d.i("TipoDocumento", x.TipoDocumento);
                d.t("Divisa", x.Divisa);
                d.d("Data", x.Data);
                d.t("Numero", x.Numero);
                // Single sub-structures are written without testing whether they are filled in, so
                // only the lists make the number of lines vary.
                d.o("DatiRitenuta", [&] {
                    d.i("TipoRitenuta", x.DatiRitenuta.TipoRitenuta);
                    d.a("ImportoRitenuta", x.DatiRitenuta.ImportoRitenuta);
                    d.a("AliquotaRitenuta", x.DatiRitenuta.AliquotaRitenuta);
                    d.i("CausalePagamento", x.DatiRitenuta.CausalePagamento);
                });
                d.o("DatiBollo", [&] {
                    d.b("BolloVirtuale", x.DatiBollo.BolloVirtuale);
                    d.a("ImportoBollo", x.DatiBollo.ImportoBollo);
                });
                d.o("DatiCassaPrevidenziale", [&] {
                    const auto &c = x.DatiCassaPrevidenziale;
                    d.i("TipoCassa", c.TipoCassa);
                    d.a("AlCassa", c.AlCassa);
                    d.a("ImportoContributoCassa", c.ImportoContributoCassa);
                    d.a("AliquotaIVA", c.AliquotaIVA);
                    d.i("Natura", c.Natura);
                    d.a("ImponibileCassa", c.ImponibileCassa);
                    d.b("Ritenuta", c.Ritenuta);
                    d.t("RiferimentoAmministrazione", c.RiferimentoAmministrazione);
                });
                d.a("Arrotondamento", x.Arrotondamento);
                d.a("ImportoTotaleDocumento", x.ImportoTotaleDocumento);
                d.t("Causale", x.Causale);
                d.o("ScontoMaggiorazione", [&] { sconto(d, x.ScontoMaggiorazione); });
            });
            // A field of the first element reads
            // Body.DatiGenerali.DatiOrdineAcquisto[0].IdDocumento.
            d.lista("DatiOrdineAcquisto", g.DatiOrdineAcquisto, [&](const posting::TFTE_DatiOrdineAcquisto &o) {
                d.l("RiferimentoNumeroLinea", o.RiferimentoNumeroLinea);
                d.t("IdDocumento", o.IdDocumento);
                d.d("Data", o.Data);
                d.t("CodiceCIG", o.CodiceCIG);
            });
            d.lista("DatiFattureCollegate", g.DatiFattureCollegate, [&](const posting::TFTE_DatiFattureCollegate &o) {
                d.l("RiferimentoNumeroLinea", o.RiferimentoNumeroLinea);
                d.t("IdDocumento", o.IdDocumento);
                d.d("Data", o.Data);
            });
            d.lista("DatiDDT", g.DatiDDT, [&](const posting::TFTE_DatiDDT &o) {
                d.t("NumeroDDT", o.NumeroDDT);
                d.d("DataDDT", o.DataDDT);
                d.l("RiferimentoNumeroLinea", o.RiferimentoNumeroLinea);
            });
        });
        d.o("DatiBeniServizi", [&] {
            const auto &s = b.DatiBeniServizi;
            d.lista("DettaglioLinee", s.DettaglioLinee, [&](const posting::TFTE_DettaglioLinee &l) {
                d.i("NumeroLinea", l.NumeroLinea);
                d.o("CodiceArticolo", [&] {
                    d.t("CodiceTipo", l.CodiceArticolo.CodiceTipo);
                    d.t("CodiceValore", l.CodiceArticolo.CodiceValore);
                });
                d.t("Descrizione", l.Descrizione);
                d.a("Quantita", l.Quantita);
                d.t("UnitaMisura", l.UnitaMisura);
                d.a("PrezzoUnitario", l.PrezzoUnitario);
                // A list inside a list element: its path continues the line's, as in
                // DettaglioLinee[0].ScontoMaggiorazione[1].Tipo.
                d.lista("ScontoMaggiorazione", l.ScontoMaggiorazione, [&](const posting::TFTE_ScontoMaggiorazione &x) { sconto(d, x); });
                d.a("PrezzoTotale", l.PrezzoTotale);
                d.a("AliquotaIVA", l.AliquotaIVA);
                d.i("Natura", l.Natura);
                d.t("RiferimentoAmministrazione", l.RiferimentoAmministrazione);
                d.o("AltriDatiGestionali", [&] {
                    d.t("TipoDato", l.AltriDatiGestionali.TipoDato);
                    d.t("RiferimentoTesto", l.AltriDatiGestionali.RiferimentoTesto);
                    d.a("RiferimentoNumero", l.AltriDatiGestionali.RiferimentoNumero);
                    d.d("RiferimentoData", l.AltriDatiGestionali.RiferimentoData);
                });
            });
            d.lista("DatiRiepilogo", s.DatiRiepilogo, [&](const posting::TFTE_DatiRiepilogo &r) {
                d.a("AliquotaIVA", r.AliquotaIVA);
                d.i("Natura", r.Natura);
                d.a("SpeseAccessorie", r.SpeseAccessorie);
                d.a("ImponibileImporto", r.ImponibileImporto);
                d.a("Imposta", r.Imposta);
                d.i("EsigibilitaIVA", r.EsigibilitaIVA);
                d.t("RiferimentoNormativo", r.RiferimentoNormativo);
            });
        });
        // Sits directly under Body, and each element holds its own list of payment details,
        // indexed again from 0.
        d.lista("DatiPagamento", b.DatiPagamento, [&](const posting::TFTE_DatiPagamento &p) {
            d.i("CondizioniPagamento", p.CondizioniPagamento);
            d.lista("DettaglioPagamento", p.DettaglioPagamento, [&](const posting::TFTE_DettaglioPagamento &x) {
                d.t("Beneficiario", x.Beneficiario);
                d.i("ModalitaPagamento", x.ModalitaPagamento);
                d.a("ImportoPagamento", x.ImportoPagamento);
                d.d("DataScadenzaPagamento", x.DataScadenzaPagamento);
                d.t("IBAN", x.IBAN);
                d.t("ABI", x.ABI);
                d.t("CAB", x.CAB);
                d.t("BIC", x.BIC);
            });
        });
    });
    // join puts newlines only between lines, so the last one is added here to end the text with a
    // complete line.
    return d.righe.join('\n') + '\n';
}
