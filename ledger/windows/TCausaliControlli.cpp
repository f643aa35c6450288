/*
 * Creates the controls that display an accounting reason, either for editing or as a read-only
 * view, with one layout routine so that the two stay aligned. costruisci must run first: it
 * creates the widgets, arranges them in two columns and attaches the decoders that turn codes into
 * descriptions. After that mostraFlag copies a row's flags into the check boxes, and decodificaOra
 * refreshes the descriptions for the codes then in the fields. Some controls exist in one mode
 * only, a combo for editing and a text field for viewing, so the modifica flag decides which
 * pointers may be used.
 */
#include "ledger/windows/TCausaliControlli.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/forms/TDecodificatore.h"
#include "framework/widgets/Campi.h"
#include "ledger/CausaliContabili.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ledger {

// The position in this array is also the position in the amount type combos, which are filled from
// it in order: 0 is blank, 4 is "IVA", 11 is "MOV TOT-IMP". Inserting or moving an entry shifts
// the meaning of the positions after it, and the declared size of 12 has to follow.
const char *const kTipiImporto[12] = {"",      "MANUALE MOV",   "MANUALE IVA",     "IMPONIBILE",
                                      "IVA",   "IVA IMPONIBILE", "TOTALE",          "MOV 50 Deduc.",
                                      "MOV 50 Indeduc.", "MOV Iva det.", "MOV Imp+IvaInd", "MOV TOT-IMP"};

namespace causali {
// Order matters here too: the combo is filled from this list, so position 0 is "Nessuno" and
// position 2 is "N°Ns.Fattura + 1".
const QStringList kNumeroFattura{"Nessuno", "N°Ns.Fattura emessa", "N°Ns.Fattura + 1"};
} // namespace causali

using namespace causali;

namespace {

const QStringList kScadenzario{"N", "C", "F"};
// The blank first entry lets the user choose no sign at all, and it is also what a freshly filled
// combo shows.
const QStringList kSegno{"", "D", "A"};
const QStringList kTipoMovimento{"", "PAGAMENTO", "INCASSO"};
// The position of each text becomes the id of its radio button in costruisci, so 0 is no
// counter-account movement, 1 the taxable amount and 2 the total.
const QStringList kCPartita{"Non movimentare contropartita", "Movimenta contropartita con Imponibile",
                            "Movimenta contropartita con Totale"};

// Converts from UTF-8 explicitly, and keeps the blank first entry so that positions match the
// array.
QStringList tipiImporto()
{
    QStringList l;
    for (const char *t : kTipiImporto)
        l << QString::fromUtf8(t);
    return l;
}

// Takes the length before the read-only flag, the reverse of CampoTesto; mind the order when
// replacing one call with the other.
QLineEdit *edit(QWidget *p, const QString &nome, int maxLen, bool soloLettura)
{
    return CampoTesto(p, nome, soloLettura, maxLen);
}

QCheckBox *check(QWidget *p, const QString &nome, const QString &testo, bool modifica)
{
    auto *c = new QCheckBox(testo, p);
    c->setObjectName(nome);
    if (!modifica) {
        // Bound and read-only: shows the value, takes no clicks.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignoring the mouse is not enough: a check box reached with Tab could still be toggled
        // with the space bar. The box stays enabled, so it is not greyed out.
        c->setFocusPolicy(Qt::NoFocus);
    }
    return c;
}

// Qt selects the first entry as soon as items are added, so a new combo starts at position 0 and
// not at "no selection".
QComboBox *combo(QWidget *p, const QString &nome, const QStringList &voci)
{
    auto *c = new QComboBox(p);
    c->setObjectName(nome);
    c->addItems(voci);
    return c;
}

QLabel *decodifica(QWidget *p, const QString &nome)
{
    return CampoDecodifica(p, nome, 180);
}

// A caption that moves the focus to its control when clicked.
QPushButton *didascalia(QWidget *p, const QString &nome, const QString &testo, QWidget *controllo)
{
    return BottoneDidascalia(p, testo, controllo, nome);
}

} // namespace

