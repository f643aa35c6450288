/*
 * Builds the window that the yearly letters have in common and holds the checks a derived window
 * calls before generating and printing. The derived class supplies the two click handlers, fills
 * the grid, and keeps m_aperta and m_annoElenco in step with the list it has built. The checks
 * depend on those two members: they tell whether a list exists and which year its amounts belong
 * to.
 */
#include "withholding/windows/LetteraAnnualeForm.h"
#include "withholding/windows/CampiLettere.h"

#include "withholding/LettereRitenute.h"

namespace withholding {

using namespace campilettere;

TLetteraAnnualeForm::TLetteraAnnualeForm(QWidget *owner, ledger::TDataModuleQuadrel *dataModule, const char *nome,
                                         const QString &titoloFinestra, const QString &procedura,
                                         const QStringList &colonne,
                                         std::initializer_list<std::pair<const char *, QString>> propri,
                                         QSize dimensione)
    : ModuleWindow(owner, dataModule, dataModule->Sessione(),
                   dataModule->CodiceProgetto ? dataModule->CodiceProgetto : 519, 0),
      m_dm(dataModule)
{
    setObjectName(QString::fromLatin1(nome));
    setWindowTitle(titolo(m_dm->Sessione(), titoloFinestra));
    dialogs::CaricaIcona(this);
    auto *v = new QVBoxLayout(this);
    v->addWidget(testoProcedura(this, procedura));
    v->addLayout(rigaAnno(this, EditAnno, CheckEditaReport));
    GridAnteprima = griglia(this, "GridAnteprima", colonne);
    v->addWidget(GridAnteprima, 1);
    ButtonGenera = comando(this, "ButtonGenera", QStringLiteral("&Genera elenco"));
    // Created between "Genera" and "Stampa" because Qt's default Tab order follows creation, which
    // thus matches the order on screen.
    for (const auto &[nomeComando, testo] : propri)
        ComandiPropri.push_back(comando(this, nomeComando, testo));
    ButtonStampa = comando(this, "ButtonStampa", QStringLiteral("&Stampa"));
    ButtonChiudi = comando(this, "ButtonChiudi", QStringLiteral("&Chiudi"));
    auto *h = new QHBoxLayout;
    h->addWidget(ButtonGenera);
    for (QPushButton *b : ComandiPropri)
        h->addWidget(b);
    h->addWidget(ButtonStampa);
    h->addStretch(1);
    h->addWidget(ButtonChiudi);
    v->addLayout(h);
    resize(dimensione);
    // The handlers are pure virtual here; the lambda calls them at click time, when the derived
    // object is complete.
    connect(ButtonGenera, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonGeneraClick(); }); });
    connect(ButtonStampa, &QPushButton::clicked, this, [this] { ui::guard([this] { ButtonStampaClick(); }); });
    connect(ButtonChiudi, &QPushButton::clicked, this, &QWidget::close);
}

bool TLetteraAnnualeForm::AnnoValido(int &anno) const
{
    // ControllaAnno answers with the error text, empty when the year is good, and puts the number
    // in `anno`.
    const QString errore = lettere::ControllaAnno(EditAnno->text(), anno);
    if (!errore.isEmpty()) {
        ui::warning(errore);
        return false;
    }
    return true;
}

bool TLetteraAnnualeForm::ElencoDaStampare(bool vuota) const
{
    if (!m_aperta || vuota) {
        ui::warning(kNessunDato);
        return false;
    }
    return true;
}

bool TLetteraAnnualeForm::AnnoDaStampare(QString &anno) const
{
    int digitato = 0;
    const bool valido = lettere::ControllaAnno(EditAnno->text(), digitato).isEmpty();
    // Zero means no generated list, so the typed year counts. With a list of 2023, typing 2024 is
    // refused, and typing 2023 again makes it printable without generating anew.
    if (m_annoElenco == 0) {
        // Lines typed by hand only: they belong to the year typed.
        if (!AnnoValido(digitato))
            return false;
    } else if (!valido || digitato != m_annoElenco) {
        ui::warning(QStringLiteral("L'anno di riferimento è stato cambiato dopo la generazione dell'elenco, che "
                                   "riporta gli importi dell'anno %1: rigenerare l'elenco con \"Genera elenco\" "
                                   "prima di stampare")
                        .arg(m_annoElenco));
        return false;
    }
    anno = QString::number(m_annoElenco == 0 ? digitato : m_annoElenco);
    return true;
}

} // namespace withholding
