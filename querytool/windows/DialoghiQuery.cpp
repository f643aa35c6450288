/*
 * Builds the small dialogs of the query tool: value range, formula, year or month of a date,
 * grouped sum, condition text, sort and totals, and the sum of a result column. Each constructor
 * creates its widgets and ties the buttons to a check that ends in conferma(), or to annulla().
 * Most leave their answer in fields or widgets and change nothing else; the sort dialog writes
 * into the display codes of a TIBFQuer, and the column sum runs on an open RisultatoQuery. Both
 * keep a pointer to that object, which must outlive the dialog.
 */
#include "querytool/windows/DialoghiQuery.h"

#include "querytool/windows/Attesa.h"
#include "querytool/Composizione.h"
#include "querytool/Risultato.h"

#include "framework/util/Utils.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace querytool {

// Decides which columns the dialogs below offer for sums and totals; a numeric kind left out here
// could not be chosen in them.
bool TipoNumericoDialoghi(db::FieldKind k)
{
    return k == db::FieldKind::SmallInt || k == db::FieldKind::Integer || k == db::FieldKind::BigInt ||
           k == db::FieldKind::Float || k == db::FieldKind::Decimal;
}

namespace {
// Hands the two buttons back through the reference parameters, not yet connected. The widget owns
// them, while the returned layout has no parent until the caller adds it to its own.
QHBoxLayout *pulsanti(QWidget *w, QPushButton *&ok, QPushButton *&cancel, const QString &testoOk = QStringLiteral("OK"),
                      const QString &testoCancel = QStringLiteral("Cancel"))
{
    auto *b = new QHBoxLayout;
    ok = new QPushButton(testoOk, w);
    cancel = new QPushButton(testoCancel, w);
    b->addStretch();
    b->addWidget(ok);
    b->addWidget(cancel);
    return b;
}

// A number typed the Italian way (1.234,50), as a double; false when it is
// none.
bool leggiNumero(const QString &testo, double &valore)
{
    QString t = testo.trimmed();
    // Dots go first as thousands separators, and only then does the comma become the decimal
    // point; the other order would remove the decimal point as well. "1.234,50" becomes "1234.50",
    // and "1.5" reads as 15.
    t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Asks for digits before and, if there is a separator, after it, so ",5", "5," and exponents
    // are refused. On this refusal valore is left untouched, and callers must look at the answer
    // first.
    static const QRegularExpression numero(QStringLiteral("^[-+]?\\d+(\\.\\d+)?$"));
    if (!numero.match(t).hasMatch())
        return false;
    bool ok = false;
    valore = t.toDouble(&ok);
    return ok;
}
} // namespace

// --- range --------------------------------------------------------------------

TRangeForm::TRangeForm(QWidget *owner, bool data, bool numerico) : TDialogoQuery(owner), Data(data), Numerico(numerico)
{
    setObjectName(QStringLiteral("TRangeForm"));
    setWindowTitle(QStringLiteral("Range Valori"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(data ? QStringLiteral("Data") : QStringLiteral("Valore"), this));
    l->addWidget(new QLabel(QStringLiteral("Inserisci i valori dell' intervallo"), this));
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("iniziale:"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("finale  :"), this), 1, 0);
    // Both pairs of fields are created whatever the kind of value and only the fitting pair is
    // shown, so none of the four pointers is left unset.
    EditDataDa = new TEditData(this);
    EditDataA = new TEditData(this);
    EditDa = new QLineEdit(this);
    EditA = new QLineEdit(this);
    g->addWidget(EditDataDa, 0, 1);
    g->addWidget(EditDataA, 1, 1);
    g->addWidget(EditDa, 0, 2);
    g->addWidget(EditA, 1, 2);
    EditDataDa->setVisible(data);
    EditDataA->setVisible(data);
    EditDa->setVisible(!data);
    EditA->setVisible(!data);
    l->addLayout(g);
    l->addLayout(pulsanti(this, ButtonOk, ButtonCancel));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
    (data ? static_cast<QWidget *>(EditDataDa) : EditDa)->setFocus();
}