// --- controls -------------------------------------------------------------------

void TCausaliControlli::costruisci(QWidget *w, TDataModuleQuadrel *dm, bool mod)
{
    // Recorded for later users of the controls. With mod true the combos and search buttons are
    // created, with mod false their read-only counterparts; pointers belonging to the other mode
    // are not assigned here, so code reading ComboDA or EditDA has to test modifica first.
    modifica = mod;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto *sx = new QGridLayout;
    sx->setVerticalSpacing(3);
    h->addLayout(sx, 5);

    // Created in the tab order of the edit frame.
    EditCodice = edit(w, "EditCodice", 12, true);
    // Editable only in edit mode, whereas the code above is read-only in both, so an existing key
    // cannot be retyped here.
    EditDescrizione = edit(w, "EditDescrizione", 30, !mod);
    EditDescrizioneSintetica = edit(w, "EditDescrizioneSintetica", 10, !mod);
    if (mod)
        ComboPulsanteScadenzario = combo(w, "ComboPulsanteScadenzario", kScadenzario);
    else
        EditPulsanteScadenzario = edit(w, "EditPulsanteScadenzario", 1, true);
    // A combo and a line edit have no common pointer type for the conditional operator, so one
    // side is cast to QWidget. The same is done for the other paired controls below.
    QWidget *scad = mod ? static_cast<QWidget *>(ComboPulsanteScadenzario) : EditPulsanteScadenzario;

    // Row counter of the left column: the caption uses r as it is, and the field in the same row
    // advances it.
    int r = 0;
    sx->addWidget(didascalia(w, "ButtonCodice", "Codice", EditCodice), r, 0);
    sx->addWidget(EditCodice, r++, 1);
    sx->addWidget(didascalia(w, "ButtonDescrizione", "Descrizione", EditDescrizione), r, 0);
    sx->addWidget(EditDescrizione, r++, 1, 1, 3);
    sx->addWidget(didascalia(w, "ButtonDescrizioneSintetica", "Descrizione sintetica", EditDescrizioneSintetica), r,
                  0);
    sx->addWidget(EditDescrizioneSintetica, r++, 1);
    sx->addWidget(didascalia(w, "ButtonPulsanteScadenzario", "Pulsante scadenzario", scad), r, 0);
    sx->addWidget(scad, r++, 1);

    // Register: set only by its search.
    EditTipoRegistrIva = edit(w, "EditTipoRegistrIva", 1, true);
    // The register is identified by two fields, kind and number, which have to be changed
    // together; DecRegistroIva reads both.
    EditNRegistroIva = edit(w, "EditNRegistroIva", 5, true);
    StaticRegistroIva = decodifica(w, "StaticRegistroIva");
    auto *reg = new QHBoxLayout;
    reg->addWidget(EditTipoRegistrIva);
    reg->addWidget(EditNRegistroIva);
    LarghezzaInCaratteri(EditTipoRegistrIva, 2);
    LarghezzaInCaratteri(EditNRegistroIva, 4);
    reg->addWidget(StaticRegistroIva, 1);
    if (mod) {
        ButtonRegistroIva = new QPushButton("Registro IVA", w);
        ButtonRegistroIva->setObjectName("ButtonRegistroIva");
        // Without focus the button stays out of the tab sequence, and clicking it does not take
        // the focus away from the field being edited.
        ButtonRegistroIva->setFocusPolicy(Qt::NoFocus);
        sx->addWidget(ButtonRegistroIva, r, 0);
    } else {
        sx->addWidget(new QLabel("Registro IVA", w), r, 0);
    }
    sx->addLayout(reg, r++, 1, 1, 3);

    auto *richieste = new QGroupBox("Dati richiesti in prima nota", w);
    auto *g = new QGridLayout(richieste);
    g->setVerticalSpacing(2);
    CheckNumeroProtocollo = check(w, "CheckNumeroProtocollo", "Num. Protocollo", mod);
    CheckDataDocumento = check(w, "CheckDataDocumento", "Data documento", mod);
    if (mod)
        ComboNumeroFattura = combo(w, "ComboNumeroFattura", kNumeroFattura);
    else
        StaticNumeroFattura = edit(w, "StaticNumeroFattura", 0, true);
    QWidget *numFatt = mod ? static_cast<QWidget *>(ComboNumeroFattura) : StaticNumeroFattura;
    CheckNumeroDocumento = check(w, "CheckNumeroDocumento", "Num. documento", mod);
    CheckCliente = check(w, "CheckCliente", "Cli.", mod);
    CheckFornitore = check(w, "CheckFornitore", "For.", mod);
    if (mod)
        ComboDaCliFor = combo(w, "ComboDaCliFor", kSegno);
    else
        EditDaCliFor = edit(w, "EditDaCliFor", 1, true);
    QWidget *segno = mod ? static_cast<QWidget *>(ComboDaCliFor) : EditDaCliFor;
    CheckCliForMovPrincipale = check(w, "CheckCliForMovPrincipale", "Movimento principale", mod);
    RadioMovimentaCPartita = new QGroupBox(w);
    RadioMovimentaCPartita->setObjectName("RadioMovimentaCPartita");
    // The group ties the three buttons to the ids 0, 1 and 2, so the choice can be read or set as
    // one number without comparing captions.
    GruppoMovimentaCPartita = new QButtonGroup(RadioMovimentaCPartita);
    auto *rl = new QVBoxLayout(RadioMovimentaCPartita);
    rl->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < 3; ++i) {
        RadioCPartita[size_t(i)] = new QRadioButton(kCPartita[i], RadioMovimentaCPartita);
        GruppoMovimentaCPartita->addButton(RadioCPartita[size_t(i)], i);
        rl->addWidget(RadioCPartita[size_t(i)]);
        // Same treatment as the read-only check boxes: mouse and keyboard are both shut out while
        // the buttons keep their normal look.
        if (!mod) {
            RadioCPartita[size_t(i)]->setAttribute(Qt::WA_TransparentForMouseEvents);
            RadioCPartita[size_t(i)]->setFocusPolicy(Qt::NoFocus);
        }
    }
    CheckDivisa = check(w, "CheckDivisa", "Divisa estera", mod);
    CheckCodicePagamento = check(w, "CheckCodicePagamento", "Pagamento", mod);
    CheckControlloImporti = check(w, "CheckControlloImporti", "Controllo importo nullo", mod);
    CheckImponibile = check(w, "CheckImponibile", "Imponibile", mod);
    CheckDescrizioneAggiuntiva = check(w, "CheckDescrizioneAggiuntiva", "Descrizione aggiuntiva", mod);

    // Positions inside the box are fixed numbers, not a running counter, so a control inserted in
    // the middle means renumbering the rows under it.
    g->addWidget(CheckNumeroProtocollo, 0, 0);
    g->addWidget(CheckDataDocumento, 0, 1);
    g->addWidget(new QLabel("Num. doc. proposto", w), 1, 0);
    g->addWidget(numFatt, 1, 1);
    g->addWidget(CheckNumeroDocumento, 2, 0);
    auto *clifor = new QHBoxLayout;
    clifor->addWidget(CheckCliente);
    clifor->addWidget(CheckFornitore);
    clifor->addSpacing(12);
    clifor->addWidget(new QLabel("Segno", w));
    clifor->addSpacing(4);
    clifor->addWidget(segno);
    clifor->addStretch(1);
    g->addLayout(clifor, 3, 0, 1, 2);
    g->addWidget(CheckCliForMovPrincipale, 4, 0, 1, 2);
    g->addWidget(RadioMovimentaCPartita, 5, 0, 1, 2);
    g->addWidget(CheckDivisa, 6, 0);
    g->addWidget(CheckCodicePagamento, 6, 1);
    g->addWidget(CheckControlloImporti, 7, 0);
    g->addWidget(CheckImponibile, 7, 1);
    g->addWidget(CheckDescrizioneAggiuntiva, 8, 0);
    // Spans all four columns of the left grid, so the box is as wide as the description row above
    // it.
    sx->addWidget(richieste, r++, 0, 1, 4);

    auto *partitario = new QGroupBox("Descrizione automatica partitario", w);
    auto *p = new QGridLayout(partitario);
    CheckAutoCompDescrSint = check(w, "CheckAutoCompDescrSint", "Descrizione sintetica", mod);
    CheckAutoCompDataDoc = check(w, "CheckAutoCompDataDoc", "Data doc.", mod);
    CheckAutoCompNumDoc = check(w, "CheckAutoCompNumDoc", "Num. doc.", mod);
    // Unlike the check boxes beside it, this is a text field, so viewing mode is obtained with the
    // read-only flag.
    EditAutoCompSepNumData = edit(w, "EditAutoCompSepNumData", 5, !mod);
    EditAutoCompSepNumData->setMaximumWidth(60);
    p->addWidget(CheckAutoCompDescrSint, 0, 0);
    p->addWidget(CheckAutoCompNumDoc, 0, 1);
    p->addWidget(CheckAutoCompDataDoc, 0, 2);
    p->addWidget(new QLabel("Separatore num./data", w), 1, 0);
    p->addWidget(EditAutoCompSepNumData, 1, 1);

    if (mod)
        ComboTipoMovimento = combo(w, "ComboTipoMovimento", kTipoMovimento);
    else
        StaticTipoMovimento = edit(w, "StaticTipoMovimento", 0, true);
    // The ledger-card description and the movement kind stand in the right
    // column, under the counter-accounts, so that the page stays low.
    auto *tipoMovimento = new QHBoxLayout;
    tipoMovimento->addWidget(new QLabel("Tipo movimento", w));
    tipoMovimento->addWidget(mod ? static_cast<QWidget *>(ComboTipoMovimento) : StaticTipoMovimento);
    tipoMovimento->addStretch(1);
    // Rows 0 to 5 are taken by now, so r is 6, an empty row that absorbs spare height and keeps
    // the controls at the top.
    sx->setRowStretch(r, 1);
    sx->setColumnStretch(3, 1);

    // Counter-accounts.
    auto *cp = new QGroupBox("Contro partite", w);
    auto *cg = new QGridLayout(cp);
    cg->setVerticalSpacing(3);
    // Row 0 holds the headings, so counter-account i sits in row i + 1. Columns are number or
    // button, account, decoded description, sign and amount type.
    cg->addWidget(new QLabel("Conto", w), 0, 1);
    cg->addWidget(new QLabel("D/A", w), 0, 3);
    cg->addWidget(new QLabel("Tipo", w), 0, 4);
    const QStringList tipi = tipiImporto();
    for (int i = 0; i < 7; ++i) {
        const size_t k = size_t(i);
        // Arrays count from 0 but object names and captions from 1: element 0 is EditConto1 and
        // element 6 is EditConto7.
        const QString n = QString::number(i + 1);
        EditConto[k] = edit(w, "EditConto" + n, 14, !mod);
        LarghezzaInCaratteri(EditConto[k], 11);
        LabelConto[k] = decodifica(w, "LabelConto" + n);
        if (mod) {
            // The ampersand makes the digit a keyboard shortcut, so account 3 can be searched with
            // Alt+3 even though the button takes no focus.
            ButtonConto[k] = new QPushButton("&" + n, w);
            ButtonConto[k]->setObjectName("ButtonConto" + n);
            ButtonConto[k]->setFocusPolicy(Qt::NoFocus);
            ButtonConto[k]->setMaximumWidth(28);
            ComboDA[k] = combo(w, "ComboDA" + n, kSegno);
            ComboTipoImporto[k] = combo(w, "ComboTipoImporto" + n, tipi);
            cg->addWidget(ButtonConto[k], i + 1, 0);
            cg->addWidget(ComboDA[k], i + 1, 3);
            cg->addWidget(ComboTipoImporto[k], i + 1, 4);
        } else {
            // In viewing mode plain read-only fields stand where the combos would be, in the same
            // columns, so both modes line up.
            EditDA[k] = edit(w, "EditDA" + n, 1, true);
            LarghezzaInCaratteri(EditDA[k], 2);
            StaticTipoImporto[k] = edit(w, "StaticTipoImporto" + n, 0, true);
            LarghezzaInCaratteri(StaticTipoImporto[k], 11);
            cg->addWidget(new QLabel(n, w), i + 1, 0);
            cg->addWidget(EditDA[k], i + 1, 3);
            cg->addWidget(StaticTipoImporto[k], i + 1, 4);
        }
        // Account and description exist in both modes and are therefore placed once, outside the
        // branch.
        cg->addWidget(EditConto[k], i + 1, 1);
        cg->addWidget(LabelConto[k], i + 1, 2);
    }
    auto *dx = new QVBoxLayout;
    dx->addWidget(cp);
    auto *iva = new QHBoxLayout;
    EditIvaAutomazioni = edit(w, "EditIvaAutomazioni", 9, !mod);
    LarghezzaInCaratteri(EditIvaAutomazioni, 6);
    StaticIvaAutomazioni = decodifica(w, "StaticIvaAutomazioni");
    if (mod) {
        ButtonIvaAutomazioni = new QPushButton("Cod. IVA auto.", w);
        ButtonIvaAutomazioni->setObjectName("ButtonIvaAutomazioni");
        ButtonIvaAutomazioni->setFocusPolicy(Qt::NoFocus);
        iva->addWidget(ButtonIvaAutomazioni);
    } else {
        iva->addWidget(new QLabel("Cod. IVA auto.", w));
    }
    iva->addWidget(EditIvaAutomazioni);
    iva->addWidget(StaticIvaAutomazioni, 1);
    dx->addLayout(iva);
    dx->addWidget(partitario);
    dx->addLayout(tipoMovimento);
    dx->addStretch(1);
    // Factors 5 and 6 share the width between the two columns, 5 parts in 11 to the left and 6 to
    // the right.
    h->addLayout(dx, 6);

    // Tab order of the edit frame.
    if (mod) {
        // Needed in edit mode only, and possible only there, as the combos listed do not exist
        // otherwise. Fields that cannot be typed in, the code and the register, are left out. Of
        // the radio buttons just the first is listed; the arrow keys move between the others.
        QList<QWidget *> ordine{EditDescrizione,
                                EditDescrizioneSintetica,
                                ComboPulsanteScadenzario,
                                CheckNumeroProtocollo,
                                CheckDataDocumento,
                                ComboNumeroFattura,
                                CheckNumeroDocumento,
                                CheckCliente,
                                CheckFornitore,
                                ComboDaCliFor,
                                CheckCliForMovPrincipale,
                                RadioCPartita[0],
                                CheckDivisa,
                                CheckCodicePagamento,
                                CheckControlloImporti,
                                CheckImponibile,
                                CheckDescrizioneAggiuntiva,
                                CheckAutoCompDescrSint,
                                CheckAutoCompDataDoc,
                                CheckAutoCompNumDoc,
                                EditAutoCompSepNumData,
                                ComboTipoMovimento};
        // The sequence runs across each account row, account then sign then amount type, before
        // going down to the next.
        for (size_t k = 0; k < 7; ++k)
            ordine << EditConto[k] << ComboDA[k] << ComboTipoImporto[k];
        ordine << EditIvaAutomazioni;
        // Links neighbouring pairs, starting from 1 because each step looks back at its
        // predecessor; 22 controls, 21 for the accounts and the final VAT code make 44 entries and
        // 43 links.
        for (int i = 1; i < ordine.size(); ++i)
            QWidget::setTabOrder(ordine[i - 1], ordine[i]);
    }

    // Decoders.
    DecRegistroIva = new TDecodificatore(w, {EditTipoRegistrIva, EditNRegistroIva}, StaticRegistroIva,
                                         [dm](const QStringList &c, QString &t) {
                                             bool ok = false;
                                             // Values in c follow the order of the source fields:
                                             // c[0] is the register kind and c[1] its number. The
                                             // decoder keeps dm as a bare pointer, so the data
                                             // module must outlive these widgets.
                                             const int n = c[1].toInt(&ok);
                                             // An empty or non-numeric number ends here, before
                                             // any read; otherwise toInt's 0 would be searched as
                                             // if it had been typed.
                                             if (!ok)
                                                 return false;
                                             const dbutil::Descrizione r = dbutil::LeggiDescrizione(
                                                 dm->Archivio(), {.tabella = "REGIVA", .altreChiavi = {"NUMERO"}}, c[0], {n});
                                             // Whether the row was found decides the outcome, not
                                             // whether its text is empty, so a register without a
                                             // description still counts as valid.
                                             if (!r.trovata)
                                                 return false;
                                             t = r.testo();
                                             return true;
                                         });
    DecIvaAutomazioni = new TDecodificatore(w, {EditIvaAutomazioni}, StaticIvaAutomazioni,
                                            [dm](const QStringList &c, QString &t) {
                                                bool ok = false;
                                                const qlonglong n = c[0].toLongLong(&ok);
                                                // Same rule as for the register: only text that
                                                // converts in full to a number reaches the database.
                                                if (!ok)
                                                    return false;
                                                // The shorter description is read, from
                                                // DESCRIZIONERIDOTTA, to go in the label beside the
                                                // code.
                                                const dbutil::Descrizione r = dbutil::LeggiDescrizione(
                                                    dm->Archivio(), {"CODIVA", "DESCRIZIONERIDOTTA"}, n);
                                                if (!r.trovata)
                                                    return false;
                                                t = r.testo();
                                                return true;
                                            });
    // One decoder for each of the seven accounts; k is used only to pick the widgets, so the
    // function itself is the same for all of them.
    for (size_t k = 0; k < 7; ++k)
        DecConto[k] = new TDecodificatore(w, {EditConto[k]}, LabelConto[k], [dm](const QStringList &c, QString &t) {
            // A modifiable copy is passed because c is const; whatever the call does to codice
            // stays here and does not reach the field.
            QString codice = c[0];
            return dm->DecodificaConto(codice, t);
        });
}

