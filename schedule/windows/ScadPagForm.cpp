/*
 * Edits the payment instalments of one document and stores them as a whole. mostraTestata() fills
 * the header from m_info and loads the stored instalments into m_righe, the in-memory list behind
 * the grid; generated ones are appended to the same list. The editors show the row at m_corrente:
 * a change in them sets m_inModifica, and posta() writes it back before another row is shown or
 * the list is stored. m_mostrando mutes the signals raised while the code itself fills the
 * widgets. Edits reach the database only through memorizza(), which checks the rows, asks the user
 * and writes in one transaction.
 */
#include "schedule/windows/ScadPagForm.h"
#include "framework/dbutil/Descrizioni.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "journal/Regole.h"
#include "ledger/NoLinea.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/ReadScope.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/CalcoloScadenze.h"
#include "schedule/TScritturaScadenze.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace schedule {

namespace {

// A larghezza of 0 sets no fixed width, so the layout decides how wide the field becomes.
QLineEdit *solaLettura(QWidget *parent, int larghezza = 0)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    if (larghezza > 0)
        e->setFixedWidth(larghezza);
    return e;
}

// An invalid date gives an empty text, which is how a missing date appears in the header, the grid
// and the editor.
QString testoData(const QDate &d) { return d.isValid() ? fmt::formatDate(d, QStringLiteral("dd/mm/yyyy")) : QString(); }

// A whole number typed in a field; nothing for an empty or other text.
std::optional<qint64> numero(const QString &testo)
{
    // toLongLong() also clears ok for a number beyond 64 bits. " 12 " gives 12 and "12a" gives
    // nothing; a negative number is accepted here, so the callers check the range they need.
    bool ok = false;
    const qint64 n = testo.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// The order must match the header labels and the larghezze array in costruisci(), which are both
// filled by position. NumColonne stays last because it serves as the column count.
enum Colonna { ColRata, ColScadenza, ColImporto, ColNsBanca, ColNote, ColRichPag, ColPagato, ColContab, NumColonne };

} // namespace

TScadPagForm::TScadPagForm(QWidget *owner, TTabXForm *session, const TDocumentoScadenze &info)
    : QDialog(owner), m_session(session), m_info(info)
{
    setObjectName(QStringLiteral("TScadPagForm"));
    setWindowTitle(QStringLiteral("Scadenze pagamenti - Utente: ") + session->GetNomeUser()
                   + QStringLiteral(" - Ditta: ") + session->DittaCorrente);
    dialogs::CaricaIcona(this, QStringLiteral("Grafica\\SCADPAG.ICO"));
    // The data module comes first: the setting below and mostraTestata() both ask it whether there
    // is a connection.
    m_dm = new TDataModuleScadPagF(this, session);
    m_codPersAlternativo = m_dm->Connesso()
                           && session->ValoreTabX(QStringLiteral("AbilitaCodPersAlternativo"), false) == "1";
    // The widgets must exist before mostraTestata() writes into them, and their signals are
    // already connected by then, so filling the fields can start the bank timers.
    costruisci();
    mostraTestata();
}

TScadPagForm::~TScadPagForm() = default;