void TRangeForm::ok()
{
    bool valido = true;
    if (Data) {
        // Cleared before reading, so that an end left empty comes out empty and not with the value
        // of an earlier attempt.
        Da.clear();
        A.clear();
        for (auto [edit, out] : {std::pair{EditDataDa, &Da}, std::pair{EditDataA, &A}}) {
            const QString t = edit->text().trimmed();
            if (t.isEmpty())
                continue;
            // The date is rewritten with two-digit day and month and a four-digit year, both in
            // the answer and in the field, so 5/3/2024 is handed on as 05/03/2024.
            const QDate d = fmt::strToDate(t);
            if (!d.isValid())
                valido = false;
            else
                *out = d.toString(QStringLiteral("dd/MM/yyyy"));
            if (d.isValid())
                edit->setText(*out);
        }
    } else {
        // Numbers and texts are handed on as typed, apart from the outer blanks; the conversion
        // below serves the comparison alone.
        Da = EditDa->text().trimmed();
        A = EditA->text().trimmed();
        if (Numerico) {
            // Numbers are compared as numbers: 9 to 10 is a range.
            double da = 0, a = 0;
            // An empty end passes, so the range may be open on either side. The two numbers are
            // compared only when both fields are filled, since da and a would otherwise still hold
            // their starting 0.
            if ((!Da.isEmpty() && !leggiNumero(Da, da)) || (!A.isEmpty() && !leggiNumero(A, a)))
                valido = false;
            else if (!Da.isEmpty() && !A.isEmpty() && da > a)
                valido = false;
        } else if (!Da.isEmpty() && !A.isEmpty() && Da > A) {
            // Texts are compared character by character by their codes, so "10" comes before "9"
            // and capitals before small letters.
            valido = false;
        }
    }
    if (!valido) {
        ui::warning(QStringLiteral("Impostare correttamente i valori del range"));
        // A wrong range ends the dialog as cancelled and does not wait for a correction, so Da and
        // A have a meaning only after conferma().
        annulla();
        return;
    }
    conferma();
}

// --- formulas -------------------------------------------------------------------

