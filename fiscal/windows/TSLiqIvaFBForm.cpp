/*
 * Shows one VAT settlement period at a time and lets the user insert, edit, delete, compute, print
 * and export it. CaricaLiqIva copies a stored row into m_riga, m_id and the fields, and the
 * computation and the print then work from the fields, so after each write the row is loaded
 * again. SettaggioInterfaccia moves between Consultazione, Inserimento and Modifica; in the last
 * two m_blocco holds the period locked until saving or cancelling. The other writes take a
 * BloccoPeriodo of their own and commit it before it goes out of scope.
 */
#include "fiscal/windows/TSLiqIvaFBForm.h"
#include "fiscal/windows/TNLiqIvaForm.h"

#include "fiscal/windows/IniComLiForm.h"
#include "fiscal/CalcoloLiquidazione.h"
#include "fiscal/LetturaComunicazione.h"
#include "fiscal/StampaLiquidazione.h"
#include "framework/print/StampaQXVStampa2.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "journal/FinestraPartita.h"
#include "journal/Regole.h"
#include "journal/FinestreEsterne.h"
#include "ledger/ServiziContabili.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/FinestreContabili.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace fiscal::liq;
namespace fiscal::liq {

namespace comliq = fiscal::comliq;

namespace {

// Shared by the commands that need a period on screen, so they refuse with the same words.
const QString kSelezionare = QStringLiteral("Selezionare una stampa dallo storico o inserirne una nuova");
const QString kFormato = QStringLiteral("###,###,##0.00");

// A typed date: empty is none; otherwise dd/MM/yyyy (or dd/MM/yy).
std::optional<QDate> leggiData(const QString &testo, bool &valida)
{
    const QString t = testo.trimmed();
    valida = true;
    // An untouched date mask counts as empty: after trimming, "  /  /    " is left as "/  /".
    if (t.isEmpty() || t == QLatin1String("/  /") || t == QLatin1String("  /  /    "))
        return std::nullopt;
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "dd/MM/yy"}) {
        QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) {
            // Qt reads a two-digit year as 19yy. "05/03/24" comes out as 1924 and is moved to
            // 2024, while "05/03/75" stays 1975; the split is at 1950. A year typed with four
            // digits isn't touched.
            if (QLatin1String(f) == QLatin1String("dd/MM/yy") && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    valida = false;
    return std::nullopt;
}

QString testoMostrato(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

TSLiqIvaFBForm::TSLiqIvaFBForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : TStampaFiscaleForm(owner, dataModule, SituazioneFinestra), m_storico(dataModule->Archivio())
{
    setObjectName(QStringLiteral("SLiqIvaFBForm"));
    auto *principale = new QVBoxLayout(this);

    // Header: year, periodicity, period, print options.
    auto *testa = new QGridLayout;
    principale->addLayout(testa);
    // Returns the label so that those whose text or visibility changes later can be kept in a
    // member.
    auto etichetta = [this](QGridLayout *g, int r, int c, const QString &t) {
        auto *l = new QLabel(t, this);
        g->addWidget(l, r, c);
        return l;
    };
    etichetta(testa, 0, 0, QStringLiteral("Anno corrente"));
    EditAnnoCorrente = CampoTesto(this, "EditAnnoCorrente", true, 0, 6);
    testa->addWidget(EditAnnoCorrente, 0, 1, Qt::AlignLeft);
    etichetta(testa, 0, 2, QStringLiteral("Tipo liq. IVA"));
    EditTipoLiqIva = CampoTesto(this, "EditTipoLiqIva", true, 0, 12);
    testa->addWidget(EditTipoLiqIva, 0, 3, Qt::AlignLeft);
    etichetta(testa, 0, 4, QStringLiteral("Anno"));
    EditAnno = CampoTesto(this, "EditAnno", true, 0, 6);
    testa->addWidget(EditAnno, 0, 5, Qt::AlignLeft);
    LabelPeriodo = etichetta(testa, 0, 6, QStringLiteral("Mese"));
    EditPeriodo = CampoTesto(this, "EditPeriodo", true, 0, 22);
    testa->addWidget(EditPeriodo, 0, 7, Qt::AlignLeft);

    // Has to come before the radio box is used on the next lines, and before the first load, which
    // checks a button of GruppoTipoStampa.
    CreaTipoStampa();
    RadioGroupTipoStampa->setObjectName(QStringLiteral("RadioTipoStampa"));
    testa->addWidget(RadioGroupTipoStampa, 1, 0, 2, 4);
    etichetta(testa, 1, 4, QStringLiteral("Data Stampa"));
    EditDataStampa = new TEditData(this);
    EditDataStampa->setObjectName(QStringLiteral("EditDataStampa"));
    EditDataStampa->setFixedWidth(EditDataStampa->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 14);
    testa->addWidget(EditDataStampa, 1, 5, Qt::AlignLeft);
    etichetta(testa, 1, 6, QStringLiteral("Numero Pagina Bollato"));
    SpinNumeroPaginaBollato = new QSpinBox(this);
    SpinNumeroPaginaBollato->setObjectName(QStringLiteral("SpinNumeroPaginaBollato"));
    // The maximum also serves as the highest last page that ButtonCalcolaStampaClick accepts, so
    // changing it changes that check too.
    SpinNumeroPaginaBollato->setRange(1, 9999999);
    testa->addWidget(SpinNumeroPaginaBollato, 1, 7, Qt::AlignLeft);
    // Must precede the two lines that place the numbering check boxes in the grid.
    CreaNumerazione(this);
    testa->addWidget(CheckNumeraPagine, 2, 4, 1, 2);
    testa->addWidget(CheckAggiungiAnno, 2, 6);
    auto *righe = new QHBoxLayout;
    righe->addWidget(new QLabel(QStringLiteral("N° righe per pagina"), this));
    SpinRighePerPagina = new QSpinBox(this);
    SpinRighePerPagina->setObjectName(QStringLiteral("SpinRighePerPagina"));
    // The spin box clamps what it is given: a stored 3 becomes 5 and a stored 200 becomes 99.
    SpinRighePerPagina->setRange(5, 99);
    righe->addWidget(SpinRighePerPagina);
    testa->addLayout(righe, 2, 7, Qt::AlignLeft);
    testa->setColumnStretch(8, 1);

    // Amounts: left the computed ones, right the typed ones.
    auto *corpo = new QHBoxLayout;
    principale->addLayout(corpo);
    auto *sx = new QGridLayout;
    auto *dx = new QGridLayout;
    corpo->addLayout(sx);
    corpo->addSpacing(12);
    corpo->addLayout(dx, 1);
    int r = 0;
    // Adds one read-only row to the left column and advances `r`, so the order of the calls is the
    // order on screen. `lab` is passed only for the labels that Inizializzazione or
    // aggiornaDicituraProRata changes later.
    auto importoLettura = [&](QLabel **lab, const QString &t, const char *nome) {
        QLabel *l = etichetta(sx, r, 0, t);
        if (lab)
            *lab = l;
        QLineEdit *e = CampoTesto(this, nome, true, 0, 14);
        e->setAlignment(Qt::AlignRight);
        sx->addWidget(e, r, 1);
        ++r;
        return e;
    };
    EditCreditoPrecedente = importoLettura(nullptr, QStringLiteral("Credito Precedente"), "EditCreditoPrecedente");
    EditImpostaACredito = importoLettura(&LabelImpostaACredito, QStringLiteral("Imposta a Credito"), "EditImpostaACredito");
    EditImpostaACreditoProRata = importoLettura(&LabelImpostaACreditoProRata,
                                                QStringLiteral("Imposta a credito al netto pro rata"),
                                                "EditImpostaACreditoProRata");
    EditProRata = importoLettura(&LabelProRata, QStringLiteral("Pro rata"), "EditProRata");
    EditImpostaADebito = importoLettura(nullptr, QStringLiteral("Imposta a Debito"), "EditImpostaADebito");
    EditImpostaDaPagare = importoLettura(nullptr, QStringLiteral("Imposta da pagare"), "EditImpostaDaPagare");
    EditImpostaArrotondata =
        importoLettura(&LabelImpostaArrotondata, QStringLiteral("Imposta arrotondata"), "EditImpostaArrotondata");
    EditPlafondDisponibIniziale = importoLettura(nullptr, QStringLiteral("Plafond iniz.o resid.da mese prec."),
                                                 "EditPlafondDisponibIniziale");
    EditPlafondUtilizzato = importoLettura(nullptr, QStringLiteral("Plaf.Utiliz."), "EditPlafondUtilizzato");
    EditPlafondResiduo = importoLettura(nullptr, QStringLiteral("Plaf.Resid."), "EditPlafondResiduo");
    EditInteressi = importoLettura(&LabelInteressi, QStringLiteral("Interessi"), "EditInteressi");
    PanelDaConsolidare = new QLabel(QStringLiteral("Da consolidare"), this);
    PanelDaConsolidare->setObjectName(QStringLiteral("PanelDaConsolidare"));
    PanelDaConsolidare->setAlignment(Qt::AlignCenter);
    PanelDaConsolidare->setStyleSheet(QStringLiteral("QLabel { background: #c00000; color: white; font-weight: bold; "
                                                     "padding: 4px; }"));
    // r++ leaves `r` on the first free row, which takes the stretch and keeps the rows above it
    // packed at the top.
    sx->addWidget(PanelDaConsolidare, r++, 0, 1, 2);
    sx->setRowStretch(r, 1);

    int d = 0;
    // The counterpart of importoLettura for the right column, with `d` as its row counter. It
    // returns the field it was given, so that creating it, placing it and storing it in its member
    // fit in one statement. With an info button the two share a cell.
    auto riga = [&](const QString &t, QLineEdit *e, QPushButton *info = nullptr) {
        etichetta(dx, d, 0, t);
        if (info) {
            auto *h = new QHBoxLayout;
            h->addWidget(e);
            h->addWidget(info);
            h->addStretch(1);
            dx->addLayout(h, d, 1);
        } else {
            dx->addWidget(e, d, 1, Qt::AlignLeft);
        }
        ++d;
        return e;
    };
    auto importo = [&](const char *nome) {
        QLineEdit *e = CampoTesto(this, nome, false, 20, 14);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    ButtonInfoAcconto = PulsanteComando(this, "ButtonInfoAcconto", QStringLiteral("?"));
    ButtonInfoMetodo = PulsanteComando(this, "ButtonInfoMetodo", QStringLiteral("?"));
    for (QPushButton *b : {ButtonInfoAcconto, ButtonInfoMetodo})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("??")) + 16);
    EditAccontoIVADicembre = riga(QStringLiteral("Acconto IVA dicembre"), importo("EditAccontoIVADicembre"), ButtonInfoAcconto);
    EditMetodoCalcoloAccontoIva = riga(QStringLiteral("Metodo Calcolo Acconto Iva"),
                                       CampoTesto(this, "EditMetodoCalcoloAccontoIva", false, 1, 2), ButtonInfoMetodo);
    EditRimborsoRichiesto = riga(QStringLiteral("Importo rimborso richiesto"), importo("EditRimborsoRichiesto"));
    EditEtichettaRimborso = riga(QStringLiteral("Etichetta rimborso"), CampoTesto(this, "EditEtichettaRimborso", false, 30, 30));
    EditNoteRimborso = riga(QStringLiteral("Note rimborso"), CampoTesto(this, "EditNoteRimborso", false, 60, 52));
    EditImportoCompensato = riga(QStringLiteral("Importo compensato"), importo("EditImportoCompensato"));
    EditNoteCompensazione = riga(QStringLiteral("Note compensazione"), CampoTesto(this, "EditNoteCompensazione", false, 60, 52));

    // Optional groups keep their rows in a widget of their own.
    auto gruppo = [&](const char *nome, const QString &t1, QLineEdit *&e1, const char *n1, const QString &t2,
                      QLineEdit *&e2, const char *n2) {
        // The fields are created in here, hence the references to pointers. Adding them to the
        // grid of `w` makes them children of `w`, so one setVisible on the panel shows or hides
        // the labels and both fields together.
        auto *w = new QWidget(this);
        w->setObjectName(QString::fromLatin1(nome));
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(new QLabel(t1, w), 0, 0);
        e1 = importo(n1);
        g->addWidget(e1, 0, 1, Qt::AlignLeft);
        g->addWidget(new QLabel(t2, w), 0, 2);
        e2 = importo(n2);
        g->addWidget(e2, 0, 3, Qt::AlignLeft);
        g->setColumnStretch(4, 1);
        dx->addWidget(w, d++, 0, 1, 2);
        return w;
    };
    PannelloEsigDiff = gruppo("PannelloEsigDiff", QStringLiteral("Iva ad esigib. diff. in detrazione"),
                              EditIvaEsigDiffDetrazione, "EditIvaEsigDiffDetrazione",
                              QStringLiteral("Iva ad esigib. diff. in addizione"), EditIvaEsigDiffAddizione,
                              "EditIvaEsigDiffAddizione");
    PannelloFTFuoriMese = gruppo("PannelloFTFuoriMese", QStringLiteral("Fatture fuori mese in detrazione"),
                                 EditFTFuoriMeseDetrazione, "EditFTFuoriMeseDetrazione",
                                 QStringLiteral("Fatture fuori mese in addizione"), EditFTFuoriMeseAddizione,
                                 "EditFTFuoriMeseAddizione");
    LabelPercInteressi = etichetta(dx, d, 0, QStringLiteral("% int."));
    EditPercInteressi = CampoTesto(this, "EditPercInteressi", false, 10, 8);
    EditPercInteressi->setAlignment(Qt::AlignRight);
    dx->addWidget(EditPercInteressi, d++, 1, Qt::AlignLeft);
    {
        auto *w = new QWidget(this);
        auto *g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(new QLabel(QStringLiteral("Data Versamento"), w), 0, 0);
        EditDataVersamento = new TEditData(w);
        EditDataVersamento->setObjectName(QStringLiteral("EditDataVersamento"));
        // Relies on EditDataStampa having its fixed width already, which was set in the header
        // section above.
        EditDataVersamento->setFixedWidth(EditDataStampa->width());
        g->addWidget(EditDataVersamento, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Banca Vers."), w), 0, 2);
        EditBancaVersamento = CampoTesto(w, "EditBancaVersamento", false, 60, 30);
        g->addWidget(EditBancaVersamento, 0, 3, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("ABI"), w), 1, 0);
        EditABI = CampoTesto(w, "EditABI", false, 5, 6);
        g->addWidget(EditABI, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("CAB"), w), 1, 2);
        EditCAB = CampoTesto(w, "EditCAB", false, 5, 6);
        g->addWidget(EditCAB, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Num.C/C"), w), 1, 4);
        EditNumeroContoFiscale = CampoTesto(w, "EditNumeroContoFiscale", false, 12, 13);
        g->addWidget(EditNumeroContoFiscale, 1, 5);
        g->setColumnStretch(6, 1);
        dx->addWidget(w, d++, 0, 1, 2);
    }
    etichetta(dx, d, 0, QStringLiteral("Annotazioni ins. credito precedente"));
    EditAnnCredPrec1 = CampoTesto(this, "EditAnnCredPrec1", false, 32, 32);
    dx->addWidget(EditAnnCredPrec1, d++, 1, Qt::AlignLeft);
    EditAnnCredPrec2 = CampoTesto(this, "EditAnnCredPrec2", false, 32, 32);
    dx->addWidget(EditAnnCredPrec2, d++, 1, Qt::AlignLeft);

    PannelloCheck = new QGroupBox(this);
    PannelloCheck->setObjectName(QStringLiteral("PannelloCheck"));
    auto *hc = new QHBoxLayout(PannelloCheck);
    CheckDisabRipDatiLiqPrec = new QCheckBox(QStringLiteral("Disabilita riporto dati liq. precedente"), PannelloCheck);
    CheckDisabRipDatiLiqPrec->setObjectName(QStringLiteral("CheckDisabRipDatiLiqPrec"));
    CheckMettiInCompensaz = new QCheckBox(QStringLiteral("Metti in Compensazione IVA a credito"), PannelloCheck);
    CheckMettiInCompensaz->setObjectName(QStringLiteral("CheckMettiInCompensaz"));
    CheckUsaIvaInCompensaz = new QCheckBox(QStringLiteral("Usa Iva in Compensazione"), PannelloCheck);
    CheckUsaIvaInCompensaz->setObjectName(QStringLiteral("CheckUsaIvaInCompensaz"));
    hc->addWidget(CheckDisabRipDatiLiqPrec);
    hc->addWidget(CheckMettiInCompensaz);
    hc->addWidget(CheckUsaIvaInCompensaz);
    hc->addStretch(1);
    dx->addWidget(PannelloCheck, d++, 0, 1, 2);
    dx->setRowStretch(d, 1);
    dx->setColumnStretch(2, 1);

    // Commands: the two notebook pages, then the side commands.
    PagineComandi = new QStackedWidget(this);
    PagineComandi->setObjectName(QStringLiteral("PagineComandi"));
    auto *consultazione = new QWidget(PagineComandi);
    consultazione->setObjectName(QStringLiteral("Consultazione"));
    auto *hcons = new QHBoxLayout(consultazione);
    hcons->setContentsMargins(0, 0, 0, 0);
    ButtonNuovo = PulsanteComando(consultazione, "ButtonNuovo", QStringLiteral("&Nuovo"));
    ButtonEdit = PulsanteComando(consultazione, "ButtonEdit", QStringLiteral("Edit &X"));
    ButtonElimina = PulsanteComando(consultazione, "ButtonElimina", QStringLiteral("&Elimina ult."));
    ButtonRicerche = PulsanteComando(consultazione, "ButtonRicerche", QStringLiteral("&Ricerche"));
    for (QPushButton *b : {ButtonNuovo, ButtonEdit, ButtonElimina, ButtonRicerche})
        hcons->addWidget(b);
    auto *inserimento = new QWidget(PagineComandi);
    inserimento->setObjectName(QStringLiteral("Inserimento"));
    auto *hins = new QHBoxLayout(inserimento);
    hins->setContentsMargins(0, 0, 0, 0);
    ButtonMemorizza = PulsanteComando(inserimento, "ButtonMemorizza", QStringLiteral("&Memorizza"));
    ButtonAnnulla = PulsanteComando(inserimento, "ButtonAnnulla", QStringLiteral("&Annulla"));
    hins->addWidget(ButtonMemorizza);
    hins->addWidget(ButtonAnnulla);
    hins->addStretch(1);
    // The order counts: SettaggioInterfaccia selects page 0 for Consultazione and page 1 for the
    // two entry states.
    PagineComandi->addWidget(consultazione);
    PagineComandi->addWidget(inserimento);

    auto *comandi = new QGridLayout;
    principale->addLayout(comandi);
    comandi->addWidget(PagineComandi, 0, 0, 1, 3);
    ButtonCredPrec = PulsanteComando(this, "ButtonCredPrec", QStringLiteral("Ins.Manuale &Cred.Prec."));
    ButtonPlafondIniz = PulsanteComando(this, "ButtonPlafondIniz", QStringLiteral("Ins.Man.&Plafond Iniz."));
    ButtonSituazioneCompensazione =
        PulsanteComando(this, "ButtonSituazioneCompensazione", QStringLiteral("&Situazione Compensazione"));
    ButtonGestioneFTFuoriMese = PulsanteComando(this, "ButtonGestioneFTFuoriMese", QStringLiteral("Gestione FT.fuori mese"));
    comandi->addWidget(ButtonCredPrec, 0, 3);
    comandi->addWidget(ButtonPlafondIniz, 0, 4);
    comandi->addWidget(ButtonSituazioneCompensazione, 0, 5);
    comandi->addWidget(ButtonGestioneFTFuoriMese, 0, 6);
    ButtonPersonalizza = PulsanteComando(this, "ButtonPersonalizza", QStringLiteral("Personalizza intestazione"));
    ButtonCalcola = PulsanteComando(this, "ButtonCalcola", QStringLiteral("Calcola liquidazione"));
    ButtonCalcolaStampa = PulsanteComando(this, "ButtonCalcolaStampa", QStringLiteral("Calcola e stampa liq."));
    ButtonEsporta = PulsanteComando(this, "ButtonEsporta", QStringLiteral("Esporta comunicaz."));
    ButtonChiudi = PulsanteComando(this, "ButtonChiudi", QStringLiteral("Chiudi"));
    comandi->addWidget(ButtonPersonalizza, 1, 0);
    comandi->addWidget(ButtonCalcola, 1, 3);
    comandi->addWidget(ButtonCalcolaStampa, 1, 4);
    comandi->addWidget(ButtonEsporta, 1, 5);
    comandi->addWidget(ButtonChiudi, 1, 6);
    comandi->setColumnStretch(2, 1);

    // Wraps a handler without arguments in ui::guard. The member pointer is copied into the
    // returned function, since `f` is a parameter of this lambda and is gone by the time of the
    // click.
    auto g = [this](void (TSLiqIvaFBForm::*f)()) { return [this, f] { ui::guard([this, f] { (this->*f)(); }); }; };
    connect(ButtonNuovo, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonNuovoClick));
    connect(ButtonEdit, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonEditClick));
    connect(ButtonElimina, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonEliminaClick));
    connect(ButtonRicerche, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonRicercheClick));
    connect(ButtonMemorizza, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonMemorizzaClick));
    connect(ButtonAnnulla, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonAnnullaClick));
    // ButtonManualeClick takes an argument, so the wrapper `g` doesn't fit; true is the previous
    // credit, false the initial plafond.
    connect(ButtonCredPrec, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonManualeClick(true); }); });
    connect(ButtonPlafondIniz, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonManualeClick(false); }); });
    connect(ButtonSituazioneCompensazione, &QPushButton::clicked, this,
            g(&TSLiqIvaFBForm::ButtonSituazioneCompensazioneClick));
    connect(ButtonCalcola, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonCalcolaClick));
    connect(ButtonCalcolaStampa, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonCalcolaStampaClick));
    connect(ButtonEsporta, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonEsportaClick));
    connect(ButtonPersonalizza, &QPushButton::clicked, this, g(&TSLiqIvaFBForm::ButtonPersonalizzaClick));
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
    connect(ButtonInfoAcconto, &QPushButton::clicked, this, [] {
        ui::information(QStringLiteral(
            "La sezione per l'acconto iva di dicembre va sempre compilata quando è stato versato l'acconto.\r"
            "Di tale importo non va tenuto nella sezione CREDITO PRECEDENTE altrimenti vi sarebbe un doppio cumulo.\r"
            "L'acconto viene esposto sia nella stampa che nella comunicazione telematica di liquidazione iva.\r"
            "ATTENZIONE: fino a fine 2021 il programma si comportava diversamente, in particolare non veniva "
            "esposto nella stampa liquidazione."));
    });
    connect(ButtonInfoMetodo, &QPushButton::clicked, this, [] {
        ui::information(QStringLiteral(
            "Il metodo calcolo per l´acconto iva di dicembre è a compilazione manuale\r"
            "Serve solo per la comunicazione all´agenzia delle entrate\rI valori ammessi sono\r"
            "1-Storico  (default)\r2-Previsionale\r3-Analitico - effettivo\r"
            "4-Soggetti operanti telecomunicazioni, acqua, energia elettrica, rifiuti, ecc.."));
    });
    // textChanged also comes from setText, not just from typing, so loading a period goes through
    // the same recalculation as an edit by the user.
    connect(EditPercInteressi, &QLineEdit::textChanged, this, [this] { AggVisInteressi(); });
    connect(EditImpostaDaPagare, &QLineEdit::textChanged, this, [this] { AggVisInteressi(); });
    connect(EditAccontoIVADicembre, &QLineEdit::textChanged, this, [this] { aggiornaDicituraProRata(); });

    // Last in the constructor: it changes, hides and fills widgets created all over the code
    // above.
    Inizializzazione();
}

