#include "ledger/windows/TCausaliForm.h"
#include "framework/dbutil/Descrizioni.h"

#include "framework/grid/TQXVGrid.h"
#include "framework/session/TTabXForm.h"
#include "ledger/CausaliContabili.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <limits>

namespace ledger {

const char *const kTipiImporto[12] = {"",      "MANUALE MOV",   "MANUALE IVA",     "IMPONIBILE",
                                      "IVA",   "IVA IMPONIBILE", "TOTALE",          "MOV 50 Deduc.",
                                      "MOV 50 Indeduc.", "MOV Iva det.", "MOV Imp+IvaInd", "MOV TOT-IMP"};

namespace {

const QStringList kScadenzario{"N", "C", "F"};
const QStringList kNumeroFattura{"Nessuno", "N°Ns.Fattura emessa", "N°Ns.Fattura + 1"};
const QStringList kSegno{"", "D", "A"};
const QStringList kTipoMovimento{"", "PAGAMENTO", "INCASSO"};
const QStringList kCPartita{"Non movimentare contropartita", "Movimenta contropartita con Imponibile",
                            "Movimenta contropartita con Totale"};

QStringList tipiImporto()
{
    QStringList l;
    for (const char *t : kTipiImporto)
        l << QString::fromUtf8(t);
    return l;
}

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
        c->setFocusPolicy(Qt::NoFocus);
    }
    return c;
}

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

int indiceIntero(const QString &t, int massimo)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= massimo ? n : 0;
}

void selezionaTesto(QComboBox *c, const QString &t)
{
    c->setCurrentIndex(c->findText(t, Qt::MatchExactly));
}

} // namespace

// --- controls -------------------------------------------------------------------

