#pragma once
// A record page of the customer and supplier windows described as a list of
// fields (page 2 and the info page): each field with its column, caption,
// kind of control and write rule. The view frame (read-only, follows the
// grid's row) and the edit frame (unbound controls, the store fragment) are
// both built from the one description; the fragment follows its order.
//
// Code lists are pairs: the descriptions shown and, at the same index, the
// codes stored. The edit frame's lists start with an empty item (no value);
// a stored code that is not in the list shows no selection and is written
// as NULL unless the user picks a value.

#include "framework/dbutil/Descrizioni.h"
#include "parties/LettureSoggetti.h"
#include "parties/RegoleScrittura.h"
#include "platform/db/Database.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
namespace parties { class TDataModuleCliForF; }
class TDecodificatore;
class TRigaCorrente;
class TTabXForm;
struct QXVDescrittore;

namespace parties {

enum class TipoCampo {
    Testo,      // single-line edit
    Data,       // date edit
    Memo,       // multi-line text
    Check,      // check box
    Lista,      // drop-down list of a code table
    Classe,     // classification list: the class's DESCRIZIONE is stored
    TipoPaese,  // fixed list: empty, "C", "E"
    CodiceIva,  // code edit with the VAT description beside it
};

enum class Scrittura {
    Testo,        // apostrophes as "´"
    ComeDigitato, // as typed
    Data,         // a date
    Decimale,     // a number typed with the decimal comma
    FlagNumero,   // 1 / 0
    FlagUnoONull, // '1' / NULL
    Codice,       // the code of the chosen item (empty: NULL)
};

struct CampoPagina {
    QString nome;    // control name, e.g. "EditNumProtLettEsIVA"
    QString colonna; // column of CLIENTI / FORNITO
    QString etichetta;
    int lunghezza = 0; // maximum typed length, 0 none
    TipoCampo tipo = TipoCampo::Testo;
    Scrittura scrittura = Scrittura::Testo;
    QString lista; // Lista, Classe: the name of the list
    int gruppo = 0;
};

// The value of a field as the store binds it. False when a date or number
// cannot be read (the checks refuse them first).
bool AssegnazioneCampo(const CampoPagina &c, const QString &testo, TAssegnazione &out);

// The search form of the suite (the sibling library by name): the chosen
// row's return value, empty when nothing was chosen or the library or its
// entry point is missing; a failure in the call is told.
QString RicercaOrvane(int utente, const QXVDescrittore &d);

class PaginaCampi : public QWidget {
    Q_OBJECT
public:
    PaginaCampi(QWidget *parent, std::vector<CampoPagina> campi, const QStringList &gruppi, bool clienti,
                bool modificabile);

    TTabXForm *Sessione = nullptr;
    TDataModuleCliForF *DataModule = nullptr;
    // The transaction the lookups and lists read through (the window's own).
    db::Transaction *Lettura = nullptr;

    const std::vector<CampoPagina> &campi() const { return m_campi; }
    const CampoPagina *campo(const QString &colonna) const;
    QWidget *controllo(const QString &colonna) const { return m_controlli.value(colonna); }
    QLineEdit *edit(const QString &colonna) const;
    QPushButton *didascalia(const QString &colonna) const { return m_didascalie.value(colonna); }
    // The caption as shown, without its accelerator.
    QString etichetta(const QString &colonna) const;
    // Edits: the text; check boxes "1" or "0"; lists: the code of the chosen
    // item (empty when none); classifications: the class.
    QString testo(const QString &colonna) const;
    // A value put into a control as typed there: cut to what the field
    // takes. Lists select the item of the code (none when it is missing); the
    // view frame shows the description of the code.
    void imposta(const QString &colonna, const QString &valore);
    // The record's stored value of the column: shown whole, also when it is
    // longer than what the user may type, so that a store that does not touch
    // it writes it back as it was.
    void mostra(const QString &colonna, const QString &valore);
    // Empties edits and memos and puts lists on their first item; check
    // boxes too when asked.
    void pulisci(bool ancheCaselle);
    // Every field from the row.
    void MostraRiga(const TRigaCorrente &riga);
    // The fragment of the fields `includi` accepts, in their order.
    Frammento Assegnazioni(const std::function<bool(const CampoPagina &)> &includi = {}) const;

    // Loads a list from what `leggi` reads through the page's transaction
    // (code and description; for a classification DESCRIZIONE and
    // DESCRIZIONE1). A failing read is told and leaves the list empty.
    using LetturaLista = std::function<QList<VoceLista>(db::Database &, db::Transaction &)>;
    void CaricaLista(const QString &nome, const LetturaLista &leggi);
    QStringList CodiciLista(const QString &nome) const { return m_liste.value(nome).codici; }
    // The second description of a class (empty when it is not in the list).
    QString DescrizioneClasse(const QString &lista, const QString &classe) const;
    // The description of a code (dbutil::LeggiDescrizione), empty when not
    // found or when the archive has no such table.
    QString Cerca(const dbutil::Codifica &dove, const QString &codice) const;

    bool clienti() const { return m_clienti; }
    bool modificabile() const { return m_modificabile; }
    QGridLayout *Griglia(int gruppo) const { return m_griglie.value(gruppo); }
    // The label beside a usual VAT code, and its decoder (400 ms).
    QLabel *StaticCodIvaAbituale = nullptr;
    TDecodificatore *DecodificatoreIva = nullptr;

protected:
    db::Transaction &lettura() const;
    struct Lista {
        QStringList codici, voci, descrizioni1;
    };
    std::vector<CampoPagina> m_campi;
    bool m_clienti, m_modificabile;
    QHash<QString, QWidget *> m_controlli;
    QHash<QString, QPushButton *> m_didascalie;
    QHash<QString, QLabel *> m_descrizioniClasse; // view: DESCRIZIONE1 beside a class
    QHash<QString, Lista> m_liste;
    QHash<int, QGridLayout *> m_griglie;
    // The view: the codes shown by description; the edit: the stored code of
    // a list that does not hold it.
    QHash<QString, QString> m_valori;
    bool m_mostra = false; // imposta shows a stored value (mostra)
};

// The tags the document programs read in the technical notes, explained.
void MostraHelpTagNoteTecniche(QWidget *parent, bool clienti);

} // namespace parties
