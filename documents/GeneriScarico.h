#pragma once
// The five document kinds that move stock, as the postings, their undo and
// the pre-movements read them (inside the documents area only).

#include "platform/core/Importo.h"
#include "stock/TipiDocumento.h"

#include <QString>
#include <QStringList>

namespace stock { class TDataModuleVusk; }
class TTabXForm;

namespace documents {

using RoutineImporto = platform::Importo (stock::TDataModuleVusk::*)(const platform::Importo &, const platform::Importo &, const platform::Importo &,
                                                     const platform::Importo &, const platform::Importo &);

// One document kind as the postings and their undo see it.
struct GenereScarico {
    stock::Documento documento;
    QString chiave, quantita;
    bool fornitore;     // goods-in note, purchase invoice: arrival date, order link, charges, no cost
    bool corrispettivo; // receipt: no supplier, no sub-warehouse, no default location
    bool fattura;       // rows taken over from a note (DADDT 1) are not posted
    bool testiRiga;     // "<**" and "<singDaEscl>" rows: delivery notes and sales invoices
    QString colonnaSubMag;
    QString prefisso; // of the operation's name
    QString azione;   // "lo scarico", "il carico"
    QString annullamento;
    QString sigla; // "ID DDT "
    RoutineImporto importo;
    // Its headers' and rows' tables, for reading them.
    QString testata() const { return stock::TabellaTestate(documento); }
    QString righe() const { return stock::TabellaRighe(documento); }
    // The goods-in note keeps its header unmarked under one customisation.
    bool marcaTestata(TTabXForm *s) const;
};

extern const GenereScarico kDDT, kCorrisp, kDDTCar, kFattura, kFatturaCar;
// The kind whose header table has that name; null for any other text.
const GenereScarico *genereDaTabella(const QString &tabella);
// How the operation names of the other kinds' movements begin (their
// postings' and their pre-movements'): the kinds are numbered apart, so a
// movement with a document's id and series may be another kind's.
QStringList operazioniAltriGeneri(const GenereScarico &g);
// How the operation names of this kind's own movements begin (its
// posting's and its pre-movements'): with the document's id they are its
// own whatever series they were written under.
QStringList operazioniProprie(const GenereScarico &g);
// How the operation names of the order movements that the commitment of the
// other kind of order writes begin (supplier orders' for a customer order,
// customer orders' and their launches' for a supplier order): customer and
// supplier orders are numbered apart and may share an id and a series.
QStringList operazioniAltroOrdine(bool cliente);
// The condition " AND NOT (...)" leaving out the movements whose operation
// name (`colonna`) starts with one of `altrui`, one parameter each, to bind
// in their order; empty for an empty list.
QString SenzaOperazioniAltrui(const QStringList &altrui,
                              const QString &colonna = QStringLiteral("NOMEOPERAZIONE"));

// The rows a posting moves (see MovimentiDocumenti.cpp), parameters :ID,
// :MAG (warehouse) and :APE (its latest opening).
QString queryRighe(const GenereScarico &g, bool conKit);

} // namespace documents
