// The two row tables of the journal-entry edit frame: loading, hooking of
// accounts and VAT codes, VAT of a row, the keys of the grids and the
// running balance.

#include "journal/windows/PartitaEdit2Frame.h"

#include "journal/LettureFtFornIntra.h"
#include "journal/LetturePartita.h"
#include "journal/Regole.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace journal {

namespace {
// This text in a VAT row's description marks its tax as set by hand. ModificaImposta writes it and
// AggiornaImposta compares it exactly. It travels with the row as DescrizioneSupplementare, so if
// the wording changed, rows carrying the old text would have their tax recalculated.
const QString Arrotondata = QStringLiteral("Arrotondata imposta");

// A cell never written has no item and reads as empty text, so rows just inserted by ImpostaCella1
// or ImpostaCella2 can be tested like the others.
QString testo(const QTableWidget *t, int r, int c)
{
    const QTableWidgetItem *i = t->item(r, c);
    return i ? i->text() : QString();
}
// Amounts in the rows show their thousands separators (read back as typed).
QString importo(const platform::Importo &v) { return v.format(QStringLiteral("#,##0.00")); }
} // namespace

// Cell writes in these tables go through here, so the read-only flags and the alignment are set
// again with each text. While m_scrivendo is above zero, cellaCambiata1 and cellaCambiata2 return
// at once. It is a counter because callers such as rigaVuotaInFondo raise it around their own
// calls to scrivi: a plain flag would be dropped by the first inner write.
void TPartitaEdit2Frame::scrivi(QTableWidget *t, int riga, int colonna, const QString &valore)
{
    ++m_scrivendo;
    QTableWidgetItem *i = t->item(riga, colonna);
    if (!i) {
        i = new QTableWidgetItem;
        t->setItem(riga, colonna, i);
    }
    // These columns hold derived values: descriptions and rate come from the hooked codes, the tax
    // from the row's calculation. The user changes the tax through F4 (ModificaImposta), which
    // also keeps the rounding mark in step.
    const bool soloLettura = t == GridMovimenti1 ? colonna == C1DescrizioneConto
                                                 : (colonna == C2DescrizioneIva || colonna == C2Aliquota ||
                                                    colonna == C2Imposta);
    i->setFlags(soloLettura ? (Qt::ItemIsSelectable | Qt::ItemIsEnabled)
                            : (Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable));
    const bool numero = t == GridMovimenti1 ? colonna == C1Importo
                                            : (colonna == C2Aliquota || colonna == C2Imponibile || colonna == C2Imposta);
    if (numero)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    i->setText(valore);
    --m_scrivendo;
}

// The outcome of the reading is dropped here. Where unreadable text must be told from an amount,
// numerico has to be asked as well, as zero and Voce do.
platform::Importo TPartitaEdit2Frame::numero(QTableWidget *t, int riga, int colonna) const
{
    platform::Importo v;
    journal::LeggiImporto(testo(t, riga, colonna), v);
    return v;
}

bool TPartitaEdit2Frame::numerico(QTableWidget *t, int riga, int colonna) const
{
    platform::Importo v;
    return journal::LeggiImporto(testo(t, riga, colonna), v);
}

// Used for the emptiness of a row: a blank cell and a typed zero both count as nothing, so a row
// holding only a zero amount is still empty.
bool TPartitaEdit2Frame::zero(QTableWidget *t, int riga, int colonna) const
{
    // A text that is no number is something typed: the row is not empty.
    return numerico(t, riga, colonna) && numero(t, riga, colonna) == 0;
}

QString TPartitaEdit2Frame::Cella1(int r, int c) const { return testo(GridMovimenti1, r, c); }
QString TPartitaEdit2Frame::Cella2(int r, int c) const { return testo(GridMovimenti2, r, c); }

// Stands in for the user's typing: the table grows until row r exists, and since scrivi silences
// the change handler, cellaCambiata1 is called by hand. A "d" put in the side column therefore
// ends up as "D".
void TPartitaEdit2Frame::ImpostaCella1(int r, int c, const QString &t)
{
    while (GridMovimenti1->rowCount() <= r)
        GridMovimenti1->insertRow(GridMovimenti1->rowCount());
    scrivi(GridMovimenti1, r, c, t);
    cellaCambiata1(r, c);
}