void TCausaliControlli::costruisci(QWidget *w, TDataModuleQuadrel *dm, bool mod)
{
    modifica = mod;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto *sx = new QGridLayout;
    sx->setVerticalSpacing(3);
    h->addLayout(sx, 5);

    // Created in the tab order of the edit frame.
    EditCodice = edit(w, "EditCodice", 12, true);
    EditDescrizione = edit(w, "EditDescrizione", 30, !mod);
    EditDescrizioneSintetica = edit(w, "EditDescrizioneSintetica", 10, !mod);
    if (mod)
        ComboPulsanteScadenzario = combo(w, "ComboPulsanteScadenzario", kScadenzario);
    else
        EditPulsanteScadenzario = edit(w, "EditPulsanteScadenzario", 1, true);
    QWidget *scad = mod ? static_cast<QWidget *>(ComboPulsanteScadenzario) : EditPulsanteScadenzario;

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
    GruppoMovimentaCPartita = new QButtonGroup(RadioMovimentaCPartita);
    auto *rl = new QVBoxLayout(RadioMovimentaCPartita);
    rl->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < 3; ++i) {
        RadioCPartita[size_t(i)] = new QRadioButton(kCPartita[i], RadioMovimentaCPartita);
        GruppoMovimentaCPartita->addButton(RadioCPartita[size_t(i)], i);
        rl->addWidget(RadioCPartita[size_t(i)]);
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
    sx->addWidget(richieste, r++, 0, 1, 4);

    auto *partitario = new QGroupBox("Descrizione automatica partitario", w);
    auto *p = new QGridLayout(partitario);
    CheckAutoCompDescrSint = check(w, "CheckAutoCompDescrSint", "Descrizione sintetica", mod);
    CheckAutoCompDataDoc = check(w, "CheckAutoCompDataDoc", "Data doc.", mod);
    CheckAutoCompNumDoc = check(w, "CheckAutoCompNumDoc", "Num. doc.", mod);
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
    sx->setRowStretch(r, 1);
    sx->setColumnStretch(3, 1);

    // Counter-accounts.
    auto *cp = new QGroupBox("Contro partite", w);
    auto *cg = new QGridLayout(cp);
    cg->setVerticalSpacing(3);
    cg->addWidget(new QLabel("Conto", w), 0, 1);
    cg->addWidget(new QLabel("D/A", w), 0, 3);
    cg->addWidget(new QLabel("Tipo", w), 0, 4);
    const QStringList tipi = tipiImporto();
    for (int i = 0; i < 7; ++i) {
        const size_t k = size_t(i);
        const QString n = QString::number(i + 1);
        EditConto[k] = edit(w, "EditConto" + n, 14, !mod);
        LarghezzaInCaratteri(EditConto[k], 11);
        LabelConto[k] = decodifica(w, "LabelConto" + n);
        if (mod) {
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
            EditDA[k] = edit(w, "EditDA" + n, 1, true);
            LarghezzaInCaratteri(EditDA[k], 2);
            StaticTipoImporto[k] = edit(w, "StaticTipoImporto" + n, 0, true);
            LarghezzaInCaratteri(StaticTipoImporto[k], 11);
            cg->addWidget(new QLabel(n, w), i + 1, 0);
            cg->addWidget(EditDA[k], i + 1, 3);
            cg->addWidget(StaticTipoImporto[k], i + 1, 4);
        }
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
    h->addLayout(dx, 6);

    // Tab order of the edit frame.
    if (mod) {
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
        for (size_t k = 0; k < 7; ++k)
            ordine << EditConto[k] << ComboDA[k] << ComboTipoImporto[k];
        ordine << EditIvaAutomazioni;
        for (int i = 1; i < ordine.size(); ++i)
            QWidget::setTabOrder(ordine[i - 1], ordine[i]);
    }

    // Decoders.
    DecRegistroIva = new TDecodificatore(w, {EditTipoRegistrIva, EditNRegistroIva}, StaticRegistroIva,
                                         [dm](const QStringList &c, QString &t) {
                                             bool ok = false;
                                             const int n = c[1].toInt(&ok);
                                             if (!ok)
                                                 return false;
                                             const dbutil::Descrizione r = dbutil::LeggiDescrizione(
                                                 dm->Archivio(), {.tabella = "REGIVA", .altreChiavi = {"NUMERO"}}, c[0], {n});
                                             if (!r.trovata)
                                                 return false;
                                             t = r.testo();
                                             return true;
                                         });
    DecIvaAutomazioni = new TDecodificatore(w, {EditIvaAutomazioni}, StaticIvaAutomazioni,
                                            [dm](const QStringList &c, QString &t) {
                                                bool ok = false;
                                                const qlonglong n = c[0].toLongLong(&ok);
                                                if (!ok)
                                                    return false;
                                                const dbutil::Descrizione r = dbutil::LeggiDescrizione(
                                                    dm->Archivio(), {"CODIVA", "DESCRIZIONERIDOTTA"}, n);
                                                if (!r.trovata)
                                                    return false;
                                                t = r.testo();
                                                return true;
                                            });
    for (size_t k = 0; k < 7; ++k)
        DecConto[k] = new TDecodificatore(w, {EditConto[k]}, LabelConto[k], [dm](const QStringList &c, QString &t) {
            QString codice = c[0];
            return dm->DecodificaConto(codice, t);
        });
}

void TCausaliControlli::mostraFlag(const TRigaCorrente &r)
{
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
    for (const auto &[box, col] : flag)
        box->setChecked(r.testo(col) == "1");
}

void TCausaliControlli::decodificaOra()
{
    DecRegistroIva->decodificaOra();
    DecIvaAutomazioni->decodificaOra();
    for (TDecodificatore *d : DecConto)
        d->decodificaOra();
}

// --- view frame -------------------------------------------------------------------

TCausaliEdit1Frame::TCausaliEdit1Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit1Frame(parent, true)
{
    setObjectName("CausaliEditFrame1");
}

void TCausaliEdit1Frame::Inizializza() { c.costruisci(Contenuto, DataModule, false); }

void TCausaliEdit1Frame::DecodificaTipoImporto(int tipo, QString &testo)
{
    testo = (tipo >= 1 && tipo <= 11) ? QString::fromUtf8(kTipiImporto[tipo]) : QString();
}

void TCausaliEdit1Frame::MostraRiga(const TRigaCorrente &r)
{
    if (!c.EditCodice)
        return;
    c.EditCodice->setText(r.testo("CODICE"));
    c.EditDescrizione->setText(r.testo("DESCRIZIONE"));
    c.EditDescrizioneSintetica->setText(r.testo("DESCRIZIONESINTETICA"));
    c.EditPulsanteScadenzario->setText(r.testo("PULSANTESCADENZARIO"));
    c.EditTipoRegistrIva->setText(r.testo("TIPOREGISTROIVA"));
    c.EditNRegistroIva->setText(r.testo("NREGISTROIVA"));
    const QString nf = r.testo("NUMEROFATTURA");
    c.StaticNumeroFattura->setText(nf == "1" ? kNumeroFattura[1] : nf == "2" ? kNumeroFattura[2] : kNumeroFattura[0]);
    const QString tm = r.testo("TIPOMOVIMENTO");
    c.StaticTipoMovimento->setText(tm == "1" ? "PAGAMENTO" : tm == "2" ? "INCASSO" : QString());
    c.mostraFlag(r);
    c.EditDaCliFor->setText(r.testo("DACLIFOR"));
    const QString mc = r.testo("MOVIMENTACPARTITA");
    c.GruppoMovimentaCPartita->setExclusive(false);
    for (int i = 0; i < 3; ++i)
        c.RadioCPartita[size_t(i)]->setChecked(mc == QString::number(i));
    c.GruppoMovimentaCPartita->setExclusive(true);
    c.EditAutoCompSepNumData->setText(r.testo("AUTOCOMPSEPNUMDATA"));
    for (int i = 0; i < 7; ++i) {
        const QString n = QString::number(i + 1);
        c.EditConto[size_t(i)]->setText(r.testo("CONTO" + n));
        c.EditDA[size_t(i)]->setText(r.testo("DA" + n));
        QString t;
        bool ok = false;
        const int tipo = r.testo("TIPOIMPORTO" + n).toInt(&ok);
        DecodificaTipoImporto(ok ? tipo : 0, t);
        c.StaticTipoImporto[size_t(i)]->setText(t);
    }
    c.EditIvaAutomazioni->setText(r.testo("IVAAUTOMAZIONI"));
}

// --- edit frame -------------------------------------------------------------------

TCausaliEdit2Frame::TCausaliEdit2Frame(QWidget *parent) : tablewindows::TTabellaContabileEdit2Frame(parent)
{
    setObjectName("CausaliEditFrame2");
}

void TCausaliEdit2Frame::Inizializza()
{
    c.costruisci(Contenuto, DataModule, true);
    for (int i = 0; i < 7; ++i) {
        QLineEdit *e = c.EditConto[size_t(i)];
        connect(e, &QLineEdit::editingFinished, this, [this, i] { ui::guard([this, i] { NormalizzaConto(i); }); });
        connect(c.ButtonConto[size_t(i)], &QPushButton::clicked, this,
                [this, i] { ui::guard([this, i] { ButtonContoClick(i); }); });
    }
    connect(c.ButtonRegistroIva, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonRegistroIvaClick(); }); });
    connect(c.ButtonIvaAutomazioni, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ButtonIvaAutomazioniClick(); }); });
}

