#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QLineEdit;
class QWidget;

// A decoded field: every change of the code controls restarts a 200 ms wait;
// then, when every code control holds text, `cerca` looks the codes up and
// its answer (when found) is shown in `testo`. The text is cleared at once on
// every change.
class TDecodificatore : public QObject {
    Q_OBJECT
public:
    using Cerca = std::function<bool(const QStringList &codici, QString &testo)>;
    TDecodificatore(QObject *parent, const QList<QLineEdit *> &codici, QWidget *testo, Cerca cerca);
    QTimer *timer() { return &m_timer; }
    // Runs the pending lookup now (tests, and callers that need it at once).
    void decodificaOra();

private:
    void cambiato();
    void setTesto(const QString &t);
    QList<QPointer<QLineEdit>> m_codici;
    QPointer<QWidget> m_testo;
    Cerca m_cerca;
    QTimer m_timer;
};