// Builds the widgets top to bottom and then connects them. It runs once, from the constructor, and
// leaves the values and the input mode to mostraTestata().
void TScadPagForm::costruisci()
{
    auto *principale = new QVBoxLayout(this);

    // --- document ----------------------------------------------------------
    auto *testata = new QGroupBox(QStringLiteral(" Documento "), this);
    auto *g = new QGridLayout(testata);
    EditDataDocumento = solaLettura(testata, 90);
    EditNumeroDocumento = solaLettura(testata, 110);
    EditLineaDocumento = solaLettura(testata, 90);
    EditIDDocumento = solaLettura(testata, 80);
    g->addWidget(new QLabel(QStringLiteral("Data doc."), testata), 0, 0);
    g->addWidget(EditDataDocumento, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("N° doc."), testata), 0, 2);
    g->addWidget(EditNumeroDocumento, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Linea"), testata), 0, 4);
    g->addWidget(EditLineaDocumento, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("ID doc."), testata), 0, 6);
    g->addWidget(EditIDDocumento, 0, 7);
    // Radio buttons under the same parent exclude one another, so this pair and the four payment
    // states further down each get a group box of their own.
    RadioTipoDoc = new QGroupBox(QStringLiteral(" Tipo doc. "), testata);
    auto *rt = new QHBoxLayout(RadioTipoDoc);
    RadioFattura = new QRadioButton(QStringLiteral("Fattura"), RadioTipoDoc);
    RadioNotaCredito = new QRadioButton(QStringLiteral("Nota cred."), RadioTipoDoc);
    rt->addWidget(RadioFattura);
    rt->addWidget(RadioNotaCredito);
    g->addWidget(RadioTipoDoc, 0, 8, 2, 2);

    ButtonCodicePersona = new QPushButton(QStringLiteral("Cliente"), testata);
    // The button only serves as a caption here: it stays disabled, and mostraTestata() changes its
    // text to suit a customer or a supplier.
    ButtonCodicePersona->setEnabled(false);
    EditCodicePersona = solaLettura(testata, 110);
    MemoRagSocPersona = new QPlainTextEdit(testata);
    MemoRagSocPersona->setReadOnly(true);
    MemoRagSocPersona->setFixedHeight(40);
    g->addWidget(ButtonCodicePersona, 1, 0);
    g->addWidget(EditCodicePersona, 1, 1, 1, 2);
    g->addWidget(MemoRagSocPersona, 1, 3, 1, 5);
    LabelCodicePersonaAlternativo = new QLabel(QStringLiteral("CLI. SCAD. ALT.:"), testata);
    LabelCodicePersonaAlternativo->setStyleSheet(QStringLiteral("background-color: yellow;"));
    EditCodicePersonaAlternativo = solaLettura(testata, 110);
    g->addWidget(LabelCodicePersonaAlternativo, 2, 0);
    g->addWidget(EditCodicePersonaAlternativo, 2, 1, 1, 2);
    // The pair stays hidden unless mostraTestata() finds an alternative code. documento() later
    // reads the hidden state to tell whether there is one.
    LabelCodicePersonaAlternativo->hide();
    EditCodicePersonaAlternativo->hide();

    EditCodicePagamento = solaLettura(testata, 60);
    EditDescrizionePagamento = solaLettura(testata);
    EditCodiceTipoPagamento = solaLettura(testata, 60);
    EditDescrizioneTipoPagamento = solaLettura(testata);
    g->addWidget(new QLabel(QStringLiteral("Pagamento"), testata), 3, 0);
    g->addWidget(EditCodicePagamento, 3, 1);
    g->addWidget(EditDescrizionePagamento, 3, 2, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Tipo pag."), testata), 3, 5);
    g->addWidget(EditCodiceTipoPagamento, 3, 6);
    g->addWidget(EditDescrizioneTipoPagamento, 3, 7, 1, 3);

    EditCodiceBanca = solaLettura(testata, 60);
    EditDescrizioneBanca = solaLettura(testata);
    EditABI = solaLettura(testata, 70);
    EditCAB = solaLettura(testata, 70);
    g->addWidget(new QLabel(QStringLiteral("Banca"), testata), 4, 0);
    g->addWidget(EditCodiceBanca, 4, 1);
    g->addWidget(EditDescrizioneBanca, 4, 2, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("ABI"), testata), 4, 5);
    g->addWidget(EditABI, 4, 6);
    g->addWidget(new QLabel(QStringLiteral("CAB"), testata), 4, 7);
    g->addWidget(EditCAB, 4, 8);

    EditNContoCorrente = solaLettura(testata, 140);
    EditCIN = solaLettura(testata, 40);
    EditCodiceIBAN = solaLettura(testata, 260);
    g->addWidget(new QLabel(QStringLiteral("N° c/c"), testata), 5, 0);
    g->addWidget(EditNContoCorrente, 5, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("CIN"), testata), 5, 3);
    g->addWidget(EditCIN, 5, 4);
    g->addWidget(new QLabel(QStringLiteral("IBAN"), testata), 5, 5);
    g->addWidget(EditCodiceIBAN, 5, 6, 1, 4);

    EditTotaleImposta = solaLettura(testata, 110);
    EditTotaleDocumento = solaLettura(testata, 110);
    EditDecorrenza = solaLettura(testata, 90);
    EditTotaleImposta->setAlignment(Qt::AlignRight);
    EditTotaleDocumento->setAlignment(Qt::AlignRight);
    g->addWidget(new QLabel(QStringLiteral("Tot. imposta"), testata), 6, 0);
    g->addWidget(EditTotaleImposta, 6, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Tot. documento"), testata), 6, 3);
    g->addWidget(EditTotaleDocumento, 6, 4, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Decorrenza"), testata), 6, 6);
    g->addWidget(EditDecorrenza, 6, 7);
    principale->addWidget(testata);

    // --- proposal of our bank -----------------------------------------------------
    auto *proposta = new QHBoxLayout;
    ButtonNsBanca1 = new QPushButton(QStringLiteral("Ns. &Banca"), this);
    EditNsBanca1 = new QLineEdit(this);
    EditNsBanca1->setFixedWidth(70);
    EditNsBancaDescr1 = solaLettura(this, 320);
    proposta->addWidget(ButtonNsBanca1);
    proposta->addWidget(EditNsBanca1);
    proposta->addWidget(EditNsBancaDescr1);
    proposta->addStretch();
    principale->addLayout(proposta);

    // --- grid and row editors --------------------------------------------------------
    auto *centro = new QHBoxLayout;
    Griglia = new QTableWidget(0, NumColonne, this);
    Griglia->setHorizontalHeaderLabels({QStringLiteral("Rata"), QStringLiteral("Scadenza"), QStringLiteral("Importo"),
                                        QStringLiteral("Ns. Banca"), QStringLiteral("Note"),
                                        QStringLiteral("Rich. Pag."), QStringLiteral("Pagato"),
                                        QStringLiteral("Contab.")});
    // One width for each value of Colonna, in the same order; the loop adds 12 pixels to each, so
    // the first column is 42 wide.
    const int larghezze[NumColonne] = {30, 70, 90, 60, 90, 60, 45, 50};
    for (int c = 0; c < NumColonne; ++c)
        Griglia->setColumnWidth(c, larghezze[c] + 12);
    Griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    // m_corrente names a single row, so the grid must not allow several to be selected.
    Griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not edited in place. Changes go through the editors beside the grid, where posta()
    // can check them before they enter m_righe.
    Griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Griglia->verticalHeader()->hide();
    Griglia->setMinimumWidth(600);
    centro->addWidget(Griglia, 1);

    auto *editori = new QGroupBox(QStringLiteral(" Scadenza "), this);
    auto *e = new QGridLayout(editori);
    ButtonNRata = new QPushButton(QStringLiteral("N° Rata"), editori);
    ButtonDataScadenza = new QPushButton(QStringLiteral("Data scadenza"), editori);
    ButtonImporto = new QPushButton(QStringLiteral("Importo"), editori);
    ButtonNote = new QPushButton(QStringLiteral("Note"), editori);
    EditNRata = new QLineEdit(editori);
    EditNRata->setFixedWidth(50);
    EditDataScadenza = new TEditData(editori);
    EditDataScadenza->setFixedWidth(90);
    EditImporto = new TEditVirgola(editori); // the keypad's "." types the decimal comma
    EditImporto->setFixedWidth(110);
    EditImporto->setAlignment(Qt::AlignRight);
    MemoNote = new QPlainTextEdit(editori);
    MemoNote->setFixedHeight(50);
    LimitaMemo(MemoNote, 2000); // the instalments' NOTE column
    e->addWidget(ButtonNRata, 0, 0);
    e->addWidget(EditNRata, 0, 1);
    e->addWidget(ButtonDataScadenza, 1, 0);
    e->addWidget(EditDataScadenza, 1, 1);
    e->addWidget(ButtonImporto, 2, 0);
    e->addWidget(EditImporto, 2, 1);
    e->addWidget(ButtonNote, 3, 0);
    e->addWidget(MemoNote, 3, 1, 1, 3);
    ButtonNsBanca2 = new QPushButton(QStringLiteral("Ns. &Banca"), editori);
    EditNsBanca2 = new QLineEdit(editori);
    EditNsBanca2->setFixedWidth(70);
    EditNsBancaDescr2 = solaLettura(editori);
    EditNsBancaDescr2->setMinimumWidth(200); // room for a bank's name
    e->addWidget(ButtonNsBanca2, 4, 0);
    e->addWidget(EditNsBanca2, 4, 1);
    e->addWidget(EditNsBancaDescr2, 4, 2, 1, 2);
    CheckEmessaRichPagamento = new QCheckBox(QStringLiteral("Emes. Ric. Pag."), editori);
    e->addWidget(CheckEmessaRichPagamento, 5, 0, 1, 2);
    RadioPagato = new QGroupBox(QStringLiteral("Pagamento"), editori);
    auto *rp = new QHBoxLayout(RadioPagato);
    // The position of a caption is the value stored in Pagato: 0 "Da pag.", 1 "Pagato", 2
    // "Insoluto", 3 "Ins. pag.". mostraRiga() and posta() rely on this order.
    const char *stati[4] = {"Da pag.", "Pagato", "Insoluto", "Ins. pag."};
    for (int i = 0; i < 4; ++i) {
        RadioPagatoVoci[i] = new QRadioButton(QString::fromUtf8(stati[i]), RadioPagato);
        rp->addWidget(RadioPagatoVoci[i]);
    }
    e->addWidget(RadioPagato, 6, 0, 1, 4);
    CheckContabilizzato = new QCheckBox(QStringLiteral("Contabilizzato"), editori);
    CheckContabInsoluto = new QCheckBox(QStringLiteral("Contab. Ins."), editori);
    CheckContabPagIns = new QCheckBox(QStringLiteral("Cont. Pag. Ins."), editori);
    EditContabilizzato = new QLineEdit(editori);
    EditContabInsoluto = new QLineEdit(editori);
    EditContabPagIns = new QLineEdit(editori);
    e->addWidget(CheckContabilizzato, 7, 0);
    e->addWidget(EditContabilizzato, 7, 1);
    e->addWidget(CheckContabInsoluto, 8, 0);
    e->addWidget(EditContabInsoluto, 8, 1);
    e->addWidget(CheckContabPagIns, 9, 0);
    e->addWidget(EditContabPagIns, 9, 1);
    LabelIDGiroEffettoBanca = new QLabel(QStringLiteral("Giro eff. a banca"), editori);
    EditIDGiroEffettoBanca = new QLineEdit(editori);
    e->addWidget(LabelIDGiroEffettoBanca, 10, 0);
    e->addWidget(EditIDGiroEffettoBanca, 10, 1);
    centro->addWidget(editori);
    principale->addLayout(centro, 1);

    // --- buttons -------------------------------------------------------------------------
    auto *pulsanti = new QHBoxLayout;
    ButtonGeneraScadenze = new QPushButton(QStringLiteral("&Genera scadenze"), this);
    ButtonNuovo = new QPushButton(QStringLiteral("&Nuovo"), this);
    ButtonMemorizza = new QPushButton(QStringLiteral("&Memorizza"), this);
    ButtonAnnulla = new QPushButton(QStringLiteral("&Annulla"), this);
    ButtonElimina = new QPushButton(QStringLiteral("&Elimina"), this);
    ButtonAzzeraTutto = new QPushButton(QStringLiteral("A&zzera tutto"), this);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    // "Chiudi": "&Annulla" already undoes the row being edited.
    ButtonCancel = new QPushButton(QStringLiteral("Chiudi"), this);
    for (QPushButton *b : {ButtonGeneraScadenze, ButtonNuovo, ButtonMemorizza, ButtonAnnulla, ButtonElimina,
                           ButtonAzzeraTutto})
        pulsanti->addWidget(b);
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonOk);
    pulsanti->addWidget(ButtonCancel);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in a line edit
    // would click one of them. Turning that off keeps Enter from, say, generating or deleting
    // instalments while a field is being typed.
    for (QPushButton *b : {ButtonGeneraScadenze, ButtonNuovo, ButtonMemorizza, ButtonAnnulla, ButtonElimina,
                           ButtonAzzeraTutto, ButtonOk, ButtonCancel, ButtonNsBanca1, ButtonNsBanca2, ButtonNRata,
                           ButtonDataScadenza, ButtonImporto, ButtonNote})
        b->setAutoDefault(false);
    principale->addLayout(pulsanti);

    // --- behaviour -----------------------------------------------------------------------
    auto guard = [](auto f) { return [f]() { ui::guard(f); }; };
    // The guard helper copies each handler into its lambda, because the connection outlives this
    // function, and runs it through ui::guard.
    connect(ButtonGeneraScadenze, &QPushButton::clicked, this, guard([this] { GeneraClick(); }));
    connect(ButtonNuovo, &QPushButton::clicked, this, guard([this] { NuovoClick(); }));
    connect(ButtonMemorizza, &QPushButton::clicked, this, guard([this] { MemorizzaClick(); }));
    connect(ButtonAnnulla, &QPushButton::clicked, this, guard([this] { AnnullaClick(); }));
    connect(ButtonElimina, &QPushButton::clicked, this, guard([this] { EliminaClick(); }));
    connect(ButtonAzzeraTutto, &QPushButton::clicked, this, guard([this] { AzzeraTuttoClick(); }));
    connect(ButtonOk, &QPushButton::clicked, this, guard([this] { OkClick(); }));
    // Closing needs no undo step: the edits live in m_righe and the editors, and they go with the
    // dialog.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // These four buttons act as captions that move the focus to their field. qOverload picks the
    // setFocus() without arguments, since the function is overloaded.
    connect(ButtonNRata, &QPushButton::clicked, EditNRata, qOverload<>(&QWidget::setFocus));
    connect(ButtonDataScadenza, &QPushButton::clicked, EditDataScadenza, qOverload<>(&QWidget::setFocus));
    connect(ButtonImporto, &QPushButton::clicked, EditImporto, qOverload<>(&QWidget::setFocus));
    connect(ButtonNote, &QPushButton::clicked, MemoNote, qOverload<>(&QWidget::setFocus));

    // An empty code after the search means there is nothing to take over, so the field keeps its
    // text. Otherwise setText() clears the description and starts the timer, and
    // controllaNsBanca() fills the description in at once instead of after the delay.
    connect(ButtonNsBanca1, &QPushButton::clicked, this, guard([this] {
                QString codice;
                m_dm->RicercaBanca(EditNsBanca1->text().trimmed(), codice);
                if (codice.isEmpty())
                    return;
                EditNsBanca1->setText(codice);
                controllaNsBanca(EditNsBanca1, EditNsBancaDescr1, false);
            }));
    connect(ButtonNsBanca2, &QPushButton::clicked, this, guard([this] {
                // Without a current row there is nothing the chosen bank could be written to.
                if (m_corrente < 0)
                    return;
                QString codice;
                m_dm->RicercaBanca(EditNsBanca2->text().trimmed(), codice);
                if (codice.isEmpty())
                    return;
                EditNsBanca2->setText(codice); // puts the row into edit
                controllaNsBanca(EditNsBanca2, EditNsBancaDescr2, false);
            }));

    m_timerBanca1 = new QTimer(this);
    m_timerBanca2 = new QTimer(this);
    // Each start() restarts a running timer, so a code typed quickly is looked up once, 200 ms
    // after its last change, rather than at every key.
    for (QTimer *t : {m_timerBanca1, m_timerBanca2}) {
        t->setInterval(200);
        t->setSingleShot(true);
    }
    // The old description is cleared at once, so that it never stands beside a code it does not
    // belong to while the lookup is pending.
    connect(EditNsBanca1, &QLineEdit::textChanged, this, [this] {
        EditNsBancaDescr1->clear();
        m_timerBanca1->start();
    });
    connect(m_timerBanca1, &QTimer::timeout, this, guard([this] { decodificaNsBanca(EditNsBanca1, EditNsBancaDescr1); }));
    // Leaving the field or pressing Enter replaces the pending silent lookup with an immediate one
    // that warns about an unknown bank.
    connect(EditNsBanca1, &QLineEdit::editingFinished, this, guard([this] {
                m_timerBanca1->stop();
                controllaNsBanca(EditNsBanca1, EditNsBancaDescr1, true);
            }));
    connect(EditNsBanca2, &QLineEdit::textChanged, this, [this] {
        EditNsBancaDescr2->clear();
        m_timerBanca2->start();
    });
    connect(m_timerBanca2, &QTimer::timeout, this, guard([this] { decodificaNsBanca(EditNsBanca2, EditNsBancaDescr2); }));
    connect(EditNsBanca2, &QLineEdit::editingFinished, this, guard([this] {
                m_timerBanca2->stop();
                // Outside the instalment mode this field is hidden, so a warning about it would
                // make no sense to the user.
                if (m_modoScadenze)
                    controllaNsBanca(EditNsBanca2, EditNsBancaDescr2, true);
            }));

    // A change of a row editor puts the current row into edit.
    for (QLineEdit *le : {EditNRata, static_cast<QLineEdit *>(EditDataScadenza), EditImporto, EditNsBanca2,
                          EditContabilizzato, EditContabInsoluto, EditContabPagIns, EditIDGiroEffettoBanca})
        connect(le, &QLineEdit::textEdited, this, [this] { modificato(); });
    // textEdited is not emitted for setText(), which is how the search button fills this field.
    // textChanged covers that case too, and modificato() ignores the changes made while a row is
    // being loaded.
    connect(EditNsBanca2, &QLineEdit::textChanged, this, [this] { modificato(); });
    connect(MemoNote, &QPlainTextEdit::textChanged, this, [this] { modificato(); });
    for (QCheckBox *c : {CheckEmessaRichPagamento, CheckContabilizzato, CheckContabInsoluto, CheckContabPagIns})
        connect(c, &QCheckBox::toggled, this, [this] { modificato(); });
    // Choosing another state toggles two buttons, so modificato() runs twice; it only sets a flag,
    // so the repetition has no effect.
    for (QRadioButton *r : RadioPagatoVoci)
        connect(r, &QRadioButton::toggled, this, [this] { modificato(); });

    // Ignores moves made by the code itself and moves between the cells of one row. Otherwise the
    // edited row is posted first, since loading another row into the editors would discard what
    // was typed.
    connect(Griglia, &QTableWidget::currentCellChanged, this, [this](int riga, int, int, int) {
        if (m_mostrando || riga == m_corrente)
            return;
        ui::guard([&] {
            if (!posta()) {
                // The refused row becomes the current one again, so that the user can correct it.
                // m_mostrando keeps this handler from reacting to its own setCurrentCell().
                m_mostrando = true;
                Griglia->setCurrentCell(m_corrente, 0);
                m_mostrando = false;
                return;
            }
            m_corrente = riga;
            mostraRiga();
        });
    });

    resize(1100, 680);
}

