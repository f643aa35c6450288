/*
 * Lists a year's withholdings of the agents, lets the user add lines by hand and prints the
 * letters. ButtonGeneraClick replaces m_righe with what the archive gives, while ButtonNuovoClick
 * appends to it, so lines typed by hand are lost when the list is generated again. Both end in
 * mostraAnteprima, and ButtonStampaClick passes m_righe itself to the print, typed lines included.
 */
#include "withholding/windows/TStRappresForm.h"
#include "withholding/windows/CampiLettere.h"

using namespace withholding::lettere;

namespace withholding {

using namespace campilettere;

TStRappresForm::TStRappresForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : TLetteraAnnualeForm(
          owner, dataModule, "StRappresForm", QStringLiteral("Lettera riepilogativa rappresentanti"),
          QStringLiteral("Questa procedura effettua la stampa della lettera riepilogativa annuale dei rappresentanti."),
          {QStringLiteral("Fornitore"), QStringLiteral("Rag.Soc."), QStringLiteral("Tributo"),
           QStringLiteral("Causale rit."), QStringLiteral("Imponibile"), QStringLiteral("Ritenuta")},
          {{"ButtonNuovo", QStringLiteral("&Nuovo")}}, QSize(820, 520))
{
    GridAnteprima->setColumnWidth(1, 260);
    // The constructor's argument above names a single command of this window, so the front one is
    // "Nuovo"; an entry put before it would change which button this is.
    ButtonNuovo = ComandiPropri.front();
    connect(ButtonNuovo, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonNuovoClick(); }); });
}

void TStRappresForm::ButtonGeneraClick()
{
    int anno = 0;
    if (!AnnoValido(anno))
        return;
    m_righe = GeneraRappresentanti(m_dm->Sessione()->IBDatabase1, anno);
    m_annoElenco = anno;
    m_aperta = true;
    mostraAnteprima();
}

void TStRappresForm::ButtonNuovoClick()
{
    TStRappresInsForm f(this);
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    TTabXForm *s = m_dm->Sessione();
    // The dialog has already checked the texts before accepting. The callback looks up the
    // supplier's name in the archive, since the dialog has no field for it.
    m_righe.push_back(RappresentanteManuale(
        f.Testi(), [s](const QString &codice) { return RagioneSocialeFornitore(s->IBDatabase1, codice); }));
    m_aperta = true;
    mostraAnteprima();
}

void TStRappresForm::mostraAnteprima()
{
    GridAnteprima->setRowCount(int(m_righe.size()));
    for (int i = 0; i < int(m_righe.size()); ++i) {
        const RigaRappresentante &r = m_righe[size_t(i)];
        GridAnteprima->setItem(i, 0, cella(r.Fornitore));
        GridAnteprima->setItem(i, 1, cella(r.RagSoc));
        GridAnteprima->setItem(i, 2, cella(r.CodiceTributo));
        // An unset causale leaves the cell empty instead of showing a 0.
        GridAnteprima->setItem(i, 3, cella(r.CausaleRitenuta ? QString::number(*r.CausaleRitenuta) : QString(), true));
        GridAnteprima->setItem(i, 4, cella(euro(r.Imponibile), true));
        GridAnteprima->setItem(i, 5, cella(euro(r.Ritenuta), true));
    }
}

void TStRappresForm::ButtonStampaClick()
{
    QString anno;
    if (!ElencoDaStampare(m_righe.empty()) || !AnnoDaStampare(anno))
        return;
    // The lambda captures anno by reference, so it must run before this method returns.
    eseguiStampa(this, CheckEditaReport->isChecked(), [this, &anno] {
        return PreparaStampaRappresentanti(*m_dm->Sessione(), Motore, m_righe, anno);
    });
}

ModuleWindow *ShowStRappresForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStRappresForm(nullptr, dm) : nullptr;
}

} // namespace withholding
