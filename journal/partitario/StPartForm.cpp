/*
 * The window that prints one ledger card and exports it. The view, print and edit buttons go
 * through LeggiOpzioni, which copies the choices on screen into m_stampa before it is called; the
 * Excel export uses no options. The choices come from the values stored in the session when the
 * window is built, and done() writes them back. MostraStampaPartitario hands over the dates of the
 * period before the window runs.
 */
#include "journal/partitario/StPartForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/ConvertiCSV.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/IntStmpForm.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Each button's id is its place in `voci`. That id is what gets stored in the session and passed
// to the report, so reordering the texts changes the meaning of stored choices.
QGroupBox *gruppoRadio(QWidget *parent, const QString &titolo, const QStringList &voci, QButtonGroup *&gruppo,
                       const QString &nome)
{
    auto *box = new QGroupBox(titolo, parent);
    box->setObjectName(nome);
    auto *v = new QVBoxLayout(box);
    gruppo = new QButtonGroup(box);
    for (int i = 0; i < voci.size(); ++i) {
        auto *r = new QRadioButton(voci[i], box);
        r->setObjectName(nome + QString::number(i));
        gruppo->addButton(r, i);
        v->addWidget(r);
    }
    return box;
}

// Gives an index that surely has a button: no session, a text that is not a number or one out of
// range falls back to 0. With 3 entries, "2" gives 2, while "3", "-1" and an empty text give 0.
int voceMemorizzata(TTabXForm *s, const char *nome, int voci)
{
    if (!s)
        return 0;
    bool ok = false;
    const int i = s->ValoreTabX(QString::fromLatin1(nome), true).trimmed().toInt(&ok);
    return ok && i >= 0 && i < voci ? i : 0;
}

} // namespace

