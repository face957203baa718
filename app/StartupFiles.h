// The files the tool reads at start-up: beside its executable, or, for an
// installed tool without them there, the system's (rules/ProgramFiles.h).
#pragma once

#include <QString>

namespace kq3 {

struct StartupFiles {
    QString languageFile; // the executable's path with ".LNG" for its extension
    QString settingsFile; // KQ3.ini in the executable's folder

    static StartupFiles ofThisProgram();
};

} // namespace kq3