// Works in both modes, because these check boxes are created in either case. Combos, radio buttons
// and text fields are not touched and have to be filled separately.
void TCausaliControlli::mostraFlag(const TRigaCorrente &r)
{
    // Pairs each box with its column. A new flag needs a line here besides its creation in
    // costruisci, or its box would keep the state it had for the previous row.
    const std::pair<QCheckBox *, const char *> flag[] = {
        {CheckNumeroProtocollo, "NUMEROPROTOCOLLO"},
        {CheckDataDocumento, "DATADOCUMENTO"},
        {CheckNumeroDocumento, "NUMERODOCUMENTO"},
        {CheckCliente, "CLIENTE"},
        {CheckFornitore, "FORNITORE"},
        {CheckCliForMovPrincipale, "CLIFORMOVPRINCIPALE"},
        {CheckDivisa, "DIVISA"},
        {CheckCodicePagamento, "CODICEPAGAMENTO"},
        {CheckControlloImporti, "CONTROLLOIMPORTI"},
        {CheckImponibile, "IMPONIBILE"},
        {CheckDescrizioneAggiuntiva, "DESCRIZIONEAGGIUNTIVA"},
        {CheckAutoCompDescrSint, "AUTOCOMPDESCRSINT"},
        {CheckAutoCompDataDoc, "AUTOCOMPDATADOC"},
        {CheckAutoCompNumDoc, "AUTOCOMPNUMDOC"},
    };
    // Only the exact text "1" ticks a box; "0", an empty text or anything else clears it. Every
    // box is set on each call, so nothing remains from the row shown before.
    for (const auto &[box, col] : flag)
        box->setChecked(r.testo(col) == "1");
}

// To be called after the code fields have received their values, and not before costruisci, which
// creates the decoders used here.
void TCausaliControlli::decodificaOra()
{
    DecRegistroIva->decodificaOra();
    DecIvaAutomazioni->decodificaOra();
    for (TDecodificatore *d : DecConto)
        d->decodificaOra();
}

} // namespace ledger
