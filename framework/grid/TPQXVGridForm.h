#pragma once
// The personalisation window "Personalizzazione Griglia" over one stored
// grid layout (titles, colours, visibility, written at once in the window's
// own transaction), the reset warning and the copy-from-user dialog.

#include "framework/grid/GridStore.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;
class QTableWidget;
class QColorDialog;

namespace grid {

class TPQXVGridForm : public QDialog {
    Q_OBJECT
public:
    TPQXVGridForm(QWidget *owner, const QString &table, int project, int user, int situation, db::Database &database);
    ~TPQXVGridForm() override;

    QTableWidget *DBGrid1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;        // "Cambia Colore"
    QPushButton *ButtonColoreDefault = nullptr; // "Colore Default"
    QPushButton *ButtonAspettoBase = nullptr;   // "Aspetto Base"
    QPushButton *ButtonAcqAspettoDa = nullptr;  // "Acq. aspetto da"
    QPushButton *ButtonChiudi = nullptr;        // "Ch&iudi"

    std::function<void()> onAspettoBase;
    std::function<void()> onAcquisisciDa;
    // Colour chooser, replaceable by tests; returns an invalid colour on
    // cancel.
    std::function<QColor(const QColor &)> scegliColore;

    // (Re)reads the stored rows.
    void CaricaGriglia();
    // Drops the rows and rolls the window's transaction back.
    void chiudiDati();

    // Edits of the current row, written at once.
    void cambiaColore();
    void coloreDefault();
    void ButtonChiudiClick();

    int righe() const;

private:
    void writeRow(int row);
    GridLayoutStore m_store;
    db::Database &m_db;
    std::unique_ptr<db::Transaction> m_tr;
    std::vector<LayoutRow> m_rows;
    bool m_loading = false;
};

// The reset warning; risultato() is 2 from creation and 1 after "OK".
class TAvQXVGrForm : public QDialog {
    Q_OBJECT
public:
    explicit TAvQXVGrForm(QWidget *parent = nullptr);
    int risultato() const { return m_result; }
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

private:
    int m_result = 2;
};

// "Informazione richiesta": the user whose layout is copied.
class TAcqAspettoDaQXVGridForm : public QDialog {
    Q_OBJECT
public:
    explicit TAcqAspettoDaQXVGridForm(QWidget *parent = nullptr);
    QComboBox *ComboUtente = nullptr;
    QPushButton *ButtonConferma = nullptr;
    QPushButton *ButtonAnnulla = nullptr;
    QString utenteScelto() const;
};

} // namespace grid