TSLiqIvaFBForm::~TSLiqIvaFBForm() = default;

// Reads the settings first, because what follows depends on them: m_imp.periodicita names the
// period being loaded and m_mostraProRata decides whether the pro rata label is updated. The
// window then opens on the last stored period, in Consultazione.
void TSLiqIvaFBForm::Inizializzazione()
{
    TTabXForm *s = m_dm->Sessione();
    Intesta(QStringLiteral("Stampa liquidazione IVA"));
    m_imp = ImpostazioniLiq::leggi([s](const QString &k) { return s->ValoreTabX(k, false); });
    // 2 means quarterly; any other value is shown and handled as monthly.
    const bool trimestrale = m_imp.periodicita == 2;
    EditTipoLiqIva->setText(trimestrale ? QStringLiteral("TRIMESTRALE") : QStringLiteral("MENSILE"));
    LabelPeriodo->setText(trimestrale ? QStringLiteral("Trimestre") : QStringLiteral("Mese"));
    LeggiNumerazione();
    m_dicituraIvaInComp = s->ValoreTabX(QStringLiteral("DicituraIVAInCompUtil"), false);
    const bool compensazione = s->ValoreTabX(QStringLiteral("MessaInCompIva"), false).trimmed() == QLatin1String("1");
    CheckMettiInCompensaz->setVisible(compensazione);
    CheckUsaIvaInCompensaz->setVisible(compensazione);
    // 41 rows when the setting isn't a usable number. beforeRelease writes the value back under
    // the same key.
    SpinRighePerPagina->setValue(Intero(s->ValoreTabX(QStringLiteral("NRighePerPagLiqIva"), false), 41));

    // The pro rata fields appear only for a percentage above zero. The credit label changes with
    // them, since there are then two credit amounts to tell apart.
    m_mostraProRata = m_imp.percProRata > Importo();
    for (QWidget *w : std::initializer_list<QWidget *>{LabelImpostaACreditoProRata, EditImpostaACreditoProRata,
                                                       LabelProRata, EditProRata})
        w->setVisible(m_mostraProRata);
    LabelImpostaACredito->setText(m_mostraProRata ? QStringLiteral("Imposta a Credito da acquisti")
                                                  : QStringLiteral("Imposta a Credito"));
    // Hiding doesn't empty the fields. leggiDati and valoriFinestra read them whether visible or
    // not, so an amount stored while the option was on still enters the computation after it is
    // switched off.
    PannelloEsigDiff->setVisible(m_imp.ivaEsigDiff);
    PannelloFTFuoriMese->setVisible(m_imp.gestFTFuoriMese);
    ButtonGestioneFTFuoriMese->setVisible(m_imp.gestFTFuoriMese);
    LabelImpostaArrotondata->setText(trimestrale ? QStringLiteral("Imposta (+ interessi) arrotondata")
                                                 : QStringLiteral("Imposta arrotondata"));
    for (QWidget *w : std::initializer_list<QWidget *>{LabelPercInteressi, EditPercInteressi, LabelInteressi, EditInteressi})
        w->setVisible(trimestrale);

    CaricaUltimaLiqIva();
    SettaggioInterfaccia(Consultazione);
    restorePosition();
}

