/*
 * Builds and fills the form that edits one account of the chart at level 0 (mastro), 1 (conto) or
 * 2 (sottoconto). Inizializza creates the widgets and hides those the level does not need.
 * SettaPerInserimento or SettaPerEditazione then loads a record, and Valori turns the fields back
 * into column assignments. Both loaders fill the code parts before they refresh the descriptions
 * of the upper levels, because EditCodiceChange reads those parts from the fields.
 */
#include "ledger/windows/TContiEdit2Frame.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/session/DatabaseOpen.h"
#include "framework/widgets/Campi.h"
#include "ledger/PianoDeiConti.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/CampiConti.h"
#include "platform/core/Formats.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ledger {

using namespace conti;

namespace {

QPushButton *didascalia(QWidget *p, const QString &nome, const QString &testo)
{
    return BottoneDidascalia(p, testo, nullptr, nome);
}

} // namespace

// The loaders select a nature by comparing these full texts with what DecodificaNatConto returns,
// so a text worded differently here would no longer be found and the combo would show no choice.
QStringList NatureConti()
{
    return {"CO - Conto d'ordine", "EC - Economico Costo", "ER - Economico Ricavo", "PA - Patrimoniale Attivo",
            "PP - Patrimoniale Passivo"};
}

// --- edit frame -------------------------------------------------------------------

TContiEdit2Frame::TContiEdit2Frame(QWidget *parent, int livello) : tablewindows::TTabellaContabileEdit2Frame(parent), Livello(livello)
{
    setObjectName("ContiEditFrame2");
}

// The constructor creates no widget, so this has to run before the other methods use the fields.
void TContiEdit2Frame::Inizializza()
{
    auto *g = new QGridLayout(Contenuto);
    EditCodice = soloLettura(Contenuto, "EditCodice", 120);
    EditMastro = soloLettura(Contenuto, "EditMastro", 50);
    StaticMastro = statico(Contenuto, "StaticMastro");
    EditConto = soloLettura(Contenuto, "EditConto", 50);
    StaticConto = statico(Contenuto, "StaticConto");
    EditSottoconto = soloLettura(Contenuto, "EditSottoconto", 80);
    EditUltimoAggiornamento = soloLettura(Contenuto, "EditUltimoAggiornamento", 100);
    EditDescrizione = new QLineEdit(Contenuto);
    EditDescrizione->setObjectName("EditDescrizione");
    // Qt applies this limit to text set from code as well as to typed text.
    EditDescrizione->setMaxLength(30);
    PanelNatura = new QWidget(Contenuto);
    PanelNatura->setObjectName("PanelNatura");
    auto *pn = new QHBoxLayout(PanelNatura);
    pn->setContentsMargins(0, 0, 0, 0);
    ComboNatura = new QComboBox(PanelNatura);
    ComboNatura->setObjectName("ComboNatura");
    ComboNatura->addItems(NatureConti());
    pn->addWidget(ComboNatura);
    pn->addStretch(1);
    ButtonMastro = didascalia(Contenuto, "ButtonMastro", "Mastro");
    ButtonConto = didascalia(Contenuto, "ButtonConto", "Conto");
    ButtonSottoconto = didascalia(Contenuto, "ButtonSottoconto", "Sottoconto");
    ButtonDescrizione = didascalia(Contenuto, "ButtonDescrizione", "Descrizione");
    // Each caption puts the focus on its field; the sottoconto's on the conto.
    connect(ButtonMastro, &QPushButton::clicked, EditMastro, [this] { EditMastro->setFocus(); });
    connect(ButtonConto, &QPushButton::clicked, EditConto, [this] { EditConto->setFocus(); });
    connect(ButtonSottoconto, &QPushButton::clicked, EditConto, [this] { EditConto->setFocus(); });
    connect(ButtonDescrizione, &QPushButton::clicked, EditDescrizione, [this] { EditDescrizione->setFocus(); });

    // The row number advances in the last addWidget of each row, so a widget added to a row must
    // come before the call that holds r++.
    int r = 0;
    g->addWidget(new QLabel("Codice", Contenuto), r, 0);
    g->addWidget(EditCodice, r++, 1);
    g->addWidget(ButtonMastro, r, 0);
    g->addWidget(EditMastro, r, 1);
    g->addWidget(StaticMastro, r++, 2);
    g->addWidget(ButtonConto, r, 0);
    g->addWidget(EditConto, r, 1);
    g->addWidget(StaticConto, r++, 2);
    g->addWidget(ButtonSottoconto, r, 0);
    g->addWidget(EditSottoconto, r++, 1);
    g->addWidget(ButtonDescrizione, r, 0);
    g->addWidget(EditDescrizione, r++, 1, 1, 2);
    g->addWidget(new QLabel("Natura", Contenuto), r, 0);
    g->addWidget(PanelNatura, r++, 1, 1, 2);
    g->addWidget(new QLabel("Ultimo agg.:", Contenuto), r, 0);
    g->addWidget(EditUltimoAggiornamento, r++, 1);
    // Here r is 7, one past the last used row, so the empty row takes the spare height and the
    // fields stay together at the top.
    g->setRowStretch(r, 1);
    g->setColumnStretch(2, 1);

    // A mastro has no upper level: its own code stays visible, while the description label and
    // everything about the lower levels go.
    if (Livello == 0)
        for (QWidget *w : {static_cast<QWidget *>(StaticMastro), static_cast<QWidget *>(ButtonConto),
                           static_cast<QWidget *>(EditConto), static_cast<QWidget *>(StaticConto),
                           static_cast<QWidget *>(ButtonSottoconto), static_cast<QWidget *>(EditSottoconto)})
            w->hide();
    // A conto still shows its mastro with the description. Its own description is the editable
    // field, so only the label beside its code is hidden. Level 2 hides nothing.
    if (Livello == 1)
        for (QWidget *w : {static_cast<QWidget *>(StaticConto), static_cast<QWidget *>(ButtonSottoconto),
                           static_cast<QWidget *>(EditSottoconto)})
            w->hide();
    // Below a mastro the nature can be seen but not chosen. A disabled combo keeps its selection,
    // so Valori still writes the nature that was loaded.
    if (Livello > 0) {
        ComboNatura->setEnabled(false);
        ComboNatura->setFocusPolicy(Qt::NoFocus);
    }
    QWidget::setTabOrder(ComboNatura, EditDescrizione);
    connect(EditCodice, &QLineEdit::textChanged, this, [this] { ui::guard([this] { EditCodiceChange(); }); });
}