// Shows what m_info already holds, then, if there is a connection, adds the descriptions and the
// stored instalments. The ending decides the mode the dialog opens in.
void TScadPagForm::mostraTestata()
{
    EditDataDocumento->setText(testoData(m_info.DataDocumento));
    EditNumeroDocumento->setText(m_info.NumeroDocumento);
    EditLineaDocumento->setText(m_info.LineaDocumento.isEmpty() ? ledger::NoLinea() : m_info.LineaDocumento);
    // Codes and ids of 0 or less mean "none" and leave their field blank, here and in the tests
    // below.
    if (m_info.IDDocumento > 0)
        EditIDDocumento->setText(QString::number(m_info.IDDocumento));
    // The document kind is offered only when the caller allows it to be chosen. documento() looks
    // at the same flag before it reads the radio buttons.
    if (!m_info.SceltaTipoDoc)
        RadioTipoDoc->hide();
    else if (m_info.TipoDoc == 1)
        RadioNotaCredito->setChecked(true);
    else
        RadioFattura->setChecked(true);
    const bool fornitore = ScadenzeDiFornitore(m_info.Tipo);
    ButtonCodicePersona->setText(fornitore ? QStringLiteral("Fornitore") : QStringLiteral("Cliente"));
    EditCodicePersona->setText(m_info.CodicePersona);
    if (m_info.CodicePagamento > 0)
        EditCodicePagamento->setText(QString::number(m_info.CodicePagamento));
    if (m_info.CodiceTipoPagamento > 0)
        EditCodiceTipoPagamento->setText(QString::number(m_info.CodiceTipoPagamento));
    if (m_info.CodiceBanca > 0)
        EditCodiceBanca->setText(QString::number(m_info.CodiceBanca));
    EditDescrizioneBanca->setText(m_info.DescrizioneBanca);
    EditABI->setText(m_info.ABI);
    EditCAB->setText(m_info.CAB);
    EditNContoCorrente->setText(m_info.NContoCorrente);
    // Amounts up to 0.009 leave the total blank, so 0.01 is shown while zero and negative totals
    // are not.
    const Importo soglia = Importo::fromDecimal(9, 3); // 0.009
    if (m_info.TotaleImposta > soglia)
        EditTotaleImposta->setText(m_info.TotaleImposta.format(QStringLiteral("###,###,##0.00")));
    if (m_info.TotaleDocumento > soglia)
        EditTotaleDocumento->setText(m_info.TotaleDocumento.format(QStringLiteral("###,###,##0.00")));

    // A missing start date is worked out from the payment code and the document date. It is kept
    // in m_info, not just displayed, because GeneraScadenze() computes the due dates from there.
    if (!m_info.DecorrenzaPagamento.isValid() && m_dm->Connesso())
        m_info.DecorrenzaPagamento = m_dm->CalcolaDecorrenzaPagamento(m_info.CodicePagamento, m_info.DataDocumento);
    EditDecorrenza->setText(testoData(m_info.DecorrenzaPagamento));
    // Setting the text starts m_timerBanca1, whose timeout looks up the description; no direct
    // lookup is needed here.
    if (m_info.CodiceNsBanca > 0)
        EditNsBanca1->setText(QString::number(m_info.CodiceNsBanca));

    // What follows reads the database. Without a connection the dialog keeps the header fields and
    // no instalments.
    if (!m_dm->Connesso()) {
        AbilitaInserimento(false);
        return;
    }
    if (!m_info.CodicePersona.isEmpty()) {
        // The alternative code concerns customers only, and only when the setting read in the
        // constructor is on.
        const bool alternativo = m_codPersAlternativo && !fornitore;
        schedule::ModoScadenze modo;
        modo.tipo = fornitore ? 1 : 0;
        if (const auto r = schedule::VisteScadenze(m_dm->Archivio(), modo).Soggetto(m_info.CodicePersona, alternativo)) {
            MemoRagSocPersona->setPlainText(r->ragSoc);
            EditCIN->setText(r->cin);
            EditCodiceIBAN->setText(r->iban);
            // Showing the field is more than display: once it is no longer hidden, documento()
            // takes its text as the alternative code.
            if (alternativo && !r->alternativo.isEmpty()) {
                LabelCodicePersonaAlternativo->show();
                EditCodicePersonaAlternativo->show();
                EditCodicePersonaAlternativo->setText(r->alternativo);
            }
        }
    }
    if (m_info.CodicePagamento > 0) {
        // A code that is not found leaves its description blank without a warning; the same holds
        // for the payment type below.
        const dbutil::Descrizione r = dbutil::LeggiDescrizione(m_dm->Archivio(), {"PAGAMENT"}, m_info.CodicePagamento);
        if (r.trovata)
            EditDescrizionePagamento->setText(r.testo());
    }
    if (m_info.CodiceTipoPagamento > 0) {
        const dbutil::Descrizione r =
            dbutil::LeggiDescrizione(m_dm->Archivio(), {"TIPIPAG"}, m_info.CodiceTipoPagamento);
        if (r.trovata)
            EditDescrizioneTipoPagamento->setText(r.testo());
    }

    ArrayOfScadenze salvate;
    // The document kind narrows the search only when PerTipoDoc is set; otherwise -1 takes its
    // place.
    m_dm->CaricaScadDocumento(m_info.Tipo, m_info.DataDocumento, m_info.NumeroDocumento, m_info.LineaDocumento,
                              m_info.CodicePersona, salvate, m_info.PerTipoDoc ? m_info.TipoDoc : -1);
    // This copy stays as it was read. statiCambiati() compares it with the database at saving time
    // to notice what another user changed meanwhile.
    m_lette = salvate;
    // Stored instalments open the dialog in the instalment mode, through aggiungiScadenze().
    // Without them it offers the bank to be used for generating new ones.
    if (!salvate.empty()) {
        aggiungiScadenze(salvate);
    } else {
        AbilitaInserimento(false);
    }
    if (m_info.Tipo != ScadenzeClienti) {
        EditIDGiroEffettoBanca->hide();
        LabelIDGiroEffettoBanca->hide();
    }
}

