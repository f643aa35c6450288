#pragma once
// The document-processing data module, created over a session by the
// invoice-summary entry point. Its operations arrive with the document
// processing area.

#include <QObject>

class TTabXForm;

class TDataModuleBruvoElab : public QObject {
    Q_OBJECT
public:
    TDataModuleBruvoElab(QObject *owner, TTabXForm *session) : QObject(owner), m_session(session) {}
    TTabXForm *Sessione() const { return m_session; }

private:
    TTabXForm *m_session;
};
