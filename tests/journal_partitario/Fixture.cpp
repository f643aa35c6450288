#include "tests/journal_partitario/Fixture.h"

#include "journal/partitario/TCalcolaPartitario.h"
#include "tests/support/Registrazioni.h"

namespace jp {

void Archivio::SetUp()
{
    qt::DataModuleTest::SetUp();
    svuotaGiornale();
}

void Archivio::registrazione(const Testata &t, const std::vector<Riga> &righe)
{
    // Through the registration writer, which stores whatever side and account
    // a row names (a missing one as NULL), as the cases below need.
    qt::Registrazione r(t.data);
    r.chiave(t.codice)
        .numero(t.numero ? t.numero : t.codice)
        .causale(t.causale.toString())
        .descrizione(t.descrizione)
        .documento(t.numeroDocumento, t.dataDocumento)
        .protocollo(t.protocollo);
    for (const Riga &riga : righe) {
        ledger::TPNotaMov m;
        m.Conto = riga.conto.toString();
        m.DareAvere = riga.dareAvere.toString();
        m.ImportoTotale = platform::Importo::fromDouble(riga.importo);
        m.CodiceIva = riga.codiceIva.isNull() ? QString() : riga.codiceIva.toString();
        m.Imposta = platform::Importo::fromDouble(riga.imposta);
        m.DescrizioneSupplementare = riga.descrizione;
        r.riga(m);
    }
    // An entry of a year the firm has closed stands for one stored before
    // the closing: the writer, which refuses a closed period, writes it with
    // the closings set aside.
    const QDate chiusura = dm->DataUltimaChiusura();
    const bool chiuso = chiusura.isValid() && t.data <= chiusura;
    if (chiuso)
        sql("UPDATE LOGCHIUAPECONT SET DATACHIUSURA=DATEADD(-400 YEAR TO DATACHIUSURA)");
    try {
        r.scrivi(dm->Archivio());
    } catch (...) {
        if (chiuso)
            sql("UPDATE LOGCHIUAPECONT SET DATACHIUSURA=DATEADD(400 YEAR TO DATACHIUSURA)");
        throw;
    }
    if (chiuso)
        sql("UPDATE LOGCHIUAPECONT SET DATACHIUSURA=DATEADD(400 YEAR TO DATACHIUSURA)");
}

void Archivio::registrazione(int codice, const QDate &data, const std::vector<Riga> &righe)
{
    Testata t;
    t.codice = codice;
    t.data = data;
    registrazione(t, righe);
}

ledger::TPartitario Archivio::partitario(const QString &conto, const QDate &inizio, const QDate &fine, bool totaliIniziali)
{
    journal::partitario::TCalcolaPartitario calcolo(nullptr, dm.get());
    calcolo.DataInizio = inizio;
    calcolo.DataFine = fine;
    calcolo.RiportaTotaliIniziali = totaliIniziali;
    ledger::TPartitario p;
    dm->ResetPartitario(p);
    p.Conto = conto;
    calcolo.Calcola(p);
    return p;
}

} // namespace jp
