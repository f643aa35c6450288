#include "journal/RegoleIntra.h"

#include "framework/util/Utils.h"
#include "ledger/TDataModuleQuadrel.h"

namespace journal::intra {

QString CodiceRiempito(const QString &codice, int larghezza)
{
    QString s = AllineaDestra(codice, larghezza);
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
    return s;
}

int LarghezzaRiempimento(const QString &impostazione)
{
    bool ok = false;
    const int n = impostazione.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 4;
}

QString SegnoOpposto(const QString &segno)
{
    const QString s = segno.trimmed().toUpper();
    if (s == QLatin1String("A"))
        return QStringLiteral("D");
    if (s == QLatin1String("D"))
        return QStringLiteral("A");
    return {};
}

namespace {

TPNotaMov riga(const QString &conto, const QString &segno, const platform::Importo &importo)
{
    TPNotaMov m;
    m.Conto = conto;
    m.DareAvere = segno;
    m.ImportoTotale = importo;
    return m;
}

} // namespace

void ComponiRegistrazione(const TDataModuleQuadrel &dm, const Documento &doc, const Lato &lato, bool cliente,
                          TRegistrazione &r)
{
    r = TRegistrazione();
    dm.ResetPNota(r.PNota);
    TPNota &p = r.PNota;
    const TCausale &c = lato.causale;
    p.DataRegistrazione = doc.dataRegistrazione;
    p.Esercizio = QStringLiteral("C");
    p.Causale = c.Codice;
    p.NDocumento = doc.numeroDocumento;
    p.DataDocumento = doc.dataDocumento;
    p.TipoRegistroIva = c.TipoRegistroIva;
    p.NRegistroIva = c.NRegistroIva;
    if (cliente)
        p.CodiceCliente = lato.soggetto;
    else
        p.CodiceFornitore = lato.soggetto;
    p.Importo = doc.importo;
    p.Imponibile = doc.imponibile;
    p.FlagCliFor = c.Soggetto;
    p.Cambio = doc.cambio;
    p.Pagamento = lato.pagamento;
    if (doc.divisaScelta)
        p.Divisa = doc.divisa;

    r.Movimenti.push_back(riga(lato.conto, c.DaCliFor, doc.importo));
    if (c.MovimentaCPartita != 0)
        r.Movimenti.push_back(riga(lato.contropartita, SegnoOpposto(c.DaCliFor), doc.imponibile));
    else
        dm.AggiungiMovimentiCausale(r.Movimenti, c, doc.importo, doc.imponibile, doc.imponibile);

    QString segnoIva, contoIva;
    dm.OttieniSegnoContoCParCausale(c, segnoIva, contoIva);
    TPNotaMov iva;
    iva.CodiceIva = lato.codiceIva;
    iva.Imponibile = doc.imponibile;
    iva.Imposta = doc.Imposta();
    iva.DareAvere = segnoIva;
    if (doc.Imposta() > platform::Importo::fromScaled(90)) // above 0.009
        iva.Conto = contoIva;
    r.Movimenti.push_back(iva);
}

void ComponiGiro(const Documento &doc, const QString &causaleGiro, const QString &contoFornitore,
                 const QString &conto1CausaleCliente, const QString &contoCliente, TRegistrazione &r)
{
    r = TRegistrazione();
    TPNota &p = r.PNota;
    p.DataRegistrazione = doc.dataRegistrazione;
    p.Esercizio = QStringLiteral("C");
    p.Causale = causaleGiro;
    p.Importo = doc.importo;
    p.Cambio = doc.cambio;
    p.DescrizioneSupplementare = QStringLiteral("GIRO CONTO");
    if (doc.divisaScelta)
        p.Divisa = doc.divisa;
    const QString dare = doc.notaCredito ? QStringLiteral("A") : QStringLiteral("D");
    const QString avere = doc.notaCredito ? QStringLiteral("D") : QStringLiteral("A");
    r.Movimenti.push_back(riga(contoFornitore, dare, doc.Imposta()));
    r.Movimenti.push_back(riga(conto1CausaleCliente, dare, doc.imponibile));
    r.Movimenti.push_back(riga(contoCliente, avere, doc.importo));
}

bool SezioneIvaIncompleta(const TDataModuleQuadrel &dm, const TCausale &causale, const platform::Importo &imposta)
{
    if (causale.NRegistroIva != 0)
        return false;
    QString segno, conto;
    dm.OttieniSegnoContoCParCausale(causale, segno, conto);
    return segno.trimmed().isEmpty() || (imposta > platform::Importo() && conto.trimmed().isEmpty());
}

} // namespace journal::intra