TStPartForm::TStPartForm(QWidget *owner, const TPartitario &partitario, TDataModuleQuadrel *dataModule)
    : QDialog(owner), m_dm(dataModule), m_partitario(partitario), m_stampa(dataModule)
{
    setObjectName(QStringLiteral("StPartForm"));
    // The window also opens without a session; the title then lacks user and company, and the
    // first choices are taken.
    TTabXForm *s = m_dm ? m_dm->Sessione() : nullptr;
    setWindowTitle(QStringLiteral("Stampa partitario - Utente: ") + (s ? s->GetNomeUser() : QString()) +
                   QStringLiteral(" - Ditta: ") + (s ? s->DittaCorrente : QString()));
    dialogs::CaricaIcona(this);

    auto *h = new QHBoxLayout(this);
    auto *opzioni = new QVBoxLayout;
    RadioGroupTipoReport = gruppoRadio(this, QStringLiteral("Tipo report"),
                                       {QStringLiteral("Report 1: causale/descr.suppl."),
                                        QStringLiteral("Report 2: descr. operazione"),
                                        QStringLiteral("Report 3: clienti/fornitori")},
                                       GruppoTipoReport, QStringLiteral("RadioGroupTipoReport"));
    RadioGroupTipoNumero = gruppoRadio(this, QStringLiteral("Tipo numero"),
                                       {QStringLiteral("N = Codice Interno Registraz."),
                                        QStringLiteral("N = Numero Registrazione"), QStringLiteral("N = Nessun numero")},
                                       GruppoTipoNumero, QStringLiteral("RadioGroupTipoNumero"));
    CheckSaldoProgressivo = new QCheckBox(QStringLiteral("Riporta saldo progressivo"), this);
    CheckSaldoProgressivo->setObjectName(QStringLiteral("CheckSaldoProgressivo"));
    opzioni->addWidget(RadioGroupTipoReport);
    opzioni->addWidget(RadioGroupTipoNumero);
    opzioni->addWidget(CheckSaldoProgressivo);
    opzioni->addStretch(1);
    h->addLayout(opzioni);

    auto *pulsanti = new QVBoxLayout;
    // Buttons enter the column in the order of the calls, which is why the stretch before
    // ButtonChiudi pushes that one to the bottom.
    auto pulsante = [&](const QString &testo, const char *nome) {
        auto *b = new QPushButton(testo, this);
        b->setObjectName(QString::fromLatin1(nome));
        // In a QDialog push buttons are auto-default, and Enter would press one of them.
        b->setAutoDefault(false);
        b->setMinimumWidth(130);
        pulsanti->addWidget(b);
        return b;
    };
    ButtonVisualizza = pulsante(QStringLiteral("&Visualizza"), "ButtonVisualizza");
    ButtonStampa = pulsante(QStringLiteral("&Stampa"), "ButtonStampa");
    ButtonEditaReport = pulsante(QStringLiteral("&Edita report"), "ButtonEditaReport");
    ButtonPersIntestaz = pulsante(QStringLiteral("Pers. Intestaz."), "ButtonPersIntestaz");
    ButtonExportExcel = pulsante(QStringLiteral("Export Excel"), "ButtonExportExcel");
    pulsanti->addStretch(1);
    ButtonChiudi = pulsante(QStringLiteral("&Chiudi"), "ButtonChiudi");
    h->addLayout(pulsanti);

    connect(ButtonVisualizza, &QPushButton::clicked, this, [this] { ui::guard([this] { VisualizzaClick(); }); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { StampaClick(); }); });
    connect(ButtonEditaReport, &QPushButton::clicked, this, [this] { ui::guard([this] { EditaReportClick(); }); });
    connect(ButtonPersIntestaz, &QPushButton::clicked, this, [this] { ui::guard([this] { PersIntestazClick(); }); });
    connect(ButtonExportExcel, &QPushButton::clicked, this, [this] { ui::guard([this] { ExportExcelClick(); }); });
    // Needs no guard of its own: closing ends in done(), which guards the saving of the options.
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ChiudiClick(); });
    // idClicked comes from the user's clicks and not from setChecked, so code that checks a button
    // must call abilitaTipoNumero itself.
    connect(GruppoTipoReport, &QButtonGroup::idClicked, this, [this](int) { abilitaTipoNumero(); });

    GruppoTipoReport->button(voceMemorizzata(s, "StPart_TipoReport", 3))->setChecked(true);
    GruppoTipoNumero->button(voceMemorizzata(s, "StPart_TipoNumero", 3))->setChecked(true);
    // Only a stored "1" ticks the box; a missing value leaves it clear.
    CheckSaldoProgressivo->setChecked(s && s->ValoreTabX(QStringLiteral("StPart_SaldoProgressivo"), true) == "1");
    abilitaTipoNumero();

    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen *scr = QGuiApplication::primaryScreen())
        move(scr->availableGeometry().center() - rect().center());
}

TStPartForm::~TStPartForm() = default;

void TStPartForm::SettaDataInizio(const QDate &data) { m_stampa.DataInizio = data; }
void TStPartForm::SettaDataFine(const QDate &data) { m_stampa.DataFine = data; }

// Id 2 is Report 3 (customers/suppliers), the one for which the number type cannot be chosen.
void TStPartForm::abilitaTipoNumero() { RadioGroupTipoNumero->setEnabled(GruppoTipoReport->checkedId() != 2); }

bool TStPartForm::LeggiOpzioni()
{
    // Report 3 needs an account of a customer or supplier. For other accounts the user may go on
    // with Report 1; a refusal returns false, leaving m_stampa's options as they were and stopping
    // the calling button's action.
    if (GruppoTipoReport->checkedId() == 2 && m_partitario.TipoSoggetto == PartitarioNessunSoggetto) {
        if (!ui::ask(QStringLiteral("Attenzione: il conto \"%1\" non appartiene ad un cliente o ad un fornitore.\r"
                                    "Effettuare la stampa con Tipo Report 1 causale/descr.suppl.?")
                         .arg(m_partitario.Conto)))
            return false;
        GruppoTipoReport->button(0)->setChecked(true);
        abilitaTipoNumero();
    }
    m_stampa.TipoReport = GruppoTipoReport->checkedId();
    // Read even while its group is disabled, so m_stampa gets the last choice made there.
    m_stampa.TipoNumero = GruppoTipoNumero->checkedId();
    m_stampa.SaldoProgressivo = CheckSaldoProgressivo->isChecked();
    return true;
}

