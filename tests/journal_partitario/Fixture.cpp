#include "tests/journal_partitario/Fixture.h"

#include "journal/partitario/TCalcolaPartitario.h"

namespace jp {

void Archivio::SetUp()
{
    qt::DataModuleTest::SetUp();
    svuotaGiornale();
}

void Archivio::registrazione(const Testata &t, const std::vector<Riga> &righe)
{
    sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, DESCRIZIONESUPPLEMENTARE, "
        "NDOCUMENTO, DATADOCUMENTO, NPROTOCOLLO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {t.codice, t.data, t.numero ? t.numero : t.codice, t.causale,
         t.descrizione.isEmpty() ? QVariant() : QVariant(t.descrizione),
         t.numeroDocumento.isEmpty() ? QVariant() : QVariant(t.numeroDocumento),
         t.dataDocumento.isValid() ? QVariant(t.dataDocumento) : QVariant(),
         t.protocollo ? QVariant(t.protocollo) : QVariant()});
    int n = 0;
    for (const Riga &r : righe)
        sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPORTOTOTALE, CODICEIVA, IMPOSTA, "
            "DESCRIZIONESUPPLEMENTARE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {t.codice, ++n, r.conto, r.dareAvere, r.importo, r.codiceIva, r.imposta,
             r.descrizione.isEmpty() ? QVariant() : QVariant(r.descrizione)});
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
