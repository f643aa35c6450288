/*
 * Keeps the one registered query tool as a plain pointer, without owning it.
 */
#include "framework/grid/QueryTool.h"

namespace grid {

namespace {
QueryTool *g_tool = nullptr;
}

QueryTool *queryTool()
{
    return g_tool;
}

QueryTool *registerQueryTool(QueryTool *tool)
{
    QueryTool *prev = g_tool;
    g_tool = tool;
    return prev;
}

} // namespace grid