void TSLiqIvaFBForm::CaricaUltimaLiqIva()
{
    // With an empty history there is no id, and CaricaLiqIva blanks the window.
    CaricaLiqIva(m_storico.UltimoId());
}

// A null amount shows as an empty field, not as zero. leggiDati turns an empty field back into
// null, so loading and saving a period keeps the difference between "not given" and 0.
void TSLiqIvaFBForm::mostraImporto(QLineEdit *e, const QVariant &v)
{
    e->setText(v.isNull() ? QString() : db::toImporto(v).format(kFormato));
}

// The single way a row reaches the screen. Without an id, or when the row is no longer there, m_id
// becomes empty and the fields are blanked, so the commands that need a period refuse instead of
// working on old data.
void TSLiqIvaFBForm::CaricaLiqIva(std::optional<qint64> id)
{
    std::optional<QVariantHash> riga;
    if (id)
        riga = m_storico.Leggi(*id);
    // The print kind can be changed in every state: reloading the period
    // shown (after the carry-over, a computation, a cancel) keeps the
    // user's choice; another period shows its own.
    const bool stessoPeriodo = riga && m_id && *m_id == *id;
    // Must stay after the comparison above, which needs the id of the period shown before this
    // load.
    m_riga = riga.value_or(QVariantHash());
    m_id = riga ? id : std::nullopt;
    // A column that isn't in the row gives an empty QVariant, so a misspelt name shows an empty
    // field or a zero and raises no error. The lookup is case-sensitive.
    const auto v = [this](const char *c) { return m_riga.value(QString::fromLatin1(c)); };
    m_annoPeriodo = testoMostrato(v("ANNO"));
    m_mese = testoMostrato(v("MESE"));
    if (!stessoPeriodo)
        GruppoTipoStampa->button(v("STAMPADEFINITIVA").toInt() == 1 ? 1 : 0)->setChecked(true);
    EditAnno->setText(m_annoPeriodo);
    EditPeriodo->setText(m_mese.isEmpty() ? QString() : NomePeriodo(m_mese.toInt(), m_imp.periodicita));
    const int pagina = v("NUMEROPAGINABOLLATO").toInt();
    // A missing or zero page number becomes 1, the lowest page the spin box takes.
    SpinNumeroPaginaBollato->setValue(pagina > 0 ? pagina : 1);
    const QDate dataStampa = v("DATASTAMPA").toDate();
    EditDataStampa->setText(dataStampa.isValid() ? dataStampa.toString(QStringLiteral("dd/MM/yyyy")) : QString());
    const QDate dataVers = v("DATAVERSAMENTO").toDate();
    EditDataVersamento->setText(dataVers.isValid() ? dataVers.toString(QStringLiteral("dd/MM/yyyy")) : QString());

    mostraImporto(EditCreditoPrecedente, v("CREDITOPRECEDENTE"));
    mostraImporto(EditImpostaACredito, v("IMPOSTAACREDITO"));
    mostraImporto(EditImpostaACreditoProRata, v("IMPOSTAACREDITOPRORATA"));
    mostraImporto(EditProRata, v("PRORATA"));
    mostraImporto(EditImpostaADebito, v("IMPOSTAADEBITO"));
    mostraImporto(EditImpostaDaPagare, v("IMPOSTADAPAGARE"));
    mostraImporto(EditImpostaArrotondata, v("IMPOSTADAPAGARREINT"));
    mostraImporto(EditPlafondDisponibIniziale, v("PLAFONDDISPONIBINZIALE"));
    mostraImporto(EditPlafondUtilizzato, v("PLAFONDUTILIZZATO"));
    // Not read from a column but worked out from two others: 1000 available less 300 used shows
    // 700. Without a period the field stays empty, where the subtraction would show a zero.
    EditPlafondResiduo->setText(m_id ? (db::toImporto(v("PLAFONDDISPONIBINZIALE")) - db::toImporto(v("PLAFONDUTILIZZATO")))
                                           .format(kFormato)
                                     : QString());
    mostraImporto(EditAccontoIVADicembre, v("ACCONTOIVADICEMBRE"));
    EditMetodoCalcoloAccontoIva->setText(testoMostrato(v("METODOCALCOLOACCONTOIVA")));
    mostraImporto(EditRimborsoRichiesto, v("RIMBORSORICHIESTO"));
    EditEtichettaRimborso->setText(testoMostrato(v("ETICHETTARIMBORSO")));
    EditNoteRimborso->setText(testoMostrato(v("NOTERIMBORSO")));
    mostraImporto(EditImportoCompensato, v("IMPORTOCOMPENSATO"));
    EditNoteCompensazione->setText(testoMostrato(v("NOTECOMPENSAZIONE")));
    mostraImporto(EditIvaEsigDiffDetrazione, v("IVAESIGDIFFDETRAZIONE"));
    mostraImporto(EditIvaEsigDiffAddizione, v("IVAESIGDIFFADDIZIONE"));
    mostraImporto(EditFTFuoriMeseDetrazione, v("FTFUORIMESEDETRAZIONE"));
    mostraImporto(EditFTFuoriMeseAddizione, v("FTFUORIMESEADDIZIONE"));
    mostraImporto(EditPercInteressi, v("PERCINTERESSI"));
    EditBancaVersamento->setText(testoMostrato(v("BANCAVERSAMENTO")));
    EditABI->setText(testoMostrato(v("ABI")));
    EditCAB->setText(testoMostrato(v("CAB")));
    EditNumeroContoFiscale->setText(testoMostrato(v("NUMEROCONTOFISCALE")));
    EditAnnCredPrec1->setText(testoMostrato(v("ANNCREDPREC1")));
    EditAnnCredPrec2->setText(testoMostrato(v("ANNCREDPREC2")));
    CheckDisabRipDatiLiqPrec->setChecked(v("DISABRIPDATILIQPREC").toInt() == 1);
    CheckMettiInCompensaz->setChecked(v("METTIINCOMPENSAZ").toInt() == 1);
    CheckUsaIvaInCompensaz->setChecked(v("USAIVAINCOMPENSAZ").toInt() == 1);
    // Shown for whatever isn't exactly 1, so also for a null column and for a window without a
    // period.
    PanelDaConsolidare->setVisible(v("CONSOLIDAMENTO").toInt() != 1);
    // Called here as well as through textChanged, which Qt doesn't send when the new text equals
    // the old one. The next line is needed for the same reason.
    AggVisInteressi();
    aggiornaDicituraProRata();
}

