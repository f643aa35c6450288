// Registrations in memory, their balance, the stored rows of an entry and the
// rows generated from an accounting reason.

#include "ledger/SegniCausale.h"
#include "ledger/TDataModuleQuadrel.h"

#include "framework/util/Utils.h"

namespace {

// Starts its transaction on construction, so a query can run on tr at once. Declare it before the
// db::Query that uses it: locals are destroyed in reverse order, and the query then goes before
// its transaction.
struct TransazioneLettura {
    db::Transaction tr;
    explicit TransazioneLettura(db::Database &d) : tr(d, db::TransactionParams::readCommitted()) { tr.start(); }
};

// Only an exact "D" or "A" has an opposite; any other text gives a null string, so the counterpart
// row of a reason without a sign has no sign either.
QString latoOpposto(const QString &lato)
{
    if (lato == "D")
        return QStringLiteral("A");
    if (lato == "A")
        return QStringLiteral("D");
    return QString();
}

} // namespace

void ledger::TDataModuleQuadrel::ResetCausale(ledger::TCausale &causale) const { causale = ledger::TCausale(); }

void ledger::TDataModuleQuadrel::ResetPNota(ledger::TPNota &pnota) const { pnota = ledger::TPNota(); }

void ledger::TDataModuleQuadrel::AggiungiMovimento(ledger::TMovimenti &movimenti) const { movimenti.emplace_back(); }

// The list is emptied before the code is checked, so a blank or non-numeric code leaves it empty
// rather than holding the rows of the entry shown before.
void ledger::TDataModuleQuadrel::OttieniMovimentiPNota(const QString &codiceRegistrazione, ledger::TMovimenti &movimenti)
{
    movimenti.clear();
    if (codiceRegistrazione.trimmed().isEmpty())
        return;
    bool ok = false;
    // The key is bound as a number: " 12 " is read as 12, while "12A" fails the conversion and
    // returns before a transaction is started.
    const qint64 chiave = codiceRegistrazione.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    TransazioneLettura t(Archivio());
    // The LEFT JOINs keep a row whose account or VAT code is no longer in its table; an inner join
    // would drop it and the entry would seem out of balance. B.CODICE and C.CODICE are selected
    // only to tell a failed join from an empty description.
    db::Query q(Archivio(), &t.tr,
                "SELECT\n"
                "  A.CONTO,\n"
                "  B.CODICE AS CONTO_CODICE,\n"
                "  B.DESCRIZIONE AS CONTO_DESCRIZIONE,\n"
                "  A.DAREAVERE,\n"
                "  A.IMPONIBILE,\n"
                "  A.CODICEIVA,\n"
                "  C.CODICE AS IVA_CODICE,\n"
                "  C.DESCRIZIONERIDOTTA AS IVA_DESCRIZIONE,\n"
                "  C.ALIQUOTA AS IVA_ALIQUOTA,\n"
                "  A.IMPOSTA,\n"
                "  A.IMPORTOTOTALE,\n"
                "  A.DESCRIZIONESUPPLEMENTARE\n"
                "FROM\n"
                "  PNOTAMOV A\n"
                "  LEFT JOIN PCONTI B ON\n"
                "  A.CONTO=B.CODICE\n"
                "  LEFT JOIN CODIVA C ON\n"
                "  A.CODICEIVA=C.CODICE\n"
                "WHERE\n"
                "  A.CODICEREGISTRAZIONE=:CODICE\n"
                "ORDER BY\n"
                "  A.NRIGA");
    q.bind("CODICE", chiave);
    for (q.open(); !q.eof(); q.next()) {
        ledger::TPNotaMov m;
        m.Conto = q.asString("CONTO");
        m.DareAvere = q.asString("DAREAVERE");
        m.DescrizioneSupplementare = q.asString("DESCRIZIONESUPPLEMENTARE");
        const QString codiceIva = q.asString("CODICEIVA").trimmed();
        bool numerico = false;
        const qint64 codiceIvaNum = codiceIva.toLongLong(&numerico);
        // This test decides which half of the record is filled. A blank code or a numeric zero
        // ("0", "00") makes an ordinary movement; a code that is not a number, such as "0A", makes
        // a VAT row.
        const bool rigaIva = !codiceIva.isEmpty() && !(numerico && codiceIvaNum == 0);
        if (rigaIva) {
            m.CodiceIva = codiceIva;
            // The join matches on equality, so this column is null only when CODIVA has no such
            // code. The row keeps its code and its stored amounts, with a rate of 0.
            if (q.isNull("IVA_CODICE")) {
                m.DescrizioneIva = QStringLiteral("SCONOSCIUTA");
                m.AliquotaIva = 0;
            } else {
                m.DescrizioneIva = q.asString("IVA_DESCRIZIONE");
                m.AliquotaIva = q.asImporto("IVA_ALIQUOTA");
            }
            m.Imposta = q.asImporto("IMPOSTA");
            m.Imponibile = q.asImporto("IMPONIBILE");
        } else {
            // An ordinary movement carries only the total amount; CodiceIva stays empty, which is
            // how CalcolaQuadratura later tells it from a VAT row.
            m.DescrizioneConto = q.isNull("CONTO_CODICE") ? QStringLiteral("CONTO NON RICONOSCIUTO")
                                                          : q.asString("CONTO_DESCRIZIONE");
            m.ImportoTotale = q.asImporto("IMPORTOTOTALE");
        }
        movimenti.push_back(std::move(m));
    }
    q.close();
}