// Switches between two modes. With false, the bank proposal above the grid is visible and the row
// editors are locked; with true, the proposal gives way to the row's own bank field and the
// editors open. m_modoScadenze also decides whether modificato() registers changes.
void TScadPagForm::AbilitaInserimento(bool scadenze)
{
    m_modoScadenze = scadenze;
    ButtonNsBanca1->setVisible(!scadenze);
    EditNsBanca1->setVisible(!scadenze);
    EditNsBancaDescr1->setVisible(!scadenze);
    ButtonNsBanca2->setVisible(scadenze);
    EditNsBanca2->setVisible(scadenze);
    EditNsBancaDescr2->setVisible(scadenze);
    for (QLineEdit *le : {EditNRata, static_cast<QLineEdit *>(EditDataScadenza), EditImporto, EditContabilizzato,
                          EditContabInsoluto, EditContabPagIns, EditIDGiroEffettoBanca})
        le->setReadOnly(!scadenze);
    MemoNote->setReadOnly(!scadenze);
    // Check boxes and radio buttons have no read-only state, so they are disabled instead.
    for (QWidget *w : std::initializer_list<QWidget *>{CheckEmessaRichPagamento, RadioPagato, CheckContabilizzato,
                                                       CheckContabInsoluto, CheckContabPagIns})
        w->setEnabled(scadenze);
}