// The interest shown is worked out from the tax to pay and the rate on screen, not loaded from the
// row. It therefore follows the rate while it is being typed, before anything is saved.
void TSLiqIvaFBForm::AggVisInteressi()
{
    // Cleared first, so a rate of zero leaves the field empty instead of with the interest of the
    // previous rate.
    EditInteressi->clear();
    const Importo perc = ConvertiImporto(EditPercInteressi->text());
    if (!perc.isZero())
        EditInteressi->setText(Interessi(ConvertiImporto(EditImpostaDaPagare->text()), perc).format(kFormato));
}

// The label mentions the December advance once that amount is above zero. It runs at each change
// of the field and after each load; without the pro rata fields there is nothing to update.
void TSLiqIvaFBForm::aggiornaDicituraProRata()
{
    if (m_mostraProRata)
        LabelImpostaACreditoProRata->setText(ConvertiImporto(EditAccontoIVADicembre->text()) > Importo()
                                                 ? QStringLiteral("Imposta a cr. al netto prorata+acc dic")
                                                 : QStringLiteral("Imposta a credito al netto pro rata"));
}

// Sets the state together with what depends on it, the command page and the editable fields.
// Changing m_stato elsewhere would leave the buttons of one state over the fields of another.
void TSLiqIvaFBForm::SettaggioInterfaccia(Stato stato)
{
    m_stato = stato;
    PagineComandi->setCurrentIndex(stato == Consultazione ? 0 : 1);
    AbilitaDataEntry(stato != Consultazione);
}