void TPartitaEdit2Frame::ImpostaCella2(int r, int c, const QString &t)
{
    while (GridMovimenti2->rowCount() <= r)
        GridMovimenti2->insertRow(GridMovimenti2->rowCount());
    scrivi(GridMovimenti2, r, c, t);
    cellaCambiata2(r, c);
}

// Decides which rows Voce and OttieniMovimentiDaGriglie skip and whether the bottom row still
// serves as the blank one. The texts are not trimmed, so a single space is enough to make the row
// count as filled.
bool TPartitaEdit2Frame::rigaVuota1(int r) const
{
    const QTableWidget *t = GridMovimenti1;
    return testo(t, r, C1Conto).isEmpty() && testo(t, r, C1DareAvere).isEmpty() &&
           testo(t, r, C1DescrizioneConto).isEmpty() && zero(GridMovimenti1, r, C1Importo) &&
           testo(t, r, C1Descrizione).isEmpty();
}

bool TPartitaEdit2Frame::rigaVuota2(int r) const
{
    const QTableWidget *t = GridMovimenti2;
    return testo(t, r, C2CodiceIva).isEmpty() && testo(t, r, C2DescrizioneIva).isEmpty() &&
           testo(t, r, C2Conto).isEmpty() && testo(t, r, C2DareAvere).isEmpty() &&
           zero(GridMovimenti2, r, C2Aliquota) && zero(GridMovimenti2, r, C2Imponibile) &&
           zero(GridMovimenti2, r, C2Imposta) && testo(t, r, C2Descrizione).isEmpty();
}

// Also covers a table with no rows at all, where n is 0 and the blank row becomes row 0. It has to
// run after each change that can fill or remove the last row.
void TPartitaEdit2Frame::rigaVuotaInFondo(QTableWidget *t)
{
    // One empty row at the bottom: typing into it adds a row.
    const int n = t->rowCount();
    const bool vuota = n > 0 && (t == GridMovimenti1 ? rigaVuota1(n - 1) : rigaVuota2(n - 1));
    if (vuota)
        return;
    ++m_scrivendo;
    t->insertRow(n);
    const int colonne = t == GridMovimenti1 ? int(C1Colonne) : int(C2Colonne);
    // Writing empty texts creates the items with their flags. Without an item Qt would let the
    // user type into a cell of the read-only columns.
    for (int c = 0; c < colonne; ++c)
        scrivi(t, n, c, QString());
    --m_scrivendo;
}

// An empty code loads no movements and leaves each table with just its blank row, which is the
// state for a new entry.
void TPartitaEdit2Frame::CaricaGriglie(const QString &codiceInterno)
{
    ledger::TMovimenti movimenti;
    if (!codiceInterno.trimmed().isEmpty())
        DataModule->OttieniMovimentiPNota(codiceInterno, movimenti);
    ++m_scrivendo;
    GridMovimenti1->setRowCount(0);
    GridMovimenti2->setRowCount(0);
    --m_scrivendo;
    // Must be cleared before the rows are added: AggiungiMovimentiSuGriglie takes the first side
    // from a loaded row only while it is empty, so the previous entry's side would otherwise stay.
    m_segnoPrimo.clear();
    AggiungiMovimentiSuGriglie(movimenti);
    GridMovimenti1->setCurrentCell(0, 0);
    GridMovimenti2->setCurrentCell(0, 0);
}

