/*
 * Stores the input of a posting test and turns the resulting registration into comparable text. An
 * invoice becomes one FATTURE row plus its RIGHE and SCADCLI rows, keyed by counters that live in
 * the fixture object, so keys do not repeat within a test. A document type is cloned from the FT
 * row and then altered, and engines are opened on the fixture's own data module. Column names and
 * values travel in two parallel lists: code that appends a name must append its value too.
 */
#include "tests/posting/Fixture.h"

namespace posting_test {

namespace {
// An empty string gives a null QVariant, so a missing amount stays distinct from zero. Other text
// must parse as canonical, such as "1234.5", because the optional is dereferenced.
QVariant importo(const QString &s)
{
    return s.isEmpty() ? QVariant() : QVariant::fromValue(*platform::Importo::fromCanonical(s));
}
} // namespace

void PostingTest::SetUp()
{
    qt::DataModuleTest::SetUp();
}

int PostingTest::fattura(const Fattura &f)
{
    const int id = ++m_id;
    platform::Importo imponibile, imposta;
    QStringList colonne = {"ID", "LINEA", "TIPODOCUMENTO", "DATADOCUMENTO", "NDOCUMENTO", "CODICECLIENTE",
                           "PAGAMENTO"};
    // Order matters: the document number sits at index 4 and is read back as valori[4] for the
    // instalments. The first invoice of a test has id 101 and default number 901.
    QVariantList valori = {id, "FT", f.tipo, f.data, f.numero.isEmpty() ? QString::number(800 + id) : f.numero,
                           f.cliente.isEmpty() ? QVariant() : QVariant(f.cliente), f.pagamento};
    for (size_t i = 0; i < f.iva.size(); ++i) {
        const QString n = QString::number(i + 1);
        colonne << "IMPONIBILE" + n << "CODIVA" + n << "IMPOSTA" + n;
        valori << importo(std::get<0>(f.iva[i])) << (std::get<1>(f.iva[i]).isEmpty() ? QVariant() : QVariant(std::get<1>(f.iva[i])))
               << importo(std::get<2>(f.iva[i]));
        // Here an empty amount counts as zero in the totals, although its column was given a null
        // value above.
        imponibile += platform::Importo::fromCanonical(std::get<0>(f.iva[i])).value_or(platform::Importo());
        imposta += platform::Importo::fromCanonical(std::get<2>(f.iva[i])).value_or(platform::Importo());
    }
    platform::Importo totale = imponibile + imposta;
    for (const auto &c : f.campi) {
        colonne << c.first;
        valori << (c.first == "RITACC" || c.first.startsWith("SPESE") || c.first.startsWith("ARTICOLO")
                           || c.first == "ARROTONDAMENTO" || c.first == "SCONTOMAGGIORAZIONE" || c.first.startsWith("TOT")
                       ? importo(c.second)
                       : QVariant(c.second));
    }
    // Art. 15 A lies outside the VAT slots, so it is added by hand: 1000 + 220 + 2 gives 1222. The
    // other extra columns leave the computed total as it is.
    if (f.campi.count("ARTICOLO15A"))
        totale += *platform::Importo::fromCanonical(f.campi.at("ARTICOLO15A"));
    if (!f.totale.isEmpty())
        totale = *platform::Importo::fromCanonical(f.totale);
    platform::Importo netto = totale;
    if (f.campi.count("RITACC"))
        netto -= *platform::Importo::fromCanonical(f.campi.at("RITACC"));
    // A column named twice would break the INSERT, hence the test; the comma operator keeps both
    // appends under the same condition. The three columns added next have no such test, so campi
    // must not name them.
    if (!f.campi.count("TOTALEIMPONIBILE"))
        colonne << "TOTALEIMPONIBILE", valori << QVariant::fromValue(imponibile);
    colonne << "TOTALEIVA" << "TOTALEDOCUMENTO" << "TOTNETTODAPAGARE";
    valori << QVariant::fromValue(imposta) << QVariant::fromValue(totale) << QVariant::fromValue(netto);
    QStringList segnaposto;
    for (int i = 0; i < colonne.size(); ++i)
        segnaposto << "?";
    sql(QStringLiteral("INSERT INTO FATTURE (%1) VALUES (%2)").arg(colonne.join(','), segnaposto.join(',')), valori);
    int riga = 0;
    for (const auto &r : f.righe)
        sql("INSERT INTO RIGHE (CODICEFATTURA, NRIGA, CONTO, IMPORTO) VALUES (?, ?, ?, ?)",
            {id, ++riga, r.first, importo(r.second)});
    int n = 0;
    // After the loop m_scad is the key of the last instalment and m_scad - 1 that of the one
    // before, which tests use to update single instalments.
    for (const auto &r : f.rate)
        sql("INSERT INTO SCADCLI (CODICEINTERNO, DATADOCUMENTO, NUMERODOCUMENTO, LINEADOCUMENTO, NUMERORATA, "
            "CODICEPERSONA, DATASCADENZA, CODICEPAGAMENTO, TIPOPAGAMENTO, IMPORTORATA) VALUES (?, ?, ?, 'FT', ?, ?, ?, ?, ?, ?)",
            {++m_scad, f.data, valori[4], ++n, f.cliente, r.first, f.pagamento, f.tipoPagamento, importo(r.second)});
    return id;
}

QString PostingTest::tipoDocumento(const std::map<QString, QVariant> &colonne)
{
    // The first code in a test is K101.
    const QString codice = QStringLiteral("K%1").arg(++m_tipi);
    sql("INSERT INTO TIPIDOC (LINEA, TIPODOCUMENTO, DESCRIZIONE, FATTURANOTACREDITO, CAUSALECONTABILE, "
        "CAUSALEGIROCASSAEFFETTI, TIPOCONTABILIZZAINCASSO, SPESEBANCARIECONTO, SPESEBANCARIEDA, SPESETRASPORTOCONTO, "
        "SPESETRASPORTODA, SPESEIMBALLOCONTO, SPESEIMBALLODA, ARTICOLO15ACONTO, ARTICOLO15ADA, ARTICOLO15BCONTO, "
        "ARTICOLO15BDA, RITENUTADACCCONTO, RITENUTADACCDA) SELECT LINEA, ?, DESCRIZIONE, FATTURANOTACREDITO, "
        "CAUSALECONTABILE, CAUSALEGIROCASSAEFFETTI, TIPOCONTABILIZZAINCASSO, SPESEBANCARIECONTO, SPESEBANCARIEDA, "
        "SPESETRASPORTOCONTO, SPESETRASPORTODA, SPESEIMBALLOCONTO, SPESEIMBALLODA, ARTICOLO15ACONTO, ARTICOLO15ADA, "
        "ARTICOLO15BCONTO, ARTICOLO15BDA, RITENUTADACCCONTO, RITENUTADACCDA FROM TIPIDOC WHERE LINEA='FT' AND "
        "TIPODOCUMENTO='FT'",
        {codice});
    // A column name cannot be a bound parameter, so it goes into the statement's text; the value
    // and the code are bound.
    for (const auto &c : colonne)
        sql(QStringLiteral("UPDATE TIPIDOC SET %1=? WHERE LINEA='FT' AND TIPODOCUMENTO=?").arg(c.first),
            {c.second, codice});
    return codice;
}

std::unique_ptr<posting::TContabilizzazioneDoc> PostingTest::motore(int tipo, posting::Modalita modalita)
{
    auto m = std::make_unique<posting::TContabilizzazioneDoc>(nullptr, dm.get());
    m->SettaTipoDocumenti(tipo);
    m->SettaModalita(modalita);
    return m;
}

QStringList PostingTest::righe(const ledger::TRegistrazione &r)
{
    QStringList l;
    // Zero amounts become empty fields, so a row shows just the amounts it carries.
    for (const ledger::TPNotaMov &m : r.Movimenti)
        l << QStringList{m.Conto,
                         m.DareAvere,
                         m.Imponibile.isZero() ? QString() : m.Imponibile.toCanonical(),
                         m.CodiceIva,
                         m.Imposta.isZero() ? QString() : m.Imposta.toCanonical(),
                         m.ImportoTotale.isZero() ? QString() : m.ImportoTotale.toCanonical(),
                         m.DescrizioneSupplementare}
                 .join('|');
    return l;
}

} // namespace posting_test
