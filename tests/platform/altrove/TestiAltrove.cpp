#include "tests/platform/altrove/TestiAltrove.h"

namespace altrove {

// The literal's line is kRigaScrittura in the header: keep them together.
db::Sql Scrittura()
{
    return u"UPDATE T1 SET S = 'c'";
}

void Esegui(db::Database &database, db::Transaction &tr, const db::Sql &sql)
{
    db::Query q(database, &tr, sql);
    q.exec();
}

} // namespace altrove