void TSLiqIvaFBForm::AbilitaDataEntry(bool on)
{
    // The list holds what the user may type. The previous credit and the initial plafond are left
    // out: they stay read-only in every state and change through ButtonManualeClick. The cast
    // gives the braced list one element type, without which the loop doesn't compile.
    for (QLineEdit *e :
         {static_cast<QLineEdit *>(EditDataStampa), EditAccontoIVADicembre, EditMetodoCalcoloAccontoIva,
          EditRimborsoRichiesto,
          EditEtichettaRimborso, EditNoteRimborso, EditImportoCompensato, EditNoteCompensazione,
          EditIvaEsigDiffDetrazione, EditIvaEsigDiffAddizione, EditFTFuoriMeseDetrazione, EditFTFuoriMeseAddizione,
          EditPercInteressi, EditDataVersamento, EditBancaVersamento, EditABI, EditCAB, EditNumeroContoFiscale,
          EditAnnCredPrec1, EditAnnCredPrec2}) {
        e->setReadOnly(!on);
        // Read-only fields leave the tab order as well, and take the window's colour so that they
        // look locked.
        e->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
        e->setBackgroundRole(on ? QPalette::Base : QPalette::Window);
        e->setAutoFillBackground(true);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Window));
        e->setPalette(p);
    }
    SpinNumeroPaginaBollato->setReadOnly(!on);
    PannelloCheck->setEnabled(on);
    // Computing, printing, exporting and the Chiudi button disappear during data entry. They work
    // on the stored period, and an entry is meant to end with Memorizza or Annulla, which deal
    // with the lock.
    for (QPushButton *b : {ButtonCalcola, ButtonCalcolaStampa, ButtonEsporta, ButtonChiudi})
        b->setVisible(!on);
}

// The check to make before *m_id is used: there must be a row loaded, with both its year and its
// month.
bool TSLiqIvaFBForm::periodoCorrente() const
{
    return m_id && !m_annoPeriodo.isEmpty() && !m_mese.isEmpty();
}

// Takes the lock that lasts for the whole entry and reports whether it got it. m_id must be set.
// When someone else holds the period the user is told and the caller has to stop, leaving the
// state as it is.
bool TSLiqIvaFBForm::bloccaCorrente()
{
    try {
        m_blocco = std::make_unique<BloccoPeriodo>(m_dm->Archivio(), *m_id);
        return true;
    } catch (const PeriodoInUso &e) {
        ui::warning(e.testo());
        return false;
    }
}

// Harmless when no lock is held, so it can be called on each way out without a test.
void TSLiqIvaFBForm::rilascia()
{
    m_blocco.reset();
}

// --- commands -------------------------------------------------------------------------

void TSLiqIvaFBForm::ButtonNuovoClick()
{
    // The handlers check the state themselves, so a call arriving during an entry does nothing.
    if (m_stato != Consultazione)
        return;
    TNLiqIvaForm dialogo(this, m_imp.periodicita, m_dm);
    if (ui::execModal(&dialogo) != QDialog::Accepted)
        return;
    std::optional<qint64> id;
    try {
        // The row is written now, before the user has filled in anything else. That gives the
        // period an id that can be locked, and it is why cancelling an insertion has to delete the
        // row again.
        id = m_storico.Inserisci(dialogo.Anno(), dialogo.Mese(), m_imp.percProRata, dialogo.PrimaPagina());
    } catch (const db::Error &e) {
        ui::error(e.message());
        return;
    }
    // The dialog has already looked for a duplicate, but another user may have added the same
    // period since; no id means the insertion found it taken.
    if (!id) {
        ui::warning(QStringLiteral("Attenzione: il periodo impostato è già presente nello storico"));
        return;
    }
    CaricaLiqIva(*id);
    // Without the lock the new period stays on screen in Consultazione and the entry doesn't
    // start.
    if (!bloccaCorrente())
        return;
    SettaggioInterfaccia(Inserimento);
}

void TSLiqIvaFBForm::ButtonEditClick()
{
    if (m_stato != Consultazione)
        return;
    if (!periodoCorrente()) {
        ui::warning(kSelezionare);
        return;
    }
    // The lock comes before the reload below. The row on screen may have been loaded long ago, and
    // editing from it could overwrite what others have saved in the meantime.
    if (!bloccaCorrente())
        return;
    CaricaLiqIva(m_id); // what the lock now protects
    SettaggioInterfaccia(Modifica);
}