// Appends to m_righe without clearing it, for stored and generated instalments alike. A caller
// that wants only the new ones must start from an empty list, as GeneraClick() ensures.
void TScadPagForm::aggiungiScadenze(const ArrayOfScadenze &scadenze)
{
    for (const TScadenza &s : scadenze) {
        Riga r;
        r.NRata = s.NumeroRata;
        r.DataScadenza = s.DataScadenza;
        r.ImportoRata = s.Importo;
        r.CodiceNsBanca = s.CodiceNsBanca;
        r.Note = s.Note;
        r.EmessaRichPagamento = s.EmessaRichiestaPagamento ? 1 : 0;
        r.Pagato = s.Pagato;
        r.Contabilizzato = s.Contabilizzato ? 1 : 0;
        r.Contabilizzato_Ins = s.Contabilizzato_Ins ? 1 : 0;
        r.Contabilizzato_PagIns = s.Contabilizzato_PagIns ? 1 : 0;
        // Negative references become 0, the value for "no journal entry": -1 is kept as 0 and
        // shows as a blank field. marchePerse() applies the same rule to the stored side, so that
        // the two compare equal.
        r.ID_Contabilizzato = std::max(0, s.ID_Contabilizzato);
        r.ID_Contabilizzato_Ins = std::max(0, s.ID_Contabilizzato_Ins);
        r.ID_Contabilizzato_PagIns = std::max(0, s.ID_Contabilizzato_PagIns);
        if (m_info.Tipo == ScadenzeClienti)
            r.ID_Giro_Effetto_A_Banca = std::max(0, s.ID_Giro_Effetto_A_Banca);
        m_righe.push_back(r);
    }
    AbilitaInserimento(true);
    // The first row becomes current only when none was; otherwise the user's position is kept.
    if (m_corrente < 0 && !m_righe.empty())
        m_corrente = 0;
    // The grid comes first because it corrects m_corrente. It moves the selection with the signals
    // muted, so the editors must then be loaded explicitly by mostraRiga().
    aggiornaGriglia();
    mostraRiga();
}

// Rebuilds the cells from m_righe and puts the selection back on m_corrente. It leaves the editors
// alone, which lets posta() call it without reloading them.
void TScadPagForm::aggiornaGriglia()
{
    m_mostrando = true;
    Griglia->setRowCount(int(m_righe.size()));
    auto cella = [this](int r, int c, const QString &t, bool destra = false) {
        auto *it = new QTableWidgetItem(t);
        if (destra)
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the item and deletes the one it replaces, so refilling the
        // grid does not leak.
        Griglia->setItem(r, c, it);
    };
    const QString si = QStringLiteral("Sì"), no = QStringLiteral("No");
    for (int i = 0; i < int(m_righe.size()); ++i) {
        const Riga &r = m_righe[size_t(i)];
        cella(i, ColRata, QString::number(r.NRata), true);
        cella(i, ColScadenza, testoData(r.DataScadenza));
        cella(i, ColImporto, r.ImportoRata ? r.ImportoRata->format(QStringLiteral("#,##0.00")) : QString(), true);
        cella(i, ColNsBanca, r.CodiceNsBanca ? QString::number(r.CodiceNsBanca) : QString(), true);
        cella(i, ColNote, r.Note);
        cella(i, ColRichPag, r.EmessaRichPagamento == 1 ? si : no);
        // Only state 1 reads "Sì"; states 0, 2 and 3 read "No" and are told apart by the radio
        // buttons.
        cella(i, ColPagato, r.Pagato == 1 ? si : no);
        cella(i, ColContab, r.Contabilizzato == 1 ? si : no);
    }
    // After a removal the index may point past the end: with two rows left, 2 becomes 1, and with
    // none left it becomes -1.
    if (m_corrente >= int(m_righe.size()))
        m_corrente = int(m_righe.size()) - 1;
    if (m_corrente >= 0)
        Griglia->setCurrentCell(m_corrente, 0);
    m_mostrando = false;
}

// Loads the current row into the editors, or blanks when there is none. It also drops any pending
// edit by clearing m_inModifica, which is what makes it work as the undo in AnnullaClick().
void TScadPagForm::mostraRiga()
{
    // The setters below emit the same signals as a user's change. Without this flag, merely
    // showing a row would mark it as modified.
    m_mostrando = true;
    const Riga vuota;
    const Riga &r = (m_corrente >= 0 && m_corrente < int(m_righe.size())) ? m_righe[size_t(m_corrente)] : vuota;
    const bool c = m_corrente >= 0;
    auto id = [](int32_t v) { return v > 0 ? QString::number(v) : QString(); };
    // An empty row still has a number, so the test on c keeps it from appearing when no row is
    // current.
    EditNRata->setText(c ? QString::number(r.NRata) : QString());
    EditDataScadenza->setText(testoData(r.DataScadenza));
    EditImporto->setText(r.ImportoRata ? r.ImportoRata->toString() : QString());
    EditNsBanca2->setText(id(r.CodiceNsBanca));
    MemoNote->setPlainText(r.Note);
    CheckEmessaRichPagamento->setChecked(r.EmessaRichPagamento == 1);
    // Checking the matching button unchecks the others, since they exclude one another;
    // setChecked(false) alone would not clear the one that is checked.
    for (int i = 0; i < 4; ++i)
        RadioPagatoVoci[i]->setChecked(r.Pagato == i);
    CheckContabilizzato->setChecked(r.Contabilizzato == 1);
    CheckContabInsoluto->setChecked(r.Contabilizzato_Ins == 1);
    CheckContabPagIns->setChecked(r.Contabilizzato_PagIns == 1);
    EditContabilizzato->setText(id(r.ID_Contabilizzato));
    EditContabInsoluto->setText(id(r.ID_Contabilizzato_Ins));
    EditContabPagIns->setText(id(r.ID_Contabilizzato_PagIns));
    EditIDGiroEffettoBanca->setText(id(r.ID_Giro_Effetto_A_Banca));
    m_inModifica = false;
    m_mostrando = false;
    // Setting the bank code may have started the timer. It is stopped and the description is
    // looked up at once, which also covers two rows with the same code, where no text change is
    // signalled.
    m_timerBanca2->stop();
    decodificaNsBanca(EditNsBanca2, EditNsBancaDescr2);
}

// An index outside the list is ignored. The move goes through the grid, so the handler of
// currentCellChanged updates m_corrente and the editors.
void TScadPagForm::SelezionaRiga(int riga)
{
    if (riga >= 0 && riga < int(m_righe.size()))
        Griglia->setCurrentCell(riga, 0);
}

void TScadPagForm::modificato()
{
    // A change counts only when it comes from the user, in the instalment mode and with a current
    // row; posta() depends on that to know where to write.
    if (m_mostrando || !m_modoScadenze || m_corrente < 0)
        return;
    m_inModifica = true;
}

