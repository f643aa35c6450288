/*
 * Builds and fills the fields of a withholding reason for two frames, one that shows a record and
 * one that edits it. costruisci creates the widgets and stores their pointers in the TCampiCauRita
 * it is given, so it has to run before the other methods touch them. MostraRiga then copies a
 * record into the widgets and matches the two ENASARCO fields to the check box. descrizioneCausale
 * turns the code of an accounting reason into its description, which both frames hand to their
 * decoders.
 */
#include "withholding/windows/TCampiCauRita.h"

#include "framework/dbutil/Descrizioni.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "withholding/CausaliRitenute.h"
#include "withholding/Valori.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace withholding::caurita {

// Returns an empty string when the code is not an integer, without asking the database. The
// frames' decoders take an empty text as "not found".
QString descrizioneCausale(TTabXForm *s, const QString &codice)
{
    qint32 n = 0;
    if (!withholding::intero(codice, &n))
        return {};
    return dbutil::LeggiDescrizione(s->IBDatabase1, {"CAUSALI"}, qlonglong(n)).testo();
}

// Builds the fields into `c` (the frame's content); editable in the edit
// frame only.
void costruisci(TCampiCauRita &f, QWidget *c, bool modificabile)
{
    auto *g = new QGridLayout(c);
    // Takes the visible width before the length limit, the reverse of the order CampoTesto wants.
    // A field is read-only in the view frame, or in both frames when the last argument is true, as
    // for the code and the decoded description.
    auto campo = [&](const char *nome, int caratteri, int lunghezza, bool sempreSolaLettura = false) {
        return CampoTesto(c, QString::fromLatin1(nome), !modificabile || sempreSolaLettura, lunghezza, caratteri);
    };
    f.EditCodice = campo("EditCodice", 8, 0, true);
    f.EditDescrizione = campo("EditDescrizione", 30, 20);
    f.EditCodiceTributo = campo("EditCodiceTributo", 6, 4);
    // Only the edit frame gets the TEditVirgola input field; the view frame shows the same number
    // in a plain read-only one.
    auto numero = [&](const char *nome) -> QLineEdit * {
        if (!modificabile)
            return campo(nome, 14, 0);
        return CampoTesto<TEditVirgola>(c, QString::fromLatin1(nome), false, 18, 14);
    };
    f.EditPercImpDaAssaRit = numero("EditPercImpDaAssaRit");
    f.EditPercRitAcc = numero("EditPercRitAcc");
    f.EditPercEnasarco = numero("EditPercEnasarco");
    f.EditMaxImpEnasarco = numero("EditMaxImpEnasarco");
    f.EditCausaleGiro = campo("EditCausaleGiro", 8, 10);
    f.EditDescCausaleGiro = campo("EditDescCausaleGiro", 36, 0, true);

    auto *gruppo = new QGroupBox(c);
    gruppo->setObjectName(QStringLiteral("RadioGroupTipo"));
    auto *h = new QHBoxLayout(gruppo);
    f.RadioAgente = new QRadioButton(QStringLiteral("Agente"), gruppo);
    f.RadioRappresentante = new QRadioButton(QStringLiteral("Rappresentante"), gruppo);
    f.RadioProfessionista = new QRadioButton(QStringLiteral("Professionista"), gruppo);
    // The button group makes the three choices exclusive and numbers them 0, 1 and 2 in the order
    // of the list below. The stored letters come from the radio buttons themselves, not from these
    // numbers.
    auto *bg = new QButtonGroup(gruppo);
    int i = 0;
    for (QRadioButton *r : {f.RadioAgente, f.RadioRappresentante, f.RadioProfessionista}) {
        bg->addButton(r, i++);
        h->addWidget(r);
    }
    h->addStretch();
    gruppo->setEnabled(modificabile);
    f.CheckEnasarco = new QCheckBox(QStringLiteral("ENASARCO da versare"), c);
    f.CheckEnasarco->setObjectName(QStringLiteral("CheckEnasarco"));
    f.CheckEnasarco->setEnabled(modificabile);

    auto didascalia = [&](const QString &testo, QWidget *campo) {
        auto *b = BottoneDidascalia(c, testo, nullptr, QString(), true);
        // Without this, Enter pressed inside a dialog could click the caption button.
        b->setAutoDefault(false);
        // In the edit frame a caption works as a shortcut that moves the focus to its field; in
        // the view frame a click does nothing.
        if (modificabile)
            QObject::connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
        return b;
    };
    int r = 0;
    // Lays out one row and moves r on to the next. It returns the caption button so that the two
    // ENASARCO captions can be kept and disabled together with their fields.
    auto riga = [&](QPushButton *b, QWidget *a, QWidget *d = nullptr) {
        g->addWidget(b, r, 0);
        g->addWidget(a, r, 1, Qt::AlignLeft);
        if (d)
            g->addWidget(d, r, 2);
        ++r;
        return b;
    };
    riga(didascalia(QStringLiteral("Codice"), f.EditCodice), f.EditCodice);
    riga(didascalia(QStringLiteral("Descrizione"), f.EditDescrizione), f.EditDescrizione);
    riga(didascalia(QStringLiteral("Codice Tributo"), f.EditCodiceTributo), f.EditCodiceTributo);
    riga(didascalia(QStringLiteral("% Imp.da Ass.a Rit."), f.EditPercImpDaAssaRit), f.EditPercImpDaAssaRit);
    riga(didascalia(QStringLiteral("% Ritenuta Acconto"), f.EditPercRitAcc), f.EditPercRitAcc);
    // These two rows bypass riga, since they span three columns, so they have to advance r
    // themselves.
    g->addWidget(gruppo, r++, 0, 1, 3, Qt::AlignLeft);
    g->addWidget(f.CheckEnasarco, r++, 0, 1, 3);
    f.ButtonPercEnasarco = riga(didascalia(QStringLiteral("% ENASARCO"), f.EditPercEnasarco), f.EditPercEnasarco);
    f.ButtonMaxImpEnasarco =
        riga(didascalia(QStringLiteral("Max.Imp.ENASARCO"), f.EditMaxImpEnasarco), f.EditMaxImpEnasarco);
    // ButtonCausaleGiro exists in the edit frame only and stays null in the view frame, where an
    // ordinary caption takes its place. Code shared by both frames must not use it unchecked.
    if (modificabile) {
        f.ButtonCausaleGiro = new QPushButton(QStringLiteral("&Cau. giro ritenuta"), c);
        f.ButtonCausaleGiro->setObjectName(QStringLiteral("ButtonCausaleGiro"));
        f.ButtonCausaleGiro->setAutoDefault(false);
        riga(f.ButtonCausaleGiro, f.EditCausaleGiro, f.EditDescCausaleGiro);
    } else {
        riga(didascalia(QStringLiteral("Cau. giro ritenuta"), f.EditCausaleGiro), f.EditCausaleGiro,
             f.EditDescCausaleGiro);
    }
    // Columns 0 to 2 and rows 0 to 9 are in use, and r is 10 by now. The empty column 3 and row 10
    // take up the spare space, which keeps the fields together at the top left.
    g->setColumnStretch(3, 1);
    g->setRowStretch(r, 1);
}

} // namespace withholding::caurita

