/*
 * Stores what a schedule frame works with; impostaModo must run before a derived frame uses m_dm,
 * initially null.
 */
#include "schedule/windows/FrameScadenze.h"
#include "schedule/windows/CampiIntScad.h"

namespace schedule {

TFrameScadenze::TFrameScadenze(QWidget *parent) : QWidget(parent) {}

void TFrameScadenze::impostaModo(schedule::TDataModuleScadPagF *dm, const schedule::ModoScadenze &modo)
{
    m_dm = dm;
    m_modo = modo;
    intscad::caricaTipiPagamento(dm, m_codiciTipi, m_descrizioniTipi);
}

} // namespace schedule
