#pragma once
// TRipDistForm: the kit-explosion dialog. It shows the bill of materials of
// a kit (components, quantities, descriptions, prices and suppliers) and
// lets the user choose one of eight explosion modes for an order row being
// carried into a delivery note or an invoice; the caller reads `Risultato`
// after it closes. It can also select components (all, none, a supplier's,
// by double click) and checks an edited quantity and discounts.
//
// The rules without a screen (the explosion-mode tag, the checks, which mode
// buttons are enabled, the result texts) are in RegoleRipDist.

#include "documents/RegoleRipDist.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <array>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QComboBox;
class QLabel;
class TTabXForm;


namespace documents {

class TRipDistForm : public QDialog {
    Q_OBJECT
public:
    // Stores the session (not owned), the kit and the customer and runs
    // Inizializzazione. A failed read of the bill, an article or a supplier
    // throws db::Error.
    TRipDistForm(QWidget *owner, TTabXForm *sessione, const QString &codiceArticolo, const QString &estensione,
                 const QString &codiceCliente);
    ~TRipDistForm() override;

    // Empty until a mode button or "&Annulla" closes the form.
    QString Risultato;
    int TipoEsplosioneDefault() const { return m_default; }

    bool VerificaDati();

    // Controls the caller fills, locks or hides.
    QLineEdit *EditCodiceArticolo, *EditEstensioneCodice, *EditQuantita, *EditSconto1, *EditSconto2, *EditSconto3,
        *EditProvvigione;
    QTableWidget *GridDistint;
    QPushButton *ButtonSelTutto, *ButtonDeselTutto, *ButtonSelForn, *ButtonFornitori, *ButtonChiudi,
        *ButtonRiportoDefault;
    QPushButton *ButtonQuantita, *ButtonSconto1, *ButtonSconto2, *ButtonSconto3, *ButtonProvvigione;
    QComboBox *ComboFornitori, *ComboCodiceFornitori;
    std::array<QPushButton *, 8> PulsantiModo{};

    // The components as the grid shows them.
    int Componenti() const;
    bool Selezionato(int riga) const;
    QString Fornitore(int riga) const;
    // Whether double clicks on the grid toggle the selection (the kit
    // explosion turns them off).
    void SettaDoppioClic(bool attivo) { m_doppioClic = attivo; }
    void CommutaSelezione(int riga);

    // The colour of a selected component row and of locked edits.
    static QColor ColoreSfondo();

private:
    void Inizializzazione();
    void pulsanteModo(int modo);
    void selezionaTutto(bool sel);
    void selezionaFornitore();
    void ridisegna();

    TTabXForm *m_sessione;
    QString m_codice, m_estensione, m_cliente;
    int m_default = 0;
    bool m_doppioClic = true;
    struct Componente {
        QString codiceFornitore;
        bool sel = true;
        int noStampaFt = 0;
    };
    std::vector<Componente> m_componenti;
};

} // namespace documents
