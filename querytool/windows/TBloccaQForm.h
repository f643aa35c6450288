#pragma once
// The query lock: the dialog adds, changes or removes the lock marker row.

#include "querytool/windows/TDialogoQuery.h"
#include "querytool/Composizione.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace querytool {

// The key of a lock as stored: six values of two neighbouring characters
// each (the first of the last and the first), written in decimal and
// separated by blanks. Not reversible: a key is checked by scrambling it
// again.
QString ChiaveCifrata(const QString &chiave);

class TBloccaQForm : public TDialogoQuery {
    Q_OBJECT
public:
    TBloccaQForm(QWidget *owner, bool &bloccata, const QString &ditta, Righe &righe);
    QCheckBox *CheckBloccata, *CheckConChiave;
    QWidget *PannelloChiave;
    QLineEdit *EditChiave;
    QPushButton *ButtonAccetta, *ButtonOk, *ButtonCancel;
    void accettaChiave();
    void ok();

private:
    bool *m_bloccata;
    Righe *m_righe;
    QString m_tipo;     // "", "Semplice", "ConChiave"
    QString m_cifrata;  // the stored key
    bool m_valida = false;
};

} // namespace querytool
