/*
 * Reads a year's ENASARCO amounts and percentages into a list, shows it as a preview and prints
 * the letters. ButtonGeneraClick fills m_righe and records the year in m_annoElenco, then
 * mostraAnteprima copies the rows to the grid. ButtonStampaClick uses m_righe only to check that
 * there is something to print: the job itself is prepared from the session and m_annoElenco.
 */
#include "withholding/windows/TStEnasarcoForm.h"
#include "withholding/windows/CampiLettere.h"

using namespace withholding::lettere;

namespace withholding {

using namespace campilettere;

TStEnasarcoForm::TStEnasarcoForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : TLetteraAnnualeForm(
          owner, dataModule, "StEnasarcoForm", QStringLiteral("Lettera riepilogativa ENASARCO"),
          QStringLiteral("Questa procedura effettua la stampa della lettera riepilogativa annuale del versamento ENASARCO."),
          {QStringLiteral("Codice"), QStringLiteral("Rag.Soc."), QStringLiteral("Importo ENASARCO"),
           QStringLiteral("% ENASARCO")},
          {}, QSize(720, 480))
{
    GridAnteprima->setColumnWidth(1, 280);
    GridAnteprima->setColumnWidth(2, 140);
}

void TStEnasarcoForm::ButtonGeneraClick()
{
    int anno = 0;
    if (!AnnoValido(anno))
        return;
    // Lowered before the read and raised after it, so a read that throws does not leave the flag
    // set.
    m_aperta = false;
    TTabXForm *s = m_dm->Sessione();
    m_righe = GeneraEnasarco(s->IBDatabase1, anno);
    m_annoElenco = anno;
    m_aperta = true;
    mostraAnteprima();
}

void TStEnasarcoForm::mostraAnteprima()
{
    GridAnteprima->setRowCount(int(m_righe.size()));
    for (int i = 0; i < int(m_righe.size()); ++i) {
        const RigaEnasarco &r = m_righe[size_t(i)];
        GridAnteprima->setItem(i, 0, cella(r.Codice));
        GridAnteprima->setItem(i, 1, cella(r.RagSoc));
        GridAnteprima->setItem(i, 2, cella(euro(r.ImportoEnasarco), true));
        GridAnteprima->setItem(i, 3, cella(euro(r.PercEnasarco), true));
    }
}

void TStEnasarcoForm::ButtonStampaClick()
{
    QString anno;
    if (!ElencoDaStampare(m_righe.empty()) || !AnnoDaStampare(anno))
        return;
    // The letters of the list shown, of its year.
    std::unique_ptr<stampa::TStQXVStampa2> job = PreparaStampaEnasarco(*m_dm->Sessione(), Motore, m_annoElenco, anno);
    // The job is prepared before eseguiStampa so that a null one, no letter to print, ends here
    // with a warning.
    if (!job) {
        ui::warning(QStringLiteral("Nessuna lettera con importo maggiore di 0"));
        return;
    }
    // The lambda gives the job away by moving it, so it can deliver it once: a second call would
    // return null.
    eseguiStampa(this, CheckEditaReport->isChecked(), [&job] { return std::move(job); });
}

ModuleWindow *ShowStEnasarcoForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStEnasarcoForm(nullptr, dm) : nullptr;
}

} // namespace withholding