// Checks the typed fields in order and fills `d` for the save. At the first bad one it warns, puts
// the focus there and returns false; `d` may be partly filled by then and must be thrown away.
bool TSLiqIvaFBForm::leggiDati(DatiMemorizzati &d)
{
    const auto avviso = [](QWidget *w, const QString &t) {
        ui::warning(t);
        w->setFocus();
        return false;
    };
    // One flag serves both dates, since leggiData sets it to true again at the start of each call.
    bool valida = true;
    const std::optional<QDate> dataStampa = leggiData(EditDataStampa->text(), valida);
    if (!valida)
        return avviso(EditDataStampa, QStringLiteral("Data stampa non valida"));
    d.dataStampa = dataStampa ? QVariant(*dataStampa) : QVariant();
    // An empty field is stored as null, not as zero, matching how mostraImporto shows it.
    const auto importo = [](QLineEdit *e) {
        return e->text().trimmed().isEmpty() ? QVariant() : QVariant::fromValue(ConvertiImporto(e->text()));
    };
    // Every amount is tested as text first, because the later checks convert it and take the
    // result as good.
    if (!ImportoValido(EditAccontoIVADicembre->text()))
        return avviso(EditAccontoIVADicembre, QStringLiteral("Acconto iva dicembre non valido"));
    const QString metodo = EditMetodoCalcoloAccontoIva->text().trimmed();
    // An empty method is allowed and stored as null; otherwise it must be one of the four digits
    // listed by the info button.
    if (!metodo.isEmpty() && !QStringList{"1", "2", "3", "4"}.contains(metodo))
        return avviso(EditMetodoCalcoloAccontoIva, QStringLiteral("Metodo Calcolo Acconto Iva non valido"));
    const std::vector<std::pair<QLineEdit *, const char *>> importi = {
        {EditRimborsoRichiesto, "Importo rimborso richiesto non valido"},
        {EditImportoCompensato, "Importo compensato non valido"},
        {EditIvaEsigDiffDetrazione, "Iva ad esigib. diff. in detrazione non valida"},
        {EditIvaEsigDiffAddizione, "Iva ad esigib. diff. in addizione non valida"},
        {EditFTFuoriMeseDetrazione, "Fatture fuori mese in detrazione non valido"},
        {EditFTFuoriMeseAddizione, "Fatture fuori mese in addizione non valido"},
        {EditPercInteressi, "% int. non valida"},
    };
    // EditPercInteressi is in this list but not in the one for cents: a rate may have more than
    // two decimals, an amount may not.
    for (const auto &[e, testo] : importi)
        if (!ImportoValido(e->text()))
            return avviso(e, QString::fromUtf8(testo));
    // The amounts feed the VAT to pay, the credit carried on and the
    // communication: each is in cents, a digit past them is refused.
    const std::vector<std::pair<QLineEdit *, const char *>> alCentesimo = {
        {EditAccontoIVADicembre, "l'acconto IVA di dicembre"},
        {EditRimborsoRichiesto, "l'importo del rimborso richiesto"},
        {EditImportoCompensato, "l'importo compensato"},
        {EditIvaEsigDiffDetrazione, "l'IVA ad esigibilità differita in detrazione"},
        {EditIvaEsigDiffAddizione, "l'IVA ad esigibilità differita in addizione"},
        {EditFTFuoriMeseDetrazione, "l'IVA delle fatture fuori mese in detrazione"},
        {EditFTFuoriMeseAddizione, "l'IVA delle fatture fuori mese in addizione"},
    };
    for (const auto &[e, campo] : alCentesimo)
        if (journal::OltreIlCentesimo(ConvertiImporto(e->text())))
            return avviso(e, journal::MsgPiuDiDueDecimali(QString::fromUtf8(campo)));
    // The interest rate is a percentage: from 0 to 100.
    if (const Importo perc = ConvertiImporto(EditPercInteressi->text()); perc < Importo() || perc > Importo(100))
        return avviso(EditPercInteressi, QStringLiteral("% int. non valida"));
    const std::optional<QDate> dataVers = leggiData(EditDataVersamento->text(), valida);
    if (!valida)
        return avviso(EditDataVersamento, QStringLiteral("Data versamento non valida"));

    d.numeroPaginaBollato = SpinNumeroPaginaBollato->value();
    d.annCredPrec1 = EditAnnCredPrec1->text();
    d.annCredPrec2 = EditAnnCredPrec2->text();
    d.accontoIvaDicembre = importo(EditAccontoIVADicembre);
    d.metodoCalcoloAccontoIva = metodo.isEmpty() ? QVariant() : QVariant(metodo.toInt());
    d.rimborsoRichiesto = importo(EditRimborsoRichiesto);
    d.etichettaRimborso = EditEtichettaRimborso->text();
    d.noteRimborso = EditNoteRimborso->text();
    d.importoCompensato = importo(EditImportoCompensato);
    d.noteCompensazione = EditNoteCompensazione->text();
    d.ivaEsigDiffDetrazione = importo(EditIvaEsigDiffDetrazione);
    d.ivaEsigDiffAddizione = importo(EditIvaEsigDiffAddizione);
    d.disabRipDatiLiqPrec = CheckDisabRipDatiLiqPrec->isChecked();
    d.mettiInCompensaz = CheckMettiInCompensaz->isChecked();
    d.usaIvaInCompensaz = CheckUsaIvaInCompensaz->isChecked();
    d.ftFuoriMeseDetrazione = importo(EditFTFuoriMeseDetrazione);
    d.ftFuoriMeseAddizione = importo(EditFTFuoriMeseAddizione);
    d.percInteressi = importo(EditPercInteressi);
    d.dataVersamento = dataVers ? QVariant(*dataVers) : QVariant();
    d.bancaVersamento = EditBancaVersamento->text();
    d.abi = EditABI->text();
    d.cab = EditCAB->text();
    d.numeroContoFiscale = EditNumeroContoFiscale->text();
    d.stampaDefinitiva = definitiva();
    // These last two fields can't be typed in, but ButtonManualeClick may have changed them during
    // this entry, and this save is what stores that change.
    d.creditoPrecedente = importo(EditCreditoPrecedente);
    d.plafondDisponibIniziale = importo(EditPlafondDisponibIniziale);
    return true;
}

// Saves the entry, then runs the carry-over from the previous period. The entry is committed
// before the carry-over starts, so a failure there doesn't undo what the user typed.
void TSLiqIvaFBForm::ButtonMemorizzaClick()
{
    if (m_stato == Consultazione || !m_id)
        return;
    DatiMemorizzati d;
    if (!leggiDati(d))
        return;
    try {
        // The lock is normally held since the entry began. It is missing after a failed save,
        // which releases it, and is then taken again so the user can retry with the typed values
        // still on screen.
        if (!m_blocco)
            m_blocco = std::make_unique<BloccoPeriodo>(m_dm->Archivio(), *m_id);
        StoricoLiquidazioni::Memorizza(*m_blocco, d);
        m_blocco->commit();
    } catch (const PeriodoInUso &e) {
        rilascia();
        ui::warning(e.testo());
        return;
    } catch (const db::Error &e) {
        rilascia();
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio delle modifiche:\r"), e));
        return;
    }
    // Released before the carry-over, which opens a lock of its own on the same period.
    rilascia();
    // RiportaMesePrecedente decides from the fields, so they have to show what has just been
    // stored.
    CaricaLiqIva(m_id);
    RiportaMesePrecedente();
    SettaggioInterfaccia(Consultazione);
    // Loads once more after the change of state, so the window shows the stored row even when the
    // carry-over stopped early.
    CaricaLiqIva(m_id);
}

void TSLiqIvaFBForm::ButtonAnnullaClick()
{
    // An edit has written nothing yet: dropping the lock and loading the stored row is enough to
    // undo it.
    if (m_stato == Modifica) {
        rilascia();
        SettaggioInterfaccia(Consultazione);
        CaricaLiqIva(m_id);
        return;
    }
    if (m_stato != Inserimento)
        return;
    try {
        // After a failed save the lock is gone and has to be taken again before the inserted row
        // can be deleted.
        if (!m_blocco && m_id)
            m_blocco = std::make_unique<BloccoPeriodo>(m_dm->Archivio(), *m_id);
        if (m_blocco) {
            StoricoLiquidazioni::Elimina(*m_blocco);
            m_blocco->commit();
        }
    } catch (const PeriodoInUso &e) {
        ui::warning(e.testo());
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'annullamento delle modifiche:\r"), e));
    }
    // Reached after an error as well, so the user gets out of the entry even if the row couldn't
    // be deleted. In that case the row is still in the history.
    rilascia();
    SettaggioInterfaccia(Consultazione);
    // The period just cancelled no longer has a row, so the window goes to the last one left.
    CaricaUltimaLiqIva();
}

void TSLiqIvaFBForm::ButtonEliminaClick()
{
    if (m_stato != Consultazione)
        return;
    // The period deleted is the last of the history, which needn't be the one on screen; that is
    // why the question names it.
    const std::optional<StoricoLiquidazioni::Periodo> ultimo = m_storico.UltimoPeriodo();
    if (!ultimo) {
        ui::warning(QStringLiteral("Nessuna liquidazione IVA individuata"));
        return;
    }
    try {
        // Locked before the question, so nobody can start working on the period while the user
        // decides. Answering no leaves the block without a commit.
        BloccoPeriodo blocco(m_dm->Archivio(), ultimo->id);
        if (!ui::ask(QStringLiteral("Confermare l'eliminazione dell'ultima liquidazione IVA? (") +
                     NomePeriodo(ultimo->mese.toInt(), m_imp.periodicita) + QLatin1Char(' ') + ultimo->anno +
                     QLatin1Char(')')))
            return;
        StoricoLiquidazioni::Elimina(blocco);
        blocco.commit();
    } catch (const PeriodoInUso &e) {
        ui::warning(e.testo());
        return;
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'eliminazione:\r"), e));
        return;
    }
    CaricaUltimaLiqIva();
}

void TSLiqIvaFBForm::ButtonRicercheClick()
{
    if (m_stato != Consultazione)
        return;
    QString id;
    // The search starts from the period shown, or from an empty text if there is none, and leaves
    // the chosen id in `id`. If that isn't a number, as when nothing was chosen, the window keeps
    // what it shows.
    m_dm->RicercaIvaMesi(m_id ? QString::number(*m_id) : QString(), id);
    bool ok = false;
    const qint64 n = id.trimmed().toLongLong(&ok);
    if (ok)
        CaricaLiqIva(n);
}