TFormuleForm::TFormuleForm(QWidget *owner, const Righe &righe, const QString &corrente) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TFormuleForm"));
    setWindowTitle(QStringLiteral("Inserisci Formule"));
    auto *l = new QHBoxLayout(this);
    auto *sinistra = new QVBoxLayout;
    ComboCampi = new QComboBox(this);
    for (const RigaQuery &r : righe)
        if (r.Mostra == mostra::Mostrato || r.Mostra == mostra::NonMostrato)
            ComboCampi->addItem(r.Nome);
    // When the current row is not among the offered fields findText gives -1, which leaves the
    // list without a choice.
    ComboCampi->setCurrentIndex(ComboCampi->findText(corrente));
    sinistra->addWidget(ComboCampi);
    ButtonAggiungi = new QPushButton(QStringLiteral("Aggiungi campo alla formula"), this);
    sinistra->addWidget(ButtonAggiungi);
    sinistra->addWidget(new QLabel(QStringLiteral("Formula:"), this));
    EditFormula = new QLineEdit(this);
    sinistra->addWidget(EditFormula);
    sinistra->addWidget(new QLabel(QStringLiteral("Nome campo di risposta:"), this));
    EditNomeRisposta = new QLineEdit(this);
    sinistra->addWidget(EditNomeRisposta);
    sinistra->addStretch();
    sinistra->addLayout(pulsanti(this, ButtonOk, ButtonCancel));
    l->addLayout(sinistra);
    auto *aiuto = new QVBoxLayout;
    for (const char *t :
         {"Operatori", "fra numeri:", "x+y", "x-y", "x/y", "x*y", "fra date:", "x+n", "x-n", "fra stringhe:", "x+y",
          "Funzioni:", "SUM", "COUNT", "MIN", "MAX", "AVG", "UPPER()", "Funzioni procedurali:*", "SOMMAPROG",
          "SUMNOGROUP", "INTEROQXV", "Parametri SOMMAPROG: (CampoDaSommare,CampoOrdinamento1,..CampoOrdinamentoN)",
          "* Le funzioni procedurali non sono implementate avvalendosi del solo motore",
          "SQL. Presentano pertanto dei limiti:", "- Non sono abbinabili ad altre funzioni in una espressione;",
          "- Il campo a cui si applica la funzione procedurale deve risultare", "selezionato;",
          "- In generale si consiglia di usare una funzione procedurale da sola ",
          "nell'ambito di una query e usare altre funzioni nelle query successive."})
        aiuto->addWidget(new QLabel(QString::fromUtf8(t), this));
    l->addLayout(aiuto);
    // The field name goes at the end of the formula, wherever the cursor is; with no field chosen
    // the added text is empty.
    connect(ButtonAggiungi, &QPushButton::clicked, this,
            [this] { EditFormula->setText(EditFormula->text() + ComboCampi->currentText()); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
    EditFormula->setFocus();
}

void TFormuleForm::ok()
{
    // Only the presence of a formula is checked. Its syntax and the answer name are not looked at
    // here, so the code that uses them has to cope with an empty name.
    if (EditFormula->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Formula non impostata!"));
        annulla();
        return;
    }
    conferma();
}

// --- years and months -----------------------------------------------------------------

TRaggMesiForm::TRaggMesiForm(QWidget *owner, const QStringList &campiData) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TRaggMesiForm"));
    setWindowTitle(QStringLiteral("Estrazione anni e mesi"));
    auto *l = new QVBoxLayout(this);
    ButtonSelezione = new QPushButton(QStringLiteral("Selezione campo data"), this);
    l->addWidget(ButtonSelezione);
    ComboCampi = new QComboBox(this);
    ComboCampi->addItems(campiData);
    // A combo box selects its first item when filled; clearing that makes the user choose, and
    // lets ok() recognise a missing choice by the index -1.
    ComboCampi->setCurrentIndex(-1);
    l->addWidget(ComboCampi);
    auto *gruppo = new QGroupBox(QStringLiteral("Dato da estrarre:"), this);
    auto *gl = new QVBoxLayout(gruppo);
    // The two buttons share the group box as parent, which makes them exclude each other. Neither
    // starts checked, so ok() has to test for that.
    RadioAnno = new QRadioButton(QStringLiteral("Anno"), gruppo);
    RadioMese = new QRadioButton(QStringLiteral("Mese"), gruppo);
    gl->addWidget(RadioAnno);
    gl->addWidget(RadioMese);
    l->addWidget(gruppo);
    l->addWidget(new QLabel(QStringLiteral("Nome campo di risposta:"), this));
    EditNomeRisposta = new QLineEdit(this);
    l->addWidget(EditNomeRisposta);
    l->addLayout(pulsanti(this, ButtonOk, ButtonCancel));
    connect(ButtonSelezione, &QPushButton::clicked, this, [this] { ComboCampi->setFocus(); });
    connect(RadioAnno, &QRadioButton::clicked, this, [this] {
        // The suggested name fills only an empty field, so a name typed by the user is kept. It
        // also means that choosing Anno and then Mese leaves "Anno" in place.
        if (EditNomeRisposta->text().isEmpty())
            EditNomeRisposta->setText(QStringLiteral("Anno"));
    });
    connect(RadioMese, &QRadioButton::clicked, this, [this] {
        if (EditNomeRisposta->text().isEmpty())
            EditNomeRisposta->setText(QStringLiteral("Mese"));
    });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
}

void TRaggMesiForm::ok()
{
    // The three checks go from top to bottom of the dialog, and each one returns without closing
    // it, so the user can complete the data and try again.
    if (ComboCampi->currentIndex() < 0) {
        ui::warning(QStringLiteral("Selezionare un campo data!"));
        return;
    }
    if (!RadioAnno->isChecked() && !RadioMese->isChecked()) {
        ui::warning(QStringLiteral("Selezionare il dato da estrarre!"));
        return;
    }
    if (EditNomeRisposta->text().trimmed().isEmpty()) {
        ui::warning(QStringLiteral("Impostare il nome del campo di risposta!"));
        return;
    }
    // Reached only with a field, a part and a name present. The choice between year and month is
    // passed as one flag, true for the year, which is enough because one of the two buttons is
    // checked by now.
    Condizione = CampoAnnoOMese(RadioAnno->isChecked(), ComboCampi->currentText(), EditNomeRisposta->text().trimmed());
    conferma();
}

// --- sum with the current grouping ----------------------------------------------------