ledger::TQuadratura ledger::CalcolaQuadratura(const ledger::TMovimenti &movimenti)
{
    ledger::TQuadratura quadratura;
    for (const ledger::TPNotaMov &m : movimenti) {
        const int segno = m.DareAvere == "D" ? 1 : -1;
        if (!m.CodiceIva.isEmpty()) {
            quadratura.TotaleSezioneIva += (m.Imponibile + m.Imposta) * segno;
            // The tax enters the balance only when the VAT row names an account to post it to;
            // otherwise it counts in the VAT section's total alone.
            if (!m.Conto.isEmpty())
                quadratura.TotaleIva += m.Imposta * segno;
        } else {
            quadratura.TotaleMovimenti += m.ImportoTotale * segno;
        }
    }
    // Sezione names the side that is short, not the one in excess: 122.00 in "D" against 100.00 in
    // "A" gives +22.00 and "A". The difference keeps its sign, and on a zero difference Sezione is
    // left as it was constructed.
    quadratura.Differenza = quadratura.TotaleMovimenti + quadratura.TotaleIva;
    if (quadratura.Differenza > 0)
        quadratura.Sezione = QStringLiteral("A");
    else if (quadratura.Differenza < 0)
        quadratura.Sezione = QStringLiteral("D");
    return quadratura;
}

void ledger::TDataModuleQuadrel::CalcolaQuadratura(const ledger::TMovimenti &movimenti, ledger::TQuadratura &quadratura) const
{
    // The namespace must be written out: inside the member, the bare name would find the member
    // itself and not the free function.
    quadratura = ledger::CalcolaQuadratura(movimenti);
}