QWidget *TCausaliEdit2Frame::PrimoControllo() { return c.EditDescrizione; }

void TCausaliEdit2Frame::AbilitaControlli(bool a)
{
    TTabellaEdit2Frame::AbilitaControlli(a);
    if (!c.ButtonRegistroIva)
        return;
    c.ButtonRegistroIva->setEnabled(a);
    c.ButtonIvaAutomazioni->setEnabled(a);
    for (QPushButton *b : c.ButtonConto)
        b->setEnabled(a);
}

void TCausaliEdit2Frame::NormalizzaConto(int i)
{
    QLineEdit *e = c.EditConto[size_t(i)];
    if (e->text().trimmed().isEmpty())
        return;
    QString codice = e->text(), descrizione;
    if (DataModule->DecodificaConto(codice, descrizione) && codice != e->text())
        e->setText(codice);
}

void TCausaliEdit2Frame::ButtonContoClick(int i)
{
    QLineEdit *e = c.EditConto[size_t(i)];
    QString scelto;
    RicercaSottoConto(this, *DataModule, e->text().trimmed(), scelto);
    if (!scelto.isEmpty())
        e->setText(scelto);
}

void TCausaliEdit2Frame::ButtonRegistroIvaClick()
{
    QString tipo = c.EditTipoRegistrIva->text(), numero = c.EditNRegistroIva->text();
    if (DataModule->RicercaRegIva(tipo, numero)) {
        c.EditTipoRegistrIva->setText(tipo);
        c.EditNRegistroIva->setText(numero);
    }
}