TCalcSommaForm::TCalcSommaForm(QWidget *owner, CatalogoQuery &catalogo, const QString &tabella) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TCalcSommaForm"));
    setWindowTitle(QStringLiteral("Inserimento somma"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Campo Da Sommare"), this));
    ComboCampo = new QComboBox(this);
    // The names are collected first and sorted, so the list is alphabetical and does not follow
    // the column order of the table.
    QStringList numerici;
    for (const db::FieldInfo &f : catalogo.colonne(tabella))
        if (TipoNumericoDialoghi(f.kind))
            numerici << f.name;
    numerici.sort();
    ComboCampo->addItems(numerici);
    // Nothing is preselected; until the user chooses, the current text is empty and ok() does
    // nothing.
    ComboCampo->setCurrentIndex(-1);
    l->addWidget(ComboCampo);
    l->addWidget(new QLabel(QStringLiteral("Titolo Somma"), this));
    EditTitolo = new QLineEdit(QStringLiteral("Tot"), this);
    l->addWidget(EditTitolo);
    l->addWidget(new QLabel(QStringLiteral("Il raggruppamento corrente è legato \nal numero di campi evidenziati.\n"
                                           "Otteremo una somma per ogni linea \ndi raggruppamento. Più sono e più \n"
                                           "variano i valori dei campi evidenziati \npiù linee di raggruppamento \n"
                                           "saranno presenti nella rispota \ndella query"),
                            this));
    l->addLayout(pulsanti(this, ButtonOk, ButtonCancel, QStringLiteral("Ok")));
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ok(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
}

void TCalcSommaForm::ok()
{
    // A missing column or title keeps the dialog open without a message, and a title made of
    // blanks counts as missing.
    if (ComboCampo->currentText().isEmpty() || EditTitolo->text().trimmed().isEmpty())
        return;
    conferma();
}

// --- condition editor ---------------------------------------------------------------

TEditCondForm::TEditCondForm(QWidget *owner, const QString &condizione) : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TEditCondForm"));
    setWindowTitle(QStringLiteral("EDITAZIONE CONDIZIONE QUERY"));
    resize(560, 300);
    auto *l = new QVBoxLayout(this);
    MemoCondizione = new QPlainTextEdit(this);
    // The text is cut before the handler below is connected, so opening the dialog with a long
    // condition does not set it off.
    MemoCondizione->setPlainText(condizione.left(LunghezzaCondizione));
    connect(MemoCondizione, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = MemoCondizione->toPlainText();
        if (t.size() > LunghezzaCondizione) {
            // Setting the text raises textChanged again, but the second call finds the text within
            // the limit and stops there. The cursor is moved because setPlainText puts it back at
            // the start.
            MemoCondizione->setPlainText(t.left(LunghezzaCondizione));
            MemoCondizione->moveCursor(QTextCursor::End);
        }
    });
    l->addWidget(MemoCondizione);
    l->addLayout(pulsanti(this, ButtonOk, ButtonCancel));
    // Confirms without a check: an empty condition is a valid answer, and the length is already
    // held by the handler above.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { conferma(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { annulla(); });
}

