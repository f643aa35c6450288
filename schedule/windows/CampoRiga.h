#pragma once
// A row of the schedule browser's lists, read a column at a time by name.

#include <QString>
#include <QVariant>

#include <functional>

namespace schedule {

using CampoRiga = std::function<QVariant(const QString &)>;

} // namespace schedule