// Adds to what the tables already hold, both when an entry is loaded and when MostraMovimenti
// generates rows. The counter stays raised for the whole loop, so no exit rule runs on a
// half-filled row; the blank rows and the balance are brought up to date once at the end.
void TPartitaEdit2Frame::AggiungiMovimentiSuGriglie(const ledger::TMovimenti &movimenti)
{
    ++m_scrivendo;
    // Appended before the trailing empty row.
    auto nuovaRiga = [](QTableWidget *t, bool vuotaInFondo) {
        // With three rows of which the last is blank, the new row goes in at index 2 and the blank
        // one moves to 3. With three filled rows it goes in at 3. The caller tests the last row
        // again for each movement, because the tables grow during the loop.
        const int r = vuotaInFondo ? t->rowCount() - 1 : t->rowCount();
        t->insertRow(r);
        return r;
    };
    for (const ledger::TPNotaMov &m : movimenti) {
        // The movement's VAT code alone picks the table. An empty code and "0" both mean a plain
        // row.
        const bool iva = !m.CodiceIva.trimmed().isEmpty() && m.CodiceIva.trimmed() != QLatin1String("0");
        if (iva) {
            QTableWidget *t = GridMovimenti2;
            const int r = nuovaRiga(t, t->rowCount() > 0 && rigaVuota2(t->rowCount() - 1));
            scrivi(t, r, C2CodiceIva, m.CodiceIva.trimmed());
            scrivi(t, r, C2DescrizioneIva, m.DescrizioneIva);
            scrivi(t, r, C2Aliquota, m.AliquotaIva.format(QStringLiteral("0.##")));
            scrivi(t, r, C2Conto, m.Conto);
            scrivi(t, r, C2DareAvere, m.DareAvere);
            scrivi(t, r, C2Imponibile, importo(m.Imponibile));
            scrivi(t, r, C2Imposta, importo(m.Imposta));
            scrivi(t, r, C2Descrizione, m.DescrizioneSupplementare);
        } else {
            QTableWidget *t = GridMovimenti1;
            const int r = nuovaRiga(t, t->rowCount() > 0 && rigaVuota1(t->rowCount() - 1));
            scrivi(t, r, C1Conto, m.Conto);
            scrivi(t, r, C1DareAvere, m.DareAvere);
            scrivi(t, r, C1DescrizioneConto, m.DescrizioneConto);
            scrivi(t, r, C1Importo, importo(m.ImportoTotale));
            scrivi(t, r, C1Descrizione, m.DescrizioneSupplementare);
            // Only the first plain row with a side sets this; VAT rows do not count towards the
            // first side.
            if (m_segnoPrimo.isEmpty())
                m_segnoPrimo = m.DareAvere;
        }
    }
    --m_scrivendo;
    rigaVuotaInFondo(GridMovimenti1);
    rigaVuotaInFondo(GridMovimenti2);
    AggiornaQuadratura();
}

// The reverse of AggiungiMovimentiSuGriglie, except for the order: plain rows come first, then VAT
// rows. Movements loaded as plain, VAT, plain come back as plain, plain, VAT. A plain row fills
// ImportoTotale, a VAT row fills Imponibile and Imposta instead.
void TPartitaEdit2Frame::OttieniMovimentiDaGriglie(ledger::TMovimenti &movimenti) const
{
    movimenti.clear();
    const QTableWidget *t1 = GridMovimenti1;
    for (int r = 0; r < t1->rowCount(); ++r) {
        if (rigaVuota1(r))
            continue;
        DataModule->AggiungiMovimento(movimenti);
        ledger::TPNotaMov &m = movimenti.back();
        m.Conto = testo(t1, r, C1Conto).trimmed();
        m.DareAvere = testo(t1, r, C1DareAvere).trimmed();
        m.DescrizioneConto = testo(t1, r, C1DescrizioneConto);
        m.ImportoTotale = numero(GridMovimenti1, r, C1Importo);
        m.DescrizioneSupplementare = testo(t1, r, C1Descrizione);
    }
    const QTableWidget *t2 = GridMovimenti2;
    for (int r = 0; r < t2->rowCount(); ++r) {
        if (rigaVuota2(r))
            continue;
        DataModule->AggiungiMovimento(movimenti);
        ledger::TPNotaMov &m = movimenti.back();
        m.CodiceIva = testo(t2, r, C2CodiceIva).trimmed();
        m.DescrizioneIva = testo(t2, r, C2DescrizioneIva);
        m.AliquotaIva = numero(GridMovimenti2, r, C2Aliquota);
        m.Conto = testo(t2, r, C2Conto).trimmed();
        m.DareAvere = testo(t2, r, C2DareAvere).trimmed();
        m.Imponibile = numero(GridMovimenti2, r, C2Imponibile);
        m.Imposta = numero(GridMovimenti2, r, C2Imposta);
        m.DescrizioneSupplementare = testo(t2, r, C2Descrizione);
    }
}