QString TEditCondForm::Testo() const
{
    QString t = MemoCondizione->toPlainText();
    // Line breaks are removed and not turned into blanks, because a condition is kept as one line.
    // Two words typed on separate lines are joined unless a blank was typed between them.
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

// --- sort and totals -------------------------------------------------------------------

TOrdETotForm::TOrdETotForm(QWidget *owner, const std::vector<db::FieldInfo> &campi, TIBFQuer &helper,
                           const QString &ditta)
    : TDialogoQuery(owner), m_campi(campi), m_h(&helper)
{
    setObjectName(QStringLiteral("TOrdETotForm"));
    setWindowTitle(QStringLiteral("Ordinamento e Totali - Ditta: ") + ditta);
    auto *l = new QGridLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Chiave di ordinamento:"), this), 0, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Campi con totali alla fine:"), this), 0, 2, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Campi disponibili:"), this), 1, 0);
    l->addWidget(new QLabel(QStringLiteral("Chiave:"), this), 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Campi numerici:"), this), 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Campi con totali:"), this), 1, 3);
    ListDisponibili = new QListWidget(this);
    ListChiave = new QListWidget(this);
    ListNumerici = new QListWidget(this);
    ListTotali = new QListWidget(this);
    l->addWidget(ListDisponibili, 2, 0);
    l->addWidget(ListChiave, 2, 1);
    l->addWidget(ListNumerici, 2, 2);
    l->addWidget(ListTotali, 2, 3);
    auto *gruppo = new QGroupBox(QStringLiteral("Criterio di ordinamento:"), this);
    auto *gl = new QHBoxLayout(gruppo);
    RadioCrescente = new QRadioButton(QStringLiteral("Crescente"), gruppo);
    RadioDecrescente = new QRadioButton(QStringLiteral("Decrescente"), gruppo);
    gl->addWidget(RadioCrescente);
    gl->addWidget(RadioDecrescente);
    l->addWidget(gruppo, 3, 0, 1, 2);
    auto *b = new QHBoxLayout;
    ButtonAggiorna = new QPushButton(QStringLiteral("&Aggiorna"), this);
    ButtonChiudi = new QPushButton(QStringLiteral("Ch&iudi"), this);
    b->addStretch();
    b->addWidget(ButtonAggiorna);
    b->addWidget(ButtonChiudi);
    l->addLayout(b, 3, 2, 1, 2);

    // Items carry their column number.
    auto voce = [](QListWidget *lista, const QString &nome, int colonna) {
        // Giving the list as parent both adds the item and makes the list its owner.
        auto *i = new QListWidgetItem(nome, lista);
        // The column number travels with the item when it changes list. Names could not serve for
        // this, since two columns of a result may have the same one.
        i->setData(Qt::UserRole, colonna);
    };
    std::vector<std::pair<int, int>> chiave; // place, column
    bool discendente = false;
    for (int c = 0; c < int(m_campi.size()); ++c) {
        const db::FieldInfo &f = m_campi[size_t(c)];
        const int codice = m_h->codice(c);
        // One descending code is enough to open the dialog as descending, the same rule that
        // RigheOrderBy follows.
        if (codice > 9999)
            discendente = true;
        // A column already in the key is gathered with its place and listed later; the others are
        // available, except memo and blob columns, which are not offered for sorting.
        const int posto = TIBFQuer::EstraiPosizioneOrdinamento(codice);
        if (posto > 0)
            chiave.emplace_back(posto, c);
        else if (f.kind != db::FieldKind::Memo && f.kind != db::FieldKind::Blob)
            voce(ListDisponibili, f.name, c);
        // The totals side does not depend on the key side, so a numeric column shows in one list
        // of each pair.
        if (m_h->ControlloSuTotali(c))
            voce(ListTotali, f.name, c);
        else if (TipoNumericoDialoghi(f.kind))
            voce(ListNumerici, f.name, c);
    }
    // The columns were met in result order, while the key has to show in order of place. With
    // codes 200 and 100 on columns 0 and 1 the pairs (2,0) and (1,1) are sorted into column 1,
    // then column 0.
    std::stable_sort(chiave.begin(), chiave.end());
    for (const auto &[posto, c] : chiave)
        voce(ListChiave, m_campi[size_t(c)].name, c);
    (discendente ? RadioDecrescente : RadioCrescente)->setChecked(true);

    // The four lists share one handler, and the captured list tells sposta where the item leaves
    // from.
    for (QListWidget *lista : {ListDisponibili, ListChiave, ListNumerici, ListTotali})
        connect(lista, &QListWidget::itemDoubleClicked, this,
                [this, lista](QListWidgetItem *i) { sposta(lista, lista->row(i)); });
    connect(ButtonAggiorna, &QPushButton::clicked, this, [this] { aggiorna(); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { annulla(); });
}

void TOrdETotForm::sposta(QListWidget *da, int riga)
{
    if (riga < 0 || riga >= da->count())
        return;
    // The lists work in pairs, available with key and numeric with totals, so a double click moves
    // an item to its partner and a second one brings it back.
    QListWidget *a = da == ListDisponibili ? ListChiave
                     : da == ListChiave    ? ListDisponibili
                     : da == ListNumerici  ? ListTotali
                                           : ListNumerici;
    // The key holds 31 columns at most: with 31 in it the next is refused. It is the same limit as
    // the places 1 to 31 that RigheOrderBy reads, where a thirty-second would be lost.
    if (a == ListChiave && ListChiave->count() > 30) {
        ui::warning(QStringLiteral("Attenzione: Troppi campi in Chiave di ordinamento"));
        return;
    }
    // takeItem gives up the ownership that addItem hands to the other list. The item lands at the
    // end, so the order of the double clicks is the order of the sort key.
    a->addItem(da->takeItem(riga));
}

