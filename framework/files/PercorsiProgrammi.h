#pragma once
// The program that opens an exported file, configured per user in table
// PERCORSIPROGRAMMI of the firm's archive (IDUTENTE -1: a row for every user;
// a user's own row wins over it).

#include "platform/db/Database.h"

#include <QObject>
#include <QString>

#include <stdexcept>

// A missing or wrong configuration; message() is the text shown to the user.
class EPercorsiProgrammi : public std::runtime_error {
public:
    explicit EPercorsiProgrammi(const QString &m) : std::runtime_error(m.toStdString()), m_message(m) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct TPerProgr_InfoApertura {
    QString PercorsoProgramma;
    QString PercorsoContenuto;
};

// 1 "EXCEL", 2 "WORD", 3 "NOTEPAD", 4 "NOTEPADPLUS"; any other number "".
QString NomeProgramma(int tipo);

class TPercorsiProgrammi : public QObject {
    Q_OBJECT
public:
    TPercorsiProgrammi(QObject *owner, int utente, db::Database &database);

    // Each throws EPercorsiProgrammi when the configuration is missing or
    // wrong (db::Error when the archive cannot be read).
    QString PercorsoContenuto(int tipo, const QString &contenuto);
    // Starts the configured program with the content path as its one
    // argument (no shell); without a program the content is opened by the
    // desktop. The outcome is not checked. `file`, when given, is the file
    // actually written for that content (its name may differ from the
    // configured one, e.g. by its extension): it is opened in its place.
    void Apri(int tipo, const QString &contenuto, const QString &file = QString());
    bool EsistePercorsoProgramma(int tipo, const QString &contenuto);

    // The checked configuration row.
    TPerProgr_InfoApertura Informazioni(int tipo, const QString &contenuto);

private:
    db::Database &m_database;
    int m_utente;
};
