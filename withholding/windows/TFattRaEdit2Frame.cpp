/*
 * Edits a withholding invoice and keeps its computed amounts up to date while the user types. An
 * event filter on the number and date fields notes the text on entry and, if its value differs on
 * exit, calls EffettuaCalcoli, which reads the form, lets the window's TRitenuteAcconto compute
 * and writes the results back. What the fields show is also what gets saved: Valida checks the
 * typed ones and Valori converts the texts. m_mostrati remembers the texts loaded for an existing
 * record, so Valida can tell an untouched amount from a typed one.
 */
#include "withholding/windows/TFattRaEdit2Frame.h"

#include "framework/forms/TDecodificatore.h"
#include "framework/grid/TQXVGrid.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "ledger/RicercaNelCampo.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/TRitenuteAcconto.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"
#include "withholding/FattureRitenute.h"
#include "withholding/Valori.h"
#include "withholding/windows/CampiFattRa.h"
#include "withholding/windows/TFattRaForm.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace withholding {

using namespace fattra;

namespace {

using platform::Importo;

// scaled() carries four implied decimals, hence the 4: 12345000 stands for 1234.5 and is shown
// with two decimals.
QString formatoImporto(const Importo &v) { return fmt::formatDecimal(QStringLiteral("###,###,##0.00"), v.scaled(), 4); }
// A rate shows two decimals, and its further ones when it has them: the
// field is stored as it shows, and an agent's half of a contribution (7,325)
// must not become another rate.
QString formatoPercentuale(const Importo &v)
{
    // The ## places appear only when needed: 73250 reads 7,325 and 40000 reads 4,00.
    return fmt::formatDecimal(QStringLiteral("###,###,##0.00##"), v.scaled(), 4);
}
QString formatoData(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// A text that gives no valid date becomes a null column value.
QVariant dataONull(const QString &t)
{
    const QDate d = fmt::strToDate(t.trimmed());
    return d.isValid() ? QVariant(d) : QVariant();
}

// An empty text and one that cannot be read both give null, never zero. Valida has refused
// unreadable text beforehand in the columns it lists.
QVariant importoONull(const QString &t)
{
    if (t.trimmed().isEmpty())
        return {};
    const auto v = withholding::leggiImporto(t);
    return v ? QVariant::fromValue(*v) : QVariant();
}

} // namespace

// ---------------------------------------------------------------------------
TFattRaEdit2Frame::TFattRaEdit2Frame(QWidget *parent, TFattRaForm *finestra)
    : tablewindows::TTabellaContabileEdit2Frame(parent), m_finestra(finestra)
{
    setObjectName(QStringLiteral("FattRaEditFrame2"));
    auto *g = new QGridLayout(Contenuto);
    costruisciCampi(Contenuto, g, true, Campi, EditRagSoc);
    QWidget *prec = nullptr;
    // Goes through the field table in its own order, so that order is also the tab order. Each
    // number or date column must be present in Campi, since a missing key would give a null
    // pointer here.
    for (const Campo &f : campiFattRa) {
        if (f.tipo != Tipo::Numero && f.tipo != Tipo::Data)
            continue;
        QLineEdit *e = Campi.value(QString::fromLatin1(f.colonna));
        e->installEventFilter(this);
        if (prec)
            setTabOrder(prec, e);
        prec = e;
    }
}

void TFattRaEdit2Frame::Inizializza()
{
    new TDecodificatore(this, {Campi.value(QStringLiteral("FORNITORE"))}, EditRagSoc,
                        [this](const QStringList &c, QString &t) {
                            t = ragioneSociale(Sessione, c.front());
                            return !t.isEmpty();
                        });
}

bool TFattRaEdit2Frame::eventFilter(QObject *o, QEvent *e)
{
    auto *edit = qobject_cast<QLineEdit *>(o);
    // One member serves all the fields, because only one of them has the focus at a time.
    if (edit && e->type() == QEvent::FocusIn)
        m_testoEntrata = edit->text();
    else if (edit && e->type() == QEvent::FocusOut && isEnabled()) {
        // Values are compared, not texts: going from 100 to 100,00 starts no calculation. Dates
        // need their own comparison, and the widget's class tells which one applies.
        const bool data = qobject_cast<TEditData *>(edit) != nullptr;
        const bool cambiato = data ? fmt::strToDate(m_testoEntrata.trimmed()) != fmt::strToDate(edit->text().trimmed())
                                   : withholding::importoOZero(m_testoEntrata) != withholding::importoOZero(edit->text());
        // Updated before the calculation, which may put questions to the user. If that moves the
        // focus again, the new text counts as already seen and the calculation is not repeated.
        m_testoEntrata = edit->text();
        if (cambiato)
            ui::guard([this] { EffettuaCalcoli(); });
    }
    // The event is passed on to the base in each case, so the fields keep their normal focus
    // behaviour.
    return tablewindows::TTabellaContabileEdit2Frame::eventFilter(o, e);
}

// Copies the form into a TFattRa, has it computed in place and shows the results again. If the
// computation throws, nothing has been written to the fields yet. Setting the texts causes no
// focus event, so it does not start another round.
void TFattRaEdit2Frame::EffettuaCalcoli()
{
    auto testo = [this](const char *c) { return Campi.value(QString::fromLatin1(c))->text(); };
    auto importo = [&](const char *c) { return withholding::importoOZero(testo(c)); };
    auto data = [&](const char *c) { return fmt::strToDate(testo(c).trimmed()); };
    ledger::TFattRa f;
    qint32 n = 0;
    // n is shared by the three integer fields; the 0 in the other branch keeps a failed reading
    // from picking up the previous number.
    f.Id = withholding::intero(testo("ID"), &n) ? n : 0;
    f.DataFattura = data("DATAFATTURA");
    f.NumeroFattura = testo("NUMEROFATTURA");
    f.Fornitore = testo("FORNITORE");
    f.Rata = withholding::intero(testo("RATA"), &n) ? n : 0;
    f.Compensi = importo("COMPENSI");
    f.Iva = importo("IVA");
    f.Rimborsi = importo("RIMBORSI");
    f.TotaleFattura = importo("TOTALEFATTURA");
    f.AltreSommeNonSogg = importo("ALTRESOMMENONSOGG");
    f.PercDaAssARitenuta = importo("PERCDAASSARITENUTA");
    f.ImponibileIrpef = importo("IMPONIBILEIRPEF");
    f.PercRitenuta = importo("PERCRITENUTA");
    f.ImportoRitenuta = importo("IMPORTORITENUTA");
    f.CompensoNetto = importo("COMPENSONETTO");
    f.ImportoDaPagare = importo("IMPORTODAPAGARE");
    f.DataPagamento = data("DATAPAGAMENTO");
    f.DataScadenzaVers = data("DATASCADENZAVERS");
    f.PercEnasarco = importo("PERCENSARCO");
    f.ImportoEnasarco = importo("IMPORTOENASARCO");
    f.ScadenzaEnasarco = data("SCADENZAENASARCO");
    f.GiroRitenuta = withholding::intero(testo("GIRORITENUTA"), &n) ? n : 0;
    ++Calcoli;
    // f is both input and output. The second argument says whether an existing record is being
    // changed, and the last one lets the computation talk to the user.
    m_finestra->Ritenute()->CalcolaFattRa(f, m_finestra->Stato() == TTabellaForm::Modifica,
                                            ui::interlocutore());
    auto mostra = [this](const char *c, const QString &t) { Campi.value(QString::fromLatin1(c))->setText(t); };
    // Only results are written back. Fees, VAT and the withholding rate keep the text the user
    // typed, while the ENASARCO rate is shown again with its further decimals, because the next
    // round reads it from the field.
    mostra("TOTALEFATTURA", formatoImporto(f.TotaleFattura));
    mostra("IMPONIBILEIRPEF", formatoImporto(f.ImponibileIrpef));
    mostra("IMPORTORITENUTA", formatoImporto(f.ImportoRitenuta));
    mostra("COMPENSONETTO", formatoImporto(f.CompensoNetto));
    mostra("IMPORTODAPAGARE", formatoImporto(f.ImportoDaPagare));
    mostra("PERCENSARCO", formatoPercentuale(f.PercEnasarco));
    mostra("IMPORTOENASARCO", formatoImporto(f.ImportoEnasarco));
    mostra("DATASCADENZAVERS", formatoData(f.DataScadenzaVers));
    mostra("SCADENZAENASARCO", formatoData(f.ScadenzaEnasarco));
}

void TFattRaEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    // With no remembered texts, the exception for stored amounts in Valida cannot apply to a new
    // record.
    m_mostrati.clear();
    for (QLineEdit *e : std::as_const(Campi))
        e->clear();
    // The key leads to a row whose references and rates prefill the form. When none is found, the
    // fields stay empty apart from the ID.
    const QVariantMap riga = withholding::FattureRitenute(Sessione->IBDatabase1).RiferimentiRiga(chiave.toLongLong());
    if (!riga.isEmpty()) {
        // The values pass through a TRigaCorrente so that they get their text from testo(), as in
        // SettaPerEditazione.
        TRigaCorrente r;
        for (const char *c : {"DATAFATTURA", "NUMEROFATTURA", "RATA", "FORNITORE"})
            r.imposta(QString::fromLatin1(c), riga.value(QString::fromLatin1(c)));
        for (const char *c : {"PERCDAASSARITENUTA", "PERCRITENUTA", "PERCENSARCO"})
            r.imposta(QString::fromLatin1(c), riga.value(QString::fromLatin1(c)), 4);
        for (const char *c : {"DATAFATTURA", "NUMEROFATTURA", "RATA", "FORNITORE", "PERCDAASSARITENUTA",
                              "PERCRITENUTA", "PERCENSARCO"})
            Campi.value(QString::fromLatin1(c))->setText(r.testo(QString::fromLatin1(c)));
    }
    // Set last and outside the condition, since the loop at the top cleared it and it is needed
    // even without a prefilled row.
    Campi.value(QStringLiteral("ID"))->setText(chiave);
}