void TOrdETotForm::aggiorna()
{
    // Codes are rewritten for each result column, not just the moved ones, so that a column taken
    // out of the key or the totals loses its old marks. Until this runs the helper is untouched,
    // and closing with Chiudi leaves the old codes in force.
    for (int c = 0; c < int(m_campi.size()); ++c) {
        // The code is edited as five digits and the last, the grouping style, is kept as it was. A
        // column with code 10202 that is now third in an ascending key and has a total goes
        // through "00002" and "00302" to "00312", stored as 312.
        QString s = (QStringLiteral("00000") + QString::number(m_h->codice(c))).right(5);
        s[0] = QLatin1Char('0');
        s[1] = s[2] = QLatin1Char('0');
        for (int k = 0; k < ListChiave->count(); ++k)
            if (ListChiave->item(k)->data(Qt::UserRole).toInt() == c) {
                // The place is the row in the list counted from 1 and padded to two digits,
                // because it fills two fixed positions: row 2 gives "03".
                const QString posto = QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
                // The descending mark is written on the key columns alone; with an empty key the
                // choice of direction is not kept.
                s[0] = RadioDecrescente->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
                s[1] = posto[0];
                s[2] = posto[1];
            }
        s[3] = QLatin1Char('0');
        for (int k = 0; k < ListTotali->count(); ++k)
            if (ListTotali->item(k)->data(Qt::UserRole).toInt() == c)
                s[3] = QLatin1Char('1');
        m_h->setCodice(c, s.toInt());
    }
    conferma();
}

// --- sum of a column ----------------------------------------------------------------------

TSommaForm::TSommaForm(QWidget *owner, RisultatoQuery &risultato) : TDialogoQuery(owner), m_r(&risultato)
{
    setObjectName(QStringLiteral("TSommaForm"));
    setWindowTitle(QStringLiteral("Calcolo somma"));
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Selezionare il campo da sommare:"), this));
    ComboCampo = new QComboBox(this);
    for (int c = 0; c < int(risultato.campi().size()); ++c)
        if (TipoNumericoDialoghi(risultato.campi()[size_t(c)].kind)) {
            ComboCampo->addItem(risultato.campi()[size_t(c)].name);
            // Runs in step with the items of the list: entry i holds the result column of item i,
            // since the columns that are not numeric are skipped.
            m_colonne.push_back(c);
        }
    ComboCampo->setCurrentIndex(-1);
    l->addWidget(ComboCampo);
    l->addLayout(pulsanti(this, ButtonCalcola, ButtonChiudi, QStringLiteral("&Calcola somma"),
                          QStringLiteral("Chiudi")));
    // The guard surrounds the calculation because calcola throws the engine's error again.
    connect(ButtonCalcola, &QPushButton::clicked, this, [this] { ui::guard([this] { calcola(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { annulla(); });
}

void TSommaForm::calcola()
{
    const int i = ComboCampo->currentIndex();
    // Covers the start, when nothing is chosen and the index is -1.
    if (i < 0 || size_t(i) >= m_colonne.size())
        return;
    const int colonna = m_colonne[size_t(i)];
    QVariant totale;
    // The sum may have to read many rows, so it runs under a wait that can be cancelled: the
    // connection lets the engine's work be stopped, and the interrompi flag ends a read between
    // rows. The result is written through the reference and looked at only after the two tests
    // below.
    const EsitoAttesa esito = EseguiConAnnulla(this, m_r->connessione(), QStringLiteral("Calcolo della somma in corso..."),
                                               [&] { totale = m_r->sommaColonna(colonna); }, &m_r->interrompi);
    // Tested before the error, so a run the user cancelled ends without a message even if it also
    // carries an error.
    if (esito.annullato)
        return;
    if (esito.errore)
        std::rethrow_exception(esito.errore);
    QString testo;
    // An exact column arrives as Importo and is formatted from it directly, without passing
    // through a double, which could not hold every decimal amount exactly. Real columns take the
    // other branch.
    if (totale.userType() == qMetaTypeId<platform::Importo>()) {
        const platform::Importo t = totale.value<platform::Importo>();
        testo = t == platform::Importo() ? QString() : t.format(QStringLiteral("#,##0.00"));
    } else {
        testo = FormattaNumeroDueDecimali(totale.toDouble());
    }
    ui::information(testo);
}

} // namespace querytool
