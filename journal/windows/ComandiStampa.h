#pragma once
// What the two ledger-card print windows share: their groups of choices and
// their print commands. "Visualizza", "Stampa" and "Edita report" first
// read the window's options (the window may stop there) and then run the
// print job on the cards; "Pers. Intestaz." opens the print headings of the
// ledger cards.

#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class QWidget;
namespace ledger { class TDataModuleQuadrel; }

namespace journal {

// A group box of exclusive choices, one radio button a choice, named
// `nome` followed by its index; `gruppo` receives the button group (ids
// are the indexes). `spaziatura` < 0 keeps the style's spacing.
QGroupBox *GruppoScelte(QWidget *parent, const QString &titolo, const QStringList &voci, QButtonGroup *&gruppo,
                        const QString &nome, int spaziatura = -1);

// A command button added to `layout` (no default button on Enter).
QPushButton *Pulsante(QWidget *parent, QBoxLayout *layout, const QString &testo, const char *nome,
                      int larghezzaMinima = 0);

enum class AzioneStampa { Visualizza, Stampa, EditaReport };

// Runs the print job's action on the cards.
template <class Lavoro, class Partitari>
void EseguiStampa(AzioneStampa azione, Lavoro &lavoro, const Partitari &partitari)
{
    switch (azione) {
    case AzioneStampa::Visualizza:
        lavoro.Visualizza(partitari);
        break;
    case AzioneStampa::Stampa:
        lavoro.Stampa(partitari);
        break;
    case AzioneStampa::EditaReport:
        lavoro.EditaReport(partitari);
        break;
    }
}

// The four print commands of a ledger-card print window.
struct ComandiStampa {
    QPushButton *Visualizza = nullptr;
    QPushButton *Stampa = nullptr;
    QPushButton *EditaReport = nullptr;
    QPushButton *PersIntestaz = nullptr;

    // Makes the buttons, in their order, into `layout`.
    static ComandiStampa Crea(QWidget *parent, QBoxLayout *layout, int larghezzaMinima = 0);
    // Connects them: the three print buttons call `esegui` with their action,
    // the heading button `intestazioni`. Failures reach the user as messages.
    void Collega(QWidget *finestra, std::function<void(AzioneStampa)> esegui, std::function<void()> intestazioni) const;
};

// The print headings of the ledger cards, modally.
void MostraIntestazioniPartitari(QWidget *owner, ledger::TDataModuleQuadrel *dm);

} // namespace journal
