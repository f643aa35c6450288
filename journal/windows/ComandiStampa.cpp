/*
 * Builds the option groups and command buttons of the ledger-card print windows and ties the
 * buttons to the window's own actions. A window first calls Crea, which makes the four buttons,
 * and then Collega on the result, which needs all four pointers set. Each click runs inside
 * ui::guard.
 */
#include "journal/windows/ComandiStampa.h"

#include "framework/widgets/Campi.h"
#include "ledger/ServiziContabili.h"
#include "ledger/FinestreContabili.h"
#include "platform/ui/Interaction.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace journal {

QGroupBox *GruppoScelte(QWidget *parent, const QString &titolo, const QStringList &voci, QButtonGroup *&gruppo,
                        const QString &nome, int spaziatura)
{
    auto *box = new QGroupBox(titolo, parent);
    box->setObjectName(nome);
    auto *v = new QVBoxLayout(box);
    if (spaziatura >= 0)
        v->setSpacing(spaziatura);
    // The index is the button's id, so the group's checked id is directly the option's value. No
    // button is checked here; the window must set the initial choice.
    gruppo = new QButtonGroup(box);
    for (int i = 0; i < voci.size(); ++i) {
        auto *r = new QRadioButton(voci[i], box);
        r->setObjectName(nome + QString::number(i));
        gruppo->addButton(r, i);
        v->addWidget(r);
    }
    return box;
}

QPushButton *Pulsante(QWidget *parent, QBoxLayout *layout, const QString &testo, const char *nome,
                      int larghezzaMinima)
{
    auto *b = PulsanteComando(parent, QString::fromLatin1(nome), testo);
    // A width of 0 or less leaves the button's own minimum.
    if (larghezzaMinima > 0)
        b->setMinimumWidth(larghezzaMinima);
    layout->addWidget(b);
    return b;
}

ComandiStampa ComandiStampa::Crea(QWidget *parent, QBoxLayout *layout, int larghezzaMinima)
{
    ComandiStampa c;
    c.Visualizza = Pulsante(parent, layout, QStringLiteral("&Visualizza"), "ButtonVisualizza", larghezzaMinima);
    c.Stampa = Pulsante(parent, layout, QStringLiteral("&Stampa"), "ButtonStampa", larghezzaMinima);
    c.EditaReport = Pulsante(parent, layout, QStringLiteral("&Edita report"), "ButtonEditaReport", larghezzaMinima);
    c.PersIntestaz = Pulsante(parent, layout, QStringLiteral("Pers. Intestaz."), "ButtonPersIntestaz", larghezzaMinima);
    return c;
}

void ComandiStampa::Collega(QWidget *finestra, std::function<void(AzioneStampa)> esegui,
                            std::function<void()> intestazioni) const
{
    for (auto [pulsante, azione] : {std::pair{Visualizza, AzioneStampa::Visualizza},
                                    std::pair{Stampa, AzioneStampa::Stampa},
                                    std::pair{EditaReport, AzioneStampa::EditaReport}}) {
        // The handler captures this plain copy, since C++17 does not let a lambda capture a
        // structured binding.
        const AzioneStampa a = azione;
        QObject::connect(pulsante, &QPushButton::clicked, finestra, [esegui, a] { ui::guard([&] { esegui(a); }); });
    }
    // The window is the context object, so the connection ends when it is destroyed.
    QObject::connect(PersIntestaz, &QPushButton::clicked, finestra,
                     [intestazioni = std::move(intestazioni)] { ui::guard([&] { intestazioni(); }); });
}

void MostraIntestazioniPartitari(QWidget *owner, ledger::TDataModuleQuadrel *dm)
{
    // Uses the same heading kind that CostantiIntestazione reads, so changes made here appear in
    // the card prints.
    ledger::PersonalizzaIntestazioni(owner, dm, ledger::tipostampa::Partitari);
}

} // namespace journal
