#pragma once
// The search descriptor handed to the sibling search form: one line of
// tagged text naming the table, the codes under which the form keeps its
// position and grid layout, the searchable fields with their labels, the
// field with the initial focus, the fields to return, an optional filter
// and the row to position on. Plain Qt only: the search form itself reads
// it with the same class.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct QXVDescrittore {
    QString NomeTabella;
    int CodiceProgettoForm = 0;
    int SituazioneForm = 0;
    int CodiceProgetto = 0;
    int SituazioneQXVGrid = 0;
    QList<QPair<QString, QString>> CampiRic; // column, label
    QString FocusIniziale;
    QStringList CampiRitorno;
    bool ConFiltro = false;
    QString FiltroValore; // written between two "´"
    QString FiltroCampo;
    QList<QPair<QString, QString>> Posiziona; // column, value

    QString testo() const;
    // Reads a descriptor; false when the mandatory elements are missing.
    static bool leggi(const QString &testo, QXVDescrittore &d);
};

// Name of the search form's library and of its entry point.
inline constexpr const char *OrvaneLibreria = "Orvane.dll";
inline constexpr const char *OrvaneFunzione = "ShowQXVRicercheFormY";

// The entry point: (user number, window handle, descriptor as zero-terminated
// UTF-8 text, answer buffer of UTF-16 units, its capacity in units). The form
// writes the chosen row's return value (two values joined by ";") zero-
// terminated into the buffer, or an empty text when nothing was chosen.
using ShowQXVRicercheFormYFn = void (*)(int32_t utente, int32_t handle, const char *descrittore,
                                        char16_t *risposta, int32_t capacita);