void TStPartForm::VisualizzaClick()
{
    if (LeggiOpzioni())
        m_stampa.Visualizza(m_partitario);
}

void TStPartForm::StampaClick()
{
    if (LeggiOpzioni())
        m_stampa.Stampa(m_partitario);
}

void TStPartForm::EditaReportClick()
{
    if (LeggiOpzioni())
        m_stampa.EditaReport(m_partitario);
}

void TStPartForm::PersIntestazClick()
{
    auto *f = new TIntStmpForm(this, m_dm, tipostampa::Partitari);
    ui::execModal(f);
    delete f;
}

void TStPartForm::ExportExcelClick()
{
    const QString nome = m_dm->CaricaNomeFileExport(true, 1, QStringLiteral("STPARTITARIO"));
    // A blank name ends the export without a message.
    if (nome.trimmed().isEmpty())
        return;
    QFileInfo fi(nome);
    // Only the last extension is dropped: "scheda.v1.xls" becomes "scheda.v1", and the two files
    // are named from that.
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    // Our converter writes Office Open XML: the file takes its extension.
    const QString xls = base + QStringLiteral(".xlsx");
    const QString csv = base + QStringLiteral(".csv");
    // The CSV file is the source of the conversion, so it has to be complete first. It is not
    // deleted here afterwards.
    if (!m_stampa.EsportaCSV(m_partitario, csv)) {
        ui::warning(QStringLiteral("Impossibile accedere al file \"%1\" in scrittura").arg(csv));
        return;
    }
    QString messaggio;
    // The numbers are column positions in EsportaCSV: entry code, registration number, Dare,
    // Avere, balance and protocol number. Moving a column there means changing this list.
    if (!ConvertiCSVInXLSNum(csv, xls, QStringLiteral("0;2;5;6;7;10;"), messaggio)) {
        ui::error(QStringLiteral("Impossibile effettuare la conversione del file CSV \"%1\" nel file XLS \"%2\":\r%3")
                      .arg(csv, xls, messaggio));
        return;
    }
    if (m_dm->FileDaAprireDopoExport(true, 1, QStringLiteral("STPARTITARIO")))
        m_dm->ApriFile(true, 1, QStringLiteral("STPARTITARIO"));
    else
        ui::information(QStringLiteral("File \"%1\" esportato").arg(xls));
}

void TStPartForm::ChiudiClick() { accept(); }

void TStPartForm::memorizzaOpzioni()
{
    TTabXForm *s = m_dm ? m_dm->Sessione() : nullptr;
    // Written once per window, even if done() runs again. The flag is set before the writes, so a
    // failed one is not tried a second time.
    if (!s || m_memorizzate)
        return;
    m_memorizzate = true;
    s->SettaValoreTabX(QStringLiteral("StPart_TipoReport"), QString::number(GruppoTipoReport->checkedId()), true);
    s->SettaValoreTabX(QStringLiteral("StPart_TipoNumero"), QString::number(GruppoTipoNumero->checkedId()), true);
    s->SettaValoreTabX(QStringLiteral("StPart_SaldoProgressivo"),
                       CheckSaldoProgressivo->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), true);
}

// Accepting, rejecting and closing the window all pass through here, so the choices are kept
// however the user leaves.
void TStPartForm::done(int r)
{
    ui::guard([this] { memorizzaOpzioni(); });
    QDialog::done(r);
}

namespace journal {

void MostraStampaPartitario(QWidget *owner, TDataModuleQuadrel *dm, const TPartitario &partitario,
                            const QDate &inizio, const QDate &fine)
{
    auto *f = new TStPartForm(owner, partitario, dm);
    // The dates must be in place before the window runs, since its buttons use m_stampa as it
    // stands.
    f->SettaDataInizio(inizio);
    f->SettaDataFine(fine);
    ui::execModal(f);
    delete f;
}

} // namespace journal
