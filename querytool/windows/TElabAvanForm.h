#pragma once
// The advanced-processing menu: it checks whether a command is allowed for
// the query as it stands and hands it back.

#include "querytool/windows/TDialogoQuery.h"

class QPushButton;

namespace querytool {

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

} // namespace querytool