// Recalculated from all rows each time, with no running total kept, so a caller only has to call
// it after its last write to the tables.
void TPartitaEdit2Frame::AggiornaQuadratura()
{
    ledger::TMovimenti movimenti;
    OttieniMovimentiDaGriglie(movimenti);
    ledger::TQuadratura q;
    DataModule->CalcolaQuadratura(movimenti, q);
    EditQuadratura->setText(q.Differenza.format(QStringLiteral("###,###,##0.00")));
    EditSegnoQuadratura->setText(q.Sezione);
}

void TPartitaEdit2Frame::aggiornaSegnoPrimo()
{
    // While the table holds one row at most, that row's side is the first
    // side; with no row there is none.
    int piene = 0, prima = -1;
    for (int r = 0; r < GridMovimenti1->rowCount(); ++r)
        if (!rigaVuota1(r)) {
            if (prima < 0)
                prima = r;
            ++piene;
        }
    // With two or more filled rows neither branch applies and the side found earlier stays, even
    // if the first row's side is edited later. A single row whose side is still blank leaves it
    // unchanged too.
    if (piene == 0)
        m_segnoPrimo.clear();
    else if (piene == 1 && !Cella1(prima, C1DareAvere).isEmpty())
        m_segnoPrimo = Cella1(prima, C1DareAvere);
}

// The blank row is restored first, since the removed row may have been that one. The first side
// and the balance are then worked out from the rows that remain.
void TPartitaEdit2Frame::EliminaRiga1(int riga)
{
    if (riga < 0 || riga >= GridMovimenti1->rowCount())
        return;
    ++m_scrivendo;
    GridMovimenti1->removeRow(riga);
    --m_scrivendo;
    rigaVuotaInFondo(GridMovimenti1);
    aggiornaSegnoPrimo();
    AggiornaQuadratura();
}

// The exit rules run first because hooking an account can fill further cells, and the blank-row
// test, the first side and the balance must see the finished row. The key handlers pass column -1
// when they have already hooked the code: no exit rule matches it, but the three updates still
// run.
void TPartitaEdit2Frame::cellaCambiata1(int r, int c)
{
    if (m_scrivendo)
        return;
    UscitaColonna1(r, c);
    rigaVuotaInFondo(GridMovimenti1);
    aggiornaSegnoPrimo();
    AggiornaQuadratura();
}

// Same order as for the plain rows, but without the first side, which is taken from the plain rows
// alone.
void TPartitaEdit2Frame::cellaCambiata2(int r, int c)
{
    if (m_scrivendo)
        return;
    UscitaColonna2(r, c);
    rigaVuotaInFondo(GridMovimenti2);
    AggiornaQuadratura();
}

// Besides cell changes, Memorizza calls this for the cell that was current, so the rules must give
// the same result when applied again to a cell already put in order.
void TPartitaEdit2Frame::UscitaColonna1(int r, int c)
{
    if (r < 0 || r >= GridMovimenti1->rowCount())
        return;
    if (c == C1DareAvere) {
        const QString s = Cella1(r, c).trimmed().toUpper();
        // Anything other than D or A, in either case and with or without spaces around it, empties
        // the cell: " d" becomes "D", "x" becomes blank.
        const QString nuovo = (s == QLatin1String("D") || s == QLatin1String("A")) ? s : QString();
        if (nuovo != Cella1(r, c))
            scrivi(GridMovimenti1, r, c, nuovo);
    } else if (c == C1Conto) {
        // The last argument asks for a proposed side only when the row has none, so leaving the
        // account column does not replace a side the user chose.
        AgganciaContoMovimenti1(r, Cella1(r, C1Conto).trimmed(), Cella1(r, C1DareAvere).trimmed().isEmpty());
    } else if (c == C1Importo) {
        platform::Importo v;
        // Text that does not read as an amount stays as typed, so that Voce can list the cell
        // among the non-numeric ones. A readable "1234,5" is shown again with thousands separator
        // and two decimals.
        if (!Cella1(r, c).trimmed().isEmpty() && journal::LeggiImporto(Cella1(r, c), v))
            scrivi(GridMovimenti1, r, c, importo(v));
    }
}