namespace withholding {

void TCampiCauRita::AbilitaEnasarco(bool a)
{
    for (QWidget *w : std::initializer_list<QWidget *>{EditPercEnasarco, EditMaxImpEnasarco, ButtonPercEnasarco,
                                                       ButtonMaxImpEnasarco})
        w->setEnabled(a);
}

void TCampiCauRita::MostraRiga(const TRigaCorrente &riga)
{
    EditCodice->setText(riga.testo("CODICE"));
    const QString descrizione = riga.testo("DESCRIZIONE");
    // A longer description stored by another program is kept as it is.
    EditDescrizione->setMaxLength(std::max<int>(20, int(descrizione.size())));
    // Has to follow setMaxLength, because QLineEdit cuts a text to its limit. A description of 27
    // characters raises the limit to 27, while one of 8 leaves it at 20.
    EditDescrizione->setText(descrizione);
    EditCodiceTributo->setText(riga.testo("CODICETRIBUTO"));
    EditPercImpDaAssaRit->setText(riga.testo("PERCIMPDAASSARIT"));
    EditPercRitAcc->setText(riga.testo("PERCENTUALERITACC"));
    EditPercEnasarco->setText(riga.testo("PERCENASARCO"));
    EditMaxImpEnasarco->setText(riga.testo("MAXIMPENASARCO"));
    EditCausaleGiro->setText(riga.testo("CAUSALEGIRORITENUTA"));
    // "P" and "R" select their own button; another value, an empty one included, falls to Agente.
    // Checking one button unchecks the others through the group.
    const QString tipo = riga.testo("RIGUARDAAGENTIRAPPRES");
    (tipo == QLatin1String("P")   ? RadioProfessionista
     : tipo == QLatin1String("R") ? RadioRappresentante
                                  : RadioAgente)
        ->setChecked(true);
    const bool enasarco = riga.testo("ENASARCO") == QLatin1String("1");
    CheckEnasarco->setChecked(enasarco);
    // Called directly because toggled fires only when the box changes state, and the view frame
    // does not connect that signal at all.
    AbilitaEnasarco(enasarco);
}

} // namespace withholding
