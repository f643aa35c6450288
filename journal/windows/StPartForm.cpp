/*
 * Lets the user choose the layout of one ledger card, then preview, print, design or export it.
 * The constructor builds the controls and restores the last choices from the session. A print
 * command goes through Esegui, where LeggiOpzioni copies the controls into m_stampa before
 * journal::EseguiStampa receives it with the card. MostraStampaPartitario sets the date range on
 * that same print job before the dialog opens. The export takes its own path: a CSV file from the
 * print job, then its conversion to a spreadsheet. Closing the dialog passes through done, which
 * stores the choices.
 */
#include "journal/windows/StPartForm.h"

#include "framework/dialogs/Dialogs.h"
#include "framework/session/TTabXForm.h"
#include "framework/util/ConvertiCSV.h"
#include "framework/widgets/LarghezzaTitolo.h"
#include "journal/windows/ComandiStampa.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/core/Paths.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace journal {

namespace {

// Turns a stored choice into a button id that surely exists in a group of `voci` buttons. Without
// a session, or with text that is not a number from 0 to voci - 1, the first choice is used: with
// voci = 3, "2" gives 2, while "3", "-1" and an empty value give 0. The constructor dereferences
// the button found by this id, so an id out of range would crash it.
int voceMemorizzata(TTabXForm *s, const char *nome, int voci)
{
    if (!s)
        return 0;
    bool ok = false;
    const int i = s->ValoreTabX(QString::fromLatin1(nome), true).trimmed().toInt(&ok);
    return ok && i >= 0 && i < voci ? i : 0;
}

} // namespace

