/*
 * Builds the search dialog of a grid: a text or one or two dates, a comparison type, an upper-case
 * option, a sort order and a search over all fields. It runs no query itself: edits, buttons and
 * keys become the signals testoCambiato, esegui, invio and annulla, and whoever listens reads the
 * choices back through the getters. The constructor sets up text mode; modoData and
 * soloTipiNumerici then adapt the dialog to a date or numeric column. Ticking EditGenerica passes
 * through setGenerica, which sets m_genericUsed, and that flag changes how both typing and the
 * event filter behave.
 */
#include "framework/grid/TRQXVGridForm.h"

#include "framework/grid/GridSql.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace grid {

TRQXVGridForm::TRQXVGridForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRQXVGridForm"));
    setModal(true);
    auto *lay = new QVBoxLayout(this);

    Label1 = new QLabel(QStringLiteral("Stringa di ricerca"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lay->addWidget(Label1);

    auto *textRow = new QHBoxLayout;
    EditStringa = new QLineEdit(this);
    EditStringa->setObjectName(QStringLiteral("EditStringa"));
    EditData1 = new TEditData(this);
    EditData1->setObjectName(QStringLiteral("EditData1"));
    EditData1->setMaxLength(10);
    EditData1->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    EditData1->hide();
    Label2 = new QLabel(QStringLiteral("e (facoltativo):"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    EditData2 = new TEditData(this);
    EditData2->setObjectName(QStringLiteral("EditData2"));
    EditData2->setMaxLength(10);
    EditData2->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    EditData2->hide();
    ButtonAggRete = new QPushButton(QStringLiteral("&+"), this);
    ButtonAggRete->setObjectName(QStringLiteral("ButtonAggRete"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could click this
    // one.
    ButtonAggRete->setAutoDefault(false);
    ButtonAggRete->setMaximumWidth(28);
    textRow->addWidget(EditStringa);
    textRow->addWidget(EditData1);
    textRow->addWidget(Label2);
    textRow->addWidget(EditData2);
    textRow->addWidget(ButtonAggRete);
    lay->addLayout(textRow);

    EditTipoRicerca = new QGroupBox(QStringLiteral(" Tipo ricerca "), this);
    EditTipoRicerca->setObjectName(QStringLiteral("EditTipoRicerca"));
    auto *tl = new QGridLayout(EditTipoRicerca);
    m_tipi = new QButtonGroup(this);
    const QStringList tipi{QStringLiteral(">="), QStringLiteral("LIKE %%"), QStringLiteral("LIKE %")};
    for (int i = 0; i < tipi.size(); ++i) {
        auto *b = new QRadioButton(tipi[i], EditTipoRicerca);
        // The button id equals its position in m_tipoButtons: 0 is ">=", 1 is "LIKE %%", 2 is
        // "LIKE %". tipoRicerca returns this id, so reordering the texts changes what callers get.
        m_tipi->addButton(b, i);
        m_tipoButtons << b;
        tl->addWidget(b, 0, i);
    }
    m_tipoButtons[0]->setChecked(true);
    lay->addWidget(EditTipoRicerca);

    EditUpper = new QCheckBox(QStringLiteral("Upper"), this);
    EditUpper->setObjectName(QStringLiteral("EditUpper"));
    EditUpper->setChecked(true);
    lay->addWidget(EditUpper);

    EditOrdinamento = new QGroupBox(QStringLiteral(" Tipo ordinamento "), this);
    EditOrdinamento->setObjectName(QStringLiteral("EditOrdinamento"));
    auto *ol = new QGridLayout(EditOrdinamento);
    m_ordini = new QButtonGroup(this);
    const QStringList ordini{QStringLiteral("No"), QStringLiteral("Cresc."), QStringLiteral("Decres.")};
    for (int i = 0; i < ordini.size(); ++i) {
        auto *b = new QRadioButton(ordini[i], EditOrdinamento);
        m_ordini->addButton(b, i);
        ol->addWidget(b, 0, i);
        // Id 1, "Cresc.", is the starting order, so ordinamento() returns 1 until something else
        // is chosen.
        if (i == 1)
            b->setChecked(true);
    }
    lay->addWidget(EditOrdinamento);

    auto *bottom = new QHBoxLayout;
    EditGenerica = new QCheckBox(QStringLiteral("Generica"), this);
    EditGenerica->setObjectName(QStringLiteral("EditGenerica"));
    EditGenerica->setEnabled(false);
    ButtonEsegui = new QPushButton(QStringLiteral("Esegui"), this);
    ButtonEsegui->setObjectName(QStringLiteral("ButtonEsegui"));
    ButtonEsegui->setEnabled(false);
    ButtonEsegui->setAutoDefault(false);
    bottom->addWidget(EditGenerica);
    bottom->addStretch();
    bottom->addWidget(ButtonEsegui);
    lay->addLayout(bottom);

    resize(262, 183);

    // A quote typed or pasted is shown, and searched, as the acute accent.
    connect(EditStringa, &QLineEdit::textChanged, this, [this](const QString &t) {
        const QString s = searchText(t);
        if (s != t) {
            // setText moves the cursor to the end, so the position is saved first and a correction
            // in the middle of the text leaves the user where they were typing.
            const int pos = EditStringa->cursorPosition();
            EditStringa->setText(s);
            EditStringa->setCursorPosition(pos);
            return; // setText comes back here with the clean text
        }
        // The flag stays set after the all-fields search is switched off, so from its first use
        // on, typing emits nothing and the search has to be started with a button.
        if (!m_genericUsed)
            emit testoCambiato();
    });
    connect(ButtonAggRete, &QPushButton::clicked, this, [this] { emit testoCambiato(); });
    connect(ButtonEsegui, &QPushButton::clicked, this, [this] { emit esegui(); });
    connect(EditGenerica, &QCheckBox::toggled, this, [this](bool on) { setGenerica(on); });
    EditStringa->installEventFilter(this);
    EditData1->installEventFilter(this);
    EditData2->installEventFilter(this);
}

int TRQXVGridForm::tipoRicerca() const
{
    return m_tipi->checkedId();
}

void TRQXVGridForm::setTipoRicerca(int i)
{
    // button() returns null for an unknown id, so an out-of-range value leaves the current choice
    // as it is. The same holds for 2 once soloTipiNumerici has removed that button.
    if (auto *b = m_tipi->button(i))
        b->setChecked(true);
}

int TRQXVGridForm::ordinamento() const
{
    return m_ordini->checkedId();
}

void TRQXVGridForm::setOrdinamento(int i)
{
    if (auto *b = m_ordini->button(i))
        b->setChecked(true);
}

// Leaves only ">=" and "LIKE %%". The current type is read first, because removing the checked
// button from the group would make checkedId() return -1. A second call finds no third button and
// just checks the current choice again.
void TRQXVGridForm::soloTipiNumerici()
{
    const int cur = tipoRicerca();
    QRadioButton *third = m_tipoButtons.value(2);
    if (third) {
        m_tipi->removeButton(third);
        third->hide();
        // Deletion waits for the event loop, so the pointer is also taken out of the list here to
        // keep it from dangling.
        third->deleteLater();
        m_tipoButtons.removeAt(2);
    }
    // "LIKE %%" is kept and everything else falls back to ">=": 1 stays 1, while 0 and 2 give 0.
    m_tipoButtons[cur == 1 ? 1 : 0]->setChecked(true);
}

void TRQXVGridForm::modoData()
{
    EditStringa->hide();
    EditData1->show();
    EditData2->show();
    Label2->show();
    Label1->setText(QStringLiteral("Inserisci una data compresa tra:"));
    EditTipoRicerca->hide();
    // Comes after the hide and show calls, since hiding a focused field hands its focus to another
    // widget.
    EditData1->setFocus();
}

bool TRQXVGridForm::generica() const
{
    return EditGenerica->isChecked();
}

// Runs from the check box's toggled signal, which fires only on a change, so on and off alternate.
// A direct call must keep that alternation: two calls with true would save the all-fields title as
// the caption to restore.
void TRQXVGridForm::setGenerica(bool on)
{
    if (on) {
        m_genericUsed = true;
        EditStringa->show();
        EditData1->hide();
        EditTipoRicerca->setEnabled(false);
        EditUpper->setEnabled(false);
        ButtonAggRete->setEnabled(false);
        EditOrdinamento->setEnabled(false);
        ButtonEsegui->setEnabled(true);
        m_savedCaption = windowTitle();
        setWindowTitle(QStringLiteral("Ricerca su TUTTI i campi"));
    } else {
        setWindowTitle(m_savedCaption);
        EditTipoRicerca->setEnabled(true);
        EditUpper->setEnabled(true);
        ButtonAggRete->setEnabled(true);
        EditOrdinamento->setEnabled(true);
        ButtonEsegui->setEnabled(false);
    }
}

bool TRQXVGridForm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && (o == EditStringa || o == EditData1 || o == EditData2)) {
        // Once the all-fields search has been used, keys in the text field take the normal dialog
        // route, so Enter there no longer emits invio and Escape closes without annulla.
        if (o == EditStringa && m_genericUsed)
            return QDialog::eventFilter(o, e);
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The dialog stays open here; closing it is left to the receiver of invio. Returning
            // true keeps the key from reaching the field and the dialog.
            emit invio();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            // Emitted before the dialog closes, so directly connected slots still find it open.
            // Returning true afterwards stops QDialog from handling the same Escape and rejecting
            // again.
            emit annulla();
            QDialog::reject();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace grid
