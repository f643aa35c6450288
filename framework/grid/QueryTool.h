#pragma once
// The query tool the grid's "Query" command opens on its table. The tool is
// a subsystem of its own: it registers an implementation here; until one is
// registered the command tells the user that the tool is not available.

#include "platform/db/Database.h"

#include <QString>

namespace grid {

struct QueryToolRequest {
    db::Database *database = nullptr;       // the data's database
    db::Transaction *transaction = nullptr; // its transaction parameters are reused
    QString table;                          // the table to query
    QString programFolder;                  // DirectoryBin
    QString workingFolder;                  // empty: read from the ini section
    QString iniSection;                     // Ditta
    bool runAtOnce = false;
    QString iniFile;
    int user = 0;                           // 0: MostraQuerySenzaUtente
};

class QueryTool {
public:
    virtual ~QueryTool() = default;
    // Shows the tool modally; a failure is thrown (db::Error or
    // std::exception).
    virtual void MostraQuery(const QueryToolRequest &request) = 0;
    void MostraQuerySenzaUtente(QueryToolRequest request)
    {
        request.user = 0;
        MostraQuery(request);
    }
};

// The registered tool (null when none); registering returns the previous one.
QueryTool *queryTool();
QueryTool *registerQueryTool(QueryTool *tool);

// Notice shown by the command when no tool is registered.
inline QString queryToolMissingText()
{
    return QStringLiteral("Attenzione: lo strumento Query non è disponibile in questa installazione.");
}

} // namespace grid