void TPartitaEdit2Frame::UscitaColonna2(int r, int c)
{
    if (r < 0 || r >= GridMovimenti2->rowCount())
        return;
    if (c == C2DareAvere) {
        const QString s = Cella2(r, c).trimmed().toUpper();
        const QString nuovo = (s == QLatin1String("D") || s == QLatin1String("A")) ? s : QString();
        if (nuovo != Cella2(r, c))
            scrivi(GridMovimenti2, r, c, nuovo);
    } else if (c == C2Conto) {
        AgganciaContoMovimenti2(r, Cella2(r, C2Conto).trimmed());
    } else if (c == C2CodiceIva) {
        AgganciaCodIva(r, Cella2(r, C2CodiceIva).trimmed());
    } else if (c == C2Imponibile) {
        platform::Importo v;
        if (!Cella2(r, c).trimmed().isEmpty() && journal::LeggiImporto(Cella2(r, c), v))
            scrivi(GridMovimenti2, r, c, importo(v));
        // Runs even when the taxable amount was blanked or could not be read, so the tax does not
        // keep the value of the earlier amount, unless the row carries the rounding mark.
        AggiornaImposta(r);
    }
}

// Fills the account cells of a row but updates neither the first side nor the balance: that is
// left to the caller. An empty code clears the description along with the account.
void TPartitaEdit2Frame::AgganciaContoMovimenti1(int r, const QString &codice, bool segnoMancante)
{
    QString conto = codice, descrizione;
    if (!conto.isEmpty())
        DataModule->DecodificaConto(conto, descrizione);
    else
        conto.clear();
    scrivi(GridMovimenti1, r, C1Conto, conto);
    scrivi(GridMovimenti1, r, C1DescrizioneConto, descrizione);
    // The proposal starts from the first side of the table, so m_segnoPrimo must already be up to
    // date. Without an account no side is proposed.
    if (segnoMancante && !conto.isEmpty())
        scrivi(GridMovimenti1, r, C1DareAvere, journal::SegnoProposto(m_segnoPrimo));
}

// The VAT table has no column for the account's description, so only the code is written. No side
// is proposed here either.
void TPartitaEdit2Frame::AgganciaContoMovimenti2(int r, const QString &codice)
{
    QString conto = codice, descrizione;
    if (!conto.isEmpty())
        DataModule->DecodificaConto(conto, descrizione);
    scrivi(GridMovimenti2, r, C2Conto, conto);
}

void TPartitaEdit2Frame::AgganciaCodIva(int r, const QString &codice)
{
    // "0" stands for no VAT code, as it does when rows are loaded. Nothing is written in that
    // case.
    if (codice.isEmpty() || codice == QLatin1String("0"))
        return;
    QString descrizione = QStringLiteral("***");
    platform::Importo aliquota;
    qint64 n = 0;
    if (journal::LeggiIntero(codice, n)) {
        // A short transaction of its own, limited to this lookup and separate from the one a store
        // is given.
        db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        if (const std::optional<journal::intra::CodiceIva> iva =
                journal::intra::LeggiCodiceIva(Sessione->IBDatabase1, tr, n)) {
            aliquota = iva->aliquota;
            descrizione = iva->descrizioneRidotta;
        }
    }
    // A code that is not a whole number or is not found is still written, with "***" as its
    // description and the rate left at its initial value. The rate cell must be filled before
    // AggiornaImposta, which reads it back from the table.
    scrivi(GridMovimenti2, r, C2CodiceIva, codice);
    scrivi(GridMovimenti2, r, C2DescrizioneIva, descrizione);
    scrivi(GridMovimenti2, r, C2Aliquota, aliquota.format(QStringLiteral("0.##")));
    AggiornaImposta(r);
}

// A row marked as rounded by hand keeps its tax even if the taxable amount or the VAT code
// changes, and the user is told so. Once the description no longer equals the mark, the
// calculation applies again. The balance is left to the caller.
void TPartitaEdit2Frame::AggiornaImposta(int r)
{
    if (Cella2(r, C2Descrizione) == Arrotondata) {
        ui::warning(QStringLiteral("Attenzione: l'imposta non viene aggiornata in quanto vi sono stati degli "
                                   "arrotondamenti manuali"));
        return;
    }
    scrivi(GridMovimenti2, r, C2Imposta,
           importo(journal::ImpostaDiRiga(numero(GridMovimenti2, r, C2Imponibile), numero(GridMovimenti2, r, C2Aliquota))));
}

