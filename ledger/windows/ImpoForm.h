#pragma once
// The module settings window: the company-wide parameters of the accounting
// module (TABX rows without user), on seven pages. "Ok" checks what was
// typed, stores in one transaction every setting the user changed (and
// every setting that had no row then), so that a setting another user
// stored meanwhile keeps that user's value and one the user did not touch
// stays as stored, and closes; "Annulla" closes without storing.

#include "framework/widgets/Campi.h"
#include "framework/forms/ModuleWindow.h"

#include <QLineEdit>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
namespace ledger { class TDataModuleQuadrel; }
class TEditData;

// TEditVirgola (a typed "." becomes ","): framework/widgets/Campi.h.

namespace ledger {

class TImpoForm : public ModuleWindow {
    Q_OBJECT
public:
    // Window position: project 519, situation 17.
    static constexpr int SituazioneFinestra = 17;

    TImpoForm(QWidget *owner, TDataModuleQuadrel *dataModule);
    ~TImpoForm() override;

    // A code edit with its read-only description and its 200 ms decoder.
    enum class TipoBox { Causale, Conto, Mastro };
    struct BoxCodice {
        TipoBox tipo;
        QPushButton *Pulsante = nullptr;
        QLineEdit *Edit = nullptr;
        QLineEdit *Descrizione = nullptr;
        QTimer *Timer = nullptr;
    };

    // Page names, in tab order.
    static const QStringList &Pagine();

    QTabBar *TabSetImpo = nullptr;
    QStackedWidget *NotebookImpo = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonEffettiNoCheckContHelp = nullptr;
    QPushButton *ButtonRegIvaEsclusi = nullptr;
    QPushButton *ButtonCausaliEscluse = nullptr;
    QComboBox *ComboCampoRifCliRevChar = nullptr;
    QComboBox *ComboRegimeFiscale = nullptr;

    // The control that holds a setting (null for an unknown key).
    QWidget *Controllo(const QString &chiave) const;
    BoxCodice *Box(const QString &chiave);
    // The text the control of a setting would store.
    QString Valore(const QString &chiave) const;
    // Sets the control of a setting from a stored text, as the opening does.
    void CaricaValore(const QString &chiave, const QString &testo);
    // Every setting in the order it is written: key and value.
    std::vector<std::pair<QString, QString>> ValoriDaMemorizzare() const;

    // The first warning of the checks of "Ok", empty when all pass; after the
    // checks of the values, a value longer than the archive's column holds.
    QString Controlla();
    // Writes, in one transaction, the settings the user changed (whose value
    // is neither the text read at the opening nor what the control showed
    // then) and those that had no row then (one left as it showed then is
    // not written when another user stored it meanwhile); false (after an
    // error message) when the write failed, with nothing stored.
    bool Memorizza();

    // Handlers.
    void ButtonOkClick();
    void ButtonCancelClick();
    void TabSetImpoClick(int indice);
    void ButtonEffettiNoCheckContHelpClick();
    void ButtonRegIvaEsclusiClick();
    void ButtonCausaliEscluseClick();
    // Runs the decoder of a code box at once (the timer's work).
    void Decodifica(BoxCodice &box);
    // The window's own decoding of a mastro box: the description of the
    // PCONTI row whose code is the text as typed, empty when none.
    QString DecodificaConto(const QString &codice);

    static QString TestoAiutoEffetti();

private:
    struct Voce {
        QWidget *controllo;
        std::function<void(const QString &)> carica;
        std::function<QString()> valore;
    };

    void Inizializzazione();
    void CaricaImpostazioni();
    void CaricaCampiFornito();
    QWidget *CreaPaginaDitta();
    QWidget *CreaPaginaRegistrazioni();
    QWidget *CreaPaginaContabilizzazione();
    QWidget *CreaPaginaPartitari();
    QWidget *CreaPaginaConti();
    QWidget *CreaPaginaConsolidamenti();
    QWidget *CreaPaginaChiuApe();

    // Builders: each adds a row to `griglia` and registers the setting.
    QLineEdit *RigaTesto(QGridLayout *griglia, int riga, const QString &chiave, const QString &didascalia,
                         int maxLen = 0);
    QCheckBox *RigaFlag(QGridLayout *griglia, int riga, const QString &chiave, const QString &didascalia);
    BoxCodice &RigaBox(QGridLayout *griglia, int riga, const QString &chiave, const QString &didascalia, TipoBox tipo,
                       std::function<void(BoxCodice &)> ricerca);
    QWidget *GruppoRadio(const QString &chiave, const QString &titolo, const QStringList &voci,
                         const QStringList &valori, std::function<int(const QString &)> indice, int colonne = 1);
    void Registra(const QString &chiave, QWidget *controllo, std::function<void(const QString &)> carica,
                  std::function<QString()> valore);
    QPushButton *PulsanteDidascalia(const QString &testo, QWidget *destinazione);

    void RicercaCausaleDecodifica(BoxCodice &box);
    void RicercaCausaleSemplice(BoxCodice &box);
    void RicercaMastro(BoxCodice &box);
    void RicercaSottoconto(BoxCodice &box);

    bool eventFilter(QObject *o, QEvent *e) override;

    TDataModuleQuadrel *m_dm;
    std::map<QString, Voce> m_voci;
    std::vector<QString> m_ordineLettura;
    std::map<QString, BoxCodice *> m_box;
    std::vector<std::unique_ptr<BoxCodice>> m_boxes;
    int m_lunghezzaTesto = 0; // characters a setting's text holds (0: no limit)
    // The stored texts read at the opening, by key, of the settings that had
    // a row then: a value still equal to its text is not written back.
    std::map<QString, QString> m_letti;
    // What each control gave right after the opening.
    std::map<QString, QString> m_mostrati;
};

// The window of the entry point ShowImpoFormX over a data module; null (after
// the database's message) when the settings could not be read.
ModuleWindow *ShowImpoForm(QObject *dataModule, TTabXForm *session);

} // namespace ledger