// Replaces the list with the rows of the reason. The subject's row has three possible places:
// first when CliForMovPrincipale is set, otherwise right after the counterpart row, otherwise
// after the reason's own rows. soggettoInSospeso stays true until that row is added, so it appears
// once at most, and not at all when no subject was found. An empty reason code yields an empty
// list.
void ledger::TDataModuleQuadrel::GeneraPNotaMovCausale(const ledger::TCausale &causale, const QString &codiceSoggetto,
                                               const platform::Importo &importo,
                                               const platform::Importo &imponibile, ledger::TMovimenti &movimenti)
{
    movimenti.clear();
    if (causale.Codice.isEmpty())
        return;

    QString contoSoggetto, contropartita;
    bool soggettoInSospeso = false;
    // The code is compared as the text it is: one longer than the column
    // finds no subject, as any code that matches no row.
    constexpr int kCodiceMax = 8191;
    // Soggetto 2 means no lookup at all; 0 searches CLIENTI and any other value FORNITO.
    if (causale.Soggetto != 2 && !codiceSoggetto.isEmpty() && codiceSoggetto.size() <= kCodiceMax) {
        TransazioneLettura t(Archivio());
        db::Query q(Archivio(), &t.tr,
                    db::Sql::Composta(QStringLiteral("SELECT\n  CONTO,\n  CONTROPARTITAABITUALE\nFROM\n%1\nWHERE\n"
                                   "  CODICE=CAST(:CODICE AS VARCHAR(8191))")
                        .arg(causale.Soggetto == 0 ? "  CLIENTI" : "  FORNITO")));
        q.bind("CODICE", codiceSoggetto);
        q.open();
        if (!q.eof()) {
            contoSoggetto = q.asString("CONTO");
            contropartita = q.asString("CONTROPARTITAABITUALE");
            // Set because the subject exists, even if its CONTO is empty: its row is then still
            // added at the end, with the amount and sign but no account.
            soggettoInSospeso = true;
        }
        q.close();
    }

    QString descrizioneSoggetto;
    // Captures by reference, so descrizioneSoggetto is read when the lambda is called:
    // DecodificaConto must have run before the call. Clearing the flag is what prevents a second
    // subject row.
    auto rigaSoggetto = [&]() {
        ledger::TPNotaMov m;
        m.Conto = contoSoggetto;
        m.DescrizioneConto = descrizioneSoggetto;
        m.DareAvere = causale.DaCliFor;
        m.ImportoTotale = importo;
        movimenti.push_back(m);
        soggettoInSospeso = false;
    };

    // A subject without an account gets no counterpart row either, even if it has a usual one.
    if (!contoSoggetto.isEmpty()) {
        DecodificaConto(contoSoggetto, descrizioneSoggetto);
        if (causale.CliForMovPrincipale)
            rigaSoggetto();
        // 1 gives the counterpart the taxable and 2 the total; a higher value still adds the row,
        // with its amount untouched.
        if (causale.MovimentaCPartita >= 1 && !contropartita.isEmpty()) {
            ledger::TPNotaMov m;
            m.Conto = contropartita;
            DecodificaConto(m.Conto, m.DescrizioneConto);
            m.DareAvere = latoOpposto(causale.DaCliFor);
            if (causale.MovimentaCPartita == 1)
                m.ImportoTotale = imponibile;
            else if (causale.MovimentaCPartita == 2)
                m.ImportoTotale = importo;
            movimenti.push_back(m);
            if (soggettoInSospeso)
                rigaSoggetto();
        }
    }

    // The reason's VAT code, read once when a row needs it.
    bool ivaLetta = false, ivaTrovata = false;
    platform::Importo aliquota, percIndetraibile, imposta;
    bool impostaArrotondata = false;
    QString descrizioneIva;
    // ivaLetta is set before anything can return, so an empty or unknown code is not looked up
    // again for each row. Callers must test ivaTrovata before using the rate or the tax.
    auto leggiIva = [&]() {
        if (ivaLetta)
            return;
        ivaLetta = true;
        if (causale.IvaAutomazioni.isEmpty())
            return;
        TransazioneLettura t(Archivio());
        db::Query q(Archivio(), &t.tr,
                    "SELECT\n"
                    "  COALESCE(ALIQUOTA,0) AS ALIQUOTA,\n"
                    "  COALESCE(PERCINDETRAIBILITA,0) AS PERCINDETRAIBILITA,\n"
                    "  DESCRIZIONERIDOTTA\n"
                    "FROM\n"
                    "  CODIVA\n"
                    "WHERE\n"
                    "  CODICE=:CODICE");
        q.bind("CODICE", causale.IvaAutomazioni);
        q.open();
        if (!q.eof()) {
            ivaTrovata = true;
            aliquota = q.asImporto("ALIQUOTA");
            percIndetraibile = q.asImporto("PERCINDETRAIBILITA");
            descrizioneIva = q.asString("DESCRIZIONERIDOTTA");
            // A taxable that is the one the total gives (the header's
            // automatic proposal, or the same figure typed) leaves the VAT
            // as the rest of the total: rate x taxable may miss it by a cent
            // and the rows would not balance.
            const platform::Importo cento = platform::Importo::fromInt(100);
            // Example at 22%: a total of 12.39 gives a taxable of 10.16, whose 22% is 2.2352, that
            // is 2.24, and the rows would add up to 12.40. The taxable matches the one derived
            // from the total, so the tax becomes 12.39 - 10.16 = 2.23 and the row is marked as
            // rounded. A taxable that does not match keeps rate x taxable.
            imposta = imponibile.percent(aliquota, 2);
            if (aliquota > platform::Importo::fromScaled(90) && !imponibile.isZero()
                && importo.proportion(cento, cento + aliquota, 2) == imponibile) {
                imposta = importo - imponibile;
                impostaArrotondata = imposta != imponibile.percent(aliquota, 2);
            }
        }
        q.close();
    };

    for (int n = 0; n < ledger::TCausale::NumeroRighe; ++n) {
        const int16_t tipo = causale.TipoImporto[size_t(n)];
        if (causale.Conto[size_t(n)].isEmpty() && tipo <= 0)
            continue;
        // A row with an account but no amount type is dropped here, as is a type beyond the last
        // one this loop handles.
        if (tipo <= 0 || tipo > tipoimporto::MovTotMenoImp)
            continue;
        ledger::TPNotaMov m;
        m.Conto = causale.Conto[size_t(n)];
        QString descrizione;
        if (!m.Conto.isEmpty())
            DecodificaConto(m.Conto, descrizione);
        m.DareAvere = causale.Da[size_t(n)];
        const bool rigaIva = tipo == tipoimporto::ManualeIva || tipo == tipoimporto::Iva
                             || tipo == tipoimporto::IvaImponibile;
        if (rigaIva) {
            // When the code is empty or unknown the row is still added with its account and sign,
            // but without a VAT code, so CalcolaQuadratura treats it as an ordinary movement.
            leggiIva();
            if (ivaTrovata) {
                m.CodiceIva = causale.IvaAutomazioni;
                m.DescrizioneIva = descrizioneIva;
                m.AliquotaIva = aliquota;
                // Only this type fills in the amounts; ManualeIva and Iva rows get the code,
                // description and rate alone.
                if (tipo == tipoimporto::IvaImponibile) {
                    m.Imponibile = imponibile;
                    m.Imposta = imposta;
                    // Marked as a VAT set by hand, so that a later change of
                    // the row's taxable warns instead of undoing the balance.
                    if (impostaArrotondata)
                        m.DescrizioneSupplementare = QStringLiteral("Arrotondata imposta");
                }
            }
        } else {
            m.DescrizioneConto = descrizione;
            switch (tipo) {
            case tipoimporto::ManualeMov: break;
            case tipoimporto::Imponibile: m.ImportoTotale = imponibile; break;
            case tipoimporto::Totale: m.ImportoTotale = importo; break;
            case tipoimporto::MovTotMenoImp: m.ImportoTotale = importo - imponibile; break;
            default: {
                // These types need the tax and the non-deductible percentage, so the code is read
                // even if the reason has no VAT row. Without it the row is added with no amount.
                leggiIva();
                if (!ivaTrovata)
                    break;
                // The rows are amounts to the cent (the entry's tables keep
                // cents): the non-deductible VAT D is rounded as the VAT
                // register's summary rounds it (halves to the even cent),
                // the deductible N is the rest of V, and of the cost split
                // in two halves the second takes the rest of the first, so
                // that the rows add up to the total.
                const platform::Importo v = imposta;
                // Example: taxable 10.16, tax 2.23, 50% non-deductible. D is 1.115, rounded to the
                // even cent 1.12; N is 1.11; the cost 11.28 splits into 5.64 and 5.64. Cost plus N
                // gives back 12.39. Rounding N or the second half on its own could lose or add a
                // cent.
                const platform::Importo d = v.percent(percIndetraibile, 2, platform::Rounding::HalfEven);
                const platform::Importo nDet = v - d;
                const platform::Importo meta = (imponibile + d).dividedBy(std::int64_t(2), 2);
                if (tipo == tipoimporto::Mov50Deduc)
                    m.ImportoTotale = meta;
                else if (tipo == tipoimporto::Mov50Indeduc)
                    m.ImportoTotale = imponibile + d - meta;
                else if (tipo == tipoimporto::MovIvaDet)
                    m.ImportoTotale = nDet;
                else
                    m.ImportoTotale = imponibile + d;
            }
            }
        }
        movimenti.push_back(m);
    }

    // Reached with the flag still set when the subject has no account, or when it was not to go
    // first and no counterpart row was made.
    if (soggettoInSospeso) {
        if (contoSoggetto.isEmpty())
            descrizioneSoggetto.clear();
        rigaSoggetto();
    }
}