// Asks for the tax until the answer is valid or the dialog is given up, then wants a confirmation.
// Until that confirmation nothing in the row has changed.
void TPartitaEdit2Frame::ModificaImposta(int r)
{
    if (r < 0 || r >= GridMovimenti2->rowCount())
        return;
    const platform::Importo attuale = numero(GridMovimenti2, r, C2Imposta);
    platform::Importo valore;
    for (;;) {
        // Set anew on each round, so after an invalid answer the dialog offers the row's current
        // tax and not the rejected text.
        QString risposta = attuale.format(QStringLiteral("########0.00"));
        if (!ui::input(QStringLiteral("Modifica valore imposta"), QStringLiteral("Impostare il valore:"), risposta))
            return;
        // Read as every typed amount: the keypad's point is the decimal
        // comma ("220.01"), a point before three digits a thousands point.
        if (!journal::LeggiImporto(risposta, valore, false) || valore.isNegative()) {
            ui::warning(QStringLiteral("Impostare un valore numerico valido (positivo)"));
            continue;
        }
        break;
    }
    // Only magnitudes are compared, as the dialog accepts no negative value: answering 220.00 on a
    // row with -220.00 counts as no change and the minus sign is kept.
    if (valore.abs() == attuale.abs())
        return;
    if (ui::message(ui::Kind::Confirmation, QStringLiteral("Confermare modifica imposta?"), ui::Yes | ui::No, ui::No) !=
        ui::Yes)
        return;
    scrivi(GridMovimenti2, r, C2Imposta, importo(valore));
    const platform::Importo calcolata =
        journal::ImpostaDiRiga(numero(GridMovimenti2, r, C2Imponibile), numero(GridMovimenti2, r, C2Aliquota));
    const platform::Importo data = valore.rounded(2); // the answer to the cent
    // If the calculated tax is 220.00, an answer of 220.01 sets the mark, while 220.00 empties the
    // description and the row is calculated automatically again. Whatever description the row had
    // is replaced in both cases.
    scrivi(GridMovimenti2, r, C2Descrizione, data != calcolata ? Arrotondata : QString());
    AggiornaQuadratura();
}

// Each failed check returns before the panels are switched, so the rows stay hidden until reason,
// amounts and subject are acceptable. A blank amount passes, because LeggiImporto accepts it.
void TPartitaEdit2Frame::MostraMovimenti()
{
    if (m_causale.Codice.isEmpty()) {
        ui::warning(QStringLiteral("Impostare prima una causale (esistente)"));
        return;
    }
    platform::Importo importoTot, imponibile;
    if (!journal::LeggiImporto(EditImporto->text(), importoTot)) {
        ui::warning(QStringLiteral("Inserire un importo valido"));
        focus(EditImporto);
        return;
    }
    if (!journal::LeggiImporto(EditImponibile->text(), imponibile)) {
        ui::warning(QStringLiteral("Inserire un imponibile valido"));
        focus(EditImponibile);
        return;
    }
    const QString soggetto = EditPersona->text();
    if (!soggetto.isEmpty()) {
        db::Transaction tr(Sessione->IBDatabase1, db::TransactionParams::readCommitted());
        tr.start();
        // The subject type picks where to look: 1 is a supplier, as in Voce. An empty subject
        // skips the check altogether.
        if (!journal::partita::SoggettoEsiste(Sessione->IBDatabase1, tr, m_tipoSoggetto == 1, soggetto)) {
            ui::warning(QStringLiteral("Attenzione: il soggetto impostato non è codificato"));
            focus(EditPersona);
            return;
        }
    }
    ledger::TMovimenti esistenti;
    OttieniMovimentiDaGriglie(esistenti);
    // The reason's rows are generated only while both tables are empty. Rows that were loaded or
    // typed are never mixed with generated ones, and opening the panel again does not double them.
    if (esistenti.empty()) {
        ledger::TMovimenti movimenti;
        DataModule->GeneraPNotaMovCausale(m_causale, soggetto, importoTot, imponibile, movimenti);
        if (!movimenti.empty()) {
            ui::information(QStringLiteral("Generazione movimenti previsti dalla causale"));
            AggiungiMovimentiSuGriglie(movimenti);
        }
    }
    PanelMovimenti->show();
    PanelMostraMovimenti->hide();
    // While the page itself is not on screen this stays false even after show(), and focus and
    // current cell are left alone.
    if (GridMovimenti1->isVisible()) {
        GridMovimenti1->setFocus();
        GridMovimenti1->setCurrentCell(0, 0);
    }
}