// Writes the editors into the current row; false (with a warning) when a
// field holds what the row cannot take.
bool TScadPagForm::posta()
{
    // With nothing pending the answer is true, so callers can use posta() as a plain precondition
    // before they change the list or move on.
    if (!m_inModifica || m_corrente < 0)
        return true;
    // The work is done on a copy that replaces the row only at the end. A refused field therefore
    // leaves the stored row whole and m_inModifica set, so the typed text can still be corrected
    // or undone.
    Riga r = m_righe[size_t(m_corrente)];
    const auto n = numero(EditNRata->text());
    // The upper limit is that of int16_t, the type memorizza() converts the number to; 32768 would
    // not fit.
    if (!n || *n < 1 || *n > 32767) {
        ui::warning(QStringLiteral("Attenzione: il numero della rata non è valido"));
        EditNRata->setFocus();
        return false;
    }
    r.NRata = int(*n);
    const QString data = EditDataScadenza->text().trimmed();
    // An empty date is accepted here, and so is an empty amount below, so that a row can be
    // completed in stages. memorizza() refuses to store rows that still lack either.
    if (data.isEmpty()) {
        r.DataScadenza = QDate();
    } else {
        r.DataScadenza = fmt::strToDate(data);
        if (!r.DataScadenza.isValid()) {
            ui::warning(QStringLiteral("Inserire una data valida"));
            EditDataScadenza->setFocus();
            return false;
        }
    }
    const QString importo = EditImporto->text().trimmed();
    if (importo.isEmpty()) {
        r.ImportoRata.reset();
    } else {
        r.ImportoRata = Importo::parseTyped(importo);
        if (!r.ImportoRata) {
            ui::warning(QStringLiteral("Attenzione: l'importo \"%1\" non è valido").arg(importo));
            EditImporto->setFocus();
            return false;
        }
        // An instalment is in cents: a typed digit past them is the user's
        // to take back, never rounded away unseen; an amount stored so
        // before and left as it was goes to the cent as it always did.
        const std::optional<Importo> &prima = m_righe[size_t(m_corrente)].ImportoRata;
        // Typing 12,345 over a row that held 12,30 is refused. A row that already held 12,345 and
        // was edited elsewhere passes, and its amount is rounded to two decimals below.
        if (journal::OltreIlCentesimo(*r.ImportoRata) && r.ImportoRata != prima) {
            ui::warning(journal::MsgPiuDiDueDecimali(QStringLiteral("l'importo")));
            EditImporto->setFocus();
            return false;
        }
        r.ImportoRata = r.ImportoRata->rounded(2);
    }
    // Reads an optional code into out: empty text gives 0, and otherwise it must be a whole number
    // from 0 to INT32_MAX. On failure it warns, moves the focus to the field and leaves out
    // unchanged.
    auto codice = [](QLineEdit *e, const QString &nome, int32_t &out) {
        const QString t = e->text().trimmed();
        if (t.isEmpty()) {
            out = 0;
            return true;
        }
        const auto v = numero(t);
        if (!v || *v < 0 || *v > INT32_MAX) {
            ui::warning(QStringLiteral("Attenzione: %1 \"%2\" non è valido").arg(nome, t));
            e->setFocus();
            return false;
        }
        out = int32_t(*v);
        return true;
    };
    // The chain stops at the first field that fails, so the user gets one warning at a time, with
    // the focus on the field it concerns.
    if (!codice(EditNsBanca2, QStringLiteral("il codice della ns. banca"), r.CodiceNsBanca)
        || !codice(EditContabilizzato, QStringLiteral("il riferimento alla contabilizzazione"), r.ID_Contabilizzato)
        || !codice(EditContabInsoluto, QStringLiteral("il riferimento alla contabilizzazione dell'insoluto"),
                   r.ID_Contabilizzato_Ins)
        || !codice(EditContabPagIns, QStringLiteral("il riferimento alla contabilizzazione del pagamento"),
                   r.ID_Contabilizzato_PagIns)
        || !codice(EditIDGiroEffettoBanca, QStringLiteral("il riferimento al giro effetto a banca"),
                   r.ID_Giro_Effetto_A_Banca))
        return false;
    r.Note = MemoNote->toPlainText();
    r.EmessaRichPagamento = CheckEmessaRichPagamento->isChecked() ? 1 : 0;
    // The index of the checked button is the state to store; with none checked the row keeps the
    // one it had.
    for (int i = 0; i < 4; ++i)
        if (RadioPagatoVoci[i]->isChecked())
            r.Pagato = i;
    r.Contabilizzato = CheckContabilizzato->isChecked() ? 1 : 0;
    r.Contabilizzato_Ins = CheckContabInsoluto->isChecked() ? 1 : 0;
    r.Contabilizzato_PagIns = CheckContabPagIns->isChecked() ? 1 : 0;
    // Past this point the fields have been accepted. The row is replaced before the grid is
    // redrawn, because aggiornaGriglia() reads it from m_righe.
    m_righe[size_t(m_corrente)] = r;
    m_inModifica = false;
    aggiornaGriglia();
    return true;
}

// The quiet lookup, used by the timers and by mostraRiga(). An empty, non-numeric or unknown code
// just leaves the description blank, since the user may still be typing.
void TScadPagForm::decodificaNsBanca(QLineEdit *edit, QLineEdit *descrizione)
{
    const auto n = numero(edit->text());
    descrizione->clear();
    if (!n || !m_dm->Connesso())
        return;
    TBanca b;
    if (m_dm->DecodificaBanca(int32_t(*n), b)) {
        descrizione->setText(b.Descrizione);
        descrizione->setCursorPosition(0); // a long name shows from its start
    }
}

// The lookup for a finished entry: with avvisa set, a code that cannot be decoded brings a
// warning. Text that is not a whole number passes without one; for the row's field posta() reports
// it.
bool TScadPagForm::controllaNsBanca(QLineEdit *edit, QLineEdit *descrizione, bool avvisa)
{
    const auto n = numero(edit->text());
    if (!n)
        return true;
    TBanca b;
    if (m_dm->Connesso() && m_dm->DecodificaBanca(int32_t(*n), b)) {
        descrizione->setText(b.Descrizione);
        descrizione->setCursorPosition(0);
        return true;
    }
    descrizione->clear();
    if (avvisa)
        ui::warning(QStringLiteral("Attenzione: la ns. banca impostata non esiste"));
    return false;
}

void TScadPagForm::GeneraScadenze()
{
    // The proposed bank is optional: anything but a number from 1 to INT32_MAX is passed on as 0.
    const auto banca = numero(EditNsBanca1->text());
    ArrayOfScadenze scadenze;
    // Both kinds of failure become a warning and return before aggiungiScadenze(), so a failed
    // calculation leaves the grid as it was.
    try {
        m_dm->CalcolaScadenze(m_info.CodicePagamento, banca && *banca > 0 && *banca <= INT32_MAX ? int32_t(*banca) : 0,
                              m_info.TotaleDocumento, m_info.TotaleImposta, m_info.DecorrenzaPagamento, scadenze);
    } catch (const schedule::ErroreScadenze &e) {
        ui::warning(e.testo());
        return;
    } catch (const platform::ImportoOverflow &e) {
        ui::warning(QString::fromUtf8(e.what()));
        return;
    }
    aggiungiScadenze(scadenze);
}