void TCausaliEdit2Frame::ButtonIvaAutomazioniClick()
{
    bool ok = false;
    const QString t = c.EditIvaAutomazioni->text().trimmed();
    t.toLongLong(&ok);
    QString scelto;
    DataModule->RicercaCodiceIva(ok ? t : QString(), scelto);
    if (!scelto.isEmpty())
        c.EditIvaAutomazioni->setText(scelto);
}

void TCausaliEdit2Frame::SettaPerInserimento(const QString &chiave)
{
    for (QLineEdit *e : Contenuto->findChildren<QLineEdit *>())
        e->clear();
    for (QLabel *l : {c.StaticRegistroIva, c.StaticIvaAutomazioni})
        l->clear();
    for (QLabel *l : c.LabelConto)
        l->clear();
    c.RadioCPartita[0]->setChecked(true);
    for (QCheckBox *b : Contenuto->findChildren<QCheckBox *>())
        b->setChecked(false);
    for (QComboBox *b : Contenuto->findChildren<QComboBox *>())
        b->setCurrentIndex(0);
    c.EditCodice->setText(chiave);
}

void TCausaliEdit2Frame::SettaPerEditazione(const TRigaCorrente &r)
{
    c.EditCodice->setText(r.testo("CODICE"));
    c.EditDescrizione->setText(r.testo("DESCRIZIONE"));
    c.EditDescrizioneSintetica->setText(r.testo("DESCRIZIONESINTETICA"));
    selezionaTesto(c.ComboPulsanteScadenzario, r.testo("PULSANTESCADENZARIO"));
    c.EditTipoRegistrIva->setText(r.testo("TIPOREGISTROIVA"));
    c.EditNRegistroIva->setText(r.testo("NREGISTROIVA"));
    c.mostraFlag(r);
    c.ComboNumeroFattura->setCurrentIndex(indiceIntero(r.testo("NUMEROFATTURA"), 2));
    selezionaTesto(c.ComboDaCliFor, r.testo("DACLIFOR"));
    c.RadioCPartita[size_t(indiceIntero(r.testo("MOVIMENTACPARTITA"), 2))]->setChecked(true);
    c.EditAutoCompSepNumData->setText(r.testo("AUTOCOMPSEPNUMDATA"));
    c.ComboTipoMovimento->setCurrentIndex(indiceIntero(r.testo("TIPOMOVIMENTO"), 2));
    for (int i = 0; i < 7; ++i) {
        const QString n = QString::number(i + 1);
        c.EditConto[size_t(i)]->setText(r.testo("CONTO" + n));
        selezionaTesto(c.ComboDA[size_t(i)], r.testo("DA" + n));
        c.ComboTipoImporto[size_t(i)]->setCurrentIndex(indiceIntero(r.testo("TIPOIMPORTO" + n), 11));
    }
    c.EditIvaAutomazioni->setText(r.testo("IVAAUTOMAZIONI"));
}