// The balance appears in the button's own caption; the row is only read. Without a current row or
// an account the caption stays as it was.
void TPartitaEdit2Frame::saldoRiga()
{
    const int r = GridMovimenti1->currentRow();
    if (r < 0 || Cella1(r, C1Conto).trimmed().isEmpty())
        return;
    platform::Importo saldo;
    QString colonna;
    DataModule->CalcolaSaldo(Cella1(r, C1Conto).trimmed(), saldo, colonna);
    QString t = QStringLiteral("F7 Calc. saldo (") + saldo.format(QStringLiteral("###,###,###,##0.00"));
    if (!colonna.isEmpty())
        t += QStringLiteral(" in ") + colonna;
    ButtonCalcolaSaldo->setText(t + QLatin1Char(')'));
}

void TPartitaEdit2Frame::focus(QWidget *w)
{
    if (w->isVisible() && w->isEnabled())
        w->setFocus();
}

// Called on key release. Returning true tells eventFilter to stop the event there, false lets the
// table handle it. Ctrl+Tab comes before the row test because it must work with no current row as
// well.
bool TPartitaEdit2Frame::tastoGriglia1(int key, Qt::KeyboardModifiers m)
{
    QTableWidget *t = GridMovimenti1;
    const int r = t->currentRow(), c = t->currentColumn();
    if (key == Qt::Key_Tab && (m & Qt::ControlModifier)) {
        GridMovimenti2->setFocus();
        return true;
    }
    if (r < 0)
        return false;
    if (key == Qt::Key_F3 && c == C1Descrizione) {
        // Takes the text the box shows, which can be shorter than the full notes that TestoNote
        // returns.
        scrivi(t, r, c, EditDescrSuppl->text());
        cellaCambiata1(r, -1);
        return true;
    }
    if ((key == Qt::Key_F4 || key == Qt::Key_Return || key == Qt::Key_Enter) && c == C1Conto) {
        QString codice = Cella1(r, C1Conto).trimmed();
        if (key == Qt::Key_F4) {
            QString scelto;
            DataModule->RicercaConto(codice, 3, scelto);
            codice = scelto;
        }
        // Hooked directly, so the -1 on the next line keeps the account's exit rule from decoding
        // the same code a second time.
        AgganciaContoMovimenti1(r, codice, Cella1(r, C1DareAvere).trimmed().isEmpty());
        cellaCambiata1(r, -1);
        return true;
    }
    if (key == Qt::Key_F7) {
        saldoRiga();
        return true;
    }
    if (key == Qt::Key_Delete && (m & Qt::ControlModifier)) {
        EliminaRiga1(r);
        return true;
    }
    return false;
}

