#pragma once
// The folder where a customer's documents are filed: below the base folder
// configured for the situation "FileCli" (refined per user), a folder named
// by the code padded with "_" to 10 characters and the name reduced to
// letters, digits and single blanks. An existing folder of the same code
// (made under an earlier name) is used again. The folder is created when
// missing and opened in the desktop's file manager.
//
// Code and name become part of a path: both are made safe first (no "..",
// no separators, no wildcards), and the folder found must lie inside the
// base folder.

#include <QString>

class TTabXForm;

namespace parties {

struct TFileCliente_Directory {
    QString base, codice, ragSoc;
    static QString CodiceSicuro(const QString &codice);
    QString Prefisso() const;
    QString ParteNome() const;
    QString NomeCartella() const;
    QString Cartella() const;
};

// The base folder for the user, checked to exist; false after telling why.
bool FileCliente_CheckPercorsoBase(TTabXForm &sessione, QString &cartella);
// The customer's folder, found or made; empty after telling why.
QString CartellaCliente(TTabXForm &sessione, const QString &codice, const QString &ragSoc);
// The whole command: the folder, then the file manager on it.
void ApriCartellaCliente(TTabXForm &sessione, const QString &codice, const QString &ragSoc);
// Tests: replaces the opening of the file manager.
void setApriCartellaOverride(void (*apri)(const QString &cartella));

} // namespace parties