TStPartForm::TStPartForm(QWidget *owner, const ledger::TPartitario &partitario, ledger::TDataModuleQuadrel *dataModule)
    : QDialog(owner), m_dm(dataModule), m_partitario(partitario), m_stampa(dataModule)
{
    setObjectName(QStringLiteral("StPartForm"));
    TTabXForm *s = m_dm ? m_dm->Sessione() : nullptr;
    setWindowTitle(QStringLiteral("Stampa partitario - Utente: ") + (s ? s->GetNomeUser() : QString()) +
                   QStringLiteral(" - Ditta: ") + (s ? s->DittaCorrente : QString()));
    dialogs::CaricaIcona(this);

    auto *h = new QHBoxLayout(this);
    auto *opzioni = new QVBoxLayout;
    RadioGroupTipoReport = journal::GruppoScelte(this, QStringLiteral("Tipo report"),
                                       {QStringLiteral("Report 1: causale/descr.suppl."),
                                        QStringLiteral("Report 2: descr. operazione"),
                                        QStringLiteral("Report 3: clienti/fornitori")},
                                       GruppoTipoReport, QStringLiteral("RadioGroupTipoReport"));
    RadioGroupTipoNumero = journal::GruppoScelte(this, QStringLiteral("Tipo numero"),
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
    const auto comandi = journal::ComandiStampa::Crea(this, pulsanti, 130);
    ButtonVisualizza = comandi.Visualizza;
    ButtonStampa = comandi.Stampa;
    ButtonEditaReport = comandi.EditaReport;
    ButtonPersIntestaz = comandi.PersIntestaz;
    ButtonExportExcel = journal::Pulsante(this, pulsanti, QStringLiteral("Export Excel"), "ButtonExportExcel", 130);
    pulsanti->addStretch(1);
    ButtonChiudi = journal::Pulsante(this, pulsanti, QStringLiteral("&Chiudi"), "ButtonChiudi", 130);
    h->addLayout(pulsanti);

    comandi.Collega(this, [this](journal::AzioneStampa a) { Esegui(a); }, [this] { PersIntestazClick(); });
    connect(ButtonExportExcel, &QPushButton::clicked, this, [this] { ui::guard([this] { ExportExcelClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { ChiudiClick(); });
    // idClicked is emitted when the user clicks a button, not by setChecked. For this reason
    // abilitaTipoNumero is also called by hand after the stored choice is restored, and again in
    // LeggiOpzioni.
    connect(GruppoTipoReport, &QButtonGroup::idClicked, this, [this](int) { abilitaTipoNumero(); });

    GruppoTipoReport->button(voceMemorizzata(s, "StPart_TipoReport", 3))->setChecked(true);
    GruppoTipoNumero->button(voceMemorizzata(s, "StPart_TipoNumero", 3))->setChecked(true);
    // Only the exact text "1" ticks the box; without a session it stays clear.
    CheckSaldoProgressivo->setChecked(s && s->ValoreTabX(QStringLiteral("StPart_SaldoProgressivo"), true) == "1");
    abilitaTipoNumero();

    adjustSize();
    // The size is settled before the move, because the centring uses half of rect(): a later
    // change of width would leave the window off centre.
    setFixedSize(sizeHint());
    AllargaPerTitolo(this);
    if (QScreen *scr = QGuiApplication::primaryScreen())
        move(scr->availableGeometry().center() - rect().center());
}

TStPartForm::~TStPartForm() = default;

void TStPartForm::SettaDataInizio(const QDate &data) { m_stampa.DataInizio = data; }
void TStPartForm::SettaDataFine(const QDate &data) { m_stampa.DataFine = data; }

// Id 2 is the customers/suppliers report, the one layout for which the number type cannot be
// chosen.
void TStPartForm::abilitaTipoNumero() { RadioGroupTipoNumero->setEnabled(GruppoTipoReport->checkedId() != 2); }

bool TStPartForm::LeggiOpzioni()
{
    // Report 3 needs a card that belongs to a customer or supplier. For other accounts the user
    // may fall back to report 1: the radio button itself is moved, so the window shows what is
    // printed, TipoReport becomes 0 instead of 2, and this is also the choice stored on closing. A
    // refusal leaves both the controls and the print job as they were.
    if (GruppoTipoReport->checkedId() == 2 && m_partitario.TipoSoggetto == ledger::PartitarioNessunSoggetto) {
        if (!ui::ask(QStringLiteral("Attenzione: il conto \"%1\" non appartiene ad un cliente o ad un fornitore.\r"
                                    "Effettuare la stampa con Tipo Report 1 causale/descr.suppl.?")
                         .arg(m_partitario.Conto)))
            return false;
        GruppoTipoReport->button(0)->setChecked(true);
        abilitaTipoNumero();
    }
    m_stampa.TipoReport = GruppoTipoReport->checkedId();
    // The number type is copied even while its group is disabled, since a disabled group keeps its
    // checked button.
    m_stampa.TipoNumero = GruppoTipoNumero->checkedId();
    m_stampa.SaldoProgressivo = CheckSaldoProgressivo->isChecked();
    return true;
}

void TStPartForm::Esegui(journal::AzioneStampa azione)
{
    if (LeggiOpzioni())
        journal::EseguiStampa(azione, m_stampa, m_partitario);
}

void TStPartForm::VisualizzaClick() { Esegui(journal::AzioneStampa::Visualizza); }
void TStPartForm::StampaClick() { Esegui(journal::AzioneStampa::Stampa); }
void TStPartForm::EditaReportClick() { Esegui(journal::AzioneStampa::EditaReport); }
void TStPartForm::PersIntestazClick() { journal::MostraIntestazioniPartitari(this, m_dm); }

void TStPartForm::ExportExcelClick()
{
    const QString nome = m_dm->CaricaNomeFileExport(true, 1, QStringLiteral("STPARTITARIO"), ui::interlocutore());
    // A blank name ends the export without a message.
    if (nome.trimmed().isEmpty())
        return;
    // The configured path may be written the Windows way or name its folder
    // in another case, as the configuration's check and the program that
    // opens the content allow: the files go into the real folder.
    const QFileInfo fi(platform::normalizePath(nome));
    // completeBaseName drops only the last extension, so "conti.2024.xls" gives "conti.2024" and
    // the two files written here differ from each other only in their extension.
    const QString base = platform::withSlash(platform::findCaseInsensitive(fi.path())) + fi.completeBaseName();
    // Our converter writes Office Open XML: the file takes its extension.
    const QString xls = base + QStringLiteral(".xlsx");
    const QString csv = base + QStringLiteral(".csv");
    // The CSV must be complete before the converter reads it; a failure at either step stops the
    // export with its own message, before any attempt to open the spreadsheet.
    if (!m_stampa.EsportaCSV(m_partitario, csv)) {
        ui::warning(QStringLiteral("Impossibile accedere al file \"%1\" in scrittura").arg(csv));
        return;
    }
    QString messaggio;
    if (!ConvertiCSVInXLSNum(csv, xls, QStringLiteral("0;2;5;6;7;10;"), messaggio)) {
        ui::error(QStringLiteral("Impossibile effettuare la conversione del file CSV \"%1\" nel file XLS \"%2\":\r%3")
                      .arg(csv, xls, messaggio));
        return;
    }
    if (m_dm->FileDaAprireDopoExport(true, 1, QStringLiteral("STPARTITARIO"), ui::interlocutore()))
        m_dm->ApriFile(true, 1, QStringLiteral("STPARTITARIO"), ui::interlocutore(), xls);
    else
        ui::information(QStringLiteral("File \"%1\" esportato").arg(xls));
}

void TStPartForm::ChiudiClick() { accept(); }

void TStPartForm::memorizzaOpzioni()
{
    TTabXForm *s = m_dm ? m_dm->Sessione() : nullptr;
    if (!s || m_memorizzate)
        return;
    // The flag is raised before the values are written, so a second pass through done does not
    // write them again, even if the first attempt failed halfway.
    m_memorizzate = true;
    // What is stored is the button id, the same number voceMemorizzata checks when the window is
    // next opened. Reordering the choices would therefore change the meaning of values already
    // saved.
    s->SettaValoreTabX(QStringLiteral("StPart_TipoReport"), QString::number(GruppoTipoReport->checkedId()), true);
    s->SettaValoreTabX(QStringLiteral("StPart_TipoNumero"), QString::number(GruppoTipoNumero->checkedId()), true);
    s->SettaValoreTabX(QStringLiteral("StPart_SaldoProgressivo"),
                       CheckSaldoProgressivo->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), true);
}

// QDialog brings accept, reject and the window's close button here, so the choices are stored
// whether the user printed or not. They are read from the controls, hence before the base class
// ends the dialog.
void TStPartForm::done(int r)
{
    ui::guard([this] { memorizzaOpzioni(); });
    QDialog::done(r);
}

void MostraStampaPartitario(QWidget *owner, ledger::TDataModuleQuadrel *dm, const ledger::TPartitario &partitario,
                            const QDate &inizio, const QDate &fine)
{
    // The dates must be set before execModal, as the commands run while it is open. The form holds
    // its own copy of the card and is deleted here once the modal loop returns.
    auto *f = new TStPartForm(owner, partitario, dm);
    f->SettaDataInizio(inizio);
    f->SettaDataFine(fine);
    ui::execModal(f);
    delete f;
}

} // namespace journal