void TScadPagForm::GeneraClick()
{
    if (!posta())
        return;
    // The generated rows are appended, so generating over existing ones would bill the document
    // twice.
    if (!m_righe.empty()) {
        ui::information(
            QStringLiteral("Per eseguire la generazione automatica non devono essere già presenti delle scadenze"));
        return;
    }
    if (ui::ask(QStringLiteral("Generare le scadenze?")))
        GeneraScadenze();
}

void TScadPagForm::NuovoClick()
{
    if (!posta())
        return;
    // The first row may be added while the dialog still offers generation, when the editors are
    // locked.
    AbilitaInserimento(true);
    Riga r;
    // The number follows the count of rows: after three rows the new one gets 4. The row joins
    // m_righe at once, without a date or an amount, and must be completed or deleted before Ok can
    // store the list.
    r.NRata = int(m_righe.size()) + 1;
    m_righe.push_back(r);
    // Set before the grid is redrawn, so that aggiornaGriglia() selects the new row.
    m_corrente = int(m_righe.size()) - 1;
    aggiornaGriglia();
    mostraRiga();
    EditDataScadenza->setFocus();
}

// Keeps the edited row in m_righe only; the database is written by Ok. The result can be ignored
// because posta() has already warned about a refused field.
void TScadPagForm::MemorizzaClick() { posta(); }

// Reloading the row from m_righe discards what was typed since the last successful posta(). Rows
// added or removed are not restored.
void TScadPagForm::AnnullaClick()
{
    if (m_inModifica)
        mostraRiga();
}

void TScadPagForm::EliminaClick()
{
    // The pending edit is posted first, so a row with a refused field has to be corrected or
    // undone before it can be deleted.
    if (!posta())
        return;
    if (m_righe.empty()) {
        ui::information(QStringLiteral("Nessuna scadenza da eliminare"));
        return;
    }
    if (!ui::ask(QStringLiteral("Eliminare la scadenza selezionata?")))
        return;
    const int k = std::max(0, m_corrente);
    m_righe.erase(m_righe.begin() + k);
    // The rows after the deleted one are numbered again by position: deleting the second of 1, 2,
    // 3 turns the former 3 into 2. Numbers typed by hand in those rows are replaced too.
    for (int i = k; i < int(m_righe.size()); ++i)
        m_righe[size_t(i)].NRata = i + 1;
    if (m_corrente >= int(m_righe.size()))
        m_corrente = int(m_righe.size()) - 1;
    aggiornaGriglia();
    mostraRiga();
}

void TScadPagForm::AzzeraTuttoClick()
{
    if (!posta())
        return;
    if (m_righe.empty()) {
        ui::information(QStringLiteral("Nessuna scadenza da eliminare"));
        return;
    }
    if (!ui::ask(QStringLiteral("Cancellare tutte le scadenze?")))
        return;
    m_righe.clear();
    // -1 means no current row; mostraRiga() then blanks the editors and modificato() ignores
    // changes.
    m_corrente = -1;
    aggiornaGriglia();
    mostraRiga();
    // Returns to the mode that offers the bank proposal, as for a document without instalments.
    // The stored ones remain until the user confirms with Ok.
    AbilitaInserimento(false);
}

void TScadPagForm::OkClick()
{
    // The dialog closes only after a successful commit; after a refusal it stays open with the
    // rows intact.
    if (memorizza())
        accept();
}

// Describes the document as it is to be written: m_info completed with the bank details, the
// alternative code and the kind shown in the window.
TDocumentoScadenze TScadPagForm::documento() const
{
    TDocumentoScadenze d = m_info;
    d.CIN = EditCIN->text();
    d.CodiceIBAN = EditCodiceIBAN->text();
    // isHidden() tells whether the field itself was hidden. isVisible() would also be false
    // whenever the dialog is not on screen.
    d.CodicePersonaAlternativo = EditCodicePersonaAlternativo->isHidden() ? QString() : EditCodicePersonaAlternativo->text();
    d.TipoDoc = m_info.SceltaTipoDoc && RadioNotaCredito->isChecked() ? 1 : 0;
    return d;
}

// The same document under the kind it was read with. It finds the stored instalments even after
// the user has switched the radio buttons.
TDocumentoScadenze TScadPagForm::letto() const
{
    TDocumentoScadenze d = documento();
    d.TipoDoc = m_info.TipoDoc;
    return d;
}