// Appends to the list without emptying it, and takes only the three types whose amounts the caller
// passes in. It does not decode accounts, so DescrizioneConto is not filled.
void ledger::TDataModuleQuadrel::AggiungiMovimentiCausale(ledger::TMovimenti &movimenti, const ledger::TCausale &causale,
                                                  const platform::Importo &totale, const platform::Importo &imponibile,
                                                  const platform::Importo &importoManuale) const
{
    // The manual amount goes to the first ManualeMov row only, and only when the reason moves no
    // counterpart; giving it to each such row would count it more than once. The other manual rows
    // are added without an amount.
    bool manualeInSospeso = causale.MovimentaCPartita == 0;
    for (int n = 0; n < ledger::TCausale::NumeroRighe; ++n) {
        const int16_t tipo = causale.TipoImporto[size_t(n)];
        if (causale.Conto[size_t(n)].isEmpty() && tipo <= 0)
            continue;
        if (tipo != tipoimporto::ManualeMov && tipo != tipoimporto::Imponibile && tipo != tipoimporto::Totale)
            continue;
        ledger::TPNotaMov m;
        m.Conto = causale.Conto[size_t(n)];
        m.DareAvere = causale.Da[size_t(n)];
        if (tipo == tipoimporto::Totale)
            m.ImportoTotale = totale;
        else if (tipo == tipoimporto::Imponibile)
            m.ImportoTotale = imponibile;
        else if (manualeInSospeso) {
            m.ImportoTotale = importoManuale;
            manualeInSospeso = false;
        }
        movimenti.push_back(m);
    }
}

