/*
 * Opens the explosion form on the data of a request and turns what the user picks into a mode
 * number. RegistraSceltaEsplosione installs the function in the SceltaEsplosione hook, so it has
 * to run before that hook is used to reach this dialog.
 */
#include "documents/windows/SceltaEsplosione.h"

#include "documents/RegoleRipDist.h"
#include "documents/RiportoRighe.h"
#include "documents/windows/RipDistForm.h"
#include "platform/ui/Interaction.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>

namespace documents {

int ScegliEsplosione(const RichiestaEsplosione &r)
{
    TRipDistForm f(nullptr, r.sessione, r.codiceArticolo, r.estensioneDistinta, r.cliente);
    for (QWidget *w : std::initializer_list<QWidget *>{f.ButtonSelTutto, f.ButtonDeselTutto, f.ButtonSelForn,
                                                       f.ButtonChiudi, f.ButtonFornitori, f.ComboFornitori})
        w->setVisible(false);
    f.EditCodiceArticolo->setText(r.codiceArticolo);
    f.EditEstensioneCodice->setText(r.estensione);
    f.EditSconto1->setText(r.sconto1);
    f.EditSconto2->setText(r.sconto2);
    f.EditSconto3->setText(r.sconto3);
    f.EditQuantita->setText(r.quantita);
    for (QLineEdit *w : {f.EditQuantita, f.EditSconto1, f.EditSconto2, f.EditSconto3}) {
        // setReadOnly does not touch the palette, so the base colour is changed as well to make
        // the locked fields look locked.
        w->setReadOnly(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Base, TRipDistForm::ColoreSfondo());
        w->setPalette(p);
    }
    f.SettaDoppioClic(false);
    f.GridDistint->setFocus();
    // The modal return code is dropped: the answer is read from f.Risultato, while the form is
    // still alive.
    ui::execModal(&f);
    return RegoleRipDist::Modo(f.Risultato);
}

void RegistraSceltaEsplosione() { SceltaEsplosione() = ScegliEsplosione; }

} // namespace documents
