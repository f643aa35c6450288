#pragma once
// The advanced-processing menu and the query lock: the menu checks whether
// a command is allowed for the query as it stands and hands it back; the
// lock dialog adds, changes or removes the lock marker row.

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

class TElabAvanForm : public TDialogoQuery {
    Q_OBJECT
public:
    TElabAvanForm(QWidget *owner, const QString &ditta, int livello, bool successiva, bool affiancata, bool bloccata);
    QPushButton *ButtonCampiVisibili, *ButtonBlocca, *ButtonAffianca, *ButtonTogli, *ButtonPrecedente,
        *ButtonSuccessiva, *ButtonEliminaSuccessiva, *ButtonChiudi;
    QString Comando; // empty when nothing is to be done

private:
    void scegli(const QString &comando, const QString &rifiuto);
};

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
