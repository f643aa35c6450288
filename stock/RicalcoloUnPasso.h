#pragma once
// The progressive rows of many articles of one warehouse, opening and date
// range from one ordered pass over their movements, in place of the
// per-article statements of TRicalcoloProgMag: per article code one
// prepared read of its rows, one of its open orders and one of its stock
// movements (by date, then ID), and the values computed as
// TRicalcoloProgMag::Ricalcola computes them, written through its statement.
// Works in the caller's transaction (sees its uncommitted movements) and
// commits nothing; a database failure throws.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

class TTabXForm;

namespace stock {

void ricalcolaInUnPasso(TTabXForm *sessione, db::Transaction &tr, int magazzino, int apertura, const QDate &inizio,
                        const QDate &fine, const std::vector<std::pair<QString, QString>> &articoli);

} // namespace stock
