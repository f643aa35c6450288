#pragma once
// "Elaborazione Campi Visibili": which columns of each table of the query
// are rows at all (shown or hidden) and which have no row.

#include "querytool/windows/TDialogoQuery.h"
#include "querytool/CatalogoQuery.h"
#include "querytool/Composizione.h"

class QPushButton;
class QTableWidget;

namespace querytool {

class TIBCamVisForm : public TDialogoQuery {
    Q_OBJECT
public:
    TIBCamVisForm(QWidget *owner, const QString &ditta, CatalogoQuery &catalogo, const QString &tabellaPrincipale,
                  Righe &righe);
    QTableWidget *TabellaTabelle; // NomeTabella, L, S
    QTableWidget *TabellaCampi;   // NomeCampo, S (9 header, 2 in use, 1 present, 0 absent)
    QPushButton *ButtonMostra, *ButtonChiudi, *ButtonTuttoVis, *ButtonTuttoInvis, *ButtonAggiorna, *ButtonAnnulla;
    void commutaTabella(int riga);
    void commutaCampo(int riga);
    void mostraCampi();
    void tutto(bool visibile);
    void aggiornaEChiudi();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    int stato(const QString &nome) const;
    CatalogoQuery *m_cat;
    QString m_tabella;
    Righe *m_righe;
};

} // namespace querytool
