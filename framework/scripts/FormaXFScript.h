#pragma once
// Form scripts: a plain text file next to the program that adds controls to
// a window or frame, hides, shows, moves or resizes its controls and sets
// some of their properties, without a new build.
//
//   [OggettiNew]                 Name(Class;P1;L10;T+5;W200;H21;)
//   [OggettiStandard]            Name(V0) / Name(V1;D0;P1;L..;T..;W..;H..;) / FORM(D0;L+100;S3;)
//   [ProprietaOggettiStandard]   Name(Property;Value)
//
// Controls are found among the target's descendants by object name, without
// regard to case.

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace formaxf {

// A named data source that data-aware controls point at (its dataset is the
// data module's business).
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr) : QObject(owner) {}
};

// Data-aware edit: the source and field it shows.
class TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr) : QLineEdit(parent) {}
    QPointer<TDataSource> DataSource;
    QString DataField;
};

// Data-aware check box: the source, the field and the stored values of the
// two states.
class TDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr) : QCheckBox(parent) {}
    QPointer<TDataSource> DataSource;
    QString DataField;
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool r);

private:
    bool m_readOnly = false;
};

// A failure while applying a script (duplicate name, a value that is not a
// number, a property that cannot be set).
class EFormaXF : public std::runtime_error {
public:
    explicit EFormaXF(const QString &m) : std::runtime_error(m.toStdString()), m_message(m) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace formaxf

class TFormaXFScript : public QObject {
    Q_OBJECT
public:
    TFormaXFScript(QWidget *target, const QString &percorsoScript);

    // Applies OggettiNew, OggettiStandard and ProprietaOggettiStandard in this
    // order; a missing file changes nothing. Throws formaxf::EFormaXF.
    void Applica();

    // The entries of one section, as read from the file.
    QStringList Sezione(const QString &nome) const;

    QWidget *Target() const { return m_target; }
    QString PercorsoScript() const { return m_percorso; }

private:
    void applicaNuovi(const QStringList &righe);
    void applicaStandard(const QStringList &righe);
    void applicaProprieta(const QStringList &righe);
    QStringList m_righe;
    QPointer<QWidget> m_target;
    QString m_percorso;
};

// Applies the script and shows "Errore interno durante l'applicazione dello
// script FormaXF:" with the message when it fails; false then.
bool ApplicaScriptFormaXF(TFormaXFScript &script);