// Answers with the first row of a VAT type, in row order; later ones are ignored. Both results are
// empty when the reason has no such row.
void ledger::TDataModuleQuadrel::OttieniSegnoContoCParCausale(const ledger::TCausale &causale, QString &segno, QString &conto) const
{
    segno.clear();
    conto.clear();
    for (int n = 0; n < ledger::TCausale::NumeroRighe; ++n) {
        const int16_t tipo = causale.TipoImporto[size_t(n)];
        if (tipo == tipoimporto::ManualeIva || tipo == tipoimporto::Iva || tipo == tipoimporto::IvaImponibile) {
            segno = causale.Da[size_t(n)];
            conto = causale.Conto[size_t(n)];
            return;
        }
    }
}

// Returns the first missing sign as a phrase that starts with its verb, for the caller to put the
// subject in front, or a null string when nothing is missing. The subject's sign is checked only
// if the caller says that row is wanted.
QString ledger::SegnoMancanteCausale(const ledger::TCausale &causale, bool rigaSoggetto)
{
    // The match is exact: "d" or "D " counts as missing.
    const auto lato = [](const QString &s) { return s == QLatin1String("D") || s == QLatin1String("A"); };
    if (rigaSoggetto && !lato(causale.DaCliFor))
        return QStringLiteral("non ha il segno D/A del cliente/fornitore");
    for (int n = 0; n < ledger::TCausale::NumeroRighe; ++n) {
        const QString conto = causale.Conto[size_t(n)].trimmed();
        // Either an account or an amount type is enough to require a sign, so a row with an
        // account is checked even when its type would generate nothing. Example: the third row,
        // with a type but no account, gives "ha la riga 3 (conto -) senza segno D/A".
        if ((conto.isEmpty() && causale.TipoImporto[size_t(n)] <= 0) || lato(causale.Da[size_t(n)]))
            continue;
        return QStringLiteral("ha la riga %1 (conto %2) senza segno D/A")
            .arg(n + 1)
            .arg(conto.isEmpty() ? QStringLiteral("-") : conto);
    }
    return QString();
}
