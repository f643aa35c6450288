#pragma once
// The base of the four frames of the schedule browser (the sessions' and
// the views' browsers and editors): the data module and the mode they work
// in, and the payment types they show or offer.

#include "schedule/RecordScadenze.h"
#include "schedule/SessioniScadenze.h"
#include "schedule/windows/CampoRiga.h"
#include "schedule/windows/RadioValori.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TEditData;
namespace schedule { class TDataModuleScadPagF; }

namespace schedule {

class TFrameScadenze : public QWidget {
    Q_OBJECT
protected:
    explicit TFrameScadenze(QWidget *parent);
    // Keeps the data module and the mode, and reads the payment types.
    void impostaModo(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo);

    schedule::TDataModuleScadPagF *m_dm = nullptr;
    schedule::ModoScadenze m_modo;
    // The payment types' codes and descriptions, by description.
    QStringList m_codiciTipi, m_descrizioniTipi;
};

} // namespace schedule