// Asks for the previous credit or the initial plafond. During an entry the amount just goes into
// the field and is stored with the rest by Memorizza; in Consultazione it is written to the row at
// once, under a lock of its own.
void TSLiqIvaFBForm::ButtonManualeClick(bool credito)
{
    if (!m_id && m_stato == Consultazione) {
        ui::warning(kSelezionare);
        return;
    }
    if (!m_id)
        return;
    QLineEdit *campo = credito ? EditCreditoPrecedente : EditPlafondDisponibIniziale;
    const QString titolo = credito ? QStringLiteral("Inserimento manuale credito precedente")
                                   : QStringLiteral("Inserimento manuale Plafond iniziale");
    const QString testo = credito ? QStringLiteral("Inserire il credito precedente:")
                                  : QStringLiteral("Inserire il Plafond iniziale:");
    // The field's amount without thousands separators.
    QString risposta = campo->text().isEmpty() ? QStringLiteral("0,00")
                                               : ConvertiImporto(campo->text()).format(QStringLiteral("0.00"));
    Importo valore;
    // `risposta` goes in as the proposal and comes back as the answer, so after a refusal the box
    // opens again with what the user typed. Cancelling leaves without changing anything.
    for (;;) {
        if (!ui::input(titolo, testo, risposta))
            return;
        if (risposta.trimmed().isEmpty()) {
            ui::warning(QStringLiteral("Inserire un valore"));
            continue;
        }
        QString t = risposta.trimmed();
        // A lone point is read as the window's boxes read it: a thousands
        // point where it stands in a group's place ("1.000" is a thousand,
        // never 1), the decimal comma elsewhere ("1234.56"). Beside a comma
        // the first point is the comma, and the text refused.
        const bool puntoSolo = t.count(QLatin1Char('.')) == 1 && !t.contains(QLatin1Char(','));
        const int punto = t.indexOf(QLatin1Char('.'));
        // "1.234.567" becomes "1,234.567", still holds a point and is refused below. "1234,56" has
        // no point and passes as it is. With a lone point the text isn't touched and its reading
        // is left to ConvertiImporto.
        if (punto >= 0 && !puntoSolo)
            t[punto] = QLatin1Char(',');
        if ((!puntoSolo && t.contains(QLatin1Char('.'))) || !ImportoValido(t)) {
            ui::warning(QStringLiteral("Inserire un valore numerico valido"));
            continue;
        }
        valore = ConvertiImporto(t);
        // Same limit as in leggiDati, applied here because in Consultazione the amount goes
        // straight to the row without passing through that check.
        if (journal::OltreIlCentesimo(valore)) {
            ui::warning(QStringLiteral("Inserire un valore con al massimo due decimali"));
            continue;
        }
        break;
    }
    // Asked only when the carry-over isn't already disabled. The check box goes into DecidiRiporto
    // at the next save or computation, so the answer bears on what happens to the amount just
    // typed.
    bool disabilita = false;
    if (!CheckDisabRipDatiLiqPrec->isChecked())
        disabilita = ui::ask(QStringLiteral("Vuoi disabilitare il riporto dati della liquidazione precedente?"));
    // The amount is shown in the format of the other fields, and the answer becomes a tick in the
    // check box; both wait for Memorizza.
    if (m_stato != Consultazione) {
        campo->setText(valore.format(kFormato));
        if (disabilita)
            CheckDisabRipDatiLiqPrec->setChecked(true);
        return;
    }
    try {
        BloccoPeriodo blocco(m_dm->Archivio(), *m_id);
        StoricoLiquidazioni::ScriviManuale(blocco, credito, valore, disabilita);
        blocco.commit();
    } catch (const PeriodoInUso &e) {
        ui::warning(e.testo());
        return;
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio delle modifiche:\r"), e));
        return;
    }
    // Shows the stored amount and updates what derives from it, such as the remaining plafond.
    CaricaLiqIva(m_id);
}

void TSLiqIvaFBForm::ButtonSituazioneCompensazioneClick()
{
    // The account comes from the settings; without one there is no ledger to open.
    const QString conto = m_dm->Sessione()->ValoreTabX(QStringLiteral("ContoIvaInComp"), false).trimmed();
    if (conto.isEmpty()) {
        ui::warning(QStringLiteral("Attenzione: il conto IVA in compensazione non è impostato"));
        return;
    }
    // The journal window over this window's data module, modal, freed once
    // closed.
    const auto &mostra = journal::finestraPartita().MostraPartitario;
    if (!mostra) {
        ui::warning(journal::MsgNonDisponibile());
        return;
    }
    mostra(this, m_dm, m_dm->Sessione(), conto);
}

// Carries the previous period's data into this one, as DecidiRiporto decides from the fields on
// screen. The fields must therefore match the stored row when it is called. False means nothing
// was carried over, with the user already told when a write failed; calcolaPeriodo then stops,
// ButtonMemorizzaClick goes on.
bool TSLiqIvaFBForm::RiportaMesePrecedente()
{
    if (!m_id)
        return false;
    // The decision is taken before the lock is opened. It gets ui::interlocutore() and may have to
    // wait for the user, and the period shouldn't stay locked meanwhile.
    const Riporto r = DecidiRiporto(m_storico.Precedente(m_annoPeriodo, m_mese),
                                    CheckDisabRipDatiLiqPrec->isChecked(),
                                    ConvertiImporto(EditCreditoPrecedente->text()),
                                    ConvertiImporto(EditPlafondDisponibIniziale->text()), m_mese.toInt(),
                                    ui::interlocutore());
    try {
        BloccoPeriodo blocco(m_dm->Archivio(), *m_id);
        StoricoLiquidazioni::ScriviRiporto(blocco, r);
        blocco.commit();
    } catch (const PeriodoInUso &e) {
        ui::warning(e.testo());
        return false;
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante il salvataggio dei dati:\r"), e));
        return false;
    }
    // The computation that may follow reads the fields, so the carried amounts have to be on
    // screen first.
    CaricaLiqIva(m_id);
    return true;
}

// Collects the amounts from the fields, not from m_riga. The computation and the print both use
// it, and the print calls it after CalcolaLiqIva has reloaded the row, so it gets the period as
// just stored.
ValoriPeriodo TSLiqIvaFBForm::valoriFinestra() const
{
    ValoriPeriodo v;
    v.creditoPrecedente = ConvertiImporto(EditCreditoPrecedente->text());
    v.plafondIniziale = ConvertiImporto(EditPlafondDisponibIniziale->text());
    v.proRata = ConvertiImporto(EditProRata->text());
    v.accontoDicembre = ConvertiImporto(EditAccontoIVADicembre->text());
    v.rimborsoRichiesto = ConvertiImporto(EditRimborsoRichiesto->text());
    v.importoCompensato = ConvertiImporto(EditImportoCompensato->text());
    v.esigDiffDetrazione = ConvertiImporto(EditIvaEsigDiffDetrazione->text());
    v.esigDiffAddizione = ConvertiImporto(EditIvaEsigDiffAddizione->text());
    v.ftFuoriMeseDetrazione = ConvertiImporto(EditFTFuoriMeseDetrazione->text());
    v.ftFuoriMeseAddizione = ConvertiImporto(EditFTFuoriMeseAddizione->text());
    v.percInteressi = ConvertiImporto(EditPercInteressi->text());
    return v;
}

// Computes the period on screen and stores the result; `dati` is filled for the print on the way.
// m_id must be set. A PeriodoInUso from the lock isn't caught here and reaches calcolaPeriodo,
// while a failed write leaves as a runtime_error with the text for the user.
void TSLiqIvaFBForm::CalcolaLiqIva(TDatiStampa &dati, const QString &messaggio)
{
    // The lock first: a period another user is working on is not computed.
    BloccoPeriodo blocco(m_dm->Archivio(), *m_id);
    std::unique_ptr<TComunicazioneForm> avviso;
    // The progress box belongs to a visible window; without one the computation runs in the same
    // way and the callback does nothing.
    if (isVisible()) {
        avviso = std::make_unique<TComunicazioneForm>(this, messaggio, true);
        avviso->show();
    }
    const std::vector<RegistroRiassunto> registri =
        m_storico.LeggiRiassunto(m_annoPeriodo, m_mese, m_imp.metodoCalcoloIVADetr);
    const ImportiLiquidazione importi = CalcoloLiquidazione::Calcola(
        registri, m_imp, valoriFinestra(), dati, [](const QString &nota) { ui::warning(nota); },
        [&avviso](int p) {
            if (avviso) {
                avviso->SettaProgresso(p);
                // The computation runs on the interface thread, so without this the progress box
                // wouldn't be repainted until the end.
                QCoreApplication::processEvents();
            }
        });
    // Closed before the write, so a message about an error doesn't appear behind the progress box.
    avviso.reset();
    try {
        StoricoLiquidazioni::ScriviCalcolo(blocco, importi);
        blocco.commit();
    } catch (const db::Error &e) {
        // The figures weren't stored, so the data prepared for the print is emptied before the
        // error is passed on.
        ResetDatiStampa(dati);
        throw std::runtime_error(
            (db::messaggioPasso(QStringLiteral("Errore interno durante il calcolo:\r"), e)).toStdString());
    }
    CaricaLiqIva(m_id);
}

