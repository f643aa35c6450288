/*
 * Shows a titled column of radio buttons and ties each position to an integer, so callers can work
 * with either. User clicks and setters both act through the buttons' toggled signal, which emits
 * cambiato.
 */
#include "schedule/windows/RadioValori.h"

#include "framework/session/TTabXForm.h"
#include "framework/util/Utils.h"
#include "framework/widgets/Campi.h"
#include "framework/widgets/EditData.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/WriteScope.h"
#include "platform/ui/Interaction.h"
#include "schedule/ScritturaSessione.h"
#include "schedule/TDataModuleScadPagF.h"
#include "schedule/VisteScadenze.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace schedule {

// testi and v run in parallel, the first text standing for the first value. The first button is
// checked here, before anyone can have connected to cambiato.
RadioValori::RadioValori(QWidget *parent, const QString &titolo, const QStringList &testi, const QList<int> &v)
    : QWidget(parent), valori(v)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    gruppo = new QGroupBox(titolo, this);
    l->addWidget(gruppo);
    auto *g = new QVBoxLayout(gruppo);
    g->setSpacing(0);
    g->setContentsMargins(4, 2, 4, 2);
    auto *bg = new QButtonGroup(this);
    for (int i = 0; i < testi.size(); ++i) {
        auto *r = new QRadioButton(testi[i], gruppo);
        g->addWidget(r);
        bg->addButton(r, i);
        voci << r;
        // A change toggles two buttons, one off and one on; reacting only to the one going on
        // emits cambiato once.
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                emit cambiato();
        });
    }
    if (!voci.isEmpty())
        voci.first()->setChecked(true);
}

int RadioValori::indice() const
{
    for (int i = 0; i < voci.size(); ++i)
        if (voci[i]->isChecked())
            return i;
    return 0;
}

// A position out of range is ignored and the current choice stays.
void RadioValori::setIndice(int i)
{
    if (i >= 0 && i < voci.size())
        voci[i]->setChecked(true);
}

// A position beyond the end of valori gives 0.
int RadioValori::valore() const { return valori.value(indice()); }

// With values 3, 5, 9, passing 5 checks position 1; 7 is not found, so position 0 is checked and
// valore() then gives 3.
void RadioValori::setValore(int v)
{
    const int i = valori.indexOf(v);
    setIndice(i < 0 ? 0 : i);
}

} // namespace schedule
