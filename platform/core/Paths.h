#pragma once
// Folders of the installation and paths written the Windows way.

#include <QString>

namespace platform {

// The host program's folder: $QUADREL_HOME when set, else the folder of the
// running executable. Always ends in "/".
QString hostFolder();
void setHostFolderOverride(const QString &folder); // tests

// Turns "\" into "/".
QString normalizePath(const QString &path);
// Adds a trailing "/" when missing (empty stays empty).
QString withSlash(const QString &folder);
// Finds an existing file or folder whose path matches `path` without regard
// to case, segment by segment ("Report\StPartitario.LST" under a folder);
// returns the real path, or the normalised path when nothing matches.
QString findCaseInsensitive(const QString &path);
// Splits a full path into folder (with trailing "/") and file name.
void splitPath(const QString &path, QString &folder, QString &file);

} // namespace platform