// Ctrl+Tab closes the circle begun in the plain rows: from here it returns to the header, on the
// reason, or on the amount when the reason is disabled.
bool TPartitaEdit2Frame::tastoGriglia2(int key, Qt::KeyboardModifiers m)
{
    QTableWidget *t = GridMovimenti2;
    const int r = t->currentRow(), c = t->currentColumn();
    if (key == Qt::Key_Tab && (m & Qt::ControlModifier)) {
        EditCausale->isEnabled() ? EditCausale->setFocus() : EditImporto->setFocus();
        return true;
    }
    if (r < 0)
        return false;
    const bool scelta = key == Qt::Key_F4 || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (scelta && c == C2Conto) {
        QString codice = Cella2(r, C2Conto).trimmed();
        if (key == Qt::Key_F4) {
            QString s;
            DataModule->RicercaConto(codice, 3, s);
            codice = s;
        }
        AgganciaContoMovimenti2(r, codice);
        cellaCambiata2(r, -1);
        return true;
    }
    if (scelta && c == C2CodiceIva) {
        QString codice = Cella2(r, C2CodiceIva).trimmed();
        if (key == Qt::Key_F4) {
            QString s;
            DataModule->RicercaCodiceIva(codice, s);
            codice = s;
        }
        // This recalculates the tax as well, so the balance that cellaCambiata2 then works out
        // already includes it.
        AgganciaCodIva(r, codice);
        cellaCambiata2(r, -1);
        return true;
    }
    // The tax cell is read-only, so F4 is the user's way to change it; Enter does nothing special
    // here.
    if (key == Qt::Key_F4 && c == C2Imposta) {
        ModificaImposta(r);
        return true;
    }
    if (key == Qt::Key_Delete && (m & Qt::ControlModifier)) {
        // The counter keeps the change handler quiet during the removal. The first side needs no
        // update, since VAT rows play no part in it.
        ++m_scrivendo;
        t->removeRow(r);
        --m_scrivendo;
        rigaVuotaInFondo(t);
        AggiornaQuadratura();
        return true;
    }
    return false;
}

bool TPartitaEdit2Frame::eventFilter(QObject *o, QEvent *e)
{
    const auto invio = [](const QKeyEvent *k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; };
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Swallowed on press, or the table would move the focus by itself before the release,
        // where tastoGriglia1 and tastoGriglia2 do the actual switch.
        if ((o == GridMovimenti1 || o == GridMovimenti2) && k->key() == Qt::Key_Tab &&
            (k->modifiers() & Qt::ControlModifier))
            return true;
        // The reason and the subject act when Enter is let go, and only on
        // an Enter pressed in them: the release of an Enter that closed a
        // dialog (the registration date's) reaches the field the focus
        // returns to, which the user never pressed it in.
        if ((o == EditCausale || o == EditPersona) && invio(k) && !k->isAutoRepeat())
            m_invioPremutoIn = o;
    }
    if (e->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(e);
        bool fatto = false;
        if (o == GridMovimenti1)
            ui::guard([&] { fatto = tastoGriglia1(k->key(), k->modifiers()); });
        else if (o == GridMovimenti2)
            ui::guard([&] { fatto = tastoGriglia2(k->key(), k->modifiers()); });
        else if ((o == EditCausale || o == EditPersona) && invio(k) && m_invioPremutoIn != o)
            fatto = true; // pressed elsewhere: nothing to do here
        else if (o == EditCausale && invio(k)) {
            // A key held down sends repeated releases. The field is forgotten only at the real
            // one, otherwise that last release would be taken for an Enter pressed elsewhere.
            if (!k->isAutoRepeat())
                m_invioPremutoIn = nullptr;
            ui::guard([this] { AgganciaCausale(EditCausale->text()); });
            // A hooked reason has already put the caret on the first field
            // it shows: moving on once more would skip that field.
            if (EditCausale->hasFocus())
                focusNextChild();
            fatto = true;
        } else if (o == EditPersona && invio(k)) {
            if (!k->isAutoRepeat())
                m_invioPremutoIn = nullptr;
            ui::guard([this] { invioPersona(); });
            fatto = true;
        }
        if (fatto)
            return true;
    }
    // The texts are noted on entry so that leaving can tell whether the user changed them. Neither
    // focus event is consumed: both go on to the control, which still needs them.
    if (e->type() == QEvent::FocusIn) {
        if (o == EditCausale)
            m_causalePrecedente = EditCausale->text();
        else if (o == EditPersona)
            m_personaPrecedente = EditPersona->text();
    }
    if (e->type() == QEvent::FocusOut) {
        // Hooks a reason typed and left without Enter. Once m_causale has a code, leaving the
        // field does not hook again, so moving on after an Enter does not repeat the work.
        if (o == EditCausale && EditCausale->text() != m_causalePrecedente && m_causale.Codice.isEmpty())
            ui::guard([this] { AgganciaCausale(EditCausale->text()); });
        else if (o == EditPersona)
            ui::guard([this] { uscitaPersona(); });
    }
    return QWidget::eventFilter(o, e);
}

} // namespace journal
