/*
 * Builds the fields of a VAT register, fills them from a row and splits a register's key into its
 * two parts. costruisci returns the widgets in a Campi, which mostra fills and assegna copies into
 * a frame's members, so both frames share one layout. Only the description and the INTRA check
 * follow the editable flag; the other fields are built the same in either case. The widgets belong
 * to the container, and Campi just points to them.
 */
#pragma once
// What the frames and the window of the VAT registers share: the fields, and
// the split of a key into register type and number.

#include "framework/grid/QXVDataset.h"
#include "framework/session/TTabXForm.h"
#include "framework/widgets/Campi.h"
#include "ledger/RegistriIva.h"
#include "ledger/ScritturaSottoBlocco.h"
#include "ledger/TDataModuleQuadrel.h"
#include "ledger/windows/NRegIvaForm.h"
#include "platform/ui/Interaction.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace ledger::regiva {

struct Campi {
    QLineEdit *codice, *numero, *descrizione, *protocollo, *stampa, *documento;
    QCheckBox *intra;
};

inline QPushButton *didascalia(QWidget *parent, const QString &testo, QWidget *destinazione)
{
    return BottoneDidascalia(parent, testo, destinazione, QString(), true);
}

// g is handed back through the reference, so the caller can go on adding to the same grid.
inline Campi costruisci(QWidget *contenuto, bool modificabile, QGridLayout *&g)
{
    g = new QGridLayout(contenuto);
    Campi c{};
    c.codice = CampoTesto(contenuto, "EditCodice", true, 0, 5);
    c.numero = CampoTesto(contenuto, "EditNumero", true, 0, 8);
    c.descrizione = CampoTesto(contenuto, "EditDescrizione", true, 0, 40);
    // The field is created like its neighbours, then opened for typing here when the frame is
    // editable; otherwise Tab and mouse clicks give it no focus.
    c.descrizione->setMaxLength(30);
    c.descrizione->setReadOnly(!modificabile);
    c.descrizione->setFocusPolicy(modificabile ? Qt::StrongFocus : Qt::NoFocus);
    c.protocollo = CampoTesto(contenuto, "EditUltimoProtocollo", true, 0, 12);
    c.stampa = CampoTesto(contenuto, "EditDataUltimaStampa", true, 0, 14);
    c.documento = CampoTesto(contenuto, "EditUltimoDocumento", true, 0, 12);
    c.intra = new QCheckBox(QStringLiteral("Registro Intra"), contenuto);
    c.intra->setObjectName(QStringLiteral("CheckRegistroIntra"));
    c.intra->setEnabled(modificabile);

    auto *coppia = new QHBoxLayout;
    coppia->addWidget(c.codice);
    coppia->addWidget(c.numero);
    coppia->addStretch();
    int r = 0;
    g->addWidget(didascalia(contenuto, QStringLiteral("Tipo e numero"), nullptr), r, 0);
    // The row layout is made without a parent; addLayout gives it to the grid, which then owns it.
    g->addLayout(coppia, r++, 1);
    g->addWidget(didascalia(contenuto, QStringLiteral("Descrizione"), modificabile ? c.descrizione : nullptr), r, 0);
    g->addWidget(c.descrizione, r++, 1);
    g->addWidget(didascalia(contenuto, QStringLiteral("N° ultimo prot."), nullptr), r, 0);
    g->addWidget(c.protocollo, r++, 1);
    g->addWidget(didascalia(contenuto, QStringLiteral("Data ultima st."), nullptr), r, 0);
    g->addWidget(c.stampa, r++, 1);
    g->addWidget(didascalia(contenuto, QStringLiteral("N° ultimo doc."), nullptr), r, 0);
    g->addWidget(c.documento, r++, 1);
    g->addWidget(c.intra, r++, 1);
    g->setColumnStretch(2, 1);
    // r is 6 after rows 0 to 5, so the spare height goes below the last field.
    g->setRowStretch(r, 1);
    return c;
}

inline void mostra(const Campi &c, const TRigaCorrente &riga)
{
    c.codice->setText(riga.testo("CODICE"));
    c.numero->setText(riga.testo("NUMERO"));
    c.descrizione->setText(riga.testo("DESCRIZIONE"));
    c.protocollo->setText(riga.testo("NUMEROULTIMOPROTOCOLLO"));
    c.stampa->setText(riga.testo("DATAULTIMASTAMPA"));
    c.documento->setText(riga.testo("NUMEROULTIMODOCUMENTO"));
    // Only the exact text 1 sets the check; an empty value or any other text clears it.
    c.intra->setChecked(riga.testo("REGISTROINTRA") == QLatin1String("1"));
}

// Splits at the first semicolon: "A;3" gives "A" and "3", while "A;3;x" gives "A" and "3;x". A key
// without a semicolon comes back whole with an empty second part, so a caller cannot tell it from
// "A;" by the result alone.
inline std::pair<QString, QString> dividi(const QString &chiave)
{
    const int i = int(chiave.indexOf(QLatin1Char(';')));
    if (i < 0)
        return {chiave, QString()};
    return {chiave.left(i), chiave.mid(i + 1)};
}

// The view and edit frames hold the same fields.
template <class Frame> void assegna(Frame &f, const Campi &c)
{
    f.EditCodice = c.codice;
    f.EditNumero = c.numero;
    f.EditDescrizione = c.descrizione;
    f.EditUltimoProtocollo = c.protocollo;
    f.EditDataUltimaStampa = c.stampa;
    f.EditUltimoDocumento = c.documento;
    f.CheckRegistroIntra = c.intra;
}

// The quotation marks are part of the text, and the words between them repeat the caption that
// costruisci gives the protocol field, so the two should change together.
inline const QString kCampoProtocollo = QStringLiteral("\"N° ultimo prot.\"");

} // namespace ledger::regiva
