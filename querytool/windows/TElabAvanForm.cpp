/*
 * Offers the advanced commands as a column of buttons and passes on the one chosen. Each button's
 * handler works out a refusal text from the query's state, empty when the command is allowed, and
 * scegli() either warns with it or stores the command and closes. The commands are not carried out
 * here: the caller reads `Comando` after the dialog ends.
 */
#include "querytool/windows/TElabAvanForm.h"

#include "platform/ui/Interaction.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace querytool {

// The state is passed by value and copied into the handlers, so it stays as it was when the dialog
// opened. Every button remains enabled; a command that does not apply is refused with its reason
// on the click.
TElabAvanForm::TElabAvanForm(QWidget *owner, const QString &ditta, int livello, bool successiva, bool affiancata,
                             bool bloccata)
    : TDialogoQuery(owner)
{
    setObjectName(QStringLiteral("TElabAvanForm"));
    setWindowTitle(QStringLiteral("Elaborazioni avanzate - Ditta: ") + ditta);
    auto *l = new QVBoxLayout(this);
    // Captures by reference, which holds because it is called only inside the constructor; the
    // click handlers outlive it and copy what they need.
    auto pulsante = [&](const QString &t) {
        auto *b = new QPushButton(t, this);
        l->addWidget(b);
        return b;
    };
    ButtonCampiVisibili = pulsante(QStringLiteral("&Campi visibili"));
    ButtonBlocca = pulsante(QStringLiteral("&Blocca Query"));
    ButtonAffianca = pulsante(QStringLiteral("Affiancamento tramite UNION"));
    ButtonTogli = pulsante(QStringLiteral("&Togli query affiancata"));
    ButtonPrecedente = pulsante(QStringLiteral("Passa a query &precedente"));
    ButtonSuccessiva = pulsante(QStringLiteral("Passa a query &successiva"));
    ButtonEliminaSuccessiva = pulsante(QStringLiteral("&Elimina query successiva"));
    ButtonChiudi = pulsante(QStringLiteral("Ch&iudi"));
    const QString no = QStringLiteral("Attenzione: operazione non possibile, ");
    connect(ButtonCampiVisibili, &QPushButton::clicked, this, [=, this] {
        // The first reason that applies is the one shown: a query both locked and "successiva" is
        // refused as locked.
        scegli(QStringLiteral("CampiVisibili"), bloccata     ? no + QStringLiteral("la Query è bloccata!")
                                                : successiva ? no + QStringLiteral("la Query è successiva!")
                                                             : QString());
    });
    connect(ButtonBlocca, &QPushButton::clicked, this, [=, this] {
        scegli(QStringLiteral("BloccaQuery"), affiancata ? no + QStringLiteral("la Query è affiancata!") : QString());
    });
    connect(ButtonAffianca, &QPushButton::clicked, this, [=, this] {
        scegli(QStringLiteral("QueryAffiancata"),
               bloccata ? QString() : no + QStringLiteral("la Query deve essere bloccata!"));
    });
    connect(ButtonTogli, &QPushButton::clicked, this, [=, this] {
        scegli(QStringLiteral("TogliQueryAffiancata"),
               affiancata ? QString() : no + QStringLiteral("la Query deve avere almeno un affiancamento!"));
    });
    // Needs `successiva` and a level other than 0; with `successiva` true and `livello` 0 the
    // second message appears.
    connect(ButtonPrecedente, &QPushButton::clicked, this, [=, this] {
        scegli(QStringLiteral("PassaPrecedente"), !successiva   ? no + QStringLiteral("la Query non è successiva!")
                                                  : livello == 0 ? no + QStringLiteral("nessuna query precedente!")
                                                                 : QString());
    });
    connect(ButtonSuccessiva, &QPushButton::clicked, this, [this] { scegli(QStringLiteral("PassaSuccessiva"), QString()); });
    // Allowed only when `successiva` is true, `livello` is not 0 and the query is not locked,
    // tested in that order.
    connect(ButtonEliminaSuccessiva, &QPushButton::clicked, this, [=, this] {
        scegli(QStringLiteral("EliminaSuccessiva"),
               !successiva    ? no + QStringLiteral("nessuna query successiva presente!")
               : livello == 0 ? no + QStringLiteral("query iniziale!")
               : bloccata     ? no + QStringLiteral("query bloccata!")
                              : QString());
    });
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] { annulla(); });
}

// A refusal empties `Comando` and leaves the dialog open for another choice. Otherwise the command
// is stored before conferma() closes the dialog, so it is ready when the caller gets control back.
void TElabAvanForm::scegli(const QString &comando, const QString &rifiuto)
{
    if (!rifiuto.isEmpty()) {
        Comando.clear();
        ui::warning(rifiuto);
        return;
    }
    Comando = comando;
    conferma();
}

} // namespace querytool