void TFattRaEdit2Frame::SettaPerEditazione(const TRigaCorrente &riga)
{
    m_mostrati.clear();
    for (auto it = Campi.begin(); it != Campi.end(); ++it) {
        it.value()->setText(riga.testo(it.key()));
        // Reads the text back from the widget, trimmed as Valida trims it, so the later comparison
        // is between like and like.
        m_mostrati.insert(it.key(), it.value()->text().trimmed());
    }
}

bool TFattRaEdit2Frame::Valida()
{
    const struct {
        const char *colonna;
        const char *messaggio;
        bool data;
        bool percentuale = false;
    } controlli[] = {
        {"COMPENSI", "Specificare un valore valido per Compensi", false},
        {"IVA", "Specificare un valore valido per Iva", false},
        {"RIMBORSI", "Specificare un valore valido per Rimborsi", false},
        {"ALTRESOMMENONSOGG", "Specificare un valore valido per Somma non sogg.", false},
        {"PERCDAASSARITENUTA", "Specificare un valore valido per % da ass.riten.", false, true},
        {"PERCRITENUTA", "Specificare un valore valido per % Rit.acconto", false, true},
        {"DATAPAGAMENTO", "Specificare una data valida per Data Pagamento", true},
        {"PERCENSARCO", "Specificare un valore valido per % ENASARCO", false, true},
        {"SCADENZAENASARCO", "Specificare una data valida per Scad.ENASARCO", true},
    };
    // Stops at the first field that fails, in the order of the table, and puts the focus there.
    // Empty fields pass and are saved as null.
    for (const auto &c : controlli) {
        QLineEdit *e = Campi.value(QString::fromLatin1(c.colonna));
        const QString t = e->text().trimmed();
        if (t.isEmpty())
            continue;
        // A rate is a share of 0 to 100.
        const auto numero = withholding::leggiImporto(t);
        // The number is tested for presence before its value is compared, so a rate of 0 or 100
        // passes while 100,01 or an unreadable text fails.
        const bool ok = c.data          ? fmt::strToDate(t).isValid()
                        : c.percentuale ? numero && *numero >= 0 && *numero <= 100
                                        : numero.has_value();
        if (!ok) {
            ui::warning(QString::fromUtf8(c.messaggio));
            e->setFocus();
            return false;
        }
        // An amount the transfer posts is in cents (a rate keeps its decimals;
        // a stored amount left as it was stays).
        if (!c.data && !c.percentuale && *numero != numero->rounded(2)
            && t != m_mostrati.value(QString::fromLatin1(c.colonna))) {
            // Reached by an amount such as 10,005 that was typed now; the same 10,005 loaded with
            // the record and left alone passes. The message is made by replacing a phrase in the
            // table's text, so the messages of the amounts must keep the words "un valore valido".
            ui::warning(QString::fromUtf8(c.messaggio).replace(QStringLiteral("un valore valido"),
                                                                QStringLiteral("un valore con al massimo due decimali")));
            e->setFocus();
            return false;
        }
    }
    return true;
}

