/*
 * Builds the code, description and credit or debit choice of a register type, and sets that choice
 * from a stored letter. costruisci makes the same grid for both frames, with the flag opening the
 * description and the choice; the code stays read-only in both. mostraTipo relies on the button
 * group made there, so its two buttons must come from the same exclusive group.
 */
#pragma once
// The fields both frames of the VAT register types window are built with.

#include "ledger/RegistriIva.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "platform/ui/Interaction.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace ledger::tiporeg {

struct Campi {
    QLineEdit *codice, *descrizione;
    QRadioButton *credito, *debito;
};

// The same fields at the same places in both frames.
inline Campi costruisci(QWidget *contenuto, bool modificabile)
{
    auto *g = new QGridLayout(contenuto);
    Campi c{};
    c.codice = new QLineEdit(contenuto);
    c.codice->setObjectName(QStringLiteral("EditCodice"));
    c.codice->setReadOnly(true);
    c.codice->setFocusPolicy(Qt::NoFocus);
    LarghezzaInCaratteri(c.codice, 3);
    c.descrizione = new QLineEdit(contenuto);
    c.descrizione->setObjectName(QStringLiteral("EditDescrizione"));
    c.descrizione->setMaxLength(30);
    // Focus is left on in the view as well, so the read-only text can still be selected and
    // copied.
    c.descrizione->setReadOnly(!modificabile);
    LarghezzaInCaratteri(c.descrizione, 32);
    auto *tipo = new QGroupBox(QStringLiteral("Tipo IVA"), contenuto);
    auto *h = new QHBoxLayout(tipo);
    c.credito = new QRadioButton(QStringLiteral("a Credito"), tipo);
    c.debito = new QRadioButton(QStringLiteral("a Debito"), tipo);
    c.credito->setObjectName(QStringLiteral("RadioCredito"));
    c.debito->setObjectName(QStringLiteral("RadioDebito"));
    auto *bg = new QButtonGroup(tipo);
    bg->addButton(c.credito, 0);
    bg->addButton(c.debito, 1);
    h->addWidget(c.credito);
    h->addWidget(c.debito);
    h->addStretch();
    tipo->setEnabled(modificabile);

    auto *lCodice = new QPushButton(QStringLiteral("Codice"), contenuto);
    lCodice->setFlat(true);
    lCodice->setFocusPolicy(Qt::NoFocus);
    auto *lDescrizione = new QPushButton(QStringLiteral("Descrizione"), contenuto);
    lDescrizione->setFlat(true);
    lDescrizione->setFocusPolicy(Qt::NoFocus);
    // The lambda copies the field's pointer because c is a local that ends with this function;
    // with the field as context, the connection ends when the field is destroyed.
    QObject::connect(lDescrizione, &QPushButton::clicked, c.descrizione, [d = c.descrizione] { d->setFocus(); });
    g->addWidget(lCodice, 0, 0, Qt::AlignLeft);
    g->addWidget(c.codice, 0, 1, Qt::AlignLeft);
    g->addWidget(lDescrizione, 1, 0, Qt::AlignLeft);
    g->addWidget(c.descrizione, 1, 1);
    g->addWidget(tipo, 2, 0, 1, 2, Qt::AlignLeft);
    g->setColumnStretch(2, 1);
    g->setRowStretch(3, 1);
    return c;
}

// "D" selects debit and "C" credit, in capitals only. Any other text, an empty one included,
// selects credit when assenteCredito is true and otherwise leaves both buttons off.
inline void mostraTipo(QRadioButton *credito, QRadioButton *debito, const QString &tipo, bool assenteCredito)
{
    auto *bg = credito->group();
    if (tipo == QLatin1String("D"))
        debito->setChecked(true);
    else if (tipo == QLatin1String("C") || assenteCredito)
        credito->setChecked(true);
    else {
        // An exclusive group does not let its checked button be unchecked, so a choice left from
        // the previous row would stay. Exclusivity is lifted for the two calls and then restored,
        // so that the user can again pick only one.
        bg->setExclusive(false);
        credito->setChecked(false);
        debito->setChecked(false);
        bg->setExclusive(true);
    }
}

} // namespace ledger::tiporeg
