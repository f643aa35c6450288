#pragma once
// The edit frame of the customer and supplier windows' page 2
// (CampiPagina2.h): its searches, its checks in their order and its part of
// the store.

#include "parties/windows/PaginaCampi.h"

class QPushButton;
class TRigaCorrente;

namespace parties {

// The priority VAT codes after a search answered `codice`: the text split
// into items at commas and blanks (an item between double quotes may hold
// both), the code appended when no item equals it, the items joined by
// commas, each holding a blank, a comma, a double quote or a control
// character written between double quotes (a quote inside doubled). An
// empty answer (a cancelled search) leaves the list as it was.
QString AggiungiCodicePrioritario(const QString &testo, const QString &codice);
QStringList VociCodiciPrioritari(const QString &testo);

class TFramePagina2Edit2 : public PaginaCampi {
    Q_OBJECT
public:
    TFramePagina2Edit2(QWidget *parent, bool clienti);
    void Inizializza();
    void SettaPerInserimento();
    void SettaPerEditazione(const TRigaCorrente &riga);
    // The search buttons and "Duplica".
    void AbilitaControlli(bool abilitati);
    // The checks in their order; true with the page's part of the store.
    bool Memorizza(Frammento &frammento);

    void ButtonCodIvaAbitualeClick();
    void ButtonCodiciIvaPrioritariClick();
    void ButtonClassificazioneClick(int n);

    // The search form: the chosen row's return value, empty when nothing
    // was chosen (set by tests; the suite's form otherwise).
    std::function<QString(const QXVDescrittore &)> Ricerca;
    QPushButton *ButtonDuplica, *ButtonHelpNoteTecniche, *ButtonHelpValuta = nullptr;
    // True while the currency list belongs to this page (suppliers).
    bool ValutaAbilitata = true;

private:
    QString cerca(const QString &tabella, int situazioneForm, int situazioneGriglia,
                  const QList<QPair<QString, QString>> &campi, const QString &ritorno, const QString &valore,
                  bool posiziona = true);
};

} // namespace parties