// Returns true only after the commit. The cheap checks come first, then the questions, and last
// the transaction, which repeats the checks another user could have upset in the meantime.
bool TScadPagForm::memorizza()
{
    if (!posta())
        return false;
    if (!m_dm->Connesso())
        return false;
    // A document's instalments are its party's: without one, the store would
    // write rows nobody's document reads again.
    if (m_info.CodicePersona.trimmed().isEmpty()) {
        ui::warning(MsgPersonaObbligatoria(m_info.Tipo));
        return false;
    }
    // Each incomplete row is selected before the warning, so that the user sees which one is
    // meant. posta() has just succeeded, so moving the selection loses no typed text.
    for (int i = 0; i < int(m_righe.size()); ++i) {
        const Riga &r = m_righe[size_t(i)];
        if (!r.DataScadenza.isValid()) {
            SelezionaRiga(i);
            ui::warning(QStringLiteral("Attenzione: tutte le scadenze devono avere la data"));
            return false;
        }
        if (!r.ImportoRata) {
            SelezionaRiga(i);
            ui::warning(QStringLiteral("Attenzione: tutte le scadenze devono avere un importo"));
            return false;
        }
        if (r.CodiceNsBanca != 0) {
            TBanca b;
            // An unknown bank brings a warning but does not stop the saving, unlike a missing date
            // or amount.
            if (m_dm->DecodificaBanca(r.CodiceNsBanca, b)) {
                if (i == m_corrente)
                    EditNsBancaDescr2->setText(b.Descrizione);
            } else {
                ui::warning(QStringLiteral("Attenzione: la ns. banca \"%1\" non esiste").arg(r.CodiceNsBanca));
            }
        }
    }

    const QString raggruppate = QStringLiteral("Attenzione: esistono delle rate raggruppate. Non è pertanto permesso "
                                               "di procedere con il salvataggio delle modifiche");
    // This early check spares the user the questions below when the answer is already no; the one
    // inside the transaction is the one that counts.
    if (TScritturaScadenze::RateRaggruppate(m_dm->Archivio(), letto())) {
        ui::warning(raggruppate);
        return false;
    }

    // Posting marks of the stored instalments that the grid no longer
    // carries: the user decides before they are lost.
    QStringList perse;
    {
        db::ReadScope lettura(m_dm->Archivio());
        perse = marchePerse(TScritturaScadenze(m_dm->Archivio(), lettura.transaction()).Memorizzate(letto()));
    }
    // The default stays on refusing, and the lost marks are listed one per line. The agreed list
    // is kept in perse to be compared again later.
    if (!perse.isEmpty()
        && !ui::ask(QStringLiteral("Attenzione: le seguenti scadenze sono già contabilizzate e perderanno "
                                   "l'indicazione della contabilizzazione:\r")
                        + perse.join(QStringLiteral("\r"))
                        + QStringLiteral("\rProcedere ugualmente?"),
                    QString(), ui::No))
        return false;

    if (!ui::ask(QStringLiteral("Confermi di voler aggiornare lo scadenzario?")))
        return false;

    ArrayOfScadenze scadenze;
    for (const Riga &r : m_righe) {
        TScadenza s;
        s.NumeroRata = int16_t(r.NRata);
        s.DataScadenza = r.DataScadenza;
        // The amount is present: the loop above turned away rows without one.
        s.Importo = *r.ImportoRata;
        s.CodiceNsBanca = r.CodiceNsBanca;
        s.Note = r.Note;
        s.EmessaRichiestaPagamento = r.EmessaRichPagamento == 1;
        s.Pagato = int16_t(r.Pagato);
        s.Contabilizzato = r.Contabilizzato == 1;
        s.ID_Contabilizzato = r.ID_Contabilizzato;
        s.Contabilizzato_Ins = r.Contabilizzato_Ins == 1;
        s.ID_Contabilizzato_Ins = r.ID_Contabilizzato_Ins;
        s.Contabilizzato_PagIns = r.Contabilizzato_PagIns == 1;
        s.ID_Contabilizzato_PagIns = r.ID_Contabilizzato_PagIns;
        // The transfer reference belongs to customers' instalments; for the others 0 is written.
        s.ID_Giro_Effetto_A_Banca = m_info.Tipo == ScadenzeClienti ? r.ID_Giro_Effetto_A_Banca : 0;
        scadenze.push_back(s);
    }
    // One transaction that waits for nobody: a row another user holds stops
    // the whole store at once and nothing is left written. The groups, the
    // marks the user agreed to lose and the instalments' states are read
    // again in it: a group saved, a mark posted, or a payment, a payment
    // request or a transfer to the bank another user recorded since the
    // window read the document stops the store too, rather than being
    // written over with what the window read (a change committed after the
    // read meets the delete as a conflict).
    const QString inUso = QStringLiteral("Attenzione: le scadenze del documento sono in uso da un altro utente.\r"
                                         "Nessuna modifica è stata salvata: riprovare più tardi");
    // A document whose kind the user changed leaves the instalments of the
    // kind it was read as for those of the other, which must have none: they
    // would be another document's.
    const TDocumentoScadenze nuovo = documento(), vecchio = letto();
    // A changed kind matters only when instalments are looked up by kind; otherwise both
    // descriptions lead to the same rows.
    const bool cambioTipo = m_info.PerTipoDoc && nuovo.TipoDoc != vecchio.TipoDoc;
    // The reason for a refusal is collected here and shown after the transaction has ended, so no
    // transaction stays open while a message waits for the user.
    QString rifiuto;
    try {
        db::WriteScope tr(m_dm->Archivio(), db::TransactionParams::concurrencyNoWait());
        {
            TScritturaScadenze scrittura(m_dm->Archivio(), tr.transaction());
            // The checks use the document as it was read, since its stored rows are filed under
            // the old kind.
            if (scrittura.RateRaggruppate(vecchio)) {
                rifiuto = raggruppate;
            } else if (const ArrayOfScadenze ora = scrittura.Memorizzate(vecchio);
                       marchePerse(ora) != perse || statiCambiati(ora)) {
                rifiuto = inUso;
            } else if (cambioTipo && !scrittura.Memorizzate(nuovo).empty()) {
                rifiuto = QStringLiteral("Attenzione: esistono già delle scadenze di %1 con gli stessi estremi.\r"
                                         "Nessuna modifica è stata salvata")
                              .arg(nuovo.TipoDoc == 1 ? QStringLiteral("una nota di credito")
                                                      : QStringLiteral("una fattura"));
            } else {
                // Writing an empty list removes the rows of the old kind. It shares the
                // transaction with the write below, so the instalments cannot vanish from one kind
                // without appearing under the other.
                if (cambioTipo)
                    scrittura.Scrivi(vecchio, {});
                scrittura.Scrivi(nuovo, scadenze);
            }
        }
        // After a refusal the scope ends without a commit.
        if (rifiuto.isEmpty())
            tr.commit();
    } catch (const db::Error &e) {
        // A row held by another user is an expected case and gets the advice to retry; other
        // database errors are shown with their own message.
        if (e.isLockConflict())
            ui::warning(inUso);
        else
            ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio delle scadenze:\r"), e));
        return false;
    }
    if (!rifiuto.isEmpty()) {
        ui::warning(rifiuto);
        return false;
    }
    return true;
}

// Tells whether the rows now stored differ from those in m_lette, the copy taken when the document
// was opened.
bool TScadPagForm::statiCambiati(const ArrayOfScadenze &salvate) const
{
    for (const TScadenza &s : salvate) {
        // Rows are paired by CodiceInterno, because the instalment number may repeat or change. A
        // row without a partner was stored after the reading and counts as a change.
        const auto letta = std::find_if(m_lette.begin(), m_lette.end(),
                                        [&s](const TScadenza &l) { return l.CodiceInterno == s.CodiceInterno; });
        if (letta == m_lette.end())
            return true;
        const int32_t giro = m_info.Tipo == ScadenzeClienti ? letta->ID_Giro_Effetto_A_Banca : 0;
        // The posting marks are not compared here: memorizza() covers them by comparing the two
        // results of marchePerse().
        if (letta->EmessaRichiestaPagamento != s.EmessaRichiestaPagamento || letta->Pagato != s.Pagato
            || letta->CodiceNsBanca != s.CodiceNsBanca || giro != s.ID_Giro_Effetto_A_Banca)
            return true;
    }
    return false;
}

// Lists the posting marks of the stored instalments that no row of m_righe carries any more. Marks
// are matched by kind and journal entry, not by instalment number, so renumbering a row does not
// count as a loss.
QStringList TScadPagForm::marchePerse(const ArrayOfScadenze &salvate) const
{
    using Marca = std::pair<int, int32_t>; // kind of posting, journal entry
    // A multiset, because several instalments can share one journal entry. If two stored rows
    // carry entry 57 and the grid has it once, the second is reported as lost.
    std::multiset<Marca> nuove;
    for (const Riga &r : m_righe) {
        if (r.Contabilizzato == 1)
            nuove.insert({0, r.ID_Contabilizzato});
        if (r.Contabilizzato_Ins == 1)
            nuove.insert({1, r.ID_Contabilizzato_Ins});
        if (r.Contabilizzato_PagIns == 1)
            nuove.insert({2, r.ID_Contabilizzato_PagIns});
    }
    QStringList perse;
    auto controlla = [&](int tipo, bool flag, int32_t id, int rata) {
        if (!flag)
            return;
        auto it = nuove.find({tipo, std::max(0, id)});
        if (it != nuove.end()) {
            // Erasing by iterator removes a single mark, so each one in the grid accounts for one
            // stored mark; erasing by value would remove its duplicates too.
            nuove.erase(it);
            return;
        }
        const char *nomi[] = {"contabilizzazione", "contabilizzazione dell'insoluto",
                              "contabilizzazione del pagamento dell'insoluto"};
        // Gives for example "rata 2: contabilizzazione (reg. cod.int. 57)"; the part in brackets
        // is left out when there is no entry number.
        perse << QStringLiteral("rata %1: %2%3")
                     .arg(rata)
                     .arg(QString::fromUtf8(nomi[tipo]))
                     .arg(id > 0 ? QStringLiteral(" (reg. cod.int. %1)").arg(id) : QString());
    };
    for (const TScadenza &s : salvate) {
        // The kinds 0, 1 and 2 must agree with those inserted into nuove above and with the order
        // of nomi.
        controlla(0, s.Contabilizzato, s.ID_Contabilizzato, s.NumeroRata);
        controlla(1, s.Contabilizzato_Ins, s.ID_Contabilizzato_Ins, s.NumeroRata);
        controlla(2, s.Contabilizzato_PagIns, s.ID_Contabilizzato_PagIns, s.NumeroRata);
    }
    return perse;
}

} // namespace schedule
