#pragma once
// The table form of the sibling library: one table of the user's archive as
// a read-only grid of the fields a description names, with the decoded
// name beside a code, and "Stampa" through the report engine.

#include "platform/db/Database.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QTableWidget;

struct CampoVisibile {
    QString nome, etichetta;
    // Decoding of the code: the table and its key column, the column shown.
    QString tabellaDec, campoCol, campoDec, etichettaDec;
};

struct DescrizioneTabella {
    QString tabella;
    // What the form shows, for its title (the table's name says nothing to
    // the user); empty when the description gives none.
    QString titolo;
    std::vector<CampoVisibile> campi;
    QString titoloStampa;
    // The form's title: the description's, else its print title, else a
    // plain one.
    QString titoloFinestra() const;
    // Reads a description; false when the table or the fields are missing.
    static bool leggi(const QString &testo, DescrizioneTabella &d);
    // Every table and column it names exists in the archive's catalogue;
    // otherwise `errore` names the first one missing.
    bool verifica(db::Database &archivio, QString &errore) const;
};

class QXVTabellaForm : public QDialog {
    Q_OBJECT
public:
    QXVTabellaForm(db::Database &archivio, const DescrizioneTabella &d, QWidget *parent = nullptr);
    QTableWidget *Griglia() const { return m_griglia; }
    QStringList Intestazioni() const { return m_intestazioni; }
    const std::vector<QStringList> &Righe() const { return m_righe; }
    // Prints the rows through the report engine (preview); a failure is
    // shown to the user.
    void Stampa();
    // The same print as a preview (`filePdf` empty) or written to the PDF
    // file `filePdf`. False when the user cancelled; throws
    // std::runtime_error with the text to show on a failure.
    bool StampaSu(const QString &filePdf);

private:
    void carica();
    db::Database &m_db;
    DescrizioneTabella m_d;
    QTableWidget *m_griglia;
    QStringList m_intestazioni;
    std::vector<QStringList> m_righe;
};
