#include "journal/RegoleMemorizzazione.h"

#include "framework/session/DatabaseOpen.h"
#include "journal/FinestreEsterne.h"
#include "journal/Regole.h"
#include "ledger/NumeroDocumento.h"
#include "ledger/RegolePeriodo.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TQuadratura.h"
#include "platform/core/Formats.h"

#include <limits>

namespace journal {

using platform::Importo;

// --- the value ----------------------------------------------------------------------

ImportoDigitato ImportoDigitato::Da(const QString &testo)
{
    ImportoDigitato d;
    d.testo = testo;
    Importo v;
    if (!testo.isEmpty() && LeggiImporto(testo, v))
        d.valore = v;
    return d;
}

ledger::TMovimenti Movimenti(const VoceGiornale &voce)
{
    ledger::TMovimenti movimenti;
    for (const RigaDigitata &r : voce.righe) {
        ledger::TPNotaMov m;
        m.Conto = r.conto.trimmed();
        m.DareAvere = r.dareAvere.trimmed();
        m.DescrizioneConto = r.descrizioneConto;
        m.ImportoTotale = r.importo;
        m.DescrizioneSupplementare = r.descrizione;
        movimenti.push_back(m);
    }
    for (const RigaDigitata &r : voce.righeIva) {
        ledger::TPNotaMov m;
        m.CodiceIva = r.codiceIva.trimmed();
        m.DescrizioneIva = r.descrizioneIva;
        m.AliquotaIva = r.aliquota;
        m.Conto = r.conto.trimmed();
        m.DareAvere = r.dareAvere.trimmed();
        m.Imponibile = r.imponibile;
        m.Imposta = r.imposta;
        m.DescrizioneSupplementare = r.descrizione;
        movimenti.push_back(m);
    }
    return movimenti;
}

ledger::TRegistrazione RegistrazioneDaScrivere(const VoceGiornale &voce)
{
    ledger::TRegistrazione registrazione;
    registrazione.PNota = voce.memorizzata; // the columns the page does not show
    ledger::TPNota &p = registrazione.PNota;
    qint64 n = 0;
    p.CodiceInterno = int32_t(voce.codiceInterno);
    p.DataRegistrazione = fmt::strToDate(voce.dataRegistrazione.trimmed());
    p.NRegistrazione = LeggiIntero(voce.nRegistrazione, n) ? int32_t(n) : 0;
    p.Esercizio = voce.esercizioPrecedente ? QStringLiteral("P") : QStringLiteral("C");
    p.Causale = QString::number(voce.causaleAgganciata.Codice.toLongLong());
    p.DescrizioneSupplementare = voce.descrizioneSupplementare;
    p.NDocumento = ledger::NumeroDocumento(voce.nDocumento);
    p.DataDocumento = voce.dataDocumento.trimmed().isEmpty() ? QDate() : fmt::strToDate(voce.dataDocumento.trimmed());
    p.TipoRegistroIva = voce.tipoRegIva.trimmed();
    p.NRegistroIva = int16_t(voce.nRegIva.trimmed().toLongLong());
    p.NProtocollo = int32_t(voce.nProtocollo.toLongLong());
    p.CodiceCliente = voce.fornitore ? QString() : voce.soggetto;
    p.CodiceFornitore = voce.fornitore ? voce.soggetto : QString();
    p.Importo = voce.importo.OZero();
    p.Imponibile = voce.imponibile.OZero();
    p.Divisa = int16_t(voce.divisa.toLongLong());
    p.Cambio = LeggiCambio(voce.cambio.testo); // a rate, with all its decimals
    p.Pagamento = int32_t(voce.pagamento.isEmpty() || !LeggiIntero(voce.pagamento, n) ? 0 : n);
    p.AnnoCompLiqIva = int32_t(voce.annoCompLiqIva.isEmpty() || !LeggiIntero(voce.annoCompLiqIva, n) ? 0 : n);
    p.MeseCompLiqIva = int32_t(voce.meseCompLiqIva.isEmpty() || !LeggiIntero(voce.meseCompLiqIva, n) ? 0 : n);
    ledger::TPNotaDigitata digitata;
    digitata.Note = voce.note;
    digitata.ImportoVuoto = voce.importo.Vuoto();
    digitata.ImponibileVuoto = voce.imponibile.Vuoto();
    digitata.CambioVuoto = voce.cambio.Vuoto();

    // A field the reason hides, left empty, keeps what the entry holds
    // (written there by another road, or under another reason's rules): the
    // user never saw it, so storing the entry does not clear it. A value the
    // window put there itself (the subject's payment terms, the invoice of a
    // withholding payment) is stored; a new entry's placeholder holds
    // nothing in them.
    const ledger::TCausale &c = voce.causaleAgganciata;
    const ledger::TPNota &m = voce.memorizzata;
    const ledger::TPNotaDigitata m0;
    const ledger::TPNotaDigitata &md = m.Digitata ? *m.Digitata : m0;
    if (!c.DescrizioneAggiuntiva && voce.descrizioneSupplementare.isEmpty() && voce.note.isEmpty()) {
        p.DescrizioneSupplementare = m.DescrizioneSupplementare;
        digitata.Note = md.Note;
    }
    if (!c.DataDocumento && voce.dataDocumento.trimmed().isEmpty())
        p.DataDocumento = m.DataDocumento;
    if (!c.NumeroDocumento && voce.nDocumento.isEmpty())
        p.NDocumento = m.NDocumento;
    if (!c.Imponibile && voce.imponibile.Vuoto()) {
        p.Imponibile = m.Imponibile;
        digitata.ImponibileVuoto = md.ImponibileVuoto;
    }
    if (!c.CodicePagamento && voce.pagamento.isEmpty())
        p.Pagamento = m.Pagamento;
    if (!c.Divisa && voce.divisa.isEmpty() && voce.cambio.Vuoto()) {
        p.Divisa = m.Divisa;
        p.Cambio = m.Cambio;
        digitata.CambioVuoto = md.CambioVuoto;
    }
    if (c.Soggetto != 0 && c.Soggetto != 1 && voce.soggetto.isEmpty()) {
        p.CodiceCliente = m.CodiceCliente;
        p.CodiceFornitore = m.CodiceFornitore;
    }
    const QString registro = c.TipoRegistroIva.trimmed();
    if ((registro.isEmpty() || registro == QLatin1String("0")) && voce.tipoRegIva.trimmed().isEmpty()) {
        p.TipoRegistroIva = m.TipoRegistroIva;
        p.NRegistroIva = m.NRegistroIva;
        p.NProtocollo = m.NProtocollo;
    }
    // A protocol number the reason does not show was given once, when the
    // entry was first stored: it stays the entry's while the entry stays in
    // that register and year (numbered again, it would leave a gap where it
    // was). Moved to another register or year, the entry takes the next
    // number there.
    if (!c.NumeroProtocollo && voce.nProtocollo.trimmed().isEmpty() && m.NProtocollo > 0 &&
        !p.TipoRegistroIva.isEmpty() && m.TipoRegistroIva.trimmed() == p.TipoRegistroIva &&
        m.NRegistroIva == p.NRegistroIva && m.DataRegistrazione.isValid() && p.DataRegistrazione.isValid() &&
        m.DataRegistrazione.year() == p.DataRegistrazione.year())
        p.NProtocollo = m.NProtocollo;
    p.Digitata = digitata;
    registrazione.Movimenti = Movimenti(voce);
    return registrazione;
}

// --- the checks ---------------------------------------------------------------------

namespace {

struct Esiti {
    VerificaVoce &v;
    // A refusal ends the checks: the caller returns at once.
    VerificaVoce &rifiuta(const QString &messaggio, CampoVoce campo = CampoVoce::Nessuno)
    {
        v.esiti.push_back({EsitoRegola::Tipo::Rifiuto, messaggio, campo});
        return v;
    }
    void chiedi(const QString &domanda) { v.esiti.push_back({EsitoRegola::Tipo::Domanda, domanda, CampoVoce::Nessuno}); }
    void avvisa(const QString &avviso) { v.esiti.push_back({EsitoRegola::Tipo::Avviso, avviso, CampoVoce::Nessuno}); }
};

} // namespace

QString RifiutoPeriodoChiuso(const QDate &data, ArchivioVoce &archivio)
{
    if (QString r = ledger::RifiutoDataBlocco(data, archivio.DataBlocco()); !r.isEmpty())
        return r;
    return ledger::RifiutoUltimaChiusura(data, archivio.DataUltimaChiusura());
}

QString RifiutoGiornaleStampato(const VoceGiornale &voce, const QDate &data, ArchivioVoce &archivio)
{
    if (voce.modifica && data == voce.memorizzata.DataRegistrazione)
        return QString();
    // A new entry carries the number it was begun with on its day; an entry
    // moved to another day takes that day's next one.
    std::optional<int> numero;
    qint64 n = 0;
    if (!voce.modifica && LeggiIntero(voce.nRegistrazione.trimmed(), n) && n > 0)
        numero = int(n);
    const auto s = archivio.GiornaleStampato(data, numero);
    return s ? ledger::RifiutoGiornaleStampatoFino(s->fine, s->nFine) : QString();
}

VerificaVoce VerificaMemorizzazione(const VoceGiornale &voce, ArchivioVoce &archivio)
{
    VerificaVoce v;
    Esiti e{v};
    const ledger::TCausale &causale = voce.causaleAgganciata;

    // Registration date and number: the placeholder brings them, the date
    // dialog changes them; an entry is never stored without them (it would
    // be missing from the ledger cards and the journal).
    const QDate dataReg = fmt::strToDate(voce.dataRegistrazione.trimmed());
    if (voce.dataRegistrazione.trimmed().isEmpty())
        return e.rifiuta(QStringLiteral("Inserire una data registrazione"), CampoVoce::DataRegistrazione);
    if (!dataReg.isValid())
        return e.rifiuta(QStringLiteral("Inserire una data registrazione valida"), CampoVoce::DataRegistrazione);
    qint64 nRegistrazione = 0;
    if (!LeggiIntero(voce.nRegistrazione.trimmed(), nRegistrazione) || nRegistrazione < 1)
        return e.rifiuta(QStringLiteral("Attenzione: numero registrazione non valido: impostare di nuovo la data "
                                        "registrazione"),
                         CampoVoce::DataRegistrazione);
    v.dataRegistrazione = dataReg;
    v.nRegistrazione = nRegistrazione;

    // Block date, last closing.
    if (const QString chiuso = RifiutoPeriodoChiuso(dataReg, archivio); !chiuso.isEmpty())
        return e.rifiuta(chiuso);
    // The journal book printed definitively over the date.
    if (const QString stampato = RifiutoGiornaleStampato(voce, dataReg, archivio); !stampato.isEmpty())
        return e.rifiuta(stampato, CampoVoce::DataRegistrazione);
    // Reason.
    if (voce.causale.isEmpty())
        return e.rifiuta(QStringLiteral("Attenzione: causale non definita"), CampoVoce::Causale);
    if (causale.Codice.isEmpty())
        return e.rifiuta(QStringLiteral("Attenzione: la causale impostata non esiste"), CampoVoce::Causale);
    // The reopening entry of a logged closing keeps the date and reason the
    // closing's undo finds it by: moved, the closing could not be undone
    // (and the entry would no longer go with it).
    if (voce.modifica)
        if (const auto r = archivio.RiaperturaDi(voce.codiceInterno);
            r && (dataReg != r->apertura || causale.Codice.trimmed().toLongLong() != r->causale.toLongLong()))
            return e.rifiuta(QStringLiteral("Attenzione: la registrazione è l'apertura dei conti della chiusura "
                                            "del ") +
                                 r->chiusura.toString(QStringLiteral("dd/MM/yyyy")) +
                                 QStringLiteral(": per cambiarne data o causale annullare la chiusura"),
                             dataReg != r->apertura ? CampoVoce::DataRegistrazione : CampoVoce::Causale);
    // VAT settlement period.
    // A month is 01 to 12 and a year a plausible one: any other figure
    // would be stored and the entry would fall out of every VAT register and
    // settlement.
    qint64 n = 0;
    if (!voce.annoCompLiqIva.isEmpty() && (voce.annoCompLiqIva.size() != 4 || !LeggiIntero(voce.annoCompLiqIva, n) ||
                                           !ledger::AnnoCompetenzaValido(n)))
        return e.rifiuta(ledger::MessaggioAnnoCompetenza(), CampoVoce::AnnoCompLiqIva);
    if (!voce.meseCompLiqIva.isEmpty() && (voce.meseCompLiqIva.size() != 2 || !LeggiIntero(voce.meseCompLiqIva, n) ||
                                           !ledger::MeseCompetenzaValido(n)))
        return e.rifiuta(ledger::MessaggioMeseCompetenza(), CampoVoce::MeseCompLiqIva);
    // Amount, taxable amount, exchange rate, payment.
    if (!voce.importo.Valido())
        return e.rifiuta(QStringLiteral("Attenzione: non è stato impostato un valore numerico valido per importo"),
                         CampoVoce::Importo);
    if (causale.ControlloImporti) {
        if (voce.importo.Vuoto())
            return e.rifiuta(QStringLiteral("Attenzione: è necessario impostare un importo"), CampoVoce::Importo);
        if (voce.importo.OZero().isZero())
            return e.rifiuta(QStringLiteral("Attenzione: è necessario impostare un importo non nullo"),
                             CampoVoce::Importo);
    }
    // The rows are kept to the cent, and so is the entry: the roads that
    // build rows from its amounts (the reverse-charge completion, the
    // customs-bill transfer) take them as stored.
    // An amount stored so by another program and left as it was stays.
    const auto oltreIlCentesimo = [&voce](const Importo &valore, const Importo &memorizzato) {
        return OltreIlCentesimo(valore) && !(voce.modifica && valore == memorizzato);
    };
    if (oltreIlCentesimo(voce.importo.OZero(), voce.memorizzata.Importo))
        return e.rifiuta(MsgPiuDiDueDecimali(QStringLiteral("l'importo")), CampoVoce::Importo);
    if (!voce.imponibile.Valido())
        return e.rifiuta(QStringLiteral("Attenzione: non è stato impostato un valore numerico valido per imponibile"),
                         CampoVoce::Imponibile);
    if (oltreIlCentesimo(voce.imponibile.OZero(), voce.memorizzata.Imponibile))
        return e.rifiuta(MsgPiuDiDueDecimali(QStringLiteral("l'imponibile")), CampoVoce::Imponibile);
    if (!voce.cambio.Vuoto() && !CambioValido(voce.cambio.testo))
        return e.rifiuta(QStringLiteral("Attenzione: non è stato impostato un valore numerico valido per cambio"),
                         CampoVoce::Cambio);
    // Stored in the entry's INTEGER column: a code past it would be stored
    // as another one.
    if (!voce.pagamento.isEmpty() &&
        LeggiInteroColonna(voce.pagamento, MinimoInteger, MassimoInteger, n) != InteroColonna::Valido)
        return e.rifiuta(QStringLiteral("Attenzione: il codice di pagamento deve essere numerico"), CampoVoce::Pagamento);
    // Stored in the entry's INTEGER column: a number past it would be
    // stored as another one.
    if (!voce.nProtocollo.trimmed().isEmpty() &&
        LeggiInteroColonna(voce.nProtocollo, 0, MassimoInteger, n) != InteroColonna::Valido)
        return e.rifiuta(QStringLiteral("Attenzione: numero protocollo non valido"));
    // Subject.
    bool ritenutaFornitore = false;
    if (causale.Soggetto == 0 || causale.Soggetto == 1) {
        if (voce.soggetto.isEmpty())
            return e.rifiuta(voce.fornitore ? QStringLiteral("Attenzione: è necessario impostare un fornitore")
                                            : QStringLiteral("Attenzione: è necessario impostare un cliente"),
                             CampoVoce::Soggetto);
        const std::optional<bool> soggetto = archivio.Soggetto(voce.fornitore, voce.soggetto);
        if (!soggetto)
            return e.rifiuta(voce.fornitore ? QStringLiteral("Attenzione: il fornitore impostato non esiste")
                                            : QStringLiteral("Attenzione: il cliente impostato non esiste"),
                             CampoVoce::Soggetto);
        ritenutaFornitore = voce.fornitore && *soggetto;
    }
    // Document date.
    QDate dataDoc;
    if (!voce.dataDocumento.trimmed().isEmpty()) {
        dataDoc = fmt::strToDate(voce.dataDocumento.trimmed());
        if (!dataDoc.isValid())
            return e.rifiuta(QStringLiteral("Attenzione: è stata impostata una data documento non valida"),
                             CampoVoce::DataDocumento);
        if (dataReg < dataDoc)
            e.avvisa(QStringLiteral("Attenzione: la data registrazione è antecedente alla data documento"));
    }
    v.dataDocumento = dataDoc;
    // A completed reverse-charge purchase keeps what its completion entries
    // are found by: changed, it could be deleted without them and completed
    // a second time (its output VAT posted twice). It keeps its VAT period
    // too: the compensating sale is settled in it, and the purchase moved
    // alone would take its input VAT to another settlement than that output
    // VAT.
    if (voce.modifica)
        if (const auto c = archivio.CompletamentoDi(voce.codiceInterno)) {
            const ledger::TPNota p = RegistrazioneDaScrivere(voce).PNota;
            if (p.Causale.trimmed().toLongLong() != c->causale.toLongLong() ||
                p.CodiceFornitore.trimmed() != c->fornitore || p.NDocumento.trimmed() != c->nDocumento ||
                p.DataDocumento != c->dataDocumento || dataReg != c->dataRegistrazione)
                return e.rifiuta(QStringLiteral("Attenzione: la registrazione ha le registrazioni integrative Reverse "
                                                "Charge ") +
                                 c->registrazioni.join(QStringLiteral(", ")) +
                                 QStringLiteral(": eliminarle prima di cambiarne causale, fornitore, documento o "
                                                "data"));
            if (p.AnnoCompLiqIva != c->annoCompLiqIva || p.MeseCompLiqIva != c->meseCompLiqIva)
                return e.rifiuta(QStringLiteral("Attenzione: la registrazione ha le registrazioni integrative Reverse "
                                                "Charge ") +
                                     c->registrazioni.join(QStringLiteral(", ")) +
                                     QStringLiteral(": eliminarle prima di cambiarne la competenza liq. IVA"),
                                 p.AnnoCompLiqIva != c->annoCompLiqIva ? CampoVoce::AnnoCompLiqIva
                                                                       : CampoVoce::MeseCompLiqIva);
        }
    const QString tipoReg = voce.tipoRegIva.trimmed();
    const QString numReg = voce.nRegIva.trimmed();
    // Duplicate purchase invoice.
    if (!tipoReg.isEmpty() && !numReg.isEmpty() && dataDoc.isValid() && !voce.nDocumento.isEmpty() &&
        causale.Soggetto == 1 && !voce.soggetto.isEmpty() && archivio.TipoIvaRegistro(tipoReg) == QLatin1String("C")) {
        if (const auto d = archivio.FatturaDoppia(voce.codiceInterno, voce.nDocumento, dataDoc, tipoReg,
                                                   numReg.toLongLong(), voce.soggetto))
            e.chiedi(QStringLiteral("Attenzione: probabile inserimento doppio di una fattura. Proseguire lo stesso?") +
                     QStringLiteral("\r\r(Vedi registrazione n° ") + d->nRegistrazione + QStringLiteral(" del ") +
                     d->dataRegistrazione.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(")"));
    }

    // Rows: an amount cell holding text that is no number is never stored
    // as 0 (the row's figure would be lost); the text stays to be corrected.
    auto nonNumerica = [&](const std::vector<RigaDigitata> &righe, CampoVoce campo, const QString &sezione) -> bool {
        for (const RigaDigitata &r : righe)
            if (!r.nonNumeriche.empty()) {
                v.riga = r.riga;
                v.colonna = r.nonNumeriche.front().colonna;
                e.rifiuta(QStringLiteral("Attenzione: non è stato impostato un valore numerico valido per \"") +
                              r.nonNumeriche.front().titolo + QStringLiteral("\" nella riga ") +
                              QString::number(r.riga + 1) + sezione,
                          campo);
                return true;
            }
        return false;
    };
    if (nonNumerica(voce.righe, CampoVoce::Movimenti, QStringLiteral(" dei movimenti")) ||
        nonNumerica(voce.righeIva, CampoVoce::MovimentiIva, QStringLiteral(" dei movimenti (sezione IVA)")))
        return v;

    // Rows, first pass: accounts and signs ("a" and "d" written back upper
    // case).
    v.esitiPrimaDeiSegni = v.esiti.size();
    v.segniNormalizzati = true;
    VoceGiornale normalizzata = voce;
    bool contoImproprio = false, segnoImproprio = false;
    auto passa = [&](std::vector<RigaDigitata> &righe, std::vector<int> &segni) {
        for (RigaDigitata &r : righe) {
            const QString conto = r.conto.trimmed();
            if (!conto.isEmpty() && !archivio.ContoAccettato(conto))
                contoImproprio = true;
            const QString su = r.dareAvere.trimmed().toUpper();
            if (r.dareAvere == QLatin1String("a") || r.dareAvere == QLatin1String("d")) {
                r.dareAvere = su;
                segni.push_back(r.riga);
            } else if (!r.dareAvere.isEmpty() && su != QLatin1String("A") && su != QLatin1String("D")) {
                segnoImproprio = true;
            }
        }
    };
    passa(normalizzata.righe, v.segniRighe);
    passa(normalizzata.righeIva, v.segniRigheIva);
    if (contoImproprio)
        e.chiedi(QStringLiteral("Attenzione: rilevati conti impropri nella registrazione, questo potrebbe portare ad "
                                "irregolarità nella stampa bilancio. Memorizzare ugualmente?"));
    if (segnoImproprio)
        return e.rifiuta(QStringLiteral("Attenzione: rilevati segni impropri nella registrazione"));

    // Rows, second pass, as one list.
    const ledger::TMovimenti movimenti = Movimenti(normalizzata);
    const QString erarioAcq = archivio.ContoErarioIvaAcquisti(), erarioVen = archivio.ContoErarioIvaVendite();
    bool ivaSenzaConto = false, ivaNullaSuConto = false, erario = false;
    for (const ledger::TPNotaMov &m : movimenti) {
        if (!m.CodiceIva.isEmpty()) {
            if (m.DareAvere.isEmpty())
                return e.rifiuta(QStringLiteral("Attenzione: manca un segno nei movimenti (sezione IVA)"));
            if (m.Conto.isEmpty() && !m.Imposta.isZero())
                ivaSenzaConto = true;
            if (!m.Conto.isEmpty() && m.Imposta.isZero())
                ivaNullaSuConto = true;
        } else {
            if (m.Conto.isEmpty())
                return e.rifiuta(QStringLiteral("Attenzione: manca un conto nei movimenti"));
            if (m.DareAvere.isEmpty())
                return e.rifiuta(QStringLiteral("Attenzione: manca un segno nei movimenti"));
        }
        if (!m.Conto.isEmpty() &&
            ((!erarioAcq.isEmpty() && m.Conto == erarioAcq) || (!erarioVen.isEmpty() && m.Conto == erarioVen)))
            erario = true;
    }
    // Notices.
    if (ivaNullaSuConto)
        e.avvisa(QStringLiteral("Avviso: è stato inserito un conto con importo nullo (sezione IVA)"));
    if (ivaSenzaConto && !erario)
        e.avvisa(QStringLiteral("Avviso: potrebbe mancare un conto nei movimenti (sezione IVA)"));
    // Balance.
    const ledger::TQuadratura quadratura = ledger::CalcolaQuadratura(movimenti);
    if (!quadratura.Differenza.isZero())
        return e.rifiuta(QStringLiteral("Attenzione: quadratura non nulla"));
    // VAT section against the amount (a thousandth apart at most).
    const bool registroCausale =
        !causale.TipoRegistroIva.trimmed().isEmpty() && causale.TipoRegistroIva.trimmed() != QLatin1String("0");
    if (registroCausale && !causale.IvaAutomazioni.trimmed().isEmpty() &&
        (quadratura.TotaleSezioneIva.abs() - voce.importo.OZero().abs()).abs() > Importo::fromScaled(10))
        return e.rifiuta(QStringLiteral("Attenzione: gli importi movimentati nella sezione IVA non quadrano con "
                                        "l'importo della registrazione"));
    // Withholding record of a supplier invoice.
    if (registroCausale && ritenutaFornitore && dataDoc.isValid() && !voce.nDocumento.isEmpty() &&
        !archivio.EsisteFattRa(voce.nDocumento, voce.soggetto, dataDoc))
        e.avvisa(QStringLiteral("Avvertimento: Deve essere generata la scadenza della ritenuta d'acconto"));
    return v;
}

} // namespace journal
