#include "withholding/windows/TStEnasarcoForm.h"
#include "withholding/windows/CampiLettere.h"

using namespace withholding::lettere;

namespace withholding {

using namespace campilettere;

TStEnasarcoForm::TStEnasarcoForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, 0),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("StEnasarcoForm"));
    setWindowTitle(titolo(m_dm->Sessione(), QStringLiteral("Lettera riepilogativa ENASARCO")));
    dialogs::CaricaIcona(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(testoProcedura(
        this,
        QStringLiteral("Questa procedura effettua la stampa della lettera riepilogativa annuale del versamento ENASARCO.")));
    v->addLayout(rigaAnno(this, EditAnno, CheckEditaReport));
    GridAnteprima = griglia(this, "GridAnteprima",
                            {QStringLiteral("Codice"), QStringLiteral("Rag.Soc."), QStringLiteral("Importo ENASARCO"),
                             QStringLiteral("% ENASARCO")});
    GridAnteprima->setColumnWidth(1, 280);
    GridAnteprima->setColumnWidth(2, 140);
    v->addWidget(GridAnteprima, 1);
    ButtonGenera = comando(this, "ButtonGenera", QStringLiteral("&Genera elenco"));
    ButtonStampa = comando(this, "ButtonStampa", QStringLiteral("&Stampa"));
    ButtonChiudi = comando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    auto *h = new QHBoxLayout;
    h->addWidget(ButtonGenera);
    h->addWidget(ButtonStampa);
    h->addStretch(1);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);
    resize(720, 480);
    connect(ButtonGenera, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGeneraClick(); }); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStampaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
}

void TStEnasarcoForm::ButtonGeneraClick()
{
    int anno = 0;
    const QString errore = ControllaAnno(EditAnno->text(), anno);
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    m_aperta = false;
    TTabXForm *s = m_dm->Sessione();
    m_righe = GeneraEnasarco(s->IBDatabase1, anno);
    m_anno = anno;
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
    if (!m_aperta || m_righe.empty()) {
        ui::warning(kNessunDato);
        return;
    }
    // The letters of the list shown (its year), "Anno" as typed now.
    std::unique_ptr<stampa::TStQXVStampa2> job =
        PreparaStampaEnasarco(*m_dm->Sessione(), Motore, m_anno, EditAnno->text());
    if (!job) {
        ui::warning(QStringLiteral("Nessuna lettera con importo maggiore di 0"));
        return;
    }
    eseguiStampa(this, CheckEditaReport->isChecked(), [&job] { return std::move(job); });
}

ModuleWindow *ShowStEnasarcoForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStEnasarcoForm(nullptr, dm) : nullptr;
}

} // namespace withholding
