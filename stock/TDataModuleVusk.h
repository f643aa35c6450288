#pragma once
// The documents data module: article lookup for a document row, row
// amounts, invoice headers and numbering, VAT summary and totals. The
// document-processing data module holds a reference to one that its caller
// supplies; its routines arrive with the document records.

#include <QObject>

class TTabXForm;

class TDataModuleVusk : public QObject {
    Q_OBJECT
public:
    TDataModuleVusk(QObject *owner, TTabXForm *sessione) : QObject(owner), m_sessione(sessione) {}
    TTabXForm *Sessione() const { return m_sessione; }

private:
    TTabXForm *m_sessione;
};
