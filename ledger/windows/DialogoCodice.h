#pragma once

#include <QString>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
namespace db { class Database; }

namespace ledger::conti {

// The layout of the dialogs that take a new code: the caption and object name,
// then (for a conto or sottoconto) the list of the upper level with the nature
// of the chosen item, and the edit for the new digits; Ok and Cancel under it.
struct DialogoCodice {
    QComboBox *combo = nullptr;
    QLabel *natura = nullptr;
    QLineEdit *edit = nullptr;
};

DialogoCodice componiDialogo(QDialog *d, const char *nome, const char *titolo, const char *didascaliaLista,
                             const char *nomeEdit, const char *didascaliaEdit, int cifre, QPushButton *&ok,
                             QPushButton *&cancel);

// The first check a new code part fails ("mastro", "conto", "sottoconto" of
// `cifre` digits), empty when it passes them.
QString verificaCifre(const QString &testo, int cifre, const QString &parte);

bool esisteConto(db::Database &d, const QString &codice);

} // namespace ledger::conti
