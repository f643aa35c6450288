/*
 * Describes the fields of a withholding row in one table and builds the grid of captions and edits
 * from it. The position in the table decides the place on the grid, and the field's type together
 * with the `modifica` flag decides which kind of edit is created. The edits are handed back in a
 * hash keyed by column name, which is how a frame finds them again to fill or read them.
 */
#pragma once
// The fields of a FATTRA row as the view and edit frames of the archive
// window lay them out.

#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "withholding/FattureRitenute.h"

#include <QGridLayout>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>

namespace withholding::fattra {

// Numero and Data can be typed in when the frame is for editing; Fisso and Calcolato stay
// read-only in both frames.
enum class Tipo { Fisso, Numero, Data, Calcolato };
struct Campo {
    const char *didascalia;
    const char *colonna;
    Tipo tipo;
};
// The edit frame's fields in their order (the view frame shows the same).
const Campo campiFattRa[] = {
    {"Data Fattura", "DATAFATTURA", Tipo::Fisso},
    {"Numero Fattura", "NUMEROFATTURA", Tipo::Fisso},
    {"Fornitore", "FORNITORE", Tipo::Fisso},
    {"Rata", "RATA", Tipo::Fisso},
    {"Compensi", "COMPENSI", Tipo::Numero},
    {"IVA", "IVA", Tipo::Numero},
    {"Rimborsi", "RIMBORSI", Tipo::Numero},
    {"Totale fattura", "TOTALEFATTURA", Tipo::Calcolato},
    {"Somma non sogg.", "ALTRESOMMENONSOGG", Tipo::Numero},
    {"% da ass.riten.", "PERCDAASSARITENUTA", Tipo::Numero},
    {"Impon.IRPEF", "IMPONIBILEIRPEF", Tipo::Calcolato},
    {"% Rit.acconto", "PERCRITENUTA", Tipo::Numero},
    {"Imp. Ritenuta", "IMPORTORITENUTA", Tipo::Calcolato},
    {"Compenso Netto", "COMPENSONETTO", Tipo::Calcolato},
    {"Imp.da pagare", "IMPORTODAPAGARE", Tipo::Calcolato},
    {"Data Pagamento", "DATAPAGAMENTO", Tipo::Data},
    {"Data Scad.Vers.", "DATASCADENZAVERS", Tipo::Calcolato},
    {"% ENASARCO", "PERCENSARCO", Tipo::Numero},
    {"Imp.ENASARCO", "IMPORTOENASARCO", Tipo::Calcolato},
    {"Scad.ENASARCO", "SCADENZAENASARCO", Tipo::Data},
    {"Cod. int. giro rit.", "GIRORITENUTA", Tipo::Fisso},
    {"ID", "ID", Tipo::Fisso},
};

inline QString ragioneSociale(TTabXForm *s, const QString &codice)
{
    return withholding::FattureRitenute(s->IBDatabase1).RagioneSocialeFornitore(codice);
}

inline QPushButton *didascalia(QWidget *c, const QString &testo, QWidget *campo, bool focus)
{
    auto *b = BottoneDidascalia(c, testo, nullptr, QString(), true);
    b->setAutoDefault(false);
    // The edit is also the connection's context object, so the click handler goes away together
    // with it.
    if (focus)
        QObject::connect(b, &QPushButton::clicked, campo, [campo] { campo->setFocus(); });
    return b;
}

// Lays the fields out in three columns of caption and edit; the supplier's
// name beside the code.
inline void costruisciCampi(QWidget *c, QGridLayout *g, bool modifica, QHash<QString, QLineEdit *> &campi,
                            QLineEdit *&ragSoc)
{
    ragSoc = CampoTesto(c, QStringLiteral("EditRagSoc"), true, 0, 30);
    int i = 0;
    for (const Campo &f : campiFattRa) {
        QLineEdit *e = nullptr;
        const QString nome = QStringLiteral("Edit") + QString::fromLatin1(f.colonna);
        // Without `modifica` this and the date branch are skipped, so numbers and dates become
        // plain read-only text fields.
        if (modifica && f.tipo == Tipo::Numero) {
            e = new TEditVirgola(c);
            e->setMaxLength(18);
            LarghezzaInCaratteri(e, 14);
        } else if (modifica && f.tipo == Tipo::Data) {
            e = new TEditData(c);
            LarghezzaInCaratteri(e, 12);
        } else {
            e = CampoTesto(c, nome, true, 0, f.tipo == Tipo::Fisso && QLatin1String(f.colonna) == "NUMEROFATTURA" ? 20 : 14);
        }
        // Needed for the number and date edits, which are created without a name; it gives every
        // field the form "Edit" plus its column, such as EditRATA.
        e->setObjectName(nome);
        campi.insert(QString::fromLatin1(f.colonna), e);
        const bool editabile = modifica && (f.tipo == Tipo::Numero || f.tipo == Tipo::Data);
        // Eight fields go down each column, and every column takes three grid columns.
        // GIRORITENUTA, at index 20, lands on row 4 (20 % 8) and grid column 6 (20 / 8 * 3).
        const int riga = i % 8, col = (i / 8) * 3;
        g->addWidget(didascalia(c, QString::fromUtf8(f.didascalia), e, editabile), riga, col);
        g->addWidget(e, riga, col + 1, Qt::AlignLeft);
        ++i;
    }
    // Row 8 is free because the fields use rows 0 to 7; a column taller than eight fields would
    // collide with the name.
    g->addWidget(ragSoc, 8, 0, 1, 5);
    // The empty column and row 9 take the spare space, so the fields stay packed at the top left.
    g->setColumnStretch(9, 1);
    g->setRowStretch(9, 1);
}

} // namespace withholding::fattra