bool TCausaliEdit2Frame::Valida()
{
    // Codes typed with separators are stored normalised, whichever control
    // had the focus.
    for (int i = 0; i < 7; ++i)
        NormalizzaConto(i);
    ledger::CausaliContabili causali(DataModule->Archivio());
    const QString tipo = c.EditTipoRegistrIva->text().trimmed(), numero = c.EditNRegistroIva->text().trimmed();
    if (!tipo.isEmpty() && !numero.isEmpty()) {
        bool ok = false;
        const int n = numero.toInt(&ok);
        if (!ok || !causali.EsisteRegistroIva(tipo, n)) {
            ui::warning("Il registro IVA non è stato trovato");
            return false;
        }
    }
    for (int i = 0; i < 7; ++i) {
        const QString t = c.EditConto[size_t(i)]->text().trimmed();
        if (t.isEmpty())
            continue;
        QString codice = t, descrizione;
        if (!DataModule->DecodificaConto(codice, descrizione)) {
            ui::warning(QStringLiteral("Il conto %1 non è stato trovato nel piano dei conti").arg(i + 1));
            return false;
        }
    }
    const QString iva = c.EditIvaAutomazioni->text().trimmed();
    if (!iva.isEmpty()) {
        bool ok = false;
        const qlonglong n = iva.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) {
            ui::warning("Il codice IVA automazioni non è valido");
            return false;
        }
        if (!causali.EsisteCodiceIva(n)) {
            ui::warning("Il codice IVA non è stato trovato");
            return false;
        }
    }
    return true;
}

std::vector<TAssegnazione> TCausaliEdit2Frame::Valori()
{
    auto testoCombo = [](QComboBox *b) { return b->currentIndex() < 0 ? QString() : b->currentText(); };
    auto indice = [](QComboBox *b) { return b->currentIndex() < 0 ? 0 : b->currentIndex(); };
    std::vector<TAssegnazione> v{
        AssegnaTestoLibero("DESCRIZIONE", c.EditDescrizione->text()),
        AssegnaTestoLibero("DESCRIZIONESINTETICA", c.EditDescrizioneSintetica->text()),
        AssegnaTesto("PULSANTESCADENZARIO", testoCombo(c.ComboPulsanteScadenzario)),
        AssegnaTesto("TIPOREGISTROIVA", c.EditTipoRegistrIva->text()),
        AssegnaIntero("NREGISTROIVA", c.EditNRegistroIva->text()),
        AssegnaFlag("NUMEROPROTOCOLLO", c.CheckNumeroProtocollo->isChecked()),
        AssegnaFlag("DATADOCUMENTO", c.CheckDataDocumento->isChecked()),
        AssegnaFlag("NUMERODOCUMENTO", c.CheckNumeroDocumento->isChecked()),
        Assegna("NUMEROFATTURA", indice(c.ComboNumeroFattura)),
        AssegnaFlag("CLIENTE", c.CheckCliente->isChecked()),
        AssegnaFlag("FORNITORE", c.CheckFornitore->isChecked()),
        AssegnaTesto("DACLIFOR", testoCombo(c.ComboDaCliFor)),
        AssegnaFlag("CLIFORMOVPRINCIPALE", c.CheckCliForMovPrincipale->isChecked()),
        Assegna("MOVIMENTACPARTITA", qMax(0, c.GruppoMovimentaCPartita->checkedId())),
        AssegnaFlag("DIVISA", c.CheckDivisa->isChecked()),
        AssegnaFlag("CODICEPAGAMENTO", c.CheckCodicePagamento->isChecked()),
        AssegnaFlag("CONTROLLOIMPORTI", c.CheckControlloImporti->isChecked()),
        AssegnaFlag("IMPONIBILE", c.CheckImponibile->isChecked()),
        AssegnaFlag("DESCRIZIONEAGGIUNTIVA", c.CheckDescrizioneAggiuntiva->isChecked()),
        AssegnaFlag("AUTOCOMPDESCRSINT", c.CheckAutoCompDescrSint->isChecked()),
        AssegnaFlag("AUTOCOMPDATADOC", c.CheckAutoCompDataDoc->isChecked()),
        AssegnaFlag("AUTOCOMPNUMDOC", c.CheckAutoCompNumDoc->isChecked()),
        AssegnaTesto("AUTOCOMPSEPNUMDATA", c.EditAutoCompSepNumData->text()),
        Assegna("TIPOMOVIMENTO", indice(c.ComboTipoMovimento)),
    };
    for (int i = 0; i < 7; ++i) {
        const QString n = QString::number(i + 1);
        v.push_back(AssegnaTesto("CONTO" + n, c.EditConto[size_t(i)]->text().trimmed()));
        v.push_back(AssegnaTesto("DA" + n, testoCombo(c.ComboDA[size_t(i)])));
        v.push_back(Assegna("TIPOIMPORTO" + n, indice(c.ComboTipoImporto[size_t(i)])));
    }
    v.push_back(AssegnaIntero("IVAAUTOMAZIONI", c.EditIvaAutomazioni->text()));
    return v;
}

