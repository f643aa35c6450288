#pragma once
// The edit frame of page 1 of the customer and supplier windows: unbound
// controls, checks, dialogs, the store fragment.

#include "parties/RegoleScrittura.h"
#include "parties/windows/Pagina1Base.h"

#include <functional>

class QLineEdit;
class QPushButton;
class TRigaCorrente;
struct QXVDescrittore;

namespace parties {

class TFramePagina1Edit2 : public Pagina1Base {
    Q_OBJECT
public:
    TFramePagina1Edit2(QWidget *parent, bool clienti);
    void Inizializza() override;

    void SettaPerInserimento(const QString &codice);
    void SettaPerEditazione(const TRigaCorrente &riga);
    // The checks; true with the page's part of the store.
    bool Memorizza(Frammento &frammento);
    // True when the window is inserting or editing (set by the window).
    std::function<bool()> InModifica;
    // True when the edit notebook shows this page.
    std::function<bool()> PaginaVisibile;

    void ButtonIBANClick();
    void ButtonSDIClick();
    bool CheckSDI();
    // Leaving the fields (also called by tests).
    void UscitaPi();
    void UscitaCf();
    void UscitaIBAN();
    void UscitaConto(QLineEdit *e);
    void DecodificaBanca();

    // The searches of the page's buttons: the suite's search form, or the
    // external functions of hooks 5 and 7 where they serve.
    void ButtonPagamentoClick();
    void ButtonBancaClick();
    void ButtonNsBancaClick();
    void ButtonZonaClick();
    void ButtonIntestatarioFatturaClick();
    void ButtonAltroSoggettoClick();
    void ButtonControPartitaAbitualeClick();
    // Fills an empty short description from the company name.
    void ButtonDescrizioneSinteticaClick();
    // "&1", "&2": the warning text from the session values TestoClienti1/2.
    void ButtonTestoSegnalazioneClick(int n);
    // Suppliers: the withholding data of the record; Ok ticks its box.
    void ButtonDatiRitenuteAccontoClick();
    // Enter in the bank code moves on to its description.
    bool eventFilter(QObject *o, QEvent *e) override;

    // The search form: the chosen row's return value, empty when nothing
    // was chosen or the form is not installed (set by tests).
    std::function<QString(const QXVDescrittore &)> Ricerca;
    // The window's current row (the record being edited).
    std::function<TRigaCorrente()> RigaCorrente;

    bool AvvisatoUnaVolta = false;
    QPushButton *ButtonIBAN, *ButtonSDI = nullptr, *ButtonConto;
    // The row of the page's buttons; the window shows it below the fields.
    QWidget *BarraPulsanti;
    QPushButton *ButtonTestoSegnalazione1 = nullptr, *ButtonTestoSegnalazione2 = nullptr;
    QPushButton *ButtonDatiRitenuteAcconto = nullptr;

private:
    void bloccaDatiFiscali(bool blocco);
    void copia(const QString &colonna, const QVariant &v);
    void aggiornaSegnalazione();
    QString cerca(const QString &tabella, int progetto, int situazioneForm, int situazioneGriglia,
                  const QList<QPair<QString, QString>> &campi, const QString &ritorno, const QString &valore,
                  const QString &filtro = QString());
    bool m_rientro = false;
};

} // namespace parties
