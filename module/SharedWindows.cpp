// The ledger's and the journal's windows that later areas' windows open: the
// sottoconto search, a customer's or supplier's account, the headings of a
// print, the journal-entry window on a ledger card or on one registration,
// and the customers' and suppliers' IBAN dialog.
// Each is the window itself behind its area's hook, so that no area's window
// includes another area's window.
#include "module/SharedWindows.h"

#include "framework/forms/ModuleWindow.h"
#include "journal/FinestraPartita.h"
#include "journal/windows/PartitaForm.h"
#include "ledger/FinestreContabili.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/IntStmpForm.h"
#include "ledger/windows/TContoForm.h"
#include "ledger/windows/TRSottoContoForm.h"
#include "parties/FinestraIban.h"
#include "parties/windows/IbanForm.h"
#include "platform/ui/Interaction.h"

#include <QEventLoop>

#include <memory>

namespace {

QString cercaSottoconto(QWidget *owner, ledger::TDataModuleQuadrel &dm, const QString &inizio)
{
    QString codice;
    ledger::RicercaSottoConto(owner, dm, inizio, codice);
    return codice;
}

bool scegliContoSoggetto(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &soggetto, const QString &contoAttuale,
                         int tipo, QString &conto)
{
    ledger::TContoForm f(owner, dm, soggetto, contoAttuale, tipo);
    if (ui::execModal(&f) != QDialog::Accepted)
        return false;
    f.OttieniConto(conto);
    return true;
}

bool personalizzaIntestazioni(QWidget *owner, ledger::TDataModuleQuadrel *dm, uint8_t tipo)
{
    ledger::TIntStmpForm f(owner, dm, tipo);
    return ui::execModal(&f) == QDialog::Accepted;
}

// The window runs application-modal until it closes for good.
void attendiChiusura(ModuleWindow *w)
{
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop attesa;
    QObject::connect(w, &ModuleWindow::closedForGood, &attesa, &QEventLoop::quit);
    w->show();
    attesa.exec();
}

bool mostraPartitario(QWidget *owner, ledger::TDataModuleQuadrel *dm, TTabXForm *sessione, const QString &conto)
{
    std::unique_ptr<journal::TPartitaForm> partita(dm ? new journal::TPartitaForm(nullptr, dm)
                                             : journal::TPartitaForm::CreateConSessione(nullptr, sessione));
    if (!partita->CaricaPartitario(conto))
        return false;
    if (owner && !owner->isVisible())
        return false; // no screen to show it on
    attendiChiusura(partita.get());
    return true;
}

void mostraRegistrazione(QWidget *owner, ledger::TDataModuleQuadrel *dm, const QString &codiceInterno)
{
    auto partita = std::make_unique<journal::TPartitaForm>(owner, dm);
    partita->setWindowFlag(Qt::Window);
    partita->ImpostaRicercaRegistrazioneSingola(codiceInterno);
    attendiChiusura(partita.get());
}

// The IBAN dialog on the caller's bank data: all four read back after Ok.
bool modificaIban(QWidget *owner, QString &abi, QString &cab, QString &cin, QString &iban)
{
    parties::TIbanForm f(owner);
    f.EditCodiceBancaABI->setText(abi);
    f.EditCodiceSportelloCAB->setText(cab);
    f.EditCIN->setText(cin);
    f.EditCodIBAN->setText(iban);
    if (ui::execModal(&f) != QDialog::Accepted)
        return false;
    abi = f.EditCodiceBancaABI->text();
    cab = f.EditCodiceSportelloCAB->text();
    cin = f.EditCIN->text();
    iban = f.EditCodIBAN->text();
    return true;
}

} // namespace

namespace entry {

void registerSharedWindows()
{
    auto &contabili = ledger::finestreContabili();
    contabili.CercaSottoconto = cercaSottoconto;
    contabili.ScegliContoSoggetto = scegliContoSoggetto;
    contabili.PersonalizzaIntestazioni = personalizzaIntestazioni;
    auto &partita = journal::finestraPartita();
    partita.MostraPartitario = mostraPartitario;
    partita.MostraRegistrazione = mostraRegistrazione;
    parties::finestraIban().Modifica = modificaIban;
}

} // namespace entry