// --- window -------------------------------------------------------------------

namespace {
TTabellaForm::Impostazioni impostazioniCausali()
{
    TTabellaForm::Impostazioni i;
    i.titolo = "Causali contabili";
    i.tabella = "CAUSALI";
    i.chiaveNumerica = true;
    i.situazioneFinestra = 27;
    i.situazioneGriglia = 28;
    i.duplica = true;
    i.promptNuovo = "Inserire il codice:";
    i.promptDuplica = "Inserire il codice della nuova causale:";
    i.domandaEliminazione = "Confermare l'eliminazione della causale?";
    return i;
}
} // namespace

TCausaliForm::TCausaliForm(QWidget *owner, TDataModuleQuadrel *dm) : tablewindows::TTabellaContabile(dm, impostazioniCausali(), owner)
{
    setObjectName("TCausaliForm");
    CausaliEditFrame1 = new TCausaliEdit1Frame(this);
    CausaliEditFrame2 = new TCausaliEdit2Frame(this);
    Inizializzazione(CausaliEditFrame1, CausaliEditFrame2);
    Griglia->setObjectName("GridCausali");
}

bool TCausaliForm::Blocca(const QString &chiave, bool blocca) { return DataModule()->CheckLockCausali(chiave, blocca); }

void TCausaliForm::ScriviSottoBlocco(const QString &chiave, const std::function<void(db::Transaction &)> &scrivi)
{
    ledger::scriviSottoBlocco(*DataModule(), ledger::TabellaBloccata::Causali, {chiave}, TestoInUso(), scrivi);
}

QString TCausaliForm::VerificaUtilizzo(const QString &chiave)
{
    if (ledger::CausaliContabili::UsataInPrimaNota(Sessione()->IBDatabase1, ValoreChiave(chiave)))
        return "Attenzione: questa causale è usata in almeno una registrazione di prima nota.\nImpossibile procedere";
    return {};
}

QStringList TCausaliForm::ColonneDuplicazione() const
{
    QStringList c{"DESCRIZIONE",     "TIPOMOVIMENTO",  "TIPOREGISTROIVA",       "NREGISTROIVA",    "NUMEROPROTOCOLLO",
                  "DIVISA",          "CODICEPAGAMENTO", "DATADOCUMENTO",        "NUMERODOCUMENTO", "NUMEROFATTURA",
                  "CLIENTE",         "FORNITORE",       "IVAAUTOMAZIONI",       "DACLIFOR",        "DESCRIZIONEAGGIUNTIVA",
                  "CONTROLLOIMPORTI", "IMPONIBILE"};
    for (int i = 1; i <= 7; ++i)
        c << "CONTO" + QString::number(i) << "DA" + QString::number(i) << "TIPOIMPORTO" + QString::number(i);
    c << "MOVIMENTACPARTITA" << "DESCRIZIONESINTETICA" << "CLIFORMOVPRINCIPALE" << "PULSANTESCADENZARIO"
      << "AUTOCOMPDESCRSINT" << "AUTOCOMPNUMDOC" << "AUTOCOMPSEPNUMDATA" << "AUTOCOMPDATADOC";
    return c;
}

} // namespace ledger
