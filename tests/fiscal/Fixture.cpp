/*
 * Brings the demo database to a known state before each test and stores VAT registrations in it. A
 * registration goes through the ledger's writer when its VAT period is absent or well formed, and
 * through plain INSERT statements otherwise. Linking this file also registers a global environment
 * that sets the number and date formats before the first test.
 */
#include "tests/fiscal/Fixture.h"

#include "tests/support/Registrazioni.h"

namespace fisc {

void Archivio::SetUp()
{
    qt::DataModuleTest::SetUp();
    svuotaGiornale();
    // Table names can't be bound as parameters, so they go into the statement's text.
    for (const char *t : {"RIASSIVA", "STREGIVA", "STGIORN"})
        sql(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    const QString ins = QStringLiteral("INSERT INTO CODIVA (CODICE, ALIQUOTA, DESCRIZIONERIDOTTA, PERCINDETRAIBILITA, "
                                       "ESCLCOMUNICAZIVA, ESIGIBILITAIVA) VALUES (?, ?, ?, ?, ?, ?)");
    sql(ins, {CodiceIndetraibile, 22, "IVA 22% indetr.", 100, 0, "I"});
    sql(ins, {CodiceMeta, 22, "IVA 22% ind.50%", 50, 0, "I"});
    sql(ins, {CodiceSplit, 22, "IVA 22% split", 0, 0, "S"});
    sql(ins, {CodiceEscluso, 0, "Fuori campo", 0, 1, "I"});
}

void Archivio::registrazione(const Reg &r, const std::vector<Riga> &righe)
{
    // The VAT period as the writer stores it (four and two digits), or as
    // another program may have: blank, a month of one digit. Only the
    // latter keeps the archive's own statements.
    const auto cifre = [](const QVariant &v, int n) {
        // Null passes, so a registration without a period takes the writer's path. For a month,
        // "09" passes; "9" fails on its length, and "00" or two blanks fail because toInt gives 0.
        return v.isNull() || (v.toString().size() == n && v.toString().toInt() > 0);
    };
    if (cifre(r.annoComp, 4) && cifre(r.meseComp, 2)) {
        qt::Registrazione reg(r.data);
        reg.chiave(r.codice)
            .numero(r.nRegistrazione ? r.nRegistrazione : r.codice)
            .causale(r.causale.toString())
            .descrizione(r.descrizione)
            .importo(r.importo)
            .competenzaIva(r.annoComp.toInt(), r.meseComp.toInt());
        // Without a register, the number and protocol are left out too, as in the INSERT below.
        if (!r.registro.isEmpty())
            reg.registroIva(r.registro, r.numero, r.protocollo);
        reg.record().PNota.CodiceCliente = r.cliente.toString();
        reg.record().PNota.CodiceFornitore = r.fornitore.toString();
        for (const Riga &g : righe) {
            ledger::TPNotaMov m;
            m.Conto = g.conto;
            m.DareAvere = g.dareAvere;
            m.Imponibile = platform::Importo::fromDouble(g.imponibile);
            m.CodiceIva = g.codiceIva.isNull() ? QString() : g.codiceIva.toString();
            m.Imposta = platform::Importo::fromDouble(g.imposta);
            m.ImportoTotale = platform::Importo::fromDouble(g.totale);
            reg.riga(m);
        }
        // The archive receives the record only here, so the header and all rows must be set before
        // this call.
        reg.scrivi(dm->Archivio());
        return;
    }
    // The period is bound as given, so a blank or a one-digit month reaches the table unchanged.
    // Empty texts and a zero protocol become NULL, and a zero registration number falls back to
    // the key.
    sql("INSERT INTO PNOTA (CODICEINTERNO, DATAREGISTRAZIONE, NREGISTRAZIONE, CAUSALE, DESCRIZIONESUPPLEMENTARE, "
        "TIPOREGISTROIVA, NREGISTROIVA, NPROTOCOLLO, CODICECLIENTE, CODICEFORNITORE, IMPORTO, ANNOCOMPLIQIVA, "
        "MESECOMPLIQIVA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {r.codice, r.data, r.nRegistrazione ? r.nRegistrazione : r.codice, r.causale,
         r.descrizione.isEmpty() ? QVariant() : QVariant(r.descrizione),
         r.registro.isEmpty() ? QVariant() : QVariant(r.registro), r.registro.isEmpty() ? QVariant() : QVariant(r.numero),
         r.protocollo ? QVariant(r.protocollo) : QVariant(), r.cliente, r.fornitore, r.importo, r.annoComp,
         r.meseComp});
    // Rows are numbered from 1 in the order given and tied to the header by r.codice.
    int n = 0;
    for (const Riga &g : righe)
        sql("INSERT INTO PNOTAMOV (CODICEREGISTRAZIONE, NRIGA, CONTO, DAREAVERE, IMPONIBILE, CODICEIVA, IMPOSTA, "
            "IMPORTOTOTALE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {r.codice, ++n, g.conto.isEmpty() ? QVariant() : QVariant(g.conto), g.dareAvere, g.imponibile, g.codiceIva,
             g.imposta, g.totale});
}

} // namespace fisc

#include "platform/core/Formats.h"

namespace {
// The formats every entry point sets (decimal comma, dd/MM/yyyy).
class FormatiItaliani : public ::testing::Environment {
public:
    void SetUp() override { fmt::setEntryFormats(true); }
};
// The initializer runs before main, early enough for the test run to pick it up. GoogleTest owns
// and deletes the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment *const formati = ::testing::AddGlobalTestEnvironment(new FormatiItaliani);
} // namespace