void TContiEdit2Frame::AbilitaControlli(bool a)
{
    // The base call comes first, so for these two captions the state set here is the one that
    // remains.
    TTabellaEdit2Frame::AbilitaControlli(a);
    ButtonMastro->setEnabled(a);
    ButtonConto->setEnabled(a);
}

QWidget *TContiEdit2Frame::PrimoControllo()
{
    // Below level 0 the combo is disabled and cannot take the focus, so editing starts from the
    // description.
    return Livello == 0 ? static_cast<QWidget *>(ComboNatura) : EditDescrizione;
}

void TContiEdit2Frame::EditCodiceChange()
{
    // Both labels are emptied first, so a lookup that fails or does not apply to the level leaves
    // no description of an earlier account. At level 2 the conto is looked up by the joined code:
    // mastro 10 and conto 020 are searched as 10020.
    StaticMastro->clear();
    StaticConto->clear();
    QString t;
    db::Database &d = DataModule->Archivio();
    if (Livello >= 1 && !EditMastro->text().isEmpty() && descrizioneConto(d, EditMastro->text(), 1, t))
        StaticMastro->setText(t);
    if (Livello == 2 && !EditMastro->text().isEmpty() && !EditConto->text().isEmpty() &&
        descrizioneConto(d, EditMastro->text() + EditConto->text(), 2, t))
        StaticConto->setText(t);
}

void TContiEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : {EditCodice, EditDescrizione, EditMastro, EditConto, EditSottoconto, EditUltimoAggiornamento})
        e->clear();
    ComboNatura->setCurrentIndex(-1);
    // When the chart already holds a row under this key, its code parts, nature and date are
    // shown, while the description stays empty for the user to type. Without such a row only the
    // code is filled.
    if (const auto c = ledger::PianoDeiConti(DataModule->Archivio()).Leggi(chiave)) {
        EditMastro->setText(c->mastro);
        // findText gives -1 for a text that is not in the list, which leaves the combo without a
        // choice; Valori then omits the nature.
        ComboNatura->setCurrentIndex(ComboNatura->findText(TDataModuleQuadrel::DecodificaNatConto(c->natura)));
        if (!c->dataUltimoAggiornamento.isNull())
            EditUltimoAggiornamento->setText(fmt::dateToStr(c->dataUltimoAggiornamento));
        EditConto->setText(c->conto);
        EditSottoconto->setText(c->sottoconto);
    }
    // Set after the parts, because its textChanged handler reads EditMastro and EditConto.
    EditCodice->setText(chiave);
    EditCodiceChange();
}

void TContiEdit2Frame::SettaPerEditazione(const TRigaCorrente &r)
{
    EditUltimoAggiornamento->setText(r.testo("DATAULTIMOAGGIORNAMENTO"));
    EditMastro->setText(r.testo("MASTRO"));
    ComboNatura->setCurrentIndex(ComboNatura->findText(TDataModuleQuadrel::DecodificaNatConto(r.testo("NATURA"))));
    EditDescrizione->setText(r.testo("DESCRIZIONE"));
    EditConto->setText(r.testo("CONTO"));
    EditSottoconto->setText(r.testo("SOTTOCONTO"));
    EditCodice->setText(r.testo("CODICE"));
    // setText emits textChanged only when the text differs, so loading the same code again would
    // not refresh the descriptions without this call.
    EditCodiceChange();
}

std::vector<TAssegnazione> TContiEdit2Frame::Valori()
{
    // The date comes from the database when the row is written; the text in
    // EditUltimoAggiornamento is never saved. CODICE is not among the values, so saving cannot
    // rename the account.
    std::vector<TAssegnazione> valori{
        AssegnaEspressione("DATAULTIMOAGGIORNAMENTO", "CURRENT_DATE"),
        AssegnaTesto("MASTRO", EditMastro->text()),
    };
    // The list shows no nature for a stored one it does not hold: with none
    // chosen (nor choosable, under a mastro) the stored nature stays.
    if (ComboNatura->currentIndex() >= 0)
        valori.push_back(AssegnaTesto("NATURA", TDataModuleQuadrel::CodificaNatConto(ComboNatura->currentText())));
    valori.push_back(AssegnaTesto("CONTO", EditConto->text()));
    valori.push_back(AssegnaTesto("SOTTOCONTO", EditSottoconto->text()));
    valori.push_back(AssegnaTestoLibero("DESCRIZIONE", EditDescrizione->text()));
    return valori;
}

} // namespace ledger
