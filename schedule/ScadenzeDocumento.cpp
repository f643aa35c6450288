#include "schedule/ScadenzeDocumento.h"

#include "framework/session/TTabXForm.h"
#include "platform/db/ReadScope.h"
#include "schedule/ScritturaScadenze.h"
#include "schedule/TDataModuleScadPagF.h"

#include <limits>

namespace schedule {

namespace {

int32_t codiceIntero(qint64 v)
{
    return v > 0 && v <= std::numeric_limits<int32_t>::max() ? int32_t(v) : 0;
}

} // namespace

bool ScadenzePresenti(TTabXForm *sessione, const journal::DocumentoScadenze &d)
{
    TDataModuleScadPagF dm(nullptr, sessione);
    ArrayOfScadenze scadenze;
    dm.CaricaScadDocumento(d.fornitore ? ScadenzeFornitori : ScadenzeClienti, d.dataDocumento, d.numeroDocumento,
                           d.lineaDocumento, d.soggetto, scadenze);
    return !scadenze.empty();
}

std::vector<journal::RataCalcolata> CalcolaRate(TTabXForm *sessione, qint64 pagamento, const QDate &dataDocumento,
                                                const platform::Importo &totale, const platform::Importo &imposta)
{
    TDataModuleScadPagF dm(nullptr, sessione);
    ArrayOfScadenze scadenze;
    dm.CalcolaScadenzeLight(codiceIntero(pagamento), scadenze, dataDocumento, totale, imposta);
    std::vector<journal::RataCalcolata> rate;
    for (const TScadenza &s : scadenze)
        rate.push_back({s.NumeroRata, s.DataScadenza, s.Importo});
    return rate;
}

bool InfoScadenzeDocumento(TTabXForm *sessione, const journal::DocumentoScadenze &d, bool genera, TDocumentoScadenze &info)
{
    TDataModuleScadPagF dm(nullptr, sessione);
    TPagamento pagamento;
    const int32_t codicePagamento = codiceIntero(d.pagamento);
    const bool decodificato = codicePagamento != 0 && dm.DecodificaPagamento(codicePagamento, pagamento);
    if (genera && (!decodificato || pagamento.NumeroRate <= 0))
        return false;
    info.Tipo = d.fornitore ? ScadenzeFornitori : ScadenzeClienti;
    info.DataDocumento = d.dataDocumento;
    info.NumeroDocumento = d.numeroDocumento;
    info.LineaDocumento = d.lineaDocumento;
    info.IDDocumento = 0;
    info.TipoDoc = d.tipoDoc == QLatin1String("NC") ? 1 : 0;
    info.SceltaTipoDoc = !d.tipoDoc.isEmpty();
    info.CodicePersona = d.soggetto;
    info.PerPersona = d.fornitore;
    info.CodicePagamento = codicePagamento;
    info.CodiceTipoPagamento = decodificato ? pagamento.TipoPagamento : 0;
    // The subject's bank; the account number only when the terms ask for one.
    auto banca = [&](const auto &s) {
        info.CodiceBanca = s.CodiceBanca;
        info.DescrizioneBanca = s.DescrizioneBanca;
        info.ABI = s.CodiceBancaABI;
        info.CAB = s.CodiceSportelloCAB;
        if (decodificato && pagamento.RichiedeNContoCorrente)
            info.NContoCorrente = s.NContoCorrente;
        info.CodiceNsBanca = s.NsBanca;
    };
    if (d.fornitore) {
        TFornitore f;
        if (dm.DecodificaFornitore(d.soggetto, f))
            banca(f);
    } else {
        TCliente c;
        if (dm.DecodificaCliente(d.soggetto, c))
            banca(c);
    }
    info.TotaleImposta = d.totaleImposta;
    info.TotaleDocumento = d.totaleDocumento;
    return true;
}

QStringList EliminaScadenzeDocumento(TTabXForm *sessione, db::Transaction *tr, const journal::DocumentoScadenze &d)
{
    TDocumentoScadenze documento;
    documento.Tipo = d.fornitore ? ScadenzeFornitori : ScadenzeClienti;
    documento.DataDocumento = d.dataDocumento;
    documento.NumeroDocumento = d.numeroDocumento;
    documento.LineaDocumento = d.lineaDocumento;
    documento.CodicePersona = d.soggetto;
    // Only the subject's own instalments go with its entry.
    documento.PerPersona = true;
    db::Database &archivio = sessione->IBDatabase1;
    if (!tr) {
        db::ReadScope lettura(archivio);
        return TScritturaScadenze(archivio, lettura.transaction()).ScadenzeAvviate(documento);
    }
    try {
        return TScritturaScadenze(archivio, *tr).EliminaDocumento(documento);
    } catch (const db::Error &e) {
        if (!e.isLockConflict())
            throw;
        throw db::Error(QStringLiteral("le scadenze del documento sono in uso o sono state cambiate da un altro "
                                       "utente: nulla è stato eliminato"));
    }
}

bool IncassoConScadenzeContabilizzate(db::Database &archivio, db::Transaction &tr, qint64 registrazione)
{
    db::Query q(archivio, &tr,
                QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  SCADCLI\nWHERE\n  ID_CONTABILIZZATO=:CODICE\n"
                               "  AND\n  PAGATO=1\n  AND\n  CONTABILIZZATO=1"));
    q.bind("CODICE", registrazione);
    return q.scalar().toLongLong() > 0;
}

} // namespace schedule