// Builds the assignments from the shown texts, computed amounts included. The ID, the invoice's
// date and number, the instalment and the supplier are left out as well, so saving does not change
// what the row refers to.
std::vector<TAssegnazione> TFattRaEdit2Frame::Valori()
{
    std::vector<TAssegnazione> v;
    // GIRORITENUTA is not written back: a transfer posted meanwhile keeps
    // its link.
    for (const char *c : {"COMPENSI", "IVA", "RIMBORSI", "TOTALEFATTURA", "ALTRESOMMENONSOGG", "PERCDAASSARITENUTA",
                          "IMPONIBILEIRPEF", "PERCRITENUTA", "IMPORTORITENUTA", "COMPENSONETTO", "IMPORTODAPAGARE",
                          "DATAPAGAMENTO", "DATASCADENZAVERS", "PERCENSARCO", "IMPORTOENASARCO", "SCADENZAENASARCO"}) {
        const QString col = QString::fromLatin1(c);
        const QString t = Campi.value(col)->text();
        // The type is taken from the column name. SCADENZAENASARCO is a date without the DATA
        // prefix and is named on its own; another such column would need the same, or it would be
        // read as an amount.
        const bool data = col.startsWith(QLatin1String("DATA")) || col == QLatin1String("SCADENZAENASARCO");
        v.push_back(Assegna(col, data ? dataONull(t) : importoONull(t)));
    }
    return v;
}

QWidget *TFattRaEdit2Frame::PrimoControllo() { return Campi.value(QStringLiteral("COMPENSI")); }

} // namespace withholding
