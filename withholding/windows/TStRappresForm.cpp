#include "withholding/windows/TStRappresForm.h"
#include "withholding/windows/CampiLettere.h"

using namespace withholding::lettere;

namespace withholding {

using namespace campilettere;

TStRappresForm::TStRappresForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, 0),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("StRappresForm"));
    setWindowTitle(titolo(m_dm->Sessione(), QStringLiteral("Lettera riepilogativa rappresentanti")));
    dialogs::CaricaIcona(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(testoProcedura(
        this, QStringLiteral("Questa procedura effettua la stampa della lettera riepilogativa annuale dei rappresentanti.")));
    v->addLayout(rigaAnno(this, EditAnno, CheckEditaReport));
    GridAnteprima = griglia(this, "GridAnteprima",
                            {QStringLiteral("Fornitore"), QStringLiteral("Rag.Soc."), QStringLiteral("Tributo"),
                             QStringLiteral("Causale rit."), QStringLiteral("Imponibile"), QStringLiteral("Ritenuta")});
    GridAnteprima->setColumnWidth(1, 260);
    v->addWidget(GridAnteprima, 1);
    ButtonGenera = comando(this, "ButtonGenera", QStringLiteral("&Genera elenco"));
    ButtonNuovo = comando(this, "ButtonNuovo", QStringLiteral("&Nuovo"));
    ButtonStampa = comando(this, "ButtonStampa", QStringLiteral("&Stampa"));
    ButtonChiudi = comando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    auto *h = new QHBoxLayout;
    h->addWidget(ButtonGenera);
    h->addWidget(ButtonNuovo);
    h->addWidget(ButtonStampa);
    h->addStretch(1);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);
    resize(820, 520);
    connect(ButtonGenera, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGeneraClick(); }); });
    connect(ButtonNuovo, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonNuovoClick(); }); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStampaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
}

void TStRappresForm::ButtonGeneraClick()
{
    int anno = 0;
    const QString errore = ControllaAnno(EditAnno->text(), anno);
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return;
    }
    m_righe = GeneraRappresentanti(m_dm->Sessione()->IBDatabase1, anno);
    m_aperta = true;
    mostraAnteprima();
}

void TStRappresForm::ButtonNuovoClick()
{
    TStRappresInsForm f(this);
    if (ui::execModal(&f) != QDialog::Accepted)
        return;
    TTabXForm *s = m_dm->Sessione();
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
        GridAnteprima->setItem(i, 3, cella(r.CausaleRitenuta ? QString::number(*r.CausaleRitenuta) : QString(), true));
        GridAnteprima->setItem(i, 4, cella(euro(r.Imponibile), true));
        GridAnteprima->setItem(i, 5, cella(euro(r.Ritenuta), true));
    }
}

void TStRappresForm::ButtonStampaClick()
{
    if (!m_aperta || m_righe.empty()) {
        ui::warning(kNessunDato);
        return;
    }
    eseguiStampa(this, CheckEditaReport->isChecked(), [this] {
        return PreparaStampaRappresentanti(*m_dm->Sessione(), Motore, m_righe, EditAnno->text());
    });
}

ModuleWindow *ShowStRappresForm(QObject *dataModule, TTabXForm *)
{
    auto *dm = qobject_cast<ledger::TDataModuleQuadrel *>(dataModule);
    return dm ? new TStRappresForm(nullptr, dm) : nullptr;
}

} // namespace withholding