// The steps shared by computing and printing: check the period, ask, carry over, compute. The
// order matters, as the computation starts from the credit and plafond that the carry-over may
// have changed. True means that `dati` is filled and has at least one register.
bool TSLiqIvaFBForm::calcolaPeriodo(const QString &domanda, TDatiStampa &dati, const QString &avviso)
{
    if (!periodoCorrente()) {
        ui::warning(kSelezionare);
        return false;
    }
    if (!ui::ask(domanda))
        return false;
    if (!RiportaMesePrecedente())
        return false;
    try {
        CalcolaLiqIva(dati, avviso);
    } catch (const PeriodoInUso &e) {
        // A period in use is a warning and comes first; the handler below shows the other failures
        // as errors.
        ui::warning(e.testo());
        return false;
    } catch (const std::runtime_error &e) {
        ui::error(QString::fromStdString(e.what()));
        return false;
    }
    // By now the computation has been stored and the window reloaded. False just tells the caller
    // that there are no registers to print.
    if (dati.Registri.empty()) {
        ui::warning(QStringLiteral("Nessun riepilogo IVA consolidato da stampe registri IVA"));
        return false;
    }
    return true;
}

void TSLiqIvaFBForm::ButtonCalcolaClick()
{
    TDatiStampa dati;
    // `dati` serves the print and isn't needed after a plain computation, whose result is in the
    // row and on screen. The guard object covers each way out of the function.
    SvuotaDatiStampa<TDatiStampa> svuota{dati};
    calcolaPeriodo(QStringLiteral("Avviare il calcolo?"), dati, QStringLiteral("Calcolo in corso"));
}

// Computes, prints, and after a definitive print asks for the last page used and stores it. The
// amounts are already saved when the print starts, so leaving the page question unanswered loses
// only the page number.
void TSLiqIvaFBForm::ButtonCalcolaStampaClick()
{
    TDatiStampa dati;
    if (!calcolaPeriodo(QStringLiteral("Avviare la stampa?"), dati, QStringLiteral("Caricamento dati stampa in corso")))
        return;
    int pagine = 0;
    AvviaStampa(dati, pagine);
    // Emptied only now that the print dialog has returned, since the print job was prepared from
    // this data.
    ResetDatiStampa(dati);
    // A trial print takes no pages of the book, so there is nothing to ask. The choice is still
    // the user's, because reloading the same period leaves the print kind alone.
    if (!definitiva())
        return;
    // The last page of the book this print took: its first page plus the
    // pages laid out. The book cannot end before the print's first page;
    // past the proposal only by sheets spoiled in the printer and printed
    // again, at most once each: up to twice the pages laid out, and never
    // past the highest page number the book's field takes. The next period
    // starts after what is stored here.
    const int prima = SpinNumeroPaginaBollato->value();
    // At least one page, so the range below is never empty even when no page was counted.
    const int stampate = std::max(pagine, 1);
    // With first page 10 and 4 pages laid out the limit is 10 + 8 - 1 = 17. From 9999998 with 3
    // pages the sum would be 10000003 and is cut to 9999999. The sums are made in 64 bits so they
    // can't overflow an int.
    const qint64 massima = std::min<qint64>(qint64(prima) + 2 * qint64(stampate) - 1, SpinNumeroPaginaBollato->maximum());
    // The proposal is the page reached without spoiled sheets: 10 + 4 - 1 = 13 in the same case,
    // and never above the limit.
    QString risposta = QString::number(std::min<qint64>(qint64(prima) + stampate - 1, massima));
    int ultima = 0;
    for (;;) {
        if (!ui::input(QStringLiteral("Richiesta dato"),
                       QStringLiteral("Si prega di inserire il numero dell'ultima pagina della stampa"), risposta))
            return;
        bool ok = false;
        ultima = risposta.trimmed().toInt(&ok);
        if (!ok) {
            ui::warning(QStringLiteral("Inserire un valore numerico"));
            continue;
        }
        // Both ends are accepted: from 10, the first page itself, up to 17.
        if (ultima >= prima && ultima <= massima)
            break;
        ui::warning(QStringLiteral("L'ultima pagina della stampa deve essere compresa tra %1 (la prima pagina "
                                   "della stampa) e %2.")
                        .arg(prima)
                        .arg(massima));
    }
    try {
        BloccoPeriodo blocco(m_dm->Archivio(), *m_id);
        StoricoLiquidazioni::ScriviUltimaPagina(blocco, ultima);
        blocco.commit();
    } catch (const PeriodoInUso &e) {
        ui::warning(e.testo());
        return;
    } catch (const db::Error &e) {
        ui::error(db::messaggioPasso(QStringLiteral("Errore interno durante l'assegnazione del numero ultima pagina stampata:\r"), e));
        return;
    }
    // Loads the row again now that the last page is stored.
    CaricaLiqIva(m_id);
}

// Copies the options from the window as it stands, then prepares and shows the job. `pagine` is
// passed on by reference to receive the number of pages laid out, from which the caller works out
// the last page of the book.
bool TSLiqIvaFBForm::AvviaStampa(const TDatiStampa &dati, int &pagine)
{
    OpzioniStampaLiquidazione o;
    o.Anno = m_annoPeriodo;
    o.Mese = m_mese.toInt();
    o.Periodicita = m_imp.periodicita;
    o.Periodo = EditPeriodo->text();
    o.DataStampa = EditDataStampa->text();
    o.NumeroPaginaBollato = SpinNumeroPaginaBollato->value();
    o.RighePerPagina = SpinRighePerPagina->value();
    o.NumeraPagine = CheckNumeraPagine->isChecked();
    o.AggiungiAnno = CheckAggiungiAnno->isChecked();
    o.Impostazioni = m_imp;
    o.Valori = valoriFinestra();
    o.EtichettaRimborso = EditEtichettaRimborso->text();
    o.NoteRimborso = EditNoteRimborso->text();
    o.NoteCompensazione = EditNoteCompensazione->text();
    // Taken from the field filled by AggVisInteressi, so the printed interest is the one the user
    // sees.
    o.InteressiMostrati = ConvertiImporto(EditInteressi->text());
    o.PercInteressi = EditPercInteressi->text();
    o.AnnCredPrec1 = EditAnnCredPrec1->text();
    o.AnnCredPrec2 = EditAnnCredPrec2->text();
    o.Banca = EditBancaVersamento->text();
    o.Abi = EditABI->text();
    o.Cab = EditCAB->text();
    o.NumeroConto = EditNumeroContoFiscale->text();
    o.DataVersamento = EditDataVersamento->text();
    o.DicituraIvaInComp = m_dicituraIvaInComp;
    o.UsaIvaInCompensazione = CheckUsaIvaInCompensaz->isChecked();
    std::unique_ptr<stampa::TStQXVStampa2> job = PreparaStampaLiquidazione(m_dm, Motore, dati, o, pagine);
    // The job lives in this function, so the dialog has to be finished when this call returns.
    job->MostraDialogo(this);
    return true;
}

void TSLiqIvaFBForm::ButtonEsportaClick()
{
    if (!periodoCorrente()) {
        ui::warning(kSelezionare);
        return;
    }
    const int anno = m_annoPeriodo.toInt();
    const int mese = m_mese.toInt();
    comliq::LetturaComunicazione l(m_dm->Archivio());
    QString avviso;
    // 0 means there is no quarter to export. `avviso` then holds the reason, or is empty when
    // there is nothing to tell the user, and the command ends silently.
    const int trimestre = comliq::TrimestreDaEsportare(l, anno, mese, m_imp.periodicita, avviso);
    if (trimestre == 0) {
        if (!avviso.isEmpty())
            ui::warning(avviso);
        return;
    }
    auto *f = new fiscal::comliq::TIniComLiForm(this, m_dm, m_imp.periodicita, trimestre, anno);
    // The export window is freed right after it closes; nothing keeps a pointer to it.
    ui::execModal(f);
    delete f;
}

void TSLiqIvaFBForm::ButtonPersonalizzaClick()
{
    ledger::PersonalizzaIntestazioni(this, m_dm, ledger::tipostampa::LiquidazioneIva);
}

// Runs as the window goes away. The lock is dropped first, so a window closed in the middle of an
// entry doesn't keep the period from the others even if storing the setting fails.
void TSLiqIvaFBForm::beforeRelease()
{
    rilascia();
    m_dm->Sessione()->SettaValoreTabX(QStringLiteral("NRighePerPagLiqIva"), QString::number(SpinRighePerPagina->value()),
                                      false);
}

ModuleWindow *ShowSLiqIvaFBForm(QObject *dataModule, TTabXForm *)
{
    // A null or unrelated data module gives no window. The new one has no owner, so it isn't freed
    // by a parent.
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TSLiqIvaFBForm(nullptr, dm) : nullptr;
}

} // namespace fiscal::liq
